#include "app/native_account/native_account_transport_rules.h"

#include "app/native_account/native_account_change_response.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "app/platform_request/platform_reply_text.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QUrlQuery>

namespace native_account_rules {

namespace {

const QString kNotAvailable = QStringLiteral("That account page is not available.");
const QString kMalformed = QStringLiteral("That account address is not available.");
const QString kOtherUserOpened = QStringLiteral("Only your own account can be opened here.");
const QString kIdentityRequired = QStringLiteral("An own-account identity is required.");
const QString kActionNotAvailable = QStringLiteral("That account action is not available.");
const QString kOtherUserChanged = QStringLiteral("Only your own account can be changed here.");
const QString kUploadRefused
    = QStringLiteral("Choose one qualification document smaller than 25 MB.");
const QString kRedirectRefused = QStringLiteral("Your account session needs to be reopened.");
const QString kChangeFailed
    = QStringLiteral("That account change could not be completed. Try again.");
const QString kUnreadablePage = QStringLiteral("This account page could not be read. Try again.");
const QString kUserId = QStringLiteral("user_id");
const QString kWebsiteUserId = QStringLiteral("website_user_id");
const QString kUploadPath = QStringLiteral("/users-2/qualification/save/");
const QString kDocumentName = QStringLiteral("account-document");

constexpr qint64 kMaxUploadBytes = 26'214'400;
constexpr int kMaxRedirects = 3;

const QStringList &pagePaths()
{
    static const QStringList paths {
        QStringLiteral("/profile/"),
        QStringLiteral("/training-link/"),
        QStringLiteral("/users-2/grants/"),
        QStringLiteral("/users-2/qualifications/"),
        QStringLiteral("/users-2/driver-ids/"),
        QStringLiteral("/users-2/scope-search/"),
        QStringLiteral("/website-user-history/"),
    };
    return paths;
}

const QStringList &actionPaths()
{
    static const QStringList paths {
        QStringLiteral("/profile/"),
        QStringLiteral("/account/delete/"),
        QStringLiteral("/disconnect-google/"),
        QStringLiteral("/disconnect-microsoft/"),
        QStringLiteral("/disconnect-apple/"),
        QStringLiteral("/users-2/grant/save/"),
        QStringLiteral("/users-2/grant/delete/"),
        kUploadPath,
        QStringLiteral("/users-2/qualification/delete/"),
        QStringLiteral("/users-2/driver-id/save/"),
        QStringLiteral("/users-2/driver-id/delete/"),
    };
    return paths;
}

// A bare absolute path: no scheme, host, query or fragment, nothing to
// climb out of it.
bool isBarePath(const QString &path)
{
    const QUrl url(path, QUrl::StrictMode);
    return url.isValid() && url.scheme().isEmpty() && url.authority().isEmpty() && !url.hasQuery()
        && !url.hasFragment() && url.path(QUrl::FullyEncoded) == path
        && path.startsWith(QLatin1Char('/')) && !path.contains(QLatin1String(".."))
        && !path.contains(QLatin1Char('\\'));
}

QUrl onOrigin(const QUrl &origin, const QString &path)
{
    QUrl url = origin;
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// Keys and values percent-encoded as a form would send them; a bare "+"
// would read as a space.
QString encodedQuery(const NativeAccountFields &query)
{
    QByteArray encoded;
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
    }
    return QString::fromLatin1(encoded);
}

bool namesOtherUser(const NativeAccountFields &values, const QString &ownId)
{
    for (const QString &key : {kUserId, kWebsiteUserId}) {
        if (values.contains(key) && values.value(key) != ownId)
            return true;
    }
    return false;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

bool hasClimbingSegment(const QUrl &url)
{
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment == QLatin1String("..") || segment.contains(QLatin1Char('\\')))
            return true;
    }
    return false;
}

QList<QUrl> resolvedLinks(const QList<HtmlElement> &elements, const QUrl &base)
{
    QList<QUrl> links;
    for (const HtmlElement &element : elements) {
        const QString name = element.tagName() == QLatin1String("img") ? QStringLiteral("src")
                                                                       : QStringLiteral("href");
        const QString value = element.attribute(name).value_or(QString()).trimmed();
        if (value.isEmpty())
            continue;
        const QUrl reference(value);
        if (!reference.isValid())
            continue;
        const QUrl resolved = base.resolved(reference);
        if (resolved.isValid())
            links.append(resolved);
    }
    return links;
}

bool isAnswersLink(const QUrl &url, const QUrl &origin)
{
    static const QRegularExpression id(QStringLiteral("^[1-9][0-9]{0,9}$"));
    if (!isOnOrigin(url, origin) || url.path() != QLatin1String("/asset-usage-history-answers/"))
        return false;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key != QLatin1String("pre_start_history_id") && key != QLatin1String("return_to"))
            return false;
    }
    return id
        .match(query.queryItemValue(QStringLiteral("pre_start_history_id"), QUrl::FullyDecoded))
        .hasMatch();
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The name the Content-Disposition gives, before it is made safe.
QString dispositionName(const QByteArray &contentDisposition, const QUrl &url)
{
    static const QRegularExpression extended(QStringLiteral("filename\\*=UTF-8''([^;]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression plain(QStringLiteral("filename=\"?([^\";]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QString header = QString::fromUtf8(contentDisposition);
    const QRegularExpressionMatch a = extended.match(header);
    if (a.hasMatch()) {
        if (const auto decoded
            = strictUtf8(QByteArray::fromPercentEncoding(a.captured(1).toUtf8())))
            return *decoded;
    }
    const QRegularExpressionMatch b = plain.match(header);
    if (b.hasMatch())
        return b.captured(1);
    const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'));
    return segments.size() > 1 ? segments.last() : kDocumentName;
}

} // namespace

QUrl pageUrl(const QUrl &origin, const QString &ownId, const QString &path,
             const NativeAccountFields &query)
{
    if (!isBarePath(path))
        throw NativeAccountException(kMalformed);
    if (!pagePaths().contains(path))
        throw NativeAccountException(kNotAvailable);
    if (namesOtherUser(query, ownId) || query.contains(QStringLiteral("client_id"))
        || query.contains(QStringLiteral("action")))
        throw NativeAccountException(kOtherUserOpened);
    if (path == QLatin1String("/profile/")) {
        for (auto it = query.cbegin(); it != query.cend(); ++it) {
            if (it.key() != QLatin1String("tab"))
                throw NativeAccountException(kOtherUserOpened);
        }
    }
    const bool needsUserId = path.startsWith(QLatin1String("/users-2/"))
        && path != QLatin1String("/users-2/scope-search/");
    if ((needsUserId && query.value(kUserId) != ownId)
        || (path == QLatin1String("/website-user-history/")
            && query.value(kWebsiteUserId) != ownId))
        throw NativeAccountException(kIdentityRequired);
    QUrl url = onOrigin(origin, path);
    if (!query.isEmpty())
        url.setQuery(encodedQuery(query), QUrl::StrictMode);
    return url;
}

QUrl actionUrl(const QUrl &origin, const QString &ownId, const QString &path,
               const NativeAccountFields &fields)
{
    if (!actionPaths().contains(path))
        throw NativeAccountException(kActionNotAvailable);
    const bool onProfile = path == QLatin1String("/profile/");
    if (namesOtherUser(fields, ownId)
        || (path.startsWith(QLatin1String("/users-2/")) && fields.value(kUserId) != ownId)
        || (onProfile && (fields.contains(kUserId) || fields.contains(kWebsiteUserId))))
        throw NativeAccountException(kOtherUserChanged);
    return onOrigin(origin, path);
}

void checkUpload(const QString &path, const QList<NativeAccountFile> &files)
{
    if (path != kUploadPath || files.size() > 1)
        throw NativeAccountException(kUploadRefused);
    for (const NativeAccountFile &file : files) {
        if (file.bytes.size() > kMaxUploadBytes || file.fileName.isEmpty()
            || file.fileName.size() > 255 || hasControlCharacter(file.fileName))
            throw NativeAccountException(kUploadRefused);
    }
}

bool isCsrfToken(const QString &token)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{32}(?:[A-Za-z0-9]{32})?$"));
    return form.match(token).hasMatch();
}

QUrl pageRedirect(const QUrl &origin, const std::optional<QUrl> &target, int followedSoFar)
{
    const auto refuse = [] { return NativeAccountException(kRedirectRefused, std::nullopt, true); };
    if (!target || followedSoFar >= kMaxRedirects || !isOnOrigin(*target, origin)
        || !target->userInfo().isEmpty() || target->hasFragment())
        throw refuse();
    const QString path = target->path();
    if (path != QLatin1String("/profile/") && path != QLatin1String("/account-deleted/"))
        throw refuse();
    for (const auto &[key, value] : QUrlQuery(*target).queryItems(QUrl::FullyDecoded)) {
        if (key != QLatin1String("tab"))
            throw refuse();
    }
    return *target;
}

std::optional<QString> rotatedSession(const QByteArray &setCookie)
{
    static const QRegularExpression session(
        QStringLiteral("(?:^|,\\s*)sessionid=([A-Za-z0-9]{16,64})(?:;|$)"));
    const QRegularExpressionMatch match = session.match(QString::fromLatin1(setCookie));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

void throwRefused(int status, const QByteArray &body)
{
    const std::optional<QString> code = nativeAccountErrorCode(body);
    const QString message
        = code ? nativeAccountChangeMessage(*code).value_or(kChangeFailed) : kChangeFailed;
    throw NativeAccountException(message, status, false, code);
}

bool isOnOrigin(const QUrl &url, const QUrl &origin)
{
    return url.scheme().compare(origin.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0
        && url.port(443) == origin.port(443);
}

QList<QUrl> offeredPageMedia(const HtmlDocument &page, const QUrl &requestUrl, const QUrl &origin)
{
    const QString path = requestUrl.path();
    QList<QUrl> offered;
    if (path == QLatin1String("/users-2/qualifications/") || path == kUploadPath) {
        for (const QUrl &url :
             resolvedLinks(page.querySelectorAll(u".u2-qual__meta a[href]"), requestUrl)) {
            if (nativeAccountMediaIsAcceptable(url, origin))
                offered.append(url);
        }
    } else if (path == QLatin1String("/website-user-history/")) {
        for (const QUrl &url : resolvedLinks(page.querySelectorAll(u"a[href]"), requestUrl)) {
            if (isAnswersLink(url, origin))
                offered.append(url);
        }
    }
    return offered;
}

bool isDownloadableUrl(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasFragment())
        return false;
    QSet<QString> keys;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (keys.contains(key))
            return false;
        keys.insert(key);
    }
    return true;
}

bool isHistoryDownload(const QUrl &url, const QUrl &origin, const QString &ownId)
{
    if (!isOnOrigin(url, origin) || url.path() != QLatin1String("/website-user-history/"))
        return false;
    const QUrlQuery query(url);
    return query.queryItems().size() == 2
        && query.queryItemValue(kWebsiteUserId, QUrl::FullyDecoded) == ownId
        && query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded)
        == QLatin1String("download");
}

AccountPageReading readAccountPage(const QString &body, const QUrl &requestUrl, const QUrl &origin)
{
    AccountPageReading reading;
    reading.document = HtmlDocument::parseWithin(body);
    if (!reading.document)
        return reading;
    const HtmlElement token
        = reading.document->querySelector(u"input[name=\"csrfmiddlewaretoken\"]");
    if (token)
        reading.csrfToken = token.attribute(u"value");
    reading.offered = offeredPageMedia(*reading.document, requestUrl, origin);
    return reading;
}

QString replyText(const QByteArray &body, const QByteArray &contentType)
{
    const std::optional<QByteArray> charset = platformReplyCharset(contentType);
    if (!charset || !QStringDecoder(charset->constData()).isValid())
        return QString::fromLatin1(body);
    const std::optional<QString> text = platformReplyText(body, contentType);
    if (!text)
        throw NativeAccountException(kUnreadablePage);
    return *text;
}

} // namespace native_account_rules

bool nativeAccountMediaIsAcceptable(const QUrl &url, const QUrl &referenceOrigin)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasFragment()
        || native_account_rules::hasClimbingSegment(url))
        return false;
    if (!native_account_rules::isOnOrigin(url, referenceOrigin))
        return true;
    const QString path = url.path();
    return path.startsWith(QLatin1String("/media/")) || path.startsWith(QLatin1String("/static/"));
}

QList<QUrl> offeredNativeAccountMedia(const QString &html, const QUrl &base)
{
    const std::optional<HtmlDocument> page = HtmlDocument::parseWithin(html);
    return page ? offeredNativeAccountMedia(*page, base) : QList<QUrl>();
}

QList<QUrl> offeredNativeAccountMedia(const HtmlDocument &page, const QUrl &base)
{
    const QList<HtmlElement> elements
        = page.querySelectorAll(u"img.card-img-top[src], .question-body img[src], "
                                u"img[alt=\"Signature Image\"][src], .question-body a[href]");
    QList<QUrl> offered;
    for (const QUrl &url : native_account_rules::resolvedLinks(elements, base)) {
        if (nativeAccountMediaIsAcceptable(url, base) && !offered.contains(url))
            offered.append(url);
    }
    return offered;
}

QString nativeAccountDownloadFileName(const QByteArray &contentDisposition, const QUrl &url)
{
    QString name = native_account_rules::dispositionName(contentDisposition, url);
    const qsizetype cut
        = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    name.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    name = name.trimmed();
    // A leading dot would hide the file or name a folder.
    if (name.isEmpty() || name.toUcs4().size() > 255 || name.startsWith(QLatin1Char('.')))
        return native_account_rules::kDocumentName;
    return name;
}
