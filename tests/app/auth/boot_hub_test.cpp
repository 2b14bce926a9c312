// The notifications hub from the boot screen: the home's Inbox badge
// follows a poll of the count, a notification the host hands back opens
// the inbox on its alert, and an alert's Pre-start runs the native one.
#include "app/desktop/app_lifecycle.h"
#include "app/native_hub/screens/native_inbox_cards.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/workspace/webview_shell.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/auth/boot_flow_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/native_hub_routes.h"

#include <QTest>

#include <algorithm>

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

    // Opens the inbox on the alert, as the host does for a notification.
    NativeInboxScreen *openAlert(const QString &eventId)
    {
        const QVariantMap payload {
            {QStringLiteral("kind"), QStringLiteral("native_inbox")},
            {QStringLiteral("event_id"), eventId},
            {QStringLiteral("website_user_id"), QStringLiteral("101")},
            {QStringLiteral("origin"), CorvessenConfig::fromBuild().platformOrigin()},
        };
        [[maybe_unused]] QCoro::Task<QVariant> sent
            = notificationsHost.invokeMethod(QStringLiteral("notificationOpened"), payload);
        NativeInboxScreen *inbox = nullptr;
        awaitCondition(
            [&] {
                inbox = app->findChild<NativeInboxScreen *>();
                return inbox && !inbox->feed().loading() && !inbox->feed().items().isEmpty();
            },
            kPageLimit);
        return inbox;
    }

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
    NativeInboxScreen *inbox = openAlert(eventId);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->feed().focusId(), eventId);
    ASSERT_EQ(inbox->feed().items().size(), 1);
    EXPECT_EQ(inbox->feed().items().first().title, QStringLiteral("Door open"));
    shoot(app, QStringLiteral("boot-inbox-opened"));
}

TEST_F(BootHubTest, anAlertsPrestartRunsTheNativePrestartOfItsAsset)
{
    engine.registerPlugin(new StandardAppDirectories);
    useLocalAuthentication(PamServices::permit);
    signInFromWelcome();
    ASSERT_TRUE(awaitCondition([&] { return badge() > 0; }, kPageLimit));
    // An alert whose actions hold "Pre-start", on an asset this device can
    // pre-start.
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    QSet<QString> handsetAssets;
    for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager))
        handsetAssets.insert(QString::number(asset.toObject().value(u"id").toInteger()));
    const QList<DemoHubAlert> &alerts = demo().state().feature<DemoNativeHub>().alerts;
    const auto alert = std::find_if(alerts.begin(), alerts.end(), [&](const DemoHubAlert &each) {
        return each.id % 3 == 0 && handsetAssets.contains(each.assetId);
    });
    ASSERT_NE(alert, alerts.end());
    NativeInboxScreen *inbox = openAlert(QString::number(alert->id));
    ASSERT_TRUE(inbox);

    auto *cards = inbox->findChild<NativeInboxCards *>();
    ASSERT_TRUE(cards);
    const NativeInboxItem &item = inbox->feed().items().first();
    const int row = cards->rowOf(item.id);
    QRect prestart;
    for (int index = 0; index < item.actions.size(); ++index) {
        if (cards->nameOf({NativeInboxCards::Area::action, row, index}) == u"Pre-start")
            prestart = cards->areaRect(row, NativeInboxCards::Area::action, index);
    }
    ASSERT_FALSE(prestart.isEmpty());
    QTest::mouseClick(cards, Qt::LeftButton, {}, prestart.center());
    // The gate starts: the asset's sheet or its choice of checklists, never
    // the platform's pre-start page.
    QString shown;
    ASSERT_TRUE(awaitCondition(
        [&] {
            for (Navigator *navigator : app->findChildren<Navigator *>()) {
                const QString top = navigator->routes().isEmpty()
                    ? QString()
                    : navigator->routes().last()->name();
                if (top == u"cv-sheet" || top == u"/prestart/asset")
                    shown = top;
            }
            return !shown.isEmpty();
        },
        kPageLimit));
    const bool platformPage = boot()->shell() && boot()->shell()->page()
        && boot()->shell()->page()->url().path() == u"/pre-start-perform/";
    EXPECT_FALSE(platformPage);
}

} // namespace
