#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Everything about the platform that is fixed when the system is built: its
// origin (from the brand of this build), the addresses of the platform pages
// native code opens, and the tests that decide whether an address belongs to
// the platform. Never instantiated. Values marked "once" are computed on first
// use and never change; the address builders make a fresh address each call.
class CorvessenConfig
{
public:
    CorvessenConfig() = delete;

    // "https://" + Brand::current().platformHost, no trailing "/" (once).
    static const QString &platformOrigin();
    // The system has no local-development mode: origins are always "https".
    static constexpr bool isLocalDevelopment = false;
    // The registrable domain under which every brand's platform host lies;
    // the session cookie may be stored for it (once).
    static const QString &sessionCookieRootDomain();
    // The host part of platformOrigin() (once).
    static const QString &universalLinkHost();
    // "corvessen-auth".
    static QString authCallbackScheme();
    // Host of the main brand's public information site.
    static QString informationSiteHost();
    // The brand's display name.
    static QString appName();
    // The version this build was made as ("1.2.3").
    static QString appVersion();

    static QUrl homeUrl();
    // The page the sign-in session opens.
    static QUrl loginUrl();
    // The token exchange; the token travels as a form-encoded query value.
    static QUrl exchangeUrlFor(const QString &token);
    static QUrl appsUrl();
    static QUrl helpUrl();
    static QUrl profileUrl();
    static QUrl systemSettingsUrl();
    static QUrl usersPermissionsUrl();
    static QUrl shippingLogsUrl();
    static QUrl inductionsUrl();
    static QUrl kioskEnrolUrl();
    static QUrl installerUrl();
    static QUrl webPrestartUrlFor(qint64 assetId);
    // "agent", and "fallback=1" for every agent but "fleet".
    static QUrl aiSidebarPanelUrl(const QString &agent);
    // Only the main brand has a privacy policy and training on the
    // information site; none for the others.
    static std::optional<QUrl> privacyPolicyUrl();
    static std::optional<QString> trainingPath();
    static QUrl trainingSiteUrl(const QString &path);

    // Whether a platform client may talk to `uri`'s origin: "https" only.
    static bool isAllowedPlatformOrigin(const QUrl &uri);
    // Same scheme, host and effective port as the platform origin, and no
    // user information.
    static bool isPlatformUrl(const QUrl &uri);
    // "corvessen-auth", or that scheme followed by "-" and any suffix.
    static bool isAuthCallbackScheme(const QString &scheme);
    // The platform's home page always opens with the dashboard scope "all";
    // every other address is returned unchanged.
    static QUrl nativeWebEntryUrl(const QUrl &uri);
    // The last "pre_start_id" query value, unvalidated; none when absent.
    static std::optional<QString> prestartSerialFrom(const QUrl &uri);
};
