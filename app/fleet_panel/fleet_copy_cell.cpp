/*
 * Filters the events of a table view and its viewport to keep one copy button on the right cell
 * and to open the cell menu. Pointer events come from the viewport, focus and keys from the view.
 * update() alone picks the cell, records it and moves or hides the button; hovering, focus,
 * scrolling and model changes all lead there, and a click copies the recorded cell. A left press
 * starts a timer that opens the menu unless a release or enough movement stops it first.
 */
#include "app/fleet_panel/fleet_copy_cell.h"

#include "app/fleet_panel/map_fleet_table_model.h"
#include "app/widgets/cv_icon.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <utility>

namespace {

QIcon copyIcon(const QColor &colour)
{
    constexpr int kSize = 14;
    const qreal ratio = qApp->devicePixelRatio();
    // Sized in device pixels and drawn in logical ones: at a ratio of 2 the pixmap is 28 by 28
    // pixels while the painter still works in 14 by 14.
    QPixmap pixmap(QSize(kSize, kSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintCVIcon(painter, QRectF(0, 0, kSize, kSize), QStringLiteral("content_copy"), colour, kSize);
    return QIcon(pixmap);
}

} // namespace

FleetCopyCell::FleetCopyCell(QTableView *view, Actions actions)
    : QObject(view)
    , m_view(view)
    , m_actions(std::move(actions))
    , m_button(new QToolButton(view->viewport()))
    , m_longPress(new QTimer(this))
{
    m_button->setObjectName(QStringLiteral("fleet-copy-cell"));
    m_button->setAutoRaise(true);
    // Taking the focus from the table would send it a FocusOut and lose the focused cell's button.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setIcon(copyIcon(view->palette().color(QPalette::Text)));
    m_button->setIconSize(QSize(14, 14));
    m_button->hide();
    // The recorded cell is a persistent index, which turns invalid if its row is removed.
    connect(m_button, &QToolButton::clicked, this, [this] {
        if (m_buttonCell.isValid())
            m_actions.copy(m_buttonCell);
    });
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed.isValid())
            return;
        // Set before the menu opens, so that it already holds if the release arrives while
        // openMenu() is still running.
        m_longPressed = true;
        m_actions.openMenu(m_pressed, m_pressPosition);
    });
    // Without tracking, moves would arrive only while a mouse button is held, and hovering would
    // go unnoticed.
    view->setMouseTracking(true);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    const auto refresh = [this] { update(); };
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, refresh);
    // Only the model and selection model present now are connected, so the view needs both before
    // this object is made.
    if (QAbstractItemModel *model = view->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, refresh);
        connect(model, &QAbstractItemModel::layoutChanged, this, refresh);
    }
    if (QItemSelectionModel *selection = view->selectionModel())
        connect(selection, &QItemSelectionModel::currentChanged, this, refresh);
}

void FleetCopyCell::setHovered(const QModelIndex &index)
{
    if (m_hovered == index)
        return;
    m_hovered = index;
    update();
}

void FleetCopyCell::update()
{
    QModelIndex cell = m_hovered;
    if (!cell.isValid() && m_view->hasFocus())
        cell = m_view->currentIndex();
    const QRect rect = cell.isValid() ? m_view->visualRect(cell) : QRect();
    // A cell scrolled out of view can still have a valid rectangle, hence the second test.
    if (!rect.isValid() || !m_view->viewport()->rect().intersects(rect)) {
        m_buttonCell = QModelIndex();
        m_button->hide();
        return;
    }
    m_buttonCell = cell;
    const int height = std::min(kButtonHeight, rect.height());
    // QRect::right() is the last column inside, hence the + 1. A cell 100 wide and 24 high at (0,
    // 0) has right() 99 and centre y 11, so the button goes to x 72, y 0 and is 28 by 24, flush
    // with the cell's edge.
    m_button->setGeometry(rect.right() + 1 - kButtonWidth, rect.center().y() - height / 2 + 1,
                          kButtonWidth, height);
    // The button is the cell's copy action for assistive technology too.
    const QString copy = tr("Copy %1").arg(m_actions.label(cell));
    m_button->setToolTip(plainTextTooltip(copy));
    m_button->setAccessibleName(copy);
    m_button->show();
    m_button->raise();
}

void FleetCopyCell::openAtFocusedCell()
{
    const QModelIndex cell = m_view->currentIndex();
    if (!cell.isValid())
        return;
    // Scrolled into view first, or the centre taken below could lie outside the viewport.
    m_view->scrollTo(cell);
    m_actions.openMenu(cell, m_view->viewport()->mapToGlobal(m_view->visualRect(cell).center()));
}

bool FleetCopyCell::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // The cell's text is there for assistive technology, not to pop up.
        return true;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        setHovered(m_view->indexAt(mouse->position().toPoint()));
        // Small jitters keep the long press alive; moving beyond the drag distance ends it. Both
        // points are global, so they compare directly.
        if (m_longPress->isActive()
            && (mouse->globalPosition().toPoint() - m_pressPosition).manhattanLength()
                > QApplication::startDragDistance())
            m_longPress->stop();
        return false;
    }
    case QEvent::Leave:
        setHovered({});
        return false;
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Cleared for any button, so a flag left by an earlier press cannot swallow this press's
        // release.
        m_longPressed = false;
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_pressed = m_view->indexAt(mouse->position().toPoint());
        m_pressPosition = mouse->globalPosition().toPoint();
        if (m_pressed.isValid())
            m_longPress->start();
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_longPress->stop();
        m_pressed = QModelIndex();
        // The press that opened the menu is not also a click on the row.
        return std::exchange(m_longPressed, false);
    default:
        return false;
    }
}

bool FleetCopyCell::viewEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update();
        return false;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is ignored, but Ctrl or Alt held along with Shift makes it another
        // shortcut.
        const bool shiftF10 = key->key() == Qt::Key_F10
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
        if (key->key() != Qt::Key_Menu && !shiftF10)
            return false;
        openAtFocusedCell();
        return true;
    }
    case QEvent::ContextMenu:
        // The platform may send the menu key on as a context menu request
        // too; one menu is enough.
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        if (!QApplication::activePopupWidget())
            openAtFocusedCell();
        return true;
    default:
        return false;
    }
}

bool FleetCopyCell::eventFilter(QObject *watched, QEvent *event)
{
    // The cell goes with its view, whose base classes' destructors still
    // send events here when it is a table view no more: those are left alone.
    const auto *view = qobject_cast<const QTableView *>(parent());
    if (!view)
        return false;
    if (watched == view->viewport())
        return viewportEvent(event);
    if (watched == view)
        return viewEvent(event);
    return false;
}
