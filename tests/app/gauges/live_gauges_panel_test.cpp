/*
 * Runs a LiveGaugesPanel against the demo platform and checks how its controller handles the
 * message stream, the history and the gauge layout. Each test scripts the server through the
 * fixture, shows a panel for one asset, then acts on the panel or its controller. Replies arrive
 * asynchronously, so results are awaited with awaitCondition up to a limit. Where a reload
 * matters, a request count is taken once the first load has settled and compared after the action.
 */
#include "app/gauges/compact_gauges_panel.h"
#include "app/gauges/equal_gauge_tiles.h"
#include "app/gauges/gauge_editor_screen.h"
#include "app/gauges/gauges_status_row.h"
#include "tests/app/gauges/gauges_demo_test_support.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/history_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Null when no shown tile has the key, so a wait can use the result as its condition. Callers look
// the tile up again for each read instead of keeping the pointer.
const GaugeValue *tile(LiveGaugesPanel *panel, const QString &key)
{
    for (const GaugeValue &value : panel->tiles()->values()) {
        if (value.key == key)
            return &value;
    }
    return nullptr;
}

} // namespace

TEST_F(GaugesDemoTest, AStreamMessageUpdatesItsTileAndAnotherAssetsIsIgnored)
{
    const QString id = managerAsset();
    LiveGaugesPanel *panel = show(new LiveGaugesPanel(api.get(), assetRecord(id)));
    // Both ends must agree before anything is pushed: the controller reports a connection and the
    // server counts one open stream for this asset.
    ASSERT_TRUE(awaitCondition(
        [&] { return panel->controller().connected() && gauges().openStreams(id) == 1; },
        kDemoLimit));
    gauges().push(id, liveMessage(id, {{"Fuel Level", 42.5}}));
    ASSERT_TRUE(awaitCondition(
        [&] { return tile(panel, u"Fuel Level"_s) && tile(panel, u"Fuel Level"_s)->value == 42.5; },
        kDemoLimit));
    EXPECT_EQ(panel->statusRow()->details().feedLabel, u"Connected");
    // This goes down the asset's own stream with the id raised by one, so only the id inside the
    // message can tell the controller to drop it.
    QJsonObject foreign = liveMessage(id, {{"Fuel Level", 10}});
    foreign.insert("asset_id", QString::number(id.toInt() + 1));
    gauges().push(id, foreign);
    // A marker sent after the foreign message. Once its tile appears the foreign one has had its
    // turn, so a Fuel Level still at 42.5 was left alone and is not merely waiting for its update.
    gauges().push(id, liveMessage(id, {{"AdBlue Level", 33}}));
    ASSERT_TRUE(awaitCondition([&] { return tile(panel, u"AdBlue Level"_s); }, kDemoLimit));
    EXPECT_EQ(tile(panel, u"Fuel Level"_s)->value, 42.5);
}

TEST_F(GaugesDemoTest, ReconnectsBackOffAndStopForAnExpiredSignIn)
{
    // Set before the panel exists, so that even its first connection is refused.
    gauges().refuseStream = true;
    const QString id = managerAsset();
    LiveGaugesPanel *panel = show(new LiveGaugesPanel(api.get(), assetRecord(id)));
    LiveGaugesController &data = panel->controller();
    // The delay doubles up to 16s and is then held at 30s, where doubling would give 32s; the
    // second 30s shows that it stays there. Firing each reconnect by hand saves the 91 seconds
    // these delays add up to.
    for (const auto delay : {1s, 2s, 4s, 8s, 16s, 30s, 30s}) {
        ASSERT_TRUE(awaitCondition([&] { return data.pendingReconnect() == delay; }, kDemoLimit))
            << delay.count();
        EXPECT_FALSE(data.connected());
        data.fireReconnect();
    }
    // The session is removed only once another reconnect is pending, so the attempt fired next is
    // the first to run without a sign-in.
    ASSERT_TRUE(awaitCondition([&] { return data.pendingReconnect().has_value(); }, kDemoLimit));
    *session() = std::nullopt;
    data.fireReconnect();
    ASSERT_TRUE(awaitCondition(
        [&] { return data.streamError() == u"Sign in again to open Live Map."_s; }, kDemoLimit));
    EXPECT_FALSE(data.pendingReconnect());

    // Retry starts afresh: a successful connection resets the sequence.
    gauges().refuseStream = false;
    *session() = platformSession().key;
    data.retryStream();
    ASSERT_TRUE(awaitCondition([&] { return data.connected(); }, kDemoLimit));
    // The next wait is 1s and not the 30s reached before, so nothing of the earlier run of
    // refusals is left.
    gauges().dropStream = true;
    data.retryStream();
    ASSERT_TRUE(awaitCondition([&] { return data.pendingReconnect() == 1s; }, kDemoLimit));
}

TEST_F(GaugesDemoTest, HidingPausesEveryKindOfWorkAndShowingLoadsAfresh)
{
    const QString id = managerAsset();
    LiveGaugesPanel *panel = show(new LiveGaugesPanel(api.get(), assetRecord(id)));
    LiveGaugesController &data = panel->controller();
    // The whole first load has to be over before the counts are taken, or a late request would
    // pass for a reload.
    ASSERT_TRUE(awaitCondition(
        [&] { return data.connected() && data.document() && !data.historyLoading(); }, kDemoLimit));
    const int layouts = requests(u"/gauges/layout/"_s);
    const int histories = requests(u"/map-view/trips/"_s);
    navigator->hide();
    EXPECT_FALSE(data.active());
    // The controller turns inactive at once, but the server learns of the closed stream later, so
    // this needs a wait.
    ASSERT_TRUE(awaitCondition([&] { return gauges().openStreams(id) == 0; }, kDemoLimit));
    panel->rebuildNow();
    EXPECT_EQ(panel->statusRow()->details().feedLabel, u"Paused");
    EXPECT_FALSE(panel->earlierButton()->isEnabled());
    navigator->show();
    ASSERT_TRUE(
        awaitCondition([&] { return data.connected() && !data.historyLoading(); }, kDemoLimit));
    // The layout is asked for exactly once more. A history load can take several requests, so
    // there only an increase is required.
    EXPECT_EQ(requests(u"/gauges/layout/"_s), layouts + 1);
    EXPECT_GT(requests(u"/map-view/trips/"_s), histories);
}

TEST_F(GaugesDemoTest, AnAssetLastHeardDaysAgoLoadsTheDayBeforeItsLastRecord)
{
    const QString id = managerAsset();
    const QString old = isoAgo(3 * 86400s);
    QJsonObject location = fleet().asset(id).value("location").toObject();
    // Both time fields move back three days, so the asset looks equally old by either.
    location.insert("record_time", old);
    location.insert("record_time_device", old);
    LiveGaugesPanel *panel
        = show(new LiveGaugesPanel(api.get(), assetRecord(id, {{"location", location}})));
    LiveGaugesController &data = panel->controller();
    ASSERT_TRUE(awaitCondition([&] { return data.historyLoadedFrom() && !data.historyLoading(); },
                               kDemoLimit));
    // The last 24 hours and the 24 before the last record; CAN readings
    // came, so no further days.
    EXPECT_EQ(requests(u"/map-view/trips/"_s), 2);
    const HistoryInstant from = *data.historyLoadedFrom();
    // Three days of silence plus the 24 hours before the last record make 96 hours; an hour either
    // side allows for the time the test takes.
    EXPECT_LT(from, data.now() - std::chrono::hours(95));
    EXPECT_GT(from, data.now() - std::chrono::hours(97));
    ASSERT_TRUE(data.state().find(u"Fuel Level"_s));

    // Twice earlier: two 6-day windows back to back.
    for (int step = 1; step <= 2; ++step) {
        data.loadEarlier();
        ASSERT_TRUE(awaitCondition([&] { return !data.historyLoading(); }, kDemoLimit));
        // Each step goes back one window and one more microsecond, so neighbouring windows share
        // no instant. The second start is therefore two windows and two microseconds before the
        // first.
        EXPECT_EQ(*data.historyLoadedFrom(),
                  from
                      - step * (LiveGaugesController::kOlderWindow + std::chrono::microseconds(1)));
    }
}

TEST_F(GaugesDemoTest, AHistoryWithoutCanReadingsReachesSixDaysFurther)
{
    // Records that name no asset are another asset's.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The same canned reply answers the follow-up request too, so reaching further back still
    // finds no CAN readings.
    knobs().cannedReplies.insert(
        u"/map-view/trips/"_s,
        {"application/json", demohistory::tripsReply({}, now - 3'600'000, now, 24)});
    const QString id = managerAsset();
    LiveGaugesPanel *panel = show(new LiveGaugesPanel(api.get(), assetRecord(id)));
    LiveGaugesController &data = panel->controller();
    ASSERT_TRUE(awaitCondition([&] { return data.historyLoadedFrom() && !data.historyLoading(); },
                               kDemoLimit));
    EXPECT_EQ(requests(u"/map-view/trips/"_s), 2);
    // One day plus six more is 168 hours; 167 leaves an hour of slack.
    EXPECT_LT(*data.historyLoadedFrom(), data.now() - std::chrono::hours(24 * 7 - 1));
    panel->rebuildNow();
    EXPECT_TRUE(panel->historyText().startsWith(u"No CAN readings in the loaded history."_s));

    knobs().failures.insert(u"/map-view/trips/"_s, 500);
    data.loadEarlier();
    ASSERT_TRUE(awaitCondition([&] { return data.historyError().has_value(); }, kDemoLimit));
    // The failure has to go before the retry, which would otherwise meet the same 500.
    knobs().failures.clear();
    data.retryHistory();
    ASSERT_TRUE(
        awaitCondition([&] { return !data.historyLoading() && !data.historyError(); }, kDemoLimit));
}

TEST_F(GaugesDemoTest, AssetControlShowsOnlyTilesAndEditsInADialog)
{
    const QString id = managerAsset();
    // Two hour meters but one odometer, so the second pair is incomplete.
    const LiveMapAsset asset
        = assetRecord(id,
                      {{"hour_meter", QJsonObject {{"hour_meter_1", 120}, {"hour_meter_2", 40}}},
                       {"odometer", QJsonObject {{"odometer_1", 5000}}}});
    LiveGaugesPanel *panel
        = show(new LiveGaugesPanel(api.get(), asset, {8, true, true, true, true, true}));
    ASSERT_TRUE(
        awaitCondition([&] { return panel->controller().document().has_value(); }, kDemoLimit));
    panel->rebuildNow();
    EXPECT_FALSE(panel->compact()->isVisibleTo(panel));
    QStringList keys;
    for (const GaugeValue &value : panel->tiles()->values())
        keys.append(value.key);
    // Keeps the start index of mid() below from going negative.
    ASSERT_GE(keys.size(), 3);
    // Meters come last, ordered by number and then hours before odometer. The absent second
    // odometer gets no tile.
    EXPECT_EQ(keys.mid(keys.size() - 3),
              (QStringList {u"__meter_hours__1"_s, u"__meter_odo__1"_s, u"__meter_hours__2"_s}));

    saveScreenshot(navigator.get(), u"gauges-asset-control-tiles"_s);

    const int layouts = requests(u"/gauges/layout/"_s);
    panel->customise();
    GaugeEditorScreen *editor = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] { return (editor = navigator->findChild<GaugeEditorScreen *>()) != nullptr; },
        kDemoLimit));
    EXPECT_TRUE(editor->asDialog());
    // The condition never holds, so this just runs the event loop for 300 ms to let the dialog
    // paint. Its false result is expected and ignored.
    awaitCondition([] { return false; }, 300ms);
    saveScreenshot(navigator.get(), u"gauges-editor-dialog"_s);
    EXPECT_TRUE(panel->controller().active()) << "a dialog leaves the panel on screen";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the editor, so the test does not depend on which window has the focus.
    QApplication::sendEvent(editor, &escape);
    ASSERT_TRUE(awaitCondition([&] { return !panel->customising(); }, kDemoLimit));
    // Counted from before the dialog opened: opening and cancelling it cost one layout request in
    // total.
    ASSERT_TRUE(
        awaitCondition([&] { return requests(u"/gauges/layout/"_s) == layouts + 1; }, kDemoLimit));
}
