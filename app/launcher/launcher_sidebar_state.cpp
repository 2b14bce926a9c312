/*
 * Decides whether the sidebar shows from the layout, the window width and a stored choice that,
 * once set, outranks the width.
 */
#include "app/launcher/launcher_sidebar_state.h"

bool LauncherSidebarState::isVisible(bool sidebarLayout, int windowWidth) const
{
    if (!sidebarLayout)
        return false;
    return m_override.value_or(!isNarrow(windowWidth));
}

void LauncherSidebarState::toggle(bool sidebarLayout, int windowWidth)
{
    m_override = !isVisible(sidebarLayout, windowWidth);
}

void LauncherSidebarState::hideIfNarrow(int windowWidth)
{
    if (isNarrow(windowWidth))
        m_override = false;
}
