#pragma once

#include "app/platform_data/map_position.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>

// A platform object id carried by tag records: a JSON integer or string of one
// to ten decimal digits without a leading zero, at most 2^31 - 1. Its text,
// or nullopt for anything else.
std::optional<QString> beaconObjectId(const QJsonValue &value);

// Such an id as its number, 0 for none: a fleet's tags and their receivers
// each hold a few, and as strings they took a fifth of a tag's memory.
using BeaconId = qint32;
BeaconId beaconIdNumber(const std::optional<QString> &text);
// The text beaconObjectId() gave, nullopt for 0.
inline std::optional<QString> beaconIdText(BeaconId id)
{
    return id == 0 ? std::nullopt : std::optional(QString::number(id));
}

// Whether a placed tag last heard at `later` rather than one heard at
// `current` says where their asset is: the newest sighting wins, and of
// untimed ones the first.
inline bool locatesOver(const std::optional<QDateTime> &later,
                        const std::optional<QDateTime> &current)
{
    return later && (!current || *later > *current);
}

// One receiver's sighting of a Bluetooth tag: which tracker heard it, where
// that tracker was, how strong the signal was and when.
class ToolReader
{
public:
    // Nullopt when a field has a kind the platform never sends ("rssi_dbm"
    // or "signal_bars" that is neither a number nor null).
    static std::optional<ToolReader> fromJson(const QJsonObject &json);

    // The receiver's asset id (beaconObjectId of "asset_id").
    std::optional<QString> assetId() const { return beaconIdText(m_assetId); }
    // "name", else "reader_name", else "Unknown receiver".
    const QString &name() const { return m_name; }
    // The receiver's GPS fix when it heard the tag.
    const std::optional<MapPosition> &position() const { return m_position; }
    const std::optional<QDateTime> &observedAt() const { return m_observedAt; }
    // Received signal strength in dBm, truncated toward zero.
    const std::optional<int> &rssiDbm() const { return m_rssiDbm; }
    // The platform's bar count, 0 to 4; 0 when it sent none.
    int signalBars() const { return m_signalBars; }
    // Read only from a reading whose "state" is "recent".
    const std::optional<QDateTime> &freshUntil() const { return m_freshUntil; }

    // The platform still counts the sighting as current at `now`.
    bool recent(const QDateTime &now = QDateTime::currentDateTimeUtc()) const;
    // The platform's bars, else bars from the signal strength, else 0.
    int effectiveBars() const;

    // The same reading at another place (none: without one).
    ToolReader withPosition(std::optional<MapPosition> position) const;

private:
    friend class TaggedTool;

    QString m_name;
    std::optional<MapPosition> m_position;
    std::optional<QDateTime> m_observedAt;
    std::optional<QDateTime> m_freshUntil;
    std::optional<int> m_rssiDbm;
    BeaconId m_assetId = 0;
    qint8 m_signalBars = 0;
};

// A Bluetooth tag fixed to a tool or to an asset without a tracker, with the
// receivers that heard it and where it was heard last.
class TaggedTool
{
public:
    // Nullopt for an "id" that is not beaconObjectId()'s, which callers
    // check first, and when a field has a kind the platform never sends
    // ("name" that is not a string, "asset_name" that is neither a string nor null,
    // "readers" that is neither a list nor null, "position" that is neither
    // an object nor null, or such a reading).
    static std::optional<TaggedTool> fromJson(const QJsonObject &json);

    // The position rule of tag records: an object whose "latitude" and
    // "longitude" are finite JSON numbers within ±90 and ±180.
    static std::optional<MapPosition> positionOf(const QJsonValue &value);

    // Text form of "id", as beaconObjectId() gives it.
    QString id() const { return QString::number(m_id); }
    const QString &name() const { return m_name; }
    // The asset the tag is fixed to.
    std::optional<QString> assetId() const { return beaconIdText(m_assetId); }
    const std::optional<QString> &assetName() const { return m_assetName; }
    const QList<ToolReader> &readers() const { return m_readers; }
    // Where the tag was last heard, and when, and by which receiver.
    const std::optional<MapPosition> &position() const { return m_position; }
    const std::optional<QDateTime> &observedAt() const { return m_observedAt; }
    std::optional<QString> readerAssetId() const
    {
        return m_readerAsset != 0 ? beaconIdText(m_readerAsset) : m_readerAssetText;
    }
    // That last sighting as a reading, when the platform named its receiver.
    const std::optional<ToolReader> &latestReader() const { return m_latestReader; }

private:
    static void shareReaderName(ToolReader &latest, const QList<ToolReader> &readers);

    BeaconId m_id = 0;
    BeaconId m_assetId = 0;
    QString m_name;
    std::optional<QString> m_assetName;
    QList<ToolReader> m_readers;
    std::optional<MapPosition> m_position;
    std::optional<QDateTime> m_observedAt;
    // "reader_asset_id" as a number where it is an object id, else its text.
    BeaconId m_readerAsset = 0;
    std::optional<QString> m_readerAssetText;
    std::optional<ToolReader> m_latestReader;
};

// Where the tags of the asset `assetId` in `beacons`, the text of a JSON
// list, place it: the position of the tag that locatesOver() picks among
// those TaggedTool::fromJson() reads (objects whose "asset_id" names the
// asset and whose "id" is an object id), found without making any. A fleet's
// first frame places every tagged asset, and making their tags for it cost
// as much as a tenth of that frame. The outer nullopt is for a text only
// Qt's reading settles: one simdjson refuses, or placed tags heard at a
// time that is not a string.
std::optional<std::optional<MapPosition>> locatedTagPosition(std::string_view beacons,
                                                             QStringView assetId);

// One visit of a tag at one receiver: sightings of the same receiver, each
// within 900 s and 150 m of the one before.
struct BeaconSightingSession
{
    // "visit-<receiver>-<time in ms or index>-<index>", unique in its list.
    QString id;
    QString readerName;
    ToolReader latest;
    ToolReader earliest;
    // The first place among the sightings, newest first.
    std::optional<MapPosition> position;
    std::optional<int> strongestRssi;
    int bestBars = 0;
    // Newest first.
    QList<ToolReader> sightings;
};

// The readings' visits, newest first. Readings without a time come last, in
// the order given, each a visit of its own; readings of one instant keep
// their order, so that ids stay put between rebuilds.
QList<BeaconSightingSession> groupBeaconSightings(const QList<ToolReader> &readings);
