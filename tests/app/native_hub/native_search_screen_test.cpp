// The account search screen against the demo platform: one request per
// pause in typing, hits grouped by type, and what a hit hands back.
#include "app/bridges/scanner_screen.h"
#include "app/native_hub/native_hub_route_guard.h"
#include "app/native_hub/native_scanned_query.h"
#include "app/native_hub/screens/native_search_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/native_hub/native_hub_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/native_hub_search_routes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Looks through the whole widget tree below the screen and wants a label's entire text to match,
// so a part of a longer label does not count. Whether the label is visible is not asked.
bool shows(const QWidget &screen, const QString &text)
{
    for (const QLabel *label : screen.findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

class SearchScreenTest : public DemoPlatformTest
{
};

// The demo server logs the requests it gets, and that log, not the screen, shows that typing was
// held back.
TEST_F(SearchScreenTest, typingSearchesOnceAndGroupsTheHits)
{
    const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    // The key is copied into the callback, which looks the session up when called rather than once
    // here. The hub is built on this object, so it has to be declared after it.
    LiveMapApi platform(demo().origin(), [key] { return sessionOf(key); });
    NativeHubApi hub(platform, QString::number(DemoPlatformFixture::kDemoAdminId));
    // A reference into the demo server's own state: requests logged later appear in it, and
    // clearing the list clears the server's log.
    DemoNativeHubSearch &knobs = demo().state().feature<DemoNativeHubSearch>();
    std::optional<NativeHubSelection> chosen;
    auto *screen = new NativeSearchScreen(
        {.api = hub, .onSelect = [&](const NativeHubSelection &s) { chosen = s; }});
    CVThemeHost host(screen);
    host.resize(900, 900);
    host.show();
    EXPECT_TRUE(shows(*screen,
                      u"Enter at least two characters to search your permitted clients, "
                      u"customers, sites and assets."_s));

    // Two bursts make one word. A screen that sent a request for every change would log up to five
    // queries, from "d" to "depot", instead of one.
    QTest::keyClicks(screen->field(), u"dep"_s);
    QTest::keyClicks(screen->field(), u"ot"_s);
    // An idle screen is not searching either, so the wait also asks for hits; the checks below
    // read them.
    ASSERT_TRUE(
        awaitCondition([&] { return !screen->searching() && !screen->results().isEmpty(); }, 10s));
    // This one has to stop the test on failure, because the next line takes the first request and
    // an empty list has none.
    ASSERT_EQ(knobs.requests.size(), 1) << "keystrokes within the pause make one request";
    EXPECT_EQ(knobs.requests.first().queryItemValue(u"q"_s), u"depot"_s);
    // The heading's number is worked out from the hits themselves, so the demo's data may grow:
    // with three sites among the results the heading must read "Sites (3)".
    qsizetype sites = 0;
    for (const NativeSearchResult &result : screen->results())
        sites += result.type == u"site"_s ? 1 : 0;
    EXPECT_TRUE(shows(*screen, u"Sites (%1)"_s.arg(sites)));
    saveScreenshot(&host, u"native-search"_s);

    // Clearing the field must drop the hits at once, with no wait. It also keeps the next wait
    // honest, as leftover depot hits would satisfy it before the new search had answered.
    screen->field()->clear();
    EXPECT_TRUE(screen->results().isEmpty());
    knobs.requests.clear();
    QTest::keyClicks(screen->field(), u"Northwind"_s);
    ASSERT_TRUE(
        awaitCondition([&] { return !screen->searching() && !screen->results().isEmpty(); }, 10s));
    const NativeSearchResult client = screen->results().first();
    ASSERT_EQ(client.type, u"client"_s);
    // A card is found by its object name, made of the hit's type and id. The type was asserted
    // first because the prefix here is fixed to "client".
    QWidget *card = screen->findChild<QWidget *>(u"native-search-client-"_s + client.id);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->findChildren<CVButton *>().isEmpty()) << "the demo's clients offer nothing";
}

// Pushed over a page whose button was just pressed, the screen's field has
// the keyboard: the first keys typed are the search.
TEST_F(SearchScreenTest, theFirstKeysTypedAsItOpensGoToTheField)
{
    const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    LiveMapApi platform(demo().origin(), [key] { return sessionOf(key); });
    NativeHubApi hub(platform, QString::number(DemoPlatformFixture::kDemoAdminId));
    // Declared after the hub, so it is destroyed before the hub that the pushed screen works with.
    Navigator navigator;
    auto *page = new QPushButton(u"Search"_s);
    QCoro::Task<QVariant> root = navigator.push(new Route(u"/"_s, page));
    navigator.resize(900, 700);
    navigator.show();
    // Qt gives a widget the keyboard focus only in an active window, so the focus checks below
    // mean nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&navigator));
    // The button takes the focus first; the field having it later then proves that opening the
    // screen moved it.
    page->setFocus();
    ASSERT_TRUE(awaitCondition([&] { return page->hasFocus(); }));

    auto *screen = new NativeSearchScreen({.api = hub});
    QCoro::Task<QVariant> shown = navigator.push(new Route(u"/search"_s, new CVThemeHost(screen)));
    ASSERT_TRUE(awaitCondition([&] { return screen->field()->hasFocus(); }));
    // The keys go to whichever widget has the focus, not to the field by name, as real typing
    // would.
    QTest::keyClicks(QApplication::focusWidget(), u"de"_s);
    EXPECT_EQ(screen->field()->text(), u"de"_s);
    navigator.pop();
}

TEST_F(SearchScreenTest, aScannedCodeIsSearchedAtOnceInItsCanonicalForm)
{
    const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    LiveMapApi platform(demo().origin(), [key] { return sessionOf(key); });
    NativeHubApi hub(platform, QString::number(DemoPlatformFixture::kDemoAdminId));
    DemoNativeHubSearch &knobs = demo().state().feature<DemoNativeHubSearch>();
    QList<NativeHubLocalResult> local;
    for (int index = 0; index < 20; ++index)
        local.append({u"Depot view %1"_s.arg(index), u"Saved map view"_s, u"map"_s, {}});
    // Neither text of this entry contains "view". It leads the list until "VIEW" is typed and must
    // then give way to "Depot view 0". With it there are 21 entries, which the screen cuts to its
    // maximum.
    local.prepend({u"Jobs board"_s, u"Open tab · Work"_s, u"tab"_s, {}});
    NativeSearchScreen screen({.api = hub, .localResults = local});
    EXPECT_EQ(screen.visibleLocalResults().size(), NativeSearchScreen::kMaxLocalResults);
    QTest::keyClicks(screen.field(), u"VIEW"_s);
    EXPECT_EQ(screen.visibleLocalResults().first().title, u"Depot view 0"_s)
        << "the subtitle matches, whatever the case";

    // Stands in for the camera: the lambda receives the kind of code asked for and returns the
    // text that was "read".
    ScannerScreen::setTestAnswer([](const QString &type) {
        EXPECT_EQ(type, u"all"_s);
        return std::optional<QString>(u"cps 0042"_s);
    });
    // Drops whatever typing "VIEW" may have logged, so that the first request read below is the
    // scan's.
    knobs.requests.clear();
    screen.findChild<QAbstractButton *>(u"native-search-scan"_s)->click();
    ASSERT_TRUE(awaitCondition([&] { return !knobs.requests.isEmpty(); }, 10s));
    // The answer is static and would outlive this test, so it is taken back once the scan has been
    // used.
    ScannerScreen::setTestAnswer({});
    // "cps 0042" loses its space and leading zeros and gains capitals. The field and the request
    // must both carry the result, so the user sees what was searched.
    EXPECT_EQ(screen.field()->text(), u"CPS42"_s);
    EXPECT_EQ(knobs.requests.first().queryItemValue(u"q"_s), u"CPS42"_s);
    EXPECT_FALSE(screen.scanning());
}

TEST(ScannedSearchQuery, turnsScansIntoQueries)
{
    const QString long121(121, u'x');
    // Each row pairs a scan with its query, and nullopt means there is nothing to search. A link
    // with one pre_start_id becomes that code, one with two is refused as ambiguous, and one with
    // only an asset_id passes unchanged. A code numbered zero or with ten digits is refused, as
    // are a single character, 121 characters and control characters, even a newline at the end.
    // Spaces around a text are merely trimmed.
    const std::pair<QString, std::optional<QString>> cases[] {
        {u"https://fleet.example/pre-start/?pre_start_id=CPS00042"_s, u"CPS42"_s},
        {u"https://fleet.example/pre-start-perform?pre_start_id=1&pre_start_id=2"_s, std::nullopt},
        {u"https://fleet.example/pre-start/?asset_id=7"_s,
         u"https://fleet.example/pre-start/?asset_id=7"_s},
        {u"cps 0042"_s, u"CPS42"_s},
        {u"CPS0000"_s, std::nullopt},
        {u"CPS1234567890"_s, std::nullopt},
        {u"x"_s, std::nullopt},
        {u"xy"_s, u"xy"_s},
        {long121, std::nullopt},
        {u"ab\tcd"_s, std::nullopt},
        {u"abc\u0085"_s, std::nullopt},
        {u"abc\n"_s, std::nullopt},
        {u"  356938035643809 "_s, u"356938035643809"_s},
    };
    for (const auto &[scan, query] : cases)
        EXPECT_EQ(scannedSearchQuery(scan), query) << scan.toStdString();
}

TEST(NativeHubRouteGuard, letsOneOpeningHoldIt)
{
    NativeHubRouteGuard guard;
    const NativeHubRouteGuard::Token first = guard.acquire();
    try {
        guard.acquire();
        // Reached only if the second acquire did not throw. It records the failure without
        // throwing, so the handler below cannot swallow it.
        ADD_FAILURE() << "a second opening";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), u"A native hub route is already opening."_s);
    }
    EXPECT_TRUE(guard.release(first));
    const NativeHubRouteGuard::Token second = guard.acquire();
    // The first token was already given back and the guard now belongs to the second. A late
    // release by an earlier opening must return false and leave the current holder in place.
    EXPECT_FALSE(guard.release(first)) << "a stale token frees nothing";
    EXPECT_TRUE(guard.held());
    EXPECT_TRUE(guard.release(second));
}

} // namespace
