/*
 * Works out what the compact bottom bar draws, as plain values with no widgets involved.
 * MobileBottomBarLayout::of turns the host's inputs into an ordered item list and its measures,
 * using mobileBottomBarBadge for the screen actions' badges. Colours come separately from
 * mobileBottomBarColours, which needs only the background's darkness and the accent. Nothing is
 * kept between calls, so the host has to ask again whenever an input changes.
 */
#include "app/navigation/compact/mobile_workspace_bottom_bar.h"

std::optional<QString> mobileBottomBarBadge(int count)
{
    if (count <= 0)
        return std::nullopt;
    if (count >= 100)
        return QStringLiteral("99+");
    return QString::number(count);
}

MobileBottomBarColours mobileBottomBarColours(bool dark, const QColor &brandAccent)
{
    MobileBottomBarColours colours;
    colours.selected = dark ? QColor(Qt::white) : brandAccent;
    colours.normal = dark ? QColor(255, 255, 255) : QColor(0x1E, 0x29, 0x3B);
    colours.normal.setAlphaF(dark ? 0.82f : 0.78f);
    colours.disabled = colours.normal;
    // The fade multiplies the alpha that normal already has, so disabled ends at about 0.34 on
    // dark (0.82 × 0.42) and 0.33 on light (0.78 × 0.42).
    colours.disabled.setAlphaF(colours.normal.alphaF() * 0.42f);
    return colours;
}

MobileBottomBarLayout MobileBottomBarLayout::of(const MobileBottomBarInputs &inputs)
{
    MobileBottomBarLayout layout;
    layout.dense = !inputs.screenActions.isEmpty();
    if (layout.dense) {
        layout.maxWidth = 520;
        layout.sideMargin = 10;
        layout.iconSize = 20;
        layout.labelSize = 10.5;
        layout.minItemSize = QSizeF(44, 50);
    }
    // With no selected item the optional equals none of the values, so Home, Tabs and Menu all
    // stay unselected.
    const auto selected = [&](MobileBottomNavItem item) { return inputs.selected == item; };
    if (inputs.hasHome) {
        layout.items.append({
            .key = QStringLiteral("mobile-workspace-home"),
            .label = QStringLiteral("Home"),
            .tooltip = QStringLiteral("Home"),
            .icon = selected(MobileBottomNavItem::home) ? QStringLiteral("home")
                                                        : QStringLiteral("home_outlined"),
            .selected = selected(MobileBottomNavItem::home),
        });
    }
    const int tabs = inputs.tabCount;
    layout.items.append({
        .key = QStringLiteral("mobile-workspace-tabs"),
        .label = QStringLiteral("Tabs"),
        .tooltip = QStringLiteral("Open tabs (%1)").arg(tabs),
        .icon = QStringLiteral("tab"),
        .selected = selected(MobileBottomNavItem::tabs),
        .badge = tabs >= 1 ? std::optional(QString::number(tabs)) : std::nullopt,
    });
    layout.items.append({
        .key = QStringLiteral("mobile-workspace-menu"),
        .label = QStringLiteral("Menu"),
        .tooltip = QStringLiteral("Menu"),
        .icon = QStringLiteral("menu"),
        .selected = selected(MobileBottomNavItem::menu),
    });
    if (!layout.dense)
        return layout;
    // Taken before the actions are appended, so it is the index of the first one: 3 with Home, 2
    // without.
    layout.dividerBefore = layout.items.size();
    for (const MobileBottomBarScreenAction &action : inputs.screenActions) {
        layout.items.append({
            .key = action.key,
            .label = action.label,
            .tooltip = action.tooltip.isEmpty() ? action.label : action.tooltip,
            .icon = action.icon,
            .enabled = action.hasAction,
            .selected = action.selected,
            .badge = mobileBottomBarBadge(action.badge),
            .menuMarker = action.opensMenu,
        });
    }
    return layout;
}
