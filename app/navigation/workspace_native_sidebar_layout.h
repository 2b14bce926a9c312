#pragma once

#include <QtGlobal>

// Where a window's native sidebar sits: docked beside the content, or over it.
struct WorkspaceNativeSidebarGeometry
{
    bool visible = false;
    // Beside the content rather than over it.
    bool docked = false;
    // Logical pixels.
    qreal width = 0;
    // How far the content starts from the leading edge, in logical pixels.
    qreal contentInset = 0;

    friend bool operator==(const WorkspaceNativeSidebarGeometry &,
                           const WorkspaceNativeSidebarGeometry &)
        = default;
};

size_t qHash(const WorkspaceNativeSidebarGeometry &geometry, size_t seed = 0) noexcept;

// The one rule for both windows that show the sidebar (the workspace and
// the native home): docked from 760 logical pixels up, where it is always
// 264 wide; below, an overlay 264 wide that leaves at least 48 of the
// window uncovered, down to 180, under which it covers the window.
struct WorkspaceNativeSidebarLayout
{
    static constexpr qreal kDockedMinWindowWidth = 760;
    static constexpr qreal kWidth = 264;
    static constexpr qreal kMinWidth = 180;

    // `availableWidth` that is not a finite number above 0 gives the hidden
    // geometry, as does a sidebar that is not open.
    static WorkspaceNativeSidebarGeometry compute(bool visible, qreal availableWidth);
};
