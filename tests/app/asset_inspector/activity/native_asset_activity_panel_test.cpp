#include "app/asset_inspector/activity/asset_activity_timeline_view.h"
#include "app/asset_inspector/activity/native_asset_activity_panel.h"
#include "app/asset_inspector/activity/native_asset_activity_panel_state.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/history_routes.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kJournal = u"/map-view/native-asset-activity/"_s;

// One asset's activity page on the demo platform, in a window of its own
// theme, its tab not yet shown.
class ActivityPanelTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        api = signedInApi();
        pageState = new AssetInspectorPageState(&window);
        const QString assetId = assetOf(DemoFleet::kManagerClientId);
        AssetInspectorPageContext context;
        context.api = api.get();
        context.asset = LiveMapAsset::fromJson(assetId, fleet().asset(assetId));
        context.expectedWebsiteUserId = QString::number(DemoPlatformFixture::kDemoManagerId);
        context.onError = [this](const LiveMapException &error) { errors.append(error.message()); };
        context.state = pageState;
        theme = CVThemeScope::attach(&window, CVThemeScopeData {});
        window.setAutoFillBackground(true);
        window.resize(420, 900);
        panel = new NativeAssetActivityPanel(context, &window);
        panel->setMapServiceOrigin(demo().origin());
        panel->setGeometry(10, 10, 400, 880);
        window.show();
    }

    NativeAssetActivityPanelState &state() { return panel->state(); }
    int journalReads() { return knobs().requestCounts.value(kJournal); }
    bool shown() { return state().shownFeed() != nullptr; }
    QStringList notices()
    {
        QStringList texts;
        for (QLabel *label : panel->findChildren<QLabel *>(u"asset-activity-notice"_s))
            if (label->isVisibleTo(panel))
                texts.append(label->text());
        return texts;
    }

    QWidget window;
    std::unique_ptr<LiveMapApi> api;
    AssetInspectorPageState *pageState = nullptr;
    CVThemeScope *theme = nullptr;
    NativeAssetActivityPanel *panel = nullptr;
    QStringList errors;
};

} // namespace

TEST_F(ActivityPanelTest, loadsWhenItsTabIsShownAndDropsItsRowsWhenHidden)
{
    awaitTask(QCoro::sleepFor(300ms));
    EXPECT_EQ(journalReads(), 0) << "a hidden tab loads nothing";
    EXPECT_FALSE(state().loading());

    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s))
        << state().error().value_or(u""_s).toStdString();
    EXPECT_EQ(journalReads(), 1);
    EXPECT_EQ(state().presetDays(), 1);
    EXPECT_FALSE(state().shownFeed()->items.isEmpty());
    EXPECT_TRUE(panel->timeline().isVisible());
    EXPECT_FALSE(panel->timeline().identifiers().isEmpty());

    pageState->setMuted(true);
    EXPECT_FALSE(shown()) << "on the live map a hidden tab drops its rows";
    EXPECT_FALSE(state().tripPollPending());
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    EXPECT_EQ(journalReads(), 2) << "showing the tab again loads afresh";
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ActivityPanelTest, pendingTripSummariesAreReadAgainUntilTheyAreReady)
{
    demo().state().feature<DemoHistory>().pendingTrips = 1;
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    EXPECT_TRUE(state().shownFeed()->tripSummariesPending);
    EXPECT_TRUE(notices().contains(u"Preparing trip summaries…"_s));
    EXPECT_TRUE(state().tripPollPending());
    ASSERT_TRUE(awaitCondition([&] { return !state().shownFeed()->tripSummariesPending; }, 10s));
    EXPECT_FALSE(notices().contains(u"Preparing trip summaries…"_s));
    EXPECT_FALSE(state().tripPollPending()) << "a ready answer ends the re-reads";
    const QList<AssetActivityItem> &items = state().shownFeed()->items;
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const AssetActivityItem &item) {
        return item.source == AssetActivitySource::tripSummary;
    }));
}

TEST_F(ActivityPanelTest, addressesResolveWhenAskedForAndTheFilterNarrowsThem)
{
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    auto addressTexts = [&] {
        QStringList texts;
        for (const QString &id : panel->timeline().identifiers())
            if (id.startsWith(u"asset-activity-address-"_s))
                texts += panel->timeline().textsOf(id);
        return texts;
    };
    EXPECT_TRUE(addressTexts().isEmpty()) << "addresses are off at first";

    panel->findChild<QPushButton *>(u"asset-activity-show-addresses"_s)->click();
    ASSERT_TRUE(state().showAddresses());
    ASSERT_FALSE(addressTexts().isEmpty());
    ASSERT_TRUE(awaitCondition(
        [&] {
            const QStringList texts = addressTexts();
            return std::none_of(texts.begin(), texts.end(), [](const QString &text) {
                return text.endsWith(u"Loading address…"_s);
            });
        },
        30s));
    const QStringList texts = addressTexts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return !text.endsWith(u"Address unavailable"_s);
    })) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(panel->findChild<QLabel *>(u"asset-activity-attribution"_s)->isVisible());
    if (screenshotsWanted()) {
        saveScreenshot(&window, u"asset-activity-addresses-light"_s);
        CVThemeScopeData dark;
        dark.theme = CVTheme::dark;
        theme->setData(dark);
        awaitTask(QCoro::sleepFor(200ms));
        saveScreenshot(&window, u"asset-activity-addresses-dark"_s);
    }

    // A kind filter shows only its rows and resolves only theirs.
    panel->findChild<QPushButton *>(u"asset-activity-type-stop"_s)->click();
    ASSERT_EQ(state().kindFilter(), AssetActivityKind::stop);
    for (const QString &id : panel->timeline().identifiers())
        if (id.startsWith(u"asset-activity-item-"_s))
            EXPECT_TRUE(id.startsWith(u"asset-activity-item-stop:"_s)) << id.toStdString();
    for (const AssetActivityItem &item : state().shownFeed()->items)
        if (item.kind != AssetActivityKind::stop)
            EXPECT_EQ(state().locationState(item.id), nullptr) << item.id.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

TEST_F(ActivityPanelTest, aJournalThatIsNotThereLeavesTheDerivedRowsWithItsNotice)
{
    knobs().failures.insert(kJournal, 404);
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown(); }, 20s));
    EXPECT_TRUE(notices().contains(u"Pre-starts, defects, work orders, service, driver ID and "
                                   "alerts need the asset activity server update."_s));
    EXPECT_TRUE(panel->findChild<QPushButton *>(u"asset-activity-notice-retry"_s)->isVisible());
    for (const AssetActivityItem &item : state().shownFeed()->items)
        EXPECT_NE(item.source, AssetActivitySource::platform);

    // Retrying after the platform is back brings the journal's rows.
    knobs().failures.remove(kJournal);
    panel->findChild<QPushButton *>(u"asset-activity-notice-retry"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return shown() && notices().isEmpty(); }, 20s));
}
