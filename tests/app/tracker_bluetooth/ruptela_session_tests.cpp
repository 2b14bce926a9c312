/*
 * Runs a RuptelaSession against the host side of its method channel, held in the same process, and
 * checks the snapshot, the banner and the "disconnect" calls that result. A test puts the host's
 * next answer in `state`, selects a tracker, and then either pulls that answer with synchronize()
 * or pushes a map with receive(). Stopping a link goes on in the background, so the tests await
 * stopsDone() before they compare `disconnected`. Replies pass through a coroutine with a short
 * wait, which lets a test slip a newer snapshot in before an older answer.
 */
#include "app/tracker_bluetooth/ruptela_connection_banner.h"
#include "app/tracker_bluetooth/ruptela_session.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kOwner = QStringLiteral("account-1");
const QString kImei = QStringLiteral("356307042441013");
const QString kSession = QStringLiteral("link-1");

// The IMEI here is the one that reported maps are matched against. Outputs are still read for this
// target although canControlOutputs is false, as the outputsKeepOnlyValidEntries case shows.
RuptelaTarget target()
{
    return {.owner = kOwner,
            .assetId = QStringLiteral("42"),
            .label = QStringLiteral("Truck 42"),
            .imei = kImei,
            .canReadTracker = true,
            .canControlOutputs = false};
}

// The session id and state are inserted last and replace the same keys in `extra`. A map about
// another link therefore has to be written out by hand, as the "link-0" and "link-9" cases do.
QVariantMap stateMap(const QString &state, QVariantMap extra = {})
{
    extra.insert(QStringLiteral("sessionId"), kSession);
    extra.insert(QStringLiteral("state"), state);
    return extra;
}

// The host's "corvessen/ruptela_ble" as the test wants it: "getState"
// answers `state` (or fails when none), "disconnect" is recorded.
class RuptelaSessionTest : public testing::Test
{
protected:
    // Must be called by the test itself; without it the channel has no handler, which
    // aHostThatDoesNotAnswerLosesTheLinkWithItsMessage relies on.
    void answer()
    {
        // The lambda is not a coroutine itself. It hands `this` and the call to a static one,
        // whose frame keeps its own copies of the parameters; captures of a lambda coroutine would
        // be read through the closure after the wait, when it may be gone.
        host.setMethodCallHandler(
            [this](MethodCall call) { return respond(this, std::move(call)); });
    }

    static QCoro::Task<QVariant> respond(RuptelaSessionTest *test, MethodCall call)
    {
        // Noted before the wait and before a possible throw, so a call that fails is listed too.
        test->calls.append(call.method);
        if (call.method == u"disconnect") {
            test->disconnected.append(
                call.arguments.toMap().value(QStringLiteral("sessionId")).toString());
            co_return QVariant();
        }
        // The hook is emptied before it runs, so it fires for one call only. It runs while
        // getState is still unanswered, which makes whatever it pushes newer than the coming
        // reply.
        if (test->duringGetState)
            std::exchange(test->duringGetState, {})();
        // Suspends so that the reply arrives in a later turn of the event loop. `state` is read
        // after this wait, so its value at that moment counts.
        co_await QCoro::sleepFor(1ms);
        if (!test->state)
            throw PlatformException(QStringLiteral("unavailable"), QStringLiteral("No radio."));
        co_return *test->state;
    }

    // The owner comes first because a change of owner clears the selection; it also has to equal
    // the owner inside target().
    void selectTracker()
    {
        session.setOwner(kOwner);
        session.select(target(), kSession);
    }

    // Declared before `host`, which takes its address: members are built in this order and
    // destroyed in reverse, so the engine outlives the channel.
    UiEngine engine;
    MethodChannel host {NativeRuptelaTransport::kChannelName, MethodChannel::Side::Host, &engine};
    RuptelaSession session;
    // Without a value getState throws; with one, the variant is returned as it is, even when it
    // holds no map.
    std::optional<QVariant> state;
    std::function<void()> duringGetState;
    QStringList calls;
    QStringList disconnected;
};

TEST_F(RuptelaSessionTest, withoutASelectionNothingIsShownAndTheHostIsNeverAsked)
{
    // Installed although no call is expected, so that a stray one would show up in `calls`.
    answer();
    int notifications = 0;
    session.addListener(&session, [&notifications] { ++notifications; });
    RuptelaConnectionBanner banner(&session, {}, new QLabel(QStringLiteral("Route")));
    banner.resize(400, 300);
    banner.show();

    awaitTask(session.synchronize());
    session.setOwner(std::nullopt);
    awaitTask(session.stopsDone());

    EXPECT_FALSE(banner.bar()->isVisible());
    // A top of 0 shows that the hidden bar takes no room from the child.
    EXPECT_EQ(banner.child()->geometry().top(), 0);
    EXPECT_EQ(session.snapshot(), RuptelaSnapshot {});
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(RuptelaSessionTest, showsTheStateTheHostReports)
{
    answer();
    bool tapped = false;
    RuptelaConnectionBanner banner(
        &session, [&tapped] { tapped = true; }, new QLabel(QStringLiteral("Route")));
    banner.resize(420, 200);
    banner.show();
    selectTracker();
    // Set before synchronize(), since the handler reads it while answering. The characteristics
    // list mixes a text with the number 3, and only the text reaches the snapshot.
    state = stateMap(QStringLiteral("connected"),
                     {{QStringLiteral("imei"), kImei},
                      {QStringLiteral("model"), QStringLiteral("FM-Eco4")},
                      {QStringLiteral("observedAt"), qint64(1'700'000'000'000)},
                      {QStringLiteral("characteristics"), QVariantList {QStringLiteral("a"), 3}}});

    awaitTask(session.synchronize());

    const RuptelaSnapshot &shown = session.snapshot();
    EXPECT_EQ(shown.state, RuptelaConnectionState::connected);
    EXPECT_EQ(shown.model, QStringLiteral("FM-Eco4"));
    EXPECT_EQ(shown.observedAt, QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    EXPECT_EQ(shown.characteristics, QStringList {QStringLiteral("a")});
    EXPECT_TRUE(banner.bar()->isVisible());
    EXPECT_GT(banner.child()->geometry().top(), 0);
    EXPECT_EQ(ruptelaBannerStateText(shown.state), QStringLiteral("Bluetooth connected"));
    saveScreenshot(&banner, QStringLiteral("ruptela_banner_connected"));
    EXPECT_EQ(calls, QStringList {QStringLiteral("getState")});
}

// A case with linkStays false expects both that the session id is forgotten and that the host gets
// exactly one "disconnect" for it.
struct ReceivedCase
{
    // Also becomes the test's suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char *name;
    QVariantMap map;
    RuptelaConnectionState state;
    std::optional<QString> message;
    QMap<int, int> outputs;
    bool linkStays;
};

class RuptelaReceiveTest : public RuptelaSessionTest,
                           public testing::WithParamInterface<ReceivedCase>
{
};

TEST_P(RuptelaReceiveTest, readsOrDropsTheLink)
{
    answer();
    selectTracker();
    // Enters the map directly, as a report pushed by the host, without a getState call.
    session.receive(GetParam().map);
    awaitTask(session.stopsDone());

    EXPECT_EQ(session.snapshot().state, GetParam().state);
    EXPECT_EQ(session.snapshot().message, GetParam().message);
    EXPECT_EQ(session.snapshot().outputs, GetParam().outputs);
    EXPECT_EQ(session.nativeSessionId().has_value(), GetParam().linkStays);
    EXPECT_EQ(disconnected, GetParam().linkStays ? QStringList() : QStringList {kSession});
}

// Of the four outputs only 1 with value 1 is kept; key 5, value 2 and key x are dropped without
// costing the link. A scanning report needs no IMEI, but a connected one without it, or a
// connecting one with another, gives the error state. Unreadable maps give disconnected instead.
// The late time is one millisecond over 100,000,000 days of 86,400,000 ms. The link id is checked
// before the rest: "link-0" changes nothing, though it says connected and lacks an IMEI.
INSTANTIATE_TEST_SUITE_P(
    Maps, RuptelaReceiveTest,
    testing::Values(
        ReceivedCase {"outputsKeepOnlyValidEntries",
                      stateMap(QStringLiteral("scanning"),
                               {{QStringLiteral("outputs"),
                                 QVariantMap {{QStringLiteral("1"), 1},
                                              {QStringLiteral("5"), 1},
                                              {QStringLiteral("2"), 2},
                                              {QStringLiteral("x"), 0}}},
                                {QStringLiteral("observedAt"), 0}}),
                      RuptelaConnectionState::scanning,
                      std::nullopt,
                      {{1, 1}},
                      true},
        ReceivedCase {"connectedWithoutImeiIsAnotherTracker",
                      stateMap(QStringLiteral("connected")),
                      RuptelaConnectionState::error,
                      QStringLiteral("The connected tracker does not match the selected asset."),
                      {},
                      false},
        ReceivedCase {"anyOtherImeiIsAnotherTracker",
                      stateMap(QStringLiteral("connecting"),
                               {{QStringLiteral("imei"), QStringLiteral("356307042441099")}}),
                      RuptelaConnectionState::error,
                      QStringLiteral("The connected tracker does not match the selected asset."),
                      {},
                      false},
        ReceivedCase {"unknownState",
                      stateMap(QStringLiteral("sleeping")),
                      RuptelaConnectionState::disconnected,
                      QStringLiteral("Could not read Bluetooth status. Reconnect to refresh it."),
                      {},
                      false},
        ReceivedCase {"timeBeyondTheLastDate",
                      stateMap(QStringLiteral("scanning"),
                               {{QStringLiteral("observedAt"), qint64(8'640'000'000'000'001)}}),
                      RuptelaConnectionState::disconnected,
                      QStringLiteral("Could not read Bluetooth status. Reconnect to refresh it."),
                      {},
                      false},
        ReceivedCase {"anOlderLinkIsIgnored",
                      {{QStringLiteral("sessionId"), QStringLiteral("link-0")},
                       {QStringLiteral("state"), QStringLiteral("connected")}},
                      RuptelaConnectionState::disconnected,
                      std::nullopt,
                      {},
                      true}),
    [](const auto &info) { return std::string(info.param.name); });

struct SynchronizeCase
{
    const char *name;
    std::optional<QVariant> reply;
    QString message;
};

class RuptelaSynchronizeTest : public RuptelaSessionTest,
                               public testing::WithParamInterface<SynchronizeCase>
{
};

TEST_P(RuptelaSynchronizeTest, losesTheLink)
{
    answer();
    selectTracker();
    state = GetParam().reply;
    awaitTask(session.synchronize());
    awaitTask(session.stopsDone());
    EXPECT_EQ(session.snapshot().state, RuptelaConnectionState::disconnected);
    EXPECT_EQ(session.snapshot().message, GetParam().message);
    EXPECT_EQ(disconnected, QStringList {kSession});
}

// An answer about "link-9" ends the link here, whereas receive() ignores a pushed map with a
// foreign id. A failed call and a wrong answer are told apart by their messages.
INSTANTIATE_TEST_SUITE_P(
    Replies, RuptelaSynchronizeTest,
    testing::Values(
        SynchronizeCase {
            "hostFails", std::nullopt,
            QStringLiteral("Bluetooth status is unavailable. Reconnect to refresh it.")},
        SynchronizeCase {
            "anotherLink",
            QVariantMap {{QStringLiteral("sessionId"), QStringLiteral("link-9")},
                         {QStringLiteral("state"), QStringLiteral("connected")}},
            QStringLiteral("Bluetooth disconnected. Reconnect to the selected asset.")},
        SynchronizeCase {
            "notAMap", QVariant(QStringLiteral("connected")),
            QStringLiteral("Bluetooth disconnected. Reconnect to the selected asset.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RuptelaSessionTest, aHostThatDoesNotAnswerLosesTheLinkWithItsMessage)
{
    // No handler at all: this host.
    selectTracker();
    awaitTask(session.synchronize());
    EXPECT_EQ(session.snapshot().message,
              QStringLiteral("Bluetooth status is unavailable. Reconnect to refresh it."));
    // With no handler there is no record of "disconnect", so only the forgotten id can be checked.
    EXPECT_FALSE(session.nativeSessionId().has_value());
}

TEST_F(RuptelaSessionTest, aFailureAfterANewerSnapshotKeepsTheLink)
{
    answer();
    selectTracker();
    state.reset();
    // The pushed map carries the matching IMEI and is accepted; then getState throws because
    // `state` is empty. That failure belongs to a request older than the snapshot and must not
    // undo it.
    duringGetState = [this] {
        session.receive(stateMap(QStringLiteral("discovering"), {{QStringLiteral("imei"), kImei}}));
    };
    awaitTask(session.synchronize());
    EXPECT_EQ(session.snapshot().state, RuptelaConnectionState::discovering);
    EXPECT_EQ(session.nativeSessionId(), kSession);
}

TEST_F(RuptelaSessionTest, aChangedOwnerOrTargetEndsTheLink)
{
    answer();
    selectTracker();
    int notifications = 0;
    // Added after selectTracker(), so the first selection is not counted. Setting the same owner
    // again must stay silent.
    session.addListener(&session, [&notifications] { ++notifications; });
    session.setOwner(kOwner);
    EXPECT_EQ(notifications, 0);

    // The platform now sees another tracker on the asset.
    session.setAccessCheck([](RuptelaTarget checked) -> QCoro::Task<RuptelaTarget> {
        // Edits the coroutine's own copy. The IMEI now ends in 099 instead of 013, so the check
        // fails before the host is asked, which the missing getState confirms.
        checked.imei = QStringLiteral("356307042441099");
        co_return checked;
    });
    awaitTask(session.synchronize());
    EXPECT_EQ(session.snapshot().message,
              QStringLiteral("This asset or its tracker changed. Select the asset again."));
    // A failed check ends the link but keeps the target; a different owner, below, clears both
    // target and snapshot.
    EXPECT_TRUE(session.target().has_value());
    EXPECT_FALSE(calls.contains(QStringLiteral("getState")));

    session.select(target(), QStringLiteral("link-2"));
    session.setOwner(QStringLiteral("account-2"));
    awaitTask(session.stopsDone());
    EXPECT_FALSE(session.target().has_value());
    EXPECT_EQ(session.snapshot(), RuptelaSnapshot {});
    EXPECT_EQ(disconnected, (QStringList {kSession, QStringLiteral("link-2")}));
    // Three in total over the failed check, the new selection and the other owner.
    EXPECT_EQ(notifications, 3);
}

} // namespace
