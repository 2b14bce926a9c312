#pragma once

#include "app/prestart_data/api/guide_fields.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// The sync snapshot ("prestart/sync/") and the eligibility reply, read field
// by field into records that own their data. A member of the wrong type
// anywhere rejects the whole document with a SnapshotFormatException that
// says where; nothing is read partially. Date-times without a zone are local
// times; texts that do not parse as date-times read as none.

class SnapshotFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct SnapshotAsset
{
    qint64 id = 0;
    QString assetReference;
    QString assetName;
    // Only a usable address: at most 4,096 characters, no control character,
    // trimmed, not empty.
    std::optional<QString> imageUrl;
    std::optional<QString> siteName;
    std::optional<QString> customerName;
    std::optional<qint64> clientId;
    // The client id as decimal text.
    std::optional<QString> clientLabel;
    std::optional<qint64> siteId;
    std::optional<qint64> customerId;
    QList<qint64> guideIds;
    // Each element's text form: a text as is, a number in decimal, null as
    // "null".
    QStringList serials;
    QStringList trackerSerials;
    QList<qint64> qualificationIds;
    bool includeLinkedQualifications = false;
    bool offlineEligible = true;
    std::optional<QString> preStartStatus;
    std::optional<double> hourMeter;
    std::optional<qint64> meters;
};

struct SnapshotQuestion
{
    qint64 id = 0;
    QString questionTitle;
    qint64 order = 0;
    std::optional<QString> questionContext;
    std::optional<QString> questionImageUrl;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool imageRequiredForYesResponse = false;
    bool generateWorkOrderOnFailure = false;
    std::optional<QDateTime> updatedAt;
};

struct SnapshotDocument
{
    qint64 id = 0;
    QString documentUrl;
    std::optional<QString> documentTitle;
    std::optional<QString> documentContext;
    bool requiredToBeYes = false;
};

struct SnapshotGuide : GuideSettings
{
    qint64 id = 0;
    std::optional<QString> title;
    QList<SnapshotQuestion> questions;
    QList<SnapshotDocument> documents;
};

struct SnapshotQualification
{
    qint64 id = 0;
    std::optional<QString> name;
    QList<qint64> subQualificationIds;
    // None (missing or null) is not an empty list.
    std::optional<QList<qint64>> directSubQualificationIds;
};

struct SnapshotHeldQualification
{
    qint64 websiteUserId = 0;
    qint64 qualificationId = 0;
    std::optional<QDateTime> expiry;
};

struct SnapshotObserver
{
    qint64 id = 0;
    QString fullName;
};

struct SnapshotOperator
{
    qint64 websiteUserId = 0;
    QString fullName;
    std::optional<QString> pinHash;
    qint64 pinLength = 6;
    std::optional<QDateTime> lockedUntil;
    std::optional<QList<qint64>> assetIds;

    // "SnapshotOperator(<id>)": never the name or the PIN hash.
    QString toString() const;
};

struct SnapshotInduction
{
    qint64 id = 0;
    std::optional<QString> name;
};

struct SnapshotInductionRequirement
{
    qint64 websiteUserId = 0;
    qint64 inductionId = 0;
    std::optional<QDateTime> nextDue;
    QList<qint64> clientIds;
    QList<qint64> customerIds;
    QList<qint64> siteIds;
    QList<qint64> assetIds;
};

struct SyncSnapshot
{
    // Verbatim, not parsed.
    QString serverTime;
    qint64 staleSyncWarningDays = 3;
    QList<SnapshotAsset> assets;
    QList<SnapshotGuide> guides;
    QList<SnapshotQualification> qualifications;
    QList<SnapshotHeldQualification> heldQualifications;
    QList<SnapshotObserver> observers;
    QList<SnapshotOperator> operators;
    QList<SnapshotOperator> onlineOperators;
    QList<SnapshotInduction> inductions;
    QList<SnapshotInductionRequirement> inductionRequirements;
    std::optional<qint64> websiteUserId;
    std::optional<qint64> kioskAssetId;
    // The handset object names "kiosk_asset_id" at all, null included.
    bool kioskAssetNamed = false;
    qint64 nativeLivePrestarts = 0;

    // Reads a reply body. None when it is empty or not UTF-8 JSON; a JSON
    // value other than an object reads as {"data": value}. Throws
    // SnapshotFormatException.
    static std::optional<SyncSnapshot> fromJson(const QByteArray &body);
};

struct EligibilityResult
{
    // The asset the platform resolved the lookup to.
    qint64 id = 0;
    std::optional<SnapshotAsset> asset;
    QList<SnapshotGuide> guides;

    // As SyncSnapshot::fromJson.
    static std::optional<EligibilityResult> fromJson(const QByteArray &body);
};
