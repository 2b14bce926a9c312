/*
 * Drives the asset page widget inside a theme host against a platform test client, and the detail
 * header alone with hand-made inputs. The fixture picks an asset and loads its detail, and open()
 * wires both into a page. Tests then switch tabs, push new inputs or click buttons found by object
 * name, and check the signals and widgets that result. Results that arrive asynchronously are
 * awaited with a condition. The theme is state shared through platformTheme(), so it is put back
 * to light after each test of the fixture.
 */
#include "app/asset_control/asset_page/asset_control_asset_page.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/views/asset_control_history_panel.h"
#include "app/bluetooth_tags/receiver_bluetooth_assets.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/asset_control/asset_control_test_support.h"
#include "tests/support/screenshots.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A theme change rebuilds the page after it has reached every child, and
// the new children show a turn later.
void settle()
{
    // With a single pass a screenshot could be taken before the rebuilt children show.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

// Members are destroyed in reverse order of declaration, so host goes before history, and history
// before the api it was built on. Keep that order when adding members.
class AssetPageTest : public AssetControlPlatformTest
{
protected:
    void SetUp() override
    {
        AssetControlPlatformTest::SetUp();
        api = client();
        // The history client is built on *api, so client() has to run first.
        history = std::make_unique<NativeAssetControlHistoryApi>(*api);
        // An asset without tags or a tag-reading tracker.
        for (int index = 0;; ++index) {
            // The loop leaves at the first asset that fits, so assetId and detail stay a matching
            // pair: the detail belongs to that id.
            assetId = managerAsset(index);
            detail = awaitTask(api->detail(assetId));
            if (!assetHasBluetooth(LiveMapAsset::fromJson(assetId, detail.asset.snapshot())))
                break;
        }
    }

    void TearDown() override
    {
        // The theme lives outside the fixture, so a test that ends on dark would otherwise hand it
        // on to the next one.
        platformTheme().setValue(CVTheme::light);
        // The page was given api and history as raw pointers, so its host goes while both still
        // exist.
        host.reset();
        AssetControlPlatformTest::TearDown();
    }

    // Builds the page from the fixture's current assetId and detail, so a test that wants another
    // asset must replace both before calling this. Without history the page gets a null
    // historyApi, which turns the log tab into a web-only one. The size also picks the layout:
    // 1280 is at least 1040 and gives the wide page, 700 the narrow one.
    AssetControlAssetPage *open(bool withHistory = true, QSize size = {1280, 900})
    {
        AssetControlAssetPageServices services;
        services.api = api.get();
        services.historyApi = withHistory ? history.get() : nullptr;
        // The lambda captures nothing, so the coroutine does not depend on the closure staying
        // alive. Its "success-no" outcome is what the overview later words as "Defect recorded ·
        // still operable".
        services.latestPrestart = [](QString) -> QCoro::Task<std::optional<QJsonObject>> {
            co_return QJsonObject {{u"outcome"_s, u"success-no"_s},
                                   {u"operator_name"_s, u" Sam Hill "_s}};
        };
        services.onSessionError = [](const AssetControlException &) { return false; };
        auto *page = new AssetControlAssetPage(services);
        host = std::make_unique<CVThemeHost>(page, true);
        host->resize(size);
        // The inputs go in before open(), so the page knows its asset and width when it opens.
        page->setInputs(inputs(size.width() >= 1040));
        page->open();
        host->show();
        QCoreApplication::processEvents();
        return page;
    }

    // Reads assetId and detail at the time of the call. Tests take the result as a loaded page and
    // alter single fields, such as openingWeb or detailError, before passing it to setInputs().
    AssetControlAssetPageInputs inputs(bool wide = true)
    {
        AssetControlAssetPageInputs out;
        out.selectedId = assetId;
        out.detail = detail;
        out.wide = wide;
        out.header.management = true;
        out.header.records = true;
        out.header.platformClient = true;
        out.header.favouritesReady = true;
        return out;
    }

    // Looks the button up afresh on each call, because a rebuild can replace the page's children.
    // Null means there is no such button, which is how the first test shows that the Bluetooth tab
    // is not offered.
    QPushButton *button(const QString &name) { return host->findChild<QPushButton *>(name); }

    std::unique_ptr<NativeAssetControlApi> api;
    std::unique_ptr<NativeAssetControlHistoryApi> history;
    QString assetId;
    AssetControlDetail detail;
    std::unique_ptr<CVThemeHost> host;
};

TEST_F(AssetPageTest, OpensOnTheOverviewWithTheTabsTheAssetOffers)
{
    AssetControlAssetPage *page = open();
    EXPECT_EQ(page->shownTab(), AssetPageTab::overview);
    ASSERT_TRUE(page->header());
    EXPECT_TRUE(button(u"asset-control-page-tab-overview"_s)->isChecked());
    EXPECT_FALSE(button(u"asset-control-page-tab-bluetooth"_s));
    // A tab the asset does not offer shows the overview.
    page->setTab(AssetPageTab::bluetooth);
    EXPECT_EQ(page->shownTab(), AssetPageTab::overview);
    EXPECT_TRUE(host->findChild<QWidget *>(u"asset-control-overview"_s));
    // The verdict depends on the latestPrestart task, so it need not be there right after open().
    // The label is looked up again on each check and may be null until then.
    ASSERT_TRUE(awaitCondition(
        [this] {
            auto *verdict = host->findChild<QLabel *>(u"asset-control-latest-prestart"_s);
            return verdict && verdict->text() == u"Defect recorded · still operable"_s;
        },
        2s));
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            settle();
            saveScreenshot(host.get(), u"asset-page-overview-"_s + cvThemeName(theme));
        }
    }

    // The spy starts just before the click, so the count of one belongs to that click alone.
    QSignalSpy back(page, &AssetControlAssetPage::backRequested);
    button(u"asset-control-page-back"_s)->click();
    EXPECT_EQ(back.size(), 1);
}

// A tracker that reads tags lists what it detects on the asset's page.
TEST_F(AssetPageTest, TheBluetoothTabListsWhatTheTrackerDetects)
{
    // Replaces the asset SetUp() chose, which cannot read tags, with one whose tracker can. This
    // must come before open(), which takes both members into the page's inputs.
    for (int index = 0;; ++index) {
        assetId = managerAsset(index);
        detail = awaitTask(api->detail(assetId));
        if (LiveMapAsset::fromJson(assetId, detail.asset.snapshot()).bluetoothReaderCapable())
            break;
    }
    AssetControlAssetPage *page = open();
    page->setTab(AssetPageTab::bluetooth);
    ASSERT_EQ(page->shownTab(), AssetPageTab::bluetooth);
    // Captured by reference, so after the wait it points at the widget that met the condition:
    // found, done loading and with at least one detected asset.
    ReceiverBluetoothAssets *detected = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        detected = host->findChild<ReceiverBluetoothAssets *>();
        return detected && !detected->loading() && !detected->shown().isEmpty();
    }));
    EXPECT_TRUE(detected->polling());
    // Hiding the host hides the panel inside it, and polling has to stop at once, with no event
    // turn in between.
    host->hide();
    EXPECT_FALSE(detected->polling()) << "hidden, it reads nothing";
}

TEST_F(AssetPageTest, ARefusedDeviceLogReloadsOnceThenShowsTheOverview)
{
    AssetControlAssetPage *page = open();
    // Set after open(), so the page itself loads normally and only the device log is refused. The
    // entry stays in place, so the second attempt in this test is refused as well.
    control().failures.insert(DemoAssetControl::kDeviceLog, 403);
    QSignalSpy reload(page, &AssetControlAssetPage::reinitialiseRequested);
    page->setTab(AssetPageTab::log);
    page->setLogKind(AssetControlHistoryKind::deviceLog);
    ASSERT_TRUE(awaitCondition([&reload] { return reload.size() == 1; }, 5s));
    // The signal's first argument names the asset to reload.
    EXPECT_EQ(reload[0][0].toString(), assetId);

    // The workspace reloaded: the page shows the log again and is refused
    // again, which no longer reloads.
    AssetControlAssetPageInputs reloading;
    // Only the id is set, with no detail, as while a reload runs. The next call brings the same
    // asset's detail back, so the page must remember the first refusal across both changes of
    // inputs.
    reloading.selectedId = assetId;
    page->setInputs(reloading);
    page->setInputs(inputs());
    page->setTab(AssetPageTab::log);
    // Waiting for the overview proves that the second refusal has arrived. Checking the reload
    // count any earlier could pass before the answer was in.
    ASSERT_TRUE(awaitCondition([page] { return page->shownTab() == AssetPageTab::overview; }, 5s));
    EXPECT_EQ(reload.size(), 1);
}

TEST_F(AssetPageTest, TheLogShowsTheChangesAndWebOnlyTabsOpenTheWebPage)
{
    AssetControlAssetPage *page = open();
    page->setTab(AssetPageTab::log);
    // The panel's name holds the asset id and the kind of log. No setLogKind() call comes first,
    // so changes is the kind the log tab opens with.
    auto *log = host->findChild<NativeAssetControlHistoryPanel *>(u"page-log-"_s + assetId
                                                                  + u"-changes"_s);
    ASSERT_TRUE(log);
    ASSERT_TRUE(awaitCondition([log] { return !log->loading() && !log->changes().isEmpty(); }, 5s));
    if (screenshotsWanted()) {
        QCoreApplication::processEvents();
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            settle();
            saveScreenshot(host.get(), u"asset-page-log-"_s + cvThemeName(theme));
        }
        platformTheme().setValue(CVTheme::light);
    }

    QSignalSpy web(page, &AssetControlAssetPage::openWebRequested);
    page->setTab(AssetPageTab::documents);
    button(u"asset-control-page-open-web"_s)->click();
    ASSERT_EQ(web.size(), 1);
    // The signal carries a path and query without a host, so the receiver has to resolve it.
    EXPECT_EQ(web[0][0].toString(), u"/asset-control-2/?asset_id="_s + assetId);

    AssetControlAssetPageInputs opening = inputs();
    // While the web page is being opened the button stays but is disabled, so a second click
    // cannot ask for it again.
    opening.openingWeb = true;
    page->setInputs(opening);
    EXPECT_FALSE(button(u"asset-control-page-open-web"_s)->isEnabled());
}

TEST_F(AssetPageTest, WithoutTheHistoryClientTheLogIsWebOnly)
{
    // Same tab as in the test before, but with a null historyApi the page shows a text in place of
    // the log panel.
    AssetControlAssetPage *page = open(false);
    page->setTab(AssetPageTab::log);
    auto *text = host->findChild<QLabel *>(u"asset-control-page-web-only"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), u"Change history and the device log are on the web page."_s);
}

TEST_F(AssetPageTest, AFailedDetailOffersARetryAndTheNarrowPageStacks)
{
    AssetControlAssetPage *page = open(true, {700, 900});
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            settle();
            saveScreenshot(host.get(), u"asset-page-narrow-"_s + cvThemeName(theme));
        }
    }
    // These inputs still carry a loaded detail. The error takes precedence over it: the header
    // goes and the message with its retry button appears.
    AssetControlAssetPageInputs failed = inputs(false);
    failed.detailError = u"The asset could not load."_s;
    page->setInputs(failed);
    EXPECT_FALSE(page->header());
    EXPECT_EQ(host->findChild<QLabel *>(u"asset-control-page-error"_s)->text(),
              u"The asset could not load."_s);
    QSignalSpy retry(page, &AssetControlAssetPage::retryRequested);
    button(u"asset-control-page-retry"_s)->click();
    EXPECT_EQ(retry.size(), 1);
    if (screenshotsWanted()) {
        for (CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            settle();
            saveScreenshot(host.get(), u"asset-page-failure-"_s + cvThemeName(theme));
        }
    }
}

TEST(AssetDetailHeader, MenuRowsFollowRightsAndLinks)
{
    AssetControlDetailHeaderInputs inputs;
    inputs.detail.asset.id = u"5"_s;
    // An action is a key, a label and a link. The menu words the settings row itself, as "Asset
    // settings", and does not use the action's own label "Settings".
    inputs.detail.actions = {{u"settings"_s, u"Settings"_s, u"/asset_settings/?asset_id=5"_s}};
    AssetControlDetailHeader header(inputs);
    EXPECT_EQ(header.menuRows(),
              (QList<std::pair<QString, QString>> {{u"settings"_s, u"Asset settings"_s}}));

    // With the links cleared, the one remaining row can only come from the management right
    // together with the activate capability.
    inputs.detail.actions.clear();
    inputs.management = true;
    inputs.detail.asset.capabilities.activate = true;
    header.setInputs(inputs);
    EXPECT_EQ(header.menuRows(),
              (QList<std::pair<QString, QString>> {{u"activate"_s, u"Activate subscription"_s}}));

    // The activate capability is still set from the step before, so the four rows are activate,
    // move, a divider and the web link. A divider is a row with an empty key.
    inputs.detail.asset.capabilities.move = true;
    inputs.detail.actions = {{u"web"_s, u"Open web page"_s, u"/asset-control-2/?asset_id=5"_s}};
    header.setInputs(inputs);
    const auto rows = header.menuRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[2].first.isEmpty()) << "a divider before the web links";
    EXPECT_EQ(rows[3].second, u"Open web page"_s);
}

TEST(AssetDetailHeader, TitlesAndStoredMetrics)
{
    // The title takes the reference first, then the name, then "Asset" with the id. Each step
    // fills in the next stronger field while the weaker ones stay set.
    AssetControlAsset asset;
    asset.id = u"5"_s;
    EXPECT_EQ(assetControlAssetTitle(asset), u"Asset 5"_s);
    asset.name = u"Loader"_s;
    EXPECT_EQ(assetControlAssetTitle(asset), u"Loader"_s);
    asset.reference = u"LD-1"_s;
    EXPECT_EQ(assetControlAssetTitle(asset), u"LD-1"_s);

    AssetControlDetailHeaderInputs inputs;
    inputs.detail.asset = asset;
    AssetControlDetailHeader header(inputs);
    // A reading that is not stored gets no widget at all, rather than an empty or zero one.
    EXPECT_FALSE(header.findChild<QWidget *>(u"asset-control-metric-odometer_km"_s));
    inputs.detail.asset.odometer = 12345.0;
    // Hours are rounded to one decimal, so 1234.56 reads 1,234.6, while the whole odometer value
    // 12345.0 shows no decimals. Both get a thousands separator.
    inputs.detail.asset.engineHours = 1234.56;
    header.setInputs(inputs);
    EXPECT_EQ(header.findChild<QLabel *>(u"asset-control-metric-value-odometer_km"_s)->text(),
              u"12,345 km"_s);
    EXPECT_EQ(header.findChild<QLabel *>(u"asset-control-metric-value-engine_hours"_s)->text(),
              u"1,234.6 hrs"_s);
    EXPECT_TRUE(header.findChild<QPushButton *>(u"asset-control-open-page"_s));
}

} // namespace
