/*
 * Describes the fleet table's columns and reads, checks and writes a saved Asset Control view. The
 * column functions all draw on one table, kColumns, indexed by the enum value. fromJson checks the
 * key set, then reads the fields by type, and leaves ranges and cross-field rules to validate(),
 * which it calls last. toJsonMembers calls validate() first, so an invalid view is refused in both
 * directions. Settings at their default are mostly left out on writing, and fromJson has to supply
 * the same defaults for them.
 */
#include "app/asset_control/records/asset_control_view_preferences.h"

#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_json.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace {

// Being noreturn, it lets callers use a value right after the check, as fromJson does with
// `*column`.
[[noreturn]] void invalidView()
{
    throw AssetControlFormatException(QStringLiteral("Invalid saved Asset Control view."));
}

// `name` is the word stored in "table_columns", so changing one makes views saved with it
// unreadable. `sort` is null for a column that has no sort key.
struct ColumnInfo
{
    AssetControlFleetColumn column;
    const char *name;
    const char *label;
    int width;
    const char *sort;
};

// Rows must stand in the enum's declared order, since info() uses the enum value as the index. A
// column added to the enum needs its row at the same position.
const ColumnInfo kColumns[] = {
    {AssetControlFleetColumn::allocation, "allocation", "Allocation", 218, "site"},
    {AssetControlFleetColumn::state, "state", "Tracker state", 200, nullptr},
    {AssetControlFleetColumn::meters, "meters", "Meters", 144, nullptr},
    {AssetControlFleetColumn::device, "device", "Tracker", 170, "device"},
    {AssetControlFleetColumn::subscription, "subscription", "Subscription", 144, "status"},
    {AssetControlFleetColumn::serial, "serial", "Serial number", 174, nullptr},
    {AssetControlFleetColumn::categories, "categories", "Categories", 180, nullptr},
};

const ColumnInfo &info(AssetControlFleetColumn column)
{
    return kColumns[std::size_t(column)];
}

bool isId(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,9}$"));
    // The pattern refuses zero, signs and leading zeros, and its limit of ten digits keeps the
    // conversion from overflowing. Ten digits still reach beyond the 32-bit range, so 2147483648
    // matches the pattern and fails the comparison.
    return pattern.match(value).hasMatch() && value.toLongLong() <= 2147483647LL;
}

bool within(const std::optional<double> &value, double low, double high)
{
    // An unset value passes, as it means no stored size. Both bounds are included, and a NaN fails
    // the comparisons and is refused.
    return !value || (*value >= low && *value <= high);
}

// Keys that must be present in a saved view. Together with optionalKeys() they form the full set
// fromJson accepts, so a newly written key has to be listed in one of the two, or the saved view
// cannot be read back.
const QSet<QString> &requiredKeys()
{
    static const QSet<QString> keys {
        QStringLiteral("sort"),           QStringLiteral("category"),
        QStringLiteral("status"),         QStringLiteral("scope_type"),
        QStringLiteral("scope_id"),       QStringLiteral("table_view"),
        QStringLiteral("show_inspector"), QStringLiteral("hierarchy_visible"),
        QStringLiteral("compact_cards"),  QStringLiteral("compact_table"),
        QStringLiteral("table_columns"),
    };
    return keys;
}

const QSet<QString> &optionalKeys()
{
    static const QSet<QString> keys {
        QStringLiteral("hierarchy_width"),
        QStringLiteral("hierarchy_mode"),
        QStringLiteral("list_split"),
        QStringLiteral("page_list_width"),
        QStringLiteral("lifecycle_filter_version"),
        QStringLiteral("favourites_only"),
        QStringLiteral("client_statuses"),
        QStringLiteral("show_deactivated_customers"),
        QStringLiteral("show_deactivated_sites"),
    };
    return keys;
}

std::optional<double> number(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    // Only an absent key means unset. A key present with null is not a number and is refused.
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble())
        invalidView();
    return value.toDouble();
}

bool boolean(const QJsonObject &json, const char *key, std::optional<bool> missing = std::nullopt)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    // Without a `missing` value the key is required: an absent key yields an undefined value,
    // which fails the type test below.
    if (value.isUndefined() && missing)
        return *missing;
    if (!value.isBool())
        invalidView();
    return value.toBool();
}

QString text(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1StringView(key));
    if (!value.isString())
        invalidView();
    return value.toString();
}

} // namespace

const QList<AssetControlFleetColumn> &assetControlFleetColumns()
{
    // Taken from kColumns on first use, so the list follows the table's rows and order.
    static const QList<AssetControlFleetColumn> columns = [] {
        QList<AssetControlFleetColumn> all;
        for (const ColumnInfo &column : kColumns)
            all.append(column.column);
        return all;
    }();
    return columns;
}

QString assetControlFleetColumnName(AssetControlFleetColumn column)
{
    return QString::fromLatin1(info(column).name);
}

std::optional<AssetControlFleetColumn> assetControlFleetColumnNamed(const QString &name)
{
    // The inverse of assetControlFleetColumnName, by exact and case-sensitive match. An unknown
    // name is not an error here; fromJson turns the empty result into one.
    for (const ColumnInfo &column : kColumns) {
        if (name == QLatin1StringView(column.name))
            return column.column;
    }
    return std::nullopt;
}

QString assetControlFleetColumnLabel(AssetControlFleetColumn column)
{
    return QString::fromUtf8(info(column).label);
}

int assetControlFleetColumnWidth(AssetControlFleetColumn column)
{
    return info(column).width;
}

std::optional<QString> assetControlFleetColumnSort(AssetControlFleetColumn column)
{
    // Tested first because a null `sort` means that the column cannot be sorted by, which callers
    // see as an empty optional.
    if (!info(column).sort)
        return std::nullopt;
    return QString::fromLatin1(info(column).sort);
}

const QList<AssetControlFleetColumn> &assetControlDefaultFleetColumns()
{
    static const QList<AssetControlFleetColumn> columns {AssetControlFleetColumn::allocation,
                                                         AssetControlFleetColumn::state,
                                                         AssetControlFleetColumn::subscription};
    return columns;
}

void AssetControlViewPreferences::validate() const
{
    static const QStringList modes {QStringLiteral("tree"), QStringLiteral("columns"),
                                    QStringLiteral("list"), QStringLiteral("categories")};
    // Both calls are made for their checks alone and the results are dropped. Their exceptions are
    // replaced, so the caller gets the saved-view message whichever field was bad.
    try {
        assetControlSort(sort);
        assetControlStatusFromJson(status);
    } catch (const AssetControlFormatException &) {
        invalidView();
    }
    if (category != u"all" && category != u"uncategorised" && !isId(category))
        invalidView();
    static const QStringList types {QStringLiteral("all"), QStringLiteral("client"),
                                    QStringLiteral("customer"), QStringLiteral("site")};
    // The middle test ties the two fields together: "all" must come without an id and the other
    // types must have one. For "site" with no id it compares false with true and refuses the view;
    // for "all" with id "5" it compares true with false and refuses it too.
    if (!types.contains(scopeType) || (scopeType == u"all") != !scopeId
        || (scopeId && !isId(*scopeId)))
        invalidView();
    // A set drops repeats, so a smaller set means some column is listed twice. An empty column
    // list passes.
    const QSet<AssetControlFleetColumn> distinct(tableColumns.begin(), tableColumns.end());
    if (distinct.size() != tableColumns.size() || tableColumns.size() >= 8)
        invalidView();
    // Widths and split are optional and checked only when set. hierarchyVisibility needs no test
    // here, as its constructor already refuses unknown codes.
    if (!modes.contains(hierarchyMode) || !within(listSplit, 0.2, 0.8)
        || !within(pageListWidth, 260, 640) || !within(hierarchyWidth, 220, 520))
        invalidView();
}

QList<QPair<QString, QJsonValue>> AssetControlViewPreferences::toJsonMembers() const
{
    // Throws before anything is built, so the caller never gets part of an invalid view.
    validate();
    QList<QPair<QString, QJsonValue>> members {
        {QStringLiteral("sort"), sort},
        {QStringLiteral("category"), category},
        {QStringLiteral("status"), status},
        {QStringLiteral("lifecycle_filter_version"), 1},
        {QStringLiteral("scope_type"), scopeType},
        {QStringLiteral("scope_id"), scopeId ? QJsonValue(*scopeId) : QJsonValue()},
        {QStringLiteral("table_view"), tableView},
        {QStringLiteral("show_inspector"), showInspector},
        {QStringLiteral("hierarchy_visible"), hierarchyVisible},
        {QStringLiteral("compact_cards"), compactCards},
        {QStringLiteral("compact_table"), compactTable},
    };
    // Left out when false, which is what fromJson assumes for an absent key.
    if (favouritesOnly)
        members.append({QStringLiteral("favourites_only"), true});
    // A full filter is left out, and fromJson rebuilds it from its fallbacks. Otherwise all three
    // keys are written, even if only one differs from the default.
    if (!hierarchyVisibility.isFull()) {
        const QJsonObject visibility = hierarchyVisibility.toJson();
        // Named one by one to fix their order in the list, since QJsonObject keeps its keys sorted
        // and not in the order of insertion.
        for (const char *key :
             {"client_statuses", "show_deactivated_customers", "show_deactivated_sites"})
            members.append({QString::fromLatin1(key), visibility.value(QLatin1StringView(key))});
    }
    QJsonArray columns;
    for (AssetControlFleetColumn column : tableColumns)
        columns.append(assetControlFleetColumnName(column));
    members.append({QStringLiteral("table_columns"), columns});
    if (hierarchyWidth)
        members.append({QStringLiteral("hierarchy_width"), *hierarchyWidth});
    // The default is left out. fromJson then keeps the member's initial value, so that initial
    // value has to stay "tree" for this to read back the same.
    if (hierarchyMode != u"tree")
        members.append({QStringLiteral("hierarchy_mode"), hierarchyMode});
    if (listSplit)
        members.append({QStringLiteral("list_split"), *listSplit});
    if (pageListWidth)
        members.append({QStringLiteral("page_list_width"), *pageListWidth});
    return members;
}

QJsonObject AssetControlViewPreferences::toJson() const
{
    QJsonObject json;
    // The order of toJsonMembers is lost here, because QJsonObject sorts by key. A caller that
    // depends on the order has to use the list itself.
    for (const auto &[key, value] : toJsonMembers())
        json.insert(key, value);
    return json;
}

AssetControlViewPreferences AssetControlViewPreferences::fromJson(const QJsonObject &json)
{
    // Checks presence only; a required key holding null gets past this and is judged where its
    // field is read.
    for (const QString &key : requiredKeys()) {
        if (!json.contains(key))
            invalidView();
    }
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
        if (!requiredKeys().contains(entry.key()) && !optionalKeys().contains(entry.key()))
            invalidView();
    }
    const QJsonValue version = json.value(u"lifecycle_filter_version");
    // An absent version is accepted and handled below with the status. A present one must be the
    // number 1, so the text "1" is refused.
    if (!version.isUndefined() && version != QJsonValue(1))
        invalidView();
    AssetControlViewPreferences view;
    view.sort = text(json, "sort");
    view.category = text(json, "category");
    view.status = text(json, "status");
    // Without a version key "all" is read as "active", while with version 1 it stays "all". Other
    // statuses are kept in both cases.
    if (version.isUndefined() && view.status == u"all")
        view.status = QStringLiteral("active");
    view.scopeType = text(json, "scope_type");
    const QJsonValue scopeId = json.value(u"scope_id");
    // The key is known to be present by now, so null clearly means no id. Whether an id fits the
    // scope type is left to validate().
    if (!scopeId.isNull() && !scopeId.isString())
        invalidView();
    if (scopeId.isString())
        view.scopeId = scopeId.toString();
    view.tableView = boolean(json, "table_view");
    view.showInspector = boolean(json, "show_inspector");
    view.hierarchyVisible = boolean(json, "hierarchy_visible");
    view.compactCards = boolean(json, "compact_cards");
    view.compactTable = boolean(json, "compact_table");
    view.favouritesOnly = boolean(json, "favourites_only", false);
    // Each key falls back on its own to showing everything, so a view holding only
    // "show_deactivated_sites": false still shows all five statuses and deactivated customers. The
    // object is filled to exactly three keys because the visibility parser refuses any other
    // number.
    QJsonObject visibility {
        {QStringLiteral("client_statuses"),
         json.contains(u"client_statuses")
             ? json.value(u"client_statuses")
             : QJsonArray {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("3"), QStringLiteral("4")}},
        {QStringLiteral("show_deactivated_customers"),
         json.contains(u"show_deactivated_customers") ? json.value(u"show_deactivated_customers")
                                                      : QJsonValue(true)},
        {QStringLiteral("show_deactivated_sites"),
         json.contains(u"show_deactivated_sites") ? json.value(u"show_deactivated_sites")
                                                  : QJsonValue(true)},
    };
    // Read without `canonical`, so the codes may stand in any order. A failure here keeps the
    // visibility parser's own message.
    view.hierarchyVisibility = AssetControlHierarchyVisibility::fromJson(visibility);
    const QJsonValue columns = json.value(u"table_columns");
    if (!columns.isArray())
        invalidView();
    // Drops any columns a new view starts with, so the saved list replaces them and does not add
    // to them.
    view.tableColumns.clear();
    for (const QJsonValue &name : columns.toArray()) {
        const std::optional<AssetControlFleetColumn> column
            = name.isString() ? assetControlFleetColumnNamed(name.toString()) : std::nullopt;
        if (!column)
            invalidView();
        view.tableColumns.append(*column);
    }
    view.hierarchyWidth = number(json, "hierarchy_width");
    // Only overwritten when present, as text() treats an absent key as an error.
    if (json.contains(u"hierarchy_mode"))
        view.hierarchyMode = text(json, "hierarchy_mode");
    view.listSplit = number(json, "list_split");
    view.pageListWidth = number(json, "page_list_width");
    // Has to come after the last field is set, since it compares fields with each other. Repeated
    // columns, bad ids and sizes out of range are first caught here.
    view.validate();
    return view;
}
