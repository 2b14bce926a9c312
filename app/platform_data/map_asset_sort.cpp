#include "app/platform_data/map_asset_sort.h"

#include "app/platform_data/sort_text_prefix.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

// How far ahead the key pass asks for the records it reads next: each
// record is a walk through memory of its own.
constexpr qsizetype kSortPrefetchDistance = 8;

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

// A record's key for one of the text orders, packed in two parts: names
// of one model share their first sixteen units, and would otherwise all be
// compared in full.
struct HeldTextKey
{
    MapAssetSort sort;
    std::array<quint64, 2> pack;
    // Of the units after the pack's, where the pack holds each of its own
    // as it is (else empty): two texts with equal packs then order as
    // their second packs do, as far as these go.
    std::array<quint64, 2> next {};
    // The packs hold the whole text.
    bool whole = true;
    // The text, where the packs do not hold it whole.
    QString text;

    HeldTextKey(MapAssetSort keySort, QStringView keyText)
        : sort(keySort)
    {
        const SortTextPrefix first(keyText);
        pack = first.packed();
        const bool exact = keyText.size() > SortTextPrefix::kLength
            && std::all_of(keyText.begin(), keyText.begin() + SortTextPrefix::kLength,
                           [](QChar c) { return c.unicode() != 0 && c.unicode() < 255; });
        const SortTextPrefix second
            = exact ? SortTextPrefix(keyText.sliced(SortTextPrefix::kLength)) : SortTextPrefix();
        next = second.packed();
        whole = first.isWhole() || (exact && second.isWhole());
        if (!whole)
            text = keyText.toString();
    }
};

// Made on the first sort by a text and kept until a merge sets a member it
// reads or the list is sorted by another text: the list is sorted again on
// every refresh, and reading and lowering each text again cost the sort
// most of its time.
struct HeldSortKey
{
    mutable std::optional<HeldTextKey> key;
};

// What the text keys read.
const QLatin1StringView kHeldKeySources[] {
    QLatin1StringView("reference"), QLatin1StringView("asset_reference"),
    QLatin1StringView("name"),      QLatin1StringView("asset_name"),
    QLatin1StringView("site_name"), QLatin1StringView("site_id"),
};

// The text an order compares, lower-cased where the order asks for it, as
// toLower() does: ASCII that fits, the fleet's usual text, into a buffer
// rather than a string of its own.
class KeyText
{
public:
    KeyText(MapAssetSort sort, const LiveMapAsset &asset)
    {
        switch (sort) {
        case MapAssetSort::reference:
            lower(asset.reference());
            break;
        case MapAssetSort::name:
            lower(asset.name());
            break;
        case MapAssetSort::site:
            m_text = asset.siteName().value_or(asset.siteId().value_or(QString()));
            break;
        case MapAssetSort::updated:
        case MapAssetSort::status:
            break;
        }
    }

    QStringView view() const
    {
        return m_inBuffer ? QStringView(m_buffer.data(), m_size) : QStringView(m_text);
    }

private:
    void lower(const QString &text)
    {
        const bool fits = text.size() <= qsizetype(m_buffer.size())
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (!fits) {
            m_text = text.toLower();
            return;
        }
        std::transform(text.begin(), text.end(), m_buffer.begin(), [](QChar c) {
            const char16_t unit = c.unicode();
            return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
        });
        m_inBuffer = true;
        m_size = text.size();
    }

    std::array<char16_t, 64> m_buffer;
    bool m_inBuffer = false;
    qsizetype m_size = 0;
    QString m_text;
};

const HeldTextKey &heldTextKey(MapAssetSort sort, const LiveMapAsset &asset)
{
    std::optional<HeldTextKey> &key = asset
                                          .derived<HeldSortKey>(
                                              LiveMapAsset::DerivedSlot::assetSortKey,
                                              [] { return HeldSortKey(); }, kHeldKeySources)
                                          .key;
    if (!key || key->sort != sort)
        key.emplace(sort, KeyText(sort, asset).view());
    return *key;
}

// One asset's place in a sort, packed so that nearly every comparison reads
// two rows alone: numbers become packs that order as the numbers do, and
// the many ties go to the ids' packs.
struct SortRow
{
    std::array<quint64, 2> key;
    std::array<quint64, 2> next;
    std::array<quint64, 2> id;
    quint32 index;
    // The packs hold their whole texts (always, for numbers).
    bool keyWhole;
    bool idWhole;
};

// The rows of one sort.
class SortRows
{
public:
    SortRows(MapAssetSort sort, const QDateTime &now, qsizetype count)
        : m_sort(sort)
        , m_now(now)
    {
        m_rows.reserve(std::size_t(count));
        m_assets.reserve(std::size_t(count));
        m_texts.reserve(std::size_t(count));
    }

    void add(const LiveMapAsset &asset)
    {
        const SortTextPrefix &id = asset.idSortPrefix();
        SortRow row {{}, {}, id.packed(), quint32(m_rows.size()), true, id.isWhole()};
        m_assets.push_back(&asset);
        switch (m_sort) {
        case MapAssetSort::updated:
            // Newest first: the bits of the time, sign flipped to order as
            // unsigned, inverted.
            row.key[0]
                = ~(quint64(asset.lastUpdated() ? asset.lastUpdated()->toMSecsSinceEpoch() : 0)
                    ^ (quint64(1) << 63));
            m_texts.emplace_back();
            break;
        case MapAssetSort::status:
            row.key[0] = statusLabelRank(asset.effectiveStatus(m_now));
            m_texts.emplace_back();
            break;
        case MapAssetSort::reference:
        case MapAssetSort::name:
        case MapAssetSort::site: {
            const HeldTextKey &key = heldTextKey(m_sort, asset);
            row.key = key.pack;
            row.next = key.next;
            row.keyWhole = key.whole;
            m_texts.emplace_back(key.text);
            break;
        }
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
        if (const int byKey = comparePacks(a.next, b.next); byKey != 0)
            return byKey;
        // A text that its packs hold whole, with packs equal to another's,
        // is the start of that other text: the empty text stands for it.
        if (!a.keyWhole || !b.keyWhole) {
            if (const int byKey = m_texts[a.index].compare(m_texts[b.index]); byKey != 0)
                return byKey;
        }
        if (const int byId = comparePacks(a.id, b.id); byId != 0)
            return byId;
        if (!a.idWhole || !b.idWhole)
            return QStringView(asset(a).id()).compare(asset(b).id());
        return 0;
    }

private:
    MapAssetSort m_sort;
    const QDateTime &m_now;
    std::vector<SortRow> m_rows;
    std::vector<const LiveMapAsset *> m_assets;
    // The texts of the keys that their packs do not hold whole, else empty.
    std::vector<QStringView> m_texts;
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
        // The record's data, not its id: asked for, the id would be made a
        // string that every record then holds.
        if (index + kSortPrefetchDistance < unsorted.size())
            unsorted[index + kSortPrefetchDistance].prefetch();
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
