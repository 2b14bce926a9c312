#pragma once

#include <QFont>
#include <QString>

// The layout rules of the maintenance workspace by width, without widgets.

enum class MaintenanceNavigationForm { sidebar, rail, bottomBar };

struct MaintenanceLayout
{
    // Lists and details side by side (rules and service in a split view);
    // below it a record's details are a page of their own.
    bool desktop = false;
    MaintenanceNavigationForm navigation = MaintenanceNavigationForm::bottomBar;
};

// From 1000 desktop; from 700 side navigation (a 196-wide sidebar from
// 1400, a 76-wide rail below); below 700 the bottom bar.
MaintenanceLayout maintenanceLayout(int width);

// The header: `wide` puts the title group and the client control on one
// row (from 900 unless the text is scaled above 1.5); `narrow` (below 600)
// drops the chips, and with large text the tagline.
struct MaintenanceHeaderLayout
{
    bool wide = false;
    bool narrow = false;
    bool largeText = false;
};
MaintenanceHeaderLayout maintenanceHeaderLayout(int width, double textScale);

// The status tiles: equal tiles in one row while each is at least 104 wide
// (scaled), with icons from 150; otherwise a sideways-scrolling row of
// 150-wide tiles with icons.
struct MaintenanceTileLayout
{
    bool scrolls = false;
    bool icons = false;
    double tileWidth = 0;
};
MaintenanceTileLayout maintenanceTileLayout(double width, int tiles, double textScale);

// The strip between the list and the details pane of the split view.
inline constexpr int kMaintenanceResizerWidth = 9;

// "Updated just now", "Updated 5 min ago", "Updated 2 h ago".
QString maintenanceFreshness(qint64 ageSeconds);
