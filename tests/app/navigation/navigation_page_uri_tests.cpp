/*
 * Checks which addresses navigationPageUri turns into a page and which it refuses, first given as
 * text and then as parsed URLs, against one fixed origin. The text cases run through a table that
 * pairs an input with its encoded result, or with nothing for a refusal. Both forms return an
 * optional that is empty when the address is refused.
 */
#include "app/navigation/navigation_page_uri.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QUrl kFleetOrigin(u"https://fleet.example"_s);

} // namespace

TEST(NavigationPageUriTest, OnlySafePlatformPagesResolve)
{
    struct Case
    {
        QString text;
        // Empty when the address is refused.
        QString resolved;
    };
    // The prefix has 27 characters, so 8165 letters fill it up to 8192 and one more goes past the
    // limit. The padding is worked out from the prefix's size, so the prefix can change without
    // moving the tested length.
    const QString longQuery = u"https://fleet.example/r/?q="_s;
    // A path without a leading slash resolves from the origin's root, and a port or an escape such
    // as %2F comes back as written. The administration pages need an exact match: a further
    // segment, or the capital in "/safety/Actions/", gets the address refused. Names in the query
    // are checked too, in capitals and behind escapes.
    const Case cases[] = {
        {u"/map/"_s, u"https://fleet.example/map/"_s},
        {u"reports/"_s, u"https://fleet.example/reports/"_s},
        {u"https://fleet.example:443/map/?id=3"_s, u"https://fleet.example:443/map/?id=3"_s},
        {u"/reports/?page=2&next=%2F"_s, u"https://fleet.example/reports/?page=2&next=%2F"_s},
        {u"/updates/"_s, u"https://fleet.example/updates/"_s},
        {u"/caf\u00e9/"_s, u"https://fleet.example/caf%C3%A9/"_s},
        // 8192 characters are allowed, 8193 are not.
        {longQuery + QString(8192 - longQuery.size(), u'a'),
         longQuery + QString(8192 - longQuery.size(), u'a')},
        {longQuery + QString(8193 - longQuery.size(), u'a'), {}},
        {{}, {}},
        {u"/a b/"_s, {}},
        {u"/a\\b/"_s, {}},
        {u"/a\u007f/"_s, {}},
        {u"/a\tb/"_s, {}},
        {u"javascript:alert(1)"_s, {}},
        {u"#top"_s, {}},
        {u"/map/#trips"_s, {}},
        {u"//fleet.example/map/"_s, {}},
        {u"https://other.example/map/"_s, {}},
        {u"http://fleet.example/map/"_s, {}},
        {u"https://dana@fleet.example/map/"_s, {}},
        // Administration pages the platform links to although their paths
        // look like steps that act.
        {u"/api/docs/"_s, u"https://fleet.example/api/docs/"_s},
        {u"/kiosk/screens/"_s, u"https://fleet.example/kiosk/screens/"_s},
        {u"/safety/actions/"_s, u"https://fleet.example/safety/actions/"_s},
        {u"/api/docs/v2/"_s, {}},
        {u"/safety/actions/delete-item/"_s, {}},
        {u"/safety/Actions/"_s, {}},
        {u"/sessions/"_s, {}},
        {u"/app-exchange/"_s, {}},
        {u"/nav-layout/"_s, {}},
        {u"/settings/toggle_navigation/"_s, {}},
        {u"/locked/"_s, {}},
        {u"/assets/unlock-all/"_s, {}},
        {u"/assets/delete/"_s, {}},
        {u"/assets/save/"_s, {}},
        {u"/users/%64elete/"_s, {}},
        // An escaped escape of "d": refused only after the second decoding.
        {u"/users/%2564elete/"_s, {}},
        {u"/users/%zz/"_s, {}},
        {u"/users/%4/"_s, {}},
        {u"/reports/?Nav-Layout=1"_s, {}},
        {u"/reports/?nav+layout=1"_s, {}},
        {u"/reports/?ACTION=x"_s, {}},
        {u"/reports/?%256Cogout=1"_s, {}},
        {u"/reports/?layout=grid"_s, {}},
        {u"/reports/?token=x"_s, {}},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> resolved = navigationPageUri(c.text, kFleetOrigin);
        // A refusal becomes an empty string, which equals the table's empty entry, so one
        // comparison covers both outcomes. The message is cut to 80 characters because some inputs
        // run to thousands.
        EXPECT_EQ(resolved ? resolved->toString(QUrl::FullyEncoded) : QString(), c.resolved)
            << c.text.left(80).toStdString();
    }
}

TEST(NavigationPageUriTest, AParsedAddressIsCheckedInItsEncodedForm)
{
    EXPECT_EQ(navigationPageUri(QUrl(u"https://fleet.example/caf\u00e9/"_s), kFleetOrigin),
              QUrl(u"https://fleet.example/caf%C3%A9/"_s));
    // In the encoded form the space is %20, and the address is refused just as the raw space is in
    // the text table.
    EXPECT_EQ(navigationPageUri(QUrl(u"https://fleet.example/a b/"_s), kFleetOrigin), std::nullopt);
    EXPECT_EQ(navigationPageUri(QUrl(u"https://fleet.example/map/#x"_s), kFleetOrigin),
              std::nullopt);
    EXPECT_EQ(navigationPageUri(QUrl(), kFleetOrigin), std::nullopt);
}
