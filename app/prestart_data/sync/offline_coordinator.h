#pragma once

#include "app/prestart_data/store/queue_rows.h"
#include "app/prestart_data/sync/reachability.h"
#include "app/prestart_data/sync/sync_service.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QueueDrain;

struct OfflineReport
{
    Reachable reachable = Reachable::no;
    std::optional<SyncResult> sync;
    std::optional<DrainReport> drain;
    bool deviceRevoked = false;
};

// The one way the handset gets in step with the platform: reachability
// first (nothing else runs while the platform cannot be reached, so no
// attempt counts are spent), then the sync, then one drain pass. A retired
// device, or a caller that only wants the queue emptied, drains pass after
// pass instead (at most 25, while passes upload something).
class OfflineCoordinator
{
public:
    static constexpr int kMostPasses = 25;

    OfflineCoordinator(std::shared_ptr<Reachability> reachability,
                       std::shared_ptr<SyncService> sync, std::shared_ptr<QueueDrain> drain);

    // A sync that throws is logged and reported as failed; the drain still
    // runs. Errors of the queue database reach the caller.
    QCoro::Task<OfflineReport> run(bool force, bool drainOnly = false) const;

private:
    std::shared_ptr<Reachability> m_reachability;
    std::shared_ptr<SyncService> m_sync;
    std::shared_ptr<QueueDrain> m_drain;
};
