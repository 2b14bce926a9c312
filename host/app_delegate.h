#pragma once

#include "toolkit/engine/ui_engine.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

// Application-level behaviour of the host: every way of quitting (the Quit
// item, the last window closing, the session ending, SIGTERM) arrives as the
// application's quit request, and none ends the process before the library
// has had its say: "willTerminate" goes to it on
// "corvessen/workspace_windows", and the process ends on its answer, whatever
// the answer, or after the time limit, whichever comes first, exactly once.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    using Terminate = std::function<void()>;
    static constexpr std::chrono::milliseconds kTerminationLimit {2000};

    // `terminate` ends the process (by default QCoreApplication::exit(0)).
    explicit AppDelegate(UiEngine &engine, Terminate terminate = {},
                         std::chrono::milliseconds limit = kTerminationLimit);
    ~AppDelegate() override;

    // A quit handshake with the library has started; it is never cleared.
    bool terminationPending() const { return m_terminationPending; }

    // The quit request: starts the handshake, or ends at once when no window
    // shows the engine; a request during the handshake changes nothing.
    void applicationShouldTerminate();

    // The user asked for the application again (a later launch without a
    // link): when nothing is on screen, the main window comes back.
    void applicationShouldHandleReopen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> awaitLibraryAnswer(QPointer<AppDelegate> self, QCoro::Task<QVariant> call);
    bool hasEngineWindow() const;
    void finishTermination();

    QPointer<UiEngine> m_engine;
    Terminate m_terminate;
    std::chrono::milliseconds m_limit;
    bool m_terminationPending = false;
    bool m_replied = false;
};
