/*
 * Turns Qt's Quit event into a handshake with the library. The event filter calls
 * applicationShouldTerminate(), which either ends at once or sends "willTerminate" and starts a
 * timer. The answer and the timer both lead to finishTermination(). Two flags keep this to one
 * pass: m_terminationPending stops a second handshake, m_replied a second call of m_terminate.
 */
#include "host/app_delegate.h"

#include "host/main_window.h"
#include "host/workspace_windows_host.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/method_channel.h"

#include <QApplication>
#include <QTimer>

AppDelegate::AppDelegate(UiEngine &engine, Terminate terminate, std::chrono::milliseconds limit)
    : m_engine(&engine)
    , m_terminate(terminate ? std::move(terminate) : [] { QCoreApplication::exit(0); })
    , m_limit(limit)
{
    // Qt turns every quit (quit(), the last window closing, the session
    // manager) into one Quit event to the application, caught here.
    qApp->installEventFilter(this);
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // A filter on the application object sees the events of every object in the application, hence
    // the test of the receiver.
    if (event->type() != QEvent::Quit || watched != qApp)
        return false;
    applicationShouldTerminate();
    // Swallowing the event keeps Qt from quitting by itself before the library has answered.
    return true;
}

bool AppDelegate::hasEngineWindow() const
{
    if (!m_engine)
        return false;
    const QList<EngineView *> views = m_engine->views();
    return std::any_of(views.cbegin(), views.cend(), [](const EngineView *view) {
        return qobject_cast<const MainWindow *>(view->window()) != nullptr;
    });
}

void AppDelegate::applicationShouldTerminate()
{
    if (m_terminationPending)
        return;
    if (!hasEngineWindow()) {
        finishTermination();
        return;
    }
    m_terminationPending = true;
    const MethodChannel channel(QString::fromLatin1(WorkspaceWindowsHost::kChannelName),
                                MethodChannel::Side::Host, m_engine);
    // The returned task is dropped on purpose; the coroutine runs on by itself, so the timer
    // starts without waiting for the answer.
    awaitLibraryAnswer(this, channel.invokeMethod(QStringLiteral("willTerminate")));
    QTimer::singleShot(m_limit, this, &AppDelegate::finishTermination);
}

// Static and given a guarded pointer, because the answer may come after the delegate is gone;
// `self` is tested again after the wait.
QCoro::Task<> AppDelegate::awaitLibraryAnswer(QPointer<AppDelegate> self,
                                              QCoro::Task<QVariant> call)
{
    try {
        co_await std::move(call);
    } catch (const std::exception &) {
        // An error or a library without the handler ends the wait just the same.
    }
    // Queued, so that termination runs from the event loop and not inside the code that delivers
    // the answer.
    if (self)
        QMetaObject::invokeMethod(self, &AppDelegate::finishTermination, Qt::QueuedConnection);
}

void AppDelegate::finishTermination()
{
    // With the default limit, an answer after 300 ms terminates, and the timer at 2000 ms finds
    // the flag set and does nothing.
    if (std::exchange(m_replied, true))
        return;
    m_terminate();
}

void AppDelegate::applicationShouldHandleReopen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    const bool anyVisible = std::any_of(windows.cbegin(), windows.cend(),
                                        [](const QWidget *window) { return window->isVisible(); });
    if (anyVisible || !m_engine)
        return;
    EngineView *primaryView = m_engine->view(0);
    auto *mainWindow = primaryView ? qobject_cast<MainWindow *>(primaryView->window()) : nullptr;
    if (!mainWindow)
        return;
    mainWindow->show();
    mainWindow->raise();
    mainWindow->activateWindow();
}
