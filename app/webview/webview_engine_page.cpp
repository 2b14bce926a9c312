#include "app/webview/webview_engine_page.h"

#include "app/config/config.h"
#include "app/webview/navigation_policy.h"
#include "app/webview/webview_popup_windows.h"

#include <QDesktopServices>

bool isAboutBlank(const QUrl &url)
{
    return url.scheme() == QLatin1String("about") && url.path() == QLatin1String("blank");
}

bool isBlankOrEmpty(const QUrl &url)
{
    return url.isEmpty() || isAboutBlank(url);
}

WebviewEnginePage::WebviewEnginePage(CorvessenConfig config, QWebEngineProfile *profile,
                                     QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_config(std::move(config))
{ }

bool WebviewEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type,
                                                bool isMainFrame)
{
    if (m_decider)
        return m_decider(url, type, isMainFrame);
    // A window the workspace turned down must not go on to a page of its
    // own (a switch-login link would sign the account in as another).
    if (WebviewPopupWindows::instance().isDiscarded(this))
        return false;
    // Nor may it sign the app in: its host would refuse that as well.
    if (NavigationPolicy(m_config).isPrimaryAuthenticationUrl(url))
        return false;
    if (isBlankOrEmpty(url) || m_config.isPlatformUrl(url))
        return true;
    if (isMainFrame && NavigationPolicy::isExternallyOpenable(url))
        QDesktopServices::openUrl(url);
    return false;
}
