#include "app/tracker_bluetooth/ruptela_session.h"

#include <QPointer>

#include <exception>

namespace {

const QString kLinkLost
    = QStringLiteral("Bluetooth disconnected. Reconnect to the selected asset.");
const QString kStatusUnavailable
    = QStringLiteral("Bluetooth status is unavailable. Reconnect to refresh it.");
const QString kStatusUnreadable
    = QStringLiteral("Could not read Bluetooth status. Reconnect to refresh it.");
const QString kTargetChanged
    = QStringLiteral("This asset or its tracker changed. Select the asset again.");
const QString kAccessUnverified
    = QStringLiteral("Could not verify asset access. Select the asset again.");
const QString kTrackerMismatch
    = QStringLiteral("The connected tracker does not match the selected asset.");

// Runs after the stop queued before it, whatever became of that one, and
// never fails. Everything by value: the session may be gone by then.
QCoro::Task<> stopAfter(NativeRuptelaTransport transport, std::shared_ptr<Latch<>> previous,
                        std::shared_ptr<Latch<>> done, QString sessionId)
{
    try {
        co_await Latch<>::wait(previous);
    } catch (...) { }
    try {
        co_await transport.disconnect(sessionId);
    } catch (...) { }
    done->complete();
}

bool hasSessionId(const QVariant &message, const QString &sessionId)
{
    if (message.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariant id = message.toMap().value(QStringLiteral("sessionId"));
    return id.typeId() == QMetaType::QString && id.toString() == sessionId;
}

QString accessFailureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const RuptelaAccessException &access) {
        return access.message();
    } catch (...) {
        return kAccessUnverified;
    }
}

} // namespace

RuptelaSession::RuptelaSession(NativeRuptelaTransport transport, QObject *parent)
    : ChangeNotifier(parent)
    , m_transport(std::move(transport))
{ }

RuptelaSession::~RuptelaSession()
{
    dispose();
}

void RuptelaSession::setOwner(std::optional<QString> owner)
{
    if (m_disposed || owner == m_owner)
        return;
    const std::optional<QString> stopped = m_nativeSessionId;
    ++m_epoch;
    m_owner = std::move(owner);
    m_accessCheck = {};
    m_nativeSessionId.reset();
    m_target.reset();
    m_snapshot = {};
    notifyListeners();
    if (stopped)
        queueStop(*stopped);
}

void RuptelaSession::select(RuptelaTarget target, QString nativeSessionId)
{
    if (m_disposed)
        return;
    const std::optional<QString> stopped = m_nativeSessionId;
    ++m_epoch;
    m_target = std::move(target);
    m_nativeSessionId = std::move(nativeSessionId);
    m_snapshot = {};
    notifyListeners();
    if (stopped && stopped != m_nativeSessionId)
        queueStop(*stopped);
}

void RuptelaSession::invalidateAccess(const QString &message)
{
    if (m_disposed)
        return;
    dropLink(m_snapshot.disconnected(message));
}

void RuptelaSession::loseConnection(const QString &message)
{
    if (m_disposed || !m_nativeSessionId)
        return;
    dropLink(m_snapshot.disconnected(message));
}

void RuptelaSession::dropLink(RuptelaSnapshot snapshot)
{
    const std::optional<QString> stopped = m_nativeSessionId;
    m_nativeSessionId.reset();
    ++m_epoch;
    m_snapshot = std::move(snapshot);
    notifyListeners();
    if (stopped)
        queueStop(*stopped);
}

void RuptelaSession::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    ++m_epoch;
    const std::optional<QString> stopped = m_nativeSessionId;
    m_nativeSessionId.reset();
    if (stopped)
        queueStop(*stopped);
}

void RuptelaSession::queueStop(QString sessionId)
{
    auto done = Latch<>::create();
    std::shared_ptr<Latch<>> previous = std::exchange(m_stopsTail, done);
    stopAfter(m_transport, std::move(previous), std::move(done), std::move(sessionId));
}

QCoro::Task<> RuptelaSession::stopsDone() const
{
    const std::shared_ptr<Latch<>> tail = m_stopsTail;
    co_await Latch<>::wait(tail);
}

QCoro::Task<bool> RuptelaSession::validateSelection(bool reportError)
{
    if (m_disposed || !m_target)
        co_return false;
    if (!m_accessCheck)
        co_return true;
    QPointer<RuptelaSession> self(this);
    const int epoch = m_epoch;
    const int validation = ++m_validationCount;
    const RuptelaTarget target = *m_target;
    const AccessCheck check = m_accessCheck;
    std::optional<RuptelaTarget> refreshed;
    std::exception_ptr error;
    try {
        refreshed = co_await check(target);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || m_disposed || m_epoch != epoch || m_validationCount != validation
        || m_target != target || m_owner != target.owner)
        co_return false;
    QString message;
    if (error) {
        message = accessFailureMessage(error);
    } else if (refreshed->valid() && refreshed->owner == target.owner
               && refreshed->assetId == target.assetId && refreshed->imei == target.imei) {
        m_target = refreshed;
        co_return true;
    } else {
        message = kTargetChanged;
    }
    invalidateAccess(message);
    if (reportError)
        throw RuptelaAccessException(message);
    co_return false;
}

QCoro::Task<> RuptelaSession::synchronize()
{
    QPointer<RuptelaSession> self(this);
    const int epoch = m_epoch;
    const std::optional<QString> sessionId = m_nativeSessionId;
    if (!sessionId)
        co_return;
    const bool usable = co_await validateSelection(false);
    if (!self || !usable || m_disposed || m_epoch != epoch || m_nativeSessionId != sessionId)
        co_return;

    const int snapshots = m_snapshotCount;
    QVariant reply;
    bool failed = false;
    try {
        reply = co_await m_transport.getState();
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self || m_disposed || m_epoch != epoch || m_nativeSessionId != sessionId
        || m_snapshotCount != snapshots)
        co_return;
    if (failed)
        loseConnection(kStatusUnavailable);
    else if (hasSessionId(reply, *sessionId))
        receive(reply);
    else
        loseConnection(kLinkLost);
}

void RuptelaSession::receive(const QVariant &message)
{
    if (m_disposed || !m_nativeSessionId || !hasSessionId(message, *m_nativeSessionId))
        return;
    if (!m_target || m_owner != m_target->owner)
        return;
    RuptelaSnapshot snapshot;
    try {
        snapshot = RuptelaSnapshot::fromNative(message.toMap());
    } catch (const RuptelaFormatException &) {
        loseConnection(kStatusUnreadable);
        return;
    }
    ++m_snapshotCount;
    const bool otherTracker = snapshot.imei && *snapshot.imei != m_target->imei;
    const bool connectedToOther
        = snapshot.state == RuptelaConnectionState::connected && snapshot.imei != m_target->imei;
    if (otherTracker || connectedToOther) {
        RuptelaSnapshot mismatch;
        mismatch.state = RuptelaConnectionState::error;
        mismatch.message = kTrackerMismatch;
        dropLink(mismatch);
        return;
    }
    m_snapshot = snapshot;
    notifyListeners();
}
