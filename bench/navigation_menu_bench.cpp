// The navigation menu at the catalogue's caps (100 apps holding 2,500 pages,
// 100 favourites): the work of one keystroke in the search field, in the
// menu's state alone and through the widget up to its laid-out list, and
// showing a new catalogue.
#include "app/navigation/menu/mobile_workspace_drawer.h"
#include "bench_ratios.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

// Measures the navigation menu against one made-up catalogue in three loops. The state benchmark
// sets search texts on the menu's state alone, the widget benchmark types the same texts into the
// drawer's search field and runs the event loop, and the last one hands the drawer another
// catalogue on each pass. The catalogue and the widget are built before timing starts, so the
// loops pay for the updates and not for the setup. main picks a Qt platform, then runs the
// benchmarks with the figures they are held against.
const QStringList kWords = {u"Fleet"_s, u"Safety"_s,  u"Reports"_s,  u"Jobs"_s,  u"Assets"_s,
                            u"Trips"_s, u"Drivers"_s, u"Invoices"_s, u"Sites"_s, u"Alerts"_s};

QUrl at(const QString &path)
{
    return QUrl(u"https://fleet.example"_s + path);
}

// Words are picked by remainder and groups by division, so app 42 is "Reports app 42" in "Assets
// package". The group index a / 10 stays inside the ten words only while there are at most 100
// apps.
NavigationCatalogPtr capsCatalog()
{
    QList<NavigationApp> apps;
    QList<NavigationPage> favourites;
    for (int a = 0; a < 100; ++a) {
        NavigationApp app;
        app.id = u"app-%1"_s.arg(a);
        app.name = kWords.at(a % kWords.size()) + u" app "_s + QString::number(a);
        app.icon = u"fa-solid fa-truck"_s;
        app.url = at(u"/app-%1/"_s.arg(a));
        app.group = kWords.at(a / 10) + u" package"_s;
        for (int p = 0; p < 25; ++p) {
            NavigationPage page;
            page.title = kWords.at((a + p) % kWords.size()) + u" page "_s + QString::number(p);
            page.url = at(u"/app-%1/page-%2/"_s.arg(a).arg(p));
            page.icon = u"fa-solid fa-chart-line"_s;
            page.section = u"Section "_s + QString::number(p / 8);
            // Pages 0, 7, 14 and 21 get a badge, four in each app.
            if (p % 7 == 0)
                page.badge = QString::number(p);
            app.pages.append(page);
        }
        // Takes a different page position from app to app; app 42 gives its page 17. The remainder
        // must stay below the 25 pages built above.
        favourites.append(app.pages.at(a % 25));
        apps.append(app);
    }
    NavigationPage allApps;
    allApps.title = u"All apps"_s;
    allApps.url = at(u"/apps/"_s);
    return std::make_shared<const NavigationCatalog>(apps, favourites, allApps, true,
                                                     QStringList());
}

// What a user types and deletes again: "reports f", a letter at a time.
const QStringList &keystrokes()
{
    // Nine growing texts, then nine shrinking ones that end with the empty text: 18 in all.
    // Wrapping from the empty text back to "r" is again a change of one letter, so the loops can
    // cycle without a jump.
    static const QStringList texts = [] {
        const QString typed = u"reports f"_s;
        QStringList all;
        for (qsizetype i = 1; i <= typed.size(); ++i)
            all.append(typed.left(i));
        for (qsizetype i = typed.size() - 1; i >= 0; --i)
            all.append(typed.left(i));
        return all;
    }();
    return texts;
}

void BM_MenuStateKeystroke(benchmark::State &state)
{
    MobileWorkspaceDrawerState menu;
    // The current address is one the catalogue holds: page 3 of app 42.
    menu.setCatalog(capsCatalog(), at(u"/app-42/page-3/"_s));
    qsizetype next = 0;
    for (auto _ : state) {
        menu.setSearchText(keystrokes().at(next));
        next = (next + 1) % keystrokes().size();
        benchmark::DoNotOptimize(menu.visibleRows().size());
    }
}
BENCHMARK(BM_MenuStateKeystroke)->Unit(benchmark::kMillisecond);

MobileWorkspaceDrawerInputs sidebarInputs(NavigationCatalogPtr catalog)
{
    MobileWorkspaceDrawerInputs inputs;
    inputs.catalog = std::move(catalog);
    inputs.currentUrl = at(u"/app-42/page-3/"_s);
    inputs.showBrand = true;
    inputs.surfaceKey = u"desktop-native-sidebar"_s;
    return inputs;
}

void BM_MenuWidgetKeystroke(benchmark::State &state)
{
    MobileWorkspaceDrawer drawer(sidebarInputs(capsCatalog()));
    drawer.resize(264, 900);
    drawer.show();
    // Handles the events of the first show here, so that the first timed keystroke does not pay
    // for them.
    QApplication::processEvents();
    qsizetype next = 0;
    for (auto _ : state) {
        drawer.searchField()->setText(keystrokes().at(next));
        next = (next + 1) % keystrokes().size();
        // Inside the timed loop on purpose: work the text change posts to the event loop counts
        // towards the keystroke.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MenuWidgetKeystroke)->Unit(benchmark::kMillisecond);

void BM_MenuWidgetNewCatalogue(benchmark::State &state)
{
    MobileWorkspaceDrawer drawer(sidebarInputs(capsCatalog()));
    drawer.resize(264, 900);
    drawer.show();
    QApplication::processEvents();
    // Two separate objects with equal contents. Alternating between them gives the drawer a
    // different pointer from the one it holds on each pass, while the amount of data stays the
    // same.
    const NavigationCatalogPtr catalogs[] = {capsCatalog(), capsCatalog()};
    int next = 0;
    for (auto _ : state) {
        drawer.setInputs(sidebarInputs(catalogs[next]));
        next = 1 - next;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_MenuWidgetNewCatalogue)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which chooses its platform plugin while it is constructed.
    // A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<BenchRatio> ratios;
    ratios.push_back({"BM_MenuStateKeystroke", 2.0, "goal: under 1x"});
    // One frame at 60 Hz.
    ratios.push_back({"BM_MenuWidgetKeystroke", 16.0, "goal: under 1x"});
    ratios.push_back({"BM_MenuWidgetNewCatalogue", 50.0, "goal: under 1x"});
    runBenchmarksWithRatios(&argc, argv, std::move(ratios));
    return 0;
}
