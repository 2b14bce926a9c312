#pragma once

#include "app/tracker_bluetooth/native_ruptela_transport.h"
#include "app/tracker_bluetooth/ruptela_snapshot.h"
#include "app/tracker_bluetooth/ruptela_target.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/notifier.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The app's one Bluetooth link to a tracker: whose it is (the owner), which
// asset and tracker were selected, the host's session of the link and the
// state the host last reported. Listeners hear every change of the snapshot,
// the owner or the selection. Every failure of the link ends in a
// disconnected snapshot whose message says what to do; stale answers (of an
// older owner, selection, link or snapshot) are dropped. Stopping a host
// session never fails, and stops run one at a time in the order queued.
//
// Until a selection flow selects a tracker the session stays disconnected
// with no target, and nothing reaches the host.
class RuptelaSession : public ChangeNotifier
{
    Q_OBJECT

public:
    // The target as the platform sees it now; throws RuptelaAccessException
    // (or anything else) when it may not be used.
    using AccessCheck = std::function<QCoro::Task<RuptelaTarget>(RuptelaTarget)>;

    explicit RuptelaSession(NativeRuptelaTransport transport = {}, QObject *parent = nullptr);
    ~RuptelaSession() override;

    const std::optional<QString> &owner() const { return m_owner; }
    const std::optional<RuptelaTarget> &target() const { return m_target; }
    const RuptelaSnapshot &snapshot() const { return m_snapshot; }
    const std::optional<QString> &nativeSessionId() const { return m_nativeSessionId; }
    bool isDisposed() const { return m_disposed; }

    // Binds the session to `owner` (none releases it): the selection and the
    // link go, and a host session is stopped. The current owner again
    // changes nothing.
    void setOwner(std::optional<QString> owner);
    // Re-reads the link's state from the host; returns at once without a
    // link.
    QCoro::Task<> synchronize();
    // Drops the link because the target may no longer be used; the target
    // stays and the snapshot says `message`.
    void invalidateAccess(const QString &message);
    void dispose();

    // For the flow that selects a tracker and opens a host session (none
    // exists on this host).
    void setAccessCheck(AccessCheck check) { m_accessCheck = std::move(check); }
    void select(RuptelaTarget target, QString nativeSessionId);
    // A state map the host reported for the link.
    void receive(const QVariant &message);

    // Completes once every stop queued so far has run.
    QCoro::Task<> stopsDone() const;

private:
    QCoro::Task<bool> validateSelection(bool reportError = true);
    void loseConnection(const QString &message);
    void dropLink(RuptelaSnapshot snapshot);
    void queueStop(QString sessionId);

    NativeRuptelaTransport m_transport;
    std::shared_ptr<Latch<>> m_stopsTail = Latch<>::released();
    std::optional<QString> m_owner;
    AccessCheck m_accessCheck;
    std::optional<QString> m_nativeSessionId;
    int m_epoch = 0;
    int m_snapshotCount = 0;
    int m_validationCount = 0;
    bool m_disposed = false;
    std::optional<RuptelaTarget> m_target;
    RuptelaSnapshot m_snapshot;
};
