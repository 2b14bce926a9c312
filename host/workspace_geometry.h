#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

// Geometry shared by the workspace-window services.
//
// The channels speak in "screen coordinates": points with the origin at the
// bottom-left corner of the primary screen and y growing upwards, a window
// placed by its top-left corner. Qt's global coordinates start at the
// top-left with y downwards; these convert between the two.
class WorkspaceGeometry
{
public:
    static QPointF toChannelScreen(const QPointF &global);
    static QPointF fromChannelScreen(const QPointF &screen);

    // A requested window dimension: the fallback when absent, clamped to
    // [low, high], and a NaN taken to `low`.
    static double clampDimension(std::optional<double> requested, double fallback, double low,
                                 double high);

    // The first `limit` user-perceived characters of `text`.
    static QString truncateGraphemes(const QString &text, int limit);

    // Keeps a new window reachable (Qt coordinates): a frame that meets no
    // screen's available area moves to the top centre of the main screen's
    // (else the first screen's), shrunk to fit; otherwise it stays.
    static QRectF fitFrameToScreens(const QRectF &frame, const QList<QRectF> &visibleFrames,
                                    const std::optional<QRectF> &mainVisibleFrame);
};
