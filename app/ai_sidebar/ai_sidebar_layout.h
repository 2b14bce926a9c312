#pragma once

#include "app/ai_sidebar/ai_sidebar_preferences.h"

#include <QtGlobal>

// What the AI sidebar shows in an area of a given width.
struct AiSidebarGeometry
{
    bool visible = false;
    // Covers the whole area (the mobile presentation).
    bool fullScreen = false;
    // The workspace content gives way to the sidebar.
    bool push = false;
    // The area is wide enough for push mode.
    bool canPush = false;
    // Logical pixels.
    qreal width = 0;
    // Taken from the content's right edge: the width when pushing, else 0.
    qreal reservedWidth = 0;

    bool operator==(const AiSidebarGeometry &) const = default;
};

size_t qHash(const AiSidebarGeometry &geometry, size_t seed = 0) noexcept;

// The one geometry rule of the AI sidebar.
struct AiSidebarLayout
{
    // Push only from this width up; the content keeps kPushContent beside a
    // pushed panel and kOverlayContent stays visible beside an overlay.
    static constexpr qreal kPushMinArea = 700;
    static constexpr qreal kPushContent = 320;
    static constexpr qreal kOverlayContent = 48;
    static constexpr qreal kReviewMargin = 16;
    static constexpr qreal kReviewMaxWidth = 1120;

    // `availableWidth` that is not a finite number above 0 counts as 0.
    static AiSidebarGeometry compute(bool mobile, AiSidebarMode mode, bool open,
                                     bool reviewExpanded, qreal preferredWidth,
                                     qreal availableWidth);
    // The widest the panel may be dragged in an area: what the content
    // keeps beside it when pushing, else beside an overlay.
    static qreal maxDragWidth(bool pushing, bool reviewExpanded, qreal availableWidth);
};
