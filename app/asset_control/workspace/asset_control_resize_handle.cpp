/*
 * Turns horizontal mouse movement into callbacks and keeps no pane width itself. A left press
 * starts a drag, each move reports the distance since the previous one, and the release reports
 * the end; a double click asks for a reset instead. Each callback may be left empty.
 */
#include "app/asset_control/workspace/asset_control_resize_handle.h"

#include "app/widgets/cv.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

AssetControlResizeHandle::AssetControlResizeHandle(int width, const QString &tooltip,
                                                   Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_tooltip(tooltip)
{
    setFixedWidth(width);
    setCursor(Qt::SplitHCursor);
    setAccessibleName(tooltip);
    setAttribute(Qt::WA_Hover);
}

bool AssetControlResizeHandle::event(QEvent *event)
{
    // The tooltip waits 800 ms, longer than the platform's, so that it
    // stays out of the way of a quick drag.
    if (event->type() == QEvent::ToolTip) {
        // The position is copied because the event is gone when the timer fires. The handle is the
        // timer's context, so nothing runs once it is destroyed.
        const QPoint at = static_cast<QHelpEvent *>(event)->globalPos();
        QTimer::singleShot(800, this, [this, at] {
            if (underMouse() && !m_dragging)
                QToolTip::showText(at, m_tooltip, this);
        });
        return true;
    }
    return QWidget::event(event);
}

void AssetControlResizeHandle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CV::border(this));
    // The grip is 4 by 36 and centred: in a handle 16 wide and 400 high it covers x 6 to 10 and y
    // 182 to 218.
    const QRectF grip(width() / 2.0 - 2, height() / 2.0 - 18, 4, 36);
    painter.drawRoundedRect(grip, 2, 2);
}

void AssetControlResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // Global coordinates are used because the handle itself moves as the panes are resized, which
    // would distort positions relative to it.
    m_lastX = int(event->globalPosition().x());
}

void AssetControlResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const int x = int(event->globalPosition().x());
    const int dx = x - m_lastX;
    // Each step starts from the last position: moving from 100 to 107 and then 105 reports 7 and
    // -2.
    m_lastX = x;
    if (dx != 0 && m_actions.dragged)
        m_actions.dragged(dx);
}

void AssetControlResizeHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (m_actions.finished)
        m_actions.finished();
}

void AssetControlResizeHandle::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends press, release, double click, release. Clearing the flag here keeps the last
    // release from reporting another finished drag.
    m_dragging = false;
    if (event->button() == Qt::LeftButton && m_actions.reset)
        m_actions.reset();
}
