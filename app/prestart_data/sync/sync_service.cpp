/*
 * Decides whether a sync is due, requests the snapshot, and stores it in a fixed order: PIN vault,
 * asset cache, capabilities, online operators. A failure in the vault or the cache ends the run,
 * while exceptions from the later stores are logged, because the cache is already up to date by
 * then. `current` is consulted again along the way, since the account may change whenever the run
 * is suspended.
 */
#include "app/prestart_data/sync/sync_service.h"

#include "app/kiosk/pin/online_operator_store.h"
#include "app/kiosk/pin/pin_vault.h"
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

// Copied from the service, so syncOnce() does not touch the service after a suspension.
// `capabilities` is a borrowed pointer and must outlive the run; the other pointers share
// ownership.
struct Run
{
    ServerCapabilities *capabilities;
    std::shared_ptr<CorvessenApi> api;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    std::function<bool()> current;
    SyncKioskStores kiosk;
};

// Falls back to the fixed sentence when the body is not JSON or `detail` is missing, not a string,
// or blank such as "  ". Trimming serves only the test; the text is returned as it came.
QString retiredText(const ApiResult &result)
{
    const QJsonValue detail = result.json().value_or(QJsonObject()).value(QStringLiteral("detail"));
    if (detail.isString() && !detail.toString().trimmed().isEmpty())
        return detail.toString();
    return QStringLiteral("This device has been retired.");
}

// Whether the vault holds the operators of the cached snapshot; a vault
// that cannot tell does not.
QCoro::Task<bool> vaultHolds(std::shared_ptr<PinVault> vault, std::optional<QString> serverTime)
{
    try {
        const bool holds = co_await vault->filledFrom(std::move(serverTime));
        co_return holds;
    } catch (const std::exception &) {
        // Answering false costs one whole snapshot, whereas letting the exception through would
        // end the sync before its request.
        co_return false;
    }
}

// The wrong PINs not yet told to the platform; every failure is left for
// the next sync.
QCoro::Task<> reportPinFailures(std::shared_ptr<PinVault> vault, std::shared_ptr<CorvessenApi> api)
{
    if (!vault)
        co_return;
    try {
        const PinVaultContents contents = co_await vault->read();
        // The count read here is also the one given to markReported(), so wrong PINs entered while
        // the request is out are not part of it.
        const qint64 count = contents.attempts.unreported;
        if (count < 1)
            co_return;
        // The cap is applied before the cast, which keeps the value within the range of int.
        const ApiResult reply = co_await api->reportPinFailures(int(qMin<qint64>(count, 1000000)));
        if (reply.outcome == UploadOutcome::accepted)
            co_await vault->markReported(count);
    } catch (const std::exception &error) {
        debugPrint(lcPrestartData(),
                   QStringLiteral("[CV-SYNC] wrong PINs not reported: ")
                       + QString::fromUtf8(error.what()));
    }
}

// The snapshot's operators as the vault keeps them: false when the run
// stopped being current before its turn.
QCoro::Task<bool> refillVault(std::shared_ptr<PinVault> vault, const SyncSnapshot &snapshot,
                              std::function<bool()> current)
{
    QList<PinEntry> entries;
    // An operator that yields no entry is left out without failing the refill; the remaining ones
    // still replace the vault's list.
    for (const SnapshotOperator &snapshotOperator : snapshot.operators) {
        if (std::optional<PinEntry> entry = PinEntry::fromSnapshot(snapshotOperator))
            entries.append(std::move(*entry));
    }
    // The server time goes in with the entries because vaultHolds() asks about it on the next
    // sync. `current` goes along so that it can be tested when the write gets its turn.
    const bool written = co_await vault->replaceEntries(std::move(entries), std::move(current),
                                                        snapshot.serverTime);
    co_return written;
}

QCoro::Task<SyncResult> syncOnce(Run run, bool force, QDateTime now)
{
    const std::optional<SyncMetaRow> meta = run.cache->meta();
    // At 119 seconds after the last sync the run ends here, at 120 it goes on. Without a stored
    // sync time there is nothing to throttle against, so the request is made.
    if (!force && meta && meta->lastSyncAt) {
        const qint64 since = meta->lastSyncAt->secsTo(now);
        if (since < kThrottleSeconds)
            co_return resultOf(SyncStatus::unchanged, QStringLiteral("throttled"));
    }
    const int pending = run.queue->pendingCount();
    // The whole snapshot while the cache does not name its account, or the
    // vault does not hold the snapshot the cache has.
    bool full = !meta || !meta->websiteUserId;
    // The entity tag may be sent only if the vault, when there is one, already matches the cache.
    // A 304 brings no operators and its branch below does not refill the vault, so a stale or
    // empty vault would stay that way.
    if (!full && run.kiosk.vault && meta->kioskAssetNamed) {
        const bool holds = co_await vaultHolds(run.kiosk.vault, meta->serverTime);
        full = !holds;
    } else if (run.kiosk.vault) {
        full = true;
    }
    std::optional<QString> etag;
    if (!full)
        etag = meta->etag;
    const ApiResult result = co_await run.api->sync(etag, pending);
    // Every outcome except `accepted` returns from this switch, before anything has been written
    // to the cache or the vault.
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
    // The account may have changed while the request was out. The check stands before the 304
    // branch because that one writes to the cache as well.
    if (!run.current())
        co_return resultOf(SyncStatus::superseded, QStringLiteral("superseded"));
    // Handled before parsing, since a 304 has no body for SyncSnapshot::fromJson() to read.
    if (result.statusCode == 304) {
        run.cache->recordUnchangedSync(now);
        co_await reportPinFailures(run.kiosk.vault, run.api);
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
    // If the vault is written but the cache is not, the two name different server times. With the
    // vault at 10:05 and the cache still at 10:00, vaultHolds() is asked about 10:00, answers
    // false, and the next sync fetches the whole snapshot.
    if (run.kiosk.vault) {
        bool written = false;
        try {
            written = co_await refillVault(run.kiosk.vault, *snapshot, run.current);
        } catch (const std::exception &error) {
            debugPrint(lcPrestartData(),
                       QStringLiteral("[CV-SYNC] PIN vault not written: ")
                           + QString::fromUtf8(error.what()));
            co_return resultOf(SyncStatus::failed,
                               QStringLiteral("Could not store who can sign in on this screen."));
        }
        if (!written)
            co_return resultOf(SyncStatus::superseded, QStringLiteral("superseded"));
    }
    // `current` is handed over once more because the vault write may have suspended the run since
    // the check above. The new entity tag is passed together with the snapshot, so a superseded
    // run does not leave a tag for data that was not stored.
    if (!run.cache->applySnapshot(*snapshot, result.etag, run.current, now))
        co_return resultOf(SyncStatus::superseded, QStringLiteral("superseded"));
    // The snapshot is already in the cache here, so a failure is only logged and the run still
    // ends as `updated`.
    try {
        co_await run.capabilities->record(*snapshot);
    } catch (const std::exception &error) {
        debugPrint(lcPrestartData(),
                   QStringLiteral("[CV-SYNC] capabilities not kept: ")
                       + QString::fromUtf8(error.what()));
    }
    if (run.kiosk.vault && run.kiosk.onlineOperators) {
        try {
            co_await run.kiosk.onlineOperators->replace(snapshot->onlineOperators);
        } catch (const std::exception &error) {
            debugPrint(lcPrestartData(),
                       QStringLiteral("[CV-SYNC] online operators not kept: ")
                           + QString::fromUtf8(error.what()));
        }
    }
    // Comes after the stores and handles its own standard exceptions, so a failed report does not
    // turn a finished update into an error.
    co_await reportPinFailures(run.kiosk.vault, run.api);
    SyncResult updated = resultOf(SyncStatus::updated);
    updated.assetCount = int(snapshot->assets.size());
    co_return updated;
}

} // namespace

SyncService::SyncService(ServerCapabilities &capabilities, std::shared_ptr<CorvessenApi> api,
                         std::shared_ptr<AssetCache> cache, std::shared_ptr<OutboundQueue> queue,
                         std::function<bool()> current, SyncKioskStores kiosk)
    : m_capabilities(&capabilities)
    , m_api(std::move(api))
    , m_cache(std::move(cache))
    , m_queue(std::move(queue))
    , m_current(std::move(current))
    , m_kiosk(std::move(kiosk))
{ }

QCoro::Task<SyncResult> SyncService::run(bool force, QDateTime now) const
{
    Run run {m_capabilities, m_api, m_cache, m_queue, m_current, m_kiosk};
    return syncOnce(std::move(run), force, std::move(now));
}
