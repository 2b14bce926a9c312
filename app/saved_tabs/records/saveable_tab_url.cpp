/*
 * Decides whether a tab's address may be saved for a platform origin. savedTabUrlIsAllowed()
 * compares origins and length first, then checks the path, query and fragment, and one failed
 * check refuses the address. Text is percent-decoded before it is judged, so an escaped word or
 * key meets the same patterns as a plain one. A decoding that fails counts as a refusal
 * throughout.
 */
#include "app/saved_tabs/records/saveable_tab_url.h"

#include "app/config/config.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace {

constexpr int kHttpsPort = 443;
// Bounds the work on nested escapes; "%252e" needs three rounds: to "%2e", to ".", and one more
// that finds no change.
constexpr int kMaxDecodes = 4;

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Decodes again and again until nothing changes or `limit` decodes were
// made, applying `after` to each result.
template<typename After> std::optional<QString> repeatedlyDecoded(QString text, After after)
{
    for (int round = 0; round < kMaxDecodes; ++round) {
        // A literal percent sign fails here on a later round: "100%25" becomes "100%", which is no
        // valid escape.
        const std::optional<QString> next = percentDecodedText(text);
        if (!next)
            return std::nullopt;
        const QString changed = after(*next);
        if (changed == text)
            break;
        text = changed;
    }
    return text;
}

// Covers the backslash, the space and everything below it, and DEL.
bool hasUnsafeCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\\') || c.unicode() <= 0x20 || c.unicode() == 0x7F;
    });
}

QString serialisedOrigin(const QUrl &url)
{
    QString text = url.scheme().toLower() + QStringLiteral("://") + url.host().toLower();
    // An explicit 443 is dropped, so it compares equal to an address without a port.
    if (url.port(kHttpsPort) != kHttpsPort)
        text += QLatin1Char(':') + QString::number(url.port());
    return text;
}

bool isSafePath(const QString &encodedPath)
{
    // The words must fill a whole path segment, apart from parts joined by "-" or "_".
    // "user-login" and "login_page" match, while "blogin" does not; "password" is the exception
    // and may run on freely.
    static const QRegularExpression sensitive(QStringLiteral(
        "(^|/)(?:api|app|kiosk|share|oauth2?|auth|accounts?|login|logout|sign[_-]?in|"
        "sign[_-]?out|super_user_switch_login|app-login|app-logout|app-callback|app-exchange|"
        "app-isolated-session|app-session|password[^/]*|reset[_-]?password|change[_-]?password|"
        "(?:[^/]*[-_])?(?:login|logout|password|token|callback|exchange)(?:[-_][^/]*)?|"
        "(?:delete|remove|switch)[_-][^/]*)(/|$)"));
    // Each round is lower-cased again because decoding can bring back capitals: "%4c" gives "L",
    // which the lower-case pattern would miss.
    const std::optional<QString> decoded = repeatedlyDecoded(
        encodedPath.toLower(), [](const QString &text) { return text.toLower(); });
    if (!decoded)
        return false;
    const QString &path = *decoded;
    // A percent sign can remain only when the decode limit was reached before the text settled, so
    // its final form is unknown.
    if (hasUnsafeCharacter(path) || path.contains(QLatin1Char('%')))
        return false;
    // Split after decoding, so "%2e%2e" is caught as ".." and an escaped slash separates segments
    // too.
    const QStringList segments = path.split(QLatin1Char('/'));
    if (std::any_of(segments.begin(), segments.end(), [](const QString &segment) {
            return segment == QLatin1String(".") || segment == QLatin1String("..");
        }))
        return false;
    return !sensitive.match(path).hasMatch() && !path.startsWith(QLatin1String("/quote/trial/"));
}

// A key as the query decoding gives it ("+" as a space, one percent
// decoding) is secret when, decoded until it no longer changes, lower-cased
// and cut down to letters and digits, it matches the secret-key pattern.
// None when a decoding fails.
std::optional<bool> isSecretKey(const QString &decodedKey)
{
    // Anchored words must be the whole key: "code" is secret but "postcode" is not. The others
    // match anywhere, so "access_token", cut down to "accesstoken", is secret.
    static const QRegularExpression secret(
        QStringLiteral("token|password|ticket|session|secret|signature|authorization|csrf|"
                       "credential|oauth|verifier|apikey|appkey|^auth$|^code$|^jwt$|^key$|^xamz"));
    const std::optional<QString> decoded
        = repeatedlyDecoded(decodedKey, [](const QString &text) { return text; });
    if (!decoded)
        return std::nullopt;
    QString normalised;
    for (const QChar c : decoded->toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            normalised.append(c);
    }
    return secret.match(normalised).hasMatch();
}

// Both sides are held after one percent decoding.
struct QueryPair
{
    QString key;
    QString value;
};

// The usual query decoding: "&" between pairs, "=" between key and value,
// "+" as a space, one percent decoding. None when a decoding fails.
std::optional<QList<QueryPair>> queryPairs(const QString &query)
{
    QList<QueryPair> pairs;
    for (const QString &part : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" separates, so "a=b=c" gives the key "a" and the value "b=c". A part
        // without "=" is a key with an empty value.
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        QString key = equals < 0 ? part : part.left(equals);
        QString value = equals < 0 ? QString() : part.mid(equals + 1);
        // Must come before percent decoding, or an escaped plus ("%2B") would turn into a space
        // too.
        key.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        const std::optional<QString> decodedKey = percentDecodedText(key);
        const std::optional<QString> decodedValue = percentDecodedText(value);
        if (!decodedKey || !decodedValue)
            return std::nullopt;
        pairs.append({*decodedKey, *decodedValue});
    }
    return pairs;
}

// True when every key is plainly not secret; with `lookInsideValues`, also
// the keys of a value that is an address with a query of its own.
bool hasOnlyHarmlessKeys(const QString &query, bool lookInsideValues)
{
    const std::optional<QList<QueryPair>> pairs = queryPairs(query);
    if (!pairs)
        return false;
    for (const QueryPair &pair : *pairs) {
        const std::optional<bool> secret = isSecretKey(pair.key);
        // A key that cannot be decoded is treated like a secret one.
        if (!secret || *secret)
            return false;
        if (!lookInsideValues)
            continue;
        // Catches an address carried as a value, such as a return target whose own query has a
        // "token" key; a relative address counts too. The inner call passes false, so the search
        // goes one level deep. The query is taken encoded because queryPairs() does the decoding.
        const QUrl inner(pair.value);
        if (inner.isValid() && inner.hasQuery()
            && !hasOnlyHarmlessKeys(inner.query(QUrl::FullyEncoded), false))
            return false;
    }
    return true;
}

bool isSafeFragment(const QUrl &url)
{
    if (!url.hasFragment())
        return true;
    // Decoded once here and again by queryPairs(), so the fragment is judged as a query:
    // "section-2" is a lone harmless key, while "access_token=x" is refused. An escaped space is
    // refused as well.
    const std::optional<QString> fragment = percentDecodedText(url.fragment(QUrl::FullyEncoded));
    if (!fragment || hasUnsafeCharacter(*fragment))
        return false;
    return hasOnlyHarmlessKeys(*fragment, false);
}

// The configuration decides which origins are allowed; this adds that a host is present and that
// no user name or password is embedded.
bool isPlainHttpsOrigin(const QUrl &url)
{
    return url.isValid() && CorvessenConfig::isAllowedPlatformOrigin(url) && !url.host().isEmpty()
        && url.userInfo().isEmpty();
}

} // namespace

// Strict decoding: one bad escape fails the whole text instead of being left as it stands. Text
// without a percent sign is returned unchanged, even with non-ASCII characters, but mixing those
// with escapes fails.
std::optional<QString> percentDecodedText(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() > 0x7F)
            return std::nullopt;
        if (c != QLatin1Char('%')) {
            bytes.append(char(c.unicode()));
            continue;
        }
        // Both digits must exist, so "%4" at the end fails.
        if (i + 2 >= text.size() || !isHexDigit(text.at(i + 1)) || !isHexDigit(text.at(i + 2)))
            return std::nullopt;
        bytes.append(char(text.mid(i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    // The bytes are collected first because one character may span several escapes: "%C3%A9" is a
    // single "é". A byte that UTF-8 never uses, such as "%FF", fails.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool savedTabUrlIsAllowed(const QUrl &url, const QUrl &origin)
{
    if (!isPlainHttpsOrigin(url) || !isPlainHttpsOrigin(origin))
        return false;
    if (serialisedOrigin(url) != serialisedOrigin(origin))
        return false;
    // Measured in encoded form, where one non-ASCII character takes several places.
    if (url.toString(QUrl::FullyEncoded).size() > kMaxSaveableTabUrl)
        return false;
    if (!isSafePath(url.path(QUrl::FullyEncoded)))
        return false;
    // Only the query is searched for addresses inside its values; the fragment check looks at its
    // own keys alone.
    if (url.hasQuery() && !hasOnlyHarmlessKeys(url.query(QUrl::FullyEncoded), true))
        return false;
    return isSafeFragment(url);
}
