// The notifications hub from the boot screen: the home's Inbox badge
// follows a poll of the count, and a notification the host hands back opens
// the inbox on its alert.
#include "app/desktop/app_lifecycle.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

namespace {

using namespace auth_test;

class BootHubTest : public BootFlowTest
{
protected:
    void SetUp() override
    {
        BootFlowTest::SetUp();
        // The host side of the notifications channel, as the host has it on
        // this computer: it shows nothing and answers nothing of its own.
        notificationsHost.setMethodCallHandler(&answerNothing);
    }

    static QCoro::Task<QVariant> answerNothing(MethodCall) { co_return QVariant(); }

    int badge() const { return boot()->launcher() ? boot()->launcher()->inputs().inboxCount : -1; }

    MethodChannel notificationsHost {QStringLiteral("corvessen/native_notifications"),
                                     MethodChannel::Side::Host, &engine};
};

TEST_F(BootHubTest, theBadgeFollowsAPollAndAnOpenedNotificationOpensItsAlert)
{
    signInFromWelcome();
    ASSERT_TRUE(awaitCondition([&] { return badge() > 0; }, kPageLimit));
    const int before = badge();
    DemoNativeHub &hub = demo().state().feature<DemoNativeHub>();
    hub.addAlert(QStringLiteral("Door open"));
    // Returning to the foreground polls the count.
    Q_EMIT AppLifecycle::instance().resumedChanged(true);
    ASSERT_TRUE(awaitCondition([&] { return badge() == before + 1; }, kPageLimit)) << badge();

    const QString eventId = QString::number(hub.alerts.first().id);
    const QVariantMap payload {
        {QStringLiteral("kind"), QStringLiteral("native_inbox")},
        {QStringLiteral("event_id"), eventId},
        {QStringLiteral("website_user_id"), QStringLiteral("101")},
        {QStringLiteral("origin"), CorvessenConfig::fromBuild().platformOrigin()},
    };
    [[maybe_unused]] QCoro::Task<QVariant> sent
        = notificationsHost.invokeMethod(QStringLiteral("notificationOpened"), payload);
    NativeInboxScreen *inbox = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            inbox = app->findChild<NativeInboxScreen *>();
            return inbox && !inbox->feed().loading() && !inbox->feed().items().isEmpty();
        },
        kPageLimit));
    EXPECT_EQ(inbox->feed().focusId(), eventId);
    ASSERT_EQ(inbox->feed().items().size(), 1);
    EXPECT_EQ(inbox->feed().items().first().title, QStringLiteral("Door open"));
    shoot(app, QStringLiteral("boot-inbox-opened"));
}

} // namespace
