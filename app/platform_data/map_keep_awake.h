#pragma once

#include "toolkit/foundation/latch.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

// Process-wide claims that keep the display awake while a live map is on
// screen. Any number of owners (one private object per map screen, in any
// window) may claim at once; the host hears only changes of their union,
// through "setKeepAwake" on "corvessen/map_files", and every change made in
// one step of the UI thread reaches it as one call. An owner's claim ends
// when the owner is destroyed, so a closed screen never keeps the display
// awake.
class MapKeepAwake : public QObject
{
    Q_OBJECT

public:
    static const QString kChannelName;
    static const QString kMethod;

    // What the host was last told.
    enum class HostState { NotAwake, Awake, Unknown };

    // The process's instance, made on first use.
    static MapKeepAwake &instance();

    explicit MapKeepAwake(QObject *parent = nullptr);
    ~MapKeepAwake() override;

    // Adds (`claimed`) or withdraws `owner`'s claim. Completes once the host
    // agrees with the union of claims; on a host failure the owner's claim
    // is put back to what was in force at the host, and the failure
    // (MissingPluginException when the host lacks the method,
    // PlatformException when it refused) is rethrown.
    QCoro::Task<> setClaim(QObject *owner, bool claimed);
    // Removes `owner`'s claim for good (the owner is going): never rolled
    // back. A host failure is still rethrown.
    QCoro::Task<> release(const QObject *owner);

    bool isClaimed(const QObject *owner) const { return m_desired.contains(owner); }
    HostState hostState() const { return m_hostState; }

private:
    enum class Change { Claim, Release };

    QCoro::Task<> change(const QObject *owner, bool claimed, Change kind);
    QCoro::Task<> synchronize();
    QCoro::Task<> runSynchronization(std::shared_ptr<Latch<>> done);
    bool wantsAwake() const { return !m_desired.isEmpty(); }
    void watch(QObject *owner);
    void unwatch(const QObject *owner);

    QSet<const QObject *> m_desired;
    QSet<const QObject *> m_applied;
    // The latest change of each owner still in progress; only that change
    // may update or roll back the owner's state.
    QHash<const QObject *, std::shared_ptr<int>> m_changeTokens;
    QHash<const QObject *, QMetaObject::Connection> m_watches;
    HostState m_hostState = HostState::NotAwake;
    std::shared_ptr<Latch<>> m_pending;
};
