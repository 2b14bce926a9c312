#pragma once

#include "app/config/config.h"
#include "app/webview/web_session_profile.h"
#include "app/widgets/cv_theme.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineScript>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

// An opaque colour from the CSS text a page reports: the first
// "rgb(r, g, b" / "rgba(r, g, b" anywhere in the text (alpha ignored,
// channels above 255 clamped), else exactly "#rrggbb"; none otherwise.
std::optional<QColor> parseCssColour(const QString &text);

// The page side of the script handlers as one document-start script:
// window.__corvessenBridge.call(name, ...arguments) calls the web channel
// object "corvessenBridge" as call(id, name, arguments) and settles with
// the id its answered(id, value) signal brings back.
const QString &webviewPageBridgeSource();

// A script that runs in the page's main world as each top-level document is
// created, before the page's own scripts.
QWebEngineScript documentStartScript(const QString &name, const QString &source);

// How the scripts of one page answer back to the page host.
struct WebviewPageScriptsOptions
{
    // The platform whose pages the handlers answer.
    CorvessenConfig config;
    // A tab or popup of the web workspace: the isolated switch capture runs
    // and "openIsolatedUser" is answered.
    bool workspacePage = false;
    WebSessionProfile profile = WebSessionProfile::primary();
    // Workspace pages: a page script of the workspace's navigation, injected
    // at document start after the chrome script. Empty: none.
    QString navigationCatalogScript;
    // The page's current URL as the host tracks it; the page's own URL when
    // absent. Handlers act only while it is a platform URL.
    std::function<QUrl()> currentUrl;
    // The page reported a top colour (parsed; the host drops a colour equal
    // to its current one).
    std::function<void(const QColor &colour)> onTopColour;
    // Isolated profiles only: the page reported its theme. For the primary
    // profile the app theme is set instead.
    std::function<void(CVTheme theme)> onTheme;
    std::function<void(const QUrl &url, const std::optional<QString> &label)> onOpenIsolatedUser;
    // Workspace pages: a "desktopChromeChanged" message, answered with the
    // handler's verdict (false without one).
    std::function<bool(const QVariantMap &message)> onDesktopChromeMessage;
    // The widget the scanner opens over; "scan" answers "context_unmounted"
    // once it is gone.
    QPointer<QWidget> context;
};

// The scripts and script handlers of one embedded page. Installs the
// document-start scripts (main frame only) and a web channel whose page side
// is `window.__corvessenBridge.call(name, argument)`, a promise of the
// handler's answer. Handlers: "scan", "desktopChromeChanged" and
// "openIsolatedUser" (workspace pages), "topColorChanged", "themeChanged",
// "wallpaperChanged". Create it before the page's first load; it owns the
// page's web channel, and takes its scripts and channel away when it goes.
class WebviewPageScripts : public QObject
{
    Q_OBJECT

public:
    WebviewPageScripts(QWebEnginePage *page, WebviewPageScriptsOptions options,
                       QObject *parent = nullptr);
    ~WebviewPageScripts() override;

    // Callbacks and the context may change when the host is rebuilt; the
    // profile, the workspace flag and the scripts keep their first values.
    void setOptions(WebviewPageScriptsOptions options);

    // Starts (or restarts) the background watcher that reports top colour,
    // theme and wallpaper. Evaluated after each load; failures are ignored.
    void installBgWatcher();
    // Gives a document without a background of its own readable default
    // colours on `surface`, the colour the engine paints behind it.
    void followSurface(const QColor &surface);
    // Blurs the focused element of the page.
    void dismissKeyboard();
    // Applies a theme text as the page reported it: "dark", "glass", else
    // light. Primary profile: the app theme and the remembered theme; other
    // profiles: onTheme.
    void applyThemeMessage(const QString &theme);

    // The handler behind the bridge, for the page host and tests: answers
    // asynchronously through `answer` (a null QVariant answers nothing).
    void handle(const QString &name, const QVariant &argument,
                std::function<void(const QVariant &answer)> answer);

private:
    bool pageIsPlatform() const;
    void scan(const QVariant &argument, std::function<void(const QVariant &answer)> answer);
    void openIsolatedUser(const QVariantMap &message);
    void wallpaperChanged(const QString &address);

    struct Private;
    std::unique_ptr<Private> d;
};
