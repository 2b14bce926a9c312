#include "app/live_map/map_asset_sort.h"

#include "app/live_map/sort_text_prefix.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// How far ahead the key pass asks for the records it reads next: each
// record is a walk through memory of its own.
constexpr qsizetype kPrefetchDistance = 8;

// The place of each status's label in the order of the labels: statuses
// sort by label, and comparing two numbers is cheaper than two texts.
quint64 statusLabelRank(LiveMapStatus status)
{
    static const std::array<quint64, kLiveMapStatusCount> ranks = [] {
        std::array<quint64, kLiveMapStatusCount> ranked {};
        for (int i = 0; i < kLiveMapStatusCount; ++i) {
            const QString &label = liveMapStatusLabel(static_cast<LiveMapStatus>(i));
            for (int j = 0; j < kLiveMapStatusCount; ++j) {
                if (liveMapStatusLabel(static_cast<LiveMapStatus>(j)) < label)
                    ++ranked[std::size_t(i)];
            }
        }
        return ranked;
    }();
    return ranks[std::size_t(status)];
}

// One asset's place in a sort, packed so that nearly every comparison reads
// two rows alone: numbers become packs that order as the numbers do, texts
// are packed by their start, and the many ties go to the ids' packs.
struct SortRow
{
    std::array<quint64, 2> key;
    std::array<quint64, 2> id;
    quint32 index;
    // The packs hold their whole texts (always, for numbers).
    bool keyWhole;
    bool idWhole;
};

// Word by word: comparing the arrays as such calls memcmp(), which costs
// the sort more than all else it does.
int comparePacks(const std::array<quint64, 2> &a, const std::array<quint64, 2> &b)
{
    if (a[0] != b[0])
        return a[0] < b[0] ? -1 : 1;
    if (a[1] != b[1])
        return a[1] < b[1] ? -1 : 1;
    return 0;
}

// Where a text that its pack does not hold whole lies in the shared buffer.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The rows of one sort, with the texts that their packs leave open in one
// buffer: no string is made per asset for the common short ASCII text, and
// longer texts are compared where they lie side by side.
class SortRows
{
public:
    SortRows(MapAssetSort sort, const QDateTime &now, qsizetype count)
        : m_sort(sort)
        , m_now(now)
    {
        m_rows.reserve(std::size_t(count));
        m_assets.reserve(std::size_t(count));
        m_spans.reserve(std::size_t(count));
        if (sort == MapAssetSort::reference || sort == MapAssetSort::name
            || sort == MapAssetSort::site)
            m_texts.reserve(std::size_t(count) * 16);
    }

    void add(const LiveMapAsset &asset)
    {
        const SortTextPrefix &id = asset.idSortPrefix();
        SortRow row {{}, id.packed(), quint32(m_rows.size()), true, id.isWhole()};
        m_spans.emplace_back();
        m_assets.push_back(&asset);
        switch (m_sort) {
        case MapAssetSort::reference:
            takeLowered(row, asset.reference());
            break;
        case MapAssetSort::name:
            takeLowered(row, asset.name());
            break;
        case MapAssetSort::updated:
            // Newest first: the bits of the time, sign flipped to order as
            // unsigned, inverted.
            row.key[0]
                = ~(quint64(asset.lastUpdated() ? asset.lastUpdated()->toMSecsSinceEpoch() : 0)
                    ^ (quint64(1) << 63));
            break;
        case MapAssetSort::status:
            row.key[0] = statusLabelRank(asset.effectiveStatus(m_now));
            break;
        case MapAssetSort::site:
            if (const std::optional<QString> site = asset.siteName())
                takeText(row, *site);
            else
                takeText(row, asset.siteId().value_or(QString()));
            break;
        }
        m_rows.push_back(row);
    }

    std::vector<SortRow> &rows() { return m_rows; }
    const LiveMapAsset &asset(const SortRow &row) const { return *m_assets[row.index]; }

    // Keys first, then ids, as QString::compare() orders their texts.
    int compare(const SortRow &a, const SortRow &b) const
    {
        if (const int byKey = comparePacks(a.key, b.key); byKey != 0)
            return byKey;
        // A whole text whose pack equals another's is the start of that
        // other text, which the empty text stands for.
        if (!a.keyWhole || !b.keyWhole) {
            if (const int byKey = restOf(a).compare(restOf(b)); byKey != 0)
                return byKey;
        }
        if (const int byId = comparePacks(a.id, b.id); byId != 0)
            return byId;
        if (!a.idWhole || !b.idWhole) {
            return QStringView(asset(a).id()).compare(asset(b).id());
        }
        return 0;
    }

private:
    QStringView restOf(const SortRow &row) const
    {
        if (row.keyWhole)
            return {};
        const TextSpan &span = m_spans[row.index];
        return QStringView(m_texts.data() + span.start, span.length);
    }

    // As toLower() lowers it; ASCII, the fleet's usual text, without a
    // string of its own.
    void takeLowered(SortRow &row, const QString &text)
    {
        const bool ascii
            = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii) {
            takeText(row, text.toLower());
            return;
        }
        const std::size_t start = m_texts.size();
        m_texts.resize(start + std::size_t(text.size()));
        std::transform(text.begin(), text.end(), m_texts.begin() + qsizetype(start), [](QChar c) {
            const char16_t unit = c.unicode();
            return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
        });
        takeHeld(row, qsizetype(start));
    }

    void takeText(SortRow &row, QStringView text)
    {
        const std::size_t start = m_texts.size();
        m_texts.insert(m_texts.end(), text.utf16(), text.utf16() + text.size());
        takeHeld(row, qsizetype(start));
    }

    // Packs the text at the buffer's end from `start` on, and keeps it
    // there only when the pack does not hold it whole.
    void takeHeld(SortRow &row, qsizetype start)
    {
        const qsizetype length = qsizetype(m_texts.size()) - start;
        const SortTextPrefix pack(QStringView(m_texts.data() + start, length));
        row.key = pack.packed();
        row.keyWhole = pack.isWhole();
        if (row.keyWhole)
            m_texts.resize(std::size_t(start));
        else
            m_spans.back() = {start, length};
    }

    MapAssetSort m_sort;
    const QDateTime &m_now;
    std::vector<SortRow> m_rows;
    std::vector<const LiveMapAsset *> m_assets;
    std::vector<TextSpan> m_spans;
    std::vector<char16_t> m_texts;
};

} // namespace

int compareMapAssets(MapAssetSort sort, const LiveMapAsset &a, const LiveMapAsset &b,
                     const QDateTime &now)
{
    SortRows rows(sort, now, 2);
    rows.add(a);
    rows.add(b);
    const int order = rows.compare(rows.rows()[0], rows.rows()[1]);
    return (order > 0) - (order < 0);
}

void sortMapAssets(QList<LiveMapAsset> &assets, MapAssetSort sort, const QDateTime &now)
{
    const QList<LiveMapAsset> &unsorted = assets;
    SortRows rows(sort, now, unsorted.size());
    for (qsizetype index = 0; index < unsorted.size(); ++index) {
        if (index + kPrefetchDistance < unsorted.size())
            __builtin_prefetch(&unsorted[index + kPrefetchDistance].id());
        rows.add(unsorted[index]);
    }
    // Rows that tie in key and id keep their order, as in a stable sort.
    std::sort(rows.rows().begin(), rows.rows().end(), [&rows](const SortRow &a, const SortRow &b) {
        const int order = rows.compare(a, b);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    QList<LiveMapAsset> sorted;
    sorted.reserve(assets.size());
    for (const SortRow &row : rows.rows())
        sorted.append(std::move(assets[qsizetype(row.index)]));
    assets = std::move(sorted);
}
