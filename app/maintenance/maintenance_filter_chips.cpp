/*
 * Paints a row of rounded filter chips and passes the key of a pressed chip to onSelect. Painting
 * and hit testing both take their boxes from chipRect, so what is drawn is what reacts. The widget
 * doesn't change the current chip itself; the owner does so with a new setChips.
 */
#include "app/maintenance/maintenance_filter_chips.h"

#include "app/maintenance/data/maintenance_views.h"
#include "app/widgets/cv.h"

#include <QMouseEvent>
#include <QPainter>

MaintenanceFilterChips::MaintenanceFilterChips(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maintenance-filter-chips"));
    setFixedHeight(34);
    setMouseTracking(true);
}

void MaintenanceFilterChips::setChips(QList<Chip> chips)
{
    m_chips = std::move(chips);
    update();
}

QRect MaintenanceFilterChips::chipRect(int index) const
{
    // Size and weight must equal those in paintEvent, or the text no longer fits its box.
    CVTextStyle style = CV::small(this);
    style.size = 12.5;
    style.weight = 600;
    const QFontMetrics metrics(style.font());
    int left = 0;
    // Chips are as wide as their text plus 28, with gaps of 8: if the first text is 40 wide, its
    // box is 68 wide and the second chip starts at 76. The index must be a valid one.
    for (int i = 0; i < index; ++i)
        left += metrics.horizontalAdvance(m_chips.at(i).text) + 28 + 8;
    return {left, 2, metrics.horizontalAdvance(m_chips.at(index).text) + 28, 30};
}

void MaintenanceFilterChips::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    CVTextStyle style = CV::small(this);
    style.size = 12.5;
    style.weight = 600;
    painter.setFont(style.font());
    for (int i = 0; i < m_chips.size(); ++i) {
        const QRect box = chipRect(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_chips.at(i).current ? CV::withAlpha(CV::brand(), 0.12)
                                               : CV::field(this));
        painter.drawRoundedRect(QRectF(box), 15, 15);
        painter.setPen(m_chips.at(i).current ? maintenanceAccent(this) : CV::ink(this));
        painter.drawText(box, Qt::AlignCenter, m_chips.at(i).text);
    }
}

void MaintenanceFilterChips::mousePressEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_chips.size(); ++i) {
        if (chipRect(i).contains(event->position().toPoint()) && onSelect) {
            onSelect(m_chips.at(i).key);
            return;
        }
    }
}
