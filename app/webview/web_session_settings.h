#pragma once

#include "app/webview/web_session_profile.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

class QWebEnginePage;
class QWebEngineProfile;

// The web view settings of one page, for the profile it runs in.
//
// QtWebEngine keeps the user agent, the cookie store and the HTTP cache per
// profile, not per page: the page's own values are applied to its profile,
// and pages of one profile always agree on them.
struct WebSessionSettings
{
    enum class CacheMode {
        // The web view's own HTTP cache rules.
        standard,
        // The first request asks to bypass cached data.
        noCache,
    };

    WebSessionProfile profile;
    QString applicationNameForUserAgent;
    bool javaScriptCanOpenWindowsAutomatically = false;
    bool supportMultipleWindows = false;
    // Only the signed-in user's pages may share the primary cookie store.
    bool sharedCookiesEnabled = false;
    QString userAgent;
    CacheMode cacheMode = CacheMode::standard;
    bool interceptDownloadStart = false;
    bool mediaPlaybackRequiresUserGesture = true;
    bool allowsInlineMediaPlayback = false;
    bool allowsBackForwardNavigationGestures = true;
    bool iframeAllowFullscreen = false;
    // Fixed: a page paints on the theme's surface until it draws its own
    // background (a transparent page would show whatever lies behind the
    // pane, often dark), and never zooms.
    static constexpr bool transparentBackground = false;
    static constexpr bool supportZoom = false;

    WebSessionSettings(WebSessionProfile profile, QString applicationNameForUserAgent,
                       bool javaScriptCanOpenWindowsAutomatically, bool sharedCookiesEnabled,
                       bool supportMultipleWindows, QString userAgent);

    // The settings as the web view takes them; a page of another profile
    // names its session ("corvessenSessionId") and never shares cookies.
    QVariantMap toMap() const;

    // Applies the page-level settings to `page` (its profile is not touched),
    // with `surface` as the colour under the document.
    void applyTo(QWebEnginePage *page, const QColor &surface) const;
};

// The system's agent without any "CorvessenApp/…" piece, runs of blanks as
// one blank, then the app's token for the signed-in user's pages; the pages
// of another user get "CorvessenWebSession/<version>" only when the system
// gives no agent at all.
QString webSessionUserAgent(const QString &systemAgent, const WebSessionProfile &profile,
                            const QString &appVersion);

// The user agent that the web engine uses when nothing overrides it.
QString systemUserAgent();

// The colour under a page's document: the theme's surface, or the dark
// surface where the theme's is see-through (glass), since a document
// without a background must still get an opaque one.
QColor webPageBackground(const QColor &surface);

// The web engine profile of a web session profile: the primary profile for
// the signed-in user; for any other user a profile of its own, off the
// record, made on first use and kept while the application runs, so that its
// cookies and storage never mix with the signed-in user's.
QWebEngineProfile *webEngineProfileFor(const WebSessionProfile &profile);
