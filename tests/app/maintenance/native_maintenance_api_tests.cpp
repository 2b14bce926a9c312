/*
 * Runs NativeMaintenanceApi against a demo maintenance server and checks both what callers see and
 * what goes over the wire. Each test first sets knobs(), which choose the status, the delay or the
 * malformed reply for a route, then makes the call and reads the result or the exception. The
 * knobs also record the requests, so a test can prove that nothing was sent or that two tries
 * carried the same id. A knob acts on calls made after it is set, so its place in the test
 * matters.
 */
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <qcoro/qcorotimer.h>

namespace {

using namespace std::chrono_literals;

const QString kClient = demoMaintenanceClientId();

// Lists zeta ahead of notes, the reverse of the sorted order that the body check of the stalled
// write expects.
MaintenanceValue::Map notes(const QString &text)
{
    return {{QStringLiteral("zeta"), 1}, {QStringLiteral("notes"), text}};
}

// Text that does not parse as a JSON object gives an empty object, whose values all read as
// undefined.
QJsonObject bodyOf(const DemoRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

class NativeMaintenanceApiTest : public MaintenanceDemoTest
{
};

TEST_F(NativeMaintenanceApiTest, mapsStatusesByCallKind)
{
    // These words may reach the user only for 422 and 409. The other rows expect a text of the
    // client's own, although the server has this one to offer.
    knobs().errorText = QStringLiteral("Server words.");
    // The route decides the meaning as much as the status does. A 404 on list says the server is
    // too old, on detail that the record is gone. A 500 on list is a failed load, while on write
    // the outcome is unknown and the user is told to refresh first.
    const struct
    {
        QString route;
        int status;
        const char *message;
        // Expected serverUpdateRequired(); the next field is the expected conflict(). Session
        // expiry has no column because it must hold exactly when the status is 401.
        bool update;
        bool conflict;
    } cases[] = {
        {QStringLiteral("list"), 404, "A server update is required to use native maintenance.",
         true, false},
        {QStringLiteral("detail"), 404, "This maintenance record is no longer available.", false,
         false},
        {QStringLiteral("list"), 405, "A server update is required to use native maintenance.",
         true, false},
        {QStringLiteral("list"), 422, "Server words.", false, false},
        {QStringLiteral("detail"), 403, "You do not have permission for this maintenance action.",
         false, false},
        {QStringLiteral("detail"), 409, "Server words.", false, true},
        {QStringLiteral("list"), 500,
         "Could not load maintenance. Check your connection and try again.", false, false},
        {QStringLiteral("write"), 500,
         "The save could not be confirmed. Refresh the record before trying again.", false, false},
        {QStringLiteral("list"), 401, "Your session changed or expired. Reopen Maintenance.", false,
         false},
    };
    auto api = makeApi();
    // Comes before the first forced status, so the calls below start from a client that has
    // already bootstrapped.
    awaitTask(api->bootstrap(kClient));
    for (const auto &c : cases) {
        // Assigning the whole map drops the status of the previous row, so one route fails at a
        // time.
        knobs().status = {{c.route, c.status}};
        // The api and the route are parameters and not captures. A coroutine copies its parameters
        // into its frame, but captures stay in the lambda object, which is a temporary gone at the
        // end of this statement while the call may still be suspended.
        QCoro::Task<void> call = [](NativeMaintenanceApi *api, QString route) -> QCoro::Task<void> {
            if (route == u"list")
                co_await api->list(MaintenanceSection::orders, kClient, {}, {}, {}, {});
            else if (route == u"detail")
                co_await api->detail(MaintenanceSection::orders, QStringLiteral("1000"), kClient);
            else
                co_await api->mutate(MaintenanceSection::orders, QStringLiteral("save"), kClient,
                                     MaintenanceValue::map({}), QStringLiteral("1000"));
        }(api.get(), c.route);
        const MaintenanceException error = maintenanceFailure(std::move(call));
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message))
            << c.route.toStdString() << c.status;
        EXPECT_EQ(error.serverUpdateRequired(), c.update) << c.status;
        EXPECT_EQ(error.conflict(), c.conflict) << c.status;
        EXPECT_EQ(error.sessionExpired(), c.status == 401) << c.status;
        EXPECT_EQ(error.statusCode(), c.status);
    }
}

// A reply with a good status can still be refused for its contents. The bootstrap rows cover
// version, user and client, the list rows cover the items.
TEST_F(NativeMaintenanceApiTest, checksEveryEnvelope)
{
    const struct
    {
        DemoMaintenance::BadReply bad;
        const char *message;
        bool sessionExpired;
    } cases[] = {
        {DemoMaintenance::BadReply::version2,
         "A server update is required to use native maintenance.", false},
        {DemoMaintenance::BadReply::numericUserId, "Your account changed. Reopen Maintenance.",
         true},
        {DemoMaintenance::BadReply::wrongClient,
         "Your maintenance client changed. Reopen Maintenance.", false},
    };
    for (const auto &c : cases) {
        knobs().badRoute = QStringLiteral("bootstrap");
        knobs().badReply = c.bad;
        // The temporary api lives until the end of the full expression, so it outlasts the task
        // that maintenanceFailure waits for. A new one for each row keeps an earlier refusal from
        // affecting the next.
        const MaintenanceException error = maintenanceFailure(makeApi()->bootstrap(kClient));
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(error.sessionExpired(), c.sessionExpired);
    }
    // From here the malformed reply is for list. Too many items and duplicates both refuse the
    // page as a whole, with one message, instead of trimming it.
    knobs().badRoute = QStringLiteral("list");
    for (const auto bad :
         {DemoMaintenance::BadReply::tooManyItems, DemoMaintenance::BadReply::duplicates}) {
        knobs().badReply = bad;
        auto api = makeApi();
        EXPECT_EQ(
            maintenanceFailure(api->list(MaintenanceSection::rules, kClient, {}, {}, {}, {}))
                .message(),
            QStringLiteral("The server returned invalid maintenance data. Refresh and try again."));
    }
    knobs().badReply = DemoMaintenance::BadReply::none;
    // Asking for no client is valid, and the demo's reply then has to lead to kClient.
    const MaintenanceBootstrap chosen = awaitTask(makeApi()->bootstrap(std::nullopt));
    EXPECT_EQ(chosen.selectedClientId, kClient);
}

// The session is read through a pointer the test can write to, so its key can be swapped while a
// reply is outstanding. The call must then end like a 401, although no error status was set.
TEST_F(NativeMaintenanceApiTest, aSessionChangedDuringACallFailsIt)
{
    auto api = makeApi();
    awaitTask(api->bootstrap(kClient));
    knobs().stall = {{QStringLiteral("list"), 200ms}};
    QCoro::Task<MaintenancePage> list
        = api->list(MaintenanceSection::orders, kClient, {}, {}, {}, {});
    // The request has to be on its way before the key changes. Swapped earlier, the call would
    // simply start under the new session and the change would not fall inside it.
    awaitCondition([&] { return knobs().requestsOf(QStringLiteral("list")).size() == 1; });
    *session = demo().signIn(DemoPlatformFixture::kDemoManagerId).key;
    const MaintenanceException error = maintenanceFailure(std::move(list));
    EXPECT_TRUE(error.sessionExpired());
    EXPECT_EQ(error.message(),
              QStringLiteral("Your session changed or expired. Reopen Maintenance."));
}

TEST_F(NativeMaintenanceApiTest, refusesBadListArgumentsBeforeAnyRequest)
{
    auto api = makeApi();
    // Gives the refusal's text, or "ok" when list accepted the arguments, so a missing check shows
    // up as a plain mismatch. Other exceptions are not caught here and fail the test.
    const auto argumentError = [&](QString filter, MaintenanceQuery extra, QString search) {
        try {
            awaitTask(api->list(MaintenanceSection::rules, kClient, {}, filter, extra, search));
        } catch (const MaintenanceArgumentException &error) {
            return error.message();
        }
        return QStringLiteral("ok");
    };
    // One character past a round limit: 201 for the search and, below, 101 for the filter. Both
    // share one message.
    EXPECT_EQ(argumentError({}, {}, QString(201, u'a')),
              QStringLiteral("The maintenance search is too long."));
    EXPECT_EQ(argumentError(QString(101, u'a'), {}, {}),
              QStringLiteral("The maintenance search is too long."));
    // Here the key is what is refused: status is no filter of the rules section.
    EXPECT_EQ(argumentError({}, {{QStringLiteral("status"), QStringLiteral("active")}}, {}),
              QStringLiteral("Invalid maintenance filters."));
    // Not even a bootstrap was sent, so the arguments are checked before the client fetches
    // anything.
    EXPECT_TRUE(knobs().requests.isEmpty());
}

TEST_F(NativeMaintenanceApiTest, aStalledWriteRetriedReusesItsRequestIdAndActsOnce)
{
    // Built by hand for its 300ms timeout. The write below is stalled for 600ms, so the client
    // gives up while the server still goes on to apply it.
    auto api = std::make_unique<NativeMaintenanceApi>(platformClient(300ms), QStringLiteral("101"));
    const MaintenanceRecord before
        = awaitTask(api->detail(MaintenanceSection::orders, QStringLiteral("1000"), kClient));
    knobs().stall = {{QStringLiteral("write"), 600ms}};
    const MaintenanceException lost = maintenanceFailure(
        api->mutate(MaintenanceSection::orders, QStringLiteral("save"), kClient,
                    MaintenanceValue::map(notes(QStringLiteral("a"))), before.id, before.revision));
    EXPECT_EQ(
        lost.message(),
        QStringLiteral("The save could not be confirmed. Refresh the record before trying again."));
    // A write with an unknown outcome stays counted, which is what lets the same write find its
    // request id again.
    EXPECT_EQ(api->pendingWrites(), 1);
    // The server decides the first one after the client gave up on it.
    ASSERT_TRUE(awaitCondition([&] { return knobs().appliedWrites == 1; }));
    // Without this the retry would stall past the 300ms as well.
    knobs().stall.clear();
    // Same arguments as the first try, including the revision read before it. The server knows the
    // request id and replays its answer, so one write is applied and one replayed.
    const MaintenanceMutationResult saved = awaitTask(
        api->mutate(MaintenanceSection::orders, QStringLiteral("save"), kClient,
                    MaintenanceValue::map(notes(QStringLiteral("a"))), before.id, before.revision));
    EXPECT_EQ(saved.item.data[u"notes"], MaintenanceValue(QStringLiteral("a")));
    EXPECT_EQ(knobs().appliedWrites, 1);
    EXPECT_EQ(knobs().replayedWrites, 1);
    EXPECT_EQ(api->pendingWrites(), 0);
    const QList<DemoRequest> writes = knobs().requestsOf(QStringLiteral("write"));
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(bodyOf(writes.at(0)).value("request_id"), bodyOf(writes.at(1)).value("request_id"));
    // Keys in their fixed order, data keys sorted whatever the caller built.
    EXPECT_TRUE(writes.at(0).body.startsWith(
        R"({"action":"save","data":{"notes":"a","zeta":1},"revision":"r1","request_id":")"))
        << writes.at(0).body.constData();
}

// The counterpart of the stalled write: a 422 is a definite answer, so nothing stays pending and
// the id is not used again.
TEST_F(NativeMaintenanceApiTest, aDecidedWriteGetsANewIdNextTime)
{
    auto api = makeApi();
    knobs().status = {{QStringLiteral("write"), 422}};
    // Both tries send identical arguments, so a different id can only come from the first one
    // having been decided.
    const auto write = [&] {
        return api->mutate(MaintenanceSection::orders, QStringLiteral("save"), kClient,
                           MaintenanceValue::map(notes(QStringLiteral("b"))),
                           QStringLiteral("1001"), QStringLiteral("r1"));
    };
    EXPECT_EQ(maintenanceFailure(write()).message(),
              QStringLiteral("Check the maintenance details and try again."));
    EXPECT_EQ(api->pendingWrites(), 0);
    knobs().status.clear();
    awaitTask(write());
    const QList<DemoRequest> writes = knobs().requestsOf(QStringLiteral("write"));
    ASSERT_EQ(writes.size(), 2);
    EXPECT_NE(bodyOf(writes.at(0)).value("request_id"), bodyOf(writes.at(1)).value("request_id"));
    // A write with no token yet fetched one bootstrap, and only one.
    EXPECT_EQ(knobs().requestsOf(QStringLiteral("bootstrap")).size(), 1);
}
