/*
 * Turns widths, text scale and age into plain layout values and a label, with no state, so the
 * same input gives the same result.
 */
#include "app/maintenance/maintenance_layout.h"

MaintenanceLayout maintenanceLayout(int width)
{
    MaintenanceLayout layout;
    layout.desktop = width >= 1000;
    if (width >= 1400)
        layout.navigation = MaintenanceNavigationForm::sidebar;
    else if (width >= 700)
        layout.navigation = MaintenanceNavigationForm::rail;
    return layout;
}

MaintenanceHeaderLayout maintenanceHeaderLayout(int width, double textScale)
{
    MaintenanceHeaderLayout layout;
    // 14 turned into more than 21.
    layout.largeText = 14 * textScale > 21;
    layout.wide = width >= 900 && !layout.largeText;
    layout.narrow = width < 600;
    return layout;
}

MaintenanceTileLayout maintenanceTileLayout(double width, int tiles, double textScale)
{
    MaintenanceTileLayout layout;
    // Takes the 10-pixel gaps off first: 600 for 5 tiles gives (600 - 40) / 5 = 112, which fits
    // without icons, while 500 gives 92 and scrolls. tiles must be at least 1.
    const double each = (width - 10.0 * (tiles - 1)) / tiles;
    if (each >= 104 * textScale) {
        layout.tileWidth = each;
        layout.icons = each >= 150 * textScale;
        return layout;
    }
    layout.scrolls = true;
    layout.icons = true;
    layout.tileWidth = 150 * textScale;
    return layout;
}

QString maintenanceFreshness(qint64 ageSeconds)
{
    if (ageSeconds < 60)
        return QStringLiteral("Updated just now");
    // Whole units, rounded down: 119 seconds give 1 min.
    if (ageSeconds < 3600)
        return QStringLiteral("Updated %1 min ago").arg(ageSeconds / 60);
    return QStringLiteral("Updated %1 h ago").arg(ageSeconds / 3600);
}
