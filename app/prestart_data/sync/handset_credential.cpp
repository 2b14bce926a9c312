/*
 * Decides what the stored handset token may be used for, and deletes a retiring one when its work
 * is done. Reconciling reads the token once and hands it to the rule for a kiosk-bound or an
 * unbound handset; of the two, only the bound rule stores a token. Retiring runs the coordinator
 * first, then checks the queue, and clears the token only if nothing unsent remains.
 */
#include "app/prestart_data/sync/handset_credential.h"

#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/sync/offline_coordinator.h"

namespace {

// The number before the first dot: "12.abc" gives 12, while "abc", ".abc" and "x.abc" give none.
std::optional<qint64> credentialRow(const QString &token)
{
    const qsizetype dot = token.indexOf(u'.');
    if (dot <= 0)
        return std::nullopt;
    bool ok = false;
    const qint64 row = QStringView(token).left(dot).toLongLong(&ok);
    return ok ? std::optional<qint64>(row) : std::nullopt;
}

QCoro::Task<HandsetUse> boundUse(HandsetIdentity identity, std::optional<QString> stored,
                                 std::optional<QString> provisioned)
{
    // With no provisioned token to compare with, even a kiosk's stored token may only drain.
    if (!provisioned)
        co_return stored ? HandsetUse::drainOnly : HandsetUse::none;
    if (!stored) {
        co_await identity.storeKioskToken(*provisioned);
        co_return HandsetUse::full;
    }
    const bool storedIsKiosk = co_await identity.isKioskToken();
    if (*stored == *provisioned) {
        // The same token may be stored without the kiosk mark; storing it again as the kiosk's
        // sets that.
        if (!storedIsKiosk)
            co_await identity.storeKioskToken(*provisioned);
        co_return HandsetUse::full;
    }
    // Only the screen's own earlier token gives way: a person's credential,
    // or another row's, drains what it queued first.
    if (!storedIsKiosk || !sameCredentialRow(*stored, *provisioned))
        co_return HandsetUse::drainOnly;
    // A stored "7.a" gives way to a provisioned "7.b"; a provisioned "8.b" would have left it to
    // drain.
    co_await identity.storeKioskToken(*provisioned);
    co_return HandsetUse::full;
}

QCoro::Task<HandsetUse> unboundUse(HandsetIdentity identity, bool stored)
{
    if (!stored)
        co_return HandsetUse::none;
    const bool kiosk = co_await identity.isKioskToken();
    if (kiosk)
        co_return HandsetUse::drainOnly;
    const bool retiring = co_await identity.isRetiring();
    co_return retiring ? HandsetUse::drainOnly : HandsetUse::full;
}

} // namespace

bool sameCredentialRow(const QString &a, const QString &b)
{
    const std::optional<qint64> row = credentialRow(a);
    // The first row must exist, because two empty optionals compare equal and two malformed tokens
    // would otherwise match.
    return row && row == credentialRow(b);
}

QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity identity, bool kioskBound,
                                                   std::optional<QString> provisionedToken)
{
    // Each answer in a local of its own: awaits inside conditions are what
    // g++ 12 gets wrong with these tasks.
    const std::optional<QString> stored = co_await identity.token();
    // From here on an empty token is no token, so the bound rule never stores one.
    if (provisionedToken && provisionedToken->isEmpty())
        provisionedToken.reset();
    if (kioskBound) {
        const HandsetUse use = co_await boundUse(identity, stored, provisionedToken);
        co_return use;
    }
    const HandsetUse use = co_await unboundUse(identity, stored.has_value());
    co_return use;
}

QCoro::Task<bool> drainRetiringCredential(std::shared_ptr<OfflineCoordinator> coordinator,
                                          QString abandonReason, bool force,
                                          HandsetIdentity identity,
                                          std::shared_ptr<OutboundQueue> queue)
{
    const OfflineReport report = co_await coordinator->run(force, true);
    // The report may carry no drain result, and then nothing is abandoned.
    if (report.drain && report.drain->needsEnrolment)
        queue->abandonUnsent(abandonReason);
    // The queue is asked only after the drain and any abandoning, so that the answer counts what
    // they left.
    const bool retired = co_await retireDrainedCredential(queue->hasUnsentWork(), identity);
    co_return retired;
}

QCoro::Task<bool> retireDrainedCredential(bool unsentWorkLeft, HandsetIdentity identity)
{
    if (unsentWorkLeft)
        co_return false;
    co_await identity.clearToken();
    co_return true;
}
