#pragma once

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace detail {

// The layout of a widget that wraps one child, flush with its edges.
inline void layOutSingleChild(QWidget *holder)
{
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

// Swaps the child of a widget laid out by layOutSingleChild(). The holder
// owns its child, so the one replaced is deleted.
inline void replaceChild(QWidget *holder, QPointer<QWidget> &current, QWidget *child)
{
    if (child == current)
        return;
    delete current;
    current = child;
    if (child)
        holder->layout()->addWidget(child);
}

} // namespace detail
