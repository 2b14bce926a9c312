// Device alerts against a host channel the test plays: the binding the host
// is told of, opened notifications taken once each, incoming ones reported,
// and the enrolment and test-push answers for what the host describes.
#include "app/native_hub/native_device_alerts.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "tests/support/async.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Plays the host end of the method channel while NativeDeviceAlerts runs as the app end on the
// same engine. Calls from the app land in a list and are answered from fields a test sets
// beforehand; calls to the app go through open() or invokeMethod, and their effect shows in the
// signals and the enrolment value. An account has to be bound before notifications count, and time
// moves when a test advances the clock field. The last test leaves the channel out and checks the
// order of reasons on enrolment values alone.
const QUrl kOrigin(u"https://fleet.example"_s);

// A session callback with no session to give. The co_return makes it a coroutine, as LiveMapApi
// expects, though it waits for nothing.
QCoro::Task<std::optional<QString>> noSession()
{
    co_return std::nullopt;
}

// The defaults match the account that bind() binds, so a test changes just the part whose refusal
// it wants to see.
QVariantMap payload(const QString &eventId, qint64 user = 7,
                    const QString &origin = kOrigin.toString(),
                    const QString &kind = u"native_inbox"_s)
{
    return {{u"kind"_s, kind},
            {u"event_id"_s, eventId},
            {u"website_user_id"_s, user},
            {u"origin"_s, origin}};
}

// A host with push, whose device details are awkward on purpose: the name has a line break and the
// version is 90 characters long. The enrolment must replace the first and shorten the second.
QVariantMap macStatus(const QString &permission)
{
    return {{u"platform"_s, u"macos"_s},
            {u"available"_s, true},
            {u"permission_status"_s, permission},
            {u"payload_version"_s, u"3"_s},
            {u"device_name"_s, u"Ada's Mac\nmini"_s},
            {u"os_version"_s, QString(90, u'9')}};
}

// The host side of the channel: it records what the app tells it and
// answers the status and the initial notification it is given.
class NativeDeviceAlertsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.setMethodCallHandler([this](MethodCall call) { return answer(this, call); });
    }

    // Static, with the fixture passed as a parameter: a coroutine copies its parameters into its
    // frame, whereas the captures of a lambda coroutine live in the lambda object and can be gone
    // when it resumes.
    static QCoro::Task<QVariant> answer(NativeDeviceAlertsTest *test, MethodCall call)
    {
        test->calls.append(call);
        if (call.method == u"status")
            co_return test->status;
        // The exchange empties the field, so the notification that launched the app is handed over
        // a single time, even if it is asked for again.
        if (call.method == u"getInitialNotification")
            co_return std::exchange(test->initial, QVariant());
        // setAccount and clearAccount end up here. They are recorded above, and an empty answer is
        // enough for them.
        co_return QVariant();
    }

    QStringList methods() const
    {
        QStringList names;
        for (const MethodCall &call : calls)
            names.append(call.method);
        return names;
    }

    // The scope and the hub client are made for the same user and origin, as bindAccount refuses a
    // pair that differs.
    void bind(qint64 user = 7)
    {
        awaitTask(alerts.bindAccount(*AccountScope::make(kOrigin, user, kOrigin),
                                     NativeHubApi(platform, QString::number(user))));
    }

    // Sent from the host to the app. Awaiting the answer means the app's handler is done when a
    // test looks at the signals.
    void open(const QVariantMap &notification)
    {
        awaitTask(host.invokeMethod(u"notificationOpened"_s, notification));
    }

    // The order of these members matters: the channel and the alerts hold a pointer to the engine,
    // so it is built first and destroyed last.
    UiEngine engine;
    MethodChannel host {NativeDeviceAlerts::kChannelName, MethodChannel::Side::Host, &engine};
    QList<MethodCall> calls;
    // By default a computer without push, so binding yields no enrolment until a test sets another
    // status.
    QVariant status = QVariantMap {{u"platform"_s, u"linux"_s},
                                   {u"available"_s, false},
                                   {u"permission_status"_s, u"unsupported"_s}};
    QVariant initial;
    // A clock that moves when a test adds to it, which makes the one-second window exact to the
    // millisecond.
    std::chrono::steady_clock::time_point now {};
    LiveMapApi platform {kOrigin, &noSession};
    NativeDeviceAlerts alerts {&engine, [this] { return now; }};
};

} // namespace

TEST_F(NativeDeviceAlertsTest, bindingTellsTheHostAndTakesTheNotificationThatOpenedTheApp)
{
    // Both this and the spy have to be in place before bind(), because binding asks for the
    // initial notification and emits opened while it runs.
    initial = payload(u"41"_s);
    QSignalSpy opened(&alerts, &NativeDeviceAlerts::opened);
    bind();
    // The account goes to the host before anything is asked of it, and the status comes last.
    EXPECT_EQ(methods(), (QStringList {u"setAccount"_s, u"getInitialNotification"_s, u"status"_s}));
    EXPECT_EQ(calls.first().arguments.toMap(),
              (QVariantMap {{u"websiteUserId"_s, qint64(7)}, {u"origin"_s, kOrigin.toString()}}));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().first().value<NativeNotificationTarget>().inboxItemId(), u"41"_s);
    EXPECT_FALSE(alerts.enrollment().value()) << "a computer without push has no enrolment";
    EXPECT_FALSE(alerts.busy().value());

    // The same account and client again: nothing more is asked.
    bind();
    // Still the three calls of the first binding.
    EXPECT_EQ(calls.size(), 3);

    alerts.clearAccount();
    // clearAccount() returns nothing to await, so the test waits until the host has seen the call.
    ASSERT_TRUE(awaitCondition([&] { return methods().endsWith(u"clearAccount"_s); }));
    open(payload(u"42"_s));
    EXPECT_EQ(opened.size(), 1) << "nothing opens without an account";
}

TEST_F(NativeDeviceAlertsTest, aClientOfAnotherUserOrOriginIsRefused)
{
    LiveMapApi elsewhere(QUrl(u"https://other.example"_s), &noSession);
    const AccountScope account = *AccountScope::make(kOrigin, 7, kOrigin);
    // One pair has the right origin with user 8, the other the right user with another origin.
    // Either difference alone must be refused.
    for (const auto &[api, user] : {std::pair(&platform, u"8"_s), std::pair(&elsewhere, u"7"_s)}) {
        try {
            awaitTask(alerts.bindAccount(account, NativeHubApi(*api, user)));
            ADD_FAILURE() << "bound a client of " << user.toStdString();
        } catch (const LiveMapStateException &error) {
            EXPECT_EQ(error.message(), u"Notification account does not match its verified API.");
        }
    }
    // The check comes before any channel call, so the host never hears of a refused account.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(NativeDeviceAlertsTest, anOpenedNotificationCountsOnceWithinASecondAndOnlyForTheAccount)
{
    bind();
    QStringList keys;
    QObject::connect(
        &alerts, &NativeDeviceAlerts::opened, &alerts,
        [&](const NativeNotificationTarget &target) { keys.append(target.deliveryKey()); });
    open(payload(u"1"_s));
    open(payload(u"1"_s));
    // The repeats at 0 ms and 999 ms are dropped, and the one at 1000 ms opens. The window
    // therefore runs from the opening that was taken: had the repeat at 999 ms restarted it, the
    // last one would be dropped too.
    now += 999ms;
    open(payload(u"1"_s));
    EXPECT_EQ(keys, QStringList {u"native_inbox:1"_s});
    now += 1ms;
    open(payload(u"1"_s));
    EXPECT_EQ(keys.size(), 2) << "a second after, it opens again";

    // Another user, another origin: nothing.
    open(payload(u"2"_s, 8));
    open(payload(u"2"_s, 7, u"https://other.example"_s));
    EXPECT_EQ(keys.size(), 2);

    // Only the last 64 openings are remembered.
    now += 2s;
    // Sends 65 new ids, 100 to 164, with the clock standing still, so none can expire. The memory
    // of 64 then holds 101 to 164, and 100 has dropped out.
    for (int id = 100; id < 100 + NativeDeviceAlerts::kOpenedMemory + 1; ++id)
        open(payload(QString::number(id)));
    ASSERT_EQ(keys.size(), 2 + 65);
    // Still remembered, so it is ignored. An ignored repeat adds no entry and pushes nothing else
    // out.
    open(payload(u"101"_s));
    EXPECT_EQ(keys.size(), 2 + 65);
    open(payload(u"100"_s));
    EXPECT_EQ(keys.size(), 2 + 66) << "the oldest was forgotten";
}

TEST_F(NativeDeviceAlertsTest, anIncomingNotificationOfTheAccountIsReported)
{
    bind();
    QSignalSpy changed(&alerts, &NativeDeviceAlerts::inboxChanged);
    // A summary is reported as well as an inbox item. The next call names user 9 and is not.
    awaitTask(host.invokeMethod(u"inboxChanged"_s,
                                payload(u"5"_s, 7, kOrigin.toString(), u"native_summary"_s)));
    awaitTask(host.invokeMethod(u"inboxChanged"_s, payload(u"6"_s, 9)));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.first().first().value<NativeNotificationTarget>().kind, u"native_summary");
}

TEST_F(NativeDeviceAlertsTest, aTestPushAnswersWithWhyItCannotBeSent)
{
    // Without an account there is nothing to test against, so this reason comes before any about
    // the device.
    EXPECT_EQ(awaitTask(alerts.testPush()),
              u"Sign in to your own account before testing push notifications.");
    bind();
    EXPECT_EQ(awaitTask(alerts.testPush()), u"Open Device alerts to finish setup before testing.")
        << "this computer's host has no push service";

    // A host with push, where notifications are switched off.
    status = macStatus(u"denied"_s);
    // A changed status is seen after the enrolment is refreshed; setting the field alone changes
    // nothing in the app.
    awaitTask(alerts.refreshEnrollment());
    const std::optional<DeviceAlertEnrollment> &enrollment = alerts.enrollment().value();
    ASSERT_TRUE(enrollment);
    // The namespace joins origin and user id, so two accounts on one device stay apart.
    EXPECT_EQ(enrollment->accountNamespace(), u"https://fleet.example|7");
    EXPECT_TRUE(enrollment->needsSettings());
    EXPECT_EQ(enrollment->deviceName(), u"This device") << "a name with a line break is left out";
    // The 90 nines are cut to 80, not thrown away as the name is.
    EXPECT_EQ(enrollment->metadata().value(u"os_version"_s).size(), 80);
    EXPECT_EQ(awaitTask(alerts.testPush()),
              u"Allow notifications in device settings before testing.");
    // With permission granted the next reason shows: refused permission had hidden the missing
    // registration.
    status = macStatus(u"granted"_s);
    awaitTask(alerts.refreshEnrollment());
    EXPECT_EQ(awaitTask(alerts.testPush()), u"Open Device alerts to finish setup before testing.")
        << "the platform holds no registration of this device";
}

TEST(DeviceAlertEnrollmentTest, theFirstReasonAgainstATestPushIsGiven)
{
    const QMap<QString, QString> granted {{u"permission_status"_s, u"granted"_s},
                                          {u"payload_version"_s, u"3"_s}};
    // The fields not set here keep their defaults, and those must pass too, since the "ready" case
    // expects no reason.
    const NativePushDeviceRecord ready {.alertsEnabled = true,
                                        .active = true,
                                        .serverConfigured = true,
                                        .pushRegistered = true,
                                        .signedIn = true};
    // Copies the ready record and applies one change, so a reason that comes back belongs to that
    // change.
    const auto with = [&](auto change) {
        NativePushDeviceRecord record = ready;
        change(record);
        return DeviceAlertEnrollment(u"ns"_s, granted, true, false, record);
    };
    // The payload version stays current, so the permission alone decides the outcome.
    const auto permitted = [](const QString &permission) {
        return QMap<QString, QString> {{u"permission_status"_s, permission},
                                       {u"payload_version"_s, u"3"_s}};
    };
    // The third constructor argument says whether this build has push at all. Some rows have two
    // faults on purpose: "restricted" also lacks a record, yet must give the permission reason,
    // which fixes the order of the checks. Provisional permission is enough for a test, and a
    // canTest that the server left unreported does not prevent one.
    const struct
    {
        const char *name;
        DeviceAlertEnrollment enrollment;
        // Empty when a test push can be sent.
        std::optional<QString> reason;
    } cases[] = {
        {"ready", DeviceAlertEnrollment(u"ns"_s, granted, true, false, ready), std::nullopt},
        {"not in this build", DeviceAlertEnrollment(u"ns"_s, granted, false, false, ready),
         u"Push testing is unavailable in this app build."_s},
        {"an older payload",
         DeviceAlertEnrollment(u"ns"_s, {{u"permission_status"_s, u"granted"_s}}, true, false,
                               ready),
         u"Update this app to test push notifications on this device."_s},
        {"restricted", DeviceAlertEnrollment(u"ns"_s, permitted(u"restricted"_s), true, false),
         u"Allow notifications in device settings before testing."_s},
        {"not yet asked",
         DeviceAlertEnrollment(u"ns"_s, permitted(u"notDetermined"_s), true, false),
         u"Enable device alerts before sending a test."_s},
        {"provisional",
         DeviceAlertEnrollment(u"ns"_s, permitted(u"provisional"_s), true, false, ready),
         std::nullopt},
        {"off in My Account", with([](auto &r) { r.alertsEnabled = false; }),
         u"Device alerts are disabled in My Account. Enable them before testing."_s},
        {"no delivery", with([](auto &r) { r.serverConfigured = false; }),
         u"Push delivery still needs server configuration before it can be tested."_s},
        {"no test support", with([](auto &r) { r.testSupported = false; }),
         u"Push testing needs a server update. Your existing notifications are unchanged."_s},
        {"another payload on the server", with([](auto &r) { r.payloadVersion = u"2"_s; }),
         u"Push testing needs a server update. Your existing notifications are unchanged."_s},
        {"no record", DeviceAlertEnrollment(u"ns"_s, granted, true, false),
         u"Open Device alerts to finish setup before testing."_s},
        {"not registered", with([](auto &r) { r.pushRegistered = false; }),
         u"Open Device alerts to finish setup before testing."_s},
        {"cannot test", with([](auto &r) { r.canTest = false; }),
         u"Open Device alerts to refresh this device\u2019s setup before testing."_s},
        {"can test unreported", with([](auto &r) { r.canTest.reset(); }), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.enrollment.testPushUnavailableReason(), c.reason) << c.name;

    // With no metadata the permission reads as "unknown", which must not count as allowed.
    const DeviceAlertEnrollment bare(u"ns"_s, {}, false, false);
    EXPECT_EQ(bare.permission(), u"unknown");
    EXPECT_FALSE(bare.allowed());
    EXPECT_FALSE(bare.ready());
    EXPECT_TRUE(DeviceAlertEnrollment(u"ns"_s, granted, true, false, ready).ready());
}
