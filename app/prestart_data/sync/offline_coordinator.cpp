/*
 * Takes one timestamp for the whole round, probes the platform, and goes on to the sync and the
 * queue drain only on a `yes`. Each step fills its own part of the report, so an empty `sync` or
 * `drain` tells the caller that the step did not run. The work is done by free coroutines that own
 * what they need.
 */
#include "app/prestart_data/sync/offline_coordinator.h"

#include "app/prestart_data/api/prestart_data_log.h"
#include "app/prestart_data/sync/queue_drain.h"

namespace {

struct Parts
{
    std::shared_ptr<Reachability> reachability;
    std::shared_ptr<SyncService> sync;
    std::shared_ptr<QueueDrain> drain;
};

QCoro::Task<DrainReport> drainToExhaustion(std::shared_ptr<QueueDrain> drain, QDateTime now)
{
    DrainReport last = co_await drain->run(now);
    DrainReport total = last;
    for (int passes = 1; passes < OfflineCoordinator::kMostPasses; ++passes) {
        // The latest pass decides, not the total: after a pass that uploaded nothing, another
        // would gain nothing. Passes that upload 40, 40 and 5 items, the last leaving none
        // pending, end after the third with 85 in total.
        const bool uploaded
            = last.submissionsUploaded + last.photosUploaded + last.signOutsUploaded > 0;
        if (!uploaded || last.pending == 0 || last.needsEnrolment)
            break;
        last = co_await drain->run(now);
        total.submissionsUploaded += last.submissionsUploaded;
        total.photosUploaded += last.photosUploaded;
        total.signOutsUploaded += last.signOutsUploaded;
        total.deadLettered += last.deadLettered;
    }
    // Uploads and dead letters add up over the passes, but these two describe the state after the
    // latest pass, so they are overwritten.
    total.needsEnrolment = last.needsEnrolment;
    total.pending = last.pending;
    co_return total;
}

QCoro::Task<SyncResult> guardedSync(std::shared_ptr<SyncService> sync, bool force, QDateTime now)
{
    try {
        const SyncResult result = co_await sync->run(force, now);
        co_return result;
    } catch (const std::exception &error) {
        const QString text = QString::fromUtf8(error.what());
        debugPrint(lcPrestartData(), QStringLiteral("[CV-SYNC] sync failed: ") + text);
        SyncResult failed;
        failed.status = SyncStatus::failed;
        failed.message = text;
        co_return failed;
    }
}

QCoro::Task<OfflineReport> coordinate(Parts parts, bool force, bool drainOnly)
{
    const QDateTime now = QDateTime::currentDateTime();
    OfflineReport report;
    const ReachabilityResult reach = co_await parts.reachability->check(force, now);
    report.reachable = reach.reachable;
    if (reach.reachable != Reachable::yes)
        co_return report;
    if (drainOnly) {
        report.drain = co_await drainToExhaustion(parts.drain, now);
        co_return report;
    }
    report.sync = co_await guardedSync(parts.sync, force, now);
    if (report.sync->status == SyncStatus::deviceRevoked) {
        report.deviceRevoked = true;
        report.drain = co_await drainToExhaustion(parts.drain, now);
        co_return report;
    }
    report.drain = co_await parts.drain->run(now);
    co_return report;
}

} // namespace

OfflineCoordinator::OfflineCoordinator(std::shared_ptr<Reachability> reachability,
                                       std::shared_ptr<SyncService> sync,
                                       std::shared_ptr<QueueDrain> drain)
    : m_reachability(std::move(reachability))
    , m_sync(std::move(sync))
    , m_drain(std::move(drain))
{ }

QCoro::Task<OfflineReport> OfflineCoordinator::run(bool force, bool drainOnly) const
{
    // Copied shared pointers keep the three parts alive while coordinate() is suspended, even if
    // the coordinator is destroyed meanwhile.
    Parts parts {m_reachability, m_sync, m_drain};
    return coordinate(std::move(parts), force, drainOnly);
}
