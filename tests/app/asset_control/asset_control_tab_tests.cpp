/*
 * Checks that an Asset Control tab request survives a round trip through JSON and that bad
 * requests are refused with the right one of three messages.
 */
#include "app/asset_control/asset_control_tab.h"
#include "app/workspace/workspace_exception.h"
#include "tests/app/support/native_request_checks.h"

#include <gtest/gtest.h>

TEST(NativeAssetControlTabRequest, roundTripsAndChecksTheScope)
{
    expectRoundTrip<NativeAssetControlTabRequest>(R"({"scope_type":"all"})");
    expectRoundTrip<NativeAssetControlTabRequest>(
        R"({"scope_type":"customer","scope_id":"8","asset_id":"2147483647"})");
    EXPECT_EQ(NativeAssetControlTabRequest().title(), QStringLiteral("Asset Control"));

    // The message tells which rule failed: an unknown key is a metadata error, a scope type and id
    // that do not fit together are a scope error, and a malformed id such as "04" or "0" is a
    // record error.
    const QString metadata = QStringLiteral("Invalid Asset Control metadata.");
    const QString scope = QStringLiteral("Invalid Asset Control scope.");
    const QString record = QStringLiteral("Invalid Asset Control record.");
    expectErrors<NativeAssetControlTabRequest>({
        {R"({"scope_type":"all","sort":"name"})", metadata},
        {R"({"scope_type":"fleet"})", scope},
        {R"({})", scope},
        {R"({"scope_type":"all","scope_id":"4"})", scope},
        {R"({"scope_type":"client"})", scope},
        {R"({"scope_type":"client","scope_id":"04"})", record},
        {R"({"scope_type":"site","scope_id":"4","asset_id":"0"})", record},
    });
}
