/*
 * Decides whether a platform URL asks for a map that a native tab can show, and turns it into a
 * request. Each rule checks origin, path and fragment, and those with a query read it strictly and
 * bring its ids into canonical form. Whatever deviates gives none, never a partly understood
 * request.
 */
#include "app/live_map/native_link_takeover.h"

#include "toolkit/foundation/form_component.h"
#include "toolkit/foundation/web_origin.h"

#include <QHash>
#include <QStringList>

namespace {

constexpr qint64 kMaxIdentifier = 2147483647;

bool isSameMapOrigin(const QUrl &url, const QUrl &origin)
{
    return !url.host().isEmpty() && isOnWebOrigin(url, origin);
}

// The values of a query that uses only `allowed` keys, each at most once;
// none when any part breaks that.
std::optional<QHash<QString, QString>> readQuery(const QUrl &url, const QStringList &allowed)
{
    QHash<QString, QString> values;
    // Splitting the encoded query keeps an escaped "&" (%26) inside its value; decoding first
    // would cut the value in two.
    const QStringList parts = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // Below 1 covers three cases: an empty part as in "a=1&&b=2", a part without "=" (-1), and
        // one without a key such as "=5" (0).
        if (equals < 1)
            return std::nullopt;
        const auto key = decodeFormComponent(part.left(equals));
        const auto value = decodeFormComponent(part.mid(equals + 1));
        // Keys are compared decoded, so "site" and "%73ite" count as the same key and together as
        // a repeat.
        if (!key || !value || !allowed.contains(*key) || values.contains(*key))
            return std::nullopt;
        values.insert(*key, *value);
    }
    return values;
}

// The canonical decimal form of a 1..2147483647 identifier of at most ten
// digits; none otherwise.
std::optional<QString> identifier(const std::optional<QString> &text)
{
    // Ten digits always fit a qint64, so the conversion below cannot overflow.
    if (!text || text->isEmpty() || text->size() > 10)
        return std::nullopt;
    for (const QChar c : *text) {
        // QChar::isDigit() would also accept digits of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 value = text->toLongLong();
    // Ten digits can still be too large: 3000000000 is refused here, as is 0.
    if (value < 1 || value > kMaxIdentifier)
        return std::nullopt;
    // Dropping leading zeros gives one asset one spelling, on which matching tabs by JSON text
    // relies.
    return QString::number(value);
}

std::optional<QString> valueOf(const QHash<QString, QString> &values, const QString &key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

bool isMapPageWithQuery(const QUrl &url, const QUrl &origin)
{
    return isSameMapOrigin(url, origin) && url.path() == QLatin1String("/map/")
        && !url.hasFragment() && url.hasQuery();
}

} // namespace

std::optional<NativeMapTabRequest> nativeAssetMapRequestFromWebUrl(const QUrl &url,
                                                                   const QUrl &origin)
{
    if (!isMapPageWithQuery(url, origin) || url.query().isEmpty())
        return std::nullopt;
    const auto values = readQuery(url, {QStringLiteral("asset_id"), QStringLiteral("client_id")});
    if (!values)
        return std::nullopt;
    const auto assetId = identifier(valueOf(*values, QStringLiteral("asset_id")));
    const auto clientText = valueOf(*values, QStringLiteral("client_id"));
    const auto clientId = identifier(clientText);
    // The client may be missing but not wrong: "asset_id=5&client_id=0" gives none rather than
    // asset 5 without a client.
    if (!assetId || (clientText && !clientId))
        return std::nullopt;
    NativeMapTabRequest request;
    request.assetId = assetId;
    request.clientId = clientId;
    return request;
}

std::optional<NativeMapTabRequest> nativeSiteMapRequestFromWebUrl(const QUrl &url,
                                                                  const QUrl &origin)
{
    if (!isMapPageWithQuery(url, origin))
        return std::nullopt;
    const auto values = readQuery(url, {QStringLiteral("site"), QStringLiteral("client_id")});
    if (!values)
        return std::nullopt;
    const auto siteId = identifier(valueOf(*values, QStringLiteral("site")));
    const auto clientId = identifier(valueOf(*values, QStringLiteral("client_id")));
    // A site needs its client here, as it does in NativeMapTabRequest::fromJson().
    if (!siteId || !clientId)
        return std::nullopt;
    NativeMapTabRequest request;
    request.siteId = siteId;
    request.clientId = clientId;
    request.view = MapViewPreferences(clientId);
    return request;
}

bool isPlainNativeMapUrl(const QUrl &url, const QUrl &origin)
{
    return isSameMapOrigin(url, origin)
        && (url.path() == QLatin1String("/map") || url.path() == QLatin1String("/map/"))
        && !url.hasQuery() && !url.hasFragment();
}

std::optional<NativeMapTabRequest> nativeMapRequestFromWebUrl(const QUrl &url, const QUrl &origin,
                                                              bool pageCommitted)
{
    // The first two rules cannot both match, as each refuses the other's id key.
    if (auto request = nativeAssetMapRequestFromWebUrl(url, origin))
        return request;
    if (auto request = nativeSiteMapRequestFromWebUrl(url, origin))
        return request;
    if (pageCommitted && isPlainNativeMapUrl(url, origin))
        return NativeMapTabRequest();
    return std::nullopt;
}
