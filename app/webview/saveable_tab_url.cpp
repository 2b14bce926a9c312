#include "app/webview/saveable_tab_url.h"

#include "app/config.h"

#include <QUrlQuery>

#include <algorithm>
#include <array>

namespace {

constexpr int kMaxPathDecodes = 4;

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() <= 0x1F || c.unicode() == 0x7F; });
}

// Path segments of pages that sign in or out, carry a secret, or change the
// account: replaying one could act a second time.
bool isSensitiveSegment(const QString &segment)
{
    static const std::array<QLatin1String, 18> words {
        QLatin1String("login"),   QLatin1String("logout"),     QLatin1String("signin"),
        QLatin1String("signout"), QLatin1String("signup"),     QLatin1String("password"),
        QLatin1String("token"),   QLatin1String("callback"),   QLatin1String("exchange"),
        QLatin1String("kiosk"),   QLatin1String("share"),      QLatin1String("oauth"),
        QLatin1String("session"), QLatin1String("switch"),     QLatin1String("impersonat"),
        QLatin1String("delete"),  QLatin1String("deactivate"), QLatin1String("enrol"),
    };
    QString word = segment;
    word.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    if (word == QLatin1String("api") || word.startsWith(QLatin1String("apiv")))
        return true;
    return std::any_of(words.begin(), words.end(),
                       [&](QLatin1String sensitive) { return word.contains(sensitive); });
}

bool isSafePath(const QString &encodedPath)
{
    QString path = encodedPath;
    for (int round = 0; round < kMaxPathDecodes && path.contains(QLatin1Char('%')); ++round)
        path = QUrl::fromPercentEncoding(path.toUtf8());
    path = path.toLower();
    if (path.contains(QLatin1Char('%')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(' ')) || hasControlCharacter(path))
        return false;
    if (path.startsWith(QLatin1String("/quote/trial/")))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::none_of(segments.begin(), segments.end(), [](const QString &segment) {
        return segment == QLatin1String(".") || segment == QLatin1String("..")
            || isSensitiveSegment(segment);
    });
}

bool isCredentialKey(const QString &rawKey)
{
    static const std::array<QLatin1String, 14> parts {
        QLatin1String("token"),      QLatin1String("password"),      QLatin1String("passwd"),
        QLatin1String("ticket"),     QLatin1String("session"),       QLatin1String("secret"),
        QLatin1String("signature"),  QLatin1String("authorization"), QLatin1String("csrf"),
        QLatin1String("credential"), QLatin1String("oauth"),         QLatin1String("verifier"),
        QLatin1String("apikey"),     QLatin1String("appkey"),
    };
    static const std::array<QLatin1String, 4> exact {QLatin1String("auth"), QLatin1String("code"),
                                                     QLatin1String("jwt"), QLatin1String("key")};
    const QString key = rawKey.trimmed().toLower();
    if (std::find(exact.begin(), exact.end(), key) != exact.end())
        return true;
    QString word = key;
    word.remove(QLatin1Char('-')).remove(QLatin1Char('_')).remove(QLatin1Char('.'));
    return std::any_of(parts.begin(), parts.end(),
                       [&](QLatin1String part) { return word.contains(part); });
}

bool hasCredentialKeys(const QString &query, bool lookInsideValues)
{
    const QUrlQuery items(query);
    for (const auto &[key, value] : items.queryItems(QUrl::FullyDecoded)) {
        if (isCredentialKey(key))
            return true;
        if (!lookInsideValues)
            continue;
        // A "next" or "return" address carries its own query.
        const QUrl inner(value);
        if (inner.hasQuery() && hasCredentialKeys(inner.query(QUrl::FullyEncoded), false))
            return true;
    }
    return false;
}

} // namespace

bool isSaveableTabUrl(const QUrl &url, const QUrl &origin)
{
    if (!url.isValid() || !origin.isValid())
        return false;
    for (const QUrl &address : {url, origin}) {
        if (!CorvessenConfig::isAllowedPlatformOrigin(address) || address.host().isEmpty()
            || !address.userInfo().isEmpty())
            return false;
    }
    if (url.host() != origin.host() || url.port(443) != origin.port(443))
        return false;
    if (url.toString(QUrl::FullyEncoded).size() > kMaxSaveableTabUrl)
        return false;
    return isSafePath(url.path(QUrl::FullyEncoded))
        && !hasCredentialKeys(url.query(QUrl::FullyEncoded), true)
        && !hasCredentialKeys(url.fragment(QUrl::FullyEncoded), false);
}
