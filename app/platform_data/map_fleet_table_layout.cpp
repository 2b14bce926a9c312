#include "app/platform_data/map_fleet_table_layout.h"

#include "app/platform_data/sort_text_prefix.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <numeric>
#include <optional>
#include <vector>

namespace {

// A sort value ready to compare: texts lower-cased once, blanks and
// non-finite numbers as none.
struct SortKey
{
    enum class Kind { none, text, number, fuel };
    Kind kind = Kind::none;
    QString text;
    double number = 0;
    MapFleetFuelSortValue fuel;
};

bool isBlank(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The status labels lower-cased once.
const QString &loweredStatusLabel(LiveMapStatus status)
{
    static const std::array<QString, kLiveMapStatusCount> labels = [] {
        std::array<QString, kLiveMapStatusCount> made;
        for (LiveMapStatus each : allLiveMapStatuses())
            made[std::size_t(each)] = liveMapStatusLabel(each).toLower();
        return made;
    }();
    return labels[std::size_t(status)];
}

SortKey keyOf(const LiveMapAsset &asset, const MapFleetColumn &column, bool isStatus,
              const MapFleetResolvers &resolvers, const QDateTime &now)
{
    if (isStatus)
        return {SortKey::Kind::text, loweredStatusLabel(asset.effectiveStatus(now)), 0, {}};
    const MapFleetSortValue value = column.sortValue(asset, resolvers);
    if (const QString *text = std::get_if<QString>(&value)) {
        if (isBlank(*text))
            return {};
        return {SortKey::Kind::text, text->toLower(), 0, {}};
    }
    if (const double *number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number))
            return {};
        return {SortKey::Kind::number, {}, *number, {}};
    }
    if (const auto *fuel = std::get_if<MapFleetFuelSortValue>(&value)) {
        if (!std::isfinite(fuel->value))
            return {};
        return {SortKey::Kind::fuel, {}, 0, *fuel};
    }
    return {};
}

int compareKeys(const SortKey &a, const SortKey &b, bool ascending)
{
    using Kind = SortKey::Kind;
    if (a.kind == Kind::none || b.kind == Kind::none)
        return (a.kind == Kind::none) - (b.kind == Kind::none);
    int result = 0;
    if (a.kind == Kind::fuel && b.kind == Kind::fuel)
        result = a.fuel.compareTo(b.fuel);
    else if (a.kind == Kind::number && b.kind == Kind::number)
        result = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    else if (a.kind == Kind::number || b.kind == Kind::number)
        result = a.kind == Kind::number ? -1 : 1;
    else
        result = QString::compare(a.kind == Kind::text ? a.text : QString(),
                                  b.kind == Kind::text ? b.text : QString(), Qt::CaseSensitive);
    return ascending ? result : -result;
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

QString sortColumnOf(const QString &sortColumn)
{
    return isMapFleetColumnId(sortColumn) ? sortColumn : QStringLiteral("reference");
}

// How far ahead the copy of the sorted list asks for the records it will
// copy: they lie all over memory, and waiting for each in turn costs more
// than the sort.
constexpr std::size_t kTableLayoutPrefetchDistance = 8;

// What one row is sorted by, packed so that most comparisons read the
// entry alone; a lower-cased text that its pack does not hold whole lies in
// one buffer shared by all rows.
struct PackedKey
{
    SortKey::Kind kind;
    // The number, or the fuel reading's value.
    double number;
    // Litres before percentages; 2 for any other unit.
    int unitClass;
    // `text` holds the whole text: nothing in the buffer.
    bool whole;
    qsizetype textStart;
    qsizetype textLength;
    SortTextPrefix text;
    SortTextPrefix id;
    qsizetype index;
};

// The key's text lower-cased and packed; where the pack does not hold it
// whole, also appended to `texts` for the comparisons its pack leaves open.
void takeText(PackedKey &key, const QString &text, QString &texts)
{
    const MapFleetTextSortKey made = MapFleetTextSortKey::of(text);
    key.kind = SortKey::Kind::text;
    key.text = made.pack;
    key.whole = made.pack.isWhole();
    if (key.whole)
        return;
    key.textStart = texts.size();
    texts += made.lowered;
    key.textLength = made.lowered.size();
}

// The row's key, its text (if any) taken as takeText() does.
PackedKey packedKeyOf(const LiveMapAsset &asset, const MapFleetColumn &column,
                      const MapFleetResolvers &resolvers, QString &texts)
{
    PackedKey key {SortKey::Kind::none, 0, 0, false, 0, 0, {}, {}, 0};
    const MapFleetSortValue value = column.sortValue(asset, resolvers);
    if (const QString *text = std::get_if<QString>(&value)) {
        if (!isBlank(*text))
            takeText(key, *text, texts);
    } else if (const double *number = std::get_if<double>(&value)) {
        if (std::isfinite(*number)) {
            key.kind = SortKey::Kind::number;
            key.number = *number;
        }
    } else if (const auto *fuel = std::get_if<MapFleetFuelSortValue>(&value)) {
        if (std::isfinite(fuel->value)) {
            key.kind = SortKey::Kind::fuel;
            key.number = fuel->value;
            key.unitClass = fuel->unit == u"L" ? 0 : (fuel->unit == u"%" ? 1 : 2);
        }
    }
    return key;
}

// The one kind every key with a value has, when there is one.
std::optional<SortKey::Kind> sharedKind(const std::vector<PackedKey> &keys)
{
    std::optional<SortKey::Kind> shared;
    for (const PackedKey &key : keys) {
        if (key.kind == SortKey::Kind::none)
            continue;
        // Fuel readings in other units than litres and percentages order by
        // no rule the packed form can copy.
        if (key.unitClass == 2)
            return std::nullopt;
        if (shared && *shared != key.kind)
            return std::nullopt;
        shared = key.kind;
    }
    return shared.value_or(SortKey::Kind::number);
}

int compareNumbers(double a, double b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Mixed kinds: the general comparison of every pair.
std::vector<qsizetype> generalOrder(const QList<LiveMapAsset> &assets, const MapFleetColumn &column,
                                    bool isStatus, bool ascending,
                                    const MapFleetResolvers &resolvers, const QDateTime &now)
{
    std::vector<SortKey> keys;
    keys.reserve(std::size_t(assets.size()));
    for (const LiveMapAsset &asset : assets)
        keys.push_back(keyOf(asset, column, isStatus, resolvers, now));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        const int byKey = compareKeys(keys[std::size_t(left)], keys[std::size_t(right)], ascending);
        if (byKey != 0)
            return byKey < 0;
        return QString::compare(assets[left].id(), assets[right].id(), Qt::CaseSensitive) < 0;
    });
    return order;
}

// One row of a sort by a text column, packed so that nearly every
// comparison reads the two entries alone: a column often shares a few
// texts among thousands of rows, whose ties then go to the ids.
struct TextRow
{
    // Bits inverted for descending order.
    std::array<quint64, 2> text;
    std::array<quint64, 2> id;
    quint32 index;
    bool none;
    // The packs hold their whole texts.
    bool textWhole;
    bool idWhole;
};

// The sort keys of the status labels, made once.
const MapFleetTextSortKey &statusSortKey(LiveMapStatus status)
{
    static const std::array<MapFleetTextSortKey, kLiveMapStatusCount> keys = [] {
        std::array<MapFleetTextSortKey, kLiveMapStatusCount> made;
        for (LiveMapStatus each : allLiveMapStatuses())
            made[std::size_t(each)] = MapFleetTextSortKey::of(liveMapStatusLabel(each));
        return made;
    }();
    return keys[std::size_t(status)];
}

// The order of the rows by a column whose values are all texts or none, as
// compareKeys() and then the ids give it.
std::vector<qsizetype> textOrder(const QList<LiveMapAsset> &assets, const MapFleetColumn &column,
                                 bool isStatus, bool ascending, const MapFleetResolvers &resolvers,
                                 const QDateTime &now)
{
    const std::size_t count = std::size_t(assets.size());
    std::vector<const MapFleetTextSortKey *> keys(count);
    // Keys made for this sort alone: of resolved names and statuses.
    std::deque<MapFleetTextSortKey> made;
    for (std::size_t index = 0; index < count; ++index) {
        if (index + kTableLayoutPrefetchDistance < count)
            __builtin_prefetch(&assets[qsizetype(index + kTableLayoutPrefetchDistance)].id());
        const LiveMapAsset &asset = assets[qsizetype(index)];
        if (isStatus) {
            keys[index] = &statusSortKey(asset.effectiveStatus(now));
            continue;
        }
        keys[index] = column.heldSortKey(asset, resolvers);
        if (keys[index])
            continue;
        const MapFleetSortValue value = column.sortValue(asset, resolvers);
        const QString *text = std::get_if<QString>(&value);
        made.push_back(text ? MapFleetTextSortKey::of(*text) : MapFleetTextSortKey());
        keys[index] = &made.back();
    }
    const quint64 flip = ascending ? 0 : ~quint64(0);
    std::vector<TextRow> rows(count);
    for (std::size_t index = 0; index < count; ++index) {
        const MapFleetTextSortKey &key = *keys[index];
        const SortTextPrefix &id = assets[qsizetype(index)].idSortPrefix();
        rows[index] = {{key.pack.packed()[0] ^ flip, key.pack.packed()[1] ^ flip},
                       id.packed(),
                       quint32(index),
                       key.none,
                       key.pack.isWhole(),
                       id.isWhole()};
    }
    std::sort(rows.begin(), rows.end(), [&](const TextRow &a, const TextRow &b) {
        if (a.none != b.none)
            return b.none;
        if (a.text != b.text)
            return a.text < b.text;
        if (!a.textWhole || !b.textWhole) {
            const int byText = keys[a.index]->rest().compare(keys[b.index]->rest());
            if (byText != 0)
                return ascending ? byText < 0 : byText > 0;
        }
        if (a.id != b.id)
            return a.id < b.id;
        if (!a.idWhole || !b.idWhole) {
            const int byId = QStringView(assets[a.index].id()).compare(assets[b.index].id());
            if (byId != 0)
                return byId < 0;
        }
        // Equal ids keep their places, as in a stable sort.
        return a.index < b.index;
    });
    std::vector<qsizetype> order(count);
    for (std::size_t at = 0; at < count; ++at)
        order[at] = rows[at].index;
    return order;
}

// The order of the rows, as compareKeys() and then the ids give it.
std::vector<qsizetype> sortedOrder(const QList<LiveMapAsset> &assets, const MapFleetColumn &column,
                                   bool isStatus, bool ascending,
                                   const MapFleetResolvers &resolvers, const QDateTime &now)
{
    if (isStatus || column.sortsByText())
        return textOrder(assets, column, isStatus, ascending, resolvers, now);
    QString texts;
    texts.reserve(assets.size() * 16);
    std::vector<PackedKey> keys;
    keys.reserve(std::size_t(assets.size()));
    for (qsizetype index = 0; index < assets.size(); ++index) {
        if (index + qsizetype(kTableLayoutPrefetchDistance) < assets.size())
            __builtin_prefetch(&assets[index + qsizetype(kTableLayoutPrefetchDistance)].id());
        keys.push_back(packedKeyOf(assets[index], column, resolvers, texts));
        keys.back().index = index;
    }
    const std::optional<SortKey::Kind> kind = sharedKind(keys);
    if (!kind)
        return generalOrder(assets, column, isStatus, ascending, resolvers, now);
    // A whole text whose pack equals another's is that other text's start,
    // which the empty text stands for in the comparison.
    const auto textOf = [&texts](const PackedKey &key) {
        return key.whole ? QStringView() : QStringView(texts).mid(key.textStart, key.textLength);
    };
    for (PackedKey &key : keys)
        key.id = assets[key.index].idSortPrefix();
    const auto byValue = [&](const PackedKey &a, const PackedKey &b) {
        switch (*kind) {
        case SortKey::Kind::fuel:
            if (a.unitClass != b.unitClass)
                return a.unitClass < b.unitClass ? -1 : 1;
            return compareNumbers(a.number, b.number);
        case SortKey::Kind::text:
            return SortTextPrefix::compare(a.text, b.text, textOf(a), textOf(b));
        case SortKey::Kind::number:
        case SortKey::Kind::none:
            break;
        }
        return compareNumbers(a.number, b.number);
    };
    // The keys stay put and only their indices move: a key is too large to
    // move around thousands of times.
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype left, qsizetype right) {
        const PackedKey &a = keys[std::size_t(left)];
        const PackedKey &b = keys[std::size_t(right)];
        const bool aNone = a.kind == SortKey::Kind::none;
        const bool bNone = b.kind == SortKey::Kind::none;
        int result = 0;
        if (aNone || bNone)
            result = int(aNone) - int(bNone);
        else
            result = ascending ? byValue(a, b) : -byValue(a, b);
        if (result != 0)
            return result < 0;
        return SortTextPrefix::compare(a.id, b.id, assets[left].id(), assets[right].id()) < 0;
    });
    return order;
}

} // namespace

const QStringList &mapFleetIdentityColumns()
{
    static const QStringList ids {QStringLiteral("reference"), QStringLiteral("name")};
    return ids;
}

bool isMapFleetIdentityColumn(const QString &id)
{
    return id == u"reference" || id == u"name";
}

const QStringList &mapFleetDefaultColumns()
{
    static const QStringList ids {
        QStringLiteral("reference"), QStringLiteral("name"),  QStringLiteral("status"),
        QStringLiteral("reported"),  QStringLiteral("speed"), QStringLiteral("voltage"),
        QStringLiteral("site"),      QStringLiteral("fuel"),  QStringLiteral("battery"),
        QStringLiteral("signal"),    QStringLiteral("gps"),
    };
    return ids;
}

double mapFleetMinimumColumnWidth(const QString &id)
{
    if (isMapFleetIdentityColumn(id))
        return 112;
    if (id == u"address")
        return 150;
    if (id == u"status" || id.startsWith(u"gauge:"))
        return 130;
    return 88;
}

double constrainMapFleetColumnWidth(const QString &id, double width)
{
    if (!std::isfinite(width))
        width = mapFleetColumnWidth(id);
    return std::clamp(width, mapFleetMinimumColumnWidth(id), kMapFleetMaximumColumnWidth);
}

MapFleetColumnWidths normaliseMapFleetColumnWidths(const MapFleetColumnWidths &widths)
{
    MapFleetColumnWidths normal;
    for (const auto &given : widths) {
        const QString &id = given.first;
        const double width = given.second;
        if (!isMapFleetColumnId(id) || !std::isfinite(width))
            continue;
        const double constrained = constrainMapFleetColumnWidth(id, width);
        const auto held = std::find_if(normal.begin(), normal.end(),
                                       [&id](const auto &entry) { return entry.first == id; });
        if (held != normal.end())
            held->second = constrained;
        else
            normal.append({id, constrained});
    }
    return normal;
}

QStringList normaliseMapFleetTableColumns(const QStringList &columns)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString &id : columns) {
        if (seen.contains(id) || !isMapFleetColumnId(id))
            continue;
        seen.insert(id);
        unique.append(id);
    }
    if (unique.isEmpty())
        unique = mapFleetDefaultColumns();
    QStringList normal;
    for (const QString &identity : mapFleetIdentityColumns()) {
        if (unique.contains(identity))
            normal.append(identity);
    }
    for (const QString &id : unique) {
        if (!isMapFleetIdentityColumn(id))
            normal.append(id);
    }
    return normal;
}

QStringList reorderMapFleetColumn(const QStringList &columns, const QString &moving,
                                  const QString &target, bool after)
{
    QStringList list = normaliseMapFleetTableColumns(columns);
    if (!list.contains(moving) || !list.contains(target) || moving == target
        || isMapFleetIdentityColumn(moving) || isMapFleetIdentityColumn(target))
        return list;
    list.removeOne(moving);
    list.insert(list.indexOf(target) + (after ? 1 : 0), moving);
    return list;
}

QStringList pinnedMapFleetColumns(const QStringList &columns,
                                  const std::function<double(const QString &)> &widthOnScreen,
                                  double tableWidth)
{
    QStringList pinned;
    double total = 0;
    for (const QString &identity : mapFleetIdentityColumns()) {
        if (!columns.contains(identity))
            continue;
        const double width = widthOnScreen(identity);
        if (total + width > tableWidth - kMapFleetScrollingReserve)
            break;
        pinned.append(identity);
        total += width;
    }
    return pinned;
}

int compareFleetAssets(const LiveMapAsset &a, const LiveMapAsset &b, const QString &sortColumn,
                       bool ascending, const MapFleetResolvers &resolvers)
{
    const QString id = sortColumnOf(sortColumn);
    const MapFleetColumn column(id);
    const bool isStatus = id == u"status";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int byKey = compareKeys(keyOf(a, column, isStatus, resolvers, now),
                                  keyOf(b, column, isStatus, resolvers, now), ascending);
    if (byKey != 0)
        return sign(byKey);
    return sign(QString::compare(a.id(), b.id(), Qt::CaseSensitive));
}

void sortFleetAssets(QList<LiveMapAsset> &assets, const QString &sortColumn, bool ascending,
                     const MapFleetResolvers &resolvers)
{
    const QString id = sortColumnOf(sortColumn);
    const MapFleetColumn column(id);
    const bool isStatus = id == u"status";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::vector<qsizetype> order
        = sortedOrder(assets, column, isStatus, ascending, resolvers, now);
    QList<LiveMapAsset> sorted;
    sorted.reserve(assets.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (at + kTableLayoutPrefetchDistance < order.size())
            __builtin_prefetch(&assets[order[at + kTableLayoutPrefetchDistance]].id());
        sorted.append(assets[order[at]]);
    }
    assets = std::move(sorted);
}
