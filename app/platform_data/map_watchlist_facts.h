#pragma once

#include "app/platform_data/map_watchlist_rule.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One asset's live readings as the platform reported them, with the
// freshness window of the reply that carried them.
class MapWatchlistFacts
{
public:
    // One asset object of a readings reply; throws
    // LiveMapFormatException with the message of the first check that
    // fails.
    static MapWatchlistFacts fromJson(const QJsonObject &json, int freshnessMinutes);

    const QString &assetId() const { return m_assetId; }
    bool fresh() const { return m_fresh; }
    const std::optional<QDateTime> &observedAt() const { return m_observedAt; }
    int freshnessMinutes() const { return m_freshnessMinutes; }

    // The reading of `field` at `now`, or none when there is no usable one.
    std::optional<MapWatchlistValue> valueFor(MapWatchlistField field, const QDateTime &now) const;

private:
    bool liveReadingIsCurrent(const QDateTime &now) const;
    bool within(const std::optional<QDateTime> &time, const QDateTime &now) const;

    QString m_assetId;
    bool m_fresh = false;
    std::optional<QDateTime> m_observedAt;
    std::optional<bool> m_ignition;
    std::optional<bool> m_movement;
    std::optional<bool> m_idling;
    std::optional<QDateTime> m_idleSince;
    std::optional<double> m_fuelPercent;
    std::optional<double> m_voltage;
    std::optional<double> m_speed;
    std::optional<QDateTime> m_canRecordedAt;
    bool m_canFresh = false;
    int m_freshnessMinutes = 1;
};

// The readings of one fetch: asset id -> facts, judged on the platform's
// clock.
class NativeWatchlistFactsSnapshot
{
public:
    NativeWatchlistFactsSnapshot(QHash<QString, MapWatchlistFacts> facts, QDateTime observedAt);

    const MapWatchlistFacts *factsFor(const QString &assetId) const;
    const QHash<QString, MapWatchlistFacts> &facts() const { return m_facts; }
    const QDateTime &observedAt() const { return m_observedAt; }
    // The observed time plus the time elapsed since the snapshot was made.
    QDateTime now() const;

private:
    QHash<QString, MapWatchlistFacts> m_facts;
    QDateTime m_observedAt;
    QElapsedTimer m_clock;
};

// One checked batch reply of "/map-view/native-watchlist-facts/".
struct MapWatchlistFactsBatch
{
    QDateTime observedAt;
    int freshnessMinutes = 0;
    QList<MapWatchlistFacts> facts;
};

// Checks a batch reply against the batch's ids, the expected website user
// id, the fetch's freshness window (none for the first batch) and the ids
// reported so far. Throws LiveMapFormatException: "The watchlist
// response could not be verified.", "Invalid watchlist readings.",
// "Unrequested or duplicate watchlist readings." or a reading's own message.
MapWatchlistFactsBatch readMapWatchlistFactsReply(const QJsonObject &reply,
                                                  const QStringList &batchIds,
                                                  const QString &expectedWebsiteUserId,
                                                  std::optional<int> freshnessMinutes,
                                                  const QSet<QString> &reported);
