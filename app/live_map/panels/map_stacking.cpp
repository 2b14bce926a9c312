#include "app/live_map/panels/map_stacking.h"

#include <QWidget>

#include <algorithm>

namespace {

// The widgets a run of raises would move, each once at its last place (a
// later raise of the same widget decides), without nulls and windows.
QList<QWidget *> raisedOnes(const QList<QWidget *> &bottomToTop)
{
    QList<QWidget *> kept;
    for (qsizetype index = bottomToTop.size() - 1; index >= 0; --index) {
        QWidget *widget = bottomToTop[index];
        if (widget && !widget->isWindow() && widget->parentWidget() && !kept.contains(widget))
            kept.prepend(widget);
    }
    return kept;
}

// The child widgets of `parent` that stack inside it, bottom to top.
QList<QWidget *> stackOf(const QWidget *parent)
{
    QList<QWidget *> stack;
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (!widget->isWindow())
            stack.append(widget);
    }
    return stack;
}

} // namespace

bool stackedInOrder(const QList<QWidget *> &bottomToTop)
{
    const QList<QWidget *> raised = raisedOnes(bottomToTop);
    QList<const QWidget *> parents;
    for (const QWidget *widget : raised) {
        if (!parents.contains(widget->parentWidget()))
            parents.append(widget->parentWidget());
    }
    for (const QWidget *parent : std::as_const(parents)) {
        QList<QWidget *> mine;
        std::copy_if(raised.cbegin(), raised.cend(), std::back_inserter(mine),
                     [parent](const QWidget *widget) { return widget->parentWidget() == parent; });
        const QList<QWidget *> stack = stackOf(parent);
        if (stack.size() < mine.size()
            || !std::equal(mine.cbegin(), mine.cend(), stack.cend() - mine.size()))
            return false;
    }
    return true;
}

void raiseInOrder(const QList<QWidget *> &bottomToTop)
{
    if (stackedInOrder(bottomToTop))
        return;
    for (QWidget *widget : bottomToTop) {
        if (widget)
            widget->raise();
    }
}
