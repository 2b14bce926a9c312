#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// The platform's daily fuel, battery and utilisation summaries of one asset
// over a range of whole calendar days. Every figure is the platform's own:
// the reply is checked field by field and a single deviation anywhere
// refuses all of it with LiveMapFormatException
// "The asset analysis response was not valid. Please refresh.". Days are
// calendar dates; instants carry their zone. Day lists run oldest first.

struct AssetInsightsWindow
{
    QDate from;
    QDate to;
    QString timezone;

    // Calendar days from `from` to `to`, both included.
    int days() const { return int(from.daysTo(to)) + 1; }
};

struct AssetFuelDay
{
    QDate date;
    std::optional<double> consumedLitres;
    std::optional<double> refuelledLitres;
    int refuelEvents = 0;
    std::optional<double> suspectedDrainLitres;
    int drainEvents = 0;
    // In the section's level unit.
    std::optional<double> level;
    bool litresAvailable = false;
    std::optional<QDateTime> lastReadingAt;
};

struct AssetFuelTotals
{
    double consumed = 0;
    double refuelled = 0;
    double drained = 0;
};

struct AssetFuelInsights
{
    QList<AssetFuelDay> rows;
    bool hasAnyData = false;
    bool litresAvailable = false;
    AssetFuelTotals totals;
    // "pct" or "l"; none when the platform has no tank levels.
    std::optional<QString> levelMode;
    std::optional<double> latestLevel;
};

enum class AssetUtilisationSource { dailyRollup, liveReconstruction };

struct AssetUtilisationDay
{
    AssetUtilisationSource source = AssetUtilisationSource::dailyRollup;
    QDate date;
    double operatingMinutes = 0;
    double idleMinutes = 0;
    double movingMinutes = 0;
    std::optional<QDateTime> updatedAt;
};

struct AssetUtilisationTotals
{
    double operatingMinutes = 0;
    double idleMinutes = 0;
    double movingMinutes = 0;
    std::optional<double> utilisationPct;
};

struct AssetUtilisationInsights
{
    QList<AssetUtilisationDay> rows;
    AssetUtilisationTotals totals;
    QVariantMap idleDefinition;
    QString dataTimezone;
    std::optional<QString> reconstructionNote;
};

struct AssetEnergyDay
{
    QDate date;
    std::optional<double> minValue;
    std::optional<double> maxValue;
    std::optional<double> avgValue;
    std::optional<double> lastValue;
    int samples = 0;
    std::optional<QDateTime> lastReadingAt;
};

// Battery state of charge, in percent.
struct AssetEnergyInsights
{
    QList<AssetEnergyDay> rows;
    bool hasAnyData = false;
    double lowThreshold = 0;
    double criticalThreshold = 0;
    std::optional<double> latestPercent;
    std::optional<QDateTime> latestRecordedAt;
};

struct NativeAssetInsights
{
    QString websiteUserId;
    QString assetId;
    std::optional<QString> clientId;
    AssetInsightsWindow window;
    AssetFuelInsights fuel;
    AssetUtilisationInsights utilisation;
    std::optional<AssetEnergyInsights> energy;

    static NativeAssetInsights fromJson(const QJsonObject &object);
};

// The reply's one refusal text.
extern const QString kAssetInsightsInvalid;

// A "YYYY-MM-DD" text as that calendar day; a malformed or impossible date
// (the thirtieth of February) is the format error.
QDate assetInsightsDate(const QJsonValue &value);
// A calendar day as "YYYY-MM-DD", the year padded to four digits.
QString assetInsightsDayText(QDate day);
