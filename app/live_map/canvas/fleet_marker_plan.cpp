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
#include <numeric>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr double kLabelWidth = 96;
constexpr double kLabelHeight = 22;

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

// MapTransform::worldToView() inlined, to the bit: a plan projects every
// asset of the fleet on every camera move, and the call and its rounding cost
// more than the rest of culling. A point well within the copy of the world
// in the middle of the view needs no rounding, which would give zero.
class ViewProjection
{
public:
    explicit ViewProjection(const MapTransform &transform)
        : m_origin(transform.origin())
        , m_scale(std::exp2(transform.camera().zoom))
        , m_world(WebMercator::kTileSize * m_scale)
        , m_middle(transform.viewSize().width() / 2)
    { }

    QPointF operator()(const QPointF &zoomZeroPixel) const
    {
        QPointF view = zoomZeroPixel * m_scale - m_origin;
        const double fromMiddle = view.x() - m_middle;
        if (!(std::abs(fromMiddle) < m_world / 4))
            view.rx() -= std::round(fromMiddle / m_world) * m_world;
        return view;
    }

private:
    QPointF m_origin;
    double m_scale;
    double m_world;
    double m_middle;
};

FleetMarkerFacts factsOf(const LiveMapAsset &asset, const QDateTime &now, qint64 nowMs)
{
    const LatLng position = latLngOf(asset);
    FleetMarkerFacts facts {position, WebMercator::project(position, 0),
                            mapAssetColourName(asset, now)};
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

// The marker list of `visible` and `followed`, and with `places` where each
// visible asset went.
QList<LiveMapAsset> makeMarkerList(const QList<LiveMapAsset> &visible,
                                   const std::optional<LiveMapAsset> &followed,
                                   FleetMarkerOrder *order, std::optional<MarkerPlaces> places)
{
    QList<LiveMapAsset> list;
    list.reserve(visible.size() + 1);
    // The visible index of each entry of `list` (-1 for the followed asset).
    QList<qsizetype> sources;
    if (places) {
        places->placeOf.resize(visible.size());
        places->leftOut.clear();
        sources.reserve(visible.size() + 1);
    }
    const auto leaveOut = [&](qsizetype index) {
        if (!places)
            return;
        places->placeOf[index] = leftOutPlace(places->leftOut.size());
        places->leftOut.append(visible[index]);
    };
    bool followedSeen = false;
    for (qsizetype index = 0; index < visible.size(); ++index) {
        const LiveMapAsset &asset = visible[index];
        if (!asset.hasMapPosition()) {
            leaveOut(index);
            continue;
        }
        if (followed && asset.id() == followed->id())
            followedSeen = true;
        if (!asset.hasPosition()) {
            leaveOut(index);
            continue;
        }
        list.append(asset);
        if (places)
            sources.append(index);
    }
    if (followed && !followedSeen && followed->hasMapPosition() && followed->hasPosition()) {
        list.append(*followed);
        if (places)
            sources.append(-1);
    }
    const auto byId = [](const LiveMapAsset &a, const LiveMapAsset &b) { return a.id() < b.id(); };
    QList<qsizetype> plain;
    QList<qsizetype> *sorted = order ? &order->sorted : &plain;
    const bool same = order && order->ids.size() == list.size()
        && std::equal(list.cbegin(), list.cend(), order->ids.cbegin(),
                      [](const LiveMapAsset &asset, const QString &id) {
                          return asset.id() == id;
                      });
    if (!same) {
        if (order) {
            order->ids.clear();
            order->ids.reserve(list.size());
            for (const LiveMapAsset &asset : std::as_const(list))
                order->ids.append(asset.id());
        }
        // By the ids' packed starts, laid out beside their places: the whole
        // ids only break ties, and each record lies elsewhere in memory.
        struct Key
        {
            std::array<quint64, 2> packed;
            bool whole;
            qsizetype index;
        };
        std::vector<Key> keys;
        keys.reserve(std::size_t(list.size()));
        for (qsizetype index = 0; index < list.size(); ++index) {
            const SortTextPrefix &prefix = list[index].idSortPrefix();
            keys.push_back({prefix.packed(), prefix.isWhole(), index});
        }
        std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
            if (a.packed != b.packed)
                return a.packed < b.packed;
            if (a.whole && b.whole)
                return false;
            return byId(list[a.index], list[b.index]);
        });
        sorted->resize(list.size());
        for (std::size_t place = 0; place < keys.size(); ++place)
            (*sorted)[qsizetype(place)] = keys[place].index;
    }
    QList<LiveMapAsset> ordered;
    ordered.reserve(list.size());
    for (qsizetype place = 0; place < sorted->size(); ++place) {
        const qsizetype index = sorted->at(place);
        ordered.append(list[index]);
        if (places && sources[index] >= 0)
            places->placeOf[sources[index]] = place;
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
        const bool shown = asset.hasMapPosition() && asset.hasPosition();
        if (shown != (place >= 0) || (!sameAssets && asset.id() != was.id()))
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
struct PlanScratch
{
    std::vector<qsizetype> places;
    std::vector<QPointF> points;
    std::vector<std::uint8_t> single;
    std::vector<const QString *> names;
    // The text of each name, compared before the name is read: the names
    // lie in the facts, which the pass has long left the cache by then.
    std::vector<const QChar *> nameTexts;
    std::vector<std::uint8_t> matters;
    std::vector<qsizetype> mattering;
    // Where each marker's next member goes in the plan's member array.
    std::vector<qsizetype> memberFrom;
    AssetClusterMembership membership;
};

// Not inlined: inlined, the compiler may look the thread's copy up again
// at every use inside the plan's loops.
[[gnu::noinline]] PlanScratch &planScratch()
{
    static thread_local PlanScratch scratch;
    return scratch;
}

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

// 1 for each asset of the list that matters to `options`, else 0, and
// their places, ascending.
void markMattering(const QList<LiveMapAsset> &markerList, const FleetMarkerOptions &options,
                   std::vector<std::uint8_t> &matters, std::vector<qsizetype> &places)
{
    matters.assign(std::size_t(markerList.size()), 0);
    places.clear();
    const auto mark = [&](const QString &id) {
        const qsizetype place = placeOfId(markerList, id);
        if (place < 0 || matters[std::size_t(place)])
            return;
        matters[std::size_t(place)] = 1;
        places.push_back(place);
    };
    if (options.selectedId)
        mark(*options.selectedId);
    if (options.followedId)
        mark(*options.followedId);
    for (const QString &id : options.selectedIds)
        mark(id);
    std::sort(places.begin(), places.end());
}

} // namespace

FleetMarkerFactsList fleetMarkerFacts(const QList<LiveMapAsset> &markerList, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    FleetMarkerFactsList facts;
    facts.reserve(markerList.size());
    for (const LiveMapAsset &asset : markerList)
        facts.append(factsOf(asset, now, nowMs));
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
    auto places = std::make_shared<std::vector<qsizetype>>(std::size_t(assets.size()));
    std::iota(places->begin(), places->end(), qsizetype(0));
    FleetMarker marker;
    marker.list = assets;
    marker.members = FleetMarkerMembers(std::move(places), 0, assets.size());
    return marker;
}

QList<LiveMapAsset> FleetMarker::assets() const
{
    QList<LiveMapAsset> chosen;
    chosen.reserve(members.size());
    for (qsizetype index : members)
        chosen.append(list[index]);
    return chosen;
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

void FleetMarkerViewPlaces::sourceChanged(const FleetMarkerSourceChange &change)
{
    if (!change.placesKept) {
        m_current = false;
        m_filing = Filing::None;
        return;
    }
    if (change.remade)
        m_current = false;
    for (const auto &[place, was] : change.replaced) {
        if (m_current)
            m_pending.push_back(place);
        if (m_filing != Filing::Done || std::size_t(place) >= m_stale.size()
            || m_stale[std::size_t(place)])
            continue;
        m_stale[std::size_t(place)] = 1;
        m_unfiled.push_back(place);
    }
    // Past a share of the fleet, filing again costs less than looking at
    // every stale place on each find.
    if (m_filing == Filing::Done && qsizetype(m_unfiled.size()) * 8 > m_filedCount)
        m_filing = Filing::Wanted;
}

const std::vector<qsizetype> &FleetMarkerViewPlaces::places(const FleetMarkerFactsList &facts,
                                                            const MapTransform &transform)
{
    if (!m_current || m_camera != transform.camera() || m_size != transform.viewSize()
        || m_count != facts.size()) {
        findAll(facts, transform);
        return m_places;
    }
    const std::optional<QRectF> area = cullingArea(facts.size(), transform);
    if (!area) {
        m_pending.clear();
        return m_places;
    }
    std::sort(m_pending.begin(), m_pending.end());
    m_pending.erase(std::unique(m_pending.begin(), m_pending.end()), m_pending.end());
    for (qsizetype place : m_pending) {
        const bool inside
            = assetClusterViewportHolds(*area, transform.worldToView(facts.at(place).world));
        const auto at = std::lower_bound(m_places.begin(), m_places.end(), place);
        const bool listed = at != m_places.end() && *at == place;
        if (inside && !listed)
            m_places.insert(at, place);
        else if (!inside && listed)
            m_places.erase(at);
    }
    m_pending.clear();
    return m_places;
}

namespace {

// Squares of the world at zoom 0 per side: at zoom 12 one is 256 view pixels
// wide, so that a view close in covers a few.
constexpr std::uint32_t kWorldSquares = 4096;
constexpr double kSquareSize = WebMercator::kTileSize / kWorldSquares;

bool insideWorld(QPointF world)
{
    return world.x() >= 0 && world.x() < WebMercator::kTileSize && world.y() >= 0
        && world.y() < WebMercator::kTileSize;
}

std::uint32_t squareIndex(double coordinate)
{
    return std::uint32_t(
        std::clamp(std::floor(coordinate / kSquareSize), 0.0, double(kWorldSquares - 1)));
}

} // namespace

void FleetMarkerViewPlaces::findAll(const FleetMarkerFactsList &facts,
                                    const MapTransform &transform)
{
    m_current = true;
    m_camera = transform.camera();
    m_size = transform.viewSize();
    m_count = facts.size();
    m_pending.clear();
    m_places.clear();
    const std::optional<QRectF> area = cullingArea(facts.size(), transform);
    if (!area) {
        m_places.resize(std::size_t(facts.size()));
        std::iota(m_places.begin(), m_places.end(), qsizetype(0));
        return;
    }
    if (m_filing == Filing::Done && m_filedCount != facts.size())
        m_filing = Filing::None;
    if (m_filing == Filing::Wanted)
        fileAll(facts);
    if (m_filing == Filing::Done && findFiled(facts, transform, *area))
        return;
    if (m_filing == Filing::None) {
        m_filing = Filing::Wanted;
        m_filedCount = facts.size();
    }
    const ViewProjection toView(transform);
    for (qsizetype place = 0; place < facts.size(); ++place) {
        if (assetClusterViewportHolds(*area, toView(facts[place].world)))
            m_places.push_back(place);
    }
}

void FleetMarkerViewPlaces::fileAll(const FleetMarkerFactsList &facts)
{
    m_filing = Filing::Done;
    m_filedCount = facts.size();
    m_filed.clear();
    m_unfiled.clear();
    m_stale.assign(std::size_t(facts.size()), 0);
    // By row, then by column: two stable passes of a counting sort.
    std::vector<Filed> byColumn;
    byColumn.reserve(std::size_t(facts.size()));
    for (qsizetype place = 0; place < facts.size(); ++place) {
        const QPointF world = facts[place].world;
        if (!insideWorld(world)) {
            m_unfiled.push_back(place);
            continue;
        }
        byColumn.push_back({world, squareIndex(world.y()) * kWorldSquares + squareIndex(world.x()),
                            std::uint32_t(place)});
    }
    std::vector<std::uint32_t> starts(kWorldSquares + 1);
    const auto sortBy = [&](std::vector<Filed> &from, std::vector<Filed> &to, auto digit) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const Filed &filed : from)
            ++starts[digit(filed.square) + 1];
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        to.resize(from.size());
        for (const Filed &filed : from)
            to[starts[digit(filed.square)]++] = filed;
    };
    std::vector<Filed> byRow;
    sortBy(byColumn, byRow, [](std::uint32_t square) { return square % kWorldSquares; });
    sortBy(byRow, m_filed, [](std::uint32_t square) { return square / kWorldSquares; });
}

bool FleetMarkerViewPlaces::findFiled(const FleetMarkerFactsList &facts,
                                      const MapTransform &transform, const QRectF &area)
{
    // The area at zoom 0. Copies of the world beside this one can only show
    // in a view that reaches past its edges, which is read whole.
    const double scale = std::exp2(transform.camera().zoom);
    const QPointF origin = transform.origin();
    const QRectF world((area.topLeft() + origin) / scale, area.size() / scale);
    if (!(world.left() >= 0 && world.right() <= WebMercator::kTileSize))
        return false;
    m_found.assign((std::size_t(facts.size()) + 63) / 64, 0);
    const ViewProjection toView(transform);
    const auto found = [&](qsizetype place) {
        m_found[std::size_t(place) / 64] |= std::uint64_t(1) << (std::size_t(place) % 64);
    };
    // A square more on each side, against rounding at the edges.
    const std::uint32_t left = squareIndex(world.left() - kSquareSize);
    const std::uint32_t right = squareIndex(world.right() + kSquareSize);
    const std::uint32_t top = squareIndex(world.top() - kSquareSize);
    const std::uint32_t bottom = squareIndex(world.bottom() + kSquareSize);
    const auto bySquare
        = [](const Filed &filed, std::uint32_t square) { return filed.square < square; };
    for (std::uint32_t row = top; row <= bottom; ++row) {
        auto at = std::lower_bound(m_filed.cbegin(), m_filed.cend(), row * kWorldSquares + left,
                                   bySquare);
        const std::uint32_t last = row * kWorldSquares + right;
        for (; at != m_filed.cend() && at->square <= last; ++at) {
            if (!m_stale[at->place] && assetClusterViewportHolds(area, toView(at->world)))
                found(at->place);
        }
    }
    for (qsizetype place : m_unfiled) {
        if (assetClusterViewportHolds(area, toView(facts[place].world)))
            found(place);
    }
    for (std::size_t word = 0; word < m_found.size(); ++word) {
        for (std::uint64_t bits = m_found[word]; bits != 0; bits &= bits - 1)
            m_places.push_back(qsizetype(word * 64 + std::size_t(std::countr_zero(bits))));
    }
    return true;
}

QList<FleetMarker> planFleetMarkers(const QList<LiveMapAsset> &markerList,
                                    const FleetMarkerFactsList &facts,
                                    const MapTransform &transform,
                                    const FleetMarkerOptions &options, FleetMarkerViewPlaces *view,
                                    QList<FleetMarker> recycled)
{
    // Facts made for another list are made anew rather than misread.
    const bool ownFacts = facts.size() == markerList.size();
    const FleetMarkerFactsList &known
        = ownFacts ? facts : fleetMarkerFacts(markerList, QDateTime::currentDateTimeUtc());
    // The pass reads the points and flags laid out here, not the records:
    // each record lies elsewhere in memory, and reading thousands of them
    // at every plan costs more than the pass itself. It reads the places
    // culling keeps and the assets that matter, which it never culls, in
    // the list's order.
    PlanScratch &scratch = planScratch();
    markMattering(markerList, options, scratch.matters, scratch.mattering);
    FleetMarkerViewPlaces fresh;
    const std::vector<qsizetype> &inView
        = (ownFacts && view ? *view : fresh).places(known, transform);
    std::vector<qsizetype> &places = scratch.places;
    places.clear();
    std::set_union(inView.cbegin(), inView.cend(), scratch.mattering.cbegin(),
                   scratch.mattering.cend(), std::back_inserter(places));
    scratch.points.resize(places.size());
    scratch.single.resize(places.size());
    scratch.names.resize(places.size());
    scratch.nameTexts.resize(places.size());
    const ViewProjection toView(transform);
    // Close in, the places are scattered over the facts: each is asked for
    // a few places ahead.
    constexpr std::size_t kAhead = 8;
    for (std::size_t at = 0; at < places.size(); ++at) {
        if (at + kAhead < places.size())
            __builtin_prefetch(&known[places[at + kAhead]]);
        const FleetMarkerFacts &facts = known[places[at]];
        scratch.points[at] = toView(facts.world);
        scratch.single[at] = scratch.matters[std::size_t(places[at])];
        scratch.names[at] = &facts.colourName;
        scratch.nameTexts[at] = facts.colourName.constData();
    }
    const bool clustering = options.clustering && transform.camera().zoom <= kFleetGroupingMaxZoom;
    AssetClusterMembership membership = clusterPointIndices(
        scratch.points, scratch.single, clustering, cullingArea(markerList.size(), transform),
        std::move(scratch.membership));

    // The members of all markers go into one array, cluster after cluster,
    // each in list order: the array of the plan replaced, when no one else
    // holds it any more.
    std::shared_ptr<std::vector<qsizetype>> members
        = recycled.isEmpty() ? nullptr : recycled.first().members.storage();
    QList<FleetMarker> markers = std::move(recycled);
    markers.clear();
    if (!members || members.use_count() != 1)
        members = std::make_shared<std::vector<qsizetype>>();
    const std::size_t clusterCount = membership.clusters.size();
    std::vector<qsizetype> &next = scratch.memberFrom;
    next.resize(clusterCount);
    qsizetype total = 0;
    for (std::size_t index = 0; index < clusterCount; ++index) {
        next[index] = total;
        total += membership.clusters[index].size;
    }
    members->resize(std::size_t(total));
    markers.resize(qsizetype(clusterCount));
    for (std::size_t index = 0; index < clusterCount; ++index) {
        FleetMarker &marker = markers[qsizetype(index)];
        marker.list = markerList;
        marker.members = FleetMarkerMembers(members, next[index], membership.clusters[index].size);
    }
    qsizetype *memberPlaces = members->data();
    FleetMarker *planned = markers.data();
    for (std::size_t at = 0; at < places.size(); ++at) {
        const int cluster = membership.clusterOf[at];
        if (cluster < 0)
            continue;
        const qsizetype place = places[at];
        memberPlaces[next[std::size_t(cluster)]++] = place;
        // Names of the status table share their text, so most compare by
        // address; a fleet names a handful.
        const QChar *text = scratch.nameTexts[at];
        QVarLengthArray<MapColourNameCount, 1> &colours = planned[cluster].colours;
        auto found
            = std::find_if(colours.begin(), colours.end(), [&](const MapColourNameCount &each) {
                  return each.name.constData() == text;
              });
        if (found == colours.end()) {
            const QString &name = *scratch.names[at];
            found = std::find_if(colours.begin(), colours.end(),
                                 [&](const MapColourNameCount &each) { return each.name == name; });
        }
        if (found == colours.end())
            colours.append({*scratch.names[at], 1});
        else
            ++found->count;
    }
    for (qsizetype index = 0; index < markers.size(); ++index) {
        FleetMarker &marker = markers[index];
        const AssetClusterMembership::Cluster &cluster = membership.clusters[std::size_t(index)];
        if (marker.isCluster()) {
            marker.viewPoint = cluster.centre;
            marker.position = transform.toLatLng(marker.viewPoint);
            continue;
        }
        const qsizetype place = marker.members.first();
        marker.viewPoint = cluster.anchor;
        marker.position = known[place].position;
        marker.highlighted = scratch.matters[std::size_t(place)] != 0;
        marker.showArrow = options.arrows && mapAssetArrowHeading(marker.first()).has_value();
    }
    scratch.membership = std::move(membership);
    placeLabels(markers, options);
    return markers;
}

QRectF fleetLabelBox(const QPointF &point)
{
    return QRectF(point.x() - kLabelWidth / 2, point.y() - 33, kLabelWidth, kLabelHeight);
}
