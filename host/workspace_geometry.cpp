/*
 * Converts points between Qt's global coordinates and the channels' upward-growing ones, and
 * limits requested sizes, titles and window frames. The functions are stateless, but the
 * conversions read the primary screen anew on each call, so a point converted before a screen
 * change does not convert back exactly.
 */
#include "host/workspace_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace {

QRectF primaryScreenGeometry()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

} // namespace

QPointF WorkspaceGeometry::toChannelScreen(const QPointF &global)
{
    const QRectF primary = primaryScreenGeometry();
    // With a 1920 x 1080 primary screen at (0, 0), global (100, 200) becomes (100, 880). Without a
    // primary screen, y is merely negated.
    return {global.x() - primary.left(), primary.top() + primary.height() - global.y()};
}

QPointF WorkspaceGeometry::fromChannelScreen(const QPointF &screen)
{
    const QRectF primary = primaryScreenGeometry();
    return {screen.x() + primary.left(), primary.top() + primary.height() - screen.y()};
}

double WorkspaceGeometry::clampDimension(std::optional<double> requested, double fallback,
                                         double low, double high)
{
    const double value = requested.value_or(fallback);
    // std::clamp would hand a NaN straight back; infinities clamp normally.
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

QString WorkspaceGeometry::truncateGraphemes(const QString &text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        // The position is a UTF-16 index on a grapheme boundary, so the cut splits no surrogate
        // pair or combining sequence.
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

QRectF WorkspaceGeometry::fitFrameToScreens(const QRectF &frame, const QList<QRectF> &visibleFrames,
                                            const std::optional<QRectF> &mainVisibleFrame)
{
    const bool reachable
        = std::any_of(visibleFrames.cbegin(), visibleFrames.cend(),
                      [&frame](const QRectF &visible) { return visible.intersects(frame); });
    if (reachable)
        return frame;
    std::optional<QRectF> target = mainVisibleFrame;
    if (!target && !visibleFrames.isEmpty())
        target = visibleFrames.first();
    if (!target || target->width() <= 0 || target->height() <= 0)
        return frame;
    const double width = std::min(target->width(), frame.width());
    const double height = std::min(target->height(), frame.height());
    // A 1100 x 760 frame moved to a 1920 x 1040 area at (0, 0) lands at (410, 0).
    return {target->center().x() - width / 2, target->top(), width, height};
}
