/*
 * Builds the addresses of the platform and of the information site, and tells which addresses
 * belong to the platform. Platform addresses start from platformOrigin, which is worked out from
 * the current brand at its first use and then kept, as are the values derived from it; a brand
 * change after that has no effect here. Query rewriting works on items that are still encoded, so
 * the ones it leaves alone keep their spelling.
 */
#include "app/config.h"

#include "app/branding/brand.h"
#include "app/branding/brand_p.h"
#include "app/config_settings.h"
#include "toolkit/foundation/form_component.h"

#include <QStringList>

namespace {

const QLatin1String kHttps("https");
const int kHttpsPort = 443;

// The items of an address's query as it was written; none for an empty query.
QStringList queryItems(const QUrl &uri)
{
    // Split while still encoded, so that an escaped "&" stays inside its value: "a=1%262&b=3"
    // gives "a=1%262" and "b=3".
    const QString query = uri.query(QUrl::FullyEncoded);
    if (query.isEmpty())
        return {};
    return query.split(QLatin1Char('&'));
}

// The name is still encoded, and ends at the first "=": "a=b=c" gives "a", and an item without "="
// is all name.
QString itemName(const QString &item)
{
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    return equals < 0 ? item : item.left(equals);
}

// Strict parsing turns malformed text into an invalid address instead of repairing it, so callers
// must encode whatever they insert.
QUrl platformAddress(const QString &pathAndQuery)
{
    return QUrl(CorvessenConfig::platformOrigin() + pathAndQuery, QUrl::StrictMode);
}

QUrl informationSiteAddress(const QString &path)
{
    QUrl url;
    url.setScheme(kHttps);
    url.setHost(CorvessenConfig::informationSiteHost());
    url.setPath(path);
    return url;
}

bool isMainBrand()
{
    return Brand::current().id == Brand::corvessen;
}

} // namespace

const QString &CorvessenConfig::platformOrigin()
{
    static const QString origin = QStringLiteral("https://") + Brand::current().platformHost;
    return origin;
}

const QString &CorvessenConfig::sessionCookieRootDomain()
{
    // A demo platform on loopback has no registrable domain; its cookies are
    // its host's own.
    static const QString domain = detail::demoPlatformHost()
        ? universalLinkHost()
        : QString::fromUtf8(detail::sessionCookieRootDomain);
    return domain;
}

const QString &CorvessenConfig::universalLinkHost()
{
    static const QString host = QUrl(platformOrigin()).host();
    return host;
}

QString CorvessenConfig::authCallbackScheme()
{
    return QStringLiteral("corvessen-auth");
}

QString CorvessenConfig::informationSiteHost()
{
    return QString::fromUtf8(detail::informationSiteHost);
}

QString CorvessenConfig::appName()
{
    return Brand::current().displayName;
}

QString CorvessenConfig::appVersion()
{
    return QString::fromUtf8(detail::appVersion);
}

QUrl CorvessenConfig::homeUrl()
{
    return platformAddress({});
}

QUrl CorvessenConfig::loginUrl()
{
    return platformAddress(QStringLiteral("/app-logout/"));
}

QUrl CorvessenConfig::exchangeUrlFor(const QString &token)
{
    // Encoded so that an "&" or "#" in the token cannot end the parameter early.
    return platformAddress(QStringLiteral("/app-exchange/?token=") + encodeFormComponent(token));
}

QUrl CorvessenConfig::appsUrl()
{
    return platformAddress(QStringLiteral("/apps/"));
}

QUrl CorvessenConfig::helpUrl()
{
    return platformAddress(QStringLiteral("/guides/"));
}

QUrl CorvessenConfig::profileUrl()
{
    return platformAddress(QStringLiteral("/profile/"));
}

QUrl CorvessenConfig::systemSettingsUrl()
{
    return platformAddress(QStringLiteral("/settings/"));
}

QUrl CorvessenConfig::usersPermissionsUrl()
{
    return platformAddress(QStringLiteral("/users-2/"));
}

QUrl CorvessenConfig::shippingLogsUrl()
{
    return platformAddress(QStringLiteral("/shipping-logs-2/"));
}

QUrl CorvessenConfig::inductionsUrl()
{
    return platformAddress(QStringLiteral("/inductions/"));
}

QUrl CorvessenConfig::kioskEnrolUrl()
{
    return platformAddress(QStringLiteral("/kiosk/enrol/"));
}

QUrl CorvessenConfig::installerUrl()
{
    return platformAddress(QStringLiteral("/installer-page/"));
}

QUrl CorvessenConfig::webPrestartUrlFor(qint64 assetId)
{
    return platformAddress(QStringLiteral("/pre-start/?asset_id=") + QString::number(assetId));
}

// Agent "fleet" gets "?agent=fleet"; another, such as "parts", gets "?agent=parts&fallback=1".
QUrl CorvessenConfig::aiSidebarPanelUrl(const QString &agent)
{
    QString pathAndQuery = QStringLiteral("/aichat/panel/?agent=") + encodeFormComponent(agent);
    if (agent != QLatin1String("fleet"))
        pathAndQuery += QStringLiteral("&fallback=1");
    return platformAddress(pathAndQuery);
}

// Only the main brand has one; callers must be ready for none.
std::optional<QUrl> CorvessenConfig::privacyPolicyUrl()
{
    if (!isMainBrand())
        return std::nullopt;
    return informationSiteAddress(QStringLiteral("/privacy-policy/"));
}

// A path and not an address: trainingSiteUrl puts the information site in front of it.
std::optional<QString> CorvessenConfig::trainingPath()
{
    if (!isMainBrand())
        return std::nullopt;
    return QStringLiteral("/training/");
}

// The text is taken as a path only, so a "?" in it is escaped and does not start a query.
QUrl CorvessenConfig::trainingSiteUrl(const QString &path)
{
    return informationSiteAddress(path);
}

// Compares the scheme alone; isPlatformUrl compares the host and port as well.
bool CorvessenConfig::isAllowedPlatformOrigin(const QUrl &uri)
{
    return uri.scheme().compare(kHttps, Qt::CaseInsensitive) == 0;
}

bool CorvessenConfig::isPlatformUrl(const QUrl &uri)
{
    static const QUrl origin(platformOrigin());
    if (uri.scheme().compare(origin.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    // An exact match, so a subdomain of the platform's host does not count. QUrl has already put
    // both hosts in lower case.
    if (uri.host().isEmpty() || uri.host() != origin.host())
        return false;
    // A missing port counts as 443, so an address with ":443" written out equals one without it.
    if (uri.port(kHttpsPort) != origin.port(kHttpsPort))
        return false;
    return uri.userInfo().isEmpty();
}

// The dash is required: "corvessen-auth-x" matches and "corvessen-authx" does not. Case counts,
// which suits the lower-case scheme that QUrl returns.
bool CorvessenConfig::isAuthCallbackScheme(const QString &scheme)
{
    const QString base = authCallbackScheme();
    return scheme == base || scheme.startsWith(base + QLatin1Char('-'));
}

// Changes only the platform's root address; others come back as they were.
// "/?a=1&app_dashboard_scope=mine" becomes "/?a=1&app_dashboard_scope=all", and a second pass
// changes nothing.
QUrl CorvessenConfig::nativeWebEntryUrl(const QUrl &uri)
{
    if (!isPlatformUrl(uri))
        return uri;
    if (!uri.path().isEmpty() && uri.path() != QLatin1String("/"))
        return uri;
    QStringList items = queryItems(uri);
    items.removeIf([](const QString &item) {
        // Names are compared decoded, so an escaped spelling of the same name is removed too and
        // no duplicate is left beside the item added below.
        return decodeFormComponent(itemName(item)) == QStringLiteral("app_dashboard_scope");
    });
    items.append(QStringLiteral("app_dashboard_scope=all"));
    QUrl entry = uri;
    entry.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return entry;
}

// The last item that can be decoded wins: "pre_start_id=5&pre_start_id=7" gives "7". The host is
// not looked at, so that check is left to the caller.
std::optional<QString> CorvessenConfig::prestartSerialFrom(const QUrl &uri)
{
    std::optional<QString> serial;
    for (const QString &item : queryItems(uri)) {
        if (decodeFormComponent(itemName(item)) != QStringLiteral("pre_start_id"))
            continue;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        // Cut at the first "=" only, so a value may contain more of them.
        const auto value = decodeFormComponent(equals < 0 ? QString() : item.mid(equals + 1));
        if (value)
            serial = value;
    }
    return serial;
}
