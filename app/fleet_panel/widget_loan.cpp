/*
 * Moves widgets into another box layout for a while and puts them back where they were, at the
 * latest on destruction.
 */
#include "app/fleet_panel/widget_loan.h"

#include <QBoxLayout>
#include <QWidget>

namespace {

// The box layout, at any depth under `layout`, that holds `widget` itself.
QBoxLayout *holderOf(QLayout *layout, const QWidget *widget)
{
    if (!layout)
        return nullptr;
    auto *box = qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (box && item->widget() == widget)
            return box;
        if (QBoxLayout *inner = holderOf(item->layout(), widget))
            return inner;
    }
    return nullptr;
}

} // namespace

WidgetLoan::~WidgetLoan()
{
    returnAll();
}

bool WidgetLoan::lend(QWidget *widget, QBoxLayout *target)
{
    if (!widget || !target || isLent(widget) || !widget->parentWidget())
        return false;
    QBoxLayout *home = holderOf(widget->parentWidget()->layout(), widget);
    if (!home)
        return false;
    // The index is read before addWidget(), which takes the widget out of its old layout.
    m_entries.append({widget, home, home->indexOf(widget)});
    target->addWidget(widget);
    return true;
}

void WidgetLoan::returnAll()
{
    // Goes back last lent first, since each index was taken with the earlier loans already gone.
    // With A and then B lent from the front, both have index 0; B returns first, then A before it.
    while (!m_entries.isEmpty()) {
        const Entry entry = m_entries.takeLast();
        if (entry.widget && entry.home)
            entry.home->insertWidget(entry.index, entry.widget);
    }
}

bool WidgetLoan::isLent(const QWidget *widget) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(),
                       [widget](const Entry &entry) { return entry.widget == widget; });
}
