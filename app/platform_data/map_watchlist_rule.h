#pragma once

#include "app/platform_data/live_map_exception.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class MapWatchlistFacts;
class QDateTime;

// The readings a rule can be about, in the editor's order.
enum class MapWatchlistField {
    ignition,
    movement,
    idleMinutes,
    lastReportMinutes,
    fuelPercent,
    voltage,
    speed,
};

enum class MapWatchlistOperator { eq, lt, lte, gt, gte };

// "idle_minutes"; parse throws "Invalid watchlist field.".
QString mapWatchlistFieldWire(MapWatchlistField field);
MapWatchlistField parseMapWatchlistField(const QString &wire);
QString mapWatchlistOperatorWire(MapWatchlistOperator op);

// True, false, or undecided (none) when the readings cannot tell.
using MapWatchlistVerdict = std::optional<bool>;

// A reading or a rule value: a boolean or a number.
using MapWatchlistValue = std::variant<bool, double>;

// One rule: the reading of `field`, compared with `value` by `op` (the
// reading on the left). On/off fields take only "eq" and a boolean; the
// others a number from 0 to 1,000,000,000 (fuel: to 100).
class MapWatchlistRule
{
public:
    // Throws LiveMapFormatException "Invalid watchlist comparison.".
    MapWatchlistRule(MapWatchlistField field, MapWatchlistOperator op, QJsonValue value);

    // Exactly "field", "operator" and "value"; throws with the message of
    // the first check that fails.
    static MapWatchlistRule fromJson(const QJsonObject &json);
    // The three keys in that order.
    QByteArray toJsonText() const;
    QJsonObject toJson() const;

    MapWatchlistField field() const { return m_field; }
    MapWatchlistOperator op() const { return m_op; }
    // As read: an integer stays an integer.
    const QJsonValue &value() const { return m_value; }

    MapWatchlistVerdict matches(const MapWatchlistFacts &facts, const QDateTime &now) const;

    bool operator==(const MapWatchlistRule &other) const;

private:
    MapWatchlistField m_field;
    MapWatchlistOperator m_op;
    QJsonValue m_value;
};

// Null gives no rules; anything but a list of at most eight rule objects
// throws LiveMapFormatException.
QList<MapWatchlistRule> parseMapWatchlistRules(const QJsonValue &value);

// Every rule must hold (AND): no rules is true, no facts is undecided, a
// false anywhere is false, else undecided wins over true.
MapWatchlistVerdict mapWatchlistMatches(const QList<MapWatchlistRule> &rules,
                                        const MapWatchlistFacts *facts, const QDateTime &now);
