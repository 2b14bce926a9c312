/*
 * Follows one insights result from request to display and checks when it may be shown, kept or
 * dropped. Tests made with panel() work the widget through its buttons and the page's muted state;
 * those made with pinned() drive AssetInsightsPanelState directly, telling it through
 * setSurroundings whether it is visible and in the foreground. Both kinds collect reported errors
 * in one list and judge reloads by the platform's request count. Replies arrive through the event
 * loop, so tests wait on conditions.
 */
#include "app/asset_inspector/insights/asset_insights_panel_state.h"
#include "app/asset_inspector/insights/native_asset_insights_panel.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/asset_insights_routes.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

const QString kInsightsPath = u"/map-view/native-asset-insights/"_qs;

class InsightsPanelTest : public EndpointsPlatformTest
{
protected:
    LiveMapAsset asset()
    {
        const QString id = assetOf(DemoFleet::kManagerClientId);
        return LiveMapAsset::fromJson(id, fleet().asset(id));
    }
    static int requests() { return knobs().requestCounts.value(kInsightsPath); }

    // A shown panel on a muted page of the live map (not session-pinned).
    std::unique_ptr<NativeAssetInsightsPanel> panel(LiveMapApi &api)
    {
        // The panel gets a raw pointer to this state, and another call replaces it. An earlier
        // panel therefore has to be gone first, as it is at the end of each round of the
        // screenshot loop.
        pageState = std::make_unique<AssetInspectorPageState>();
        AssetInspectorPageContext context {
            .api = &api,
            .asset = asset(),
            .expectedWebsiteUserId = QString::number(DemoPlatformFixture::kDemoManagerId),
            .onError = [this](const LiveMapException &error) { errors << error.message(); },
            .pinnedSession = nullptr,
            .state = pageState.get(),
        };
        auto made = std::make_unique<NativeAssetInsightsPanel>(context);
        made->resize(440, 900);
        made->show();
        return made;
    }

    // Kept apart from pinned() so that a test can alter one field and pass the rest unchanged to
    // setInputs.
    AssetInsightsPanelState::Inputs pinnedInputs(LiveMapApi &api)
    {
        return {.api = &api,
                .asset = asset(),
                .websiteUserId = QString::number(DemoPlatformFixture::kDemoManagerId),
                .onError = [this](const LiveMapException &error) { errors << error.message(); },
                .pinSession = true};
    }

    // pinSession is what lets a hidden result come back later; the page in panel() has no pinned
    // session and loses its result when muted.
    std::unique_ptr<AssetInsightsPanelState> pinned(LiveMapApi &api)
    {
        return std::make_unique<AssetInsightsPanelState>(pinnedInputs(api),
                                                         [] { return QDate::currentDate(); });
    }

    std::unique_ptr<AssetInspectorPageState> pageState;
    QStringList errors;
};

// Searches the whole tree below the panel and gives null when no widget has both this type and
// this name.
template<typename T> T *child(QWidget *panel, const QString &name)
{
    return panel->findChild<T *>(name);
}

} // namespace

TEST_F(InsightsPanelTest, ItLoadsTheLastWeekOnlyOnceItsTabShowsAndPresetsReload)
{
    auto api = signedInApi();
    auto shown = panel(*api);
    // Gives a load started too early the chance to run before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(requests(), 0) << "a hidden tab loads nothing";
    pageState->setMuted(false);
    ASSERT_TRUE(awaitCondition([&] { return shown->state().shown() != nullptr; },
                               std::chrono::seconds(20)));
    EXPECT_TRUE(child<QPushButton>(shown.get(), u"asset-insights-7-days"_qs)->isChecked());
    EXPECT_EQ(shown->state().from(), QDate::currentDate().addDays(-6));

    // The utilisation table has to come from the result already loaded, so the count stays at 1.
    child<QPushButton>(shown.get(), u"asset-insights-section-utilisation"_qs)->click();
    ASSERT_NE(shown->findChild<QTableWidget *>(u"asset-utilisation-table"_qs), nullptr);
    EXPECT_EQ(requests(), 1) << "switching sections sends nothing";

    child<QPushButton>(shown.get(), u"asset-insights-30-days"_qs)->click();
    // The count alone reaches 2 while the reply is still on its way, so the result is awaited as
    // well.
    ASSERT_TRUE(awaitCondition([&] { return requests() == 2 && shown->state().shown(); },
                               std::chrono::seconds(20)));
    EXPECT_TRUE(child<QPushButton>(shown.get(), u"asset-insights-30-days"_qs)->isChecked());
    // Today is one of the 30 days, so the range starts 29 days back.
    EXPECT_EQ(knobs().lastRequests.value(kInsightsPath).queryValue(u"from"_qs),
              QDate::currentDate().addDays(-29).toString(Qt::ISODate));

    // A picked range of 93 days is refused above the result already shown.
    shown->state().chooseRange(QDate::currentDate().addDays(-92), QDate::currentDate(),
                               shown->state().generation());
    // Read without waiting, as the refusal comes at once and sends nothing. The 30-day result
    // stays on show beneath the message.
    EXPECT_EQ(child<QLabel>(shown.get(), u"asset-insights-error"_qs)->text(),
              u"Choose a date range of up to 92 calendar days.");
    EXPECT_NE(shown->state().shown(), nullptr);
    EXPECT_EQ(requests(), 2);

    pageState->setMuted(true);
    EXPECT_EQ(shown->state().shown(), nullptr) << "the live map drops the result when hidden";
}

TEST_F(InsightsPanelTest, APlatformWithoutInsightsSaysSoAndTellsTheHost)
{
    // Set before the panel shows, so that its very first load fails.
    knobs().failures.insert(kInsightsPath, 404);
    auto api = signedInApi();
    auto shown = panel(*api);
    pageState->setMuted(false);
    // Looked up once while still empty, so the panel has to write into this same label and not
    // build a new one.
    auto *error = child<QLabel>(shown.get(), u"asset-insights-error"_qs);
    ASSERT_TRUE(awaitCondition([&] { return !error->text().isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(error->text(), u"Asset analysis is not available on this server or for this asset.");
    EXPECT_TRUE(child<QWidget>(shown.get(), u"asset-insights-retry"_qs)->isVisible());
    // The host receives the plain HTTP failure, while the label gives the user its own wording.
    EXPECT_EQ(errors, QStringList {u"Could not load map data (HTTP 404)."_qs});
}

TEST_F(InsightsPanelTest, APinnedResultShowsAgainOnlyForTheSameSession)
{
    auto api = signedInApi();
    auto state = pinned(*api);
    state->setSurroundings(true, true);
    ASSERT_TRUE(
        awaitCondition([&] { return state->shown() != nullptr; }, std::chrono::seconds(20)));

    // Only the visibility goes away here; the second value stays true, which lets the state keep
    // its result.
    state->setSurroundings(false, true);
    EXPECT_EQ(state->shown(), nullptr) << "kept, but hidden";
    state->setSurroundings(true, true);
    // The old result may be on show while the refresh runs, so a result alone would not prove that
    // the second request finished.
    ASSERT_TRUE(awaitCondition([&] { return requests() == 2 && !state->loading(); },
                               std::chrono::seconds(20)));
    EXPECT_NE(state->shown(), nullptr) << "the unchanged session shows it again and refreshes it";

    // The session is swapped while the result is hidden, so the change has to be found on the way
    // back.
    state->setSurroundings(false, true);
    *session() = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    state->setSurroundings(true, true);
    ASSERT_TRUE(awaitCondition([&] { return state->error().has_value(); }));
    EXPECT_EQ(*state->error(), u"Your account changed. Reopen asset analysis.");
    EXPECT_EQ(state->shown(), nullptr);
    EXPECT_EQ(errors.last(), u"Your account changed. Reopen asset analysis.");
    // Still 2: the changed account is noticed before another insights request is sent.
    EXPECT_EQ(requests(), 2);
}

TEST_F(InsightsPanelTest, APinnedResultNeverSurvivesTheBackground)
{
    auto api = signedInApi();
    auto state = pinned(*api);
    state->setSurroundings(true, true);
    ASSERT_TRUE(
        awaitCondition([&] { return state->shown() != nullptr; }, std::chrono::seconds(20)));
    // Hiding alone would keep the result, as the previous test shows. It is the following step,
    // with both values false, that must discard it.
    state->setSurroundings(false, true);
    state->setSurroundings(false, false);
    state->setSurroundings(true, true);
    // Checked directly after the return, before the event loop can deliver a new reply, so a
    // result seen here could only be the old one.
    EXPECT_EQ(state->shown(), nullptr);
    EXPECT_TRUE(state->loading()) << "coming back loads afresh";
}

TEST_F(InsightsPanelTest, AnOlderLoadNeverLandsAfterANewerOne)
{
    // Holds the replies back long enough for the second load to start while the first is still
    // under way.
    knobs().delays.insert(kInsightsPath, std::chrono::milliseconds(300));
    auto api = signedInApi();
    auto state = pinned(*api);
    state->setSurroundings(true, true);
    // Asks for 30 days right after the default week was requested, so the length of the window
    // tells which of the two loads landed.
    state->preset(30);
    ASSERT_TRUE(
        awaitCondition([&] { return state->shown() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(state->shown()->window.days(), 30);
    // Longer than the 300 ms delay, so a late reply to the first load would have time to overwrite
    // the newer result.
    QTest::qWait(400);
    EXPECT_EQ(state->shown()->window.days(), 30);
}

TEST_F(InsightsPanelTest, ScreenshotsOfBothSectionsInLightAndDark)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    auto api = signedInApi();
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        auto shown = panel(*api);
        CVThemeScope::attach(shown.get(), {.theme = theme});
        // The panel stands alone here, so background and text colours are set on it directly and
        // it has to fill its own background to show them.
        QPalette palette = shown->palette();
        palette.setColor(QPalette::Window, theme == CVTheme::dark ? QColor(0x1E1E1E) : Qt::white);
        palette.setColor(QPalette::WindowText, theme == CVTheme::dark ? Qt::white : Qt::black);
        shown->setPalette(palette);
        shown->setAutoFillBackground(true);
        pageState->setMuted(false);
        ASSERT_TRUE(awaitCondition([&] { return shown->state().shown() != nullptr; },
                                   std::chrono::seconds(20)));
        const QString name = cvThemeName(theme);
        // The right height is known only after the result has arrived. The width stays at 440, and
        // the events processed next let the layout settle before the picture is taken.
        shown->resize(440, shown->sizeHint().height());
        QCoreApplication::processEvents();
        saveScreenshot(shown.get(), u"insights-fuel-"_qs + name);
        child<QPushButton>(shown.get(), u"asset-insights-section-utilisation"_qs)->click();
        QCoreApplication::processEvents();
        // The other section can need a different height, so the panel is measured again.
        shown->resize(440, shown->sizeHint().height());
        QCoreApplication::processEvents();
        saveScreenshot(shown.get(), u"insights-utilisation-"_qs + name);
    }
}

TEST_F(InsightsPanelTest, ChangingTheAssetMidLoadDropsThatLoadAndLoadsTheNewAsset)
{
    knobs().delays.insert(kInsightsPath, std::chrono::milliseconds(300));
    auto api = signedInApi();
    auto state = pinned(*api);
    state->setSurroundings(true, true);
    // Makes sure a load really is under way, or the change of asset below would interrupt nothing.
    ASSERT_TRUE(state->loading());
    const QStringList assets = fleet().assetsOf({DemoFleet::kManagerClientId});
    ASSERT_GE(assets.size(), 2);
    // Same account, api and error callback as before; only the asset differs.
    AssetInsightsPanelState::Inputs other = pinnedInputs(*api);
    other.asset = LiveMapAsset::fromJson(assets.at(1), fleet().asset(assets.at(1)));
    state->setInputs(other);
    ASSERT_TRUE(
        awaitCondition([&] { return state->shown() != nullptr; }, std::chrono::seconds(20)));
    EXPECT_EQ(state->shown()->assetId, assets.at(1));
    QTest::qWait(400);
    EXPECT_EQ(state->shown()->assetId, assets.at(1)) << "the first asset's reply never lands";
    // A load that was dropped for a newer one is not reported to the host as a failure.
    EXPECT_TRUE(errors.isEmpty());
}
