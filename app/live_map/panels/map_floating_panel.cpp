/*
 * Builds the frame around one map panel and keeps its header, body and resize grips in step with
 * the inputs and the controller's state. setInputs and place both end by refreshing the header and
 * laying out the parts, while a resize only lays them out. Buttons and menu entries change state
 * through the controller or the owner's callbacks; the new look appears at the next refresh. A
 * panel that fits its body first resolves its width, then the height the body needs there, and
 * signals when that height no longer holds. A filter on the whole application catches presses for
 * raising, pointer events for dragging, and size changes of the body.
 */
#include "app/live_map/panels/map_floating_panel.h"

#include "app/live_map/panels/map_floating_panel_resize_handle.h"
#include "app/live_map/panels/map_floating_panels_controller.h"
#include "app/live_map/panels/map_stacking.h"
#include "app/map_engines/native_map_metrics.h"
#include "app/map_tools/map_tool_panel_parts.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

using Edge = MapFloatingPanelResizeEdge;

// The least width the title is given before header buttons are moved to the menu; headerPlan also
// takes it as the floor for the measured title beside an accessory.
constexpr int kTitleMinWidth = 64;
// The title's room without an accessory at the standard text size (14 px).
constexpr double kTitleRoom = 50;
// Kept free between the accessory or its drag strip and the buttons; headerPlan subtracts it
// wherever an accessory is shown.
constexpr int kAccessoryGap = 8;
constexpr int kGrip = 6;
// An upper limit: layoutParts uses less when half the panel's shorter side is smaller.
constexpr int kCornerSize = 16;
constexpr int kMenuMinWidth = 170;
const QColor kText(255, 255, 255);

// The size given here is only a starting one, because layoutParts sets each button it shows to the
// current control extent. Labels come later, from refreshHeader.
CVIconButton *headerButton(const QString &icon, const QString &name, QWidget *parent)
{
    auto *button = new CVIconButton(icon, QString(), QSize(36, 36), 16, parent);
    button->setObjectName(name);
    button->setColour(kText);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Ends each object name with the kind's name, so that parts with the same role in panels of
// different kinds can be told apart.
QString panelKey(const QString &prefix, MapFloatingPanelKind kind)
{
    return prefix + mapFloatingPanelKindName(kind);
}

} // namespace

// The header, the body box and the grips are created in that order, and later siblings start above
// earlier ones. The filter goes in last, once the widgets that eventFilter compares against exist.
MapFloatingPanel::MapFloatingPanel(MapFloatingPanelsController &controller,
                                   MapFloatingPanelKind kind, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_kind(kind)
    , m_dragging(controller, kind)
{
    setObjectName(panelKey(QStringLiteral("map-panel-"), kind));
    setAttribute(Qt::WA_StyledBackground, false);
    buildHeader();
    m_bodyBox = new QWidget(this);
    m_bodyBox->setObjectName(panelKey(QStringLiteral("map-panel-body-"), kind));
    // layoutParts hands the grips to raiseInOrder in this order, so the four edges must stay
    // before the four corners.
    for (Edge edge : {Edge::left, Edge::right, Edge::top, Edge::bottom, Edge::topLeft,
                      Edge::topRight, Edge::bottomLeft, Edge::corner})
        m_handles.append(new MapFloatingPanelResizeHandle(controller, kind, edge, this));
    // A press on any part of the panel, whatever takes it, raises the panel.
    qApp->installEventFilter(this);
}

// Stops the filter while the members it reads are still alive; they are destroyed before QWidget
// deletes the child widgets, which can still cause events.
MapFloatingPanel::~MapFloatingPanel()
{
    qApp->removeEventFilter(this);
}

void MapFloatingPanel::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(panelKey(QStringLiteral("map-panel-header-"), m_kind));
    m_drag = new QWidget(m_header);
    m_drag->setObjectName(panelKey(QStringLiteral("map-panel-drag-"), m_kind));
    // The text is an icon name that the Material Icons font draws as one glyph; in another font
    // the words themselves would show.
    m_grip = new QLabel(QStringLiteral("drag_indicator"), m_drag);
    m_grip->setFont([] {
        QFont font(QStringLiteral("Material Icons"));
        font.setPixelSize(16);
        return font;
    }());
    m_title = new QLabel(m_drag);
    m_title->setTextFormat(Qt::RichText);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    m_grip->setStyleSheet(QStringLiteral("color: rgba(255,255,255,180);"));
    // The drag area takes the pointer, not its labels.
    m_grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_accessoryBox = new QWidget(m_header);
    m_accessoryBox->setObjectName(panelKey(QStringLiteral("map-panel-header-accessory-"), m_kind));
    m_accessoryBox->hide();
    // A second place to drag from, to the right of the accessory. eventFilter treats it like
    // m_drag, and it shows only together with an accessory.
    m_dragStrip = new QWidget(m_header);
    m_dragStrip->setObjectName(panelKey(QStringLiteral("map-panel-drag-space-"), m_kind));
    m_dragStrip->hide();

    m_collapse = headerButton(QStringLiteral("expand_less"),
                              panelKey(QStringLiteral("map-panel-collapse-"), m_kind), m_header);
    connect(m_collapse, &CVIconButton::clicked, this,
            [this] { m_controller.setCollapsed(m_kind, !m_controller.isCollapsed(m_kind)); });
    m_lock = headerButton(QStringLiteral("lock_open"),
                          panelKey(QStringLiteral("map-panel-lock-"), m_kind), m_header);
    connect(m_lock, &CVIconButton::clicked, this,
            [this] { m_controller.setLocked(m_kind, !m_controller.isLocked(m_kind)); });
    m_options = headerButton(QStringLiteral("more_vert"),
                             panelKey(QStringLiteral("map-panel-options-"), m_kind), m_header);
    connect(m_options, &CVIconButton::clicked, this, [this] { openOptionsMenu(); });
    m_close = headerButton(QStringLiteral("close"),
                           panelKey(QStringLiteral("map-panel-close-"), m_kind), m_header);
    // The callback is looked up at the click, so one handed in by a later setInputs takes effect
    // without connecting again. Without a callback the click does nothing.
    connect(m_close, &CVIconButton::clicked, this, [this] {
        if (m_inputs.onClose)
            m_inputs.onClose();
    });
}

// The accessory is settled first because headerPlan shares out the width by what shownAccessory
// answers. The layout runs even when refreshHeader finds nothing new, since the header height and
// the accessory's width are not among the facts it compares.
void MapFloatingPanel::setInputs(MapFloatingPanelInputs inputs)
{
    m_inputs = std::move(inputs);
    takeAccessory();
    refreshHeader();
    layoutParts();
}

void MapFloatingPanel::takeAccessory()
{
    QWidget *accessory = m_inputs.headerAccessory;
    // Nothing to do when the same accessory still sits in the box, or when there was none and is
    // none. The same accessory with another parent goes on and is taken in again.
    if (accessory == m_accessory && (!accessory || accessory->parentWidget() == m_accessoryBox))
        return;
    // The owner keeps an accessory it no longer hands in, and may take it
    // back; one that stays here goes with the panel.
    if (m_accessory && m_accessory != accessory && m_accessory->parentWidget() == m_accessoryBox)
        m_accessory->hide();
    m_accessory = accessory;
    if (accessory) {
        // setParent hides a widget, so show has to follow it.
        accessory->setParent(m_accessoryBox);
        accessory->show();
    }
}

QWidget *MapFloatingPanel::shownAccessory() const
{
    // An owner may have taken its accessory back since.
    if (m_accessory && m_accessory->parentWidget() == m_accessoryBox)
        return m_accessory;
    return nullptr;
}

// Swaps the body, inside the scroll area if there is one and directly in the body box otherwise.
// The old body must leave the scroll area first, since setWidget deletes the widget it replaces.
// Null leaves the panel without a body, and resolvedRect then places it without fitting.
void MapFloatingPanel::setBody(QWidget *body)
{
    if (m_body == body)
        return;
    // The scroll area lets go of the body without deleting it.
    if (m_scroll && m_scroll->widget())
        m_scroll->takeWidget();
    m_body = body;
    if (body) {
        if (m_scroll) {
            m_scroll->setWidget(body);
            // The scroll area fills what it holds; the panel's surface
            // shows through instead.
            body->setAutoFillBackground(false);
        } else {
            body->setParent(m_bodyBox);
        }
        body->show();
    }
    layoutParts();
}

// Works once: later calls return early, and the scroll area stays for the panel's life. A body
// already held is moved into it.
void MapFloatingPanel::fitToBody()
{
    if (m_scroll)
        return;
    m_scroll = new QScrollArea(m_bodyBox);
    m_scroll->setObjectName(panelKey(QStringLiteral("map-panel-scroll-"), m_kind));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel's surface shows through.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    mapPanelGlassScrollBar(m_scroll);
    if (QWidget *body = m_body) {
        // Cleared first, as setBody returns at once when it is given the body it already holds.
        m_body = nullptr;
        setBody(body);
    }
    layoutParts();
}

// A body whose height depends on its width, such as one with wrapped text, is asked for that
// width; any other gives its size hint, whatever the width. No body counts as 0.
int MapFloatingPanel::bodyHeightFor(int width) const
{
    if (!m_body)
        return 0;
    return m_body->hasHeightForWidth() ? m_body->heightForWidth(width)
                                       : m_body->sizeHint().height();
}

int MapFloatingPanel::controlExtent() const
{
    return NativeMapMetrics::of(this, false).controlExtent();
}

// Rounded up to whole pixels and never lower than a button: an input of 36 with 44 pixel controls
// gives 44, and 36.5 with 36 pixel controls gives 37.
int MapFloatingPanel::headerHeight() const
{
    return std::max(int(std::ceil(m_inputs.headerHeight)), controlExtent());
}

// Works from the current width and inputs without changing anything, so layoutParts and the
// options menu agree on which buttons are in the header. Options and close always stay.
MapFloatingPanel::HeaderPlan MapFloatingPanel::headerPlan() const
{
    const int w = width();
    const int extent = controlExtent();
    HeaderPlan plan;
    // Fills in the plan's button fields as well as returning their width. With 36 pixel controls
    // and a title of 64, the lock needs 64 + 144 = 208 and collapse 64 + 108 = 172; a panel 200
    // wide keeps three buttons, 108 pixels, and has 92 left for the title.
    const auto buttonsFor = [&](int title) {
        plan.lock = w >= title + 4 * extent;
        plan.collapse = plan.lock || w >= title + 3 * extent;
        plan.buttons = 2 + int(plan.lock) + int(plan.collapse);
        return plan.buttons * extent;
    };
    if (!shownAccessory()) {
        // A larger text needs a wider title before the buttons give way.
        const double scale = CV::textScale(font());
        // At a text scale of 1 this is max(64, 50) = 64; at 1.5 it is 75, so with 36 pixel
        // controls the lock button leaves below 219 instead of 208.
        const int title = std::max(kTitleMinWidth, int(std::ceil(kTitleRoom * scale)));
        plan.title = std::max(0, w - buttonsFor(title));
        return plan;
    }
    QFont titleFont = font();
    // Size and weight must match the title's span in refreshHeader, or the measured width would
    // not be the drawn one. The title detail is not measured.
    titleFont.setPixelSize(13);
    titleFont.setWeight(QFont::DemiBold);
    const int text = QFontMetrics(titleFont).horizontalAdvance(m_inputs.title);
    // The 28 is the title label's left offset in layoutParts, past the grip. The upper bound
    // leaves room for four buttons and the gap, so a long title is cut short rather than pushing
    // them out.
    const int title = std::min(std::max(kTitleMinWidth, text + 28),
                               std::max(0, w - 4 * extent - kAccessoryGap));
    const int preferred = std::max(2 * extent, int(std::ceil(m_inputs.headerAccessoryWidth)));
    const int buttons = buttonsFor(title + preferred + kAccessoryGap);
    // With 36 pixel controls, a title of 88 and a preferred width of 112, a panel 280 wide keeps
    // two buttons: 280 - 88 - 72 - 8 leaves exactly 112. Narrower panels shrink the accessory,
    // down to 0.
    plan.accessory = std::min(preferred, std::max(0, w - title - buttons - kAccessoryGap));
    // Centred when there is room, else as far right as the title allows.
    plan.title = std::clamp((w - plan.accessory) / 2, title,
                            std::max(title, w - buttons - kAccessoryGap - plan.accessory));
    plan.dragStrip = std::max(0, w - buttons - kAccessoryGap - plan.title - plan.accessory);
    return plan;
}

// popup returns at once, so the caller gets a menu that is still open and deletes itself on
// closing. The wording is fixed at opening, and collapse and lock are offered only when the header
// has no room for their buttons.
QMenu *MapFloatingPanel::openOptionsMenu()
{
    const QString title = m_inputs.title;
    const bool collapsed = m_controller.isCollapsed(m_kind);
    const bool locked = m_controller.isLocked(m_kind);
    auto *menu = new QMenu(this);
    menu->setObjectName(panelKey(QStringLiteral("map-panel-menu-"), m_kind));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(kMenuMinWidth);
    const auto add = [this, menu](const QString &text, const QString &value) {
        QAction *action = menu->addAction(text);
        action->setData(value);
        connect(action, &QAction::triggered, this, [this, value] { chooseMenuValue(value); });
    };
    const bool toggles = !collapseInHeader() || !lockInHeader();
    if (!collapseInHeader())
        add((collapsed ? QStringLiteral("Expand %1 panel") : QStringLiteral("Collapse %1 panel"))
                .arg(title),
            QStringLiteral("collapse"));
    if (!lockInHeader())
        add((locked ? QStringLiteral("Unlock %1 panel") : QStringLiteral("Lock %1 panel"))
                .arg(title),
            QStringLiteral("lock"));
    if (toggles)
        menu->addSeparator();
    add(QStringLiteral("Dock left"), QStringLiteral("left"));
    add(QStringLiteral("Dock right"), QStringLiteral("right"));
    menu->addSeparator();
    add(QStringLiteral("Reset panel"), QStringLiteral("reset"));
    if (m_inputs.onHide) {
        menu->addSeparator();
        add(QStringLiteral("Hide asset sidebar"), QStringLiteral("hide"));
    }
    menu->popup(m_options->mapToGlobal(QPoint(0, m_options->height())));
    return menu;
}

// Reads the state again at the choice, so a toggle flips what holds then and not what held when
// the menu opened. onHide is tested again because new inputs may have come while the menu was
// open. An unknown value does nothing.
void MapFloatingPanel::chooseMenuValue(const QString &value)
{
    if (value == u"collapse")
        m_controller.setCollapsed(m_kind, !m_controller.isCollapsed(m_kind));
    else if (value == u"lock")
        m_controller.setLocked(m_kind, !m_controller.isLocked(m_kind));
    else if (value == u"left" || value == u"right")
        m_controller.dock(m_kind, value == u"right");
    else if (value == u"reset")
        m_controller.reset(m_kind);
    else if (value == u"hide" && m_inputs.onHide)
        m_inputs.onHide();
}

void MapFloatingPanel::place(const QRectF &area, const QRectF &initial)
{
    const QRectF rect = resolvedRect(area, initial);
    const QRect shown = rect.toRect();
    if (geometry() != shown)
        setGeometry(shown);
    refreshHeader();
    // Needed even when the geometry is unchanged: collapsing or locking can alter the parts
    // without any resize event.
    layoutParts();
}

// A fitting panel asks the controller twice. The first answer serves only for its width, since the
// body's height depends on it; the second is given the limit that follows from that height.
QRectF MapFloatingPanel::resolvedRect(const QRectF &area, const QRectF &initial)
{
    const double header = headerHeight();
    const QRectF room = m_controller.rectFor(m_kind, area, initial, m_inputs.minimumSize, header);
    if (!m_scroll || !m_body)
        return room;
    // The width the user or the default gives decides how high the body is.
    m_fittedBodyHeight = bodyHeightFor(int(room.width()));
    const MapPanelBodyFit fit = mapPanelFittedToBody(initial, header, m_fittedBodyHeight);
    QRectF rect = m_controller.rectFor(m_kind, area, fit.initial, m_inputs.minimumSize, header,
                                       fit.maximum);
    // A raise or a move stored the height the body had then; a body that
    // grew since (a row shown, a line wrapped) would scroll its last rows,
    // the buttons, out of sight, and one that shrank would move the panel's
    // top. Only a panel lower than its whole body was is one the user made
    // lower.
    const double whole = fit.maximum.height();
    // If the last whole height was 300 and the body now needs 340, a panel 300 high passes 299.5
    // and follows to 340, while one the user set to 220 stays. If the body shrinks to 260, the
    // threshold becomes 259.5. The half pixel absorbs rounding, and the first placement has no
    // earlier height, so it follows nothing.
    if (m_fittedHeight && rect.height() > std::min(*m_fittedHeight, whole) - 0.5) {
        m_controller.followBody(m_kind, whole);
        rect = m_controller.currentRect(m_kind).value_or(rect);
    }
    m_fittedHeight = whole;
    return rect;
}

void MapFloatingPanel::refreshHeader()
{
    // The screen hands the inputs again on every change of its state.
    const HeaderFacts facts {m_inputs.title, m_inputs.titleDetail, m_inputs.closeTooltip,
                             m_controller.isCollapsed(m_kind), m_controller.isLocked(m_kind)};
    // The stored facts start empty, so the first call always goes through. Anything new that the
    // header shows must join HeaderFacts, or a change in it alone would be missed here.
    if (facts == m_headerFacts)
        return;
    m_headerFacts = facts;
    const QString &title = m_inputs.title;
    const bool collapsed = facts.collapsed;
    const bool locked = facts.locked;
    // The label reads rich text, so title and detail are escaped; otherwise a title holding <
    // could be taken for markup. The accessible name below uses the plain strings.
    QString text = QStringLiteral("<span style=\"font-size:13px; font-weight:600;\">%1</span>")
                       .arg(title.toHtmlEscaped());
    QString spoken = title;
    if (m_inputs.titleDetail) {
        text += QStringLiteral("&nbsp;&nbsp;<span style=\"font-size:12px; color:rgba(255,255,255,"
                               "166);\">%1</span>")
                    .arg(m_inputs.titleDetail->toHtmlEscaped());
        spoken += QStringLiteral(", ") + *m_inputs.titleDetail;
    }
    m_title->setText(text);
    m_drag->setAccessibleName(spoken);
    m_collapse->setIconName(collapsed ? QStringLiteral("expand_more")
                                      : QStringLiteral("expand_less"));
    m_collapse->setLabel(
        (collapsed ? QStringLiteral("Expand %1 panel") : QStringLiteral("Collapse %1 panel"))
            .arg(title));
    m_lock->setIconName(locked ? QStringLiteral("lock") : QStringLiteral("lock_open"));
    m_lock->setLabel(
        (locked ? QStringLiteral("Unlock %1 panel") : QStringLiteral("Lock %1 panel")).arg(title));
    m_options->setLabel(QStringLiteral("%1 panel options").arg(title));
    m_close->setLabel(m_inputs.closeTooltip.value_or(QStringLiteral("Close %1 panel").arg(title)));
    m_drag->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
    m_dragStrip->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
}

void MapFloatingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

// Places every part from the current size and state, and can be run again at any time.
void MapFloatingPanel::layoutParts()
{
    const int w = width();
    const int h = height();
    const int extent = controlExtent();
    const int header = headerHeight();
    const int headerShown = std::min(header, h);
    const bool collapsed = m_controller.isCollapsed(m_kind);
    const bool locked = m_controller.isLocked(m_kind);

    m_header->setGeometry(0, 0, w, headerShown);
    const HeaderPlan plan = headerPlan();
    QList<CVIconButton *> buttons;
    m_collapse->setVisible(plan.collapse);
    m_lock->setVisible(plan.lock);
    if (plan.collapse)
        buttons.append(m_collapse);
    if (plan.lock)
        buttons.append(m_lock);
    buttons.append({m_options, m_close});
    // The buttons fill the right end in list order, with close last. At 400 wide with four 36
    // pixel buttons they start at 256, 292, 328 and 364.
    int x = w - int(buttons.size()) * extent;
    m_drag->setGeometry(0, 0, plan.title, headerShown);
    m_grip->setGeometry(8, 0, 16, headerShown);
    m_title->setGeometry(28, 0, std::max(0, plan.title - 28), headerShown);
    QWidget *accessory = shownAccessory();
    m_accessoryBox->setVisible(accessory);
    m_dragStrip->setVisible(accessory);
    if (accessory) {
        m_accessoryBox->setGeometry(plan.title, 0, plan.accessory, headerShown);
        accessory->setGeometry(m_accessoryBox->rect());
        m_dragStrip->setGeometry(plan.title + plan.accessory, 0, plan.dragStrip, headerShown);
    }
    for (CVIconButton *button : std::as_const(buttons)) {
        button->setFixedSize(extent, extent);
        // Centres the button in the header: a height of 44 and an extent of 36 put it at 4.
        button->move(x, (headerShown - extent) / 2);
        x += extent;
    }

    // A collapsed panel keeps its body as it was, hidden.
    m_bodyBox->setGeometry(0, header, w, std::max(0, h - header));
    // Only the box is hidden. The body itself stays marked as shown, so it reappears with the box
    // when the panel expands.
    m_bodyBox->setVisible(!collapsed);
    if (m_scroll)
        m_scroll->setGeometry(m_bodyBox->rect());
    else if (m_body)
        m_body->setGeometry(m_bodyBox->rect());
    if (m_body)
        m_body->show();

    // No grips on a locked or collapsed panel, nor on one with no height left below its header.
    const bool handles = !locked && !collapsed && header < h;
    // Keeps the edge grips from getting a negative length: with a shorter side of 24 the corners
    // shrink to 12 and the edges along that side to 0. At 280 by 200 the corners are 16 and the
    // left grip is 168 high.
    const int half = std::min(w, h) / 2;
    const int top = std::min(kCornerSize, half);
    const int bottom = std::min(kCornerSize, half);
    for (MapFloatingPanelResizeHandle *handle : std::as_const(m_handles)) {
        handle->setVisible(handles);
        if (!handles)
            continue;
        switch (handle->edge()) {
        case Edge::left:
            handle->setGeometry(0, top, kGrip, h - top - bottom);
            break;
        case Edge::right:
            handle->setGeometry(w - kGrip, top, kGrip, h - top - bottom);
            break;
        case Edge::top:
            handle->setGeometry(top, 0, w - 2 * top, kGrip);
            break;
        case Edge::bottom:
            handle->setGeometry(bottom, h - kGrip, w - 2 * bottom, kGrip);
            break;
        case Edge::topLeft:
            handle->setGeometry(0, 0, top, top);
            break;
        case Edge::topRight:
            handle->setGeometry(w - top, 0, top, top);
            break;
        case Edge::bottomLeft:
            handle->setGeometry(0, h - bottom, bottom, bottom);
            break;
        case Edge::corner:
            handle->setGeometry(w - bottom, h - bottom, bottom, bottom);
            break;
        }
    }
    // Corners above edges, all above the header and the body; raised only
    // when out of that order, as a raise repaints what the grip covers.
    if (handles)
        raiseInOrder({m_handles.cbegin(), m_handles.cend()});
}

// Drawn again only when the pixel size or the ratio changes; 280 by 200 at a ratio of 1.5 gives
// 420 by 300 pixels. The colours are constants, and one that could change would have to join this
// test.
const QPixmap &MapFloatingPanel::surface(qreal devicePixelRatio)
{
    const QSize pixels = (QSizeF(size()) * devicePixelRatio).toSize();
    if (m_surface.size() == pixels && m_surface.devicePixelRatio() == devicePixelRatio)
        return m_surface;
    m_surface = QPixmap(pixels);
    // Must be set before the painter starts, so that the drawing below is in the widget's own
    // units at every ratio.
    m_surface.setDevicePixelRatio(devicePixelRatio);
    m_surface.fill(Qt::transparent);
    QPainter painter(&m_surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1));
    painter.setBrush(QColor(28, 32, 38, 238));
    // Half a pixel inwards keeps the whole one pixel outline inside the pixmap, as a pen is
    // centred on its path.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    return m_surface;
}

void MapFloatingPanel::paintEvent(QPaintEvent *event)
{
    // The map beneath repaints several times a second and the panel with
    // it: copying the surface drawn at this size costs a fraction of
    // filling and stroking an antialiased rounded rectangle again.
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QRect area = event->rect();
    // drawPixmap takes the source in the pixmap's own pixels: at a ratio of 2, the area at (10,
    // 20) sized 100 by 50 is copied from (20, 40) sized 200 by 100.
    const QRectF source(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio);
    painter.drawPixmap(QRectF(area), surface(ratio), source);
}

// Sees the events of every object in the application's main thread, so it sorts by type first and
// hands most of them on. Returning false lets the watched object still receive its event.
bool MapFloatingPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A body may size itself (the fleet panel takes its preferred width);
    // inside the panel it always fills the panel's own body box.
    if (type == QEvent::Resize && m_body && watched == m_body && !m_scroll && m_bodyBox->isVisible()
        && m_body->geometry() != m_bodyBox->rect()) {
        // This causes another resize event, but the geometry then equals the box and the test
        // above ends the repetition.
        m_body->setGeometry(m_bodyBox->rect());
        return false;
    }
    // A body that grows or shrinks (rows added, a status line shown) makes
    // the panel that fits it wrong.
    if (type == QEvent::LayoutRequest && m_scroll && m_body && watched == m_body
        && m_fittedBodyHeight != bodyHeightFor(width())) {
        // The height comparison drops layout requests that change nothing for the panel. The
        // stored height is renewed only when the panel is placed again, so later requests go on
        // signalling until then.
        Q_EMIT bodyHeightChanged();
        return false;
    }
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove
        || type == QEvent::MouseButtonRelease;
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // A press that a child ignores is offered to its parents and passes here each time, so one
        // press can call this repeatedly. The options menu is a window of its own, which
        // isAncestorOf does not count as inside.
        if (widget == this || isAncestorOf(widget))
            m_controller.bringToFront(m_kind);
    }
    // The drag helper decides by its answer whether the area still gets the event.
    if (watched == m_drag || watched == m_dragStrip)
        return m_dragging.handle(event, static_cast<QWidget *>(watched));
    return QWidget::eventFilter(watched, event);
}
