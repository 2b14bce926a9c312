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

// Whether `widget` is the backdrop of `above`, the widget right over it: it
// ignores the pointer and spans it, or is hidden, as a glass panel's shadow
// does, which stacks itself under its panel again after every raise.
bool backdropOf(const QWidget *widget, const QWidget *above)
{
    return widget->testAttribute(Qt::WA_TransparentForMouseEvents)
        && (widget->isHidden() || widget->geometry().contains(above->geometry()));
}

// The child widgets of `parent` that stack inside it, bottom to top, but
// the backdrops of `raised`, which go with them.
QList<QWidget *> stackOf(const QWidget *parent, const QList<QWidget *> &raised)
{
    QList<QWidget *> stack;
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        auto *widget = static_cast<QWidget *>(child);
        if (widget->isWindow())
            continue;
        if (!stack.isEmpty() && raised.contains(widget) && backdropOf(stack.last(), widget))
            stack.removeLast();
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
        const QList<QWidget *> stack = stackOf(parent, mine);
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
