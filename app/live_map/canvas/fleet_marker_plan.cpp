#include "app/live_map/canvas/fleet_marker_plan.h"

#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/asset_cluster.h"
#include "app/platform_data/live_map_status.h"
#include "app/platform_data/sort_text_prefix.h"
#include "toolkit/map/web_mercator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double kLabelWidth = 96;
constexpr double kLabelHeight = 22;
// How many records ahead a walk of a fleet asks for: a record's first read
// waits on memory far more than on its work.
constexpr qsizetype kPrefetchAhead = 8;

LatLng latLngOf(const LiveMapAsset &asset)
{
    const MapPosition position = *asset.mapPosition();
    return {position.latitude, position.longitude};
}

// The boxes placed so far, in cells of one label's size: a new box can only
// overlap boxes of the cells around its own. Each cell chains its boxes
// through one list, so that placing hundreds of labels allocates no list
// per cell.
class PlacedLabels
{
public:
    explicit PlacedLabels(qsizetype expected)
    {
        m_boxes.reserve(std::size_t(expected));
        m_lastInCell.reserve(expected);
    }

    bool overlaps(const QRectF &box) const
    {
        const Cell cell = cellOf(box.topLeft());
        for (int column = cell.column - 1; column <= cell.column + 1; ++column) {
            for (int row = cell.row - 1; row <= cell.row + 1; ++row) {
                for (qsizetype at = m_lastInCell.value(key({column, row}), -1); at >= 0;
                     at = m_boxes[std::size_t(at)].previousInCell) {
                    const QRectF &placed = m_boxes[std::size_t(at)].box;
                    // Boxes that only touch do not overlap.
                    if (box.left() < placed.right() && placed.left() < box.right()
                        && box.top() < placed.bottom() && placed.top() < box.bottom())
                        return true;
                }
            }
        }
        return false;
    }

    void add(const QRectF &box)
    {
        const qint64 cell = key(cellOf(box.topLeft()));
        m_boxes.push_back({box, m_lastInCell.value(cell, -1)});
        m_lastInCell.insert(cell, qsizetype(m_boxes.size()) - 1);
    }

private:
    struct Cell
    {
        int column;
        int row;
    };
    struct Placed
    {
        QRectF box;
        qsizetype previousInCell;
    };

    static Cell cellOf(QPointF point)
    {
        const auto index = [](double value, double size) {
            return int(std::clamp(std::floor(value / size), -1e6, 1e6));
        };
        return {index(point.x(), kLabelWidth), index(point.y(), kLabelHeight)};
    }
    static qint64 key(Cell cell) { return (qint64(cell.column) << 32) ^ quint32(cell.row); }

    std::vector<Placed> m_boxes;
    QHash<qint64, qsizetype> m_lastInCell;
};

int labelPriority(bool matters, const QString &colourName)
{
    if (matters)
        return 0;
    if (colourName.startsWith(u"red"_s) || mapColourNameFlashes(colourName))
        return 1;
    return 2;
}

void placeLabels(QList<FleetMarker> &markers, const FleetMarkerOptions &options)
{
    if (!options.labels)
        return;
    if (markers.size() < 3) {
        for (FleetMarker &marker : markers)
            marker.showLabel = !marker.isCluster();
        return;
    }
    struct Candidate
    {
        int priority;
        qsizetype index;
    };
    QList<Candidate> candidates;
    candidates.reserve(markers.size());
    for (qsizetype index = 0; index < markers.size(); ++index) {
        const FleetMarker &marker = markers[index];
        if (marker.isCluster())
            continue;
        candidates.append({labelPriority(marker.highlighted, marker.colours.first().name), index});
    }
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate &a, const Candidate &b) { return a.priority < b.priority; });
    PlacedLabels placed(candidates.size());
    for (const Candidate &candidate : std::as_const(candidates)) {
        FleetMarker &marker = markers[candidate.index];
        const QRectF box = fleetLabelBox(marker.viewPoint);
        if (candidate.priority != 0 && placed.overlaps(box))
            continue;
        marker.showLabel = true;
        placed.add(box);
    }
}

} // namespace

namespace {

// The view's projection of points at zoom 0, as the tree's pass reads it.
AssetClusterProjection viewProjection(const MapTransform &transform)
{
    const double scale = std::exp2(transform.camera().zoom);
    return AssetClusterProjection(transform.origin(), scale, WebMercator::kTileSize * scale,
                                  transform.viewSize().width() / 2);
}

FleetMarkerFacts factsOf(const LiveMapAsset &asset, const QDateTime &now, qint64 nowMs)
{
    const LatLng position = latLngOf(asset);
    FleetMarkerFacts facts {position, WebMercator::project(position, 0),
                            asset.effectiveStatus(now)};
    if (const std::optional<QDateTime> &updated = asset.lastUpdated()) {
        facts.fallbackFrom
            = updated->toMSecsSinceEpoch() + LiveMapAsset::kStatusFallbackAge.count();
        facts.fallenBack = nowMs >= facts.fallbackFrom;
    }
    return facts;
}

// Where makeMarkerList() tells what went where: each visible asset's place
// in the list, or -1 minus its place in `leftOut`.
struct MarkerPlaces
{
    QList<qsizetype> &placeOf;
    QList<LiveMapAsset> &leftOut;
};

qsizetype leftOutPlace(qsizetype placeOf)
{
    return -1 - placeOf;
}

// Whether `order` holds the ids of `at(0)` to `at(count - 1)`, in order.
template<class At> bool sameOrder(const FleetMarkerOrder &order, qsizetype count, At at)
{
    if (qsizetype(order.ends.size()) != count)
        return false;
    QByteArray scratch;
    qsizetype from = 0;
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype to = order.ends[std::size_t(index)];
        if (at(index).idUtf8(scratch) != QByteArrayView(order.ids).sliced(from, to - from))
            return false;
        from = to;
    }
    return true;
}

// The places of `at(0)` to `at(count - 1)` ordered by id, in `sorted`; and
// with `keep`, their ids as they came, read in the same visit.
template<class At>
void sortById(qsizetype count, At at, QList<qsizetype> &sorted, FleetMarkerOrder *keep)
{
    // By the ids' packed starts, laid out beside their places: the whole
    // ids only break ties, and each record lies elsewhere in memory.
    struct Key
    {
        quint64 high;
        quint64 low;
        bool whole;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(count));
    if (keep) {
        keep->ids.clear();
        keep->ends.clear();
        keep->ends.reserve(std::size_t(count));
    }
    QByteArray scratch;
    for (qsizetype index = 0; index < count; ++index) {
        // The id's first read waits on the record's data, then on its text.
        if (index + 2 * kPrefetchAhead < count)
            at(index + 2 * kPrefetchAhead).prefetch();
        if (index + kPrefetchAhead < count)
            at(index + kPrefetchAhead).prefetchTexts();
        const LiveMapAsset &asset = at(index);
        const SortTextPrefix &prefix = asset.idSortPrefix();
        keys.push_back({prefix.packed()[0], prefix.packed()[1], prefix.isWhole(), index});
        if (keep) {
            keep->ids.append(asset.idUtf8(scratch));
            keep->ends.push_back(keep->ids.size());
        }
    }
    if (keep)
        keep->ids.squeeze();
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        if (a.whole && b.whole)
            return false;
        return at(a.index).id() < at(b.index).id();
    });
    sorted.resize(count);
    for (std::size_t place = 0; place < keys.size(); ++place)
        sorted[qsizetype(place)] = keys[place].index;
}

// The marker list of `visible` and `followed`, and with `places` where each
// visible asset went.
QList<LiveMapAsset> makeMarkerList(const QList<LiveMapAsset> &visible,
                                   const std::optional<LiveMapAsset> &followed,
                                   FleetMarkerOrder *order, std::optional<MarkerPlaces> places)
{
    // The visible index of each asset of the list (-1 for the followed
    // asset): the records are copied once, in their order, since each copy
    // writes to a record that lies elsewhere in memory.
    std::vector<qsizetype> sources;
    sources.reserve(std::size_t(visible.size()) + 1);
    if (places) {
        places->placeOf.resize(visible.size());
        places->leftOut.clear();
    }
    const auto leaveOut = [&](qsizetype index) {
        if (!places)
            return;
        places->placeOf[index] = leftOutPlace(places->leftOut.size());
        places->leftOut.append(visible[index]);
    };
    bool followedSeen = false;
    for (qsizetype index = 0; index < visible.size(); ++index) {
        if (index + kPrefetchAhead < visible.size())
            visible[index + kPrefetchAhead].prefetch();
        const LiveMapAsset &asset = visible[index];
        const bool isFollowed = followed && asset.hasIdOf(*followed);
        // An own position is a map position: only the followed asset needs
        // to know of a located tag, which the first read of its beacons
        // finds.
        if (!asset.hasPosition()) {
            followedSeen = followedSeen || (isFollowed && asset.hasMapPosition());
            leaveOut(index);
            continue;
        }
        followedSeen = followedSeen || isFollowed;
        sources.push_back(index);
    }
    if (followed && !followedSeen && followed->hasPosition())
        sources.push_back(-1);
    const auto at = [&](qsizetype index) -> const LiveMapAsset & {
        const qsizetype source = sources[std::size_t(index)];
        return source >= 0 ? visible[source] : *followed;
    };
    const auto count = qsizetype(sources.size());
    QList<qsizetype> plain;
    QList<qsizetype> *sorted = order ? &order->sorted : &plain;
    if (!order || !sameOrder(*order, count, at))
        sortById(count, at, *sorted, order);
    QList<LiveMapAsset> ordered;
    ordered.reserve(count);
    for (qsizetype place = 0; place < sorted->size(); ++place) {
        // In id order, the records lie all over memory.
        if (place + kPrefetchAhead < sorted->size())
            at(sorted->at(place + kPrefetchAhead)).prefetch();
        const qsizetype index = sorted->at(place);
        ordered.append(at(index));
        if (places && sources[std::size_t(index)] >= 0)
            places->placeOf[sources[std::size_t(index)]] = place;
    }
    return ordered;
}

// Reads again the facts that `now` moved, and learns for how long they all
// hold.
void refreshFacts(FleetMarkerSource &source, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    FleetMarkerFactsSpan hold;
    for (qsizetype place = 0; place < source.facts.size(); ++place) {
        if (!source.facts.at(place).holdsAt(nowMs))
            source.facts[place] = factsOf(source.markerList.at(place), now, nowMs);
        hold.narrowTo(source.facts.at(place));
    }
    source.factsHold = hold;
}

// Brings `source` up to `visible` when it holds the same assets in the same
// places, comparing only the `changed` places when they are known; none,
// with nothing changed, when it does not.
std::optional<FleetMarkerSourceChange> updateInPlace(FleetMarkerSource &source,
                                                     const QList<LiveMapAsset> &visible,
                                                     const QDateTime &now,
                                                     const std::vector<qsizetype> *changed)
{
    if (!source.kept || source.placeOf.size() != visible.size()
        || source.facts.size() != source.markerList.size())
        return std::nullopt;
    // Read without detaching: the markers may still share the list.
    const QList<LiveMapAsset> &listed = source.markerList;
    const QList<LiveMapAsset> &leftOut = source.leftOut;
    std::vector<qsizetype> newer;
    // Known changed places hold the same assets: their ids need no reading,
    // which for a record a merge just made means a read of cold memory.
    const bool sameAssets = changed != nullptr;
    const auto compare = [&](qsizetype index) {
        const LiveMapAsset &asset = visible[index];
        const qsizetype place = source.placeOf[index];
        const LiveMapAsset &was = place >= 0 ? listed[place] : leftOut[leftOutPlace(place)];
        if (asset.sharesDataWith(was))
            return true;
        if (asset.hasPosition() != (place >= 0) || (!sameAssets && !asset.hasIdOf(was)))
            return false;
        newer.push_back(index);
        return true;
    };
    if (changed) {
        newer.reserve(changed->size());
        for (qsizetype index : *changed) {
            if (index < 0 || index >= visible.size() || !compare(index))
                return std::nullopt;
        }
    } else {
        for (qsizetype index = 0; index < visible.size(); ++index) {
            if (!compare(index))
                return std::nullopt;
        }
    }
    FleetMarkerSourceChange change;
    change.remade = false;
    change.placesKept = true;
    change.replaced.reserve(newer.size());
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (qsizetype index : newer) {
        const qsizetype place = source.placeOf[index];
        if (place < 0) {
            source.leftOut[leftOutPlace(place)] = visible[index];
            continue;
        }
        change.replaced.emplace_back(place, source.facts.at(place).world);
        source.markerList[place] = visible[index];
        source.facts[place] = factsOf(visible[index], now, nowMs);
        source.factsHold.narrowTo(source.facts.at(place));
    }
    // Time moves colours too: a status falls back once its report is old.
    if (!source.factsHold.holdsAt(nowMs)) {
        refreshFacts(source, now);
        change.remade = true;
    }
    return change;
}

// What a plan works in, kept from one plan to the next: a fleet-sized
// table made afresh at every plan costs its page faults each time.

std::optional<QRectF> cullingArea(qsizetype listSize, const MapTransform &transform)
{
    if (listSize <= kFleetCullingThreshold)
        return std::nullopt;
    return transform.paintArea(kFleetCullingMargin);
}

// The place of `id` in a marker list, which is ordered by id; -1 when it is
// not there.
qsizetype placeOfId(const QList<LiveMapAsset> &markerList, const QString &id)
{
    const auto found = std::lower_bound(
        markerList.cbegin(), markerList.cend(), id,
        [](const LiveMapAsset &asset, const QString &wanted) { return asset.id() < wanted; });
    if (found == markerList.cend() || found->id() != id)
        return -1;
    return qsizetype(found - markerList.cbegin());
}

// The places of the assets of the list that matter to `options`,
// ascending, each once.
void markMattering(const QList<LiveMapAsset> &markerList, const FleetMarkerOptions &options,
                   std::vector<qsizetype> &places)
{
    places.clear();
    const auto mark = [&](const QString &id) {
        if (const qsizetype place = placeOfId(markerList, id); place >= 0)
            places.push_back(place);
    };
    if (options.selectedId)
        mark(*options.selectedId);
    if (options.followedId)
        mark(*options.followedId);
    for (const QString &id : options.selectedIds)
        mark(id);
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
}

// The distinct colour names of a cluster's statuses, in the order the
// first asset of each showed, with how many show it.
void colourNamesOf(const AssetClusterTreeCluster &cluster,
                   QVarLengthArray<MapColourNameCount, 1> &colours)
{
    struct Named
    {
        const QString *name;
        int count;
        qsizetype first;
    };
    QVarLengthArray<Named, kAssetClusterKinds> named;
    for (int kind = 0; kind < kAssetClusterKinds; ++kind) {
        const int count = cluster.kindCounts[std::size_t(kind)];
        if (count == 0)
            continue;
        const qsizetype first = cluster.kindFirsts[std::size_t(kind)];
        const QString &name = liveMapStatusColour(LiveMapStatus(kind));
        auto found = std::find_if(named.begin(), named.end(),
                                  [&](const Named &each) { return *each.name == name; });
        if (found == named.end())
            named.append({&name, count, first});
        else {
            found->count += count;
            found->first = std::min(found->first, first);
        }
    }
    std::sort(named.begin(), named.end(),
              [](const Named &a, const Named &b) { return a.first < b.first; });
    // Written over the last plan's colours: most names stay, and a name
    // copied again costs its text's shared count twice.
    colours.resize(named.size());
    for (qsizetype index = 0; index < named.size(); ++index) {
        MapColourNameCount &colour = colours[index];
        if (!colour.name.isSharedWith(*named[index].name))
            colour.name = *named[index].name;
        colour.count = named[index].count;
    }
}

// What the tree's pass without grouping gives, from the facts alone: a
// marker of its own for each finite point the view keeps and for each of
// `singles` wherever it is, by place, in pieces whose order is `order`
// (place i at position i).
void cullByFacts(const FleetMarkerFactsList &facts, const AssetClusterProjection &projection,
                 const std::optional<QRectF> &viewport, std::span<const qsizetype> singles,
                 std::shared_ptr<const std::vector<std::uint32_t>> order,
                 AssetClusterTreePass &pass)
{
    pass.clusters.clear();
    if (!pass.pieces || pass.pieces.use_count() != 1)
        pass.pieces = std::make_shared<AssetClusterPieces>();
    pass.pieces->order = std::move(order);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> &stretches = pass.pieces->stretches;
    stretches.clear();
    // A copy of its own, so the edges are read once for the whole walk.
    const QRectF area = viewport.value_or(QRectF());
    auto single = singles.begin();
    for (qsizetype place = 0; place < facts.size(); ++place) {
        const bool isSingle = single != singles.end() && *single == place;
        single += isSingle ? 1 : 0;
        const FleetMarkerFacts &each = facts[place];
        if (!std::isfinite(each.world.x()) || !std::isfinite(each.world.y()))
            continue;
        const QPointF anchor = projection(each.world);
        if (!isSingle && viewport && !assetClusterViewportHolds(area, anchor))
            continue;
        const auto kind = std::min<std::uint8_t>(std::uint8_t(each.status), kAssetClusterKinds - 1);
        AssetClusterTreeCluster &cluster
            = pass.clusters.emplace_back(AssetClusterTreeCluster::single(place, anchor, kind));
        cluster.stretchesFrom = std::uint32_t(stretches.size());
        cluster.stretchesTo = cluster.stretchesFrom + 1;
        stretches.emplace_back(std::uint32_t(place), std::uint32_t(place) + 1);
    }
}

} // namespace

FleetMarkerFactsList fleetMarkerFacts(const QList<LiveMapAsset> &markerList, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    FleetMarkerFactsList facts;
    facts.reserve(markerList.size());
    for (qsizetype place = 0; place < markerList.size(); ++place) {
        if (place + kPrefetchAhead < markerList.size())
            markerList[place + kPrefetchAhead].prefetch();
        facts.append(factsOf(markerList[place], now, nowMs));
    }
    return facts;
}

FleetMarkerSourceChange updateFleetMarkerSource(FleetMarkerSource &source,
                                                const QList<LiveMapAsset> &visible,
                                                const std::optional<LiveMapAsset> &followed,
                                                const QDateTime &now,
                                                const std::vector<qsizetype> *changed)
{
    if (!followed) {
        if (std::optional<FleetMarkerSourceChange> change
            = updateInPlace(source, visible, now, changed))
            return std::move(*change);
    }
    std::optional<MarkerPlaces> places;
    if (!followed)
        places.emplace(MarkerPlaces {source.placeOf, source.leftOut});
    source.markerList = makeMarkerList(visible, followed, &source.order, places);
    source.facts = fleetMarkerFacts(source.markerList, now);
    refreshFacts(source, now);
    source.kept = !followed;
    if (followed) {
        source.placeOf.clear();
        source.leftOut.clear();
    }
    return {};
}

bool fleetMarkerPlanHolds(const FleetMarkerSource &source, const FleetMarkerSourceChange &change,
                          const MapTransform &transform, const FleetMarkerOptions &options)
{
    // Only a culling plan leaves assets out.
    if (change.remade || source.markerList.size() <= kFleetCullingThreshold)
        return false;
    const QRectF viewport = transform.paintArea(kFleetCullingMargin);
    for (const auto &[place, was] : change.replaced) {
        if (assetClusterViewportHolds(viewport, transform.worldToView(was))
            || assetClusterViewportHolds(viewport,
                                         transform.worldToView(source.facts.at(place).world))
            || options.matters(source.markerList.at(place).id()))
            return false;
    }
    return true;
}

QString FleetMarker::key() const
{
    return (isCluster() ? u"cluster-"_s : u"asset-"_s) + first().id();
}

FleetMarker FleetMarker::of(const QList<LiveMapAsset> &assets)
{
    auto order = std::make_shared<std::vector<std::uint32_t>>(std::size_t(assets.size()));
    std::iota(order->begin(), order->end(), std::uint32_t(0));
    auto pieces = std::make_shared<AssetClusterPieces>();
    pieces->order = std::move(order);
    pieces->stretches.emplace_back(0, std::uint32_t(assets.size()));
    FleetMarker marker;
    marker.list = assets;
    marker.members = FleetMarkerMembers(std::move(pieces), 0, 1, assets.size(), 0);
    return marker;
}

QList<LiveMapAsset> FleetMarker::assets() const
{
    QList<LiveMapAsset> chosen;
    chosen.reserve(members.size());
    for (qsizetype index : members.places())
        chosen.append(list[index]);
    return chosen;
}

std::vector<qsizetype> FleetMarkerMembers::places() const
{
    if (!m_pieces)
        return {};
    AssetClusterTreeCluster stretches;
    stretches.size = int(m_count);
    stretches.stretchesFrom = m_from;
    stretches.stretchesTo = m_to;
    return stretches.places(*m_pieces);
}

QSizeF FleetMarker::boxSize(bool arrows) const
{
    if (isCluster()) {
        const double side = mapClusterMarkerSize(int(count()));
        return {side, side};
    }
    return {kMapAssetMarkerWidth, arrows ? kMapAssetMarkerHeightWithArrow : kMapAssetMarkerHeight};
}

QList<LiveMapAsset> fleetMarkerList(const QList<LiveMapAsset> &visible,
                                    const std::optional<LiveMapAsset> &followed,
                                    FleetMarkerOrder *order)
{
    return makeMarkerList(visible, followed, order, std::nullopt);
}

void FleetMarkerIndex::sourceChanged(const FleetMarkerSourceChange &change)
{
    m_fleetChanged = true;
    if (!change.placesKept) {
        m_built = false;
        m_pending.clear();
        return;
    }
    // A list yet to be filed is filed as it is by then.
    if (!m_built)
        return;
    m_statusesMoved = m_statusesMoved || change.remade;
    for (const auto &[place, was] : change.replaced)
        m_pending.push_back(place);
    if (qsizetype(m_pending.size()) > m_tree.size() / 4) {
        m_built = false;
        m_pending.clear();
        m_statusesMoved = false;
    }
}

bool FleetMarkerIndex::cullsWithoutTree() const
{
    return m_fleetChanged && (!m_built || !m_pending.empty() || m_statusesMoved);
}

std::shared_ptr<const std::vector<std::uint32_t>> FleetMarkerIndex::placeOrder(qsizetype size)
{
    if (!m_placeOrder || qsizetype(m_placeOrder->size()) != size) {
        auto order = std::make_shared<std::vector<std::uint32_t>>(std::size_t(size));
        std::iota(order->begin(), order->end(), std::uint32_t(0));
        m_placeOrder = std::move(order);
    }
    return m_placeOrder;
}

AssetClusterTree &FleetMarkerIndex::tree(const FleetMarkerFactsList &facts)
{
    if (m_built && m_tree.size() == facts.size()) {
        for (qsizetype place : m_pending)
            m_tree.update(place, facts.at(place).world, std::uint8_t(facts.at(place).status));
        for (qsizetype place = 0; m_statusesMoved && place < facts.size(); ++place) {
            const auto status = std::uint8_t(facts.at(place).status);
            if (m_tree.kind(place) != status)
                m_tree.update(place, facts.at(place).world, status);
        }
    }
    m_pending.clear();
    m_statusesMoved = false;
    if (m_built && m_tree.size() == facts.size() && !m_tree.wantsBuilding())
        return m_tree;
    std::vector<QPointF> points;
    std::vector<std::uint8_t> statuses;
    points.reserve(std::size_t(facts.size()));
    statuses.reserve(std::size_t(facts.size()));
    for (const FleetMarkerFacts &each : facts) {
        points.push_back(each.world);
        statuses.push_back(std::uint8_t(each.status));
    }
    m_tree.build(points, statuses);
    m_built = true;
    return m_tree;
}

QList<FleetMarker> planFleetMarkers(const QList<LiveMapAsset> &markerList,
                                    const FleetMarkerFactsList &facts,
                                    const MapTransform &transform,
                                    const FleetMarkerOptions &options, FleetMarkerIndex *index,
                                    QList<FleetMarker> recycled)
{
    // Facts made for another list are made anew rather than misread.
    const bool ownFacts = facts.size() == markerList.size();
    const FleetMarkerFactsList &known
        = ownFacts ? facts : fleetMarkerFacts(markerList, QDateTime::currentDateTimeUtc());
    FleetMarkerIndex fresh;
    FleetMarkerIndex &filed = ownFacts && index ? *index : fresh;
    static thread_local std::vector<qsizetype> mattering;
    markMattering(markerList, options, mattering);
    // The markers let go of the pieces they share before the pass, which
    // then makes its pieces in the same storage.
    QList<FleetMarker> markers = std::move(recycled);
    for (FleetMarker &marker : markers)
        marker.members = {};
    const bool clustering = options.clustering && transform.camera().zoom <= kFleetGroupingMaxZoom;
    AssetClusterTreePass &pass = filed.pass();
    const AssetClusterProjection projection = viewProjection(transform);
    const std::optional<QRectF> viewport = cullingArea(markerList.size(), transform);
    if (!clustering && filed.cullsWithoutTree())
        cullByFacts(known, projection, viewport, mattering, filed.placeOrder(known.size()), pass);
    else
        pass = filed.tree(known).cluster(projection, clustering, viewport, mattering,
                                         std::move(pass));
    filed.planned();
    const std::shared_ptr<const AssetClusterPieces> pieces = pass.pieces;
    markers.resize(qsizetype(pass.clusters.size()));
    for (std::size_t index = 0; index < pass.clusters.size(); ++index) {
        const AssetClusterTreeCluster &cluster = pass.clusters[index];
        // Each marker is made over the one of the last plan in its place:
        // its colours keep their storage.
        FleetMarker &marker = markers[qsizetype(index)];
        if (!marker.list.isSharedWith(markerList))
            marker.list = markerList;
        marker.highlighted = false;
        marker.showLabel = false;
        marker.showArrow = false;
        marker.members = FleetMarkerMembers(pieces, cluster.stretchesFrom, cluster.stretchesTo,
                                            cluster.size, cluster.first);
        colourNamesOf(cluster, marker.colours);
        if (marker.isCluster()) {
            marker.viewPoint = cluster.centre;
            marker.position = transform.toLatLng(marker.viewPoint);
            continue;
        }
        const qsizetype place = cluster.first;
        marker.viewPoint = cluster.anchor;
        marker.position = known[place].position;
        marker.highlighted = std::binary_search(mattering.cbegin(), mattering.cend(), place);
        marker.showArrow = options.arrows && mapAssetArrowHeading(marker.first()).has_value();
    }
    placeLabels(markers, options);
    return markers;
}

QRectF fleetLabelBox(const QPointF &point)
{
    return QRectF(point.x() - kLabelWidth / 2, point.y() - 33, kLabelWidth, kLabelHeight);
}
