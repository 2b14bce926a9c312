/*
 * Places controls left to right in rows of one fixed slot height, wrapping when the width runs
 * out. The same pass, flow(), counts rows for height queries and moves the items when the geometry
 * is set, so both agree on where rows break. Items that report themselves empty take no room.
 */
#include "app/live_map/panels/map_controls_flow_layout.h"

#include <QWidget>
#include <QtAlgorithms>

#include <algorithm>

MapControlsFlowLayout::MapControlsFlowLayout(int slotHeight, QWidget *parent)
    : QLayout(parent)
    , m_slotHeight(slotHeight)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

MapControlsFlowLayout::~MapControlsFlowLayout()
{
    qDeleteAll(m_items);
}

void MapControlsFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int MapControlsFlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *MapControlsFlowLayout::itemAt(int index) const
{
    // An index out of range gives null, which ends Qt's loops over the items.
    return m_items.value(index);
}

QLayoutItem *MapControlsFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations MapControlsFlowLayout::expandingDirections() const
{
    return {};
}

int MapControlsFlowLayout::rowsFor(int width) const
{
    return flow(QRect(0, 0, width, 0), false);
}

int MapControlsFlowLayout::heightForWidth(int width) const
{
    // With no item to show the layout still keeps one slot of height.
    return std::max(1, rowsFor(width)) * m_slotHeight;
}

QSize MapControlsFlowLayout::sizeHint() const
{
    int width = 0;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            width += item->sizeHint().width();
    }
    return QSize(width, m_slotHeight);
}

QSize MapControlsFlowLayout::minimumSize() const
{
    // One control a row at the least.
    int width = 0;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            width = std::max(width, item->sizeHint().width());
    }
    return QSize(width, m_slotHeight);
}

void MapControlsFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    flow(rect, true);
}

int MapControlsFlowLayout::flow(const QRect &rect, bool apply) const
{
    int x = rect.left();
    int row = 0;
    bool rowUsed = false;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // A control that does not fit starts the next row, unless it is the
        // row's first.
        if (rowUsed && x + size.width() > rect.right() + 1) {
            // QRect::right() is left + width - 1: in a width of 100 from 0, a 40 wide control at x
            // 60 stays, a 41 wide one wraps.
            ++row;
            x = rect.left();
        }
        if (apply) {
            const int top = rect.top() + row * m_slotHeight;
            const int height = std::min(size.height(), m_slotHeight);
            // Centred in the slot: 28 high in a slot of 36 starts 4 below the row's top.
            item->setGeometry(QRect(x, top + (m_slotHeight - height) / 2, size.width(), height));
        }
        x += size.width();
        // Stays true after a wrap, since the wrapped control fills the new row at once.
        rowUsed = true;
    }
    return rowUsed ? row + 1 : 0;
}
