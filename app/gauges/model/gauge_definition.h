#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// How one gauge is shown: a ranged dial or a plain tile, its unit, icon and
// warning levels, and the rules that make a reading a no-data code.
struct GaugeDefinition
{
    bool dial = false;
    // Shown only while the ignition is known to be on.
    bool ignitionOnly = false;
    // A reading of exactly 0 is a no-data code.
    bool ignoreZero = false;
    // A reading of 0 is suspect until a non-zero one was seen.
    bool zeroUntilSeen = false;
    // An unpinned gauge reading 0 is not shown.
    bool hideWhenZero = false;
    QString unit;
    QString icon = QStringLiteral("fa-gauge");
    double min = 0;
    double max = 100;
    std::optional<double> warn;
    std::optional<double> lowWarn;
    QList<double> noData;

    // "type" ("dial" only), "unit", "min", "max", the four rule flags (true
    // only for JSON true), "warn", "low_warn", "no_data", "icon"; other
    // members are ignored.
    static GaugeDefinition fromJson(const QJsonObject &json);

    // The Material icon (ligature name) drawn for `icon`; "speed" for a name
    // it does not know.
    QString materialIcon() const;
};

using GaugeDefinitionRef = std::shared_ptr<const GaugeDefinition>;

// The fixed table of known gauges, in its one order: the order ranks
// unpinned gauges of equal standing, and its first rows are the editor's
// catalogue. Built once, shared read-only.
class GaugeDefinitionTable
{
public:
    // The definition of exactly `key` (case-sensitive), or null.
    const GaugeDefinitionRef &find(const QString &key) const;
    // Its place in the table; none outside it.
    std::optional<int> position(const QString &key) const;
    const QStringList &keys() const { return m_keys; }
    // The keys of the table's own rows, in table order, without the keys
    // that only carry the default definition.
    const QStringList &catalogueKeys() const { return m_catalogue; }

private:
    friend const GaugeDefinitionTable &gaugeDefinitions();
    GaugeDefinitionTable();
    void add(const QString &key, GaugeDefinitionRef definition);

    QStringList m_keys;
    QStringList m_catalogue;
    QHash<QString, int> m_positions;
    QList<GaugeDefinitionRef> m_definitions;
};

const GaugeDefinitionTable &gaugeDefinitions();

// The one name of a field: eleven CAN names map to the key the table knows
// ("Engine Speed" is "Engine RPM"); every other name is its own key. One step
// only: a canonical key is never mapped again.
QString canonicalGaugeKey(const QString &name);
