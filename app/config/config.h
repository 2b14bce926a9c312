#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Everything about the platform that is fixed when the system is built: its
// origin (from the brand of this build), the addresses of the platform pages
// native code opens, and the tests that decide whether an address belongs to
// the platform. The entry routine makes one from the build and hands it down;
// copies are cheap. The address builders make a fresh address each call.
class CorvessenConfig
{
public:
    // No platform at all: no address belongs to it. Holders of a
    // configuration are given the real one before they open anything.
    CorvessenConfig() = default;
    // The brand of this build and its deployment settings (the demo
    // platform's origin in the demo build).
    static CorvessenConfig fromBuild();

    // "https://" + Brand::current().platformHost, no trailing "/".
    const QString &platformOrigin() const { return m_platformOrigin; }
    // The system has no local-development mode: origins are always "https".
    static constexpr bool isLocalDevelopment = false;
    // The registrable domain under which every brand's platform host lies;
    // the session cookie may be stored for it.
    const QString &sessionCookieRootDomain() const { return m_sessionCookieRootDomain; }
    // The host part of platformOrigin().
    const QString &universalLinkHost() const { return m_universalLinkHost; }
    // "corvessen-auth".
    static QString authCallbackScheme();
    // Host of the main brand's public information site.
    const QString &informationSiteHost() const { return m_informationSiteHost; }
    // Host (with its port, if any) of the Google Maps JavaScript API that map
    // pages load; the demo platform's host when it stands in for the brand's.
    const QString &googleMapsScriptHost() const { return m_googleMapsScriptHost; }
    // Where the live map's basemap tiles come from (host and port).
    const QString &mapboxApiHost() const { return m_mapboxApiHost; }
    // The brand's display name.
    const QString &appName() const { return m_appName; }
    // The version this build was made as ("1.2.3").
    const QString &appVersion() const { return m_appVersion; }
    // The e-mails, in lower case, of the accounts offered the native
    // asset-control and maintenance screens besides superusers.
    const QStringList &nativeTestAccounts() const { return m_nativeTestAccounts; }

    QUrl homeUrl() const;
    // The page the sign-in session opens.
    QUrl loginUrl() const;
    // The token exchange; the token travels as a form-encoded query value.
    QUrl exchangeUrlFor(const QString &token) const;
    QUrl appsUrl() const;
    QUrl helpUrl() const;
    QUrl profileUrl() const;
    QUrl systemSettingsUrl() const;
    QUrl usersPermissionsUrl() const;
    QUrl shippingLogsUrl() const;
    QUrl inductionsUrl() const;
    QUrl kioskEnrolUrl() const;
    QUrl installerUrl() const;
    QUrl webPrestartUrlFor(qint64 assetId) const;
    // "agent", and "fallback=1" for every agent but "fleet".
    QUrl aiSidebarPanelUrl(const QString &agent) const;
    // Only the main brand has a privacy policy and training on the
    // information site; none for the others.
    std::optional<QUrl> privacyPolicyUrl() const;
    std::optional<QString> trainingPath() const;
    QUrl trainingSiteUrl(const QString &path) const;

    // Whether a platform client may talk to `uri`'s origin: "https" only.
    static bool isAllowedPlatformOrigin(const QUrl &uri);
    // Same scheme, host and effective port as the platform origin, and no
    // user information.
    bool isPlatformUrl(const QUrl &uri) const;
    // "corvessen-auth", or that scheme followed by "-" and any suffix.
    static bool isAuthCallbackScheme(const QString &scheme);
    // The platform's home page always opens with the dashboard scope "all";
    // every other address is returned unchanged.
    QUrl nativeWebEntryUrl(const QUrl &uri) const;
    // The last "pre_start_id" query value, unvalidated; none when absent.
    static std::optional<QString> prestartSerialFrom(const QUrl &uri);

private:
    QUrl platformAddress(const QString &pathAndQuery) const;
    QUrl informationSiteAddress(const QString &path) const;

    QString m_platformOrigin;
    QUrl m_origin;
    QString m_sessionCookieRootDomain;
    QString m_universalLinkHost;
    QString m_informationSiteHost;
    QString m_googleMapsScriptHost;
    QString m_mapboxApiHost;
    QString m_appName;
    QString m_appVersion;
    QStringList m_nativeTestAccounts;
    bool m_mainBrand = false;
};
