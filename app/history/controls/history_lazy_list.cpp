/*
 * Shows a long column of items while keeping widgets only for those in or near the viewport.
 * layoutItems() is the one pass that makes, measures, places and drops them; scrolling, resizing,
 * showing and content changes all lead to it. It relies on m_heights, where -1 means not measured,
 * and on m_tops, the running sums that updateTops() derives from it. A pass that runs out of time,
 * or whose scroll position moves, schedules another for the next turn of the event loop.
 */
#include "app/history/controls/history_lazy_list.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds kMakingBudget(4);

} // namespace

HistoryLazyList::HistoryLazyList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
}

void HistoryLazyList::setItems(int count, Builder build)
{
    for (auto &[index, widget] : m_made)
        delete widget;
    m_made.clear();
    m_build = std::move(build);
    m_heights.assign(std::size_t(std::max(count, 0)), -1);
    // Done here as well as in the pass, because a hidden list skips the pass while itemRect() and
    // scrollToItem() already read the tops.
    updateTops();
    layoutItems();
}

void HistoryLazyList::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateTops();
    layoutItems();
}

QWidget *HistoryLazyList::itemWidget(int index) const
{
    const auto found = m_made.find(index);
    // The stored pointer turns null if the widget is deleted elsewhere; the item then counts as
    // not made and the next pass that shows it makes it again.
    return found == m_made.end() ? nullptr : found->second.data();
}

std::vector<int> HistoryLazyList::madeItems() const
{
    std::vector<int> made;
    for (const auto &[index, widget] : m_made) {
        if (widget)
            made.push_back(index);
    }
    return made;
}

void HistoryLazyList::rebuild(int index)
{
    // An item that is not made needs nothing: the builder runs for it when it comes into view.
    if (!itemWidget(index))
        return;
    drop(index);
    layoutItems();
}

QRect HistoryLazyList::itemRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return QRect(0, topOf(index) - verticalScrollBar()->value(), viewport()->width(),
                 heightOf(index));
}

void HistoryLazyList::scrollToItem(int index)
{
    if (index >= 0 && index < count())
        verticalScrollBar()->setValue(topOf(index));
}

void HistoryLazyList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutItems();
}

void HistoryLazyList::scrollContentsBy(int, int)
{
    // The base class is not asked to move the viewport's children; the pass places each widget
    // from the new scroll value.
    layoutItems();
}

bool HistoryLazyList::eventFilter(QObject *watched, QEvent *event)
{
    // An item whose content changed its size (a card opened) is measured
    // again.
    if (event->type() == QEvent::LayoutRequest) {
        for (auto &[index, widget] : m_made) {
            if (widget == watched) {
                m_heights[std::size_t(index)] = -1;
                layoutItems();
                // The pass can erase entries of m_made, which would break a loop that went on.
                break;
            }
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

int HistoryLazyList::heightOf(int index) const
{
    const int known = m_heights[std::size_t(index)];
    return known >= 0 ? known : m_guess;
}

int HistoryLazyList::topOf(int index) const
{
    return m_tops[std::size_t(index)];
}

int HistoryLazyList::measure(QWidget *widget) const
{
    // Style sheet fonts and padding must be applied before the size is asked for.
    widget->ensurePolished();
    const int width = viewport()->width();
    const int height
        = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // An empty plain widget hints -1 and becomes 1 px high. Items without height would never fill
    // the view, and the loop in layoutItems() would go on making them.
    return std::max({height, widget->minimumHeight(), 1});
}

QWidget *HistoryLazyList::make(int index)
{
    QWidget *widget = m_build ? m_build(index) : nullptr;
    if (!widget)
        widget = new QWidget;
    widget->setParent(viewport());
    widget->installEventFilter(this);
    m_made[index] = widget;
    return widget;
}

void HistoryLazyList::drop(int index)
{
    const auto found = m_made.find(index);
    if (found == m_made.end())
        return;
    delete found->second;
    // The measured height stays in m_heights, so dropping an item does not shift those below it.
    m_made.erase(found);
}

void HistoryLazyList::updateTops()
{
    long long measured = 0;
    int known = 0;
    for (const int height : m_heights) {
        if (height >= 0) {
            measured += height;
            ++known;
        }
    }
    // With nothing measured, the last guess stays. Heights 40, unknown and 60 with spacing 4 give
    // a guess of 50 and tops 0, 44, 98 and, as the total, 162.
    if (known > 0)
        m_guess = int(measured / known);
    m_tops.resize(m_heights.size() + 1);
    int top = 0;
    for (std::size_t i = 0; i < m_heights.size(); ++i) {
        m_tops[i] = top;
        top += (m_heights[i] >= 0 ? m_heights[i] : m_guess) + m_spacing;
    }
    m_tops.back() = top;
}

void HistoryLazyList::scheduleLayout()
{
    if (m_layoutScheduled)
        return;
    m_layoutScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the pass, which may need to schedule the next one.
        m_layoutScheduled = false;
        layoutItems();
    });
}

void HistoryLazyList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    layoutItems();
}

void HistoryLazyList::layoutItems()
{
    // Nothing is made before the list shows, at the width it shows at.
    if (m_laying || !isVisible())
        return;
    m_laying = true;
    const int width = viewport()->width();
    if (width != m_width) {
        // Every height is of another width.
        m_width = width;
        std::fill(m_heights.begin(), m_heights.end(), -1);
    }
    const int viewHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    // The items that show, measured as they are made; their heights move
    // what lies below them.
    updateTops();
    const int scroll = bar->value();
    // The last item whose top is at or above the scroll position. With tops 0, 44 and 98, position
    // 50 finds item 1. The total at the end is left out of the search; an empty list gives -1.
    const auto first
        = int(std::upper_bound(m_tops.begin(), m_tops.end() - 1, scroll) - m_tops.begin()) - 1;
    int top = first >= 0 ? m_tops[std::size_t(first)] : 0;
    int last = first;
    // Items are made a few milliseconds' worth at a time, so that a screen
    // of them never holds up a frame; the rest follow on the next turns.
    QElapsedTimer making;
    making.start();
    for (int i = std::max(first, 0); i < count() && top < scroll + viewHeight; ++i) {
        QWidget *widget = itemWidget(i);
        // Only items still to be made are held back, so those already made are placed on every
        // pass. The clock is read between items: one slow item can overrun the budget.
        if (!widget && making.elapsed() >= kMakingBudget.count()) {
            scheduleLayout();
            break;
        }
        if (!widget)
            widget = make(i);
        if (m_heights[std::size_t(i)] < 0)
            m_heights[std::size_t(i)] = measure(widget);
        top += m_heights[std::size_t(i)] + m_spacing;
        last = i;
    }
    updateTops();
    bar->setRange(0, std::max(0, m_tops.back() - viewHeight));
    bar->setPageStep(viewHeight);
    const int shownScroll = bar->value();
    // A shorter list moved the position: what shows there is made next.
    if (shownScroll != scroll)
        scheduleLayout();
    // Items well out of view go; their owners make them again on return.
    for (const int index : madeItems()) {
        const int itemTop = topOf(index);
        const int itemBottom = itemTop + heightOf(index);
        if (index < first || index > last) {
            if (itemBottom < shownScroll - viewHeight || itemTop > shownScroll + 2 * viewHeight) {
                drop(index);
                continue;
            }
        }
        QWidget *widget = itemWidget(index);
        widget->setGeometry(0, itemTop - shownScroll, width, heightOf(index));
        // A child added to a parent that is already visible stays hidden until shown.
        widget->show();
    }
    // Cleared before the signal, so that a slot which changes the list gets a full pass.
    m_laying = false;
    Q_EMIT viewChanged();
}
