#include "app/fleet_panel/fleet_metadata_load.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_results.h"
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_stats.h"
#include "app/fleet_panel/map_fleet_table.h"
#include "app/fleet_panel/map_fleet_table_model.h"
#include "app/fleet_panel/map_fleet_tree_view.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_controller.h"
#include "app/platform_data/live_map_status.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/fleet_panel/sidebar_screen_fixture.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/event_counter.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr auto kLimit = 15s;
const QString kAllOtherDataRoute = u"/map-view/all-other-data/"_s;

QStringList groupLabels(const FleetSidebarList &list)
{
    QStringList labels;
    for (const FleetListRow &row : list.rows()) {
        if (row.kind == FleetListRow::Kind::header)
            labels.append(row.header->label);
    }
    return labels;
}

QStringList treeTexts(const MapFleetTreeView &tree)
{
    QStringList texts;
    for (int row = 0; row < tree.model()->rowCount(); ++row)
        texts.append(tree.model()->item(row)->text().trimmed());
    return texts;
}

// A live map screen on the demo platform's fleet of a few hundred assets,
// signed in as the demo manager, with its fleet panel.
class FleetPanelTest : public SidebarScreenTest
{
protected:
    void TearDown() override
    {
        SidebarScreenTest::TearDown();
        platformTheme().setValue(std::nullopt);
    }

    FleetPanel *open()
    {
        LiveMapScreenInputs inputs;
        inputs.onAuthExpired = [this] { ++authExpired; };
        return openScreen(std::move(inputs));
    }

    // The manager's whole fleet is in the panel.
    bool fleetListed()
    {
        const qsizetype count = fleet().assetsOf({DemoFleet::kManagerClientId}).size();
        return awaitCondition(
            [&] {
                return screen->state().data().assets().size() == count
                    && panel->visibleAssets().size() == count;
            },
            kLimit);
    }

    // The assets the map draws now, as markers or in clusters.
    int shownOnMap() const
    {
        int count = 0;
        for (const FleetMarker &marker : screen->canvas().markers())
            count += int(marker.members.size());
        return count;
    }
    static int positioned(const QList<LiveMapAsset> &assets)
    {
        return int(std::count_if(assets.cbegin(), assets.cend(),
                                 [](const LiveMapAsset &a) { return a.hasPosition(); }));
    }

    void click(const QString &key)
    {
        auto *button = panel->header()->findChild<QAbstractButton *>(key);
        ASSERT_TRUE(button) << key.toStdString();
        button->click();
        QApplication::processEvents();
    }

    void shoot(const QString &name)
    {
        if (!screenshotsWanted())
            return;
        for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            EXPECT_TRUE(awaitCondition([&] { return screen->dark() == (theme == CVTheme::dark); }));
            // Only for the pictures: the new basemap's tiles come in.
            awaitTask(QCoro::sleepFor(1500ms));
            saveScreenshot(host.get(),
                           u"fleet-panel-"_s + name
                               + (theme == CVTheme::light ? u"-light"_s : u"-dark"_s));
        }
        platformTheme().setValue(std::nullopt);
    }

    int authExpired = 0;
};

} // namespace

TEST(FleetPanelHeaderTest, CountsAndScopeKeys)
{
    const struct
    {
        int shown;
        int total;
        const char16_t *text;
    } counts[] = {
        {0, 0, u"0 assets"},        {1, 1, u"1 asset"},      {12, 12, u"12 assets"},
        {3, 12, u"3 of 12 assets"}, {0, 1, u"0 of 1 asset"},
    };
    for (const auto &count : counts)
        EXPECT_EQ(FleetPanelHeader::countText(count.shown, count.total), count.text);

    EXPECT_EQ(FleetMetadataLoad::scopeKey(true, u"11"_s), u"all-clients");
    EXPECT_EQ(FleetMetadataLoad::scopeKey(false, u"11"_s), u"11");
    EXPECT_EQ(FleetMetadataLoad::scopeKey(false, std::nullopt), u"all");
}

// The screen lists the fleet after the map's first frame: a selection made
// on the map before then counts no asset hidden, as there is no list yet
// to count against; once the fleet is listed, the filters' count holds.
TEST_F(FleetPanelTest, ASelectionMadeBeforeTheFirstListCountsNothingHidden)
{
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSlot(slot); });
    FleetPanel alone(api, std::nullopt);
    LiveMapController data(api);
    FleetMultiSelection selection;
    selection.setSelectionMode(true);
    selection.toggle(u"7"_s);
    alone.setMultiSelection(selection);
    const FleetSelectionBar &bar = *alone.header()->selectionBar();
    EXPECT_EQ(bar.findChild<QLabel *>(u"map-selection-summary"_s)->text(), u"1 selected");

    const auto record = [](const QString &id) {
        return LiveMapAsset::fromJson(id, QJsonObject {{"name", u"Asset "_s + id}});
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    data.replaceAssets({record(u"7"_s), record(u"8"_s)}, true);
    alone.setFleet(data, now);
    ASSERT_EQ(alone.visibleAssets().size(), 2);
    EXPECT_EQ(bar.findChild<QLabel *>(u"map-selection-summary"_s)->text(), u"1 selected");
    data.replaceAssets({record(u"8"_s)}, true);
    alone.setFleet(data, now);
    EXPECT_EQ(bar.findChild<QLabel *>(u"map-selection-summary"_s)->text(),
              u"1 selected · 1 hidden by filters");
}

// The stream brings newer records of the same rows: the table takes them in
// place, keeping the view's current cell, and looks as a table fed the new
// fleet whole; a record whose sort key changed still moves its row.
TEST_F(FleetPanelTest, TheTableTakesNewerRecordsOfTheSameRowsInPlace)
{
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSlot(slot); });
    const auto record = [](const QString &id, const QString &reference, const QString &name) {
        return LiveMapAsset::fromJson(id, QJsonObject {{"reference", reference}, {"name", name}});
    };
    QList<LiveMapAsset> fleet;
    for (int at = 0; at < 6; ++at)
        fleet.append(record(QString::number(at), u"R%1"_s.arg(at), u"Asset %1"_s.arg(at)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto tableOf = [&](FleetPanel &panel, const LiveMapController &data) {
        panel.resize(900, 600);
        panel.setFleet(data, now);
        panel.chooseTableView(true);
        return panel.table();
    };
    LiveMapController data(api);
    data.replaceAssets(fleet, true);
    FleetPanel streamed(api, std::nullopt);
    MapFleetTable *table = tableOf(streamed, data);
    ASSERT_EQ(streamed.currentBody(), table);
    MapFleetTableModel *model = table->model();
    ASSERT_EQ(model->rowCount(), 6);
    table->view()->setCurrentIndex(model->index(4, 1));
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    // Views and their caches read a changed row when told: after the
    // record is in.
    const int name = int(model->columns().indexOf(u"name"_s));
    bool toldRenamed = false;
    QObject::connect(model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         toldRenamed = toldRenamed
                             || (topLeft.row() <= 2 && bottomRight.row() >= 2
                                 && model->cellText(2, name) == u"Renamed");
                     });

    fleet[2] = fleet.at(2).merge(QJsonObject {{"name", u"Renamed"_s}});
    data.replaceAssets(fleet, true);
    streamed.setFleet(data, now);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(model->cellText(2, name), u"Renamed");
    EXPECT_TRUE(toldRenamed);
    EXPECT_EQ(table->view()->currentIndex(), model->index(4, 1));
    LiveMapController whole(api);
    whole.replaceAssets(fleet, true);
    FleetPanel fed(api, std::nullopt);
    MapFleetTable *fedTable = tableOf(fed, whole);
    fedTable->view()->setCurrentIndex(fedTable->model()->index(4, 1));
    EXPECT_EQ(table->grab().toImage(), fedTable->grab().toImage());

    // Sorted by reference: a new reference moves the row to the end.
    fleet[1] = fleet.at(1).merge(QJsonObject {{"reference", u"R9"_s}});
    data.replaceAssets(fleet, true);
    streamed.setFleet(data, now);
    EXPECT_EQ(resets.size(), 1);
    const int reference = int(model->columns().indexOf(u"reference"_s));
    EXPECT_EQ(model->cellText(5, reference), u"R9");
    EXPECT_EQ(model->cellText(1, reference), u"R2");
}

TEST_F(FleetPanelTest, NamesAppearOnceTheMetadataLoadsAndEveryBodyKeepsTheSelection)
{
    open();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(fleetListed());
    ASSERT_TRUE(awaitCondition([&] { return panel->metadata().document().has_value(); }, kLimit));
    const QStringList expected {u"Generators"_s, u"Heavy vehicles"_s, u"Light vehicles"_s,
                                u"Plant"_s, u"Trailers"_s};
    ASSERT_TRUE(awaitCondition([&] { return groupLabels(*panel->list()) == expected; }, kLimit))
        << groupLabels(*panel->list()).join(u", ").toStdString();
    const int total = int(fleet().assetsOf({DemoFleet::kManagerClientId}).size());
    EXPECT_EQ(panel->header()->countText(), FleetPanelHeader::countText(total, total));
    // A user offered more than one client sees the map's own name.
    EXPECT_EQ(panel->header()->scopeText(), u"Live Map");
    EXPECT_FALSE(panel->header()->findChild<QWidget *>(u"map-fleet-metadata-error"_s)->isVisible());

    // A group's filter button narrows the map to that category, as the list.
    FleetSidebarList *list = panel->list();
    ASSERT_TRUE(screen->_fitAll());
    const int everyone = shownOnMap();
    EXPECT_EQ(everyone, positioned(screen->state().data().assets()));
    list->click(list->rowOfKey(u"group-header-category:3"_s),
                FleetSidebarList::Zone::categoryFilter);
    EXPECT_EQ(groupLabels(*list), QStringList {u"Plant"_s});
    const int plant = positioned(panel->visibleAssets());
    ASSERT_GT(plant, 0);
    EXPECT_LT(plant, everyone);
    EXPECT_EQ(shownOnMap(), plant);
    list->click(list->rowOfKey(u"group-header-category:3"_s),
                FleetSidebarList::Zone::categoryFilter);
    EXPECT_EQ(groupLabels(*list), expected);
    EXPECT_EQ(shownOnMap(), everyone);

    // Two rows chosen with Ctrl: the multi-selection every body reads.
    QStringList chosen;
    for (const FleetListRow &row : list->rows()) {
        if (row.asset && chosen.size() < 2)
            chosen.append(row.asset->id());
    }
    // Each click rebuilds the rows: find each one afresh.
    for (const QString &id : std::as_const(chosen))
        list->click(list->rowOfKey(u"list-asset-"_s + id), FleetSidebarList::Zone::row,
                    Qt::ControlModifier);
    const QSet<QString> selection(chosen.cbegin(), chosen.cend());
    ASSERT_EQ(selection.size(), 2);
    ASSERT_EQ(list->selection().selectedAssetIds(), selection);
    shoot(u"list"_s);

    click(u"map-fleet-table-view"_s);
    ASSERT_EQ(panel->currentBody(), panel->table());
    EXPECT_EQ(panel->highlightedIds(), selection);
    MapFleetTableModel *table = panel->table()->model();
    ASSERT_EQ(table->rowCount(), total);
    const int site = int(table->columns().indexOf(u"site"_s));
    ASSERT_GE(site, 0);
    EXPECT_TRUE(table->cellText(0, site).endsWith(u"depot"))
        << table->cellText(0, site).toStdString();
    // In select mode a tap on a table row toggles it instead of opening it.
    int opened = 0;
    QObject::connect(panel, &FleetPanel::assetOpened, [&] { ++opened; });
    click(u"map-select-assets"_s);
    const LiveMapAsset third = table->assets().at(2);
    Q_EMIT panel->table()->assetOpened(third);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(list->selection().contains(third.id()));
    Q_EMIT panel->table()->assetOpened(third);
    EXPECT_EQ(list->selection().selectedAssetIds(), selection);
    click(u"map-select-assets"_s);
    shoot(u"table"_s);

    click(u"map-fleet-tree-view"_s);
    ASSERT_EQ(panel->currentBody(), panel->tree());
    // Clients, customers and sites are named from the metadata.
    MapFleetTreeView *tree = panel->tree();
    ASSERT_FALSE(treeTexts(*tree).isEmpty());
    EXPECT_TRUE(
        treeTexts(*tree).first().contains(fleet().client(DemoFleet::kManagerClientId)->name));
    const QStringList customers = treeTexts(*tree).filter(u"Projects"_s);
    ASSERT_EQ(customers.size(), 1) << treeTexts(*tree).join(u" | ").toStdString();
    tree->pressExpand(int(treeTexts(*tree).indexOf(customers.first())));
    EXPECT_TRUE(treeTexts(*tree).join(u'\n').contains(u"North depot"))
        << treeTexts(*tree).join(u" | ").toStdString();
    shoot(u"tree"_s);
    // A site chosen in the tree scopes the fleet to it; choosing it again
    // gives the whole fleet back.
    const auto northRow = [&] {
        const QStringList texts = treeTexts(*tree);
        return int(std::distance(texts.cbegin(),
                                 std::find_if(texts.cbegin(), texts.cend(), [](const QString &t) {
                                     return t.contains(u"North depot");
                                 })));
    };
    tree->activate(northRow());
    ASSERT_GT(panel->visibleAssets().size(), 0);
    EXPECT_LT(panel->visibleAssets().size(), total);
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_EQ(panel->scope().siteName(asset), u"North depot");
    EXPECT_EQ(shownOnMap(), positioned(panel->visibleAssets()));
    tree->activate(northRow());
    EXPECT_EQ(panel->visibleAssets().size(), total);

    click(u"map-fleet-stats-tab"_s);
    ASSERT_EQ(panel->currentBody(), panel->stats());
    EXPECT_EQ(panel->stats()->inputs().shownAssets.size(), total);
    shoot(u"statistics"_s);
    // A status filter in force is a chip among the statistics, without a
    // second reset; removing it there gives the whole fleet back.
    panel->setStatusFilters({LiveMapStatus::active});
    const QString chipKey = u"active-status-"_s + liveMapStatusCode(LiveMapStatus::active);
    auto *statusChip = panel->stats()->findChild<QWidget *>(chipKey);
    ASSERT_TRUE(statusChip);
    EXPECT_TRUE(awaitCondition([&] { return statusChip->isVisible(); }));
    EXPECT_FALSE(panel->stats()->findChild<QWidget *>(u"map-reset-status-filters"_s));
    statusChip->findChild<QAbstractButton *>(chipKey + u"-delete"_s)->click();
    EXPECT_TRUE(panel->statusFilters().isEmpty());
    EXPECT_EQ(panel->stats()->inputs().shownAssets.size(), total);

    click(u"map-fleet-assets-tab"_s);
    click(u"map-fleet-list-view"_s);
    ASSERT_EQ(panel->currentBody(), panel->list());
    panel->header()->searchField()->edit()->setText(u"north"_s);
    QApplication::processEvents();
    ASSERT_EQ(panel->currentBody(), panel->searchResults());
    // The site as the account search names it, once it has answered.
    const QString siteRow = u"fleet-search-site-111"_s;
    ASSERT_TRUE(awaitCondition(
        [&] { return panel->searchResults()->findChild<QWidget *>(siteRow) != nullptr; }, kLimit));
    shoot(u"search"_s);

    // Choosing a site narrows the fleet to it and gives the list back. The
    // panel hands the choice to the screen, which clears the panel's other
    // filters and applies it once the filter's client is in: here it is.
    // The filter is copied, as the screen's queued connection does: the
    // results that sent it go when the panel's filters clear.
    QObject::connect(panel, &FleetPanel::searchFilterChosen, panel,
                     [&](MapFleetSearchFilter filter) {
                         panel->clearScopeFilters(true);
                         panel->applySearchFilter(filter);
                     });
    ASSERT_TRUE(panel->searchResults()->choose(siteRow));
    ASSERT_EQ(panel->currentBody(), panel->list());
    EXPECT_TRUE(panel->header()->searchField()->edit()->text().isEmpty());
    EXPECT_GT(panel->visibleAssets().size(), 0);
    EXPECT_LT(panel->visibleAssets().size(), total);
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_EQ(panel->scope().siteName(asset), u"North depot");
    // A new search filter starts the selection over.
    EXPECT_TRUE(list->selection().isEmpty());
}

TEST_F(FleetPanelTest, AFailedMetadataLoadKeepsCategoryIdsAndSaysSoUntilARetryLoadsThem)
{
    fleet().failures.insert(kAllOtherDataRoute, 500);
    open();
    ASSERT_TRUE(fleetListed());
    ASSERT_TRUE(awaitCondition([&] { return panel->metadata().errorText().has_value(); }, kLimit));
    QApplication::processEvents();
    EXPECT_FALSE(panel->metadata().document());
    const QStringList labels = groupLabels(*panel->list());
    ASSERT_FALSE(labels.isEmpty());
    for (const QString &label : labels)
        EXPECT_TRUE(label.startsWith(u"Category #")) << label.toStdString();
    auto *notice = panel->header()->findChild<QWidget *>(u"map-fleet-metadata-error"_s);
    ASSERT_TRUE(notice->isVisible());
    // Within the header's bounded viewport, not scrolled away under it.
    EXPECT_GE(panel->findChild<QScrollArea *>(u"map-fleet-header-viewport"_s)->height(),
              notice->mapTo(panel->header(), QPoint(0, 0)).y() + notice->height());
    EXPECT_EQ(notice->findChild<QLabel *>()->text(), *panel->metadata().errorText());
    EXPECT_FALSE(panel->metadata().errorText()->isEmpty());
    // The fleet itself is fine: no session report, no message over the map.
    EXPECT_EQ(authExpired, 0);
    shoot(u"metadata-failed"_s);

    fleet().failures.remove(kAllOtherDataRoute);
    click(u"map-fleet-metadata-retry"_s);
    ASSERT_TRUE(awaitCondition(
        [&] { return groupLabels(*panel->list()).contains(u"Light vehicles"_s); }, kLimit));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_FALSE(panel->metadata().errorText());
}

TEST_F(FleetPanelTest, AnExpiredSessionDuringTheMetadataLoadIsReportedOnceWithoutANotice)
{
    fleet().failures.insert(kAllOtherDataRoute, 401);
    open();
    ASSERT_TRUE(fleetListed());
    ASSERT_TRUE(awaitCondition([&] { return authExpired == 1; }, kLimit));
    EXPECT_FALSE(panel->metadata().errorText());
    EXPECT_FALSE(panel->header()->findChild<QWidget *>(u"map-fleet-metadata-error"_s)->isVisible());
    panel->metadata().retry();
    ASSERT_TRUE(awaitCondition([&] { return !panel->metadata().loading(); }, kLimit));
    QApplication::processEvents();
    EXPECT_EQ(authExpired, 1);
}

TEST_F(FleetPanelTest, AResultForAnEarlierScopeIsDropped)
{
    fleet().delays.insert(kAllOtherDataRoute, 600ms);
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSlot(slot); });
    FleetMetadataLoad load(api);
    int changes = 0;
    QObject::connect(&load, &FleetMetadataLoad::changed, [&] { ++changes; });
    load.setScope(u"all"_s);
    load.setScope(u"all"_s);
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(awaitCondition(
        [&] { return fleet().requestArrivals.value(kAllOtherDataRoute) == 1; }, kLimit));
    load.setScope(u"all-clients"_s);
    ASSERT_TRUE(awaitCondition([&] { return load.document().has_value(); }, kLimit));
    // Taken only once the second request was answered: the first, answered
    // before it, changed nothing.
    EXPECT_EQ(fleet().requestCounts.value(kAllOtherDataRoute), 2);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(load.scope(), u"all-clients");
}

// The stream's newer records take their rows in place: the order the details
// step through stands until an asset moves to another group.
TEST_F(FleetPanelTest, StreamUpdatesKeepTheShownOrderUntilAnAssetChangesGroup)
{
    open();
    ASSERT_TRUE(fleetListed());
    ASSERT_TRUE(awaitCondition([&] { return panel->metadata().document().has_value(); }, kLimit));
    FleetSidebarList *list = panel->list();
    const auto first = std::find_if(list->rows().cbegin(), list->rows().cend(),
                                    [](const FleetListRow &row) { return row.asset.has_value(); });
    ASSERT_NE(first, list->rows().cend());
    const QString id = first->asset->id();
    const QString key = u"list-asset-"_s + id;
    const auto row = [&]() -> const FleetListRow & { return list->rows().at(list->rowOfKey(key)); };
    const QString group = row().groupKey;
    const QString otherGroup = group == u"category:2" ? u"category:3"_s : u"category:2"_s;
    const QList<LiveMapAsset> order = panel->shownOrder();
    QSignalSpy orderChanged(panel, &FleetPanel::shownOrderChanged);
    QSignalSpy resets(list->view()->model(), &QAbstractItemModel::modelReset);

    ASSERT_NE(row().asset->status(), LiveMapStatus::transporting);
    ASSERT_TRUE(awaitCondition([&] { return screen->state().data().live(); }, kLimit));
    fleet().pushToStreams({{id, QJsonObject {{"status", "transporting"}}}});
    ASSERT_TRUE(awaitCondition([&] { return row().asset->status() == LiveMapStatus::transporting; },
                               kLimit));
    EXPECT_EQ(row().groupKey, group);
    EXPECT_EQ(orderChanged.size(), 0);
    EXPECT_EQ(resets.size(), 0);
    const QList<LiveMapAsset> &kept = panel->shownOrder();
    ASSERT_EQ(kept.size(), order.size());
    for (qsizetype at = 0; at < kept.size(); ++at)
        ASSERT_EQ(kept.at(at).id(), order.at(at).id());
    // The order holds the newer record.
    const auto shown = std::find_if(kept.cbegin(), kept.cend(),
                                    [&](const LiveMapAsset &asset) { return asset.id() == id; });
    ASSERT_NE(shown, kept.cend());
    EXPECT_EQ(shown->status(), LiveMapStatus::transporting);

    const QString category = otherGroup.section(u':', 1);
    fleet().pushToStreams({{id,
                            QJsonObject {{"categories",
                                          QJsonArray {QJsonObject {{"id", category.toInt()},
                                                                   {"name", u"Moved"_s}}}}}}});
    ASSERT_TRUE(awaitCondition([&] { return row().groupKey == otherGroup; }, kLimit));
    EXPECT_GE(orderChanged.size(), 1);
    // The details now step through it among its new group.
    const QList<LiveMapAsset> &moved = panel->shownOrder();
    const qsizetype at = std::find_if(moved.cbegin(), moved.cend(),
                                      [&](const LiveMapAsset &asset) { return asset.id() == id; })
        - moved.cbegin();
    ASSERT_LT(at, moved.size());
    const auto inGroup = [&](qsizetype place) {
        return place >= 0 && place < moved.size()
            && moved.at(place).categoryIds().contains(category);
    };
    EXPECT_TRUE(inGroup(at - 1) || inGroup(at + 1));
}

// The floating frame holds the panel at a width of its own: the stream's
// refreshes leave it there rather than taking the preferred width back,
// which would resize, lay out and repaint the whole panel every second.
TEST_F(FleetPanelTest, StreamRefreshesLeaveThePanelsWidthAlone)
{
    open();
    ASSERT_TRUE(fleetListed());
    const LiveMapController &data = screen->state().data();
    ASSERT_TRUE(awaitCondition([&] { return data.live(); }, kLimit));
    EventCounter resizes(panel, QEvent::Resize);
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
    for (const char *status : {"transporting", "normal"}) {
        fleet().pushToStreams({{id, QJsonObject {{"status", status}}}});
        ASSERT_TRUE(awaitCondition(
            [&] {
                return std::any_of(panel->visibleAssets().cbegin(), panel->visibleAssets().cend(),
                                   [&](const LiveMapAsset &asset) {
                                       return asset.id() == id
                                           && liveMapStatusCode(asset.status()) == status;
                                   });
            },
            kLimit));
    }
    EXPECT_EQ(resizes.count, 0);
}

// However many records the stream changes between refreshes, the list shows
// what a full pass over the newer fleet shows: the same assets in the same
// order with their newest records, with and without a category filter and a
// search, and as records enter and leave them.
TEST_F(FleetPanelTest, StreamRefreshesShowWhatAFullPassShows)
{
    open();
    ASSERT_TRUE(fleetListed());
    ASSERT_TRUE(awaitCondition([&] { return panel->metadata().document().has_value(); }, kLimit));
    const LiveMapController &data = screen->state().data();
    ASSERT_TRUE(awaitCondition([&] { return data.live(); }, kLimit));
    const QStringList ids = fleet().assetsOf({DemoFleet::kManagerClientId});
    const auto asFullPass = [&] {
        const QList<LiveMapAsset> fresh = panel->mapAssets(data.assets());
        const QList<LiveMapAsset> &shown = panel->visibleAssets();
        return !fresh.isEmpty() && fresh.size() == shown.size()
            && std::equal(
                fresh.cbegin(), fresh.cend(), shown.cbegin(),
                [](const LiveMapAsset &a, const LiveMapAsset &b) { return a.sharesDataWith(b); });
    };
    // Each push waits for the fleet to take it; the panel catches up later.
    const auto push = [&](int from, int count, const std::function<QJsonObject(int)> &update) {
        QJsonObject message;
        for (int at = from; at < from + count; ++at)
            message.insert(ids.at(at % ids.size()), update(at));
        const QString last = ids.at((from + count - 1) % ids.size());
        const LiveMapAsset before = *data.assetById(last);
        fleet().pushToStreams(message);
        ASSERT_TRUE(
            awaitCondition([&] { return !data.assetById(last)->sharesDataWith(before); }, kLimit));
    };
    const QStringList statuses {u"active"_s, u"transporting"_s, u"normal"_s};
    const auto status = [&](int at) { return QJsonObject {{"status", statuses.at(at % 3)}}; };
    const auto moved = [&](int at) {
        return QJsonObject {
            {"location",
             QJsonObject {{"latitude", -27.0 - at * 0.001}, {"longitude", 153.0 + at * 0.001}}}};
    };
    const auto renamed = [&](int shift) {
        return [shift](int at) {
            return QJsonObject {
                {"name", (at + shift) % 2 ? u"Zebra %1"_s.arg(at) : u"Yak %1"_s.arg(at)}};
        };
    };
    const struct
    {
        const char *name;
        std::function<void()> step;
    } steps[] {
        {"statuses change", [&] { push(0, 40, status); }},
        {"assets move", [&] { push(20, 60, moved); }},
        {"under a category filter", [&] { panel->setCategoryFilter(u"category:2"_s); }},
        {"statuses change under it", [&] { push(10, 50, status); }},
        {"assets are renamed",
         [&] {
             panel->setCategoryFilter(std::nullopt);
             push(0, 40, renamed(0));
         }},
        {"under a search", [&] { panel->header()->searchField()->edit()->setText(u"zebra"_s); }},
        {"renamed assets enter and leave the search", [&] { push(10, 20, renamed(1)); }},
        {"assets move under the search", [&] { push(0, 40, moved); }},
    };
    for (const auto &each : steps) {
        SCOPED_TRACE(each.name);
        each.step();
        EXPECT_TRUE(awaitCondition(asFullPass, kLimit));
    }
}
