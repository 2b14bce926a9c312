/*
 * Checks the notification rules on their own, then a NativeNotificationsHost through the library
 * end of its channel, then delivery to a fake notification server on the session bus. Two facts
 * decide what the host does: the account in QSettings, which survives a restart, and the binding
 * made by setAccount, which does not. A stored account is enough to show a notification, while
 * telling the library needs the binding. Notifications enter through receiveRemoteNotification(),
 * go over D-Bus to the server, and are reported as channel calls collected in sent.
 */
#include "host/notifications/native_notifications_host.h"
#include "host/notifications/notification_rules.h"
#include "host/updater/bundle_information.h"
#include "tests/host/services/fake_notification_server.h"
#include "tests/support/async.h"
#include "toolkit/engine/method_channel.h"

#include <gtest/gtest.h>
#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

// The two reasons tell a host without a push service from one whose library has not bound an
// account yet.
const QString kNoPushService = QStringLiteral(
    "Device alerts need a push service, which Linux builds do not have. Your inbox remains "
    "available.");
const QString kNotSignedIn = QStringLiteral("Sign in to your own account first.");
const QString kOrigin = QStringLiteral("https://app.corvessen.example");
const QString kOtherOrigin = QStringLiteral("https://other.corvessen.example");

// Both values are variants so that tests can also pass a missing or mistyped id and origin.
QVariantMap accountArguments(const QVariant &websiteUserId, const QVariant &origin = kOrigin)
{
    return {{QStringLiteral("websiteUserId"), websiteUserId}, {QStringLiteral("origin"), origin}};
}

// Shaped like a push message: event_id is a number here but a text in payload(), and the aps texts
// are what the desktop shows as title and body.
QVariantMap userInfo(const QString &userId, const QString &origin = kOrigin,
                     const QString &kind = QStringLiteral("native_inbox"))
{
    return {
        {QStringLiteral("kind"), kind},
        {QStringLiteral("event_id"), 9001},
        {QStringLiteral("website_user_id"), userId},
        {QStringLiteral("origin"), origin},
        {QStringLiteral("aps"),
         QVariantMap {{QStringLiteral("alert"),
                       QVariantMap {{QStringLiteral("title"), QStringLiteral("Harsh braking")},
                                    {QStringLiteral("body"), QStringLiteral("Truck 12")}}}}},
    };
}

// The texts that should reach the library for a userInfo() with the same user and origin.
QVariantMap payload(const QString &userId, const QString &origin = kOrigin)
{
    return {
        {QStringLiteral("kind"), QStringLiteral("native_inbox")},
        {QStringLiteral("event_id"), QStringLiteral("9001")},
        {QStringLiteral("website_user_id"), userId},
        {QStringLiteral("origin"), origin},
    };
}

QString accountKey()
{
    return QString::fromLatin1(NativeNotificationsHost::kAccountKey);
}

// The library's end of the channel over a host made fresh for each test,
// with the calls the host sends recorded.
class NotificationsChannelTest : public ::testing::Test
{
protected:
    // Runs before the first host is made, so an account left in the settings by an earlier run is
    // not loaded.
    void SetUp() override
    {
        QSettings().remove(accountKey());
        library.setMethodCallHandler([this](MethodCall call) { return record(std::move(call)); });
    }
    void TearDown() override { QSettings().remove(accountKey()); }

    // Makes the host on first use. The development origin counts on that call alone; later calls
    // return the host as it is, so a test that needs the origin passes it before anything else
    // touches the host.
    NativeNotificationsHost &host(std::optional<QString> localDevelopmentOrigin = std::nullopt)
    {
        if (!m_host) {
            m_host = std::make_unique<NativeNotificationsHost>(std::move(localDevelopmentOrigin));
            m_host->attach(engine);
        }
        return *m_host;
    }

    // Makes the host first if there is none, so that the channel has someone to answer it.
    QVariant call(const QString &method, const QVariant &arguments = {})
    {
        host();
        return awaitTask(library.invokeMethod(method, arguments));
    }

    // The error code a call fails with; empty when it succeeds.
    QString errorOf(const QString &method, const QVariant &arguments)
    {
        // The message is checked along with the code, so the helper suits calls refused for their
        // account. A MissingPluginException is not caught here and fails the test.
        try {
            call(method, arguments);
        } catch (const PlatformException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid notification account."));
            return error.code();
        }
        return {};
    }

    // Destroys the host and with it the binding. The next host() call makes another, which finds
    // the stored account in QSettings.
    void restart() { m_host.reset(); }

    QCoro::Task<QVariant> record(MethodCall call)
    {
        sent.append(std::move(call));
        co_return QVariant();
    }

    UiEngine engine;
    MethodChannel library {QString::fromLatin1(NativeNotificationsHost::kChannelName),
                           MethodChannel::Side::Library, &engine};
    QList<MethodCall> sent;

private:
    // Declared after the engine and the library end, so it is destroyed before them.
    std::unique_ptr<NativeNotificationsHost> m_host;
};

} // namespace

TEST(NotificationRulesTest, identifiersArePositiveDecimalsThatFitThirtyOneBits)
{
    // The largest allowed value is 2^31 - 1, or 2147483647; one more is refused. 7.0 is whole and
    // becomes 7, while 12.5 is not. Texts must already be in plain form, so 007, +5 and a leading
    // space fail, and true is refused although it would convert to 1.
    const QList<std::pair<QVariant, std::optional<QString>>> cases {
        {QVariant(qint64(2147483647)), QStringLiteral("2147483647")},
        {QVariant(QStringLiteral("42")), QStringLiteral("42")},
        {QVariant(7.0), QStringLiteral("7")},
        {QVariant(qint64(2147483648)), std::nullopt},
        {QVariant(qint64(0)), std::nullopt},
        {QVariant(QStringLiteral("007")), std::nullopt},
        {QVariant(qint64(-5)), std::nullopt},
        {QVariant(12.5), std::nullopt},
        {QVariant(QStringLiteral("+5")), std::nullopt},
        {QVariant(QStringLiteral(" 5")), std::nullopt},
        {QVariant(QStringLiteral("99999999999")), std::nullopt},
        {QVariant(true), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(normalizedIdentifier(value), expected) << value.toString().toStdString();
}

TEST(NotificationRulesTest, payloadKeepsExactlyItsFourKeysAsTexts)
{
    QVariantMap info = userInfo(QStringLiteral("101"));
    // A numeric user id must come out as text, just as the number 9001 does for event_id. The aps
    // entry is absent from the expected payload.
    info.insert(QStringLiteral("website_user_id"), 101);
    EXPECT_EQ(notificationPayload(info, std::nullopt), payload(QStringLiteral("101")));

    // Each row overwrites one key of a valid message, so that key alone explains the refusal. A
    // trailing slash is enough to spoil the origin.
    const QList<std::pair<QString, QVariant>> spoilers {
        {QStringLiteral("kind"), QStringLiteral("native_other")},
        {QStringLiteral("kind"), QVariant()},
        {QStringLiteral("event_id"), QStringLiteral("0")},
        {QStringLiteral("website_user_id"), QVariant()},
        {QStringLiteral("origin"), QStringLiteral("https://app.corvessen.example/")},
        {QStringLiteral("origin"), 5},
    };
    for (const auto &[key, value] : spoilers) {
        QVariantMap spoiled = userInfo(QStringLiteral("101"));
        spoiled.insert(key, value);
        EXPECT_FALSE(notificationPayload(spoiled, std::nullopt)) << key.toStdString();
    }
}

TEST(NotificationRulesTest, deviceTextsLoseControlAndFormatCharactersAndAreCutByScalars)
{
    // The zero-width space, tab and newline are removed and not replaced by blanks, so the words
    // close up.
    EXPECT_EQ(cleanDeviceText(QStringLiteral("Ann\u200Bs\tPC\n"), 120), QStringLiteral("AnnsPC"));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x9A"); // one scalar, two UTF-16 units
    // A limit of 3 keeps three whole emoji, which are six UTF-16 units. Counting units would cut
    // the second emoji in half.
    EXPECT_EQ(cleanDeviceText(emoji.repeated(5), 3), emoji.repeated(3));
}

TEST_F(NotificationsChannelTest, statusReportsPushUnavailableWithoutAToken)
{
    const QVariantMap status = call(QStringLiteral("status")).toMap();

    EXPECT_EQ(status.value(QStringLiteral("platform")), QStringLiteral("linux"));
    EXPECT_FALSE(status.contains(QStringLiteral("provider"))) << "this host has no push service";
    EXPECT_EQ(status.value(QStringLiteral("environment")), QStringLiteral("production"));
    EXPECT_EQ(status.value(QStringLiteral("payload_version")), QStringLiteral("3"));
    EXPECT_EQ(status.value(QStringLiteral("available")), false);
    EXPECT_EQ(status.value(QStringLiteral("permission_status")), QStringLiteral("unsupported"));
    EXPECT_EQ(status.value(QStringLiteral("reason")), kNoPushService);
    // The expected form puts version() in brackets after shortVersion(): 1.2 and 34 would give 1.2
    // (34).
    EXPECT_EQ(status.value(QStringLiteral("app_version")),
              BundleInformation::shortVersion() + QStringLiteral(" (")
                  + BundleInformation::version() + u')');
    EXPECT_FALSE(status.contains(QStringLiteral("token")));
    for (const char *key : {"device_name", "device_model", "os_version"}) {
        const QString text = status.value(QString::fromLatin1(key)).toString();
        EXPECT_FALSE(text.isEmpty()) << key;
        // size() counts UTF-16 units, so a text of 120 scalars fits even if each of them takes
        // two.
        EXPECT_LE(text.size(), 240) << key;
    }
}

TEST_F(NotificationsChannelTest, registrationIsRefusedWithTheReasonOfTheBindingState)
{
    for (const char *method : {"register", "refreshRegistration"}) {
        const QVariantMap unbound = call(QString::fromLatin1(method)).toMap();
        EXPECT_EQ(unbound.value(QStringLiteral("available")), false) << method;
        EXPECT_EQ(unbound.value(QStringLiteral("reason")), kNotSignedIn) << method;
        EXPECT_EQ(unbound.value(QStringLiteral("permission_status")),
                  QStringLiteral("unsupported"));
    }
    // Binding changes the reason but not the outcome: available stays false and no token is given.
    call(QStringLiteral("setAccount"), accountArguments(101));
    for (const char *method : {"register", "refreshRegistration"}) {
        const QVariantMap bound = call(QString::fromLatin1(method)).toMap();
        EXPECT_EQ(bound.value(QStringLiteral("available")), false) << method;
        EXPECT_EQ(bound.value(QStringLiteral("reason")), kNoPushService) << method;
        EXPECT_FALSE(bound.contains(QStringLiteral("token")));
    }

    // After a restart the stored account is not a binding.
    restart();
    // The new host has loaded account 101, yet register still asks for a sign-in, because loading
    // does not bind.
    EXPECT_EQ(call(QStringLiteral("register")).toMap().value(QStringLiteral("reason")),
              kNotSignedIn);
    EXPECT_EQ(host().account(), (NotificationAccount {QStringLiteral("101"), kOrigin}));
}

TEST_F(NotificationsChannelTest, setAccountBindsOnlyValidAccountsAndStoresThem)
{
    struct Case
    {
        QVariant arguments;
        std::optional<NotificationAccount> bound;
    };
    // Too long for a host name, which DNS limits to 63 characters a label and 253 in all.
    const QString longHost = QStringLiteral("a").repeated(300);
    // A port is allowed, but a slash, path, query, fragment or user part is not, and the scheme
    // must be https in lower case. The last row passes a list in place of a map.
    const QList<Case> cases {
        {accountArguments(qint64(2147483647)),
         NotificationAccount {QStringLiteral("2147483647"), kOrigin}},
        {accountArguments(QStringLiteral("42")),
         NotificationAccount {QStringLiteral("42"), kOrigin}},
        {accountArguments(7, QStringLiteral("https://app.corvessen.example:8443")),
         NotificationAccount {QStringLiteral("7"),
                              QStringLiteral("https://app.corvessen.example:8443")}},
        {accountArguments(qint64(2147483648)), std::nullopt},
        {accountArguments(0), std::nullopt},
        {accountArguments(QStringLiteral("007")), std::nullopt},
        {accountArguments(-5), std::nullopt},
        {accountArguments(12.5), std::nullopt},
        {accountArguments(QVariant()), std::nullopt},
        {accountArguments(7, QStringLiteral("https://app.corvessen.example/")), std::nullopt},
        {accountArguments(7, QStringLiteral("https://app.corvessen.example/map")), std::nullopt},
        {accountArguments(7, QStringLiteral("https://app.corvessen.example?x=1")), std::nullopt},
        {accountArguments(7, QStringLiteral("https://app.corvessen.example#top")), std::nullopt},
        {accountArguments(7, QStringLiteral("https://ann:pw@app.corvessen.example")), std::nullopt},
        {accountArguments(7, QStringLiteral("http://app.corvessen.example")), std::nullopt},
        {accountArguments(7, QStringLiteral("wss://app.corvessen.example")), std::nullopt},
        {accountArguments(7, QStringLiteral("HTTPS://app.corvessen.example")), std::nullopt},
        {accountArguments(7, QStringLiteral("https://")), std::nullopt},
        {accountArguments(7, QStringLiteral("https://") + longHost), std::nullopt},
        {accountArguments(7, 5), std::nullopt},
        {QVariantList {7, kOrigin}, std::nullopt},
    };
    for (const Case &c : cases) {
        // Storage is cleared and the host dropped for each row, so a binding or stored account
        // from an accepted row cannot make a refused one look bound.
        QSettings().remove(accountKey());
        restart();
        const QString error = errorOf(QStringLiteral("setAccount"), c.arguments);
        // Read past the host, to check what a later start would find.
        const QVariant stored = QSettings().value(accountKey());
        // toMap() is empty for the row that passes a list, so its trace is blank.
        SCOPED_TRACE(c.arguments.toMap().value(QStringLiteral("origin")).toString().toStdString());
        if (c.bound) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_TRUE(host().isBound());
            EXPECT_EQ(host().account(), c.bound);
            EXPECT_EQ(stored.toMap().value(QStringLiteral("website_user_id")),
                      c.bound->websiteUserId);
            EXPECT_EQ(stored.toMap().value(QStringLiteral("origin")), c.bound->origin);
        } else {
            EXPECT_EQ(error, QStringLiteral("invalid_account"));
            EXPECT_FALSE(host().isBound());
            EXPECT_FALSE(stored.isValid());
        }
    }
}

TEST_F(NotificationsChannelTest, invalidAccountKeepsTheEarlierBinding)
{
    call(QStringLiteral("setAccount"), accountArguments(101));
    // 0 is not a valid id. The refusal must touch neither the binding in memory nor the stored
    // account.
    EXPECT_EQ(errorOf(QStringLiteral("setAccount"), accountArguments(0)),
              QStringLiteral("invalid_account"));

    EXPECT_TRUE(host().isBound());
    EXPECT_EQ(host().account()->websiteUserId, QStringLiteral("101"));
    EXPECT_EQ(QSettings().value(accountKey()).toMap().value(QStringLiteral("website_user_id")),
              QStringLiteral("101"));
}

TEST_F(NotificationsChannelTest, plainHttpDevelopmentOriginIsAcceptedOnlyWhenConfigured)
{
    const QString development = QStringLiteral("http://127.0.0.1:8000");
    // Must come first: errorOf() would otherwise make a host without the development origin.
    host(development);
    EXPECT_TRUE(errorOf(QStringLiteral("setAccount"), accountArguments(5, development)).isEmpty());
    // The match includes the port: 8001 is refused although 8000 is configured.
    EXPECT_EQ(errorOf(QStringLiteral("setAccount"),
                      accountArguments(5, QStringLiteral("http://127.0.0.1:8001"))),
              QStringLiteral("invalid_account"));

    restart();
    host(std::nullopt);
    // Account 5 was stored by the accepted call above, so the result comes from the loading rules
    // and not from an empty store.
    EXPECT_FALSE(host().account()) << "a stored development account is dropped without the setting";
    EXPECT_EQ(errorOf(QStringLiteral("setAccount"), accountArguments(5, development)),
              QStringLiteral("invalid_account"));
}

TEST_F(NotificationsChannelTest, storedAccountIsLoadedOnlyWhenItPassesTheRules)
{
    const QVariantMap valid {{QStringLiteral("website_user_id"), QStringLiteral("101")},
                             {QStringLiteral("origin"), kOrigin}};
    // Stored ids must be texts: the number 101 is refused here, though setAccount accepts it and
    // stores it as a text. The other refused rows have a bad id, a plain http origin, no id, or a
    // text in place of the map.
    const QList<std::pair<QVariant, bool>> cases {
        {valid, true},
        {QVariantMap {{QStringLiteral("website_user_id"), 101},
                      {QStringLiteral("origin"), kOrigin}},
         false},
        {QVariantMap {{QStringLiteral("website_user_id"), QStringLiteral("0")},
                      {QStringLiteral("origin"), kOrigin}},
         false},
        {QVariantMap {{QStringLiteral("website_user_id"), QStringLiteral("101")},
                      {QStringLiteral("origin"), QStringLiteral("http://evil.example")}},
         false},
        {QVariantMap {{QStringLiteral("origin"), kOrigin}}, false},
        {QStringLiteral("101|https://app.corvessen.example"), false},
    };
    for (const auto &[stored, kept] : cases) {
        // Written before the next host is made, so that the new host finds it.
        QSettings().setValue(accountKey(), stored);
        restart();
        SCOPED_TRACE(stored.toString().toStdString());
        EXPECT_FALSE(host().isBound());
        EXPECT_EQ(host().account().has_value(), kept);
        // A bad entry is removed from the settings, not just ignored.
        EXPECT_EQ(QSettings().contains(accountKey()), kept);
    }
}

TEST_F(NotificationsChannelTest, clearAccountForgetsTheAccountAndItsStorage)
{
    // Clearing with no account set is allowed and also answers null.
    EXPECT_FALSE(call(QStringLiteral("clearAccount")).isValid());

    call(QStringLiteral("setAccount"), accountArguments(101));
    EXPECT_FALSE(call(QStringLiteral("clearAccount")).isValid());

    EXPECT_FALSE(host().isBound());
    EXPECT_FALSE(host().account());
    EXPECT_FALSE(QSettings().contains(accountKey()));
    // A new host would bring the account back if a stored copy were left.
    restart();
    EXPECT_FALSE(host().account());
}

TEST_F(NotificationsChannelTest, openSettingsAnswersWhetherASettingsProgramStarted)
{
    QTemporaryDir directory;
    const QString marker = directory.filePath(QStringLiteral("opened"));
    const QString program = directory.filePath(QStringLiteral("notification-settings"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its first argument to the marker, which shows both that it ran and what it
    // was given.
    script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(marker).toUtf8());
    // Linux will not run a file that is still open for writing, so it is closed before the host
    // starts it.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The first command does not exist, so the host has to go on to the second to answer true.
    host().setSettingsCommands({{directory.filePath(QStringLiteral("missing")), {}},
                                {program, {QStringLiteral("notifications")}}});
    EXPECT_EQ(call(QStringLiteral("openSettings")), true);
    // The answer says that the program started, not that it finished. The shell creates the marker
    // before echo fills it, so the wait is for content and not for the file.
    ASSERT_TRUE(awaitCondition([&] { return QFile(marker).size() > 0; }));
    QFile opened(marker);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll().trimmed(), "notifications");

    host().setSettingsCommands({{directory.filePath(QStringLiteral("missing")), {}}});
    EXPECT_EQ(call(QStringLiteral("openSettings")), false);
}

TEST_F(NotificationsChannelTest, unknownMethodIsNotImplemented)
{
    // With a host attached, the exception comes from the unknown method and not from a channel
    // that nobody serves.
    host();
    EXPECT_THROW(awaitTask(library.invokeMethod(QStringLiteral("requestPermission"))),
                 MissingPluginException);
}

// Delivery goes to the desktop's notification server on the session bus.
class NotificationDeliveryTest : public NotificationsChannelTest
{
protected:
    void SetUp() override
    {
        // The server is a member, so it has tried to claim the bus name before this runs and
        // before a host exists. The assertion stops the test when that failed.
        NotificationsChannelTest::SetUp();
        ASSERT_TRUE(server.isRegistered()) << "needs a session bus: run under scripts/with-keyring";
    }

    bool awaitShown(qsizetype count)
    {
        return awaitCondition([&] { return server.shown().size() >= count; });
    }

    // Leaves a stored account without a binding, as after a restart. It has to run before the
    // first host() call, or the host would not load the account.
    void storeAccount(const QString &userId)
    {
        QSettings().setValue(accountKey(),
                             QVariantMap {{QStringLiteral("website_user_id"), userId},
                                          {QStringLiteral("origin"), kOrigin}});
    }

    // Lets every D-Bus message and channel call under way arrive: messages
    // between two connections keep their order, so a round trip to the
    // server over the host's connection comes back after them.
    void settle()
    {
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
        // The bus goes first, because a signal arriving there can make the host call the library;
        // the status round trip on the channel then comes after such a call.
        awaitTask(pingServer(ping));
        awaitTask(library.invokeMethod(QStringLiteral("status")));
    }

    static QCoro::Task<> pingServer(QDBusMessage ping)
    {
        // The reply's content is of no interest, just its arrival.
        co_await QDBusConnection::sessionBus().asyncCall(ping);
    }

    FakeNotificationServer server;
};

TEST_F(NotificationDeliveryTest, notificationOfTheBoundAccountIsShownAndReported)
{
    call(QStringLiteral("setAccount"), accountArguments(101));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));

    ASSERT_TRUE(awaitShown(1));
    const FakeNotificationServer::Shown shown = server.shown().constFirst();
    EXPECT_EQ(shown.summary, QStringLiteral("Harsh braking"));
    EXPECT_EQ(shown.body, QStringLiteral("Truck 12"));
    // click() invokes this action, so a notification without it could not be opened.
    EXPECT_TRUE(shown.actions.contains(QStringLiteral("default")));
    EXPECT_TRUE(shown.hints.contains(QStringLiteral("sound-name")));
    ASSERT_TRUE(awaitCondition([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent.constFirst().method, QStringLiteral("inboxChanged"));
    EXPECT_EQ(sent.constFirst().arguments, payload(QStringLiteral("101")));
}

TEST_F(NotificationDeliveryTest, notificationsOfOtherAccountsOrKindsAreNeitherShownNorReported)
{
    call(QStringLiteral("setAccount"), accountArguments(101));
    // Each message differs from an accepted one in a single point: the user, then the origin, then
    // the kind.
    host().receiveRemoteNotification(userInfo(QStringLiteral("102")));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101"), kOtherOrigin));
    host().receiveRemoteNotification(
        userInfo(QStringLiteral("101"), kOrigin, QStringLiteral("native_alarm")));
    // There is no event to await for something that must not happen, so whatever is under way is
    // let through before the lists are checked.
    settle();

    EXPECT_TRUE(server.shown().isEmpty());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(NotificationDeliveryTest, storedAccountIsShownBeforeBindingWithoutTellingTheLibrary)
{
    storeAccount(QStringLiteral("101"));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));

    ASSERT_TRUE(awaitShown(1));
    // Gives an unwanted inboxChanged the chance to arrive before its absence is checked.
    settle();
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(NotificationDeliveryTest, openedNotificationOfTheBoundAccountIsReported)
{
    call(QStringLiteral("setAccount"), accountArguments(101));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));
    ASSERT_TRUE(awaitShown(1));
    // Delivery itself sends inboxChanged. It is let through and cleared, so the first entry after
    // the click is the click's own.
    settle();
    sent.clear();

    server.click(server.shown().constFirst().id);

    ASSERT_TRUE(awaitCondition([&] { return !sent.isEmpty(); }));
    EXPECT_EQ(sent.constFirst().method, QStringLiteral("notificationOpened"));
    EXPECT_EQ(sent.constFirst().arguments, payload(QStringLiteral("101")));
}

TEST_F(NotificationDeliveryTest, notificationOpenedBeforeBindingIsHandedOverOnceToItsAccount)
{
    storeAccount(QStringLiteral("101"));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));
    ASSERT_TRUE(awaitShown(1));
    server.click(server.shown().constFirst().id);
    settle();

    EXPECT_FALSE(call(QStringLiteral("getInitialNotification")).isValid())
        << "nothing is handed over before binding, and the open is lost";

    // A second notification is needed because the early question used up the first open. The
    // server keeps both in its list, so the new one is at index 1.
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));
    ASSERT_TRUE(awaitShown(2));
    server.click(server.shown().at(1).id);
    settle();
    call(QStringLiteral("setAccount"), accountArguments(101));
    EXPECT_EQ(call(QStringLiteral("getInitialNotification")), payload(QStringLiteral("101")));
    EXPECT_FALSE(call(QStringLiteral("getInitialNotification")).isValid());
    // An open from before the binding waits to be asked for; it is not sent as notificationOpened
    // as well.
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(NotificationDeliveryTest, notificationOpenedBeforeBindingAnotherAccountIsDropped)
{
    storeAccount(QStringLiteral("101"));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));
    ASSERT_TRUE(awaitShown(1));
    server.click(server.shown().constFirst().id);
    settle();

    // The waiting open belongs to 101, so the library bound to 102 must not receive it.
    call(QStringLiteral("setAccount"), accountArguments(102));
    EXPECT_FALSE(call(QStringLiteral("getInitialNotification")).isValid());
}

TEST_F(NotificationDeliveryTest, clearAccountWithdrawsTheOldAccountsNotifications)
{
    call(QStringLiteral("setAccount"), accountArguments(101));
    host().receiveRemoteNotification(userInfo(QStringLiteral("101")));
    ASSERT_TRUE(awaitShown(1));
    // A client learns a notification's id from the reply to Notify. The round trip makes sure that
    // the reply has arrived before the account is cleared, so that there is an id to close.
    settle();

    call(QStringLiteral("clearAccount"));

    const uint id = server.shown().constFirst().id;
    // The close request may still be crossing the bus when clearAccount answers, so it is awaited.
    ASSERT_TRUE(awaitCondition([&] { return server.closeRequests().contains(id); }));
}
