/*
 * Turns the platform's map page and its tile fragments into the data of the fleet statistics. One
 * half reads which tiles and buckets the page offers and skips entries it cannot use; the other
 * reads the HTML of a single tile and throws LiveMapFormatException when required content is
 * missing or malformed. Both rest on the table of known tiles. While a tile is read, its parser
 * builds the "context" object and records the metric counts in a shared Counts hash, from which
 * parseWebMapStatsTile() then builds the buckets.
 */
#include "app/platform_data/map_stats_tiles.h"

#include "app/platform_data/live_map_exception.h"
#include "toolkit/html/html_document.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The keys must match the page's `data-tile` and `data-drill` values, and the order of the metrics
// is the order of the buckets in a parsed tile. A tile added here also needs its own branch in
// tileContext(), which takes whatever is left over for engine hours.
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

// With Unicode properties the pattern matches a no-break space too. The patterns further down
// count on single blanks and trimmed ends: a text broken over lines, such as "12", a line break
// and "tracked", becomes "12 tracked".
QString collapse(const QString &text)
{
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
        // An entry without a title is dropped before its key is marked as seen, so a later element
        // with the same key and a title still counts. Once a key is taken, repeats are ignored.
        if (!knownMapStatsTile(key) || title.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        const HtmlElement icon = element.querySelector(u".ac2-stat-tile__head i");
        tiles.append({key, title, icon ? icon.attribute(u"class") : std::nullopt});
    }
    return tiles;
}

QList<MapStatsBucketDescriptor> readBuckets(const HtmlDocument &document,
                                            const QList<MapStatsTileDescriptor> &tiles)
{
    QList<MapStatsBucketDescriptor> buckets;
    const HtmlElement script = document.querySelector(u"script#map-stats-buckets");
    if (!script)
        return buckets;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(script.text().toUtf8(), &error);
    // The bucket list is optional: a missing script or unreadable JSON gives no buckets, and the
    // tiles already read stay usable.
    if (error.error != QJsonParseError::NoError || !json.isArray())
        return buckets;
    QSet<QString> offered;
    for (const MapStatsTileDescriptor &tile : tiles)
        offered.insert(tile.key);
    QSet<std::pair<QString, QString>> seen;
    for (const QJsonValue &item : json.array()) {
        // Indexing a value that is not an object gives an undefined value, so these reads may come
        // before the isObject() test.
        const QJsonValue tile = item[QLatin1String("tile")];
        const QJsonValue metric = item[QLatin1String("metric")];
        const QJsonValue label = item[QLatin1String("label")];
        if (!item.isObject() || !tile.isString() || !metric.isString() || !label.isString())
            continue;
        const QString tileKey = tile.toString();
        const QString metricKey = metric.toString();
        const QString text = collapse(label.toString());
        // The order of the tests matters: `offered` holds only keys that passed
        // knownMapStatsTile(), so the pointer is not null once the first test has let the key
        // through.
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
    static const QList<MapStatsTile> tiles = buildKnownTiles();
    return tiles;
}

// Null for an unknown key. The pointer leads into the static list, which is never changed, so
// callers may keep it without owning it.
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
    // Without the panel nothing counts as offered, even if the page carries a bucket list.
    const HtmlElement panel = document.querySelector(u"#map_stats_panel");
    if (!panel)
        return {};
    MapStatsDescriptors descriptors;
    descriptors.tiles = readTiles(panel);
    // Needs the tiles read just above, as buckets of other tiles are dropped. The script is looked
    // up in the whole document, so it may stand outside the panel.
    descriptors.buckets = readBuckets(document, descriptors.tiles);
    return descriptors;
}

namespace {

constexpr qsizetype kMaxTileIds = 50000;

// Marked noreturn, so that callers can go on to use what they have just tested, such as an
// optional, without a return of their own. fetchWebMapStatsTile() replaces these messages with one
// of its own.
[[noreturn]] void failFormat(const char *message)
{
    throw LiveMapFormatException(QString::fromLatin1(message));
}

// Decimal digits, commas allowed between them, as a count.
qint64 statCount(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString bare = collapse(text).remove(u',');
    bool ok = false;
    const qint64 value = bare.toLongLong(&ok);
    // "1,234" gives 1234. The pattern refuses a sign, which toLongLong() would accept as in "-5",
    // and `ok` catches digits that overflow 64 bits.
    if (!digits.match(bare).hasMatch() || !ok)
        failFormat("Invalid statistic count.");
    return value;
}

double statNumber(const QString &text)
{
    static const QRegularExpression decimal(QStringLiteral("^[0-9]*\\.?[0-9]+$|^[0-9]+\\.$"));
    const QString bare = collapse(text).remove(u',');
    bool ok = false;
    const double value = bare.toDouble(&ok);
    if (!decimal.match(bare).hasMatch() || !ok || !std::isfinite(value) || value < 0)
        failFormat("Invalid statistic value.");
    return value;
}

// The number must be followed by more text: "1,234 immobilised" gives 1234, while "1,234" alone
// fails.
qint64 leadingCount(const HtmlElement &element)
{
    static const QRegularExpression leading(QStringLiteral("^([0-9,]+)\\s"));
    const QRegularExpressionMatch match = leading.match(collapse(element.text()));
    if (!match.hasMatch())
        failFormat("Invalid statistic count.");
    return statCount(match.captured(1));
}

QString textOf(const HtmlElement &body, QStringView selector)
{
    const HtmlElement element = body.querySelector(selector);
    return element ? collapse(element.text()) : QString();
}

using Counts = QHash<QString, qint64>;

// Reads the row by position: the first figure belongs to the first of `metrics`, and so on. The
// sizes must therefore agree, and a `data-drill` naming another metric is an error, since the
// count would be filed under the wrong key. A figure without the attribute is taken on its
// position alone. The elements are returned so that the caller can read their titles.
QList<HtmlElement> kpiRow(const HtmlElement &body, const QStringList &metrics, Counts &counts)
{
    const QList<HtmlElement> kpis = body.querySelectorAll(u".ac2-tile-kpi");
    if (kpis.size() != metrics.size())
        failFormat("Incomplete fleet statistic.");
    for (qsizetype i = 0; i < metrics.size(); ++i) {
        const std::optional<QString> drill = kpis.at(i).attribute(u"data-drill");
        if (drill && *drill != metrics.at(i))
            failFormat("Unexpected fleet statistic metric.");
        counts.insert(metrics.at(i), statCount(textOf(kpis.at(i), u".ac2-tile-kpi__num")));
    }
    return kpis;
}

// Gives the first match, or an empty element that tests as false.
HtmlElement drillElement(const HtmlElement &body, const QString &metric)
{
    for (const HtmlElement &element : body.querySelectorAll(u"[data-drill]")) {
        if (element.attribute(u"data-drill") == metric)
            return element;
    }
    return {};
}

// Unlike in kpiRow(), a missing element is no error here: its metric is counted as 0. One that is
// present must still begin with a count.
void chips(const HtmlElement &body, const QStringList &metrics, Counts &counts)
{
    for (const QString &metric : metrics) {
        const HtmlElement element = drillElement(body, metric);
        counts.insert(metric, element ? leadingCount(element) : 0);
    }
}

// The whole footnote has to fit: with `word` as "tracked", "1,234 tracked" gives 1234 and "1,234
// assets tracked" fails. The word is escaped, so it is matched literally.
qint64 note(const HtmlElement &body, const QString &word)
{
    const QRegularExpression pattern(QStringLiteral("^([0-9,]+) ")
                                     + QRegularExpression::escape(word) + u'$');
    const QRegularExpressionMatch match = pattern.match(textOf(body, u".ac2-tile-foot__note"));
    if (!match.hasMatch())
        failFormat("Invalid statistic count.");
    return statCount(match.captured(1));
}

void putCounts(QJsonObject &context, const Counts &counts, const QStringList &metrics)
{
    for (const QString &metric : metrics)
        context.insert(metric, counts.value(metric));
}

QJsonObject fleetStatus(const HtmlElement &body, Counts &counts)
{
    const QStringList row {QStringLiteral("operating"), QStringLiteral("idling"),
                           QStringLiteral("moving"), QStringLiteral("parked")};
    const QStringList chipMetrics {QStringLiteral("immobilised"), QStringLiteral("not_reporting"),
                                   QStringLiteral("no_data")};
    const QList<HtmlElement> kpis = kpiRow(body, row, counts);
    chips(body, chipMetrics, counts);
    QJsonObject context;
    putCounts(context, counts, row + chipMetrics);
    context.insert(QStringLiteral("total"), note(body, QStringLiteral("tracked")));

    static const QRegularExpression idle(QStringLiteral("within ([0-9.]+) m for ([0-9.]+)\\+ min"));
    // Index 1 is "idling" in `row`, and kpiRow() has made sure that it exists. A title of "within
    // 50 m for 5+ min" gives a radius of 50 and 5 minutes; a missing title or another wording only
    // leaves "idle_def" out.
    const QRegularExpressionMatch idleMatch
        = idle.match(kpis.at(1).attribute(u"title").value_or(QString()));
    if (idleMatch.hasMatch()) {
        context.insert(
            QStringLiteral("idle_def"),
            QJsonObject {{QStringLiteral("radius_m"), statNumber(idleMatch.captured(1))},
                         {QStringLiteral("min_minutes"), statNumber(idleMatch.captured(2))}});
    }
    static const QRegularExpression silent(QStringLiteral("Silent for ([0-9.]+)\\+ minutes"));
    const HtmlElement stale = drillElement(body, QStringLiteral("not_reporting"));
    // The element may be missing, in which case the empty text matches nothing and "stale_minutes"
    // is left out. "Silent for 30+ minutes" gives 30.
    const QRegularExpressionMatch staleMatch
        = silent.match(stale ? stale.attribute(u"title").value_or(QString()) : QString());
    if (staleMatch.hasMatch())
        context.insert(QStringLiteral("stale_minutes"), statNumber(staleMatch.captured(1)));
    return context;
}

// Row figures and chips end up side by side in the context. The footnote is required and becomes
// "total"; it is not compared with the sum of the counts.
QJsonObject kpiTile(const HtmlElement &body, const QStringList &row, const QStringList &chipMetrics,
                    const QString &noteWord, Counts &counts)
{
    kpiRow(body, row, counts);
    chips(body, chipMetrics, counts);
    QJsonObject context;
    putCounts(context, counts, row + chipMetrics);
    context.insert(QStringLiteral("total"), note(body, noteWord));
    return context;
}

QJsonObject activeFaults(const HtmlElement &body, const MapStatsTile &tile, Counts &counts)
{
    const qint64 total = statCount(textOf(body, u".ac2-tile-hero__num"));
    counts.insert(QStringLiteral("total"), total);
    // The first group is greedy, so the text splits at its last colon: "Severity 1: 3" gives the
    // label "Severity 1" and the count 3.
    static const QRegularExpression chipText(QStringLiteral("^(.+):\\s*([0-9,]+)$"));
    QJsonArray severities;
    for (const HtmlElement &chip : body.querySelectorAll(u".ac2-chip[data-drill]")) {
        // The selector matches only elements with this attribute, so the optional holds a value.
        const QString metric = *chip.attribute(u"data-drill");
        // The prefix keeps out "total", which is a metric of this tile as well. A severity missing
        // from the table is skipped without failing the tile.
        if (!metric.startsWith(u"sev_") || !hasMetric(tile, metric))
            continue;
        const QRegularExpressionMatch match = chipText.match(collapse(chip.text()));
        if (!match.hasMatch())
            failFormat("Invalid fault severity.");
        const qint64 count = statCount(match.captured(2));
        counts.insert(metric, count);
        // The badge follows the chip's first modifier class: "ac2-chip--danger" gives
        // "badge-danger", and a chip without a modifier gives "badge-secondary".
        QString badge = QStringLiteral("secondary");
        const QStringList classes = chip.classes();
        const auto modifier = std::find_if(classes.cbegin(), classes.cend(), [](const QString &c) {
            return c.startsWith(u"ac2-chip--");
        });
        if (modifier != classes.cend())
            badge = modifier->mid(QLatin1String("ac2-chip--").size());
        severities.append(
            QJsonObject {{QStringLiteral("metric"), metric},
                         {QStringLiteral("label"), match.captured(1)},
                         {QStringLiteral("count"), count},
                         {QStringLiteral("badge"), QStringLiteral("badge-") + badge}});
    }
    // A severity without a chip is absent from this list, yet it still gets a bucket with the
    // count 0 in parseWebMapStatsTile().
    return {{QStringLiteral("total"), total}, {QStringLiteral("severities"), severities}};
}

QJsonObject lowFuel(const HtmlElement &body, Counts &counts)
{
    const qint64 low = statCount(textOf(body, u".ac2-tile-hero__num"));
    counts.insert(QStringLiteral("low"), low);
    // The escape stands for the "less than or equal" sign. With a limit of 15% "of 1,234 tracked",
    // the groups give the threshold 15 and the tracked count 1234.
    static const QRegularExpression label(
        QStringLiteral("^low on fuel \\(\\x{2264}([0-9.]+)%\\) of ([0-9,]+) tracked$"));
    const QRegularExpressionMatch labelMatch = label.match(textOf(body, u".ac2-tile-hero__lbl"));
    if (!labelMatch.hasMatch())
        failFormat("Invalid fuel threshold.");
    // The greedy label takes everything up to the last blank: "Truck 7 12.5%" gives the label
    // "Truck 7" and the level 12.5.
    static const QRegularExpression reading(QStringLiteral("^(.+) ([0-9.]+)%$"));
    static const QRegularExpression id(QStringLiteral("^[1-9][0-9]*$"));
    QJsonArray assets;
    for (const HtmlElement &entry : body.querySelectorAll(u"[data-drill-asset]")) {
        const QRegularExpressionMatch match = reading.match(collapse(entry.text()));
        const QString assetId = *entry.attribute(u"data-drill-asset");
        // One unreadable entry fails the whole tile, so the list is never returned with an asset
        // silently left out.
        if (!match.hasMatch() || !id.match(assetId).hasMatch())
            failFormat("Invalid fuel reading.");
        assets.append(QJsonObject {{QStringLiteral("id"), assetId},
                                   {QStringLiteral("label"), match.captured(1)},
                                   {QStringLiteral("level_pct"), statNumber(match.captured(2))},
                                   {QStringLiteral("critical"),
                                    entry.classes().contains(QStringLiteral("ac2-chip--danger"))}});
    }
    return {{QStringLiteral("has_data"), true},
            {QStringLiteral("low_count"), low},
            {QStringLiteral("threshold"), statNumber(labelMatch.captured(1))},
            {QStringLiteral("tracked"), statCount(labelMatch.captured(2))},
            {QStringLiteral("assets"), assets}};
}

QJsonObject engineHours(const HtmlElement &body, Counts &counts)
{
    static const QRegularExpression hero(QStringLiteral("^([0-9,.]+) h$"));
    static const QRegularExpression yesterdayChip(QStringLiteral("^([0-9,.]+) h yesterday$"));
    static const QRegularExpression reportingChip(QStringLiteral("^[0-9,]+ reporting$"));
    const QRegularExpressionMatch week = hero.match(textOf(body, u".ac2-tile-hero__num"));
    std::optional<double> yesterday;
    std::optional<qint64> reporting;
    // The chips are told apart by their wording, so their order does not matter. Others are
    // ignored, and of two with the same wording the later one wins.
    for (const HtmlElement &chip : body.querySelectorAll(u".ac2-chip")) {
        const QString text = collapse(chip.text());
        if (const QRegularExpressionMatch match = yesterdayChip.match(text); match.hasMatch())
            yesterday = statNumber(match.captured(1));
        else if (reportingChip.match(text).hasMatch())
            reporting = leadingCount(chip);
    }
    // All three figures are required. The optionals are read below without another test because
    // failFormat() does not return.
    if (!week.hasMatch() || !yesterday || !reporting)
        failFormat("Incomplete engine-hour statistic.");
    counts.insert(QStringLiteral("reporting"), *reporting);
    return {{QStringLiteral("has_data"), true},
            {QStringLiteral("week_hours"), statNumber(week.captured(1))},
            {QStringLiteral("yesterday_hours"), *yesterday},
            {QStringLiteral("assets_reporting"), *reporting}};
}

// Only these two tiles have an empty state. For the others the result is nullopt, which equals no
// text, so the caller's comparison fails the tile.
std::optional<QString> emptyMessage(const QString &tile)
{
    if (tile == u"low_fuel")
        return QStringLiteral("No CANbus fuel-level data from these assets yet.");
    if (tile == u"engine_hours")
        return QStringLiteral("No CANbus engine-hour data from these assets yet.");
    return std::nullopt;
}

QJsonObject tileContext(const MapStatsTile &tile, const HtmlElement &body, Counts &counts)
{
    const QString &key = tile.key;
    if (key == u"fleet_status")
        return fleetStatus(body, counts);
    if (key == u"device_health")
        return kpiTile(body,
                       {QStringLiteral("fresh"), QStringLiteral("stale"), QStringLiteral("lost"),
                        QStringLiteral("never")},
                       {QStringLiteral("no_device")}, QStringLiteral("tracked"), counts);
    if (key == u"battery_health")
        return kpiTile(body,
                       {QStringLiteral("wired_no_power"), QStringLiteral("low_internal"),
                        QStringLiteral("healthy")},
                       {QStringLiteral("no_internal_reading")}, QStringLiteral("monitored"),
                       counts);
    if (key == u"trackers_not_installed") {
        kpiRow(body, {QStringLiteral("not_installed"), QStringLiteral("installed")}, counts);
        // kpiRow() has stored both counts or thrown, so neither lookup falls back to 0.
        return {{QStringLiteral("trackers_not_installed_total"),
                 counts.value(QStringLiteral("not_installed"))},
                {QStringLiteral("trackers_installed_total"),
                 counts.value(QStringLiteral("installed"))}};
    }
    if (key == u"active_faults")
        return activeFaults(body, tile, counts);
    if (key == u"low_fuel")
        return lowFuel(body, counts);
    // Engine hours is the one known tile left at this point, as the caller has already refused
    // unknown keys.
    return engineHours(body, counts);
}

} // namespace

QJsonObject parseWebMapStatsTile(const QString &tile, const QString &title, const QString &fragment)
{
    const MapStatsTile *known = knownMapStatsTile(tile);
    if (!known)
        failFormat("Unknown fleet statistic.");
    // A fragment that gives no document leaves the list empty, and so fails the same test as one
    // with no body or with several.
    const std::optional<HtmlDocument> document = HtmlDocument::parseWithin(fragment);
    const QList<HtmlElement> bodies
        = document ? document->querySelectorAll(u".ac2-tile-body") : QList<HtmlElement>();
    if (bodies.size() != 1)
        failFormat("Invalid fleet statistic.");
    const HtmlElement &body = bodies.first();

    QJsonObject result {{QStringLiteral("state"), QStringLiteral("ready")},
                        {QStringLiteral("tile"), tile},
                        {QStringLiteral("title"), title}};
    // A tile without data is still "ready", but has no buckets. The message must be exactly the
    // one expected for this tile, so any other notice shown in its place counts as a failure.
    if (const HtmlElement empty = body.querySelector(u".ac2-tile-empty")) {
        const QString message = collapse(empty.text());
        if (message != emptyMessage(tile))
            failFormat("Could not load this fleet statistic.");
        result.insert(QStringLiteral("context"),
                      QJsonObject {{QStringLiteral("has_data"), false},
                                   {QStringLiteral("message"), message}});
        result.insert(QStringLiteral("buckets"), QJsonArray());
        return result;
    }

    Counts counts;
    result.insert(QStringLiteral("context"), tileContext(*known, body, counts));
    QJsonArray buckets;
    // Each metric in the table gets a bucket, in table order and with the table's label rather
    // than the page's. A metric the parser did not record reads as 0.
    for (const MapStatsMetric &metric : known->metrics) {
        buckets.append(QJsonObject {{QStringLiteral("tile"), tile},
                                    {QStringLiteral("metric"), metric.key},
                                    {QStringLiteral("label"), metric.label},
                                    {QStringLiteral("count"), counts.value(metric.key)},
                                    {QStringLiteral("resolved"), false}});
    }
    result.insert(QStringLiteral("buckets"), buckets);
    return result;
}

QString mapAssetIdsField(const QSet<QString> &ids)
{
    static const QRegularExpression positive(QStringLiteral("^[1-9][0-9]*$"));
    // The size is checked before any id is copied or matched; an empty set passes and gives the
    // empty text.
    if (ids.size() > kMaxTileIds)
        throw LiveMapArgumentException(QStringLiteral("ids"),
                                       QStringLiteral("Invalid map asset ids"));
    QStringList sorted;
    sorted.reserve(ids.size());
    for (const QString &id : ids) {
        // "0" and "007" are refused, and a single bad id refuses the whole set.
        if (!positive.match(id).hasMatch())
            throw LiveMapArgumentException(QStringLiteral("ids"),
                                           QStringLiteral("Invalid map asset ids"));
        sorted.append(id);
    }
    // Text order, as the platform keys its cache: "10" before "9".
    std::sort(sorted.begin(), sorted.end());
    return sorted.join(u',');
}
