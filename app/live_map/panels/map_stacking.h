#pragma once

#include <QList>

class QWidget;

// Raises `bottomToTop` above their siblings in this order, as consecutive
// QWidget::raise() calls would, unless each parent's topmost child widgets
// already are these in this order. A raise repaints the whole widget and
// everything it covers even when nothing moves, and the live map lays out
// its stack many times a second while the stream runs.
void raiseInOrder(const QList<QWidget *> &bottomToTop);

// Whether raiseInOrder() would leave the stacking as it is.
bool stackedInOrder(const QList<QWidget *> &bottomToTop);
