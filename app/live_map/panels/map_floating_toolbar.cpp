/*
 * Builds a bar from a drag handle, the given controls, a lock and an options button, and sizes it
 * to that content. `place` measures the content, asks the panels controller for the rectangle and
 * remembers its arguments; until it has run with a usable area, `replace` does nothing. Buttons,
 * menu and drag act on the controller, whose `changed` signal brings the bar back to refresh its
 * lock and place itself again. A layout request from the controls leads to the same placement,
 * queued for later.
 */
#include "app/live_map/panels/map_floating_toolbar.h"

#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/map_engines/native_map_metrics.h"
#include "app/map_preferences/map_floating_panel_layout.h"
#include "app/widgets/cv_icon_button.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kKind = MapFloatingPanelKind::controls;
constexpr int kSideInset = 4;
constexpr int kToolbarMenuMinWidth = 180;
const QColor kInk(255, 255, 255);

// The Material Icons font draws names such as "drag_indicator" as one glyph through ligatures, so
// the icon texts in this bar depend on it.
QFont iconFont(int size)
{
    QFont font(u"Material Icons"_s);
    font.setPixelSize(size);
    return font;
}

} // namespace

MapFloatingToolbar::MapFloatingToolbar(MapFloatingPanelsController &controller, QWidget *controls,
                                       bool touch, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_touch(touch)
    , m_controls(controls)
    , m_dragging(controller, kKind)
{
    // `controls` may be null; the bar then has only its handle, lock and options.
    setObjectName(u"map-controls-toolbar"_s);
    m_row = new QWidget;
    m_row->setObjectName(u"map-controls-row"_s);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(kSideInset, 0, kSideInset, 0);
    row->setSpacing(0);
    const int extent = controlExtent();

    m_handle = new QLabel(u"drag_indicator"_s, m_row);
    m_handle->setObjectName(u"map-controls-drag"_s);
    m_handle->setFont(iconFont(18));
    m_handle->setAlignment(Qt::AlignCenter);
    m_handle->setFixedSize(extent, extent);
    m_handle->setStyleSheet(u"color: rgba(255,255,255,200);"_s);
    // The label does nothing with a drag itself; the filter passes its mouse events on to
    // `m_dragging`.
    m_handle->installEventFilter(this);
    // Aligned to the top, as are the two buttons, so they stay beside the first row when the
    // controls wrap. The controls alone have a stretch factor and take the remaining width.
    row->addWidget(m_handle, 0, Qt::AlignTop);
    if (controls)
        row->addWidget(controls, 1);

    m_lock = new CVIconButton(u"lock_open"_s, QString(), QSize(extent, extent), 16, m_row);
    m_lock->setObjectName(u"map-controls-lock"_s);
    m_lock->setColour(kInk);
    // Changes only the controller's state. The icon and label follow through `changed`, so they
    // are also right when the lock is changed elsewhere.
    connect(m_lock, &CVIconButton::clicked, this,
            [this] { m_controller.setLocked(kKind, !m_controller.isLocked(kKind)); });
    row->addWidget(m_lock, 0, Qt::AlignTop);
    m_options = new CVIconButton(u"more_vert"_s, u"Map controls options"_s, QSize(extent, extent),
                                 18, m_row);
    m_options->setObjectName(u"map-controls-options"_s);
    m_options->setColour(kInk);
    connect(m_options, &CVIconButton::clicked, this, [this] { openOptionsMenu(); });
    row->addWidget(m_options, 0, Qt::AlignTop);

    // Rows the bar's height cannot hold scroll.
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"map-controls-scroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The row takes the viewport's width instead of its own size hint, which is what makes the
    // controls wrap.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel scrolls it: a scroll bar would narrow the rows it scrolls,
    // and wrap them further.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the row would otherwise paint their own background over the glass surface.
    m_scroll->setStyleSheet(
        u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_scroll->setWidget(m_row);
    auto *surface = new MapGlassSurface(new MapGlassTheme(m_scroll), {.radius = 16, .dark = true});
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(surface);
    // The controls change with the screen's state: the bar follows their
    // size once their layout settled.
    if (controls)
        controls->installEventFilter(this);
    connect(&m_controller, &MapFloatingPanelsController::changed, this, [this] {
        refreshLock();
        replace();
    });
    // The lock button was created with an empty label and the handle without a tooltip, so both
    // are filled in before the first signal.
    refreshLock();
}

int MapFloatingToolbar::controlExtent() const
{
    return NativeMapMetrics::of(this, m_touch).controlExtent();
}

QSize MapFloatingToolbar::contentSize() const
{
    const int extent = controlExtent();
    // A widget without a layout can report an invalid hint of -1 by -1. Expanding it gives at
    // least zero width and one control's height.
    const QSize controls
        = m_controls ? m_controls->sizeHint().expandedTo(QSize(0, extent)) : QSize(0, extent);
    return QSize(chromeWidth() + controls.width(), controls.height());
}

int MapFloatingToolbar::chromeWidth() const
{
    // The insets, the drag handle, the lock and the options.
    return 2 * kSideInset + 3 * controlExtent();
}

int MapFloatingToolbar::contentHeight(int width) const
{
    const int extent = controlExtent();
    if (!m_controls)
        return extent;
    // Only the width left beside the fixed parts is available for wrapping: with 128 of them, a
    // bar of 400 measures the controls at 272. A bar narrower than its fixed parts measures them
    // at 0, not at a negative width.
    const int controls = std::max(0, width - chromeWidth());
    const int height = m_controls->hasHeightForWidth() ? m_controls->heightForWidth(controls)
                                                       : m_controls->sizeHint().height();
    return std::max(extent, height);
}

// The arguments are kept even for an unusable area, but `m_placed` then goes false and stops
// `replace` until a usable one arrives.
bool MapFloatingToolbar::place(const QRectF &area, const QRectF &initial, double minimumWidth)
{
    m_area = area;
    m_initial = initial;
    m_minimumWidth = minimumWidth;
    m_placed = mapPanelUsableRect(area);
    if (!m_placed)
        return false;
    const QSize content = contentSize();
    // The area limits the minimum too, so each `std::clamp` gets ordered bounds. With an area of
    // 800, an initial width of 600 and a minimum of 240, content of 700 gives 600 and content of
    // 150 gives 240; an area of 200 gives 200.
    const double lower = std::min(minimumWidth, area.width());
    const double upper = std::clamp(initial.width(), lower, area.width());
    const double width = std::clamp(double(content.width()), std::min(minimumWidth, upper), upper);
    // The controls wrap at this width; a bar lower than its rows scrolls.
    const double height = std::min(double(contentHeight(int(std::floor(width)))), area.height());
    // Anchored at the initial rectangle's right edge: one from 100 to 700 with a bar of 500 starts
    // at 200, and content that grows extends to the left.
    const QRectF byDefault(initial.right() - width, initial.top(), width, initial.height());
    // Minimum and maximum both the content's size: only the place comes
    // from the layout.
    const QSizeF size(width, height);
    // The content's height also serves as the collapsed height, since this bar has no shorter
    // form.
    const QRectF rect = m_controller.rectFor(kKind, area, byDefault, size, height, size);
    const QRect shown = rect.toRect();
    if (geometry() != shown)
        setGeometry(shown);
    return true;
}

void MapFloatingToolbar::replace()
{
    // Passes the members back to `place`, which assigns them to themselves, so their values stay
    // as they were.
    if (m_placed)
        place(m_area, m_initial, m_minimumWidth);
}

// The controller itself refuses to move a locked panel; the icon, cursor, tooltip and enabled
// state mirror that for the user.
void MapFloatingToolbar::refreshLock()
{
    const bool locked = m_controller.isLocked(kKind);
    m_lock->setIconName(locked ? u"lock"_s : u"lock_open"_s);
    m_lock->setLabel((locked ? u"Unlock"_s : u"Lock"_s) + u" map controls"_s);
    m_handle->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
    m_handle->setToolTip(locked ? u"Unlock map controls to move them"_s : u"Move map controls"_s);
    m_handle->setAccessibleName(u"Move map controls"_s);
    m_handle->setEnabled(!locked);
}

// `popup` returns while the menu is still open, and the menu deletes itself on closing, so the
// returned pointer must not be kept beyond that.
QMenu *MapFloatingToolbar::openOptionsMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"map-controls-menu"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(kToolbarMenuMinWidth);
    const auto add
        = [this, menu](const QString &text, const QString &value, std::function<void()> action) {
              QAction *entry = menu->addAction(text);
              // The value identifies an entry apart from its visible text.
              entry->setData(value);
              connect(entry, &QAction::triggered, this, std::move(action));
          };
    // Docking works on a locked bar and keeps the lock, whereas resetting removes the saved layout
    // and the lock with it.
    add(u"Dock left"_s, u"left"_s, [this] { m_controller.dock(kKind); });
    add(u"Dock right"_s, u"right"_s, [this] { m_controller.dock(kKind, true); });
    menu->addSeparator();
    add(u"Reset position"_s, u"reset"_s, [this] { m_controller.reset(kKind); });
    menu->popup(m_options->mapToGlobal(QPoint(0, m_options->height())));
    return menu;
}

bool MapFloatingToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle) {
        const QEvent::Type type = event->type();
        // For these events the drag's answer decides whether the label still gets them; other
        // events on the handle take the normal path.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove
            || type == QEvent::MouseButtonRelease)
            return m_dragging.handle(event, m_handle);
    }
    // New controls measure once their layout ran; one new place per turn.
    if (watched == m_controls && event->type() == QEvent::LayoutRequest && !m_replaceQueued) {
        // The filter sees the request before the controls have handled it, so measuring now would
        // give the old size. Further requests in the same turn find the flag set and add no second
        // call.
        m_replaceQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before placing, so a layout request that the new geometry causes can
                // queue another round.
                m_replaceQueued = false;
                replace();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}
