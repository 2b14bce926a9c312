#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The item the compact bottom bar draws as selected.
enum class MobileBottomNavItem { home, tabs, menu };

// An action the current native screen publishes for the bottom bar.
struct MobileBottomBarScreenAction
{
    QString key;
    QString label;
    // Shown and announced instead of the label when not empty.
    QString tooltip;
    QString icon;
    // Without an action the item is drawn disabled and cannot be pressed.
    bool hasAction = true;
    int badge = 0;
    bool opensMenu = false;
    bool selected = false;
};

// What the bar's host passes: the open tabs, whether it offers Home, the
// selected item, whether the bar sits on a dark background, and the current
// screen's actions.
struct MobileBottomBarInputs
{
    int tabCount = 0;
    bool hasHome = false;
    std::optional<MobileBottomNavItem> selected;
    bool dark = false;
    QList<MobileBottomBarScreenAction> screenActions;
};

// One drawn item of the bar.
struct MobileBottomBarItem
{
    QString key;
    QString label;
    QString tooltip;
    QString icon;
    bool enabled = true;
    bool selected = false;
    // The badge's text; none hides it.
    std::optional<QString> badge;
    bool menuMarker = false;

    bool operator==(const MobileBottomBarItem &) const = default;
};

struct MobileBottomBarColours
{
    QColor selected;
    QColor normal;
    QColor disabled;
};

// The bar as it is drawn from its inputs: the items in order (Home, Tabs,
// Menu, then the screen's actions behind a divider) and its measures. Dense
// once the screen publishes actions.
struct MobileBottomBarLayout
{
    bool dense = false;
    QList<MobileBottomBarItem> items;
    // The divider stands before the item at this index; none without one.
    std::optional<qsizetype> dividerBefore;
    qreal maxWidth = 380;
    qreal sideMargin = 16;
    qreal iconSize = 21;
    qreal labelSize = 11.5;
    QSizeF minItemSize {48, 50};

    static MobileBottomBarLayout of(const MobileBottomBarInputs &inputs);
};

// A screen action's badge: none for 0 or less, "99+" from 100 on.
std::optional<QString> mobileBottomBarBadge(int count);
MobileBottomBarColours mobileBottomBarColours(bool dark, const QColor &brandAccent);
