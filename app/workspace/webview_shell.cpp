#include "app/workspace/webview_shell.h"

#include "app/desktop/macos_window_chrome.h"
#include "app/webview/webview_page.h"
#include "app/widgets/cv_confirm_dialog.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_pane_surface.h"
#include "app/workspace/workspace_window_view.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// An additional window's content: its chrome and theme around the
// workspace's drawing of that window, with its own messenger for notices
// and its own navigator for the dialogs opened there. The drawing goes
// with the workspace, leaving an empty area.
class DetachedWorkspace : public QWidget
{
public:
    DetachedWorkspace(WebviewShell *shell, qint64 viewId)
    {
        setObjectName(QStringLiteral("detached-workspace-") + QString::number(viewId));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *messenger = new SnackBarMessenger(this);
        layout->addWidget(messenger);
        auto *view = new WorkspaceWindowView(shell->state(), viewId, shell);
        view->setHostShortcuts(shell->hostShortcuts());
        auto *navigator = new Navigator;
        messenger->setChild(new MacosWindowChrome(navigator));
        navigator->push(new Route(QStringLiteral("/"), new CVThemeHost(view, true)));
        QObject::connect(shell, &QObject::destroyed, view, &QObject::deleteLater);
    }
};

// A question over the window in use; without a navigator to show it on,
// the answer is no.
QCoro::Task<bool> askInWorkspace(QPointer<QWidget> context, CVConfirmation question)
{
    if (!context || !Navigator::of(context))
        co_return false;
    QCoro::Task<bool> asking = showCVConfirmDialog(context, std::move(question));
    const bool answer = co_await std::move(asking);
    co_return answer;
}

} // namespace

WebviewShell::WebviewShell(WebviewShellOptions options, QWidget *parent, WorkspaceWindows *windows)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WebviewShell"));
    // The state reports its changes from its constructor on: the view's
    // first refresh catches up with those.
    m_state = new WebviewShellState(std::move(options), this, windows);
    connect(m_state, &WebviewShellState::workspaceMessage, this, &WebviewShell::showMessage);
    connect(m_state, &WebviewShellState::workspaceMessageFor, this,
            [this](const QString &text, int milliseconds) {
                if (auto *messenger = SnackBarMessenger::of(workspaceContext()))
                    messenger->showSnackBar(
                        {.message = text, .duration = std::chrono::milliseconds(milliseconds)});
            });
    m_state->setUserSessionAsk([this](const CVConfirmation &question) {
        return askInWorkspace(workspaceContext(), question);
    });
    m_state->setWindowContentBuilder(
        [this](qint64 viewId) { return buildDetachedWorkspace(viewId); });

    m_mainView = new WorkspaceWindowView(m_state, kViewId, this, this, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mainView);
}

WebviewShell::~WebviewShell()
{
    // The view hands the tab contents back to this widget; they go with the
    // state's records.
    delete m_mainView;
    m_mainView = nullptr;
}

WebviewShellHeader *WebviewShell::header() const
{
    return m_mainView->header();
}

WorkspacePaneSurface *WebviewShell::paneSurface() const
{
    return m_mainView->paneSurface();
}

WebviewTabsBar *WebviewShell::paneTabsBar(const QString &paneId) const
{
    return m_mainView->paneTabsBar(paneId);
}

QWidget *WebviewShell::buildDetachedWorkspace(qint64 viewId)
{
    return new DetachedWorkspace(this, viewId);
}

void WebviewShell::setOptions(WebviewShellOptions options)
{
    m_state->setOptions(std::move(options));
    m_mainView->scheduleRefresh();
}

void WebviewShell::openTab(const QUrl &url, bool offerNative)
{
    m_state->openTab(url, offerNative);
}

void WebviewShell::openDeepLink(const QUrl &url, bool offerNative)
{
    m_state->openDeepLink(url, offerNative);
}

void WebviewShell::openFromHome(const std::function<void()> &action)
{
    m_state->openFromHome(action);
}

QCoro::Task<> WebviewShell::handleBack()
{
    QPointer<WebviewShellState> state(m_state);
    co_await state->handleBack();
}

bool WebviewShell::hasOpenTabs() const
{
    return m_state->hasOpenTabs();
}

bool WebviewShell::hasDetachedWindows() const
{
    return m_state->hasDetachedWindows();
}

void WebviewShell::setActive(bool active)
{
    if (m_state->options().nativeFeatures != active) {
        WebviewShellOptions options = m_state->options();
        options.nativeFeatures = active;
        m_state->setOptions(std::move(options));
    }
    QWidget *focus = QApplication::focusWidget();
    if (!active && focus && isAncestorOf(focus))
        focus->clearFocus();
}

void WebviewShell::setHostShortcuts(bool hostHandles)
{
    m_hostShortcuts = hostHandles;
    // The main window's view and those of the additional windows.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (WorkspaceWindowView *view : window->findChildren<WorkspaceWindowView *>()) {
            if (view->state() == m_state)
                view->setHostShortcuts(hostHandles);
        }
    }
    m_mainView->setHostShortcuts(hostHandles);
}

QWebEnginePage *WebviewShell::page() const
{
    return m_mainView->page();
}

QWidget *WebviewShell::workspaceContext() const
{
    if (WorkspacePaneSurface *surface = m_state->paneSurface(m_state->currentViewId()))
        return surface;
    return const_cast<WebviewShell *>(this);
}

void WebviewShell::showMessage(const QString &text)
{
    // In the window the user works in.
    if (auto *messenger = SnackBarMessenger::of(workspaceContext()))
        messenger->showSnackBar({.message = text});
}
