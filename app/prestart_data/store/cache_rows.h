#pragma once

#include "app/prestart_data/api/guide_fields.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// Rows of the cache database, one field per column.

struct CachedAsset
{
    qint64 id = 0;
    QString reference;
    QString name;
    std::optional<QString> imageUrl;
    std::optional<QString> site;
    std::optional<QString> customer;
    // The client id as decimal text; no client name is cached.
    std::optional<QString> client;
    bool includeLinkedQualifications = false;
    bool offlineEligible = true;
    std::optional<QString> preStartStatus;
    std::optional<double> hourMeter;
    std::optional<qint64> meters;
    std::optional<qint64> siteId;
    std::optional<qint64> customerId;
    std::optional<qint64> clientId;

    bool operator==(const CachedAsset &) const = default;
};

struct CachedGuide : GuideSettings
{
    qint64 id = 0;
    std::optional<QString> name;

    bool operator==(const CachedGuide &) const = default;
};

struct CachedQuestion
{
    qint64 id = 0;
    qint64 guideId = 0;
    qint64 order = 0;
    QString title;
    std::optional<QString> context;
    std::optional<QString> imageUrl;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool imageRequiredForYesResponse = false;
    bool generateWorkOrderOnFailure = false;
    std::optional<QDateTime> updatedAt;

    bool operator==(const CachedQuestion &) const = default;
};

struct CachedDocument
{
    qint64 id = 0;
    qint64 guideId = 0;
    std::optional<QString> title;
    std::optional<QString> context;
    QString url;
    bool requiredToBeYes = false;

    bool operator==(const CachedDocument &) const = default;
};

struct CachedObserver
{
    qint64 id = 0;
    QString name;

    bool operator==(const CachedObserver &) const = default;
};

// The single row of sync state (id 0).
struct SyncMetaRow
{
    qint64 id = 0;
    std::optional<QString> serverTime;
    std::optional<QString> etag;
    std::optional<QDateTime> lastSyncAt;
    qint64 staleSyncWarningDays = 3;
    std::optional<qint64> websiteUserId;
    bool kioskAssetNamed = false;
    std::optional<qint64> kioskAssetId;

    bool operator==(const SyncMetaRow &) const = default;
};

// One checklist as the checklist screen fills it in.
struct GuideBundle
{
    CachedGuide guide;
    // By order, then id.
    QList<CachedQuestion> questions;
    QList<CachedDocument> documents;
};

struct HeldQualification
{
    qint64 qualificationId = 0;
    std::optional<QDateTime> expiry;
};

// What the qualification gate needs about one asset and one operator.
struct QualificationContext
{
    QList<qint64> requiredIds;
    bool includeLinked = false;
    QHash<qint64, QList<qint64>> linked;
    // Only direct sub-qualifications; a qualification with an undecided row
    // has no entry at all.
    QHash<qint64, QList<qint64>> direct;
    // None when no operator is known.
    std::optional<QList<HeldQualification>> held;
};

// Which of an asset's places an induction requirement names.
enum class InductionLevel { asset, site, customer, client };

struct InductionRequirement
{
    qint64 inductionId = 0;
    InductionLevel level = InductionLevel::asset;
    qint64 placeId = 0;
    // None: no completion on record.
    std::optional<QDateTime> nextDue;
};

// Where an asset stands.
struct MachinePlace
{
    qint64 assetId = 0;
    std::optional<qint64> siteId;
    std::optional<qint64> customerId;
    std::optional<qint64> clientId;
};

// What the induction check needs about one asset and one operator.
struct InductionContext
{
    MachinePlace place;
    // Induction id -> name; a null name when the platform gave none.
    QHash<qint64, QString> names;
    // The operator's requirements, in the order stored.
    QList<InductionRequirement> requirements;
};
