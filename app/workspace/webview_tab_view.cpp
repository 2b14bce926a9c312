/*
 * Draws one tab of the strip and turns pointer and key input on it into calls on the bar. setTab
 * takes in the tab's data and updates texts, colours and child widgets; placeChildren then lays
 * the buttons out from the right edge inwards and records where the title must stop. A left press
 * arms the tab, a move past the platform's drag distance starts a drag, and release, Escape,
 * hiding or abandonDrag ends it. During a drag the view owns the floating card, a dimming effect
 * and the keyboard grab, which endDragVisuals gives up together.
 */
#include "app/workspace/webview_tab_view.h"

#include "app/widgets/cv.h"

#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/workspace/native_map_tab_toolbar_target.h"
#include "app/workspace/webview_tab_colours.h"
#include "app/workspace/webview_tabs_bar.h"
#include "app/workspace/webview_tabs_bar_metrics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace detail {

WebviewTabView::WebviewTabView(WebviewTabsBar *bar, QWidget *parent)
    : QWidget(parent)
    , m_bar(bar)
    , m_spinner(new CVProgressIndicator(12, 1.5, Qt::black, this))
    , m_actions(new CVIconButton(QStringLiteral("keyboard_arrow_down"),
                                 QStringLiteral("Tab actions"), QSize(22, 26), 16, this))
    , m_close(new CVIconButton(QStringLiteral("close"), QString(), QSize(26, 26), 14, this))
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    m_spinner->hide();
    m_fillAnimation.setDuration(kColourAnimationMs);
    connect(&m_fillAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) {
                // Each animation step stores the colour in between, so m_fill is what is on screen
                // now and not the target.
                m_fill = value.value<QColor>();
                update();
            });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_bar->m_options.onClose)
            m_bar->m_options.onClose(m_tab.id);
    });
    connect(m_actions, &QAbstractButton::clicked, this, [this] {
        m_bar->showTabMenu(m_tab.id, m_actions->mapToGlobal(m_actions->rect().bottomLeft()));
    });
}

WebviewTabView::~WebviewTabView()
{
    // A view destroyed in mid-drag still takes down its card and keyboard grab, but the bar gets
    // no call from here.
    endDragVisuals();
}

void WebviewTabView::setTab(const WebviewTabInfo &tab, bool selected, const QColor &foreground)
{
    // Compared before the members are overwritten below, or nothing would ever count as changed.
    const bool changed = tab != m_tab || selected != m_selected || foreground != m_foreground;
    m_tab = tab;
    m_selected = selected;
    m_foreground = foreground;
    // m_fill is invalid until the first pass, so the first call does the full set-up even when the
    // data equals the defaults.
    if (!changed && m_fill.isValid())
        return;
    const QString title = webviewTabDisplayTitle(tab);
    const QString second = webviewTabSecondLine(tab);
    setToolTip(webviewTabTooltip(tab));
    setAccessibleName(second.isEmpty() ? title : title + QStringLiteral(", ") + second);
    setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    m_close->setToolTip(QStringLiteral("Close ") + title);
    m_close->setAccessibleName(m_close->toolTip());
    m_close->setColour(CV::withAlpha(foreground, 0.7));
    m_actions->setColour(CV::withAlpha(foreground, 0.7));
    m_actions->setVisible(selected);
    m_spinner->setColour(accentOf(tab));
    m_spinner->setVisible(tab.loading);
    syncToolbarTarget();
    placeChildren();
    animateFill();
    update();
}

// Unlike cancelDrag, this makes no call to the bar, so the bar's own record of the drag is left to
// the caller.
void WebviewTabView::abandonDrag()
{
    m_dragging = false;
    m_armed = false;
    endDragVisuals();
}

void WebviewTabView::cancelDrag()
{
    if (!m_dragging)
        return;
    QPointer<WebviewTabsBar> bar = m_bar;
    // Calls to the bar can lead to this view being removed, so the id and the last position are
    // copied out first.
    const QString id = m_tab.id;
    const QPointF last = m_lastGlobal;
    // The flags fall before the bar is called: if that hides this view, hideEvent calls cancelDrag
    // again and returns at once.
    m_dragging = false;
    m_armed = false;
    endDragVisuals();
    bar->tabPointerCancelled(id);
    bar->dragEnded(id, last);
}

void WebviewTabView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath shape;
    // The top corners are rounded by 8 pixels and the bottom ones stay square, so the tab stands
    // flush on the strip's lower edge.
    shape.moveTo(box.bottomLeft());
    shape.lineTo(box.left(), box.top() + 8);
    shape.quadTo(box.topLeft(), QPointF(box.left() + 8, box.top()));
    shape.lineTo(box.right() - 8, box.top());
    shape.quadTo(box.topRight(), QPointF(box.right(), box.top() + 8));
    shape.lineTo(box.bottomRight());
    shape.closeSubpath();
    painter.fillPath(shape, m_fill);
    const QColor accent = accentOf(m_tab);
    if (m_selected)
        painter.fillRect(QRectF(box.left(), box.bottom() - 2, box.width(), 2),
                         CV::withAlpha(accent, 0.95));
    paintStatusMark(painter, accent);
    paintTitle(painter);
    // placeChildren sets -1 when there is no docked toolbar and so no divider.
    if (m_dividerX >= 0)
        painter.fillRect(QRectF(m_dividerX, height() / 2.0 - 10, 1, 20),
                         CV::withAlpha(m_foreground, 0.2));
}

void WebviewTabView::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

bool WebviewTabView::event(QEvent *event)
{
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        m_hovered = event->type() == QEvent::HoverEnter;
        animateFill();
        // Hovering can bring in the close button, which takes room from the title, so the layout
        // is redone as well as the fill.
        placeChildren();
        update();
    }
    return QWidget::event(event);
}

void WebviewTabView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        m_bar->showTabMenu(m_tab.id, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    // A second left press during a drag must not move the starting point; an ignored event goes on
    // to the parent widget.
    if (event->button() != Qt::LeftButton || m_dragging) {
        event->ignore();
        return;
    }
    m_armed = true;
    m_pressGlobal = event->globalPosition();
    m_bar->tabPressed(m_tab.id, m_pressGlobal);
    event->accept();
}

void WebviewTabView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_armed || !(event->buttons() & Qt::LeftButton))
        return;
    // Stored before beginDrag, which places the new card at this position, and kept for
    // cancelDrag, which has no pointer event to ask.
    m_lastGlobal = event->globalPosition();
    if (!m_dragging) {
        const QPointF travelled = m_lastGlobal - m_pressGlobal;
        // Shorter moves still count as a click. With a drag distance of 10, going 6 right and 3
        // down adds up to 9 and starts nothing.
        if (travelled.manhattanLength() < QApplication::startDragDistance())
            return;
        // The bar holds the id of the tab being dragged, so a second tab can't start a drag until
        // that one has ended.
        if (!m_bar->m_dragging.isEmpty())
            return;
        beginDrag();
    }
    m_card->follow(m_lastGlobal);
    m_bar->dragMoved(m_tab.id, m_lastGlobal);
}

void WebviewTabView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_armed)
        return;
    m_armed = false;
    const QPointF global = event->globalPosition();
    QPointer<WebviewTabsBar> bar = m_bar;
    const QString id = m_tab.id;
    bar->tabReleased(id, global);
    if (!m_dragging) {
        // Without a drag, the release selects the tab only if the pointer is still over it;
        // sliding off before letting go selects nothing.
        if (rect().contains(event->position().toPoint()) && bar->m_options.onSelect)
            bar->m_options.onSelect(id);
        return;
    }
    m_dragging = false;
    // The tab looks normal again before the bar handles the drop, which may move or remove it.
    endDragVisuals();
    bar->dragEnded(id, global);
}

void WebviewTabView::keyPressEvent(QKeyEvent *event)
{
    if (m_dragging && event->key() == Qt::Key_Escape) {
        cancelDrag();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WebviewTabView::hideEvent(QHideEvent *event)
{
    // A tab hidden in mid-drag counts as cancelled, so the card and the keyboard grab don't stay
    // behind.
    cancelDrag();
    QWidget::hideEvent(event);
}

void WebviewTabView::beginDrag()
{
    m_dragging = true;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.35);
    // The widget takes ownership of the effect; setting a null effect in endDragVisuals deletes
    // it.
    setGraphicsEffect(effect);
    m_card = std::make_unique<WebviewTabDragCard>(m_tab, m_bar->m_background,
                                                  m_bar->m_options.foregroundColour);
    m_card->follow(m_lastGlobal);
    m_card->show();
    // Escape must reach keyPressEvent even though a dragged tab need not have the keyboard focus.
    grabKeyboard();
    // The bar is told last, when the card is up and the flag is set, so it sees a drag fully under
    // way.
    m_bar->dragStarted(m_tab.id);
}

// Each step copes with having nothing to undo, so this can run again after a drag has ended, as it
// does from the destructor.
void WebviewTabView::endDragVisuals()
{
    m_card.reset();
    if (graphicsEffect())
        setGraphicsEffect(nullptr);
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
}

void WebviewTabView::animateFill()
{
    const QColor accent = accentOf(m_tab);
    QColor target = CV::withAlpha(accent, m_selected ? 0.18 : 0.07);
    // The hover tint is mixed into the fill: for an unselected tab, 0.08 over 0.07 gives an alpha
    // of 0.08 + 0.07 * 0.92, about 0.144.
    if (m_hovered)
        target = blend(target, CV::withAlpha(m_foreground, 0.08));
    // The first colour is taken as it is, so a new tab doesn't fade in from nothing.
    if (!m_fill.isValid()) {
        m_fill = target;
        return;
    }
    if (target == m_fill)
        return;
    // Restarts from the colour now on screen, so a pointer that leaves halfway through the hover
    // fade causes no jump.
    m_fillAnimation.stop();
    m_fillAnimation.setStartValue(m_fill);
    m_fillAnimation.setEndValue(target);
    m_fillAnimation.start();
}

// `right` is the edge of the room still free, and each visible child takes its width off it. For a
// selected tab 200 wide, with buttons 26 and 22 wide and a toolbar of 60, it goes 194, 168, 146,
// then the toolbar sits at 84, the divider at 78 and the title ends at 70.
void WebviewTabView::placeChildren()
{
    const int middle = height() / 2;
    int right = width() - 6;
    // A narrow tab in the background gives its title the close button's room
    // until the pointer comes to it; nothing else moves.
    const bool closeShown
        = m_selected || m_hovered || width() >= WebviewTabsBarMetrics::kCloseOnHoverBelow;
    m_close->setVisible(closeShown);
    // The button is moved even while hidden, but only a visible one takes room.
    m_close->move(right - m_close->width(), middle - m_close->height() / 2);
    if (closeShown)
        right -= m_close->width();
    // setTab shows the actions button on the selected tab alone, so the others keep its room for
    // the title.
    if (m_selected) {
        m_actions->move(right - m_actions->width(), middle - m_actions->height() / 2);
        right -= m_actions->width();
    }
    m_dividerX = -1;
    if (m_toolbarTarget) {
        right -= 2 + m_toolbarTarget->width();
        m_toolbarTarget->move(right, middle - m_toolbarTarget->height() / 2);
        right -= 6;
        m_dividerX = right;
        right -= 6;
    }
    m_titleRight = right - 2;
    // The 12 pixel spinner is inset by 1 to sit centred where the 14 pixel status mark is
    // otherwise painted.
    m_spinner->move(kMarkLeft + 1, middle - 6);
}

void WebviewTabView::setDockRoom(bool room)
{
    if (room == m_dockRoom)
        return;
    m_dockRoom = room;
    syncToolbarTarget();
    placeChildren();
    update();
}

// Keeps the placeholder in being only while the tab has a toolbar controller and the strip has
// room for it. Callers run placeChildren afterwards, since the title's room changes with it.
void WebviewTabView::syncToolbarTarget()
{
    if (!m_tab.toolbarTarget || !m_dockRoom) {
        // At once: a placeholder that lingers would report a place it left.
        delete m_toolbarTarget;
        m_toolbarTarget = nullptr;
        return;
    }
    // An existing placeholder is kept and pointed at the current controller, which may differ from
    // the one it was made with.
    if (m_toolbarTarget) {
        m_toolbarTarget->setController(m_tab.toolbarTarget);
        return;
    }
    m_toolbarTarget = new NativeMapTabToolbarTarget(m_tab.toolbarTarget, this);
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_toolbarTarget->show();
}

void WebviewTabView::paintStatusMark(QPainter &painter, const QColor &accent) const
{
    // The spinner stands in this place while the tab loads.
    if (m_tab.loading)
        return;
    const QRectF mark(kMarkLeft, height() / 2.0 - 7, 14, 14);
    if (m_tab.icon) {
        paintCVIcon(painter, mark, *m_tab.icon, CV::withAlpha(m_foreground, 0.7), 14);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(mark.center(), 4, 4);
}

QFont WebviewTabView::titleFont() const
{
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    titleFont.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    return titleFont;
}

// Measures with the same font and title that paintTitle uses. The selected tab's heavier weight
// can make the text wider, so selecting a tab may change the answer.
bool WebviewTabView::titleFits() const
{
    return QFontMetricsF(titleFont()).horizontalAdvance(webviewTabDisplayTitle(m_tab))
        <= titleRoom();
}

void WebviewTabView::paintTitle(QPainter &painter) const
{
    const qreal left = kTitleLeft;
    const qreal width = titleRoom();
    const QFont titleFont = this->titleFont();
    QFont secondFont = font();
    secondFont.setPixelSize(9);
    const QString second = webviewTabSecondLine(m_tab);
    const qreal titleHeight = 16;
    const qreal secondHeight = second.isEmpty() ? 0 : 12;
    // Centres the title and second line as one block: at a height of 40 the title starts at 6 with
    // a second line and at 12 without.
    const qreal top = (height() - titleHeight - secondHeight) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(CV::withAlpha(m_foreground, m_selected ? 1.0 : 0.75));
    painter.drawText(
        QRectF(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(titleFont).elidedText(webviewTabDisplayTitle(m_tab), Qt::ElideRight, width));
    if (second.isEmpty())
        return;
    painter.setFont(secondFont);
    painter.setPen(CV::withAlpha(m_foreground, 0.7));
    painter.drawText(QRectF(left, top + titleHeight, width, secondHeight),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(secondFont).elidedText(second, Qt::ElideRight, width));
}

} // namespace detail
