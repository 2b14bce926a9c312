/*
 * Reads from the web map page which stat tiles and which buckets it offers, and keeps only those
 * that a fixed catalogue of tile and metric keys knows. Tiles come from the markup of the stats
 * panel, buckets from a JSON script. Tiles must be read first, because a bucket counts only for a
 * tile that was kept. An entry that does not fit is skipped on its own and the rest is still read.
 */
#include "app/live_map/map_stats_tiles.h"

#include "toolkit/html/html_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

QList<MapStatsTile> buildKnownTiles()
{
    auto tile = [](const char *key,
                   std::initializer_list<std::pair<const char *, const char *>> metrics) {
        MapStatsTile result {QString::fromLatin1(key), {}};
        for (const auto &[metric, label] : metrics)
            result.metrics.append({QString::fromLatin1(metric), QString::fromLatin1(label)});
        return result;
    };
    return {
        tile("fleet_status",
             {{"operating", "Operating"},
              {"idling", "Idling"},
              {"moving", "Moving"},
              {"parked", "Parked"},
              {"immobilised", "Immobilised"},
              {"not_reporting", "Not reporting"},
              {"no_data", "No data received"}}),
        tile("device_health",
             {{"fresh", "Reporting (last 24h)"},
              {"stale", "Going quiet (24-72h)"},
              {"lost", "Lost (72h+)"},
              {"never", "Never reported"},
              {"no_device", "No tracker linked"}}),
        tile("battery_health",
             {{"wired_no_power", "No external power"},
              {"low_internal", "Low backup battery"},
              {"healthy", "Battery healthy"},
              {"no_internal_reading", "No battery reading"}}),
        tile("trackers_not_installed",
             {{"not_installed", "Awaiting install"}, {"installed", "Installed"}}),
        tile("active_faults",
             {{"total", "Active CANbus faults"},
              {"sev_1", "Severity 1 faults"},
              {"sev_2", "Severity 2 faults"},
              {"sev_3", "Severity 3 faults"},
              {"sev_none", "Ungraded faults"}}),
        tile("low_fuel", {{"low", "Low fuel"}}),
        tile("engine_hours", {{"reporting", "Reporting engine hours (7 days)"}}),
    };
}

// Text of nothing but blanks comes out empty, which is what lets both readers turn it away with
// isEmpty().
QString collapse(const QString &text)
{
    // With the Unicode option \s also matches a non-breaking space, which markup often holds;
    // without it that space would stay in the title.
    static const QRegularExpression whitespace(QStringLiteral("\\s+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return QString(text).replace(whitespace, QStringLiteral(" ")).trimmed();
}

bool hasMetric(const MapStatsTile &tile, const QString &metric)
{
    return std::any_of(tile.metrics.cbegin(), tile.metrics.cend(),
                       [&](const MapStatsMetric &candidate) { return candidate.key == metric; });
}

QList<MapStatsTileDescriptor> readTiles(const HtmlElement &panel)
{
    QList<MapStatsTileDescriptor> tiles;
    QSet<QString> seen;
    for (const HtmlElement &element : panel.querySelectorAll(u".ac2-stat-tile[data-tile]")) {
        const QString key = element.attribute(u"data-tile").value_or(QString());
        const QString title = collapse(element.querySelector(u".ac2-stat-tile__head span").text());
        // The first tile with a key wins. A key is marked as seen only after its title was found,
        // so an untitled element does not block a later titled one with the same key.
        if (!knownMapStatsTile(key) || title.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        const HtmlElement icon = element.querySelector(u".ac2-stat-tile__head i");
        // The icon is optional: a tile without one is kept with an empty icon class.
        tiles.append({key, title, icon ? icon.attribute(u"class") : std::nullopt});
    }
    return tiles;
}

QList<MapStatsBucketDescriptor> readBuckets(const HtmlDocument &document,
                                            const QList<MapStatsTileDescriptor> &tiles)
{
    QList<MapStatsBucketDescriptor> buckets;
    // The script is looked up in the whole document, so it may stand outside the panel.
    const HtmlElement script = document.querySelector(u"script#map-stats-buckets");
    if (!script)
        return buckets;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(script.text().toUtf8(), &error);
    // Broken JSON costs only the buckets; the tiles already read stay.
    if (error.error != QJsonParseError::NoError || !json.isArray())
        return buckets;
    QSet<QString> offered;
    for (const MapStatsTileDescriptor &tile : tiles)
        offered.insert(tile.key);
    QSet<std::pair<QString, QString>> seen;
    for (const QJsonValue &item : json.array()) {
        const QJsonValue tile = item[QLatin1String("tile")];
        const QJsonValue metric = item[QLatin1String("metric")];
        const QJsonValue label = item[QLatin1String("label")];
        // Members can be read ahead of the isObject() check because QJsonValue gives an undefined
        // value for a member of anything but an object.
        if (!item.isObject() || !tile.isString() || !metric.isString() || !label.isString())
            continue;
        const QString tileKey = tile.toString();
        const QString metricKey = metric.toString();
        const QString text = collapse(label.toString());
        // The order matters: only known tiles get into `offered`, so the lookup dereferenced next
        // cannot be null. With a "low_fuel" tile on the page, its metric "low" is kept and a
        // metric "high" is skipped.
        if (!offered.contains(tileKey) || !hasMetric(*knownMapStatsTile(tileKey), metricKey)
            || text.isEmpty() || seen.contains({tileKey, metricKey}))
            continue;
        seen.insert({tileKey, metricKey});
        buckets.append({tileKey, metricKey, text});
    }
    return buckets;
}

} // namespace

const QList<MapStatsTile> &knownMapStatsTiles()
{
    // Built on first use and never changed afterwards, so the pointers that knownMapStatsTile()
    // hands out into this list stay valid while the program runs.
    static const QList<MapStatsTile> tiles = buildKnownTiles();
    return tiles;
}

// Null for an unknown key, so a caller must check the result or know the key already.
const MapStatsTile *knownMapStatsTile(const QString &key)
{
    for (const MapStatsTile &tile : knownMapStatsTiles()) {
        if (tile.key == key)
            return &tile;
    }
    return nullptr;
}

MapStatsDescriptors webMapStatsDescriptors(const QString &html)
{
    return webMapStatsDescriptors(HtmlDocument::parse(html));
}

MapStatsDescriptors webMapStatsDescriptors(const HtmlDocument &document)
{
    const HtmlElement panel = document.querySelector(u"#map_stats_panel");
    // Without the panel both lists are empty, even when the page has the buckets script.
    if (!panel)
        return {};
    MapStatsDescriptors descriptors;
    descriptors.tiles = readTiles(panel);
    descriptors.buckets = readBuckets(document, descriptors.tiles);
    return descriptors;
}
