#pragma once

#include <QVariant>

class QWidget;

// The title-bar band of a window whose screens draw their own header: its
// height, the room kept free for the window buttons on the leading side and
// for the host's controls on the trailing side, and whether the window is in
// full screen. Three forms: the defaults (no chrome above, or the host has
// not answered yet), the host's answer, and the inactive form that content
// below a window's top sees.
class MacosChromeMetrics
{
public:
    static constexpr double kDefaultHeight = 52;
    static constexpr double kDefaultLeadingInset = 96;
    static constexpr double kDefaultTrailingInset = 12;

    MacosChromeMetrics() = default;

    // The host's map {"height", "leadingInset", "trailingInset", "fullScreen"}:
    // a missing or null number keeps its default, "fullScreen" counts only
    // when exactly true. Throws std::invalid_argument for a present value that
    // is not a number, or for an answer that is not a map.
    static MacosChromeMetrics fromMap(const QVariant &map);

    // The inactive form for content that is not at the top of a window.
    static MacosChromeMetrics contentForm(bool fullScreen);

    // The metrics of the nearest chrome or content scope above `context`,
    // else the defaults.
    static MacosChromeMetrics of(const QWidget *context);
    // The metrics of the window itself, skipping content forms in between:
    // those of the scope above the root navigator, else of() the root
    // navigator (or of `context` without one).
    static MacosChromeMetrics windowOf(const QWidget *context);

    // Whether the band of a window's top is in force here (header layout,
    // regions sent to the host).
    bool active() const { return m_active; }
    double height() const { return m_height; }
    double leadingInset() const { return m_leadingInset; }
    double trailingInset() const { return m_trailingInset; }
    bool fullScreen() const { return m_fullScreen; }

    bool operator==(const MacosChromeMetrics &) const = default;

private:
    bool m_active = true;
    double m_height = kDefaultHeight;
    double m_leadingInset = kDefaultLeadingInset;
    double m_trailingInset = kDefaultTrailingInset;
    bool m_fullScreen = false;
};
