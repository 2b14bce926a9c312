#pragma once

#include <QList>
#include <QRectF>
#include <QVariant>

#include <optional>

class QWidget;

// Taking the host's native widgets of platform views (a web view, a map) out
// of a window before the library moves the tab that shows them into another
// window; the platform view takes its widget back where it shows next.
class PlatformViewTransfer
{
public:
    // {"left", "top", "width", "height"} in content coordinates, all finite
    // and with a positive size; none otherwise.
    static std::optional<QRectF> parseSourceRect(const QVariant &value);

    // The hosted widgets of the platform views inside `view`, depth first in
    // child order; a platform view's own children are not searched.
    static QList<QWidget *> collectPlatformViews(const QWidget &view);

    // The hosted widgets of the platform views with these ids, in id order;
    // ids that name no live platform view are skipped.
    static QList<QWidget *> platformViewsForIds(const QList<qint64> &ids);

    // Removes each of `views` that lies inside `content` (and, with `rect`,
    // overlaps it) from its parent; answers how many were removed.
    static qint64 detachPlatformViews(const QList<QWidget *> &views, const QWidget &content,
                                      const std::optional<QRectF> &rect);
};
