#pragma once

#include "app/prestart_data/store/cache_rows.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CacheDatabase;
struct SnapshotAsset;
struct SnapshotGuide;
struct SyncSnapshot;

// The repository of the offline cache: what the pre-start screens read, and
// the sync's writes. Each write is one transaction, so readers see the old
// snapshot or the new one, never half of either. Every call runs to its end
// synchronously; database errors reach the caller unchanged, and a missing
// row is none, never an error.
class AssetCache
{
public:
    explicit AssetCache(std::shared_ptr<CacheDatabase> database);

    // Trim, upper case, every run of white space removed.
    static QString normaliseSerial(const QString &serial);

    std::optional<SyncMetaRow> meta() const;
    std::optional<CachedAsset> assetById(qint64 assetId) const;
    // The cached ones of `assetIds`, by id, in one read.
    QHash<qint64, CachedAsset> assetsById(const QList<qint64> &assetIds) const;
    // A scanned sticker or typed serial, tried with and without "CPS".
    std::optional<CachedAsset> assetBySerial(const QString &text) const;
    // By reference; an empty query lists every asset.
    QList<CachedAsset> searchAssets(const QString &query) const;
    // Each asset's serials, sorted and joined with ", "; assets without
    // serials are absent.
    QHash<qint64, QString> serialsFor(const QList<qint64> &assetIds) const;
    // Every asset's sticker and tracker serials, lower-cased without white
    // space and joined by new lines: what a search matches besides the
    // name and reference, for screens that search a list they hold.
    QHash<qint64, QString> serialSearchTexts() const;
    QList<qint64> guideIdsFor(qint64 assetId) const;
    std::optional<GuideBundle> guide(qint64 guideId) const;
    QList<CachedObserver> observers() const;
    // Ticket names by id, for the refusals that list them.
    QHash<qint64, QString> qualificationNames() const;
    bool requiresQualifications(qint64 assetId) const;
    QualificationContext qualificationContext(qint64 assetId,
                                              std::optional<qint64> websiteUserId) const;
    // The operator (given, else the last sync's user) and the asset's place
    // with that operator's requirements; none without an operator, without
    // the cached asset or without any requirement. Rows whose level names
    // no place are left out.
    std::optional<InductionContext> inductionContext(qint64 assetId,
                                                     std::optional<qint64> websiteUserId) const;
    // No sync yet, or at least the stale-warning days since the last.
    bool isSyncStale(const QDateTime &now) const;

    // Replaces the whole cache with the snapshot, unless `current` fails
    // inside the transaction (then false, nothing written). A repeated
    // observer or qualification id replaces the earlier one.
    bool applySnapshot(const SyncSnapshot &snapshot, const std::optional<QString> &etag,
                       const std::function<bool()> &current, const QDateTime &now);
    // After a 304: only the last sync time of an existing state row.
    void recordUnchangedSync(const QDateTime &now);
    // One asset and its guides, everything else as it was.
    void upsertAsset(const SnapshotAsset &asset, const QList<SnapshotGuide> &guides);
    // Every table, the sync state included.
    void clear();

private:
    std::shared_ptr<CacheDatabase> m_database;
};
