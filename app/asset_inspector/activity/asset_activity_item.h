#pragma once

#include "app/history/records/asset_history_window.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

// What an activity row stands for. The first three are derived on the
// device from the history; the others come only from the platform's journal.
enum class AssetActivityKind {
    trip,
    stop,
    refuel,
    prestart,
    defect,
    workorder,
    service,
    driverid,
    alert
};

// Every kind, in declaration order.
const QList<AssetActivityKind> &assetActivityKinds();
// "trip", "workorder", ...: the journal's "kind" and the prefix of row ids.
QString assetActivityKindName(AssetActivityKind kind);
// What the panel shows: "Trips", "Stops", "Refuels", "Pre-starts", "Defects",
// "Work orders", "Servicing", "Driver ID", "Alerts".
QString assetActivityKindLabel(AssetActivityKind kind);
// "AssetActivityKind." + name.
QString assetActivityKindText(AssetActivityKind kind);
std::optional<AssetActivityKind> assetActivityKindFromName(QStringView name);
// Only the journal's own kinds (not trip, stop or refuel).
bool isAssetActivityJournalKind(AssetActivityKind kind);

// Where a row came from.
enum class AssetActivitySource { platform, tripSummary, calculatedPreview, gpsStop, fuelLevel };

// "AssetActivitySource." + name.
QString assetActivitySourceText(AssetActivitySource source);

// One place of a row: "Start", "End", "Location" or "Station" here ("Finish"
// and "Stop" in the history screens that share the type).
struct AssetActivityLocation
{
    QString label;
    std::optional<QString> address;
    std::optional<double> latitude;
    std::optional<double> longitude;
    // A fuel-station lookup may be made for this place (refuel positions
    // only).
    bool stationLookup = false;

    // Both coordinates present and finite, |latitude| <= 90,
    // |longitude| <= 180, and not both exactly 0.
    bool hasPosition() const;

    // Only a label: no address, no position, no station lookup.
    static AssetActivityLocation placeholder(const QString &label);

    friend bool operator==(const AssetActivityLocation &, const AssetActivityLocation &) = default;
};

// One row of the activity list. A value: copies are independent and never
// change.
struct AssetActivityItem
{
    QString id;
    AssetActivityKind kind = AssetActivityKind::trip;
    QString title;
    // May be empty.
    QString subtitle;
    // Trip or stop start, refuel end, the journal's "occurred_at".
    HistoryInstant occurredAt;
    // Trip or stop end, the journal's "ended_at"; none for refuels.
    std::optional<HistoryInstant> endedAt;
    // Journal rows only.
    std::optional<QString> status;
    AssetActivitySource source = AssetActivitySource::platform;
    // The journal's "metadata", a refuel's figures, else empty.
    QJsonObject metadata;
    QList<AssetActivityLocation> recordedLocations;

    // recordedLocations when there are any; else, for journal kinds, the
    // placeholder "Location" (no endedAt) or "Start" and "End"; else none.
    QList<AssetActivityLocation> locations() const;
    // For a prestart row whose id is "prestart:" and a decimal id, that id,
    // unless metadata "source_id" is present, not null and another value
    // (the number 42 is not the text "42").
    std::optional<QString> prestartId() const;
};

// The one message of every activity reply that breaks its rules, carried by
// LiveMapFormatException.
extern const QString kAssetActivityInvalid;

// A zoned timestamp: a text of at most 64 characters that ends in "Z" or in
// a sign, two digits, ":" and two digits, and reads as an ISO 8601 date and
// time; the instant in UTC. Throws LiveMapFormatException otherwise.
HistoryInstant assetActivityTime(const QJsonValue &value);
// The instant as ids write it: "2024-03-04T14:00:00.000Z", three more digits
// when it has microseconds.
QString assetActivityInstantText(HistoryInstant instant);
// 45s; 12m 5s; 2h 3m (whole seconds, truncated toward zero).
QString assetActivityDuration(std::chrono::microseconds duration);
// A whole number without decimals ("12"); else rounded to two decimals with
// trailing zeros dropped ("12.5"; 2.999 gives "3").
QString assetActivityNumberText(double value);
// Text of 1 to 10 digits whose first digit is not 0.
bool isAssetActivityId(const QString &text);
