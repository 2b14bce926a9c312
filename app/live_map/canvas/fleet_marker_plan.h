#pragma once

#include "app/map_engines/map_marker_style.h"
#include "app/platform_data/asset_cluster_tree.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_status.h"
#include "toolkit/map/lat_lng.h"
#include "toolkit/map/map_transform.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Which assets the live map draws as markers, grouped and culled for one
// camera, and which of them show their name label: the fleet marker layer's
// decisions, without widgets.

// The marker layer's switches and the assets that matter.
struct FleetMarkerOptions
{
    bool labels = true;
    bool arrows = false;
    bool clustering = true;
    std::optional<QString> followedId;
    std::optional<QString> selectedId;
    QSet<QString> selectedIds;

    bool matters(const QString &id) const
    {
        return id == selectedId || id == followedId || selectedIds.contains(id);
    }
};

// What the layer knows of one asset between fleet changes, so that a camera
// move needs no JSON: its position projected at zoom 0 and the status it
// shows.
struct FleetMarkerFacts
{
    LatLng position;
    QPointF world;
    LiveMapStatus status = LiveMapStatus::unknown;
    // The status holds while the asset's last report stays on the same side
    // of its status's fall-back age as when the status was read: from
    // `fallbackFrom` (ms since the epoch) on, the status may fall back.
    // Beside the status, so that the facts of a fleet take no padding.
    bool fallenBack = false;
    qint64 fallbackFrom = std::numeric_limits<qint64>::max();

    const QString &colourName() const { return liveMapStatusColour(status); }
    bool holdsAt(qint64 nowMs) const { return (nowMs >= fallbackFrom) == fallenBack; }
};

// One per asset of the marker list, in the same order.
using FleetMarkerFactsList = QList<FleetMarkerFacts>;

// The instants at which every fact of a list holds, from `from` (inside)
// to `until` (outside), or narrower: a clock inside it needs no colour read
// again, and the list need not be walked to learn so.
struct FleetMarkerFactsSpan
{
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 until = std::numeric_limits<qint64>::max();

    void narrowTo(const FleetMarkerFacts &facts)
    {
        if (facts.fallenBack)
            from = std::max(from, facts.fallbackFrom);
        else
            until = std::min(until, facts.fallbackFrom);
    }
    bool holdsAt(qint64 nowMs) const { return from <= nowMs && nowMs < until; }
};

FleetMarkerFactsList fleetMarkerFacts(const QList<LiveMapAsset> &markerList, const QDateTime &now);

// The places of one marker's assets in its plan's marker list: stretches
// of the pieces that all the markers of a plan share, so that a cluster of
// thousands costs a few stretches, not a number per asset.
class FleetMarkerMembers
{
public:
    FleetMarkerMembers() = default;
    FleetMarkerMembers(std::shared_ptr<const AssetClusterPieces> pieces, std::uint32_t from,
                       std::uint32_t to, qsizetype count, qsizetype first)
        : m_pieces(std::move(pieces))
        , m_from(from)
        , m_to(to)
        , m_count(count)
        , m_first(first)
    { }

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    qsizetype first() const { return m_first; }
    // The places in clustering order (ascending), gathered on each call.
    std::vector<qsizetype> places() const;

private:
    std::shared_ptr<const AssetClusterPieces> m_pieces;
    std::uint32_t m_from = 0;
    std::uint32_t m_to = 0;
    qsizetype m_count = 0;
    qsizetype m_first = 0;
};

// One marker: a single asset, or a cluster of two or more.
struct FleetMarker
{
    // The marker list the plan was made from (shared, not copied) and the
    // places of this marker's assets in it.
    QList<LiveMapAsset> list;
    FleetMarkerMembers members;
    // The distinct colour names of its assets in first-seen order, each with
    // how many show it: one for a single asset.
    QVarLengthArray<MapColourNameCount, 1> colours;
    // The asset's map position, or the position under the cluster's mean
    // screen point.
    LatLng position;
    QPointF viewPoint;
    bool highlighted = false;
    bool showLabel = false;
    bool showArrow = false;

    // A marker of exactly `assets`, for callers without a plan.
    static FleetMarker of(const QList<LiveMapAsset> &assets);

    qsizetype count() const { return members.size(); }
    const LiveMapAsset &first() const { return list[members.first()]; }
    // The marker's assets in clustering order.
    QList<LiveMapAsset> assets() const;
    bool isCluster() const { return members.size() > 1; }
    // "asset-<id>" or "cluster-<first id>".
    QString key() const;
    // The box that takes the marker's taps, centred on its point.
    QSizeF boxSize(bool arrows) const;
};

// Culling starts above this many markers.
inline constexpr int kFleetCullingThreshold = 40;
inline constexpr double kFleetCullingMargin = 96;
// Assets group at this zoom and below.
inline constexpr double kFleetGroupingMaxZoom = 14;

// The id order of the last marker list: the assets' ids as they came, as
// UTF-8 one after another with where each ends (a string of its own for
// every id of a fleet took more than the records' own bytes), and where each
// went.
struct FleetMarkerOrder
{
    QByteArray ids;
    std::vector<qsizetype> ends;
    QList<qsizetype> sorted;
};

// The marker list: the visible assets with a map position (plus the followed
// asset when it has one and is not among them), keeping only those with an
// own GPS position, ordered by asset id as plain text. With `order`, the
// order of the last call is reused while the same assets come in the same
// order (a live update replaces assets in place), so a fleet is sorted once.
QList<LiveMapAsset> fleetMarkerList(const QList<LiveMapAsset> &visible,
                                    const std::optional<LiveMapAsset> &followed,
                                    FleetMarkerOrder *order = nullptr);

// The marker list and its facts, kept from one fleet change to the next: a
// live update replaces a few records of thousands, and only those are read
// again.
struct FleetMarkerSource
{
    QList<LiveMapAsset> markerList;
    FleetMarkerFactsList facts;
    // Where each visible asset went: its place in the marker list, or, for
    // one left out, -1 minus its place in `leftOut`. Between them the two
    // lists hold every visible record they were made from, so that a record
    // merged into since has data of its own; the visible list itself is not
    // held, since its owner changes it in place and a held copy would make
    // the owner copy it whole. `kept` when they were made without a
    // followed asset, so that the next list may start from them.
    QList<qsizetype> placeOf;
    QList<LiveMapAsset> leftOut;
    FleetMarkerFactsSpan factsHold;
    bool kept = false;
    FleetMarkerOrder order;
};

// What updateFleetMarkerSource() changed.
struct FleetMarkerSourceChange
{
    // The marker list was made anew, or time moved colours: any marker may
    // differ.
    bool remade = true;
    // Otherwise, or when only time moved colours, the places of the marker
    // list that took newer records, each with the point (at zoom 0) it had
    // before.
    std::vector<std::pair<qsizetype, QPointF>> replaced;
    // The list holds the same assets in the same places, and only the
    // replaced ones may have moved.
    bool placesKept = false;
};

// Makes `source` what fleetMarkerList() with its order and fleetMarkerFacts()
// give for `visible`, `followed` and `now`. While the same assets come in the
// same order without a followed asset, only the records that changed and the
// colours that `now` moved are made again; the marker list then changes in
// place, so its holders should let it go first. `changed`, when known, are
// the places of `visible` whose records may differ from the last call's,
// which came with the same assets in the same places: only those are
// compared, and their ids are taken as they were.
FleetMarkerSourceChange updateFleetMarkerSource(FleetMarkerSource &source,
                                                const QList<LiveMapAsset> &visible,
                                                const std::optional<LiveMapAsset> &followed,
                                                const QDateTime &now,
                                                const std::vector<qsizetype> *changed = nullptr);

// The points of a marker list filed in a tree for the plans of one list
// (see AssetClusterTree), kept from one plan to the next: a live update
// moves the points it replaced, and a camera move then clusters box by box
// instead of looking at every asset in view.
//
// Zoomed in past grouping, the plan after a fleet change only culls: it
// looks at each asset's point once, which costs less than moving the
// points it replaced, and the tree catches up at the next plan that groups
// or follows a camera move (a dragged map culls box by box). Moves put off
// past a quarter of the list file the list anew instead.
class FleetMarkerIndex
{
public:
    // After updateFleetMarkerSource(): its replaced places move at the next
    // plan that reads the tree; a list made anew is filed anew.
    void sourceChanged(const FleetMarkerSourceChange &change);
    // The tree of `facts` (one per place of the list), brought up to date.
    AssetClusterTree &tree(const FleetMarkerFactsList &facts);
    // Whether a plan that only culls is made without the tree: the plan
    // right after a fleet change, while the tree has moves to catch up.
    bool cullsWithoutTree() const;
    // The plan made since the last fleet change.
    void planned() { m_fleetChanged = false; }
    // What a plan's pass works in, kept for the next plan.
    AssetClusterTreePass &pass() { return m_pass; }
    // Place i at position i, for the pieces of a plan made without the tree.
    std::shared_ptr<const std::vector<std::uint32_t>> placeOrder(qsizetype size);

private:
    AssetClusterTree m_tree;
    AssetClusterTreePass m_pass;
    bool m_built = false;
    // Time moved statuses: each place's is compared.
    bool m_statusesMoved = false;
    bool m_fleetChanged = false;
    std::vector<qsizetype> m_pending;
    std::shared_ptr<const std::vector<std::uint32_t>> m_placeOrder;
};

// The markers of `markerList` for `transform`: culled to the view grown by
// 96 px when there are more than 40, grouped at zoom 14 and below when
// clustering is on, with labels placed greedily by priority when there are
// three or more markers; labels go first to the assets that matter, then to
// red or flashing ones. `markerList` is a fleetMarkerList() (ordered by id)
// and `facts` are fleetMarkerFacts() of it.
// `index`, when given, keeps the list's tree for the next plans of the same
// list (see FleetMarkerIndex); without, the plan files the list itself. The
// plan is made in the storage of `recycled`, an earlier plan it replaces:
// memory just taken from the system costs a page fault per page at first
// touch, and a plan close in is hundreds of markers made at every fleet
// change.
QList<FleetMarker>
planFleetMarkers(const QList<LiveMapAsset> &markerList, const FleetMarkerFactsList &facts,
                 const MapTransform &transform, const FleetMarkerOptions &options,
                 FleetMarkerIndex *index = nullptr, QList<FleetMarker> recycled = {});

// Whether planFleetMarkers() of `source` for `transform` and `options` gives
// what it gave before `change`: every asset it replaced was culled outside
// the view and still is, and none of them matters.
bool fleetMarkerPlanHolds(const FleetMarkerSource &source, const FleetMarkerSourceChange &change,
                          const MapTransform &transform, const FleetMarkerOptions &options);

// The label box of an asset at `point`: 96 x 22, its centre 22 px above.
QRectF fleetLabelBox(const QPointF &point);
