#include "app/prestart_data/sync/sync_service.h"

#include "app/prestart_data/api/corvessen_api.h"
#include "app/prestart_data/api/prestart_data_log.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"

namespace {

constexpr qint64 kThrottleSeconds = 120;

SyncResult resultOf(SyncStatus status, std::optional<QString> message = std::nullopt)
{
    SyncResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

struct Run
{
    ServerCapabilities *capabilities;
    std::shared_ptr<CorvessenApi> api;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    std::function<bool()> current;
};

QString retiredText(const ApiResult &result)
{
    const QJsonValue detail = result.json().value_or(QJsonObject()).value(QStringLiteral("detail"));
    if (detail.isString() && !detail.toString().trimmed().isEmpty())
        return detail.toString();
    return QStringLiteral("This device has been retired.");
}

QCoro::Task<SyncResult> syncOnce(Run run, bool force, QDateTime now)
{
    const std::optional<SyncMetaRow> meta = run.cache->meta();
    if (!force && meta && meta->lastSyncAt) {
        const qint64 since = meta->lastSyncAt->secsTo(now);
        if (since < kThrottleSeconds)
            co_return resultOf(SyncStatus::unchanged, QStringLiteral("throttled"));
    }
    const int pending = run.queue->pendingCount();
    std::optional<QString> etag;
    if (meta && meta->websiteUserId)
        etag = meta->etag;
    const ApiResult result = co_await run.api->sync(etag, pending);
    switch (result.outcome) {
    case UploadOutcome::retry:
        co_return resultOf(SyncStatus::offline, result.describe());
    case UploadOutcome::deadLetter:
    case UploadOutcome::assetNotAvailable:
        co_return resultOf(SyncStatus::failed, result.describe());
    case UploadOutcome::reEnrol:
        co_return resultOf(SyncStatus::needsEnrolment, result.describe());
    case UploadOutcome::deviceRevoked:
        co_return resultOf(SyncStatus::deviceRevoked, retiredText(result));
    case UploadOutcome::accepted:
        break;
    }
    if (!run.current())
        co_return resultOf(SyncStatus::superseded, QStringLiteral("superseded"));
    if (result.statusCode == 304) {
        run.cache->recordUnchangedSync(now);
        co_return resultOf(SyncStatus::unchanged);
    }
    std::optional<SyncSnapshot> snapshot;
    try {
        snapshot = SyncSnapshot::fromJson(result.body);
    } catch (const SnapshotFormatException &error) {
        co_return resultOf(SyncStatus::failed,
                           QStringLiteral("Unreadable payload: ")
                               + QString::fromUtf8(error.what()));
    }
    if (!snapshot)
        co_return resultOf(SyncStatus::failed, QStringLiteral("Sync returned no payload."));
    if (!run.cache->applySnapshot(*snapshot, result.etag, run.current, now))
        co_return resultOf(SyncStatus::superseded, QStringLiteral("superseded"));
    try {
        co_await run.capabilities->record(*snapshot);
    } catch (const std::exception &error) {
        debugPrint(lcPrestartData(),
                   QStringLiteral("[CV-SYNC] capabilities not kept: ")
                       + QString::fromUtf8(error.what()));
    }
    SyncResult updated = resultOf(SyncStatus::updated);
    updated.assetCount = int(snapshot->assets.size());
    co_return updated;
}

} // namespace

SyncService::SyncService(ServerCapabilities &capabilities, std::shared_ptr<CorvessenApi> api,
                         std::shared_ptr<AssetCache> cache, std::shared_ptr<OutboundQueue> queue,
                         std::function<bool()> current)
    : m_capabilities(&capabilities)
    , m_api(std::move(api))
    , m_cache(std::move(cache))
    , m_queue(std::move(queue))
    , m_current(std::move(current))
{ }

QCoro::Task<SyncResult> SyncService::run(bool force, QDateTime now) const
{
    Run run {m_capabilities, m_api, m_cache, m_queue, m_current};
    return syncOnce(std::move(run), force, std::move(now));
}
