/*
 * Drives the real widgets of the fleet sidebar with events, then reads back rows, model signals,
 * paint counts and pixels. The fixture fills a FleetSidebarList with the demo fleet inside a theme
 * host. Tests feed it newer records through setAssets, or through updateAssets with the places
 * that changed, and often compare the picture with that of a forced full rebuild. Events are
 * processed between a change and a look at the screen, because layout and painting come later than
 * the call. The search field, selection bar, power filter and whole panel are tested on their own
 * afterwards. The platform theme is shared between tests, so it is put back after use.
 */
#include "app/fleet_panel/fleet_advanced_filters.h"
#include "app/fleet_panel/fleet_freshness_strip.h"
#include "app/fleet_panel/fleet_panel_content.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_filter_row.h"
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/fleet_sidebar_list_p.h"
#include "app/platform_data/live_map_status.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/fleet_panel/sidebar_test_support.h"
#include "tests/support/event_counter.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A sidebar list over the demo fleet, grouped by category, on screen.
class FleetSidebarListTest : public ::testing::Test
{
protected:
    // The list is filled before the host is shown, so it has not been laid out at its real size
    // when it first gets the assets. Tests that compare updates call setAssets again for that
    // reason. The fixture never deletes the list itself and releases only the host, so the list
    // may be used only while the host lives.
    void SetUp() override
    {
        assets = demoAssets();
        FleetListInputs inputs;
        inputs.metadata = demoMetadata(assets);
        list = new FleetSidebarList;
        host = std::make_unique<CVThemeHost>(list);
        host->resize(380, 700);
        list->setAssets(assets, inputs);
        host->show();
        QApplication::processEvents();
    }
    // The platform theme outlives the fixture. Clearing it keeps a theme forced in one test from
    // colouring the pictures of the next.
    void TearDown() override { platformTheme().setValue(std::nullopt); }

    // Gives a point in viewport coordinates. For a row that is scrolled away the point lies
    // outside the viewport, so callers have to scroll to the row first.
    QPoint centreOf(int row) const
    {
        return list->view()->visualRect(list->view()->model()->index(row, 0)).center();
    }
    // A real click on the row, through the view.
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // The position is read only after the scroll has been carried out. Computed earlier, it
        // would be the row's old place and the click would land on another row or on none.
        list->view()->scrollTo(list->view()->model()->index(row, 0));
        QApplication::processEvents();
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, modifiers, centreOf(row));
    }
    // Finds the row of the n-th asset, counting from 0 and passing over headers. The counter moves
    // only on asset rows, because the asset test comes first in the condition. With a header in
    // row 0 and assets after it, n = 0 gives row 1 and n = 2 gives row 3. With too few assets the
    // result is -1.
    int assetRow(int n) const
    {
        int seen = 0;
        for (int row = 0; row < list->rows().size(); ++row) {
            if (list->rows().at(row).asset && seen++ == n)
                return row;
        }
        return -1;
    }

    // The starting fleet. Tests change copies of it, so it stays the baseline they can return to.
    QList<LiveMapAsset> assets;
    FleetSidebarList *list = nullptr;
    std::unique_ptr<CVThemeHost> host;
};

} // namespace

TEST_F(FleetSidebarListTest, GroupHeadersCollapseAndExpand)
{
    // 300 assets and one header for each of five categories. The header rows count as rows
    // throughout these tests.
    ASSERT_EQ(list->rows().size(), 300 + 5);
    const int header = list->rowOfKey(u"group-header-category:1"_s);
    ASSERT_GE(header, 0);
    EXPECT_EQ(list->rows().at(header).header->count, 60);
    QSignalSpy changed(list, &FleetSidebarList::collapsedGroupsChanged);

    clickRow(header);
    ASSERT_EQ(changed.size(), 1);
    // The signal carries the full list of collapsed groups, not only the one that changed.
    // Collapsing sends the one key, and expanding it again sends an empty list.
    EXPECT_EQ(changed.at(0).at(0).toStringList(), QStringList {u"category:1"_s});
    // Only the 60 assets of the group go, leaving 245 rows. The header has to stay, or there would
    // be nothing to click to open the group again.
    EXPECT_EQ(list->rows().size(), 300 + 5 - 60);
    EXPECT_TRUE(list->rows().at(list->rowOfKey(u"group-header-category:1"_s)).header->collapsed);

    clickRow(list->rowOfKey(u"group-header-category:1"_s));
    EXPECT_EQ(list->rows().size(), 300 + 5);
    EXPECT_TRUE(changed.at(1).at(0).toStringList().isEmpty());
}

// The stream's updates keep the rows in place where they can; what the list
// shows is then what the same assets show after a full rebuild.
TEST_F(FleetSidebarListTest, UpdatesShowWhatAFullRebuildShows)
{
    // The list's clock is set once and then left alone, so the ages derived from it are the same
    // in both pictures of a case.
    list->setNow(QDateTime::currentDateTimeUtc());
    FleetListInputs inputs;
    inputs.metadata = demoMetadata(assets);
    // The first asset row on screen.
    const QString shownId = list->rows().at(assetRow(0)).asset->id();
    // Looks up the place of the shown asset in the fleet it is given, every time anew. The place
    // in the fleet is not the row number, since the list groups its rows and puts headers between
    // them.
    const auto shown = [shownId](const QList<LiveMapAsset> &fleet) {
        return std::find_if(fleet.begin(), fleet.end(),
                            [&](const LiveMapAsset &asset) { return asset.id() == shownId; })
            - fleet.begin();
    };
    using Change = std::function<void(QList<LiveMapAsset> &)>;
    // inPlace is the expectation for the model: true means no reset at all, false means exactly
    // one.
    struct Case
    {
        const char *name;
        Change change;
        bool inPlace;
    };
    const Case cases[] {
        {"nothing changed", [](QList<LiveMapAsset> &) {}, true},
        {"an asset on screen renamed",
         [&](QList<LiveMapAsset> &fleet) {
             LiveMapAsset &asset = fleet[shown(fleet)];
             asset = asset.merge({{u"name"_s, u"Renamed on the road"_s}});
         },
         true},
        {"its name line gone",
         [&](QList<LiveMapAsset> &fleet) {
             LiveMapAsset &asset = fleet[shown(fleet)];
             // A name equal to the reference adds nothing to the row, so its name line goes and
             // the row gets lower. A changed height cannot be taken in place, which is why this
             // case expects a reset.
             asset = asset.merge({{u"name"_s, asset.reference()}});
         },
         false},
        {"two assets swapped", [](QList<LiveMapAsset> &fleet) { fleet.swapItemsAt(0, 5); }, false},
        {"an asset gone", [](QList<LiveMapAsset> &fleet) { fleet.removeAt(10); }, false},
    };
    // Reads every row's key from the model, headers included, so a missing, extra or misplaced row
    // shows up even where the picture does not reach.
    const auto keys = [this] {
        QStringList all;
        for (int row = 0; row < list->view()->model()->rowCount(); ++row)
            all.append(list->view()->model()->index(row, 0).data(Qt::UserRole + 1).toString());
        return all;
    };
    // One fleet runs through all cases, and each change is made on top of the earlier ones. The
    // order of the table therefore matters: by the time an asset is removed, the renamed and the
    // swapped ones are still in place.
    QList<LiveMapAsset> fleet = assets;
    // The list was filled before it was shown: it counts its lines now.
    list->setAssets(fleet, inputs);
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Made anew for each case, so the count starts at 0 and covers just this update and the
        // rebuild that follows it.
        QSignalSpy resets(list->view()->model(), &QAbstractItemModel::modelReset);
        each.change(fleet);
        list->setAssets(fleet, inputs);
        QApplication::processEvents();
        EXPECT_EQ(resets.size(), each.inPlace ? 0 : 1);
        const QStringList updatedKeys = keys();
        const QImage updated = list->view()->viewport()->grab().toImage();

        // A change of the row texts' options makes the next update a full
        // rebuild.
        list->setShowClient(true);
        list->setShowClient(false);
        list->setAssets(fleet, inputs);
        QApplication::processEvents();
        // The forced rebuild adds exactly one reset to whatever the update caused: 0 becomes 1 for
        // a change in place, 1 becomes 2 otherwise. Without this check the comparison below could
        // set an update against another update instead of a rebuild.
        EXPECT_EQ(resets.size(), each.inPlace ? 1 : 2);
        EXPECT_EQ(updatedKeys, keys());
        EXPECT_EQ(updated, list->view()->viewport()->grab().toImage());
    }
}

// Newer records of the same candidates take their rows in place and report
// only those rows changed, unless a row would change its height; a record
// that changed nothing the row shows (a move) repaints nothing; either way
// the list shows what a full rebuild shows.
TEST_F(FleetSidebarListTest, NewerRecordsTakeTheirRowsInPlace)
{
    list->setNow(QDateTime::currentDateTimeUtc());
    FleetListInputs inputs;
    inputs.metadata = demoMetadata(assets);
    list->setAssets(assets, inputs);
    QApplication::processEvents();
    const QString id = list->rows().at(assetRow(0)).asset->id();
    // The index in the fleet, which updateAssets expects. It has to be searched for by id, because
    // the first asset row on screen need not be the first asset of the fleet.
    const qsizetype place = std::find_if(assets.cbegin(), assets.cend(),
                                         [&](const LiveMapAsset &a) { return a.id() == id; })
        - assets.cbegin();
    // Starts from the record's own location and alters two fields, so nothing else about the place
    // changes. The heading wraps at a full turn: 350 becomes 5, not 365.
    QJsonObject moved = assets.at(place).location().value_or(QJsonObject());
    moved.insert(u"latitude"_s, moved.value(u"latitude"_s).toDouble() + 0.001);
    moved.insert(u"heading"_s, (moved.value(u"heading"_s).toInt() + 15) % 360);
    struct Case
    {
        const char *name;
        QJsonObject patch;
        bool inPlace;
        // True unless a case says otherwise. Only the move sets it to false: the record is newer,
        // but no text or mark on the row differs.
        bool repaints = true;
    };
    const Case cases[] {
        {"a new status", {{u"status"_s, u"transporting"_s}}, true},
        {"a new name", {{u"name"_s, u"Renamed on the road"_s}}, true},
        {"a move", {{u"location"_s, moved}}, true, false},
        {"its name line gone", {{u"name"_s, assets.at(place).reference()}}, false},
    };
    QAbstractItemModel *model = list->view()->model();
    EventCounter paints(list->view()->viewport(), QEvent::Paint);
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        // Each case begins from the untouched fleet, so unlike the cases of the test above these
        // do not build on each other. The end of the loop gives the list the same baseline back.
        QList<LiveMapAsset> fleet = assets;
        fleet[place] = fleet.at(place).merge(each.patch);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        // Set to zero right before the update, so that painting caused by the previous case or by
        // the grabs is not counted.
        paints.count = 0;
        list->updateAssets(fleet, inputs, {place});
        QApplication::processEvents();
        const int row = list->rowOfKey(u"list-asset-"_s + id);
        ASSERT_GE(row, 0);
        // The row must hold the newer record itself, even for the move that repaints nothing.
        // Otherwise a later click or fit would work with the old position.
        EXPECT_TRUE(list->rows().at(row).asset->sharesDataWith(fleet.at(place)));
        EXPECT_EQ(resets.size(), each.inPlace ? 0 : 1);
        if (each.inPlace && !each.repaints) {
            // No paint and no dataChanged either: a signal for a row that looks the same would
            // make the view redraw it for nothing.
            EXPECT_EQ(paints.count, 0) << "the row shows nothing new";
            EXPECT_TRUE(changed.isEmpty());
        } else if (each.inPlace) {
            EXPECT_GT(paints.count, 0) << "the row shows its new texts";
            // A single signal whose first and last index are the same row, so the neighbours are
            // not announced as changed.
            ASSERT_EQ(changed.size(), 1);
            EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), row);
            EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), row);
        }
        const QImage updated = list->view()->viewport()->grab().toImage();
        // Switching the option on and off leaves the texts as they were but makes the following
        // setAssets a full rebuild, whose picture is the reference.
        list->setShowClient(true);
        list->setShowClient(false);
        list->setAssets(fleet, inputs);
        QApplication::processEvents();
        EXPECT_EQ(updated, list->view()->viewport()->grab().toImage());
        list->setAssets(assets, inputs);
        QApplication::processEvents();
    }
}

// The fleet refreshes every second, with newer records and a later clock:
// only the rows on screen that read otherwise repaint, and whatever shows,
// then or once scrolled to, is what a full rebuild shows.
TEST_F(FleetSidebarListTest, OnlyRowsOnScreenThatReadOtherwiseRepaint)
{
    // A tag's reading is drawn by its own age: tagged rows repaint with the
    // clock.
    // Every third dot flashes: immobilised.
    QList<LiveMapAsset> untagged;
    for (const LiveMapAsset &asset : std::as_const(assets)) {
        // Assets with a beacon are left out altogether, so the paint counts below depend only on
        // the list's own clock and records.
        if (!asset.bluetoothBeacons().isEmpty())
            continue;
        // The remainder is taken from the number of assets kept so far, not from the place in the
        // original fleet. Kept assets 0, 3, 6 and so on become immobilised, and skipped ones do
        // not disturb the pattern.
        untagged.append(untagged.size() % 3 ? asset
                                            : asset.merge({{u"status"_s, u"immobilised"_s}}));
    }
    FleetListInputs inputs;
    inputs.metadata = demoMetadata(untagged);
    QListView *view = list->view();
    // A new list lays out and paints over several passes of events: it has
    // settled once a few passes in a row paint nothing.
    const auto settle = [&] {
        // Three quiet passes in a row end the wait, and any paint starts that count again. The
        // limit of 50 passes keeps a view that never stops painting from hanging the test.
        for (int pass = 0, quiet = 0; pass < 50 && quiet < 3; ++pass) {
            EventCounter painted(view->viewport(), QEvent::Paint);
            QApplication::processEvents();
            quiet = painted.count == 0 ? quiet + 1 : 0;
        }
    };
    const QDateTime start = QDateTime::currentDateTimeUtc();
    // The clock goes in before the assets, so the rows are built for the same moment from which
    // the steps below count.
    list->setNow(start);
    list->setAssets(untagged, inputs);
    settle();
    EventCounter paints(view->viewport(), QEvent::Paint);
    // What the window shows, as painted so far, against a full rebuild of
    // `fleet` painted afresh.
    const auto asRebuilt = [&](const QList<LiveMapAsset> &fleet) {
        // The position is mapped to the window because the screen is asked for a part of the
        // window, not for the viewport as a widget.
        QWidget *viewport = view->viewport();
        const QPoint at = viewport->mapTo(viewport->window(), QPoint(0, 0));
        // Taken from the screen and not with grab(), which would paint the viewport afresh and so
        // hide a row that should have been repainted but was not. Both pictures are brought to one
        // pixel format, since images of different formats do not compare as equal.
        const QImage shown = viewport->screen()
                                 ->grabWindow(viewport->window()->winId(), at.x(), at.y(),
                                              viewport->width(), viewport->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        // From here on the list really is rebuilt from the given fleet. A call to this helper
        // therefore leaves a freshly built list behind for the steps after it, and it also waits
        // until the painting has settled.
        list->setShowClient(true);
        list->setShowClient(false);
        list->setAssets(fleet, inputs);
        settle();
        return shown == viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    // Ages read by the minute: a millisecond on, no row on screen turns.
    list->setNow(start.addMSecs(1));
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 0) << "nothing on screen reads otherwise";
    // An hour later the ages read differently, so some rows on screen have to repaint. Together
    // with the silent millisecond this shows that the text decides, not the mere call.
    list->setNow(start.addSecs(3600));
    QApplication::processEvents();
    EXPECT_GT(paints.count, 0) << "the ages on screen moved on";
    EXPECT_TRUE(asRebuilt(untagged));
    // The flashing dots fade on the blink's off phase.
    list->setBlinkOn(false);
    settle();
    EXPECT_TRUE(asRebuilt(untagged));

    // The last asset row, well below the screen, takes a newer name.
    int last = int(list->rows().size()) - 1;
    // Walks back from the end to the last asset row, in case the list ends with a header. It stops
    // because the list has asset rows.
    while (!list->rows().at(last).asset)
        --last;
    const QString id = list->rows().at(last).asset->id();
    const qsizetype place = std::find_if(untagged.cbegin(), untagged.cend(),
                                         [&](const LiveMapAsset &a) { return a.id() == id; })
        - untagged.cbegin();
    QList<LiveMapAsset> fleet = untagged;
    const QString name = u"Renamed on the road"_s;
    fleet[place] = fleet.at(place).merge({{u"name"_s, name}});
    // The comparison above painted the whole viewport, so the counter has to start again before
    // the update under test.
    paints.count = 0;
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    list->updateAssets(fleet, inputs, {place});
    EXPECT_EQ(resets.size(), 0) << "the row keeps its shape";
    QApplication::processEvents();
    // The record is taken but nothing is drawn. The row gets its new look only when the scroll
    // below brings it into view.
    EXPECT_EQ(paints.count, 0) << "the row is not on screen";
    const int row = list->rowOfKey(u"list-asset-"_s + id);
    ASSERT_TRUE(list->rows().at(row).asset->sharesDataWith(fleet.at(place))) << "taken in place";
    view->scrollTo(view->model()->index(row, 0));
    QApplication::processEvents();
    const FleetAssetRowText text = list->rowText(row);
    // The name may stand in the title or on the line under it, depending on how the row arranges
    // its texts, so either place will do.
    EXPECT_TRUE(text.title == name || text.nameLine == name);
    EXPECT_TRUE(asRebuilt(fleet));
}

// Rows off screen take the stream's records without being sized for them;
// a row that takes another height is sized anew once it shows.
TEST_F(FleetSidebarListTest, ARowThatChangedShapeOffScreenIsSizedOnceItShows)
{
    FleetListInputs inputs;
    inputs.metadata = demoMetadata(assets);
    QListView *view = list->view();
    list->setNow(QDateTime::currentDateTimeUtc());
    list->setAssets(assets, inputs);
    QApplication::processEvents();
    int last = int(list->rows().size()) - 1;
    // Same walk as above: the list's last asset row, which in a list of 305 rows lies far below a
    // host 700 pixels high.
    while (!list->rows().at(last).asset)
        --last;
    const QString id = list->rows().at(last).asset->id();
    const qsizetype place = std::find_if(assets.cbegin(), assets.cend(),
                                         [&](const LiveMapAsset &a) { return a.id() == id; })
        - assets.cbegin();
    const QModelIndex index = view->model()->index(last, 0);
    // The precondition of the whole test. If the row were on screen, its change of height would be
    // noticed at once and the late sizing would never be exercised.
    ASSERT_FALSE(view->viewport()->rect().intersects(view->visualRect(index)));
    // Noted before the update, while the row still has its name line, as the measure for the lower
    // row expected later.
    const int height = view->visualRect(index).height();

    // Named as it is referenced, the row loses its name line.
    QList<LiveMapAsset> fleet = assets;
    fleet[place] = fleet.at(place).merge({{u"name"_s, assets.at(place).reference()}});
    list->updateAssets(fleet, inputs, {place});
    QApplication::processEvents();
    // The record has arrived in the same row although its height no longer fits. The row is
    // corrected when it shows, not when the record comes.
    ASSERT_TRUE(list->rows().at(last).asset->sharesDataWith(fleet.at(place)));
    view->scrollTo(index);
    QApplication::processEvents();
    EXPECT_LT(view->visualRect(index).height(), height) << "sized for its new record";
    const QImage shown = view->viewport()->grab().toImage();
    list->setShowClient(true);
    list->setShowClient(false);
    list->setAssets(fleet, inputs);
    QApplication::processEvents();
    // Scrolled to again because the rebuild may move the view. Both pictures have to cover the
    // same stretch of the list to be comparable.
    view->scrollTo(index);
    QApplication::processEvents();
    EXPECT_EQ(shown, view->viewport()->grab().toImage()) << "as a full rebuild shows it";
}

// The two buttons sit on a header whose plain click would collapse the group. Their clicks must
// each send their own signal and leave the rows alone.
TEST_F(FleetSidebarListTest, HeaderButtonsFilterAndFit)
{
    const int header = list->rowOfKey(u"group-header-category:2"_s);
    QList<std::optional<QString>> filters;
    QList<QList<MapPosition>> fits;
    QObject::connect(list, &FleetSidebarList::categoryFilterRequested,
                     [&](const std::optional<QString> &key) { filters.append(key); });
    QObject::connect(list, &FleetSidebarList::fitRequested,
                     [&](const QList<MapPosition> &positions) { fits.append(positions); });
    // Calls the click handler with the zone directly, so the test does not depend on where the
    // buttons are drawn.
    list->click(header, FleetSidebarList::Zone::categoryFilter);
    list->click(header, FleetSidebarList::Zone::fit);
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.at(0), u"category:2"_s);
    ASSERT_EQ(fits.size(), 1);
    const QList<MapPosition> &positions = fits.at(0);
    EXPECT_GT(positions.size(), 0);
    // The group has 60 assets and each gives at most one position. The exact number is left open,
    // since an asset without a location has none to give.
    EXPECT_LE(positions.size(), 60);
    EXPECT_EQ(list->rows().size(), 305) << "the buttons do not collapse the group";
}

TEST_F(FleetSidebarListTest, ARowClickOpensAndModifiersSelectSeveral)
{
    QStringList opened;
    QObject::connect(list, &FleetSidebarList::assetOpened,
                     [&](const LiveMapAsset &asset) { opened.append(asset.id()); });
    QSignalSpy selected(list, &FleetSidebarList::selectionChanged);
    // The ids are noted before any click, so the expectations do not depend on how the rows change
    // later.
    const QString first = list->rows().at(assetRow(0)).asset->id();
    const QString third = list->rows().at(assetRow(2)).asset->id();

    clickRow(assetRow(0));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0), first);
    // A plain click opens the details but selects nothing. It still sets the start of the range
    // for the Shift click that follows.
    EXPECT_TRUE(selected.isEmpty());

    clickRow(assetRow(2), Qt::ShiftModifier);
    // The range runs from the row clicked first to the third asset and includes both ends, which
    // makes 3.
    EXPECT_EQ(list->selection().selectedAssetIds().size(), 3);
    clickRow(assetRow(1), Qt::ControlModifier);
    // Ctrl takes the middle asset out of the range and leaves the other two, 3 - 1 = 2. Each
    // modified click has sent one signal.
    EXPECT_EQ(list->selection().selectedAssetIds(), (QSet<QString> {first, third}));
    EXPECT_EQ(selected.size(), 2);
    EXPECT_EQ(opened.size(), 1) << "modified clicks never open details";

    // In select mode a plain click toggles.
    FleetMultiSelection selection = list->selection();
    // The list hands out a selection that is changed here as a copy, so it has to be given back
    // with setSelection before the mode applies.
    selection.setSelectionMode(true);
    list->setSelection(selection);
    clickRow(assetRow(0));
    // The first asset was selected, so this click removes it and only the third is left. In this
    // mode a plain click does not open details, hence the count of opened assets stays at 1.
    EXPECT_EQ(list->selection().selectedAssetIds(), QSet<QString> {third});
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(FleetSidebarListTest, SearchResultRowsApplyAnAssetFilter)
{
    list->setSearchResults(true);
    QList<MapFleetSearchFilter> chosen;
    QObject::connect(list, &FleetSidebarList::searchFilterChosen,
                     [&](const MapFleetSearchFilter &filter) { chosen.append(filter); });
    // Copied out of the row before the click, so the comparison does not hang on the list keeping
    // that row unchanged.
    const LiveMapAsset asset = *list->rows().at(assetRow(0)).asset;
    clickRow(assetRow(0));
    ASSERT_EQ(chosen.size(), 1);
    const MapFleetSearchFilter &filter = chosen.at(0);
    EXPECT_EQ(filter.type(), u"asset");
    EXPECT_EQ(filter.id(), asset.id());
    // The filter is labelled with the reference of the asset, and it carries the asset's client so
    // that applying it can tell whether another client is needed.
    EXPECT_EQ(filter.label(), asset.reference());
    EXPECT_EQ(filter.clientId(), asset.clientId());
}

// The rows as the list draws them: each asset a card, framed in the accent
// while it is the open asset.
TEST_F(FleetSidebarListTest, TheOpenAssetsCardIsFramedInTheAccent)
{
    const int open = assetRow(1);
    list->setOpenAssetId(list->rows().at(open).asset->id());
    QApplication::processEvents();
    const QImage shown = list->view()->viewport()->grab().toImage();
    // Samples the middle of the card's top edge, where the frame is drawn. The row's rectangle is
    // larger than the card, so the card's own geometry has to be used to hit the frame.
    const auto topEdge = [&](int row) {
        const QRect card = FleetRowGeometry::cardRect(
            list->view()->visualRect(list->view()->model()->index(row, 0)));
        return shown.pixelColor(card.center().x(), card.top());
    };
    const QColor accent = CV::accent(list->view());
    EXPECT_EQ(topEdge(open).rgb(), accent.rgb());
    // The neighbours above and below are checked too: the frame must belong to the one card and
    // not spill over to the next.
    EXPECT_NE(topEdge(assetRow(0)).rgb(), accent.rgb());
    EXPECT_NE(topEdge(assetRow(2)).rgb(), accent.rgb());
}

TEST_F(FleetSidebarListTest, AnEmptyListSaysWhy)
{
    list->setEmptyMessage(FleetFreshness::emptyFleetMessage(false, true, false));
    list->setAssets({}, {});
    QApplication::processEvents();
    auto *message = list->findChild<QWidget *>(u"map-empty-fleet"_s);
    ASSERT_TRUE(message);
    auto *label = message->findChild<QLabel *>();
    EXPECT_EQ(label->text(), u"No available assets from this Asset Control view.");
    // The message is shown as plain text, so markup in it would appear as written.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);

    // A different reason brings a different message, this time with a button that leads to all
    // assets. The button only asks for that through a signal.
    list->setEmptyMessage(FleetFreshness::emptyFleetMessage(true, false, false));
    QSignalSpy all(list, &FleetSidebarList::allAssetsRequested);
    auto *button = list->findChild<QWidget *>(u"map-empty-all-assets"_s);
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(all.size(), 1);
}

TEST_F(FleetSidebarListTest, CategoryHeadersTakeOnlyThisScreensDrags)
{
    // The two variables serve as identities through their addresses. Both hold 0, so comparing the
    // values instead of the pointers would take the other screen for this one.
    const int owner = 0;
    const int otherScreen = 0;
    FleetCategoryDropContext drops;
    drops.actionsAvailable = true;
    drops.owner = &owner;
    drops.scopeKey = u"client:11"_s;
    // Looks the asset up by the id that the drag carries. An id that is not found gives no asset,
    // and then the drop is refused, as the drag with 999999 shows below.
    drops.findAsset = [this](const QString &id) -> std::optional<LiveMapAsset> {
        for (const LiveMapAsset &asset : assets) {
            if (asset.id() == id)
                return asset;
        }
        return std::nullopt;
    };
    list->setCategoryDrops(drops);
    FleetListInputs inputs;
    inputs.metadata = demoMetadata(assets);
    inputs.categoryDrops = true;
    list->setAssets(assets, inputs);
    // Category 2 starts collapsed so that hovering its header has something to open.
    list->setCollapsedGroups({u"category:2"_s});
    QApplication::processEvents();

    // Asset 1001 (index 0) is in category 1.
    const QString asset = assets.first().id();
    FleetCategoryDrag ours(asset, u"NO-0001"_s, u"client:11"_s, &owner);
    // Each of the drags that follow differs from the accepted one in a single point: the owner,
    // the scope or the asset. A refusal can thus be traced to that point.
    FleetCategoryDrag elsewhere(asset, u"NO-0001"_s, u"client:11"_s, &otherScreen);
    FleetCategoryDrag otherScope(asset, u"NO-0001"_s, u"client:12"_s, &owner);
    EXPECT_TRUE(drops.accepts(ours, u"2"_s));
    EXPECT_FALSE(drops.accepts(ours, u"1"_s)) << "it already carries the category";
    EXPECT_FALSE(drops.accepts(elsewhere, u"2"_s)) << "a drag from another map tab";
    EXPECT_FALSE(drops.accepts(otherScope, u"2"_s));
    FleetCategoryDrag missing(u"999999"_s, u"x"_s, u"client:11"_s, &owner);
    EXPECT_FALSE(drops.accepts(missing, u"2"_s));
    // A copy with only the write flag changed: while a write is running, even the drag that was
    // just accepted is turned away.
    FleetCategoryDropContext writing = drops;
    writing.writeInProgress = true;
    EXPECT_FALSE(writing.accepts(ours, u"2"_s));

    QStringList dropped;
    QObject::connect(list, &FleetSidebarList::categoryDropped,
                     [&](const QString &assetId, const QString &categoryId, const QString &name) {
                         dropped.append(assetId + u'>' + categoryId + u'>' + name);
                     });
    QWidget *viewport = list->view()->viewport();
    // Sends one drag event to the middle of the header with the given key and returns whether it
    // was accepted. The row is looked up by key on each call, because opening a group shifts the
    // rows below it.
    const auto send = [&](QEvent::Type type, const QMimeData *data, const QString &key) {
        // Lets the list lay out the rows a hover expanded, and shows the header.
        QApplication::processEvents();
        const QModelIndex index = list->view()->model()->index(list->rowOfKey(key), 0);
        list->view()->scrollTo(index);
        QApplication::processEvents();
        const QPointF at = list->view()->visualRect(index).center();
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        }
        QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, {}, type);
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    };
    // Text that happens to be an asset's id is not enough. The header wants the sidebar's own kind
    // of drag data, which also tells the scope and the owner.
    QMimeData plain;
    plain.setText(asset);
    EXPECT_FALSE(send(QEvent::DragEnter, &plain, u"group-header-category:2"_s));
    EXPECT_TRUE(send(QEvent::DragEnter, &ours, u"group-header-category:2"_s));
    // Hovering the collapsed group opens it, and "Add to Heavy vehicles"
    // covers its header in the accent colour.
    EXPECT_TRUE(send(QEvent::DragMove, &ours, u"group-header-category:2"_s));
    EXPECT_FALSE(list->rows().at(list->rowOfKey(u"group-header-category:2"_s)).header->collapsed);
    EXPECT_EQ(list->dropHoverKey(), u"category:2"_s);
    const QRect header = list->view()->visualRect(
        list->view()->model()->index(list->rowOfKey(u"group-header-category:2"_s), 0));
    const QImage hovered = viewport->grab(header).toImage();
    const QColor accent = CV::accent(list);
    // One pixel a sixth of the way across the header stands for its ground. The differences of
    // red, green and blue are added and must stay under 40 out of a possible 765, so a slight
    // blend with the surface passes but another colour does not.
    const QColor middle = hovered.pixelColor(hovered.width() / 6, hovered.height() / 2);
    EXPECT_LT(qAbs(middle.red() - accent.red()) + qAbs(middle.green() - accent.green())
                  + qAbs(middle.blue() - accent.blue()),
              40)
        << middle.name().toStdString() << " for " << accent.name().toStdString();
    saveScreenshot(host.get(), u"fleet-list-category-drop-hover"_s);
    // The asset is already in category 1, so this header refuses, and the mark left on category 2
    // has to go as well.
    EXPECT_FALSE(send(QEvent::DragMove, &ours, u"group-header-category:1"_s));
    EXPECT_EQ(list->dropHoverKey(), std::nullopt) << "a header that refuses shows nothing";
    EXPECT_FALSE(send(QEvent::DragMove, &elsewhere, u"group-header-category:2"_s));
    // A drop without an accepted move is refused too. The check does not rely on the hover having
    // stopped it earlier.
    EXPECT_FALSE(send(QEvent::Drop, &elsewhere, u"group-header-category:2"_s));
    EXPECT_TRUE(dropped.isEmpty());
    // A new drag starts with its own enter.
    EXPECT_TRUE(send(QEvent::DragEnter, &ours, u"group-header-category:2"_s));
    EXPECT_TRUE(send(QEvent::DragMove, &ours, u"group-header-category:2"_s));
    // Leaving brings no drop, so the mark has to be cleared by this event alone.
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(list->dropHoverKey(), std::nullopt) << "the drag left the list";
    EXPECT_TRUE(send(QEvent::DragEnter, &ours, u"group-header-category:2"_s));
    EXPECT_TRUE(send(QEvent::Drop, &ours, u"group-header-category:2"_s));
    // One entry in total: asset, category id and category name. None of the refused attempts
    // before it has left a trace.
    EXPECT_EQ(dropped, QStringList {asset + u">2>Heavy vehicles"_s});
    EXPECT_EQ(list->dropHoverKey(), std::nullopt);
}

// Sees what the list shows when its drag object comes (a child of the
// view, not yet a QDrag while it is being made).
class DragWatcher : public QObject
{
public:
    // Called for each child added to the watched object. While it is empty, the events pass
    // without effect.
    std::function<void()> onChild;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only observes: the false below lets the view handle the event as usual, so the drag runs
        // as it would without the watcher.
        if (event->type() == QEvent::ChildAdded && onChild)
            onChild();
        return false;
    }
};

TEST_F(FleetSidebarListTest, DraggedThumbnailFadesWhileTheDragRuns)
{
    const int owner = 0;
    FleetCategoryDropContext drops;
    // The drag needs the same three things as the drops: actions that are available, an owner and
    // a scope. The category input below goes with them.
    drops.actionsAvailable = true;
    drops.owner = &owner;
    drops.scopeKey = u"client:11"_s;
    list->setCategoryDrops(drops);
    FleetListInputs inputs;
    inputs.metadata = demoMetadata(assets);
    inputs.categoryDrops = true;
    list->setAssets(assets, inputs);
    QApplication::processEvents();

    const QString asset = assets.first().id();
    const QModelIndex index
        = list->view()->model()->index(list->rowOfKey(u"list-asset-"_s + asset), 0);
    list->view()->scrollTo(index);
    QApplication::processEvents();
    // On the row's thumbnail, under the status dot; it says what a drag does.
    const QPoint grab = FleetRowGeometry::leadingRect(list->view()->visualRect(index)).center();
    // A tooltip request made by hand, with the position in the viewport and on the screen. The
    // list answers according to what lies under the point, so the thumbnail has its own text.
    QHelpEvent help(QEvent::ToolTip, grab, list->view()->viewport()->mapToGlobal(grab));
    QApplication::sendEvent(list->view()->viewport(), &help);
    // The expected text goes through the same conversion from plain to rich text, because the
    // tooltip keeps the converted form.
    EXPECT_EQ(QToolTip::text(),
              Qt::convertFromPlainText(u"Drag to add to a category. Other "
                                       u"category assignments are kept."_s));
    std::optional<QString> during;
    DragWatcher watcher;
    // Other children may be added as well, so the callback waits until the list reports a dragged
    // asset. It then records that once and takes the picture while the drag is still running.
    watcher.onChild = [&] {
        if (during || !list->draggedAssetId())
            return;
        during = list->draggedAssetId();
        saveScreenshot(host.get(), u"fleet-list-dragged-thumbnail"_s);
    };
    list->view()->installEventFilter(&watcher);
    QWidget *viewport = list->view()->viewport();
    EXPECT_EQ(list->draggedAssetId(), std::nullopt);
    // A press alone must not start a drag. The move that follows goes 40 pixels to the side, well
    // past Qt's default start distance of 10, and is built by hand to say that the left button is
    // still held.
    QTest::mousePress(viewport, Qt::LeftButton, {}, grab);
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(40, 0),
                     viewport->mapToGlobal(grab + QPoint(40, 0)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    // The state has to be caught by the watcher, since it is already gone when the move returns:
    // the next line finds no dragged asset any more.
    EXPECT_EQ(during, asset);
    EXPECT_EQ(list->draggedAssetId(), std::nullopt) << "the drag is over";
}

TEST_F(FleetSidebarListTest, DistanceErrorStandsFirstWithItsRetry)
{
    // The location has an error and a time at once. This is the state in which the message gets
    // its second line, saying that the distances still use the previous location.
    FleetDistanceLocation location;
    location.error = u"Location is unavailable."_s;
    location.time = QDateTime::currentDateTimeUtc();
    list->setDistanceError(FleetFreshness::distanceError(location));
    FleetListInputs inputs;
    inputs.grouping = MapAssetGrouping::distance;
    list->setAssets(assets, inputs);
    QApplication::processEvents();
    // 300 assets and the error row. Grouping by distance adds no headers, unlike the categories
    // with their five.
    ASSERT_EQ(list->rows().size(), 301);
    EXPECT_EQ(list->rows().first().kind, FleetListRow::Kind::distanceError);
    EXPECT_EQ(list->rowOfKey(u"map-distance-error"_s), 0);

    auto *error = list->findChild<QWidget *>(u"map-distance-error"_s);
    ASSERT_TRUE(error);
    QStringList lines;
    for (const QLabel *label : error->findChildren<QLabel *>())
        lines.append(label->text());
    EXPECT_EQ(lines,
              (QStringList {u"Location is unavailable."_s,
                            u"Distances still use your previous location."_s}));
    QSignalSpy retried(list, &FleetSidebarList::retryLocationRequested);
    QTest::mouseClick(error->findChild<QPushButton *>(u"map-distance-retry"_s), Qt::LeftButton);
    EXPECT_EQ(retried.size(), 1);

    // Taking the error away removes its row at once, with no new call to setAssets.
    list->setDistanceError(std::nullopt);
    EXPECT_EQ(list->rows().size(), 300);
}

TEST(FleetSearchFieldTest, TrailingButtonAndFilterRow)
{
    FleetSearchField field;
    field.show();
    QLineEdit *edit = field.edit();
    EXPECT_EQ(edit->objectName(), u"map-search");
    EXPECT_EQ(edit->placeholderText(), u"Search fleet");
    // 130 characters are more than the field takes, so the text is cut to the limit instead of
    // being refused.
    edit->setText(QString(130, u'x'));
    EXPECT_EQ(edit->text().size(), FleetSearchField::kMaxLength);

    QSignalSpy cleared(&field, &FleetSearchField::clearRequested);
    QSignalSpy closed(&field, &FleetSearchField::closeRequested);
    // Finds the trailing button by its tooltip, because the tooltip tells which of its two roles
    // it has at the moment. The cast gives both returns the same type, which the lambda needs to
    // deduce its own.
    const auto trailing = [&field] {
        for (auto *button : field.findChildren<CVIconButton *>()) {
            if (button->toolTip() == u"Clear search" || button->toolTip() == u"Close search")
                return button;
        }
        return static_cast<CVIconButton *>(nullptr);
    };
    ASSERT_TRUE(trailing());
    EXPECT_EQ(trailing()->toolTip(), u"Clear search");
    QTest::mouseClick(trailing(), Qt::LeftButton);
    EXPECT_EQ(cleared.size(), 1);
    // The test empties the field itself and does not rely on the click, which is only checked for
    // its signal.
    edit->clear();
    EXPECT_FALSE(trailing()->isVisible()) << "an empty field with the list closed has none";
    // The field is still empty. With the list open the button comes back, now in its other role of
    // closing the list, and the click sends the other signal.
    field.setFleetListOpen(true);
    EXPECT_TRUE(trailing()->isVisible());
    QTest::mouseClick(trailing(), Qt::LeftButton);
    EXPECT_EQ(closed.size(), 1);

    FleetSearchFilterRow *row = field.filterRow();
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isVisible());
    row->showFilter(MapFleetSearchFilter(u"site"_s, u"7"_s, u"<b>Yard</b>"_s));
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->objectName(), u"map-fleet-search-filter");
    EXPECT_EQ(row->text(), u"Site: <b>Yard</b>");
    // The label contains markup on purpose. It has to show as typed and must not turn the name
    // bold.
    EXPECT_EQ(row->findChild<QLabel *>()->textFormat(), Qt::PlainText);
    QSignalSpy clearFilter(row, &FleetSearchFilterRow::clearFilterRequested);
    QSignalSpy back(row, &FleetSearchFilterRow::returnToLiveMapRequested);
    // The same row now shows an asset set, and its object name changes with it. Code that looks
    // the row up by name has to know which of the two is showing.
    row->showAssetSet(u"Asset Control view"_s, 5, 4, 1);
    EXPECT_EQ(row->objectName(), u"map-asset-selection-scope");
    QTest::mouseClick(row->findChild<CVIconButton *>(u"map-clear-asset-selection"_s),
                      Qt::LeftButton);
    // The button of an asset set asks to return to the live map. Clearing a search filter is a
    // different request and must stay silent here.
    EXPECT_EQ(back.size(), 1);
    EXPECT_TRUE(clearFilter.isEmpty());
    row->showFilter(std::nullopt);
    EXPECT_FALSE(row->isVisible());
    // A field made with false has no filter row at all, so its users have to be ready for a null
    // pointer.
    EXPECT_FALSE(FleetSearchField(false).filterRow());
}

TEST(FleetSelectionBarTest, CountsHiddenAssetsAndOffersTheSelectionsActions)
{
    FleetSelectionBar bar;
    FleetMultiSelection selection;
    // Nothing is selected and select mode is off, so there is no use for the bar. The mode alone
    // is enough to want it, even with an empty selection.
    EXPECT_FALSE(FleetSelectionBar::wanted(selection, false));
    selection.setSelectionMode(true);
    EXPECT_TRUE(FleetSelectionBar::wanted(selection, false));
    EXPECT_FALSE(FleetSelectionBar::wanted(selection, true)) << "never in the Status view";

    bar.setState(selection, {}, true);
    bar.show();
    auto *circle = bar.findChild<QPushButton *>(u"map-select-assets-circle"_s);
    auto *done = bar.findChild<QPushButton *>(u"map-selection-done"_s);
    ASSERT_TRUE(circle && done);
    EXPECT_TRUE(done->isVisible());
    // Found by its words among all the buttons of the bar, so a change of that text has to be made
    // here as well.
    QPushButton *clear = nullptr;
    for (QPushButton *button : bar.findChildren<QPushButton *>()) {
        if (button->text() == u"Clear selection")
            clear = button;
    }
    ASSERT_TRUE(clear);
    // An empty selection keeps its actions in place, disabled.
    auto *selectAll = bar.findChild<QPushButton *>(u"map-select-all-assets"_s);
    ASSERT_TRUE(selectAll);
    for (QPushButton *button : {clear, selectAll}) {
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    // In the least sidebar every button keeps its words whole: they wrap.
    bar.resize(280, bar.heightForWidth(280));
    QApplication::processEvents();
    for (QPushButton *button : bar.findChildren<QPushButton *>()) {
        // Hidden buttons are passed over, since the layout gives them no place to measure.
        if (button->isVisible()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }
    }

    for (const char16_t *id : {u"1", u"2", u"3"})
        selection.toggle(QString::fromUtf16(id));
    // 1, 2 and 3 are selected but only 1 and 2 are visible, so 3 - 2 = 1 is reported as hidden.
    // The last argument is false this time and disables the circle.
    bar.setState(selection, QSet {u"1"_s, u"2"_s}, false);
    EXPECT_EQ(bar.findChild<QLabel *>(u"map-selection-summary"_s)->text(),
              u"3 selected · 1 hidden by filters");
    EXPECT_TRUE(clear->isEnabled());
    EXPECT_FALSE(circle->isEnabled());
    EXPECT_FALSE(selectAll->isEnabled()) << "every visible asset is selected already";
    // Asset 4 is visible and not selected, so there is something left to add and the button comes
    // alive.
    bar.setState(selection, QSet {u"1"_s, u"2"_s, u"4"_s}, true);
    EXPECT_TRUE(selectAll->isEnabled());
    QSignalSpy cleared(&bar, &FleetSelectionBar::clearRequested);
    QSignalSpy finished(&bar, &FleetSelectionBar::doneRequested);
    QSignalSpy all(&bar, &FleetSelectionBar::selectAllRequested);
    // The three clicks follow each other without a new setState. The bar only reports requests and
    // keeps its state until it is told otherwise, so clearing does not disable what is clicked
    // next.
    QTest::mouseClick(selectAll, Qt::LeftButton);
    QTest::mouseClick(clear, Qt::LeftButton);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(all.size(), 1);
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_EQ(finished.size(), 1);
    // Outside select mode there is nothing to select all of.
    selection.setSelectionMode(false);
    // Asset 4 is visible and unselected, which would enable the button in select mode. It is
    // hidden here only because the mode is off.
    bar.setState(selection, QSet {u"4"_s}, true);
    EXPECT_FALSE(selectAll->isVisible());
}

// The category and site actions hold their place while nothing is
// selected: the first selected asset moves no button, and the bar (and so
// the list under it) keeps its height.
TEST(FleetSelectionBarTest, TheFirstSelectedAssetMovesNothing)
{
    FleetSelectionBar bar;
    auto *actions = new QPushButton(u"Set…"_s);
    actions->setMinimumHeight(44);
    bar.setSelectionActions(actions);
    FleetMultiSelection selection;
    selection.setSelectionMode(true);
    bar.setState(selection, QSet {u"1"_s, u"2"_s}, true);
    bar.resize(320, bar.heightForWidth(320));
    bar.show();
    // Describes the whole bar as a list of rectangles: first its size, then each button. A hidden
    // button counts as an empty rectangle, so one that appears or vanishes changes the list just
    // as one that moves does.
    const auto layout = [&] {
        QApplication::processEvents();
        QList<QRect> at {QRect(QPoint(), QSize(bar.width(), bar.heightForWidth(bar.width())))};
        for (QPushButton *button : bar.findChildren<QPushButton *>())
            at.append(button->isVisible() ? button->geometry() : QRect());
        return at;
    };
    const QList<QRect> empty = layout();
    EXPECT_TRUE(actions->isVisible());
    EXPECT_FALSE(actions->isEnabled());
    selection.toggle(u"1"_s);
    bar.setState(selection, QSet {u"1"_s, u"2"_s}, true);
    // Same size and same places as with nothing selected. The only difference allowed is that the
    // actions are now enabled.
    EXPECT_EQ(layout(), empty);
    EXPECT_TRUE(actions->isEnabled());
}

TEST(FleetAdvancedFiltersTest, PowerSupplyChoiceIsReported)
{
    FleetAdvancedFilters filters;
    auto *power = filters.findChild<QComboBox *>();
    ASSERT_TRUE(power);
    EXPECT_EQ(power->objectName(), u"status-power-all");
    EXPECT_EQ(power->currentText(), u"Any power");
    QList<MapPowerFilter> chosen;
    QObject::connect(&filters, &FleetAdvancedFilters::powerFilterChosen,
                     [&](MapPowerFilter filter) { chosen.append(filter); });
    // Sent by hand because the combo box emits it only when a user picks an entry, not when code
    // sets the index. Entry 3 stands for the low internal supply.
    Q_EMIT power->activated(3);
    EXPECT_EQ(chosen, QList<MapPowerFilter> {MapPowerFilter::internalLow});
    // The object name follows the choice, from "status-power-all" at the start, so a lookup by
    // name finds the box only under its current filter.
    EXPECT_EQ(power->objectName(), u"status-power-internalLow");
    EXPECT_EQ(power->itemText(1), u"External power disconnected (0 V)");
    filters.setPowerFilter(MapPowerFilter::externalLow);
    EXPECT_EQ(filters.powerFilter(), MapPowerFilter::externalLow);
}

namespace {

// The colour most pixels of `image` have: a section's ground.
QColor commonestColour(const QImage &image)
{
    // Counts every pixel by its colour. In a picture that is mostly ground, text and icons cannot
    // outnumber it.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    // The iterators give the counts, not the colours, so the largest count wins and the colour is
    // then read from the key. An empty image leaves nothing to count, and the result is an invalid
    // colour.
    const auto commonest = std::max_element(counts.cbegin(), counts.cend());
    return commonest == counts.cend() ? QColor() : QColor::fromRgb(commonest.key());
}

} // namespace

TEST(FleetPanelContentTest, TheHeaderFollowsAScopeWithoutAHost)
{
    // The live map themes its window with a scope alone: no host palette
    // reaches the header, which must still sit on the panel's surface.
    QWidget window;
    CVThemeScope *scope = CVThemeScope::attach(&window, CVThemeScopeData {});
    auto *content = new FleetPanelContent(&window);
    content->setSidebarHeader(new FleetPanelHeader);
    FleetPanelState state;
    state.mapConfigLoaded = true;
    content->setState(state);
    window.resize(400, 700);
    content->resize(400, 700);
    window.show();
    QApplication::processEvents();
    // Looked up inside the header's scroll area, so it is the search field of this header that
    // gets checked.
    auto *field = content->findChild<QScrollArea *>(u"map-fleet-header-viewport"_s)
                      ->findChild<QLineEdit *>(u"map-search"_s);
    ASSERT_TRUE(field);

    // Back and forth on one window: a ground filled once would keep the first.
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark, CVTheme::light}) {
        scope->setData({.theme = theme});
        QApplication::processEvents();
        // The expected colours are resolved from the theme itself and not read from a widget, so
        // they hold even if no theme reached the header.
        const CVTokens tokens = CVTokens::resolve(theme, false);
        const QImage shot
            = content->findChild<QScrollArea *>(u"map-fleet-header-viewport"_s)->grab().toImage();
        // The names are compared, which leaves out the alpha value and gives a readable message on
        // failure.
        EXPECT_EQ(commonestColour(shot).name(), tokens.surface.name())
            << cvThemeName(theme).toStdString();
        // The text colour is checked next to the ground: one following without the other would
        // leave the field hard to read.
        EXPECT_EQ(field->palette().color(QPalette::Text), tokens.ink)
            << cvThemeName(theme).toStdString();
        saveScreenshot(&window, u"fleet-header-scope-"_s + cvThemeName(theme));
    }
}

TEST(FleetPanelContentTest, TheSidebarInLightAndDark)
{
    const QList<LiveMapAsset> assets = demoAssets();
    auto *content = new FleetPanelContent;
    CVThemeHost host(content);
    host.resize(400, 760);

    auto *header = new QLabel(u"Fleet · 300 assets"_s);
    header->setContentsMargins(12, 12, 12, 12);
    // Made tall on purpose, more than half of the 760 pixels of the host, to see that the list
    // keeps its room.
    header->setMinimumHeight(400);
    content->setSidebarHeader(header);
    FleetPanelState state;
    state.mapConfigLoaded = true;
    content->setState(state);

    FleetListInputs inputs;
    inputs.metadata = demoMetadata(assets);
    content->list()->setAssets(assets, inputs);
    content->list()->setShowClient(true);
    content->list()->setAssetActions(true);
    // Marks the assets whose id ends in 3, so that rows with and without a star appear in the same
    // picture.
    content->list()->setFavourites([](const LiveMapAsset &a) { return a.id().endsWith(u'3'); }, {});
    content->list()->setCollapsedGroups({u"category:2"_s, u"category:5"_s});
    content->list()->setOpenAssetId(assets.at(10).id());
    FleetMultiSelection selection;
    // Two selected assets and another one open, so the pictures show these row states side by
    // side.
    selection.toggle(assets.at(0).id());
    selection.toggle(assets.at(5).id());
    content->list()->setSelection(selection);
    FleetFreshnessInputs freshness;
    freshness.connected = true;
    // 75 seconds back reads as "1m": the age is given in whole minutes, rounded down.
    freshness.updatedAt = QDateTime::currentDateTimeUtc().addSecs(-75);
    content->freshnessStrip()->setContent(
        FleetFreshness::strip(freshness, QDateTime::currentDateTimeUtc()));
    host.show();
    QApplication::processEvents();

    EXPECT_EQ(content->currentBody(), content->list());
    EXPECT_TRUE(content->freshnessStrip()->isVisible());
    EXPECT_EQ(content->freshnessStrip()->content().text, u"Live · Updated 1m ago");
    // A tall header scrolls inside its viewport instead of pushing the list.
    EXPECT_LE(content->findChild<QScrollArea *>(u"map-fleet-header-viewport"_s)->height(),
              760 - 112);
    // The list has to keep some height next to the tall header, not just exist behind it.
    EXPECT_GT(content->list()->height(), 0);

    platformTheme().setValue(CVTheme::light);
    QApplication::processEvents();
    header->setMinimumHeight(0);
    // The header is taken out before the pictures, so that they show the list in the full height.
    // Nothing below uses the label again.
    content->setSidebarHeader(nullptr);
    QApplication::processEvents();
    saveScreenshot(&host, u"fleet-sidebar-light"_s);
    platformTheme().setValue(CVTheme::dark);
    QApplication::processEvents();
    saveScreenshot(&host, u"fleet-sidebar-dark"_s);
    // Put back by hand, since this test has no fixture whose TearDown would do it.
    platformTheme().setValue(std::nullopt);

    // A short panel hides the strip and the list fills it.
    host.resize(400, 400);
    QApplication::processEvents();
    EXPECT_FALSE(content->freshnessStrip()->isVisible());
}
