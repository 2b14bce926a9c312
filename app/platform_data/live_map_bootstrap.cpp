/*
 * Extracts what a map session needs from the platform's page and scripts. The account's kind and
 * client choices come from the parsed document, while keys, tokens and script addresses are found
 * by pattern in the raw text. Client choices are accepted only from a select whose form posts to
 * the set-client path on the page's own origin. The text extractors return nullopt when nothing
 * fits, whereas mapScope() and decodeByContentType() throw. No state is shared between calls apart
 * from compiled patterns, so the order of calls does not matter here.
 */
#include "app/platform_data/live_map_bootstrap.h"

#include "app/platform_data/live_map_exception.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrlQuery>

namespace {

// The host of the Google Maps JavaScript API loader.
const QString kGoogleMapsApiHost = QStringLiteral("maps.googleapis.com");

// An empty value, "0" and "07" all fail, so a "choose a client" option with an empty value is
// never listed as a client.
const QRegularExpression &positiveId()
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]*$"));
    return pattern;
}

QString collapseWhitespace(const QString &text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    // Trimming comes last: a leading line break has become a single space by then. " Acme \n Ltd "
    // ends as "Acme Ltd".
    return QString(text).replace(whitespace, QStringLiteral(" ")).trimmed();
}

bool sameOrigin(const QUrl &url, const QUrl &origin)
{
    return url.scheme() == origin.scheme() && url.host() == origin.host()
        && url.port(443) == origin.port(443) && url.userInfo().isEmpty();
}

// Whether the selector's form posts the client choice to the platform.
bool isClientForm(const HtmlElement &form, const QUrl &origin)
{
    // HTML treats a form without a method as GET. Here the missing attribute reads as an empty
    // string, which is not "post", so such a form is refused.
    if (form.tagName() != u"form"
        || form.attribute(u"method").value_or(QString()).toLower() != u"post")
        return false;
    // An empty QUrl is not valid, so emptiness is tested separately. An empty action resolves to
    // the origin itself and is then judged by the path check below.
    const QUrl action(form.attribute(u"action").value_or(QString()), QUrl::TolerantMode);
    if (!action.isValid() && !action.isEmpty())
        return false;
    const QUrl target = origin.resolved(action);
    return sameOrigin(target, origin) && target.path() == u"/telematics/set-client/"
        && target.query().isEmpty() && target.fragment().isEmpty();
}

HtmlElement clientSelector(const HtmlDocument &document, const QUrl &origin)
{
    // The form has to be the select's direct parent; a wrapper element between them makes the
    // result a null element, which mapScope() reads as "no selector".
    const HtmlElement selector = document.getElementById(u"client-selector-dropdown");
    if (!selector || selector.tagName() != u"select" || selector.attribute(u"name") != u"client"
        || !isClientForm(selector.parent(), origin))
        return {};
    return selector;
}

// The quoted value of the first attribute `name` in a tag's text.
std::optional<QString> quotedAttribute(const QString &tag, const QString &name)
{
    // The lookbehind keeps "data-name" or "x:name" from answering for "name". The name goes into
    // the pattern as it stands, so it must hold no regular expression characters. A value without
    // quotes is not found.
    const QRegularExpression pattern(
        QStringLiteral("(?<![-\\w:.])%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')").arg(name),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return std::nullopt;
    // A group that took no part in the match starts at -1. Testing the start rather than the text
    // lets value="" return an empty string from the first group.
    return match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2);
}

// Works on raw text, so tags inside comments or scripts are found too. The \b stops "input" from
// matching a longer tag name such as "inputs".
QStringList tagsNamed(const QString &html, const QString &tagName)
{
    const QRegularExpression pattern(QStringLiteral("<%1\\b[^>]*>").arg(tagName),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList tags;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(html))
        tags.append(match.captured(0));
    return tags;
}

QString unescapeSource(QString source)
{
    return source.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
        .replace(QStringLiteral("&#38;"), QStringLiteral("&"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"));
}

std::optional<QString> googleKeyOfLoader(const QString &source)
{
    const QUrl url(source, QUrl::TolerantMode);
    // The address must be absolute: one that starts with "//" has no scheme and is refused, and so
    // is a port other than 443.
    if (!url.isValid() || url.scheme() != u"https" || url.host() != kGoogleMapsApiHost
        || !url.userInfo().isEmpty() || url.port(443) != 443 || url.path() != u"/maps/api/js")
        return std::nullopt;
    const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    std::optional<QString> key;
    // Like a query map, a repeated parameter keeps its last value.
    for (const auto &[name, value] : items) {
        if (name == u"key")
            key = value;
    }
    if (!key || !detail::isGoogleMapsKey(*key))
        return std::nullopt;
    return key;
}

} // namespace

namespace detail {

LiveMapScope mapScope(const HtmlDocument &document, const QUrl &origin)
{
    const QString flag = document.documentElement()
                             .attribute(u"data-superuser")
                             .value_or(QString())
                             .trimmed()
                             .toLower();
    // A missing attribute has become an empty string and fails here as well, so an unreadable page
    // is reported and not taken for an ordinary account.
    if (flag != u"true" && flag != u"false")
        throw LiveMapException(
            QStringLiteral("Live Map could not verify your account. Refresh and try again."));
    LiveMapScope scope;
    scope.superuser = flag == u"true";
    const HtmlElement selector = clientSelector(document, origin);
    // An ordinary account may have no selector and then gets an empty client list. A superuser
    // cannot go on without one, as there would be no client to choose.
    if (!selector) {
        if (scope.superuser)
            throw LiveMapException(QStringLiteral(
                "Live Map could not load your client choices. Refresh and try again."));
        return scope;
    }
    QSet<QString> seen;
    for (const HtmlElement &option : selector.querySelectorAll(u"option")) {
        const QString value = option.attribute(u"value").value_or(QString());
        // The first option with a given value wins. Skipped options never reach the "selected"
        // test below, so a disabled placeholder that is preselected does not count as the selected
        // client.
        if (!positiveId().match(value).hasMatch() || option.hasAttribute(u"disabled")
            || seen.contains(value))
            continue;
        seen.insert(value);
        scope.clients.append({value, collapseWhitespace(option.text())});
        if (!option.hasAttribute(u"selected"))
            continue;
        // Two different selected options leave the session's client uncertain, and neither is
        // guessed.
        if (scope.selectedClientId)
            throw LiveMapException(QStringLiteral(
                "Live Map could not verify the selected client. Refresh and try again."));
        scope.selectedClientId = value;
    }
    return scope;
}

std::optional<QString> csrfCookie(const QString &setCookie)
{
    // The name must follow the start, a comma or a semicolon, so "xcsrftoken=" does not match. The
    // comma covers several cookies joined in one value: "sessionid=a; Path=/, csrftoken=Ab1;
    // Path=/" gives "Ab1".
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|[,;])\\s*csrftoken=([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(setCookie);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

std::optional<QString> maskedCsrf(const QString &html)
{
    static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9]+$"));
    for (const QString &tag : tagsNamed(html, QStringLiteral("input"))) {
        const auto value = quotedAttribute(tag, QStringLiteral("value"));
        // A field whose value is missing, empty or holds other characters is passed over, and the
        // search goes on to the next input.
        if (quotedAttribute(tag, QStringLiteral("name")) == u"csrfmiddlewaretoken" && value
            && token.match(*value).hasMatch())
            return value;
    }
    return std::nullopt;
}

std::optional<QString> mapboxToken(const QString &text)
{
    // Accepts both an assignment and an object member, as in accessToken = "pk.x" or accessToken:
    // 'pk.x'. The "pk." prefix marks Mapbox's public tokens; a secret one does not match.
    static const QRegularExpression pattern(
        QStringLiteral("accessToken\\s*[:=]\\s*(?:\"(pk\\.[^\"'\\s]+)\"|'(pk\\.[^\"'\\s]+)')"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2);
}

bool isGoogleMapsKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^AIza[A-Za-z0-9_-]+$"));
    return pattern.match(key).hasMatch();
}

std::optional<QString> googleMapsKeyFromHtml(const QString &html)
{
    // A script that is not the loader, or a loader without a usable key, does not end the search.
    for (const QString &source : scriptSources(html)) {
        if (const auto key = googleKeyOfLoader(source))
            return key;
    }
    return std::nullopt;
}

std::optional<QString> googleMapsKeyFromScript(const QString &script)
{
    static const QRegularExpression pattern(
        QStringLiteral("GoogleApiKey\\s*=\\s*(?:\"([^\"'\\s]+)\"|'([^\"'\\s]+)')"));
    const QRegularExpressionMatch match = pattern.match(script);
    if (!match.hasMatch())
        return std::nullopt;
    // Just the first assignment is judged: if its value lacks the form of a key, the result is
    // nullopt even when a later one would fit.
    const QString candidate = match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2);
    return isGoogleMapsKey(candidate) ? std::optional(candidate) : std::nullopt;
}

QStringList scriptSources(const QString &html)
{
    QStringList sources;
    for (const QString &tag : tagsNamed(html, QStringLiteral("script"))) {
        if (const auto source = quotedAttribute(tag, QStringLiteral("src")))
            sources.append(unescapeSource(*source));
    }
    return sources;
}

std::optional<QString> decodeStrictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. ConvertInitialBom leaves a leading byte order mark in the text.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless
                               | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns a lazy result that is converted when it becomes a QString, so hasError()
    // means something only after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeByContentType(const QByteArray &body, const QByteArray &contentType)
{
    static const QRegularExpression charsetPattern(
        QStringLiteral(";\\s*charset\\s*=\\s*\"?([^\";\\s]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Without a charset the capture is empty and the last return applies. A header of text/html;
    // charset="UTF-8" gives "utf-8".
    const QString charset
        = charsetPattern.match(QString::fromLatin1(contentType)).captured(1).toLower();
    if (charset == u"utf-8" || charset == u"utf8") {
        const auto text = decodeStrictUtf8(body);
        if (!text)
            throw LiveMapFormatException(QStringLiteral("The page is not valid UTF-8."));
        return *text;
    }
    if (charset == u"us-ascii" || charset == u"ascii") {
        // char may be signed, and a byte such as 0xC3 would then be negative and never exceed
        // 0x7f; hence the cast.
        if (std::any_of(body.cbegin(), body.cend(), [](char c) { return uchar(c) > 0x7f; }))
            throw LiveMapFormatException(QStringLiteral("The page is not valid ASCII."));
        return QString::fromLatin1(body);
    }
    // Latin-1 gives each byte a character, so a missing or unlisted charset decodes without
    // failing.
    return QString::fromLatin1(body);
}

} // namespace detail
