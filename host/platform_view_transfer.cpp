/*
 * Finds the native widgets that platform views host, either by walking a widget tree or by looking
 * up view ids, and takes them out of their window. Both searches give lists that
 * detachPlatformViews accepts, and it narrows them to one content widget and, if wanted, one
 * rectangle.
 */
#include "host/platform_view_transfer.h"

#include "host/channel_arguments.h"
#include "toolkit/engine/platform_view.h"

#include <QApplication>
#include <QSet>

std::optional<QRectF> PlatformViewTransfer::parseSourceRect(const QVariant &value)
{
    const auto rect = ChannelArguments::readRectangle(value);
    if (!rect || rect->width() <= 0 || rect->height() <= 0)
        return std::nullopt;
    return rect;
}

QList<QWidget *> PlatformViewTransfer::collectPlatformViews(const QWidget &view)
{
    // A platform view that hosts nothing at the moment falls through and is searched like any
    // other widget.
    if (const auto *platformView = qobject_cast<const PlatformView *>(&view)) {
        if (QWidget *hosted = platformView->hostedWidget())
            return {hosted};
    }
    QList<QWidget *> found;
    for (QObject *child : view.children()) {
        if (child->isWidgetType())
            found += collectPlatformViews(*static_cast<QWidget *>(child));
    }
    return found;
}

QList<QWidget *> PlatformViewTransfer::platformViewsForIds(const QList<qint64> &ids)
{
    QHash<qint64, QWidget *> hostedById;
    for (QWidget *widget : QApplication::allWidgets()) {
        const auto *platformView = qobject_cast<const PlatformView *>(widget);
        if (platformView && platformView->hostedWidget())
            hostedById.insert(platformView->viewId(), platformView->hostedWidget());
    }
    QList<QWidget *> found;
    for (qint64 id : ids) {
        // An unknown id gives null and is skipped. An id listed twice gives its widget twice,
        // which detachPlatformViews counts once.
        if (QWidget *hosted = hostedById.value(id))
            found.append(hosted);
    }
    return found;
}

qint64 PlatformViewTransfer::detachPlatformViews(const QList<QWidget *> &views,
                                                 const QWidget &content,
                                                 const std::optional<QRectF> &rect)
{
    QSet<QWidget *> detached;
    for (QWidget *view : views) {
        // The ancestor check must come before mapTo, which needs content to be an ancestor of the
        // view. It also skips a view nested in one detached earlier, as that has already left
        // content.
        if (view == &content || !content.isAncestorOf(view) || !view->parentWidget()
            || detached.contains(view))
            continue;
        if (rect) {
            const QRectF bounds(QPointF(view->mapTo(&content, QPoint(0, 0))), QSizeF(view->size()));
            // Touching edges do not overlap: a view spanning x 100 to 200 stays when the rectangle
            // ends at x 100.
            if (!bounds.intersects(*rect))
                continue;
        }
        // Parentless and hidden until its platform view shows it again.
        view->setParent(nullptr);
        detached.insert(view);
    }
    return detached.size();
}
