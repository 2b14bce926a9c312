/*
 * Checks what a NativePrestartTabRequest accepts from JSON and what it refuses. One test sends a
 * full request through a round trip, then leaves members out to see the fallback texts. The other
 * feeds in objects that break a rule and compares the error text with the one expected for that
 * rule.
 */
#include "app/prestart/prestart_tab.h"
#include "app/workspace/workspace_exception.h"
#include "tests/app/support/native_request_checks.h"

#include <gtest/gtest.h>

TEST(NativePrestartTabRequest, roundTripsWithTitle)
{
    expectRoundTrip<NativePrestartTabRequest>(
        R"({"prestart_id":"12","asset_id":"7","client_id":"3","asset_label":"Truck 7"})");
    // Without asset_label the label falls back to "Asset", and the title is built from the
    // pre-start id and that label.
    const auto unlabelled
        = NativePrestartTabRequest::fromJson(parseObject(R"({"prestart_id":"12","asset_id":"7"})"));
    EXPECT_EQ(unlabelled.assetLabel(), QStringLiteral("Asset"));
    EXPECT_EQ(unlabelled.title(), QStringLiteral("Pre-start #12 · Asset"));
    EXPECT_EQ(NativePrestartTabRequest("1", "2", std::nullopt, "  Ute  ").assetLabel(),
              QStringLiteral("Ute"));
}

TEST(NativePrestartTabRequest, refusesInvalidMembers)
{
    const QString metadata = QStringLiteral("Invalid pre-start tab metadata.");
    const QString label = QStringLiteral("Invalid pre-start asset label.");
    const QString destination = QStringLiteral("Invalid pre-start destination.");
    // An id sent as a number is a metadata error, while a string with a bad value is a destination
    // error: "0", "02" with its leading zero, and 2147483648, one above the largest signed 32-bit
    // integer.
    expectErrors<NativePrestartTabRequest>({
        {R"({"prestart_id":"1","asset_id":"2","extra":1})", metadata},
        {R"({"prestart_id":1,"asset_id":"2"})", metadata},
        {R"({"asset_id":"2"})", metadata},
        {R"({"prestart_id":"1","asset_id":"2","client_id":3})", metadata},
        {R"({"prestart_id":"1","asset_id":"2","asset_label":"   "})", label},
        {R"({"prestart_id":"1","asset_id":"2","asset_label":"a\nb"})", label},
        {R"({"prestart_id":"1","asset_id":"2","asset_label":")" + repeated(513) + "\"}", label},
        {R"({"prestart_id":"0","asset_id":"2"})", destination},
        {R"({"prestart_id":"2147483648","asset_id":"2"})", destination},
        {R"({"prestart_id":"1","asset_id":"02"})", destination},
        {R"({"prestart_id":"1","asset_id":"2","client_id":""})", destination},
        // The label is checked before the ids.
        {R"({"prestart_id":"0","asset_id":"2","asset_label":""})", label},
    });
}
