/*
 * Validates, reads and writes the settings of one map view. Every construction from Fields ends in
 * validate(), which throws MapViewFormatException on the first broken rule, so a finished object
 * holds values within their limits. fromJson() works in stages: it checks the JSON type of the
 * keys, parses the nested layouts and watchlist rules, then hands the fields to the constructor
 * for the range checks. toJson() and toJsonText() write the same keys, the first as a QJsonObject
 * and the second as text in a fixed order. A new setting therefore has to be added to the reader,
 * to both writers and, if it has limits, to validate().
 */
#include "app/map_preferences/map_view_preferences.h"

#include "app/platform_data/live_map_status.h"
#include "app/platform_data/map_fleet_columns.h"
#include "app/platform_data/map_json.h"
#include "app/storage/ordered_json.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Each message covers a group of settings, not a single key, and validate() checks group by group.
// When several settings are bad, the order of the checks decides which message is thrown.
const QString kWorkspace = QStringLiteral("Invalid saved map workspace preferences.");
const QString kPanelWidth = QStringLiteral("Invalid saved map panel width.");
const QString kPreferences = QStringLiteral("Invalid saved map preferences.");
const QString kCamera = QStringLiteral("Invalid saved map camera.");
const QString kTableColumns = QStringLiteral("Invalid saved map table columns.");
const QString kWatchlist = QStringLiteral("Invalid watchlist rules.");

constexpr qsizetype kMaxStatuses = 32;
constexpr qsizetype kMaxCollapsedGroups = 1000;
constexpr qsizetype kMaxFleetColumns = 128;
constexpr qsizetype kMaxWatchlistRules = 8;
// As many as the optional column names that fleetColumns() accepts in the older form.
constexpr qsizetype kMaxOlderColumns = 4;

// Being noreturn lets watchlistRules() end in a catch block without a return value.
[[noreturn]] void fail(const QString &message)
{
    throw MapViewFormatException(message);
}

// The condition is worked out before the call, so one that reads an optional has to guard itself
// first, as in "!f.clientId || textValid(*f.clientId, 128)".
void require(bool holds, const QString &message)
{
    if (!holds)
        fail(message);
}

// At most `maximum` UTF-16 units, not blank unless `allowEmpty`, and no
// control character.
bool textValid(const QString &text, qsizetype maximum, bool allowEmpty = false)
{
    // Trimming serves only the blank test: spaces around a text are kept, and they count towards
    // the maximum.
    if (text.size() > maximum || (!allowEmpty && text.trimmed().isEmpty()))
        return false;
    // Tabs and line breaks lie below 0x20, so a text of several lines is refused too.
    return std::none_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// The match is exact and case-sensitive: "Mapbox" is not "mapbox".
bool isOneOf(const QString &text, std::initializer_list<const char16_t *> allowed)
{
    return std::any_of(allowed.begin(), allowed.end(),
                       [&](const char16_t *option) { return text == QStringView(option); });
}

bool isDistinct(const QStringList &texts)
{
    return QSet<QString>(texts.cbegin(), texts.cend()).size() == texts.size();
}

// Turns the code into a status and back again; only a code that returns unchanged is accepted. A
// code that is read as some status with a different code of its own fails the comparison.
bool isStatusCode(const QString &code)
{
    return liveMapStatusCode(liveMapStatusFromCode(code)) == code;
}

// No width at all is valid. A given one has to lie between 280 and 600, both ends included.
bool isPanelWidth(const std::optional<double> &width)
{
    return !width || (std::isfinite(*width) && *width >= 280 && *width <= 600);
}

bool isColumnWidth(const QString &id, double width)
{
    // The id is tested first, so the minimum width is asked for only when the column is known.
    return isMapFleetColumnId(id) && std::isfinite(width) && width >= mapFleetMinimumColumnWidth(id)
        && width <= kMapFleetMaximumColumnWidth;
}

// Keeps the first of each repeated text and the order of the rest: "a", "b", "a" becomes "a", "b".
// The set only answers whether a text was seen; the list carries the order.
QStringList distinct(const QStringList &texts)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &text : texts) {
        if (!seen.contains(text)) {
            seen.insert(text);
            kept.append(text);
        }
    }
    return kept;
}

// --- Reading JSON: the type of every key, before anything is built ---

QString requiredText(const QJsonObject &json, QStringView key)
{
    // A missing key reads as undefined, which is no string, so it fails just as a wrong type does.
    const QJsonValue value = json.value(key);
    require(value.isString(), kPreferences);
    return value.toString();
}

bool requiredFlag(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    require(value.isBool(), kPreferences);
    return value.toBool();
}

// Only a missing key takes the fallback. A stored null is a value of the wrong type here and
// fails, unlike in nullableText().
QString text(const QJsonObject &json, QStringView key, const QString &fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return fallback;
    require(value.isString(), kPreferences);
    return value.toString();
}

// The same rule as text(): missing gives the fallback, while null or a number such as 1 fails.
bool flag(const QJsonObject &json, QStringView key, bool fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return fallback;
    require(value.isBool(), kPreferences);
    return value.toBool();
}

// Missing and null mean the same here, namely no value. This fits the writers, which store an
// absent setting as null.
std::optional<QString> nullableText(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    require(value.isString(), kPreferences);
    return value.toString();
}

// Checks the type only; ranges are left to validate(), so a panel width of 10 passes here and is
// refused later.
std::optional<double> nullableNumber(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    require(value.isDouble(), kPreferences);
    return value.toDouble();
}

// Tells a missing list, which gives no value, from an empty one, so that each caller decides
// whether absence means a default or an error. One item that is no text fails the whole list.
std::optional<QStringList> textList(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return std::nullopt;
    require(value.isArray(), kPreferences);
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
        require(item.isString(), kPreferences);
        texts.append(item.toString());
    }
    return texts;
}

std::optional<QJsonObject> object(const QJsonObject &json, QStringView key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined())
        return std::nullopt;
    require(value.isObject(), kPreferences);
    return value.toObject();
}

// The fleet columns as stored: the current form after version 2, else the
// older one, which listed only the optional columns after the fixed three.
QStringList fleetColumns(const QJsonObject &json)
{
    // Only a missing version marks the older form. A version that is present but null, fractional
    // or different from the current one fails instead of being read as older data.
    const QJsonValue version = json.value(u"fleet_columns_version");
    const bool versioned = !version.isUndefined();
    if (versioned)
        require(detail::isJsonInteger(version)
                    && version.toInteger() == MapViewPreferences::kFleetColumnsVersion,
                kPreferences);
    const std::optional<QStringList> listed = textList(json, u"fleet_columns");
    // Without a list the defaults apply in either form. An empty list is not replaced: in the
    // current form it goes on to validate(), which refuses it.
    if (!listed)
        return mapFleetDefaultColumns();
    if (versioned)
        return *listed;
    // An older list is checked before the fixed columns are put in front. For example, "speed",
    // "site" becomes "reference", "name", "status", "speed", "site"; a stored "name" is refused,
    // as it would then appear twice.
    require(listed->size() <= kMaxOlderColumns && isDistinct(*listed), kTableColumns);
    for (const QString &id : *listed)
        require(isOneOf(id, {u"reported", u"speed", u"voltage", u"site"}), kTableColumns);
    return QStringList {QStringLiteral("reference"), QStringLiteral("name"),
                        QStringLiteral("status")}
    + *listed;
}

QList<MapWatchlistRule> watchlistRules(const QJsonObject &json)
{
    const QJsonValue rules = json.value(u"watchlist_rules");
    // A stored null has to be refused before the call below, because a missing key is passed on as
    // a null value and the two could no longer be told apart.
    require(!rules.isNull(), kWatchlist);
    try {
        return parseMapWatchlistRules(rules.isUndefined() ? QJsonValue() : rules);
    } catch (const LiveMapFormatException &error) {
        // Rethrown as MapViewFormatException, the type that MapViewDocument::fromJson() catches to
        // skip one view. The parser's own exception would not match that catch.
        fail(error.message());
    }
}

QByteArray nullable(const std::optional<QString> &value)
{
    return value ? jsonString(*value) : QByteArrayLiteral("null");
}

QByteArray nullable(const std::optional<double> &value)
{
    return value ? compactJson(*value) : QByteArrayLiteral("null");
}

// Each text is turned into a JSON string first, because jsonArrayOf() is given finished JSON
// items.
QByteArray textArray(const QStringList &texts)
{
    QList<QByteArray> items;
    for (const QString &text : texts)
        items.append(jsonString(text));
    return jsonArrayOf(items);
}

QByteArray flagText(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

} // namespace

// A subset of the keys that toJson() writes. Left out are the panel widths, layouts, collapsing
// and snapping, the fleet table, tree, columns, column widths and sorting, and the map density.
// The names have to match those in toJson() and toJsonText() letter for letter. The list is built
// on the first call and lives until the program ends, so the returned reference stays valid.
const QStringList &MapViewPreferences::syncedViewKeys()
{
    static const QStringList keys {
        QStringLiteral("provider"),
        QStringLiteral("satellite"),
        QStringLiteral("mapbox_style"),
        QStringLiteral("client_id"),
        QStringLiteral("search"),
        QStringLiteral("statuses"),
        QStringLiteral("power"),
        QStringLiteral("sort"),
        QStringLiteral("grouping"),
        QStringLiteral("collapsed_asset_groups"),
        QStringLiteral("center_lat"),
        QStringLiteral("center_lng"),
        QStringLiteral("zoom"),
        QStringLiteral("stats_mode"),
        QStringLiteral("favourites_only"),
        QStringLiteral("asset_labels"),
        QStringLiteral("direction_arrows"),
        QStringLiteral("clustering"),
        QStringLiteral("show_geofences"),
        QStringLiteral("show_sites"),
        QStringLiteral("show_deliveries"),
        QStringLiteral("show_legend"),
        QStringLiteral("trail_minutes"),
        QStringLiteral("watchlist_rules"),
    };
    return keys;
}

// Goes through the validating constructor as well, so the defaults in Fields have to satisfy
// validate() themselves; otherwise no default view could be made.
MapViewPreferences::MapViewPreferences()
    : MapViewPreferences(Fields {})
{ }

MapViewPreferences::MapViewPreferences(std::optional<QString> clientId)
    : MapViewPreferences(Fields {.clientId = std::move(clientId)})
{ }

MapViewPreferences::MapViewPreferences(Fields fields)
    : m_fields(std::move(fields))
{
    // Repeats are removed before validating, so the limit of 1000 counts distinct groups. Callers
    // that build from Fields may pass repeats, while fromJson() refuses them earlier.
    m_fields.collapsedAssetGroups = distinct(m_fields.collapsedAssetGroups);
    validate();
}

// Throws at the first rule that fails and changes nothing. The camera comes last because its part
// returns early.
void MapViewPreferences::validate() const
{
    const Fields &f = m_fields;

    require(isOneOf(f.grouping, {u"category", u"distance", u"none"}), kWorkspace);
    require(f.collapsedAssetGroups.size() <= kMaxCollapsedGroups, kWorkspace);
    for (const QString &group : f.collapsedAssetGroups)
        require(textValid(group, 256), kWorkspace);
    // The layouts are a list of pairs, which could hold a panel twice, so the set enforces one
    // layout for each panel. The column widths below are handled the same way.
    QSet<QString> panels;
    for (const auto &[name, layout] : f.panelLayouts) {
        require(mapFloatingPanelKindFromName(name) && !panels.contains(name), kWorkspace);
        panels.insert(name);
    }
    // At least one column has to remain, and none may repeat.
    require(!f.fleetColumns.isEmpty() && f.fleetColumns.size() <= kMaxFleetColumns
                && isDistinct(f.fleetColumns),
            kWorkspace);
    for (const QString &id : f.fleetColumns)
        require(isMapFleetColumnId(id), kWorkspace);
    // The sort column only has to be a known column; it need not be among the columns shown.
    require(isMapFleetColumnId(f.fleetSort), kWorkspace);
    // Trails have four fixed settings, so a value in between, such as 45, is refused and not
    // rounded.
    require(f.trailMinutes == 0 || f.trailMinutes == 15 || f.trailMinutes == 30
                || f.trailMinutes == 60,
            kWorkspace);
    require(isOneOf(f.mapDensity, {u"compact", u"comfortable"}), kWorkspace);
    require(f.watchlistRules.size() <= kMaxWatchlistRules, kWorkspace);
    require(f.fleetColumnWidths.size() <= kMaxFleetColumns, kWorkspace);
    QSet<QString> widths;
    // A width may belong to a column that is not shown; its id only has to be known and its width
    // within that column's limits.
    for (const auto &[id, width] : f.fleetColumnWidths) {
        require(isColumnWidth(id, width) && !widths.contains(id), kWorkspace);
        widths.insert(id);
    }

    require(isPanelWidth(f.sidebarWidth) && isPanelWidth(f.detailsWidth), kPanelWidth);

    require(isOneOf(f.provider, {u"mapbox", u"apple", u"google"}), kPreferences);
    // No style is valid; a given one has to be one of these three. It is checked whichever
    // provider is set.
    require(!f.mapboxStyle
                || isOneOf(*f.mapboxStyle, {u"streets-v12", u"dark-v11", u"outdoors-v12"}),
            kPreferences);
    require(!f.clientId || textValid(*f.clientId, 128), kPreferences);
    // The search is the one text here that may be empty or blank, but the length limit and the ban
    // on control characters still apply.
    require(textValid(f.search, 500, true), kPreferences);
    require(f.statuses.size() <= kMaxStatuses && isDistinct(f.statuses), kPreferences);
    for (const QString &status : f.statuses)
        require(isStatusCode(status), kPreferences);
    require(isOneOf(f.power, {u"all", u"disconnected", u"externalLow", u"internalLow"}),
            kPreferences);
    require(isOneOf(f.sort, {u"reference", u"name", u"updated", u"status", u"site"}), kPreferences);

    // Tests whether the values are present, not whether they are zero: latitude 0 counts as given.
    // With latitude 0, longitude 0 and no zoom, this is true and the next check fails with the
    // camera message.
    const bool any = f.centerLat || f.centerLng || f.zoom;
    // A view without a camera ends here, so a rule for any other setting has to stand above this
    // line to be applied to every view.
    if (!any)
        return;
    // The camera is all or nothing. This check also has to come before the next one, which reads
    // all three values.
    require(f.centerLat && f.centerLng && f.zoom, kCamera);
    require(std::isfinite(*f.centerLat) && std::isfinite(*f.centerLng) && std::isfinite(*f.zoom)
                && *f.centerLat >= -90 && *f.centerLat <= 90 && *f.centerLng >= -180
                && *f.centerLng <= 180 && *f.zoom >= 0 && *f.zoom <= 24,
            kCamera);
}

// The provider, satellite, search, statuses, power, sort and stats mode have to be present. The
// other keys may be missing and then take their default or stay unset, so a view stored without
// them can still be read.
MapViewPreferences MapViewPreferences::fromJson(const QJsonObject &json)
{
    // Fallbacks come from a fresh Fields, so a missing key means the same as a setting never
    // changed, and the defaults are kept in one place.
    const Fields defaults;
    Fields f;
    f.provider = requiredText(json, u"provider");
    f.satellite = requiredFlag(json, u"satellite");
    f.mapboxStyle = nullableText(json, u"mapbox_style");
    f.clientId = nullableText(json, u"client_id");
    f.search = requiredText(json, u"search");
    const std::optional<QStringList> statuses = textList(json, u"statuses");
    // textList() accepts a missing list, so its presence is demanded here. An empty list is fine.
    require(statuses.has_value(), kPreferences);
    f.statuses = *statuses;
    f.power = requiredText(json, u"power");
    f.sort = requiredText(json, u"sort");
    f.grouping = text(json, u"grouping", defaults.grouping);
    const std::optional<QStringList> groups = textList(json, u"collapsed_asset_groups");
    // Tested here because the constructor would silently merge the repeats; stored data with
    // repeats is refused instead.
    require(!groups || isDistinct(*groups), kPreferences);
    f.collapsedAssetGroups = groups.value_or(defaults.collapsedAssetGroups);
    f.centerLat = nullableNumber(json, u"center_lat");
    f.centerLng = nullableNumber(json, u"center_lng");
    f.zoom = nullableNumber(json, u"zoom");
    f.statsMode = requiredFlag(json, u"stats_mode");
    f.sidebarWidth = nullableNumber(json, u"sidebar_width");
    f.detailsWidth = nullableNumber(json, u"details_width");
    f.sidebarCollapsed = flag(json, u"sidebar_collapsed", defaults.sidebarCollapsed);
    f.favouritesOnly = flag(json, u"favourites_only", defaults.favouritesOnly);
    f.assetLabels = flag(json, u"asset_labels", defaults.assetLabels);
    f.directionArrows = flag(json, u"direction_arrows", defaults.directionArrows);
    f.clustering = flag(json, u"clustering", defaults.clustering);
    f.showGeofences = flag(json, u"show_geofences", defaults.showGeofences);
    f.showSites = flag(json, u"show_sites", defaults.showSites);
    f.showDeliveries = flag(json, u"show_deliveries", defaults.showDeliveries);
    f.showLegend = flag(json, u"show_legend", defaults.showLegend);
    f.fleetTable = flag(json, u"fleet_table", defaults.fleetTable);
    f.fleetTree = flag(json, u"fleet_tree", defaults.fleetTree);
    f.fleetSortAscending = flag(json, u"fleet_sort_ascending", defaults.fleetSortAscending);
    f.panelEdgeSnapping = flag(json, u"panel_edge_snapping", defaults.panelEdgeSnapping);
    f.fleetSort = text(json, u"fleet_sort", defaults.fleetSort);
    f.mapDensity = text(json, u"map_density", defaults.mapDensity);
    // A plain cast could turn a huge number into a valid one: 4294967311 is 2^32 + 15 and would
    // commonly wrap to 15. Clamped, it becomes 61, which validate() refuses, and any negative
    // value becomes -1. The clamp leaves 0, 15, 30 and 60 untouched.
    const QJsonValue trail = json.value(u"trail_minutes");
    require(trail.isUndefined() || detail::isJsonInteger(trail), kPreferences);
    // Beyond int, any value is out of range; keep it out of range.
    f.trailMinutes = trail.isUndefined() ? defaults.trailMinutes
                                         : int(std::clamp<qint64>(trail.toInteger(), -1, 61));
    // A missing object counts as empty, while null fails. Only the type of each entry is checked
    // at this point; names and limits follow later.
    const QJsonObject widths = object(json, u"fleet_column_widths").value_or(QJsonObject());
    const QJsonObject layouts = object(json, u"panel_layouts").value_or(QJsonObject());
    for (auto it = widths.begin(); it != widths.end(); ++it)
        require(it.value().isDouble(), kPreferences);
    for (auto it = layouts.begin(); it != layouts.end(); ++it)
        require(it.value().isObject(), kPreferences);
    // watchlistRules() repeats this test, but checking here makes a null list fail with its own
    // message before the columns and layouts are looked at.
    require(!json.value(u"watchlist_rules").isNull(), kWatchlist);
    // Read before the layouts are parsed, so a bad column list is reported ahead of a bad layout.
    const QStringList columns = fleetColumns(json);

    // QJsonObject iterates in key order, so the layouts and the widths come out sorted by name,
    // whatever order the text had.
    for (auto it = layouts.begin(); it != layouts.end(); ++it)
        f.panelLayouts.append({it.key(), MapFloatingPanelLayout::fromJson(it.value().toObject())});
    for (auto it = widths.begin(); it != widths.end(); ++it)
        f.fleetColumnWidths.append({it.key(), it.value().toDouble()});
    f.watchlistRules = watchlistRules(json);
    f.fleetColumns = columns;
    // The range checks happen in this constructor; until then the fields have only the right
    // types.
    return MapViewPreferences(std::move(f));
}

// Gives a QJsonObject, which sorts its keys; where the order of the text matters, toJsonText() is
// the one to use. The columns version is written every time, so fromJson() reads the list back in
// its current form. Without it the list would be taken for the older form, which refuses
// "reference".
QJsonObject MapViewPreferences::toJson() const
{
    const Fields &f = m_fields;
    // Generic, so that it serves both the optional texts and the optional numbers. An absent value
    // becomes an explicit null and the key stays in the object.
    const auto nullableValue = [](const auto &value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    QJsonObject layouts;
    // Inserting would replace an earlier entry of the same name; validate() rules out repeats, so
    // no layout or width is lost.
    for (const auto &[name, layout] : f.panelLayouts)
        layouts.insert(name, layout.toJson());
    QJsonObject widths;
    for (const auto &[id, width] : f.fleetColumnWidths)
        widths.insert(id, width);
    QJsonArray rules;
    for (const MapWatchlistRule &rule : f.watchlistRules)
        rules.append(rule.toJson());
    return {
        {QStringLiteral("provider"), f.provider},
        {QStringLiteral("satellite"), f.satellite},
        {QStringLiteral("mapbox_style"), nullableValue(f.mapboxStyle)},
        {QStringLiteral("client_id"), nullableValue(f.clientId)},
        {QStringLiteral("search"), f.search},
        {QStringLiteral("statuses"), QJsonArray::fromStringList(f.statuses)},
        {QStringLiteral("power"), f.power},
        {QStringLiteral("sort"), f.sort},
        {QStringLiteral("grouping"), f.grouping},
        {QStringLiteral("collapsed_asset_groups"),
         QJsonArray::fromStringList(f.collapsedAssetGroups)},
        {QStringLiteral("center_lat"), nullableValue(f.centerLat)},
        {QStringLiteral("center_lng"), nullableValue(f.centerLng)},
        {QStringLiteral("zoom"), nullableValue(f.zoom)},
        {QStringLiteral("stats_mode"), f.statsMode},
        {QStringLiteral("sidebar_width"), nullableValue(f.sidebarWidth)},
        {QStringLiteral("sidebar_collapsed"), f.sidebarCollapsed},
        {QStringLiteral("details_width"), nullableValue(f.detailsWidth)},
        {QStringLiteral("favourites_only"), f.favouritesOnly},
        {QStringLiteral("asset_labels"), f.assetLabels},
        {QStringLiteral("direction_arrows"), f.directionArrows},
        {QStringLiteral("clustering"), f.clustering},
        {QStringLiteral("show_geofences"), f.showGeofences},
        {QStringLiteral("show_sites"), f.showSites},
        {QStringLiteral("show_deliveries"), f.showDeliveries},
        {QStringLiteral("show_legend"), f.showLegend},
        {QStringLiteral("panel_layouts"), layouts},
        {QStringLiteral("fleet_table"), f.fleetTable},
        {QStringLiteral("fleet_tree"), f.fleetTree},
        {QStringLiteral("fleet_columns_version"), kFleetColumnsVersion},
        {QStringLiteral("fleet_columns"), QJsonArray::fromStringList(f.fleetColumns)},
        {QStringLiteral("fleet_sort"), f.fleetSort},
        {QStringLiteral("fleet_sort_ascending"), f.fleetSortAscending},
        {QStringLiteral("trail_minutes"), f.trailMinutes},
        {QStringLiteral("map_density"), f.mapDensity},
        {QStringLiteral("panel_edge_snapping"), f.panelEdgeSnapping},
        {QStringLiteral("fleet_column_widths"), widths},
        {QStringLiteral("watchlist_rules"), rules},
    };
}

// Keeps the members in the order listed below, and the layouts and widths in the order of their
// lists, which toJson() cannot do. MapViewDocument::toJsonText() embeds the result as it is, so it
// has to be a complete JSON object.
QByteArray MapViewPreferences::toJsonText() const
{
    const Fields &f = m_fields;
    OrderedJsonMembers layouts;
    for (const auto &[name, layout] : f.panelLayouts)
        layouts.append({name, layout.toJsonText()});
    OrderedJsonMembers widths;
    for (const auto &[id, width] : f.fleetColumnWidths)
        widths.append({id, compactJson(width)});
    QList<QByteArray> rules;
    for (const MapWatchlistRule &rule : f.watchlistRules)
        rules.append(rule.toJsonText());
    // Each value is already JSON text: strings go through jsonString(), flags through flagText()
    // and absent values become null. The keys and their order match the list in toJson(), and the
    // two have to be changed together.
    return orderedJsonObject({
        {QStringLiteral("provider"), jsonString(f.provider)},
        {QStringLiteral("satellite"), flagText(f.satellite)},
        {QStringLiteral("mapbox_style"), nullable(f.mapboxStyle)},
        {QStringLiteral("client_id"), nullable(f.clientId)},
        {QStringLiteral("search"), jsonString(f.search)},
        {QStringLiteral("statuses"), textArray(f.statuses)},
        {QStringLiteral("power"), jsonString(f.power)},
        {QStringLiteral("sort"), jsonString(f.sort)},
        {QStringLiteral("grouping"), jsonString(f.grouping)},
        {QStringLiteral("collapsed_asset_groups"), textArray(f.collapsedAssetGroups)},
        {QStringLiteral("center_lat"), nullable(f.centerLat)},
        {QStringLiteral("center_lng"), nullable(f.centerLng)},
        {QStringLiteral("zoom"), nullable(f.zoom)},
        {QStringLiteral("stats_mode"), flagText(f.statsMode)},
        {QStringLiteral("sidebar_width"), nullable(f.sidebarWidth)},
        {QStringLiteral("sidebar_collapsed"), flagText(f.sidebarCollapsed)},
        {QStringLiteral("details_width"), nullable(f.detailsWidth)},
        {QStringLiteral("favourites_only"), flagText(f.favouritesOnly)},
        {QStringLiteral("asset_labels"), flagText(f.assetLabels)},
        {QStringLiteral("direction_arrows"), flagText(f.directionArrows)},
        {QStringLiteral("clustering"), flagText(f.clustering)},
        {QStringLiteral("show_geofences"), flagText(f.showGeofences)},
        {QStringLiteral("show_sites"), flagText(f.showSites)},
        {QStringLiteral("show_deliveries"), flagText(f.showDeliveries)},
        {QStringLiteral("show_legend"), flagText(f.showLegend)},
        {QStringLiteral("panel_layouts"), orderedJsonObject(layouts)},
        {QStringLiteral("fleet_table"), flagText(f.fleetTable)},
        {QStringLiteral("fleet_tree"), flagText(f.fleetTree)},
        {QStringLiteral("fleet_columns_version"), QByteArray::number(kFleetColumnsVersion)},
        {QStringLiteral("fleet_columns"), textArray(f.fleetColumns)},
        {QStringLiteral("fleet_sort"), jsonString(f.fleetSort)},
        {QStringLiteral("fleet_sort_ascending"), flagText(f.fleetSortAscending)},
        {QStringLiteral("trail_minutes"), QByteArray::number(f.trailMinutes)},
        {QStringLiteral("map_density"), jsonString(f.mapDensity)},
        {QStringLiteral("panel_edge_snapping"), flagText(f.panelEdgeSnapping)},
        {QStringLiteral("fleet_column_widths"), orderedJsonObject(widths)},
        {QStringLiteral("watchlist_rules"), jsonArrayOf(rules)},
    });
}
