/*
 * Checks the request that opens a maintenance tab: it must survive writing and reading back, give
 * the right title for its section, and refuse bad input with the expected message.
 */
#include "app/maintenance/maintenance_tab.h"
#include "app/workspace/workspace_exception.h"
#include "tests/app/support/native_request_checks.h"

#include <gtest/gtest.h>

TEST(NativeMaintenanceTabRequest, roundTripsTitlesAndIgnoresOtherKeys)
{
    expectRoundTrip<NativeMaintenanceTabRequest>(
        R"({"section":"rules","record_id":"4","client_id":"9"})");
    EXPECT_EQ(encode(NativeMaintenanceTabRequest().toJson()),
              QStringLiteral(R"({"section":"orders"})"));
    // A key the request does not know, here "tab", is skipped without an error.
    EXPECT_EQ(readError<NativeMaintenanceTabRequest>(R"({"section":"parts","tab":1})"),
              QStringLiteral("ok"));

    const std::pair<MaintenanceSection, const char *> titles[] = {
        {MaintenanceSection::orders, "Maintenance · Work orders"},
        {MaintenanceSection::guides, "Maintenance · Work order guides"},
        {MaintenanceSection::parts, "Maintenance · Parts"},
        {MaintenanceSection::service, "Maintenance · Service notifications"},
        {MaintenanceSection::rules, "Maintenance · Maintenance rules"},
    };
    for (const auto &[section, title] : titles)
        EXPECT_EQ(NativeMaintenanceTabRequest {.section = section}.title(),
                  QString::fromUtf8(title));

    const QString sectionError = QStringLiteral("Invalid maintenance section.");
    const QString record = QStringLiteral("Invalid maintenance record.");
    // Section names are case-sensitive and required. A bad client id is reported with the record's
    // message: 9 fails because ids must be strings, and "0" because zero is no id.
    expectErrors<NativeMaintenanceTabRequest>({
        {R"({"section":"Orders"})", sectionError},
        {R"({})", sectionError},
        {R"({"section":"orders","record_id":"0"})", record},
        {R"({"section":"orders","client_id":9})", record},
    });
}
