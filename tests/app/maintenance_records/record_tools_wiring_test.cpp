/*
 * Makes one trip through the real workspace: from a work order's inspector to its billing page,
 * back again, then to its documents page. showWorkspace() builds the workspace with the inspector
 * and tool screens registered and pushes it above the fixture's root route. The tool pages land on
 * the same navigator, so top() finds them while inWorkspace() goes on searching the workspace
 * beneath. The steps wait for their widgets, as the data arrives from the demo platform
 * asynchronously.
 */
#include "app/maintenance/maintenance_record_inspector_screens.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/records/maintenance_billing_screen.h"
#include "app/maintenance/records/maintenance_billing_state.h"
#include "app/maintenance/records/maintenance_evidence_screen.h"
#include "app/maintenance/records/maintenance_evidence_state.h"
#include "app/maintenance/records/maintenance_record_tool_screens.h"
#include "tests/app/maintenance_records/record_tools_fixture.h"

#include <QTemporaryDir>

namespace {

using namespace std::chrono_literals;

class RecordToolsWiringTest : public RecordToolsTest
{
protected:
    MaintenanceWorkspace *showWorkspace(const QString &orderId)
    {
        showNavigator(CVTheme::light, {1400, 900});
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = [this] { return madeRepository(makeApi()); };
        inputs.initialSection = MaintenanceSection::orders;
        inputs.initialRecordId = orderId;
        inputs.platformOrigin = demo().origin();
        inputs.supportDirectory = [path = support.path()] { return supportPath(path); };
        // Both sets are needed, one for the inspector with its links and one for the pages those
        // links open on the given navigator. They must be added before inputs is moved into the
        // workspace.
        addMaintenanceRecordInspectorScreens(inputs.screens);
        addMaintenanceRecordToolScreens(inputs.screens, navigator.get());
        auto *workspace = new MaintenanceWorkspace(std::move(inputs));
        pushed.push_back(navigator->push(new Route(QStringLiteral("/maintenance"), workspace)));
        return workspace;
    }

    QTemporaryDir support;
};

TEST_F(RecordToolsWiringTest, TheInspectorsLinksOpenTheToolPagesAndTheWorkspaceReloadsAfter)
{
    const QString id
        = demoMaintenanceRecords(knobs(), kClient, "orders").first().value("id").toString();
    MaintenanceWorkspace *workspace = showWorkspace(id);
    // Looks the button up anew on each call, so no pointer is held across the reload that follows
    // the billing page.
    const auto inWorkspace
        = [&](const QString &name) { return workspace->findChild<QAbstractButton *>(name); };
    ASSERT_TRUE(awaitCondition(
        [&] { return inWorkspace(QStringLiteral("maintenance-inspector-tab-2-") + id); }, 8s));
    inWorkspace(QStringLiteral("maintenance-inspector-tab-2-") + id)->click();
    const QString billing = QStringLiteral("maintenance-inspector-link-billing-") + id;
    ASSERT_TRUE(awaitCondition(
        [&] { return inWorkspace(billing) && inWorkspace(billing)->isEnabled(); }, 8s));
    // Qt button text needs a doubled ampersand to show a single one, and text() returns the
    // doubled form.
    EXPECT_EQ(inWorkspace(billing)->text(), QStringLiteral("Quotes && invoices"));
    inWorkspace(billing)->click();
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceBillingScreen>(); }, 5s));
    ASSERT_TRUE(awaitCondition(
        [&] { return top<MaintenanceBillingScreen>()->state()->billing().has_value(); }, 5s));
    // Counted before the page closes, so loads made while the workspace was opening cannot pass
    // for the reload.
    const qsizetype bootstraps = knobs().requestsOf(QStringLiteral("bootstrap")).size();
    ASSERT_TRUE(click(QStringLiteral("maintenance-billing-back")));
    ASSERT_TRUE(awaitCondition(
        [&] { return knobs().requestsOf(QStringLiteral("bootstrap")).size() > bootstraps; }, 5s))
        << "closing it reads the bootstrap again";

    ASSERT_TRUE(awaitCondition(
        [&] { return inWorkspace(QStringLiteral("maintenance-inspector-tab-0-") + id); }, 8s));
    inWorkspace(QStringLiteral("maintenance-inspector-tab-0-") + id)->click();
    const QString documents = QStringLiteral("maintenance-inspector-link-documents-") + id;
    ASSERT_TRUE(awaitCondition(
        [&] { return inWorkspace(documents) && inWorkspace(documents)->isEnabled(); }, 8s));
    inWorkspace(documents)->click();
    ASSERT_TRUE(awaitCondition([&] { return top<MaintenanceEvidenceScreen>(); }, 5s));
    // The screen type alone would not tell which resource was opened, so the state is checked as
    // well.
    EXPECT_EQ(top<MaintenanceEvidenceScreen>()->state()->resource(), QStringLiteral("documents"));
}

} // namespace
