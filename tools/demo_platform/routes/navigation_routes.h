#pragma once

#include <QString>

#include <chrono>

// The platform's own navigation: the apps and pages a signed-in user may
// open, rendered into every platform page as the mobile drawer, the rail
// sidebar or only the navigation bar's app switcher, and the apps' lazily
// loaded menus under "/nav/menu/<slug>/". Every menu answers at once unless
// a test asks otherwise: the Reports menu fails (500) with
// `reportsMenuFails`, and the Maintenance menu waits `slowMenuDelay`.
//
// Tests change it through DemoState::feature<DemoNavigation>(); the knobs
// show on the apps page ("/apps/"), the page both catalogue readers read.
struct DemoNavigation
{
    enum class Form {
        Drawer,
        Rail,
        Switcher,
    };

    Form form = Form::Drawer;
    // Generated apps after the usual ones ("Fleet tool 1", …), each with
    // `extraPagesPerApp` pages, to reach the catalogue's caps.
    int extraApps = 0;
    int extraPagesPerApp = 0;
    // Each generated app names a lazy menu ("/nav/menu/tool-<n>/") that
    // answers after `toolMenuDelay` with one page more.
    bool extraAppMenus = false;
    std::chrono::milliseconds toolMenuDelay {150};
    // --- Switches for tests ---
    // The Reports menu answers 500, as a platform whose menu is down.
    bool reportsMenuFails = false;
    // The Maintenance menu answers after this long.
    std::chrono::milliseconds slowMenuDelay {0};
    // The apps page answers with this status when it is not 200: 404 as
    // on platforms without it (readers then read the dashboard), 500 as a
    // failing platform.
    int appsPageStatus = 200;

    // Menu requests answered so far, and the most that were open at once.
    int menuRequests = 0;
    int menusInFlight = 0;
    int mostMenusInFlight = 0;
};

// The navigation drawer or rail of a page at `path` (empty in the switcher
// form); placed after the navigation bar, hidden until the page opens it.
QString platformNavigationPanel(const DemoNavigation &navigation, const QString &path);
// The app switcher's rows for a page at `path`: the groups and the apps
// other than the one the page belongs to, with their sub-pages.
QString platformAppSwitcherRows(const DemoNavigation &navigation, const QString &path);
// The drawer's and the rail's style rules.
QString platformNavigationStyle();
