#pragma once

#include "toolkit/widgets/navigator_observer.h"
#include "toolkit/widgets/notifier.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

class Route;

// The safe point before an update is installed: each owner that can hold an
// update back (an open dialog, tabs being moved, an unsaved editor)
// registers a checkpoint here. The update service that would consult them
// answers on "corvessen/updates"; this host updates through its own updater
// and never answers it, so checkpoints are kept but never consulted, and
// preparing never starts.
class WindowsUpdateLifecycle : public ChangeNotifier
{
    Q_OBJECT
public:
    static const QString kChannel;
    static constexpr std::chrono::seconds kPreparationLimit {10};

    // Whether the owner is at a safe point now.
    using CanContinue = std::function<bool()>;
    // Makes the owner ready; true when it is.
    using Prepare = std::function<QCoro::Task<bool>()>;

    struct Checkpoint
    {
        QString message;
        CanContinue canContinue;
        Prepare prepare;
    };

    static WindowsUpdateLifecycle &instance();

    // Stores the owner's checkpoint, replacing an earlier one.
    void registerCheckpoint(const void *owner, QString message, CanContinue canContinue,
                            Prepare prepare);
    // Removes the owner's checkpoint; the revision moves only when one went.
    void unregisterCheckpoint(const void *owner);
    // Stops listening for the update service, then cancels.
    void detach();
    // Drops any preparation and tells listeners, even when none ran.
    void cancel();

    bool hasCheckpoint(const void *owner) const { return m_checkpoints.contains(owner); }
    const Checkpoint *checkpoint(const void *owner) const;
    qsizetype checkpointCount() const { return m_checkpoints.size(); }
    bool preparing() const { return m_preparing; }
    int generation() const { return m_generation; }
    int revision() const { return m_revision; }
    // The message of the checkpoint that holds the update back; none here.
    const std::optional<QString> &blockingMessage() const { return m_blockingMessage; }

private:
    QHash<const void *, Checkpoint> m_checkpoints;
    bool m_preparing = false;
    int m_generation = 0;
    int m_revision = 0;
    std::optional<QString> m_blockingMessage;
};

// Holds updates back while a dialog, sheet or popup menu is open on the
// navigators it observes.
class WindowsUpdateRouteObserver : public NavigatorObserver
{
public:
    static const QString kMessage;

    explicit WindowsUpdateRouteObserver(WindowsUpdateLifecycle &lifecycle
                                        = WindowsUpdateLifecycle::instance());
    ~WindowsUpdateRouteObserver() override;

    // No popup route is open.
    bool canContinue() const;

    void didPush(Route *route, Route *previous) override;
    void didPop(Route *route, Route *previous) override;
    void didReplace(Route *newRoute, Route *oldRoute) override;
    void didRemove(Route *route, Route *previous) override;

private:
    void forget(Route *route);

    WindowsUpdateLifecycle &m_lifecycle;
    QList<QPointer<Route>> m_routes;
};
