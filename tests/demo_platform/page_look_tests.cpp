// The dashboard as a web view paints it: the navigation bar across the top
// and the page's own light background below, never the view's backdrop; the
// profile page's tabs work in the view.
// With CORVESSEN_SHOTS_DIR set, the picture is kept for a person to look at.
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/routes/profile_routes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
        + std::abs(a.blue() - b.blue())
        < 24;
}

QCoro::Task<std::optional<bool>> load(QWebEngineView *view, QUrl url)
{
    view->load(url);
    co_return co_await waitForSignal(view, &QWebEngineView::loadFinished, std::chrono::seconds(20));
}

// A web view signed in as the demo manager, 1280 by 860 on a black backdrop,
// so that a page which leaves its background transparent cannot pass for a
// light one.
class PageLook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        demo.reset();
        for (const QNetworkCookie &cookie : demo.sessionCookies(demo.signIn()))
            profile.cookieStore()->setCookie(cookie, demo.origin());
        view.setPage(new QWebEnginePage(&profile, &view));
        view.page()->setBackgroundColor(Qt::black);
        view.resize(1280, 860);
        view.show();
    }

    bool open(const QString &pathAndQuery)
    {
        return awaitTask(load(&view, demo.origin().resolved(QUrl(pathAndQuery))),
                         std::chrono::seconds(25))
            .value_or(false);
    }

    DemoPlatformFixture &demo = DemoPlatformFixture::instance();
    QWebEngineProfile profile;
    QWebEngineView view;
};

TEST_F(PageLook, dashboardPaintsItsNavigationBarAndItsOwnBackground)
{
    ASSERT_TRUE(open(QStringLiteral("/?app_dashboard_scope=all")));

    const QColor navbar(0x1e, 0x1c, 0x54);
    const QColor surface(0xf3, 0xf5, 0xf9);
    QImage frame;
    const bool painted = awaitCondition(
        [&] {
            frame = view.grab().toImage();
            return near(frame.pixelColor(frame.width() / 2, 4), navbar)
                && near(frame.pixelColor(4, frame.height() - 4), surface);
        },
        std::chrono::seconds(10));
    saveScreenshot(&view, QStringLiteral("demo-platform-dashboard"));
    EXPECT_TRUE(painted) << "top middle "
                         << frame.pixelColor(frame.width() / 2, 4).name().toStdString()
                         << ", bottom left "
                         << frame.pixelColor(4, frame.height() - 4).name().toStdString();
    EXPECT_EQ(view.title(), QStringLiteral("Dashboard"));
}

// A page shorter than the view, in the dark theme: dark down to the bottom
// edge, and its account menu dark too.
TEST_F(PageLook, aShortPageInTheDarkThemeIsDarkToTheBottomAndSoIsItsMenu)
{
    demo.state().feature<DemoProfilePreferences>().themes.insert(
        DemoPlatformFixture::kDemoManagerId, QStringLiteral("dark"));
    ASSERT_TRUE(open(QStringLiteral("/location-history/")));
    view.page()->runJavaScript(QStringLiteral(
        "document.querySelector('#userDropdown').closest('.dropdown').classList.add('open');"
        "document.querySelector('[aria-labelledby=userDropdown]').style.display = 'block';"));

    const QColor surface(0x16, 0x18, 0x1d);
    const auto menuColour = std::make_shared<QString>();
    QImage frame;
    const bool painted = awaitCondition(
        [&] {
            view.page()->runJavaScript(
                QStringLiteral("getComputedStyle(document.querySelector("
                               "'[aria-labelledby=userDropdown]')).backgroundColor"),
                [menuColour](const QVariant &value) { *menuColour = value.toString(); });
            frame = view.grab().toImage();
            return near(frame.pixelColor(frame.width() / 2, frame.height() - 4), surface)
                && *menuColour == QStringLiteral("rgb(35, 38, 46)");
        },
        std::chrono::seconds(10));
    saveScreenshot(&view, QStringLiteral("demo-platform-short-page-dark"));
    EXPECT_TRUE(painted)
        << "bottom middle "
        << frame.pixelColor(frame.width() / 2, frame.height() - 4).name().toStdString() << ", menu "
        << menuColour->toStdString();
}

// The web workspace's My account: the profile page's tabs switch in place
// and fill their sections from the platform.
TEST_F(PageLook, theProfilePagesTabsShowTheirSections)
{
    ASSERT_TRUE(open(QStringLiteral("/profile/")));
    saveScreenshot(&view, QStringLiteral("demo-platform-profile"));

    view.page()->runJavaScript(
        QStringLiteral("document.querySelector('[data-bs-target=\"#permissions\"]').click()"));
    // Each look asks again and reads the answer to the look before.
    const auto rows = std::make_shared<int>(-1);
    const bool shown = awaitCondition(
        [&] {
            view.page()->runJavaScript(
                QStringLiteral("!document.getElementById('profile').offsetParent"
                               " && document.getElementById('permissions').offsetParent"
                               " ? document.querySelectorAll('#permissions .u2-ge__grant').length"
                               " : -1"),
                [rows](const QVariant &value) { *rows = value.toInt(); });
            return *rows == 2;
        },
        std::chrono::seconds(10));
    // The view's picture lags behind the page: a moment for the one kept.
    if (screenshotsWanted())
        awaitCondition([] { return false; }, std::chrono::seconds(1));
    saveScreenshot(&view, QStringLiteral("demo-platform-profile-permissions"));
    EXPECT_TRUE(shown) << *rows << " permission rows";
}

} // namespace
