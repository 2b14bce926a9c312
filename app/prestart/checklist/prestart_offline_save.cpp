/*
 * Decides whether an offline checklist may keep a draft, and puts a completed one in the outbound
 * queue with its photos. Both steps read the cached sync metadata for the account and reduce the
 * platform's address to its origin, so drafts and queued submissions name the platform in the same
 * form. The draft scope is refused with an empty optional, while the submission reports a refusal
 * by throwing. The queue is written last, after the payload is complete.
 */
#include "app/prestart/checklist/prestart_offline_save.h"

#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/signature/signature_controller.h"
#include "toolkit/foundation/app_exception.h"

#include <QUrl>

QString platformOriginOf(const QString &address)
{
    const QUrl url(address);
    QUrl origin;
    // Path, query and user info are dropped because they are not copied. An address without a port
    // gives -1 here, and setting -1 leaves the port out of the text again.
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    origin.setPort(url.port());
    return origin.toString(QUrl::FullyEncoded);
}

QCoro::Task<std::optional<PrestartDraftScope>>
offlineDraftScope(std::shared_ptr<AssetCache> cache,
                  std::shared_ptr<const PrestartChecklist> checklist, QString platformOrigin)
{
    const std::optional<SyncMetaRow> meta = cache->meta();
    const qint64 assetId = checklist->asset().id;
    const std::optional<CachedAsset> asset = cache->assetById(assetId);
    // The server time must parse as an ISO date, not merely be present; a damaged value refuses
    // the draft just as a missing one does.
    if (!asset || !asset->offlineEligible || asset->preStartStatus != u"0" || !meta
        || !meta->serverTime
        || !QDateTime::fromString(*meta->serverTime, Qt::ISODateWithMs).isValid())
        co_return std::nullopt;
    const QList<qint64> guideIds = cache->guideIdsFor(assetId);
    if (const std::optional<GuideBundle> &bundle = checklist->bundle()) {
        const std::optional<GuideBundle> cached
            = guideIds.contains(bundle->guide.id) ? cache->guide(bundle->guide.id) : std::nullopt;
        // Being listed for the asset is not enough: the version is computed again from the cached
        // guide with the same repeat-use flag, so a guide that changed under the same id is
        // refused.
        if (!cached
            || prestartDraftGuideVersion(&*cached, checklist->repeatUse())
                != checklist->guideVersion())
            co_return std::nullopt;
    } else if (!guideIds.isEmpty()) {
        // A checklist without a guide fits only while the cache lists none for the asset.
        co_return std::nullopt;
    }
    const std::optional<qint64> account = meta->websiteUserId;
    if (!account || *account <= 0)
        co_return std::nullopt;
    co_return PrestartDraftScope(platformOriginOf(platformOrigin), *account, *account, assetId,
                                 false, checklist->guideVersion());
}

PrestartOutcome storeOfflineSubmission(AssetCache &cache, OutboundQueue &queue,
                                       const PrestartChecklist &checklist,
                                       const QString &clientUuid, bool draftKept,
                                       const QString &platformOrigin,
                                       std::optional<qint64> kioskOperatorId)
{
    const PrestartOutcome outcome = checklist.outcome();
    const std::optional<SyncMetaRow> meta = cache.meta();
    // Read once, so the payload and the queue row carry the same moment, the row in UTC.
    const QDateTime now = QDateTime::currentDateTime();
    // A kept draft brings its identity back from an earlier opening, so it may already be queued.
    if (draftKept && queue.containsSubmission(clientUuid))
        throw AppException(QStringLiteral("This draft was already completed."));
    std::optional<QByteArray> signature;
    if (checklist.signatureRequired())
        signature = checklist.signature().toPngBytes();
    const std::optional<QString> syncedAt = meta ? meta->serverTime : std::nullopt;
    const PrestartPayload payload
        = checklist.payload({clientUuid, now, syncedAt, kioskOperatorId, signature});
    const std::optional<qint64> owner = meta ? meta->websiteUserId : std::nullopt;
    const std::optional<QString> ownerOrigin
        = owner ? std::optional<QString>(platformOriginOf(platformOrigin)) : std::nullopt;
    // An account id of 0 or less is passed as none.
    queue.enqueueSubmission(checklist.asset().id, clientUuid, now.toUTC(), syncedAt, ownerOrigin,
                            owner && *owner > 0 ? owner : std::nullopt,
                            prestartPayloadJson(payload), checklist.photoRecords());
    return outcome;
}
