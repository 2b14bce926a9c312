/*
 * Gives routes typed access to a parsed request and holds the decoders for its encoded parts.
 * Lookups return an empty optional for an absent query, form or cookie value, so a present but
 * empty one stays distinct. The decoders reject malformed percent escapes as a whole but skip
 * cookie pairs they cannot use.
 */
#include "tools/demo_platform/demo_request.h"

namespace {

// Returns -1 for anything but a hex digit, which percentDecode() turns into a failure.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<QString> urlQueryValue(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

QByteArray DemoRequest::header(QByteArrayView name) const
{
    // Names match without regard to case, and the first of several equal headers wins.
    for (const auto &[key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells a header sent with an empty value from an absent one, which header() cannot.
bool DemoRequest::hasHeader(QByteArrayView name) const
{
    for (const auto &entry : headers) {
        if (name.compare(entry.first, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QString> DemoRequest::queryValue(const QString &key) const
{
    return urlQueryValue(query, key);
}

std::optional<QString> DemoRequest::formValue(const QString &key) const
{
    return urlQueryValue(form, key);
}

std::optional<QString> DemoRequest::cookie(const QString &name) const
{
    const auto found = cookies.constFind(name);
    if (found == cookies.cend())
        return std::nullopt;
    return *found;
}

QByteArray DemoRequest::contentType() const
{
    // Parameters are dropped and case is folded: "Text/HTML; charset=UTF-8" becomes "text/html".
    QByteArray value = header("content-type");
    const qsizetype semicolon = value.indexOf(';');
    if (semicolon >= 0)
        value.truncate(semicolon);
    return value.trimmed().toLower();
}

std::optional<QJsonDocument> DemoRequest::json() const
{
    QJsonParseError error;
    // An empty body is a parse error too, so it gives no document.
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

namespace detail {

std::optional<QByteArray> percentDecode(QByteArrayView encoded, bool plusIsSpace)
{
    QByteArray decoded;
    decoded.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+' && plusIsSpace) {
            decoded.append(' ');
            continue;
        }
        if (c != '%') {
            decoded.append(c);
            continue;
        }
        // Both digits must lie inside the input: "%41" passes with i = 0 and size 3, while "%4"
        // fails.
        if (i + 2 >= encoded.size())
            return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded.append(char(high * 16 + low));
        i += 2;
    }
    return decoded;
}

std::optional<QUrlQuery> parseUrlEncoded(QByteArrayView encoded)
{
    // Rebuilt in one canonical encoding, so that QUrlQuery's own decoding
    // gives back exactly what the client meant ("+" as a space, "%2B" as "+").
    QByteArray canonical;
    for (const QByteArray &part : encoded.toByteArray().split('&')) {
        if (part.isEmpty())
            continue;
        // A part without "=" is a key with an empty value, so "a=1&&b" becomes "a=1&b=". Only the
        // first "=" separates; later ones belong to the value.
        const qsizetype equals = part.indexOf('=');
        const auto key
            = percentDecode(QByteArrayView(part).first(equals < 0 ? part.size() : equals), true);
        const auto value = percentDecode(
            equals < 0 ? QByteArrayView() : QByteArrayView(part).sliced(equals + 1), true);
        if (!key || !value)
            return std::nullopt;
        if (!canonical.isEmpty())
            canonical.append('&');
        // For example "x=a%2Bb+c" decodes to "a+b c" and is rebuilt as "x=a%2Bb%20c".
        canonical.append(key->toPercentEncoding());
        canonical.append('=');
        canonical.append(value->toPercentEncoding());
    }
    return QUrlQuery(QString::fromLatin1(canonical));
}

QHash<QString, QString> parseCookieHeader(QByteArrayView value)
{
    QHash<QString, QString> cookies;
    for (const QByteArray &pair : value.toByteArray().split(';')) {
        const qsizetype equals = pair.indexOf('=');
        // Skips pairs with no "=" or nothing before it.
        if (equals <= 0)
            continue;
        const QString name = QString::fromLatin1(pair.left(equals).trimmed());
        QByteArray content = pair.mid(equals + 1).trimmed();
        // The size check keeps a lone quote, which both starts and ends the text, from counting as
        // a quoted pair.
        if (content.size() >= 2 && content.startsWith('"') && content.endsWith('"'))
            content = content.mid(1, content.size() - 2);
        // The first cookie of a name wins; a name of blanks alone is dropped.
        if (!name.isEmpty() && !cookies.contains(name))
            cookies.insert(name, QString::fromLatin1(content));
    }
    return cookies;
}

} // namespace detail
