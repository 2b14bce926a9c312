/*
 * Makes the painted fleet markers readable and pressable for assistive technology, although they
 * are no widgets. A factory gives the canvas's map an interface that lists its child widgets and
 * then the markers in view. Marker interfaces are made on demand, cached by marker key and dropped
 * once their marker leaves the view. Each holds only the canvas and its key, and looks the marker
 * up again at every call, so a replanned marker list cannot leave it pointing at old data.
 */
#include "app/live_map/canvas/fleet_marker_accessibility.h"

#include "app/live_map/canvas/live_map_canvas.h"
#include "app/map_engines/map_marker_style.h"
#include "toolkit/map/tile_map_widget.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// One marker of the map, found again by its key whenever it is read: the
// markers are planned anew at every camera move.
class FleetMarkerAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    FleetMarkerAccessible(LiveMapCanvas *canvas, QString key)
        : m_canvas(canvas)
        , m_key(std::move(key))
    { }

    // Turns false as soon as the canvas is gone or no marker has this key, even while the
    // interface is still registered.
    bool isValid() const override { return index() >= 0; }
    // A marker has no QObject behind it, which is why its interface is registered and deleted by
    // hand in FleetMapAccessible.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_canvas ? QAccessible::queryAccessibleInterface(m_canvas->map()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        const qsizetype at = index();
        if (kind != QAccessible::Name || at < 0)
            return {};
        // Built at each read with the current time, so nothing about the label is cached.
        return fleetMarkerAccessibleLabel(m_canvas->markers().at(at),
                                          QDateTime::currentDateTimeUtc());
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        const qsizetype at = index();
        if (at < 0)
            return {};
        TileMapWidget *map = m_canvas->map();
        // The layer's box is in the map's own coordinates and may be fractional. It is rounded
        // outwards to cover the whole marker, then moved to screen coordinates, which this
        // interface has to report.
        const QRect box = m_canvas->markerLayer().boxAt(at, map->transform()).toAlignedRect();
        return {map->mapToGlobal(box.topLeft()), box.size()};
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const qsizetype at = index();
        // A client may still hold the interface of a marker that is gone; it then reads as
        // invisible and not selected.
        state.invisible = at < 0;
        state.selected = at >= 0 && m_canvas->markers().at(at).highlighted;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The action interface is the one extra interface offered; without this cast clients could
        // not find the press action.
        return type == QAccessible::ActionInterface
            ? static_cast<QAccessibleActionInterface *>(this)
            : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Checked at the press, since the marker may have gone after the client read it. The tap
        // is made by key, not by a position that could have shifted.
        if (name == pressAction() && isValid())
            m_canvas->tapMarker(m_key);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    const QString &key() const { return m_key; }

private:
    // The marker's present place in the canvas's list, or -1. It is good only until the list is
    // planned anew, so each caller asks again.
    qsizetype index() const
    {
        if (!m_canvas)
            return -1;
        const QList<FleetMarker> &markers = m_canvas->markers();
        for (qsizetype at = 0; at < markers.size(); ++at) {
            if (markers.at(at).key() == m_key)
                return at;
        }
        return -1;
    }

    QPointer<LiveMapCanvas> m_canvas;
    QString m_key;
};

// The canvas's map: its child widgets, then the markers in view.
class FleetMapAccessible : public QAccessibleWidget
{
public:
    // The base class needs the map widget; the canvas is held apart and may go first, which the
    // methods below check for.
    FleetMapAccessible(TileMapWidget *map, LiveMapCanvas *canvas)
        : QAccessibleWidget(map, QAccessible::Graphic)
        , m_canvas(canvas)
    { }

    ~FleetMapAccessible() override
    {
        // Registered by hand and tied to no QObject, the marker interfaces would stay in Qt's
        // cache after the map's own interface is gone.
        for (QAccessible::Id id : std::as_const(m_markers))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        // Also drops cached interfaces of markers out of view, as a side effect of shownKeys().
        return QAccessibleWidget::childCount() + int(shownKeys().size());
    }

    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        // Widgets take the first indexes. With 2 widgets and 3 markers in view, 0 and 1 are
        // widgets, 2 to 4 are markers, and 5 gives null.
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const QStringList keys = shownKeys();
        if (index - widgets >= keys.size())
            return nullptr;
        return markerFor(keys.at(index - widgets));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Accessible interfaces are not QObjects, so the kind of child is told by dynamic_cast;
        // other children go to the base class.
        const auto *marker = dynamic_cast<const FleetMarkerAccessible *>(child);
        if (!marker)
            return QAccessibleWidget::indexOfChild(child);
        // The inverse of child(): the same key list and the same offset, so the two agree while
        // the view stands still.
        const qsizetype at = shownKeys().indexOf(marker->key());
        return at < 0 ? -1 : QAccessibleWidget::childCount() + int(at);
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        if (!m_canvas)
            return QAccessibleWidget::childAt(x, y);
        TileMapWidget *map = m_canvas->map();
        // The point comes in screen coordinates, while the marker layer tests in the map's own.
        const QPointF viewPoint = map->mapFromGlobal(QPoint(x, y));
        // Markers are asked first; a child widget is found only where no marker lies.
        if (const FleetMarker *marker
            = m_canvas->markerLayer().markerAt(viewPoint, map->transform()))
            return markerFor(marker->key());
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The markers the map shows now, in drawing order; those of markers
    // gone are let go.
    QStringList shownKeys() const
    {
        QStringList keys;
        if (!m_canvas)
            return keys;
        TileMapWidget *map = m_canvas->map();
        const MapTransform transform = map->transform();
        const QList<FleetMarker> &markers = m_canvas->markers();
        for (qsizetype at = 0; at < markers.size(); ++at) {
            // A marker partly in view counts as shown.
            if (m_canvas->markerLayer().boxAt(at, transform).intersects(QRectF(map->rect())))
                keys.append(markers.at(at).key());
        }
        for (auto it = m_markers.begin(); it != m_markers.end();) {
            if (keys.contains(it.key())) {
                ++it;
                continue;
            }
            // The interface must be deleted before its entry is erased, as the entry holds the
            // only id it can be deleted by.
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_markers.erase(it);
        }
        return keys;
    }

    QAccessibleInterface *markerFor(const QString &key) const
    {
        // Reusing the interface keeps a marker's identity steady for a client that reads it
        // repeatedly.
        if (const auto found = m_markers.constFind(key); found != m_markers.cend())
            return QAccessible::accessibleInterface(*found);
        auto *marker = new FleetMarkerAccessible(m_canvas, key);
        // Registering hands the object to Qt's cache; from then on it is freed through its id,
        // never with delete.
        m_markers.insert(key, QAccessible::registerAccessibleInterface(marker));
        return marker;
    }

    QPointer<LiveMapCanvas> m_canvas;
    // Mutable because the const queries of the accessibility interface fill and prune it.
    mutable QHash<QString, QAccessible::Id> m_markers;
};

QAccessibleInterface *fleetMapAccessible(const QString &, QObject *object)
{
    auto *map = qobject_cast<TileMapWidget *>(object);
    auto *canvas = map ? qobject_cast<LiveMapCanvas *>(map->parent()) : nullptr;
    // Null for any map that is not the canvas's own, which leaves Qt to find another interface for
    // it.
    if (!canvas || canvas->map() != map)
        return nullptr;
    return new FleetMapAccessible(map, canvas);
}

} // namespace

// `now` matters for a single asset only; a cluster's label is made of counts.
QString fleetMarkerAccessibleLabel(const FleetMarker &marker, const QDateTime &now)
{
    if (!marker.isCluster())
        return mapAssetAccessibleLabel(marker.first(), now);
    int alerts = 0;
    for (const MapColourNameCount &colour : marker.colours) {
        // Adds up markers, not colours: two alerting colours with counts 3 and 2 beside a calm one
        // with 4 give 5 alerts.
        if (mapColourNameAlerts(colour.name))
            alerts += colour.count;
    }
    return mapClusterAccessibleLabel(int(marker.count()), alerts);
}

void installFleetMarkerAccessibility()
{
    // The static's initialiser runs on the first call only, so repeated calls do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(fleetMapAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}
