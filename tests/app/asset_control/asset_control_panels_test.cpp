/*
 * Exercises the texts, the fleet table, the location map and the stats panel of the asset screens
 * as real widgets fed by the demo platform. A test fills a widget's inputs with callbacks that log
 * what it asks for, then clicks it or calls its methods and compares the log and the visible
 * texts. Loading is asynchronous, so state that depends on a reply is awaited before it is read.
 * When screenshots are wanted, the shared theme is switched to dark and put back to light, since
 * it outlives the test.
 */
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_fleet_table.h"
#include "app/asset_control/views/asset_control_location_map.h"
#include "app/asset_control/views/asset_stats_panel.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/asset_control/asset_control_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

TEST(AssetControlTexts, NumbersAndAges)
{
    // At most one decimal is kept and a trailing zero dropped, so 0.95 rounds to 1.0 and shows as
    // "1". Very large values switch to an exponent, and a missing value gets a dash where a true
    // zero stays "0".
    const QList<QPair<std::optional<double>, QString>> numbers {
        {1234567, u"1,234,567"_qs}, {12.34, u"12.3"_qs},     {0.95, u"1"_qs},
        {1e15, u"1.00e+15"_qs},     {std::nullopt, u"—"_qs}, {0, u"0"_qs},
    };
    for (const auto &[value, text] : numbers)
        EXPECT_EQ(assetControlNumber(value), text);
    const QDateTime now = QDateTime::fromString(u"2024-03-05T12:00:00Z"_qs, Qt::ISODate);
    // Ages are cut down to the whole unit, not rounded: 7140 seconds are 1 h 59 min and read "1 h
    // ago", and 86340 are still "23 h ago". The negative age is a time 30 seconds ahead of now,
    // which must not give a negative text.
    const QList<QPair<qint64, QString>> ages {
        {59, u"just now"_qs},
        {60, u"1 min ago"_qs},
        {3600 + 59 * 60, u"1 h ago"_qs},
        {23 * 3600 + 59 * 60, u"23 h ago"_qs},
        {86400, u"1 d ago"_qs},
        {-30, u"just now"_qs},
    };
    for (const auto &[seconds, text] : ages)
        EXPECT_EQ(assetControlAge(now.addSecs(-seconds), now), text) << seconds;
}

class AssetControlPanelsTest : public AssetControlPlatformTest
{
protected:
    // Takes the first assets in the fleet's order. The count must not exceed the number of demo
    // assets, because the index is not checked.
    QList<AssetControlAsset> rows(int count)
    {
        QList<AssetControlAsset> assets;
        for (int index = 0; index < count; ++index)
            assets.append(AssetControlAsset::fromJson(
                demoAssetControlRow(demo().state(), fleet().assetIds()[index])));
        return assets;
    }
};

TEST_F(AssetControlPanelsTest, TheFleetTableSortsChecksAndCopiesWhatIsLoaded)
{
    SnackBarMessenger messenger;
    QStringList sorts;
    QList<QSet<QString>> checks;
    QList<QList<AssetControlFleetColumn>> columnChanges;
    AssetControlFleetTableInputs inputs;
    inputs.assets = rows(30);
    inputs.now = QDateTime::currentDateTimeUtc();
    inputs.sort = u"site"_qs;
    inputs.onSort = [&sorts](const QString &key) { sorts.append(key); };
    // Two loaded rows and one id that no loaded row has, so the selection should come to two.
    inputs.checkedIds = {inputs.assets[0].id, inputs.assets[1].id, u"999999"_qs};
    inputs.onCheckedChanged = [&checks](const QSet<QString> &ids) { checks.append(ids); };
    inputs.onColumnsChanged = [&columnChanges](const QList<AssetControlFleetColumn> &columns) {
        columnChanges.append(columns);
    };
    inputs.totalMatching = 212;
    inputs.hasMore = true;
    auto *table = new AssetControlFleetTable(inputs);
    messenger.setChild(new CVThemeHost(table, false));
    messenger.resize(1400, 800);
    messenger.show();
    // Lets the layout settle first, because the clicks below go to fixed pixel positions.
    QCoreApplication::processEvents();

    EXPECT_EQ(table->findChild<QLabel *>(u"asset-fleet-loaded-count"_qs)->text(),
              u"30 of 212 loaded · more available");
    EXPECT_EQ(table->selected().size(), 2) << "an id that is not loaded is ignored";
    AssetControlFleetRows *rowsView = table->rows();
    // The Allocation heading sorts by site: a tap on a sorted heading asks
    // for the other direction.
    const int allocationX = 318 + 20;
    QTest::mouseClick(rowsView, Qt::LeftButton, {}, QPoint(allocationX, 18));
    // The table is already sorted by "site", so the tap asks for the same key with a minus in
    // front.
    EXPECT_EQ(sorts, QStringList {u"-site"_qs});
    QTest::mouseClick(rowsView, Qt::LeftButton, {}, QPoint(20, 18));
    // The click is only reported through the callback. The test never puts the 30 ids back into
    // the inputs, so the table's own selection stays at two.
    EXPECT_EQ(checks.last().size(), 30) << "the header box checks the loaded rows";

    // The first call takes the column out and the second puts it back. Unlike the checked rows,
    // the table keeps this list itself between the calls, so the column returns in last place
    // instead of its old one.
    table->toggleColumn(AssetControlFleetColumn::allocation);
    table->toggleColumn(AssetControlFleetColumn::allocation);
    EXPECT_EQ(columnChanges.last().last(), AssetControlFleetColumn::allocation)
        << "appended at the end";

    table->copyIdentifiers(u"reference"_qs);
    // One identifier to a line, for the two rows still selected and not the 30 reported by the
    // header box.
    EXPECT_EQ(QApplication::clipboard()->text().split(u'\n').size(), 2);
    EXPECT_EQ(messenger.currentMessage(), u"2 references copied.");

    // Relies on the demo fleet having a deactivated asset at index 7; a change to the order of the
    // demo data would break these two checks.
    const auto cells = rowsView->cellTexts(inputs.assets[7], AssetControlFleetColumn::state);
    EXPECT_EQ(cells.first, u"Last known state") << "a deactivated asset shows history only";
    EXPECT_EQ(cells.second, u"Historical telemetry");
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            QCoreApplication::processEvents();
            saveScreenshot(&messenger,
                           theme == CVTheme::light ? u"asset-fleet-table-light"_qs
                                                   : u"asset-fleet-table-dark"_qs);
        }
        platformTheme().setValue(CVTheme::light);
    }
}

TEST_F(AssetControlPanelsTest, TheLocationMapFallsBackToTheCoordinates)
{
    const AssetControlAsset placed = rows(1).first();
    LiveMapAsset live = LiveMapAsset::fromJson(
        placed.id,
        QJsonObject {{"location", QJsonObject {{"latitude", -33.8688}, {"longitude", 151.2093}}}});
    // Without a platform client there is nothing to load a map with, so the coordinates appear at
    // once, padded to five decimals: -33.8688 becomes -33.86880.
    AssetControlLocationMap withoutClient(live, nullptr, Qt::blue);
    EXPECT_FALSE(withoutClient.showsMap());
    EXPECT_EQ(withoutClient.fallbackText(), u"-33.86880, 151.20930");
    AssetControlLocationMap nowhere(LiveMapAsset::fromJson(placed.id, QJsonObject {}), nullptr,
                                    Qt::blue);
    EXPECT_EQ(nowhere.fallbackText(), u"No reported position");

    auto api = client();
    // Declared after the api whose platform it points to, so it is destroyed first.
    AssetControlLocationMap mapped(live, &api->platform(), Qt::blue);
    ASSERT_TRUE(awaitCondition([&mapped] { return mapped.showsMap(); }, 10s));
}

TEST_F(AssetControlPanelsTest, TheStatsPanelLoadsEveryTileAndPollsThePreparingOne)
{
    auto api = client();
    QStringList opened;
    AssetStatsPanel::Inputs inputs;
    inputs.api = api.get();
    inputs.assetId = fleet().assetsOf({DemoFleet::kManagerClientId})[0];
    inputs.onOpenWeb = [&opened](const QString &path) { opened.append(path); };
    // A short delay, so the tile that is still being prepared is asked for again well within the
    // wait below.
    inputs.pollDelay = 200ms;
    auto *panel = new AssetStatsPanel(inputs);
    CVThemeHost host(panel, false);
    host.resize(1240, 900);
    host.show();
    // Waits for the list of seven tiles and for the fuel tile's first answer, since both are used
    // without further checks.
    ASSERT_TRUE(awaitCondition(
        [panel] {
            const AssetStatsPanel::TileState *fuel = panel->tileState(u"fuel"_qs);
            return panel->tiles().size() == 7 && fuel && fuel->tile;
        },
        10s));
    // The step lies exactly at 1500: one pixel less still gives four columns, as does the 1240
    // wide host below.
    EXPECT_EQ(assetStatsColumns(1499), 4);
    EXPECT_EQ(assetStatsColumns(1500), 6);
    // What the tiles hold never widens the grid past its host, and a row's
    // tiles share its width. A tile that loads is rebuilt, its old card
    // hidden and deleted later, and the new one placed by the next layout
    // pass: the shown cards are measured once they have settled.
    const auto shownCard = [panel](const QString &name) -> QWidget * {
        // Old and new cards share an object name, so findChild could return the hidden one; only a
        // visible card counts.
        for (QWidget *card : panel->findChildren<QWidget *>(name)) {
            if (card->isVisible())
                return card;
        }
        return nullptr;
    };
    const QString first = u"asset-stats-tile-activity"_qs;
    const QString second = u"asset-stats-tile-utilisation"_qs;
    EXPECT_TRUE(awaitCondition([&] {
        return shownCard(first) && shownCard(second)
            && shownCard(first)->width() == shownCard(second)->width();
    })) << "a row's tiles differ in width";
    EXPECT_EQ(host.width(), 1240);
    EXPECT_EQ(panel->columns(), 4);
    ASSERT_TRUE(shownCard(first));
    EXPECT_LE(shownCard(first)->geometry().right(), panel->width());
    const AssetStatsPanel::TileState *fuel = panel->tileState(u"fuel"_qs);
    ASSERT_TRUE(fuel->tile->followUpOptions) << "still preparing";
    // A tile with follow-up options is still being prepared, and the panel polls until an answer
    // comes without them. The state is looked up afresh at every check instead of through the
    // pointer taken above, as the polling changes it meanwhile.
    ASSERT_TRUE(awaitCondition(
        [panel] {
            const AssetStatsPanel::TileState *ready = panel->tileState(u"fuel"_qs);
            return ready && ready->tile && !ready->tile->followUpOptions;
        },
        5s));

    // A limit outside 1 to 300 is refused here; 80 goes with the window.
    QLineEdit *limit = panel->limitField(u"speeding"_qs);
    // Just above the upper limit: the message appears at once, with nothing to wait for.
    limit->setText(u"350"_qs);
    panel->applyLimit(u"speeding"_qs);
    EXPECT_EQ(panel->tileState(u"speeding"_qs)->message, u"Enter a whole km/h, 1–300."_qs);
    limit->setText(u"80"_qs);
    panel->applyLimit(u"speeding"_qs);
    EXPECT_EQ(panel->tileState(u"speeding"_qs)->options,
              (QList<QPair<QString, QString>> {{u"window"_qs, u"7d"_qs}, {u"limit"_qs, u"80"_qs}}));

    // Walks the tile's blocks to its foot and returns the first email item there, or nothing when
    // it has none. It reads the tile without checking that there is one, so it may only be called
    // once the tile has loaded.
    const auto mail = [panel]() -> std::optional<AssetStatEmail> {
        const AssetStatsPanel::TileState *state = panel->tileState(u"speeding"_qs);
        for (const StatBlock &block : state->tile->blocks) {
            if (const auto *foot = std::get_if<StatFoot>(&block)) {
                for (const StatFootItem &item : foot->items) {
                    if (const auto *email = std::get_if<AssetStatEmail>(&item))
                        return *email;
                }
            }
        }
        return std::nullopt;
    };
    // Applying the limit of 80 loads the tile again, and the email item is to come from that
    // answer.
    ASSERT_TRUE(awaitCondition([panel] { return !panel->tileState(u"speeding"_qs)->loading; }, 5s));
    ASSERT_TRUE(mail());
    // No events run between the two calls, so the second one meets the first still being sent.
    panel->email(u"speeding"_qs, *mail());
    panel->email(u"speeding"_qs, *mail());
    // The requests are counted only after sending has ended; before that, a count of one could
    // just mean that the second was still on its way.
    ASSERT_TRUE(awaitCondition([panel] { return !panel->tileState(u"speeding"_qs)->sending; }, 5s));
    EXPECT_EQ(control().reportEmails.size(), 1) << "a second tap while sending does nothing";
    EXPECT_EQ(panel->tileState(u"speeding"_qs)->message,
              u"Report queued. It will be emailed to you."_qs);
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            panel->refresh();
            // The refresh loads the tiles again, and a picture taken earlier would show them half
            // loaded.
            ASSERT_TRUE(awaitCondition(
                [panel] {
                    for (const AssetStatTileRef &tile : panel->tiles()) {
                        if (panel->tileState(tile.key)->loading)
                            return false;
                    }
                    return true;
                },
                5s));
            QCoreApplication::processEvents();
            saveScreenshot(
                &host, theme == CVTheme::light ? u"asset-stats-light"_qs : u"asset-stats-dark"_qs);
        }
        platformTheme().setValue(CVTheme::light);
    }
}

} // namespace
