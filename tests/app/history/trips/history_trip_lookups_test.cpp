// The trips view's address look-ups on their own client against the demo
// platform: a refusal blocks the view until the asset changes.
#include "app/history/panels/history_panel.h"
#include "app/history/trips/history_trip_address.h"
#include "app/history/trips/history_trips_view.h"
#include "app/platform_data/live_map_api.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <QTest>

using namespace Qt::StringLiterals;

class HistoryTripLookupsTest : public EndpointsPlatformTest
{
protected:
    void TearDown() override
    {
        // The refusal sits in the demo platform's state rather than in the fixture, so it is put
        // back to 0 here; a leftover 403 could refuse another test's map page.
        demo().state().feature<DemoMapPage>().refusal = 0;
        EndpointsPlatformTest::TearDown();
    }

    // Builds fresh inputs around one shared history, so two calls with different ids differ in the
    // asset alone and a change of view state can be put down to the id.
    HistoryPanelInputs inputs(const QString &assetId, LiveMapApi *api)
    {
        HistoryPanelInputs shown(LiveMapAsset::fromJson(assetId, {}));
        shown.type = HistoryPanelType::trips;
        shown.history = history;
        shown.analysis.api = api;
        shown.analysis.active = true;
        shown.analysis.locationOptions.mapServiceOrigin = demo().origin();
        shown.analysis.onLocationError = [this](const LiveMapException &) { ++errors; };
        return shown;
    }

    const AssetHistory history = historyfixture::drive(6);
    int errors = 0;
};

TEST_F(HistoryTripLookupsTest, aRefusedLookUpBlocksTheViewUntilTheAssetChanges)
{
    const auto api = signedInApi();
    demo().state().feature<DemoMapPage>().refusal = 403;
    HistoryTripsView view;
    // The view gets a real size and is shown before the click, because the mouse click is aimed at
    // the toggle's laid-out position.
    view.resize(420, 900);
    view.show();
    view.setInputs(inputs(u"42"_s, api.get()));
    ASSERT_TRUE(view.repository());
    QWidget *toggle = view.findChild<QWidget *>(u"history-trip-stops-toggle-1"_s);
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return view.blocked(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(view.repository());
    EXPECT_EQ(errors, 1);
    for (const HistoryTripAddressRow *row : view.findChildren<HistoryTripAddressRow *>())
        EXPECT_EQ(row->addressText(), u"Address unavailable"_s) << qPrintable(row->objectName());

    // The refusal is still 403 and the id is still 42, so passing new inputs alone must not lift
    // the block.
    view.setInputs(inputs(u"42"_s, api.get()));
    EXPECT_TRUE(view.blocked()) << "the same asset stays blocked";
    // The refusal is lifted before the id changes to 43, so the fresh repository does not meet the
    // 403 again.
    demo().state().feature<DemoMapPage>().refusal = 0;
    view.setInputs(inputs(u"43"_s, api.get()));
    EXPECT_FALSE(view.blocked());
    EXPECT_TRUE(view.repository());
}
