/*
 * Plans the fleet's markers for a tile map widget, draws them over its overlays, and turns taps,
 * hovers and right-clicks on the map into the owner's callbacks. New assets, selection, layers or
 * camera lead to replan(), which plans markers for the present camera, and then to
 * repaintMarkers(), which updates only the pixels whose stamps differ while camera and size stand
 * still. Taps become a mode-dependent MapTapAction that runTap() carries out. The event filter on
 * the map sets `m_gesture` before the map handles an event, so that onCameraChanged() can tell the
 * user's moves from programmed ones.
 */
#include "app/live_map/canvas/live_map_canvas.h"

#include "app/live_map/canvas/fleet_marker_accessibility.h"

#include "app/platform_data/live_map_record_release.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/map/lat_lng_bounds.h"
#include "toolkit/map/tile_map_widget.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The menu's style sheet takes 8 px off this, so an item gets a min-height of 48 - 8 = 40 px.
constexpr int kMenuItemHeight = 48;

// The label box is dark in every theme, so its text takes the dark theme's
// ink: the light theme's would be dark on dark.
const QColor &labelInk()
{
    // Resolved at the first call and kept; setAssets() compares it with the ink the markers were
    // last given.
    static const QColor ink = CVTokens::resolve(CVTheme::dark, false).ink;
    return ink;
}

} // namespace

LiveMapCanvas::LiveMapCanvas(QWidget *parent, QNetworkAccessManager *network)
    : QWidget(parent)
    , m_map(new TileMapWidget(this, network))
    , m_now(QDateTime::currentDateTimeUtc())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_map);
    for (const MapOverlay *overlay : m_overlays.overlays())
        m_map->addOverlay(overlay);
    m_map->addOverlay(&m_markers);
    // Without tracking, Qt sends mouse moves only while a button is held, and hovering would go
    // unnoticed.
    m_map->setMouseTracking(true);
    m_map->installEventFilter(this);
    // hover() restarts this timer at each new item, so a tooltip waits until the pointer has
    // stayed on one item for the whole delay.
    m_tooltipTimer.setSingleShot(true);
    m_tooltipTimer.setInterval(kTooltipDelayMs);
    connect(&m_tooltipTimer, &QTimer::timeout, this, &LiveMapCanvas::showTooltip);
    connect(m_map, &TileMapWidget::cameraChanged, this, &LiveMapCanvas::onCameraChanged);
    connect(m_map, &TileMapWidget::tapped, this, &LiveMapCanvas::onMapTapped);
    connect(m_map, &TileMapWidget::itemTapped, this, &LiveMapCanvas::onItemTapped);
    installFleetMarkerAccessibility();
}

LiveMapCanvas::~LiveMapCanvas()
{
    // The map paints these overlays: it must forget them before they go.
    for (const MapOverlay *overlay : m_overlays.overlays())
        m_map->removeOverlay(overlay);
    m_map->removeOverlay(&m_markers);
}

namespace {

// The records of the marker list that the newer ones among `visible` are
// about to replace. The list mostly holds their last copies, made cold by
// the time the list takes the newer ones.
std::vector<LiveMapAsset> recordsToReplace(const FleetMarkerSource &source,
                                           const QList<LiveMapAsset> &visible,
                                           const std::vector<qsizetype> *changed)
{
    std::vector<LiveMapAsset> older;
    // Without the changed places, or with a source whose places do not line up with `visible`,
    // nothing is gathered. The update itself does not depend on the result.
    if (!changed || !source.kept || source.placeOf.size() != visible.size())
        return older;
    older.reserve(changed->size());
    for (qsizetype index : *changed) {
        if (index < 0 || index >= visible.size())
            continue;
        // Negative for an asset left out of the marker list (-1 for the first in `leftOut`, -2 for
        // the second); such records are not gathered.
        const qsizetype place = source.placeOf.at(index);
        if (place < 0 || place >= source.markerList.size())
            continue;
        const LiveMapAsset &was = source.markerList.at(place);
        // A record that still shares its data with the newer one has not been replaced, so it is
        // passed over.
        if (!was.sharesDataWith(visible.at(index)))
            older.push_back(was);
    }
    return older;
}

} // namespace

void LiveMapCanvas::setCallbacks(LiveMapCanvasCallbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

// The order of steps matters: the markers release the list, the older records are copied out, the
// source is updated, the index hears of the change, and only then is it decided whether the
// present plan can stay.
void LiveMapCanvas::setAssets(const QList<LiveMapAsset> &visible,
                              const std::optional<LiveMapAsset> &followed, const QDateTime &now,
                              const std::vector<qsizetype> *changed)
{
    m_now = now;
    // The planned markers share the marker list: they let it go first, so
    // that a live update changes the records it replaced in place instead of
    // the whole list being copied.
    m_markers.releaseList();
    // Gathered before the update overwrites them in place. With a followed asset no places are
    // passed, which leaves the result empty, as only lists made without one are updated record by
    // record.
    std::vector<LiveMapAsset> older
        = recordsToReplace(m_source, visible, followed ? nullptr : changed);
    const FleetMarkerSourceChange change
        = updateFleetMarkerSource(m_source, visible, followed, now, changed);
    LiveMapRecordRelease::later(std::move(older));
    // Told of every change, also when the plan below is kept: the tree catches up from these
    // changes at a later plan, and a missed one would leave points at their old places.
    m_index.sourceChanged(change);
    // Newer records of assets culled outside the view, before and after,
    // leave the markers as they are.
    const MapTransform transform = m_map->transform();
    // A plan stands only for the camera, map size and ink it was made with, so these are checked
    // before asking whether the replaced assets could show.
    if (m_plannedCamera == transform.camera() && m_plannedSize == m_map->size()
        && m_markers.labelInk() == labelInk()
        && fleetMarkerPlanHolds(m_source, change, transform, m_options)) {
        // The markers gave up their list above, so those that stay need the updated one back
        // before anything reads an asset through them.
        m_markers.rebindList(m_source.markerList);
        return;
    }
    replan();
}

// `followedId` only marks the asset as one that matters; its record comes through setAssets().
// Nothing is compared here, so each call costs a plan.
void LiveMapCanvas::setSelection(const std::optional<QString> &selectedId,
                                 const std::optional<QString> &followedId,
                                 const QSet<QString> &selectedIds)
{
    m_options.selectedId = selectedId;
    m_options.followedId = followedId;
    m_options.selectedIds = selectedIds;
    replan();
}

void LiveMapCanvas::setLayers(const MapCanvasLayers &layers)
{
    if (layers.labels == m_options.labels && layers.arrows == m_options.arrows
        && layers.clustering == m_options.clustering)
        return;
    m_options.labels = layers.labels;
    m_options.arrows = layers.arrows;
    m_options.clustering = layers.clustering;
    replan();
}

// The mode is read at the next tap or hover, so changing it needs no new plan.
void LiveMapCanvas::setMode(const MapCanvasMode &mode)
{
    m_mode = mode;
    m_overlays.setPassable(mode.circlePicking);
}

void LiveMapCanvas::setFlashOn(bool flashOn)
{
    if (flashOn == m_flashOn)
        return;
    // The phase is passed on even when nothing blinks, so that markers repainted later show the
    // right one. The plan itself does not depend on it.
    m_flashOn = flashOn;
    m_markers.setFlashOn(flashOn);
    if (m_markers.anyBlinking())
        repaintMarkers();
}

void LiveMapCanvas::setOverlays(const MapOverlayInputs &inputs)
{
    m_overlays.setInputs(inputs);
    m_map->update();
}

void LiveMapCanvas::moveCamera(const MapCamera &camera)
{
    // Cleared first, so that the camera change this causes is reported as not made by a gesture.
    m_gesture = false;
    m_map->setCamera(camera);
}

void LiveMapCanvas::afterNextFrame(std::function<void()> step)
{
    // Steps add up until the map next paints; adding one does not ask for a paint.
    m_afterFrame.push_back(std::move(step));
}

void LiveMapCanvas::fitPoints(const QList<LatLng> &points, const QMarginsF &padding, double maxZoom,
                              double minZoom)
{
    const std::optional<LatLngBounds> bounds = LatLngBounds::around(points);
    if (!bounds)
        return;
    m_gesture = false;
    // The caller's zoom limits can only narrow the map's own: a `minZoom` of 0 on a map that
    // starts at 3 gives 3.
    m_map->setCamera(MapTransform::fitting(*bounds, QSizeF(m_map->size()), padding,
                                           std::max(minZoom, m_map->minZoom()),
                                           std::min(maxZoom, m_map->maxZoom())));
}

// The old markers are taken out and their storage is reused for the new plan, so a FleetMarker
// pointer or reference got earlier must not be used after this call.
void LiveMapCanvas::replan()
{
    const MapTransform transform = m_map->transform();
    m_markers.setMarkers(planFleetMarkers(m_source.markerList, m_source.facts, transform, m_options,
                                          &m_index, m_markers.takeMarkers()),
                         m_options, m_flashOn, labelInk());
    // Noted for setAssets(), which may keep this plan only while both are unchanged.
    m_plannedCamera = transform.camera();
    m_plannedSize = m_map->size();
    repaintMarkers();
    // A screen reader reads the markers anew; without one, nothing is sent.
    if (QAccessible::isActive()) {
        QAccessibleEvent reordered(m_map, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reordered);
    }
}

void LiveMapCanvas::repaintMarkers()
{
    const MapTransform transform = m_map->transform();
    QList<FleetMarkerStamp> stamps = m_markers.stamps(transform);
    // Old and new stamps can be compared only when both were made for the same camera and size;
    // otherwise the whole map moved and is painted anew.
    if (m_stampedCamera == m_map->camera() && m_stampedSize == m_map->size()) {
        QRegion damage
            = fleetMarkerDamageRegion(fleetMarkerDamage(m_stamps, stamps), m_map->rect());
        // The region the owner reports as covering the markers is left out of the update.
        if (m_markerCover)
            damage -= m_markerCover();
        if (!damage.isEmpty())
            m_map->update(damage);
    } else
        m_map->update();
    // Kept after a full update too, as the old side of the next comparison.
    m_stamps = std::move(stamps);
    m_stampedCamera = m_map->camera();
    m_stampedSize = m_map->size();
}

void LiveMapCanvas::onCameraChanged()
{
    // The flag is read before anything else runs, and the callback comes after the replan, so the
    // owner finds markers that fit the new camera.
    const bool byGesture = m_gesture;
    replan();
    if (m_callbacks.cameraMoved)
        m_callbacks.cameraMoved(byGesture);
}

// Only notes what it needs: the base filter returns false, so the map still handles each event
// itself afterwards.
bool LiveMapCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_map)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A move with a button held is a drag, and a camera change it brings counts as a gesture;
        // without a button it is a hover.
        m_gesture = mouse->buttons() != Qt::NoButton;
        if (!m_gesture)
            hover(mouse->position(), mouse->globalPosition().toPoint());
        break;
    }
    case QEvent::Wheel:
    case QEvent::MouseButtonDblClick:
        m_gesture = true;
        break;
    case QEvent::Paint:
        m_gesture = false;
        if (!m_afterFrame.empty()) {
            // Queued, the steps run after this paint and the flush of its
            // frame.
            QMetaObject::invokeMethod(
                this,
                [steps = std::exchange(m_afterFrame, {})] {
                    // The member was emptied when the steps were taken, so a step that calls
                    // afterNextFrame() waits for the next paint instead of joining this loop.
                    // Bound to `this`, the call is dropped if the canvas goes first.
                    for (const std::function<void()> &step : steps)
                        step();
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::Resize:
        m_gesture = false;
        // The map handles its resize after this filter: plan once it has.
        QMetaObject::invokeMethod(this, &LiveMapCanvas::replan, Qt::QueuedConnection);
        break;
    case QEvent::Leave:
        m_tooltipTimer.stop();
        // Forgotten so that coming back to the same item counts as a new hover and starts the
        // tooltip delay again.
        m_hoveredKey.clear();
        QToolTip::hideText();
        m_gesture = false;
        break;
    default:
        // A button press ends up here too: a drag counts as a gesture from its first move, not
        // from the press.
        m_gesture = false;
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void LiveMapCanvas::hover(const QPointF &viewPoint, const QPoint &globalPosition)
{
    const MapHit hit = m_map->hitAt(viewPoint);
    const QString key = hit ? hit.itemId : QString();
    // Stored before the early return, so that a tooltip opens where the pointer is now, not where
    // it entered the item.
    m_hoverGlobal = globalPosition;
    if (key == m_hoveredKey)
        return;
    m_hoveredKey = key;
    QToolTip::hideText();
    // While a circle is picked the pointer stays the circle layer's
    // cross-hair.
    if (!m_mode.circlePicking)
        m_map->setCursor(key.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (key.isEmpty())
        m_tooltipTimer.stop();
    else
        m_tooltipTimer.start();
}

void LiveMapCanvas::showTooltip()
{
    // Looked up when the timer fires, not when the hover began, so the text comes from the markers
    // planned by then.
    const QString text = tooltipFor(m_hoveredKey);
    if (text.isEmpty())
        return;
    // Platform text is shown as it is, never read as markup.
    QToolTip::showText(m_hoverGlobal, Qt::convertFromPlainText(text, Qt::WhiteSpaceNoWrap), m_map);
}

// Fleet markers come first, then the overlays' own text, and the owner's `overlayTooltip` only
// when that is empty. Times are told against `m_now`, the clock of the last setAssets(), not the
// present time.
QString LiveMapCanvas::tooltipFor(const QString &key) const
{
    if (const FleetMarker *marker = m_markers.markerWithKey(key)) {
        if (marker->isCluster())
            return mapClusterTooltip(marker->assets(), m_now);
        const LiveMapAsset &asset = marker->first();
        return mapAssetMarkerTooltip(
            asset, m_now,
            m_callbacks.tooltipClientName ? m_callbacks.tooltipClientName(asset) : std::nullopt,
            m_callbacks.tooltipAge ? m_callbacks.tooltipAge(asset) : std::nullopt);
    }
    const QString overlay = m_overlays.tooltipFor(key);
    if (overlay.isEmpty() && m_callbacks.overlayTooltip)
        return m_callbacks.overlayTooltip(key);
    return overlay;
}

void LiveMapCanvas::onMapTapped(const LatLng &position, const MapOverlay *overlay)
{
    // Taps on an overlay's items are handled in onItemTapped(); only the bare map counts as a
    // point here.
    if (overlay)
        return;
    runTap(mapTapAction(m_mode, position));
}

void LiveMapCanvas::tapMarker(const QString &key)
{
    if (const FleetMarker *marker = m_markers.markerWithKey(key))
        runMarkerTap(*marker);
}

void LiveMapCanvas::onItemTapped(const MapHit &hit)
{
    if (hit.overlay == &m_markers) {
        tapMarker(hit.itemId);
        return;
    }
    // An overlay marker under a picking mode stands for its point.
    const QString &id = hit.itemId;
    // The first match decides: a geofence whose buttons are inactive swallows the tap and does not
    // go on to `fitPoint`.
    if (id == u"place"_s) {
        if (m_callbacks.placeTapped)
            m_callbacks.placeTapped();
    } else if (const MapOverlayGeofence *geofence = m_overlays.geofenceFor(id)) {
        if (m_overlays.inputs().geofenceButtonsActive && m_callbacks.geofencePressed)
            m_callbacks.geofencePressed(*geofence);
    } else if (const std::optional<LatLng> point = m_overlays.fitPointFor(id)) {
        if (m_callbacks.fitPoint)
            m_callbacks.fitPoint(*point);
    }
}

void LiveMapCanvas::runMarkerTap(const FleetMarker &marker)
{
    // Selecting is handled here because the callback takes the whole asset record; the other kinds
    // need only what the action carries and go to runTap().
    const MapTapAction action
        = markerTapAction(m_mode, marker, m_map->camera().zoom, m_options.selectedIds);
    if (action.kind == MapTapAction::Kind::select) {
        // A copy: the screen's answer replans, and the marker goes with it.
        const LiveMapAsset asset = marker.first();
        if (m_callbacks.select)
            m_callbacks.select(asset);
        return;
    }
    runTap(action);
}

// False means that the current mode has no use for the tap and nothing was run, so the caller may
// act on it in its own way.
bool LiveMapCanvas::takeMarkerTap(const LatLng &point, const QStringList &assetIds)
{
    const MapTapAction action = markerToolAction(m_mode, point, assetIds, m_options.selectedIds);
    if (action.kind == MapTapAction::Kind::none)
        return false;
    runTap(action);
    return true;
}

void LiveMapCanvas::runTap(const MapTapAction &action)
{
    using Kind = MapTapAction::Kind;
    // The owner may leave callbacks unset; a tap meant for one of those does nothing.
    const auto call = [](const auto &callback, auto &&...arguments) {
        if (callback)
            callback(arguments...);
    };
    switch (action.kind) {
    case Kind::none:
    case Kind::select:
        return;
    case Kind::circlePoint:
        return call(m_callbacks.circlePoint, action.point);
    case Kind::measurePoint:
        return call(m_callbacks.measurePoint, action.point);
    case Kind::drawPoint:
        return call(m_callbacks.drawPoint, action.point);
    case Kind::toggleSelection:
        return call(m_callbacks.toggleSelection, action.assetIds, action.remove);
    case Kind::showClusterAssets:
        return call(m_callbacks.showClusterAssets, action.assetIds);
    case Kind::fitCluster:
        // Handled by the canvas itself rather than by the owner, who supplies only the padding
        // (none when unset). The lower limit of 0 leaves the map's own minimum zoom in force.
        fitPoints(action.points,
                  m_callbacks.cameraPadding ? m_callbacks.cameraPadding() : QMarginsF(),
                  kClusterFitMaxZoom, 0);
        return;
    }
}

void LiveMapCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    // The event's position is relative to the canvas, while hit tests and the transform work in
    // the map's coordinates.
    const QPointF viewPoint = m_map->mapFrom(this, event->pos());
    secondaryTapAt(viewPoint, event->globalPos());
    event->accept();
}

void LiveMapCanvas::secondaryTapAt(const QPointF &viewPoint, const QPoint &globalPosition)
{
    const MapTransform transform = m_map->transform();
    const FleetMarker *marker = m_markers.markerAt(viewPoint, transform);
    // A single asset gets its own menu even while the map's menu is disabled; a cluster is treated
    // like the bare map beneath it.
    if (marker && !marker->isCluster()) {
        // Copied, because the callback may lead to a replan that reuses the marker's storage.
        const LiveMapAsset asset = marker->first();
        if (m_callbacks.assetContextMenu)
            m_callbacks.assetContextMenu(asset, globalPosition);
        return;
    }
    if (!m_contextMenuEnabled)
        return;
    const LatLng point = transform.toLatLng(viewPoint);
    openMapContextMenu({point.latitude, mapNormalLongitude(point.longitude)}, globalPosition);
}

QMenu *LiveMapCanvas::contextMenu() const
{
    return m_contextMenu;
}

void LiveMapCanvas::setContextMenuEnabled(bool enabled)
{
    m_contextMenuEnabled = enabled;
    // Disabling also closes a menu that is already open, so no choice can come from it afterwards.
    if (!enabled && m_contextMenu)
        m_contextMenu->close();
}

void LiveMapCanvas::openMapContextMenu(const LatLng &point, const QPoint &globalPosition)
{
    // A second right-click replaces the open menu, so that two never offer choices for different
    // points.
    if (m_contextMenu)
        m_contextMenu->close();
    auto *menu = new QMenu(this);
    m_contextMenu = menu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(u"map-context-menu"_s);
    // Read once as the menu is made: an open menu keeps its colours through a theme change. Any
    // theme but light takes the dark set.
    const bool light = CV::of(this) == CVTheme::light;
    menu->setStyleSheet(
        u"QMenu { background: %1; color: %2; } QMenu::item { min-height: %3px; padding: 0 16px; }"
        "QMenu::item:disabled { color: %4; }"_s.arg(
            light ? u"#ffffff"_s : u"#242930"_s, light ? u"#1c2733"_s : u"#f2f5f7"_s,
            QString::number(kMenuItemHeight - 8), light ? u"#7a8590"_s : u"#9aa4ae"_s));
    for (const MapContextMenuItem &item : mapContextMenuItems(point, m_canManageGeofences)) {
        QAction *action = menu->addAction(item.text);
        action->setEnabled(item.enabled);
        action->setData(item.value);
    }
    // The guard is made when the menu opens and asked when an item is chosen, so a choice is
    // dropped if the owner's state has moved on in between. Without a guard, choices with a value
    // go through.
    std::function<bool()> stillCurrent
        = m_callbacks.mapContextMenuGuard ? m_callbacks.mapContextMenuGuard() : nullptr;
    connect(menu, &QMenu::triggered, this, [this, point, stillCurrent](QAction *action) {
        const QString value = action->data().toString();
        if (value.isEmpty() || (stillCurrent && !stillCurrent()))
            return;
        if (m_callbacks.mapContextMenuChoice)
            m_callbacks.mapContextMenuChoice(value, point);
    });
    menu->popup(globalPosition);
}
