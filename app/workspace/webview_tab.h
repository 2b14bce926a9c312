#pragma once

#include "app/native_request/native_tab_request.h"
#include "app/webview/desktop_web_chrome_state.h"
#include "app/webview/web_session_profile.h"
#include "app/webview/webview_page_status.h"
#include "app/workspace/native_close_guard.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineHttpRequest>
#include <QWidget>

#include <optional>

class Navigator;
class WebviewPage;

// The named options a tab is made with.
struct WebviewTabOptions
{
    std::optional<QUrl> targetUrl;
    std::optional<QString> initialToken;
    bool offerNative = true;
    bool nativeEntry = true;
    WebSessionProfile profile = WebSessionProfile::primary();
    std::optional<QWebEngineHttpRequest> initialRequest;
    std::optional<QString> initialNavigationMethod;
    std::optional<int> windowId;
    std::optional<QString> parentId;
    // Set exactly for a native tab: what its screen shows.
    std::optional<NativeTabRequest> native;
};

// One tab of the workspace. The state owns every record; widgets hold only
// the id and look the record up again, since a record can go at any change.
struct WebviewTab : WebviewTabOptions
{
    QString id;
    // View id of the window that holds the tab; 0 until placed.
    qint64 viewId = 0;
    bool alive = true;
    bool closing = false;
    int generation = 0;
    NativeCloseGuard closeGuard;
    NativeCloseGuard guardReadinessOwner;
    NativeCloseGuardReadiness guardReadiness;
    std::optional<NativeWorkspaceBackAction> backAction;
    // The native content last said it can take a back step itself.
    bool canGoBack = false;
    std::optional<QUrl> savedUrl;
    std::optional<QUrl> pendingUrl;
    WebviewPageStatus status;
    // The page's last desktop chrome state.
    DesktopWebChromeState chromeState;
    // A read of the navigation catalogue from this tab's page is running.
    bool catalogReading = false;

    // The retained content: built once, kept while hidden and while the tab
    // moves between panes and windows; deleted with the record.
    QPointer<QWidget> content;
    // A web tab's page, once built.
    QPointer<WebviewPage> page;
    // A native tab's own navigator, once built.
    QPointer<Navigator> navigator;

    bool isNative() const { return native.has_value(); }
};
