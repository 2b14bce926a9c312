/*
 * Builds the map's control strip and works out its default place and the zoom steps of its
 * buttons. The widget has no lasting child controls: each new state or theme change deletes them
 * all and creates them again from the stored state. Clicks are mostly passed to the owner's
 * callbacks through the event loop, because the owner's answer may bring a new state and so delete
 * the button that was clicked.
 */
#include "app/live_map/canvas/map_controls.h"

#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_wrap_layout.h"

#include <QBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kControlsWidth = 608;
constexpr double kControlsMinWidth = 240;
constexpr double kControlsHeight = 48;
constexpr double kControlsGap = 8;
constexpr int kProgressSize = 20;

} // namespace

// Steps by one from the current zoom and keeps its fraction, so 12.4 leads to 13.4 while the limit
// allows it.
double mapZoomInTarget(double zoom)
{
    return std::min(zoom + 1, kMapMaxControlZoom);
}

double mapZoomOutTarget(double zoom)
{
    return std::max(zoom - 1, kMapMinControlZoom);
}

// The bar hangs from the right edge and takes the room beside the fleet column, up to its full
// width. In bounds from 0 to 1000, a column ending at 360 leaves 632, so the bar is 608 wide; one
// ending at 500 leaves 492. One ending at 900 leaves only 92, so the bar keeps 240 and overlaps
// the column.
QRectF mapControlsDefaultRect(const QRectF &bounds, double fleetColumnRight)
{
    const double room = bounds.right() - std::max(bounds.left(), fleetColumnRight + kControlsGap);
    // The minimum is itself cut to the width of the bounds, since clamp needs its lower limit not
    // to exceed the upper. Bounds 200 wide give a bar of 200.
    const double width = std::clamp(std::min(kControlsWidth, room),
                                    std::min(kControlsMinWidth, bounds.width()), bounds.width());
    return QRectF(bounds.right() - width, bounds.top(), width, kControlsHeight);
}

MapControls::MapControls(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"map-controls"_s);
    new CVThemeDependency(this, [this] { rebuild(); });
    rebuild();
}

void MapControls::setState(const MapControlsState &state)
{
    m_state = state;
    rebuild();
}

// Most callbacks are copied into the click handlers here, so one replaced in m_callbacks reaches
// those buttons at the next rebuild.
void MapControls::rebuild()
{
    // Only direct children are listed, as deeper ones are deleted with their parents; listing both
    // would delete some twice. The old layout has to go as well, because a widget accepts a new
    // layout only when it has none.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete layout();
    const NativeMapMetrics metrics(m_state.density, false);
    // One extent sizes the icon buttons, the locating slot and the wrapped rows, which keeps them
    // aligned.
    const int extent = metrics.controlExtent();
    // The floating bar's controls wrap onto further rows when it is narrow;
    // the narrow layout's strip keeps one column or row.
    QLayout *box = nullptr;
    if (m_state.sidebarLayout) {
        auto *flow = new CVWrapLayout(0, 0, this);
        flow->setRunHeight(extent);
        box = flow;
    } else {
        box = new QBoxLayout(m_state.vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight,
                             this);
        box->setContentsMargins(4, 4, 4, 4);
        box->setSpacing(4);
    }
    const QColor ink = CV::ink(this);
    const QColor accent = CV::accent(this);
    QColor onBacking = accent;
    onBacking.setAlphaF(0.22);
    const auto call = [this](const std::function<void()> &callback) {
        // The strip is rebuilt by the screen's answer: act after the click.
        return [this, callback] {
            // An empty callback makes the click do nothing. With this widget as the context, a
            // call still queued when the strip is destroyed is dropped.
            if (callback)
                QMetaObject::invokeMethod(this, callback, Qt::QueuedConnection);
        };
    };
    // Returns the button so that a caller can adjust it further, as the temporary pin's control
    // does. Being checkable, a button flips by itself when clicked; the next rebuild sets it from
    // the state again.
    const auto iconButton = [&](const QString &key, const QString &icon, const QString &tooltip,
                                bool selected, std::function<void()> action) {
        auto *button = new CVIconButton(icon, tooltip, QSize(extent, extent), 20, this);
        button->setObjectName(key);
        button->setCheckable(true);
        // The accent is the ink on the glass bar: the icon's colour alone
        // cannot show a control that stays on.
        button->setOnWhenChecked(true);
        button->setOnBacking(onBacking);
        button->setChecked(selected);
        button->setColour(selected ? accent : ink);
        metrics.applyIconButtonStyle(button);
        connect(button, &QAbstractButton::clicked, this, call(action));
        box->addWidget(button);
        return button;
    };

    if (m_state.sidebarLayout) {
        const bool hidden = m_state.panelsHidden;
        // The handler keeps the value of hidden from when the button was built, so a click asks
        // for the opposite of what its icon showed.
        iconButton(u"map-focus-toggle"_s, hidden ? u"fullscreen_exit"_s : u"fullscreen"_s,
                   hidden ? u"Restore panels"_s : u"Focus map"_s, hidden, [this, hidden] {
                       if (m_callbacks.setMapFocused)
                           m_callbacks.setMapFocused(!hidden);
                   });
    }
    if (m_state.locating) {
        // In the button's own slot: the controls after it stay in place.
        auto *slot = new QWidget(this);
        // Has the same object name as the button it stands in for, so the control is found under
        // one name in both states.
        slot->setObjectName(u"map-my-location"_s);
        slot->setToolTip(u"Finding your location…"_s);
        slot->setEnabled(false);
        slot->setFixedSize(extent, extent);
        auto *progress = new CVProgressIndicator(kProgressSize, 2, ink, slot);
        // The indicator is in no layout, so it is centred by hand: an extent of 44 leaves 12 on
        // each side.
        progress->move((extent - kProgressSize) / 2, (extent - kProgressSize) / 2);
        box->addWidget(slot);
    } else {
        iconButton(u"map-my-location"_s, u"my_location"_s, u"My location"_s, false,
                   m_callbacks.findMe);
    }
    iconButton(u"map-go-to-place"_s, u"travel_explore"_s, u"Go to address or coordinates"_s, false,
               m_callbacks.goToPlace);
    // Always in its slot, on while a temporary pin is set: a pin dropped
    // by a place search moves none of the other controls.
    iconButton(u"map-remove-place"_s, u"wrong_location"_s, u"Remove temporary pin"_s, false,
               m_callbacks.removePlace)
        ->setEnabled(m_state.temporaryPlace);
    iconButton(u"map-layers-toggle"_s, u"layers"_s, u"Map layers"_s, m_state.layersPanelOpen,
               m_callbacks.toggleLayers);
    iconButton(u"map-measure-toggle"_s, u"straighten"_s, u"Measure distance or area"_s,
               m_state.measuring, m_callbacks.startMeasurement);
    auto *fit = new QPushButton(u"Fit all"_s, this);
    fit->setObjectName(u"map-fit-all"_s);
    fit->setToolTip(u"Fit visible assets"_s);
    fit->setFlat(true);
    fit->setMinimumWidth(48);
    // The text button takes its height straight from the density and not from the extent used for
    // the icons.
    fit->setFixedHeight(m_state.density == NativeMapDensity::comfortable ? 44 : 36);
    fit->setStyleSheet(
        u"QPushButton { color: %1; border: none; padding: 0 10px; font-weight: 600; }"_s.arg(
            ink.name(QColor::HexArgb)));
    connect(fit, &QPushButton::clicked, this, call(m_callbacks.fitAll));
    box->addWidget(fit);
    iconButton(u"map-zoom-in"_s, u"add"_s, u"Zoom in"_s, false, m_callbacks.zoomIn);
    iconButton(u"map-zoom-out"_s, u"remove"_s, u"Zoom out"_s, false, m_callbacks.zoomOut);
    // The stretch takes up the spare length of the narrow strip, so its controls stay packed at
    // the start instead of spreading out. A layout that is not a box layout gets none.
    if (auto *row = qobject_cast<QBoxLayout *>(box))
        row->addStretch(1);
}
