#pragma once

#include <QList>
#include <QPointer>

class QBoxLayout;
class QWidget;

// Lends widgets that sit in box layouts to another place and puts them back
// where they were. The narrow fleet layout shows some of the wide header's
// parts (its search field, chips and selection bar) in its own places; the
// parts keep their connections, state and focus while they move.
class WidgetLoan
{
public:
    WidgetLoan() = default;
    WidgetLoan(const WidgetLoan &) = delete;
    WidgetLoan &operator=(const WidgetLoan &) = delete;
    ~WidgetLoan();

    // Moves `widget` to the end of `target`, remembering its place; false
    // (and nothing moves) when it sits in no box layout of its parent or
    // is already lent.
    bool lend(QWidget *widget, QBoxLayout *target);
    // Puts every lent widget back, the last lent first, so that each finds
    // its old index again.
    void returnAll();
    bool isLent(const QWidget *widget) const;
    bool empty() const { return m_entries.isEmpty(); }

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        QPointer<QBoxLayout> home;
        int index = 0;
    };
    QList<Entry> m_entries;
};
