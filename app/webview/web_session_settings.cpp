#include "app/webview/web_session_settings.h"

#include "app/auth/primary_web_profile.h"
#include "app/widgets/cv.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

QString appToken(const QString &appVersion)
{
    return QStringLiteral("CorvessenApp/") + appVersion;
}

QHash<QString, QPointer<QWebEngineProfile>> &isolatedProfiles()
{
    static QHash<QString, QPointer<QWebEngineProfile>> profiles;
    return profiles;
}

// After the pages, before the web engine goes: see primaryWebProfile().
void releaseIsolatedProfiles()
{
    for (const QPointer<QWebEngineProfile> &profile : std::as_const(isolatedProfiles()))
        delete profile.data();
    isolatedProfiles().clear();
}

} // namespace

WebSessionSettings::WebSessionSettings(WebSessionProfile profile,
                                       QString applicationNameForUserAgent,
                                       bool javaScriptCanOpenWindowsAutomatically,
                                       bool sharedCookiesEnabled, bool supportMultipleWindows,
                                       QString userAgent)
    : profile(std::move(profile))
    , applicationNameForUserAgent(std::move(applicationNameForUserAgent))
    , javaScriptCanOpenWindowsAutomatically(javaScriptCanOpenWindowsAutomatically)
    , supportMultipleWindows(supportMultipleWindows)
    , sharedCookiesEnabled(sharedCookiesEnabled && this->profile.isPrimary)
    , userAgent(std::move(userAgent))
{ }

QVariantMap WebSessionSettings::toMap() const
{
    QVariantMap map {
        {QStringLiteral("applicationNameForUserAgent"), applicationNameForUserAgent},
        {QStringLiteral("javaScriptCanOpenWindowsAutomatically"),
         javaScriptCanOpenWindowsAutomatically},
        {QStringLiteral("supportMultipleWindows"), supportMultipleWindows},
        {QStringLiteral("sharedCookiesEnabled"), sharedCookiesEnabled},
        {QStringLiteral("userAgent"), userAgent},
        {QStringLiteral("cacheEnabled"), cacheMode == CacheMode::standard},
        {QStringLiteral("useOnDownloadStart"), interceptDownloadStart},
        {QStringLiteral("mediaPlaybackRequiresUserGesture"), mediaPlaybackRequiresUserGesture},
        {QStringLiteral("allowsInlineMediaPlayback"), allowsInlineMediaPlayback},
        {QStringLiteral("allowsBackForwardNavigationGestures"),
         allowsBackForwardNavigationGestures},
        {QStringLiteral("iframeAllowFullscreen"), iframeAllowFullscreen},
        {QStringLiteral("transparentBackground"), transparentBackground},
        {QStringLiteral("supportZoom"), supportZoom},
        {QStringLiteral("thirdPartyCookiesEnabled"), true},
        {QStringLiteral("useShouldOverrideUrlLoading"), true},
    };
    if (!profile.isPrimary)
        map.insert(QStringLiteral("corvessenSessionId"), profile.id);
    return map;
}

void WebSessionSettings::applyTo(QWebEnginePage *page, const QColor &surface) const
{
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
                           javaScriptCanOpenWindowsAutomatically && supportMultipleWindows);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture,
                           mediaPlaybackRequiresUserGesture);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, iframeAllowFullscreen);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    page->setBackgroundColor(webPageBackground(surface));
    page->setZoomFactor(1.0);
}

QColor webPageBackground(const QColor &surface)
{
    if (surface.alpha() == 255)
        return surface;
    return CVTokens::resolve(CVTheme::dark, false).surface;
}

QString webSessionUserAgent(const QString &systemAgent, const WebSessionProfile &profile,
                            const QString &appVersion)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList pieces = systemAgent.split(blanks, Qt::SkipEmptyParts);
    pieces.removeIf(
        [](const QString &piece) { return piece.startsWith(QLatin1String("CorvessenApp/")); });
    const QString normalised = pieces.join(QLatin1Char(' ')).trimmed();
    if (profile.isPrimary) {
        const QString token = appToken(appVersion);
        return normalised.isEmpty() ? token : normalised + QLatin1Char(' ') + token;
    }
    return normalised.isEmpty() ? QStringLiteral("CorvessenWebSession/") + appVersion : normalised;
}

QString systemUserAgent()
{
    // The default profile is never given an agent of ours.
    return QWebEngineProfile::defaultProfile()->httpUserAgent();
}

QWebEngineProfile *webEngineProfileFor(const WebSessionProfile &profile)
{
    if (profile.isPrimary)
        return primaryWebProfile();
    QPointer<QWebEngineProfile> &slot = isolatedProfiles()[profile.id];
    if (!slot) {
        static const bool releaseRegistered = (qAddPostRoutine(releaseIsolatedProfiles), true);
        Q_UNUSED(releaseRegistered);
        slot = new QWebEngineProfile;
        slot->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    return slot;
}
