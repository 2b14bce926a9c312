/*
 * Gives a test a navigator with an empty root route and the context that a record tool page
 * expects from its host. context() wires that context to the fixture's own members, so a test can
 * read back the close guard, its readiness test and the number of session expiries.
 * showNavigator() has to run before a page is pushed; top(), find() and click() then look inside
 * the current route only.
 */
#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/widgets/cv_theme.h"
#include "tests/app/maintenance/maintenance_test_support.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"
#include "tools/demo_platform/routes/maintenance_billing_routes.h"
#include "tools/demo_platform/routes/maintenance_evidence_routes.h"

#include <QAbstractButton>
#include <QPointer>

#include <memory>
#include <vector>

// The record tool pages against the demo platform, over a navigator that
// stands in for the tab; the tab's registrations are kept here.
class RecordToolsTest : public MaintenanceDemoTest
{
protected:
    static inline const QString kClient = demoMaintenanceClientId();

    void SetUp() override { MaintenanceDemoTest::SetUp(); }

    void TearDown() override
    {
        // Taking the pages down first matters because the callbacks they were given capture the
        // fixture and write to its members.
        navigator.reset();
        // The pages' coroutines resume from the event loop and withdraw
        // their registrations here, while the test still holds them.
        pause(std::chrono::milliseconds(50));
        MaintenanceDemoTest::TearDown();
    }

    // The client, its bootstrap and the tab's registrations; `timeout`
    // bounds each request.
    MaintenanceScreenContext context(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // The context holds a raw pointer, so the member owns the api. Another call replaces it
        // and ends the life of the api behind any earlier context.
        api = makeApi(timeout);
        MaintenanceScreenContext made;
        made.repository = api.get();
        made.bootstrap = awaitTask(api->bootstrap(kClient));
        made.onSessionExpired = [this] { ++expired; };
        made.registerCloseGuard
            = [this](std::function<QCoro::Task<bool>()> value) { guard = std::move(value); };
        // This variant stores the guard together with its readiness test; the plain registration
        // above leaves ready as it was.
        made.registerCloseGuardReadiness
            = [this](std::function<QCoro::Task<bool>()> value, std::function<bool()> test) {
                  guard = std::move(value);
                  ready = std::move(test);
              };
        return made;
    }

    MaintenanceRecord record(const QString &section, int index = 0)
    {
        const QJsonObject json = demoMaintenanceRecords(knobs(), kClient, section).at(index);
        // A section other than guides is fetched as orders. The temporary api lives to the end of
        // the full expression, so it outlasts the awaited request.
        return awaitTask(makeApi()->detail(section == u"guides" ? MaintenanceSection::guides
                                                                : MaintenanceSection::orders,
                                           json.value("id").toString(), kClient));
    }

    Navigator *showNavigator(CVTheme theme = CVTheme::light, QSize size = {1200, 800})
    {
        navigator = std::make_unique<Navigator>();
        CVThemeScope::attach(navigator.get(), CVThemeScopeData {.theme = theme});
        root = new QWidget;
        pushed.push_back(navigator->push(new Route(QStringLiteral("/root"), root)));
        navigator->resize(size);
        navigator->show();
        return navigator.get();
    }

    template<typename T> T *top() const
    {
        // Gives null both without a navigator and when the route holds no such widget, so the
        // result can serve directly as a wait condition.
        Route *shown = navigator ? navigator->currentRoute() : nullptr;
        return shown ? shown->findChild<T *>() : nullptr;
    }

    template<typename T = QAbstractButton> T *find(const QString &name) const
    {
        Route *shown = navigator ? navigator->currentRoute() : nullptr;
        return shown ? shown->findChild<T *>(name) : nullptr;
    }

    // Clicks the named button of the topmost route once it is enabled.
    bool click(const QString &name)
    {
        // A button still missing or disabled after five seconds gives false, not a test failure,
        // so callers assert on the result.
        if (!awaitCondition(
                [&] {
                    QAbstractButton *button = find(name);
                    return button && button->isEnabled();
                },
                std::chrono::seconds(5)))
            return false;
        find(name)->click();
        return true;
    }

    // Lets the event loop run for `time`.
    static void pause(std::chrono::milliseconds time)
    {
        // The condition is never met, so the wait runs to its timeout and the false result is
        // dropped.
        awaitCondition([] { return false; }, time);
    }

    std::unique_ptr<NativeMaintenanceApi> api;
    std::unique_ptr<Navigator> navigator;
    QWidget *root = nullptr;
    std::vector<QCoro::Task<QVariant>> pushed;
    std::vector<QCoro::Task<std::optional<QString>>> shown;
    std::function<QCoro::Task<bool>()> guard;
    std::function<bool()> ready;
    int expired = 0;
};
