#include "app/live_map/fleet/map_fleet_table_layout.h"

#include "app/live_map/sort_text_prefix.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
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
constexpr std::size_t kPrefetchDistance = 8;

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

bool isAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Appends `text` lower-cased as QString::toLower() does it.
void appendLowered(QString &buffer, const QString &text)
{
    if (!isAscii(text)) {
        buffer += text.toLower();
        return;
    }
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        buffer += QChar(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
}

// The text lower-cased into `lowered` when it is at most sixteen ASCII
// units, none of them zero: a pack then holds it whole.
bool lowerShortAscii(QStringView text, std::array<char16_t, 16> &lowered)
{
    if (text.size() > qsizetype(lowered.size()))
        return false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at].unicode();
        if (unit == 0 || unit >= 0x80)
            return false;
        lowered[std::size_t(at)] = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    }
    return true;
}

// The key's text lower-cased: packed whole where it is short, else also
// appended to `texts` for the comparisons its pack leaves open. Most
// texts of the fleet are short, and appending each costs the sort more
// than packing it.
void takeText(PackedKey &key, const QString &text, QString &texts)
{
    key.kind = SortKey::Kind::text;
    std::array<char16_t, 16> lowered {};
    if (lowerShortAscii(text, lowered)) {
        key.whole = true;
        key.text = SortTextPrefix(QStringView(lowered.data(), text.size()));
        return;
    }
    key.textStart = texts.size();
    appendLowered(texts, text);
    key.textLength = texts.size() - key.textStart;
    key.text = SortTextPrefix(QStringView(texts).mid(key.textStart, key.textLength));
}

// The texts the records hold for the column, null where there is none.
// Each lies a few pointers away from its record: a pass that only finds
// them has the records' memory read at once, where a pass that also
// makes the keys would wait for each record in turn.
std::vector<const QString *> heldTexts(const QList<LiveMapAsset> &assets,
                                       const MapFleetColumn &column,
                                       const MapFleetResolvers &resolvers)
{
    std::vector<const QString *> held;
    held.reserve(std::size_t(assets.size()));
    for (const LiveMapAsset &asset : assets)
        held.push_back(column.heldSortText(asset, resolvers));
    for (const QString *text : held) {
        if (text)
            __builtin_prefetch(text->constData());
    }
    return held;
}

// The row's key, its text (if any) taken as takeText() does; `held` is the
// column's text the record holds, if any.
PackedKey packedKeyOf(const LiveMapAsset &asset, const MapFleetColumn &column, bool isStatus,
                      const MapFleetResolvers &resolvers, const QDateTime &now, const QString *held,
                      QString &texts)
{
    PackedKey key {SortKey::Kind::none, 0, 0, false, 0, 0, {}, {}, 0};
    if (isStatus) {
        takeText(key, loweredStatusLabel(asset.effectiveStatus(now)), texts);
    } else if (held) {
        if (!isBlank(*held))
            takeText(key, *held, texts);
    } else {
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

// The order of the rows, as compareKeys() and then the ids give it.
std::vector<qsizetype> sortedOrder(const QList<LiveMapAsset> &assets, const MapFleetColumn &column,
                                   bool isStatus, bool ascending,
                                   const MapFleetResolvers &resolvers, const QDateTime &now)
{
    QString texts;
    texts.reserve(assets.size() * 16);
    const std::vector<const QString *> held = heldTexts(assets, column, resolvers);
    std::vector<PackedKey> keys;
    keys.reserve(std::size_t(assets.size()));
    for (qsizetype index = 0; index < assets.size(); ++index) {
        if (index + qsizetype(kPrefetchDistance) < assets.size())
            __builtin_prefetch(&assets[index + qsizetype(kPrefetchDistance)].id());
        keys.push_back(packedKeyOf(assets[index], column, isStatus, resolvers, now,
                                   held[std::size_t(index)], texts));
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
        if (at + kPrefetchDistance < order.size())
            __builtin_prefetch(&assets[order[at + kPrefetchDistance]].id());
        sorted.append(assets[order[at]]);
    }
    assets = std::move(sorted);
}
