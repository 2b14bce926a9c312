/*
 * Flows items into runs that wrap at the available width. A single routine, arrange(), does both
 * the measuring and the placing: heightForWidth() runs it dry and setGeometry() runs it for real,
 * so the height promised to the parent and the one used come from the same breaks. Item sizes pass
 * through itemSize() in both modes. Setters and item changes call invalidate(), which makes Qt ask
 * for the sizes again.
 */
#include "app/widgets/cv_wrap_layout.h"

#include <algorithm>

CVWrapLayout::CVWrapLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent)
    , m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

CVWrapLayout::~CVWrapLayout()
{
    // The layout owns the items still in it; one handed out by takeAt() has left the list and
    // belongs to the caller.
    qDeleteAll(m_items);
}

void CVWrapLayout::setCentred(bool centred)
{
    m_centred = centred;
    invalidate();
}

void CVWrapLayout::setRunHeight(int height)
{
    m_runHeight = height;
    invalidate();
}

void CVWrapLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *CVWrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

int CVWrapLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const QRect inner(0, 0, width - margins.left() - margins.right(), 0);
    return arrange(inner, false) + margins.top() + margins.bottom();
}

QSize CVWrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    // The width is that of the widest single minimum, since every item may end up in a run of its
    // own.
    return withMargins({size.width(), runHeight(size.height())});
}

QSize CVWrapLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    bool first = true;
    // The preferred size is everything in one run, with no wrapping.
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (first ? 0 : spacing());
        height = std::max(height, item->sizeHint().height());
        first = false;
    }
    return withMargins({width, runHeight(height)});
}

void CVWrapLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

// Squeezed rather than cut at the edge or painted over its neighbour.
QSize CVWrapLayout::itemSize(const QLayoutItem *item, int runWidth) const
{
    const QSize hint = item->sizeHint();
    // The minimum is applied last and wins: in a run of 100, a hint of 150 with a minimum of 120
    // gives 120, and with a minimum of 60 gives 100.
    const int width = std::max(item->minimumSize().width(), std::min(runWidth, hint.width()));
    return {width, m_runHeight > 0 ? std::min(hint.height(), m_runHeight) : hint.height()};
}

int CVWrapLayout::runHeight(int tallest) const
{
    return m_runHeight > 0 ? m_runHeight : tallest;
}

QSize CVWrapLayout::withMargins(QSize size) const
{
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

int CVWrapLayout::arrange(const QRect &rect, bool apply) const
{
    // Runs first, then their places: a centred run needs its width.
    QList<QList<QLayoutItem *>> runs(1);
    QList<int> widths(1, 0);
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const int width = itemSize(item, rect.width()).width();
        // The first item of a run is taken however wide it is, so no run is left empty before it.
        // With width 100, spacing 10 and items of 40, two make 90; a third would make 140 and
        // starts a new run.
        if (!runs.last().isEmpty() && widths.last() + spacing() + width > rect.width()) {
            runs.append(QList<QLayoutItem *>());
            widths.append(0);
        }
        widths.last() += (runs.last().isEmpty() ? 0 : spacing()) + width;
        runs.last().append(item);
    }
    int y = rect.y();
    for (qsizetype run = 0; run < runs.size(); ++run) {
        int tallest = 0;
        for (const QLayoutItem *item : runs[run])
            tallest = std::max(tallest, itemSize(item, rect.width()).height());
        const int height = runHeight(tallest);
        // A run wider than the rectangle starts at its left edge instead of at a negative offset.
        int x = rect.x() + (m_centred ? std::max(0, (rect.width() - widths[run]) / 2) : 0);
        for (QLayoutItem *item : runs[run]) {
            const QSize size = itemSize(item, rect.width());
            const int top = y + (m_runHeight > 0 ? (height - size.height()) / 2 : 0);
            if (apply)
                item->setGeometry(QRect(QPoint(x, top), size));
            x += size.width() + spacing();
        }
        y += height + (run + 1 < runs.size() ? m_runSpacing : 0);
    }
    return y - rect.y();
}
