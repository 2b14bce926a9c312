// The account search screen against the demo platform: one request per
// pause in typing, hits grouped by type, and what a hit hands back.
#include "app/native_hub/screens/native_search_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/native_hub_search_routes.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QCoro::Task<std::optional<QString>> sessionOf(QString key)
{
    std::optional<QString> value = key;
    co_return value;
}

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

TEST_F(SearchScreenTest, typingSearchesOnceAndGroupsTheHits)
{
    const QString key = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    LiveMapApi platform(demo().origin(), [key] { return sessionOf(key); });
    NativeHubApi hub(platform, QString::number(DemoPlatformFixture::kDemoAdminId));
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

    QTest::keyClicks(screen->field(), u"dep"_s);
    QTest::keyClicks(screen->field(), u"ot"_s);
    ASSERT_TRUE(
        awaitCondition([&] { return !screen->searching() && !screen->results().isEmpty(); }, 10s));
    ASSERT_EQ(knobs.requests.size(), 1) << "keystrokes within the pause make one request";
    EXPECT_EQ(knobs.requests.first().queryItemValue(u"q"_s), u"depot"_s);
    qsizetype sites = 0;
    for (const NativeSearchResult &result : screen->results())
        sites += result.type == u"site"_s ? 1 : 0;
    EXPECT_TRUE(shows(*screen, u"Sites (%1)"_s.arg(sites)));
    saveScreenshot(&host, u"native-search"_s);

    screen->field()->clear();
    EXPECT_TRUE(screen->results().isEmpty());
    knobs.requests.clear();
    QTest::keyClicks(screen->field(), u"Northwind"_s);
    ASSERT_TRUE(
        awaitCondition([&] { return !screen->searching() && !screen->results().isEmpty(); }, 10s));
    const NativeSearchResult client = screen->results().first();
    ASSERT_EQ(client.type, u"client"_s);
    QWidget *card = screen->findChild<QWidget *>(u"native-search-client-"_s + client.id);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->findChildren<CVButton *>().isEmpty()) << "the demo's clients offer nothing";
}

} // namespace
