#pragma once

#include <optional>

// Whether the home's sidebar shows. Until the user decides (the menu button,
// or a choice in a narrow window that hides it), it shows exactly in windows
// at least 760 wide; from then on the user's choice holds across resizes.
class LauncherSidebarState
{
public:
    static constexpr int kNarrowBelow = 760;

    static bool isNarrow(int windowWidth) { return windowWidth < kNarrowBelow; }

    // The sidebar layout is the home's on this host; without it there is no
    // sidebar at all.
    bool isVisible(bool sidebarLayout, int windowWidth) const;
    // Once shown, the sidebar stays built while hidden.
    bool shownBefore() const { return m_shownBefore; }
    void noteShown() { m_shownBefore = true; }

    std::optional<bool> userChoice() const { return m_override; }
    void setUserChoice(bool visible) { m_override = visible; }
    // The menu button: the opposite of what shows now.
    void toggle(bool sidebarLayout, int windowWidth);
    // Before a choice in a narrow window is carried out.
    void hideIfNarrow(int windowWidth);

private:
    std::optional<bool> m_override;
    bool m_shownBefore = false;
};
