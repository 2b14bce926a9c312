/*
 * Builds a configuration from the brand and the build settings, then answers from it without
 * changing it. fromBuild fills the fields in order, because the host is read out of the origin
 * parsed just before. The address builders append fixed paths to m_platformOrigin, while
 * isPlatformUrl compares against the parsed m_origin. nativeWebEntryUrl and prestartSerialFrom
 * split a query while it is still encoded and decode single items afterwards.
 */
#include "app/config/config.h"

#include "app/branding/brand.h"
#include "app/branding/brand_p.h"
#include "app/config/config_settings.h"
#include "toolkit/foundation/form_component.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QLatin1String kHttps("https");
const int kHttpsPort = 443;

// The items of an address's query as it was written; none for an empty query.
QStringList queryItems(const QUrl &uri)
{
    // Split while still encoded: a "%26" inside a value stays "%26" and does not cut the item in
    // two.
    const QString query = uri.query(QUrl::FullyEncoded);
    // Splitting an empty text would give one empty item, and nativeWebEntryUrl would then write a
    // stray "&" before its own item.
    if (query.isEmpty())
        return {};
    return query.split(QLatin1Char('&'));
}

// Cuts at the first "=", so "a=b=c" has the name "a"; an item without "=" is all name. The result
// is still encoded, so callers decode it before comparing.
QString itemName(const QString &item)
{
    const qsizetype equals = item.indexOf(QLatin1Char('='));
    return equals < 0 ? item : item.left(equals);
}

// The build's list of e-mails, trimmed, in lower case, without empty entries.
QStringList nativeTestAccountList(const QString &setting)
{
    QStringList accounts;
    // Either separator ends an entry, and duplicates stay: "Ann; ,BOB" splits into three pieces
    // and gives "ann" and "bob".
    for (const QString &entry : setting.split(QRegularExpression(QStringLiteral("[;,]")))) {
        const QString email = entry.trimmed().toLower();
        if (!email.isEmpty())
            accounts.append(email);
    }
    return accounts;
}

} // namespace

CorvessenConfig CorvessenConfig::fromBuild()
{
    const Brand &brand = Brand::current();
    CorvessenConfig config;
    config.m_platformOrigin = QStringLiteral("https://") + brand.platformHost;
    config.m_origin = QUrl(config.m_platformOrigin);
    // QUrl::host() leaves out a port, whereas the two map hosts below take the demo host exactly
    // as it is set.
    config.m_universalLinkHost = config.m_origin.host();
    // A demo platform on loopback has no registrable domain; its cookies are
    // its host's own.
    config.m_sessionCookieRootDomain = detail::demoPlatformHost()
        ? config.m_universalLinkHost
        : QString::fromUtf8(detail::sessionCookieRootDomain);
    config.m_informationSiteHost = QString::fromUtf8(detail::informationSiteHost);
    config.m_googleMapsScriptHost
        = detail::demoPlatformHost().value_or(QString::fromUtf8(detail::googleMapsScriptHost));
    config.m_mapboxApiHost
        = detail::demoPlatformHost().value_or(QString::fromUtf8(detail::mapboxApiHost));
    config.m_appName = brand.displayName;
    config.m_appVersion = QString::fromUtf8(detail::appVersion);
    config.m_nativeTestAccounts
        = nativeTestAccountList(QString::fromUtf8(detail::nativeTestAccounts));
    config.m_mainBrand = brand.id == Brand::corvessen;
    return config;
}

// `pathAndQuery` must be encoded already, and empty or starting with "/". Strict parsing makes a
// malformed address an invalid QUrl instead of repairing it.
QUrl CorvessenConfig::platformAddress(const QString &pathAndQuery) const
{
    return QUrl(m_platformOrigin + pathAndQuery, QUrl::StrictMode);
}

QUrl CorvessenConfig::informationSiteAddress(const QString &path) const
{
    QUrl url;
    url.setScheme(kHttps);
    url.setHost(m_informationSiteHost);
    // setPath takes decoded text, so a "?" here would become part of the path. The path must start
    // with "/", or the address is invalid beside a host.
    url.setPath(path);
    return url;
}

QString CorvessenConfig::authCallbackScheme()
{
    return QStringLiteral("corvessen-auth");
}

QUrl CorvessenConfig::homeUrl() const
{
    return platformAddress({});
}

QUrl CorvessenConfig::loginUrl() const
{
    return platformAddress(QStringLiteral("/app-logout/"));
}

QUrl CorvessenConfig::exchangeUrlFor(const QString &token) const
{
    return platformAddress(QStringLiteral("/app-exchange/?token=") + encodeFormComponent(token));
}

QUrl CorvessenConfig::appsUrl() const
{
    return platformAddress(QStringLiteral("/apps/"));
}

QUrl CorvessenConfig::helpUrl() const
{
    return platformAddress(QStringLiteral("/guides/"));
}

QUrl CorvessenConfig::profileUrl() const
{
    return platformAddress(QStringLiteral("/profile/"));
}

QUrl CorvessenConfig::systemSettingsUrl() const
{
    return platformAddress(QStringLiteral("/settings/"));
}

QUrl CorvessenConfig::usersPermissionsUrl() const
{
    return platformAddress(QStringLiteral("/users-2/"));
}

QUrl CorvessenConfig::shippingLogsUrl() const
{
    return platformAddress(QStringLiteral("/shipping-logs-2/"));
}

QUrl CorvessenConfig::inductionsUrl() const
{
    return platformAddress(QStringLiteral("/inductions/"));
}

QUrl CorvessenConfig::kioskEnrolUrl() const
{
    return platformAddress(QStringLiteral("/kiosk/enrol/"));
}

QUrl CorvessenConfig::installerUrl() const
{
    return platformAddress(QStringLiteral("/installer-page/"));
}

QUrl CorvessenConfig::webPrestartUrlFor(qint64 assetId) const
{
    return platformAddress(QStringLiteral("/pre-start/?asset_id=") + QString::number(assetId));
}

QUrl CorvessenConfig::aiSidebarPanelUrl(const QString &agent) const
{
    QString pathAndQuery = QStringLiteral("/aichat/panel/?agent=") + encodeFormComponent(agent);
    // The agent is compared as given, before encoding and with its case: "fleet" ends in
    // "?agent=fleet", "other" in "?agent=other&fallback=1".
    if (agent != QLatin1String("fleet"))
        pathAndQuery += QStringLiteral("&fallback=1");
    return platformAddress(pathAndQuery);
}

std::optional<QUrl> CorvessenConfig::privacyPolicyUrl() const
{
    if (!m_mainBrand)
        return std::nullopt;
    return informationSiteAddress(QStringLiteral("/privacy-policy/"));
}

std::optional<QString> CorvessenConfig::trainingPath() const
{
    if (!m_mainBrand)
        return std::nullopt;
    return QStringLiteral("/training/");
}

QUrl CorvessenConfig::trainingSiteUrl(const QString &path) const
{
    return informationSiteAddress(path);
}

bool CorvessenConfig::isAllowedPlatformOrigin(const QUrl &uri)
{
    return uri.scheme().compare(kHttps, Qt::CaseInsensitive) == 0;
}

bool CorvessenConfig::isPlatformUrl(const QUrl &uri) const
{
    if (uri.scheme().compare(m_origin.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    // An empty host never matches. Without this test a default-constructed configuration, whose
    // origin is empty, would accept an empty address.
    if (uri.host().isEmpty() || uri.host() != m_origin.host())
        return false;
    // A missing port counts as 443 on both sides, so an address with ":443" written out equals one
    // without it.
    if (uri.port(kHttpsPort) != m_origin.port(kHttpsPort))
        return false;
    return uri.userInfo().isEmpty();
}

bool CorvessenConfig::isAuthCallbackScheme(const QString &scheme)
{
    const QString base = authCallbackScheme();
    // The "-" is part of the prefix: "corvessen-auth-x" passes, "corvessen-authx" does not.
    return scheme == base || scheme.startsWith(base + QLatin1Char('-'));
}

QUrl CorvessenConfig::nativeWebEntryUrl(const QUrl &uri) const
{
    if (!isPlatformUrl(uri))
        return uri;
    // The home page may be written with an empty path, as homeUrl() does, or with "/".
    if (!uri.path().isEmpty() && uri.path() != QLatin1String("/"))
        return uri;
    QStringList items = queryItems(uri);
    // Drops each earlier scope so that one remains: "app_dashboard_scope=mine&x=1" becomes
    // "x=1&app_dashboard_scope=all". Names are decoded first, so an escaped spelling is found too.
    items.removeIf([](const QString &item) {
        return decodeFormComponent(itemName(item)) == QStringLiteral("app_dashboard_scope");
    });
    items.append(QStringLiteral("app_dashboard_scope=all"));
    QUrl entry = uri;
    // The kept items came out of the encoded query, so the joined text is set as it stands and not
    // encoded a second time.
    entry.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    return entry;
}

std::optional<QString> CorvessenConfig::prestartSerialFrom(const QUrl &uri)
{
    std::optional<QString> serial;
    for (const QString &item : queryItems(uri)) {
        if (decodeFormComponent(itemName(item)) != QStringLiteral("pre_start_id"))
            continue;
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const auto value = decodeFormComponent(equals < 0 ? QString() : item.mid(equals + 1));
        // A value that cannot be decoded is passed over and an earlier one stays; otherwise the
        // later wins, so "pre_start_id=7&pre_start_id=9" gives "9".
        if (value)
            serial = value;
    }
    return serial;
}
