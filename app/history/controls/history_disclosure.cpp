/*
 * Keeps a tool button's arrow and accessible name in step with its checked state; the constructor
 * applies the first state directly, because the signal is connected only afterwards.
 */
#include "app/history/controls/history_disclosure.h"

using namespace Qt::StringLiterals;

HistoryDisclosure::HistoryDisclosure(const QString &key, bool open, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(key);
    setAutoRaise(true);
    setCheckable(true);
    setChecked(open);
    showOpen(open);
    connect(this, &QToolButton::toggled, this, &HistoryDisclosure::showOpen);
}

void HistoryDisclosure::showOpen(bool open)
{
    setArrowType(open ? Qt::UpArrow : Qt::DownArrow);
    setAccessibleName(open ? u"Collapse"_s : u"Expand"_s);
}
