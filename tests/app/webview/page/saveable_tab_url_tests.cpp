/*
 * Feeds a table of addresses to isSaveableTabUrl together with the platform origin and compares
 * each verdict. Rows are refused for scheme, host, user info, path, or a parameter name in the
 * query or fragment.
 */
#include "app/config/config.h"
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "tests/app/workspace/workspace_test_support.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace { } // namespace

TEST(SaveableTabUrlTest, onlyHarmlessPlatformAddressesAreSaveable)
{
    struct Case
    {
        QString address;
        bool saveable;
    };
    // Double encoding and nesting count too: %252e%252e decodes to %2e%2e and only then to two
    // dots, and the next value decodes to /home/?token=x, an address with a token of its own.
    // Parameter names are compared whole, so barcode passes although it ends in code.
    const Case cases[] = {
        {platformUrl("").toString(), true},
        {platformUrl("/?app_dashboard_scope=all").toString(), true},
        {platformUrl("/fleet/assets/7/?tab=trips#map").toString(), true},
        {"http://" + platformOrigin().host() + "/fleet/", false},
        {"https://other.example/fleet/", false},
        {"https://user@" + platformOrigin().host() + "/fleet/", false},
        {platformUrl("/login/").toString(), false},
        {platformUrl("/app-logout/").toString(), false},
        {platformUrl("/accounts/password_reset/").toString(), false},
        {platformUrl("/api/v1/assets/").toString(), false},
        {platformUrl("/kiosk/screens/").toString(), false},
        {platformUrl("/account/delete/").toString(), false},
        {platformUrl("/quote/trial/start/").toString(), false},
        {platformUrl("/fleet/%252e%252e/").toString(), false},
        {platformUrl("/fleet/?session_id=1").toString(), false},
        {platformUrl("/fleet/?code=1").toString(), false},
        {platformUrl("/fleet/?next=%2Fhome%2F%3Ftoken%3Dx").toString(), false},
        {platformUrl("/fleet/#csrf=x").toString(), false},
        {platformUrl("/fleet/?barcode=1").toString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(isSaveableTabUrl(QUrl(c.address), platformOrigin()), c.saveable);
    }
}
