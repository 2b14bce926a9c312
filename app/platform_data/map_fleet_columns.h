#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/sort_text_prefix.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

// The columns of the fleet table: 23 fixed ids and the gauge columns
// ("gauge:" followed by the encoded canonical gauge key), with their header
// labels, cell texts, sort values and default widths.

// The sort value of the fuel column: litres before percentages.
struct MapFleetFuelSortValue
{
    double value = 0;
    // "L" or "%".
    QString unit;

    int compareTo(const MapFleetFuelSortValue &other) const;
};

// A text sort value as the table compares it: lower-cased and packed once,
// so that sorting thousands of rows mostly compares integers.
struct MapFleetTextSortKey
{
    // Blank texts sort like no value at all.
    bool none = true;
    SortTextPrefix pack;
    // The lower-cased text, where the pack does not hold it whole.
    QString lowered;

    static MapFleetTextSortKey of(const QString &text);
    // The text the pack leaves to compare: empty where it holds it whole,
    // which then stands for the start of any text with an equal pack.
    QStringView rest() const { return pack.isWhole() ? QStringView() : QStringView(lowered); }
};

// None, a text, a number or a fuel reading.
using MapFleetSortValue = std::variant<std::monostate, QString, double, MapFleetFuelSortValue>;

// A name the screen shows for an asset, or none to use the asset's own data.
using MapFleetNameResolver = std::function<std::optional<QString>(const LiveMapAsset &)>;
// An age ("just now", "5 min ago", "not reported") of a last-update time.
using MapFleetAgeFormatter = std::function<QString(const std::optional<QDateTime> &)>;

struct MapFleetResolvers
{
    MapFleetNameResolver categoryName;
    MapFleetNameResolver clientName;
    MapFleetNameResolver siteName;
};

// The 23 fixed ids in their canonical order.
const QStringList &mapFleetFixedColumnIds();
bool isMapFleetFixedColumnId(const QString &id);
bool isMapFleetColumnId(const QString &id);
QString mapFleetGaugeColumnId(const QString &key);
// The decoded gauge key of a gauge column id, when the id is one.
std::optional<QString> mapFleetGaugeKey(const QString &id);
QString mapFleetColumnLabel(const QString &id);
double mapFleetColumnWidth(const QString &id);

// The fixed columns with their labels, then the gauge columns that the
// assets report or that are chosen, sorted by label.
QList<QPair<QString, QString>> discoverMapFleetColumns(const QList<LiveMapAsset> &assets,
                                                       const QStringList &columns);

// A missing value reads "—".
QString mapFleetColumnText(const LiveMapAsset &asset, const QString &id,
                           const MapFleetAgeFormatter &age = {},
                           const MapFleetResolvers &resolvers = {});
MapFleetSortValue mapFleetColumnSortValue(const LiveMapAsset &asset, const QString &id,
                                          const MapFleetResolvers &resolvers = {});

// A column id read once, for reading the same column of thousands of
// assets: mapFleetColumnSortValue() works out what the id names on every
// call.
class MapFleetColumn
{
public:
    explicit MapFleetColumn(const QString &id);

    MapFleetSortValue sortValue(const LiveMapAsset &asset,
                                const MapFleetResolvers &resolvers = {}) const;
    // Whether every sort value of the column is a text or none.
    bool sortsByText() const;
    // The sort key where the value is a text the record holds itself (no
    // resolver gives it), made once per record and column and kept until
    // the record changes. Null where sortValue() has to make the value.
    const MapFleetTextSortKey *heldSortKey(const LiveMapAsset &asset,
                                           const MapFleetResolvers &resolvers = {}) const;

private:
    enum class Kind {
        fuel,
        telemetry,
        gauge,
        reference,
        name,
        serial,
        address,
        status,
        client,
        site,
        category,
        reported,
        recorded,
        ignition,
        movement,
        heading,
        latitude,
        longitude,
        none,
    };

    QString m_id;
    Kind m_kind = Kind::none;
    // The gauge a gauge-backed column reads.
    QString m_gaugeKey;
};

// dd/MM/yyyy HH:mm:ss in the device's time zone.
QString mapFleetLocalTimestamp(qint64 millisecondsSinceEpoch);
