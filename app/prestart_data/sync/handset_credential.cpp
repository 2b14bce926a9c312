#include "app/prestart_data/sync/handset_credential.h"

#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/sync/offline_coordinator.h"

QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity identity)
{
    // Each answer in a local of its own: awaits inside conditions are what
    // g++ 12 gets wrong with these tasks.
    const std::optional<QString> token = co_await identity.token();
    if (!token)
        co_return HandsetUse::none;
    const bool kiosk = co_await identity.isKioskToken();
    if (kiosk)
        co_return HandsetUse::drainOnly;
    const bool retiring = co_await identity.isRetiring();
    co_return retiring ? HandsetUse::drainOnly : HandsetUse::full;
}

QCoro::Task<bool> drainRetiringCredential(std::shared_ptr<OfflineCoordinator> coordinator,
                                          QString abandonReason, bool force,
                                          HandsetIdentity identity,
                                          std::shared_ptr<OutboundQueue> queue)
{
    const OfflineReport report = co_await coordinator->run(force, true);
    if (report.drain && report.drain->needsEnrolment)
        queue->abandonUnsent(abandonReason);
    if (queue->hasUnsentWork())
        co_return false;
    co_await identity.clearToken();
    co_return true;
}
