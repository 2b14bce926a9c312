// The page host against the real web engine and the in-process demo
// platform: what it loads first, how it follows a document, the session
// events it raises, the links it hands to native screens or the browser, and
// popups.
#include "app/auth/auth_gate.h"
#include "app/auth/primary_web_profile.h"
#include "app/auth/web_cookie_store.h"
#include "app/branding/brand.h"
#include "app/config/config.h"
#include "app/kiosk/kiosk_enrolment.h"
#include "app/webview/unreachable_panel.h"
#include "app/webview/web_session_settings.h"
#include "app/webview/webview_page.h"
#include "app/webview/webview_popup_windows.h"
#include "app/widgets/brand_splash.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/webview_shell_state.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/app/support/browser_recorder.h"
#include "tests/app/support/map_link_requests.h"
#include "tests/app/workspace/workspace_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkCookie>
#include <QPainter>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace std::chrono_literals;

namespace {

constexpr const char *kHeldSlowPage = "/workspace/slow-held/";

struct SlowPageHold
{
    bool arrived = false;
    bool released = false;
};

// The platform's slow page once the test lets it go, on the platform's own
// waits, so that a test that ends first leaves nothing behind.
QCoro::Task<DemoResponse> holdSlowPage(DemoState *state, std::shared_ptr<SlowPageHold> hold,
                                       Router::AsyncHandler page, DemoRequest request)
{
    hold->arrived = true;
    while (!hold->released) {
        const bool waited = co_await state->delays().wait(5ms);
        if (!waited)
            co_return DemoResponse::error(503);
    }
    request.query = QUrlQuery(QStringLiteral("ms=0"));
    co_return co_await page(std::move(request));
}

// Every log line printed while it lives (each still goes to the handler
// before it). One at a time.
class LogRecorder
{
public:
    LogRecorder()
    {
        s_current = this;
        s_previous = qInstallMessageHandler(&record);
    }
    ~LogRecorder()
    {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    QStringList lines() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_current) {
            const QMutexLocker lock(&s_current->m_mutex);
            s_current->m_lines.append(message);
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    inline static LogRecorder *s_current = nullptr;
    inline static QtMessageHandler s_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

TEST(WebSessionUserAgentTest, appendsTheAppTokenOnceToTheNormalisedSystemAgent)
{
    WebSessionProfile isolated;
    isolated.id = QStringLiteral("user-7");
    struct Case
    {
        const char *system;
        bool primary;
        const char *expected;
    };
    const Case cases[] = {
        {"Mozilla/5.0 (X11) Chrome/102", true, "Mozilla/5.0 (X11) Chrome/102 CorvessenApp/9.8.7"},
        {"Mozilla/5.0  CorvessenApp/0.9\n (X11)\tChrome/102 CorvessenApp/9.8.7", true,
         "Mozilla/5.0 (X11) Chrome/102 CorvessenApp/9.8.7"},
        {"", true, "CorvessenApp/9.8.7"},
        {" CorvessenApp/2 ", true, "CorvessenApp/9.8.7"},
        {"Mozilla/5.0  (X11) CorvessenApp/9.8.7", false, "Mozilla/5.0 (X11)"},
        {"  ", false, "CorvessenWebSession/9.8.7"},
    };
    for (const Case &testCase : cases) {
        const WebSessionProfile &profile
            = testCase.primary ? WebSessionProfile::primary() : isolated;
        EXPECT_EQ(webSessionUserAgent(QString::fromUtf8(testCase.system), profile,
                                      QStringLiteral("9.8.7")),
                  QString::fromUtf8(testCase.expected))
            << testCase.system;
    }
}

TEST(WebSessionSettingsTest, anotherUsersPageNeverSharesTheSignedInUsersCookies)
{
    WebSessionProfile isolated;
    isolated.id = QStringLiteral("user-7");
    const WebSessionSettings own(WebSessionProfile::primary(), {}, true, true, true, {});
    const WebSessionSettings other(isolated, {}, true, true, true, {});

    EXPECT_TRUE(own.toMap().value(QStringLiteral("sharedCookiesEnabled")).toBool());
    EXPECT_FALSE(own.toMap().contains(QStringLiteral("corvessenSessionId")));
    EXPECT_FALSE(other.sharedCookiesEnabled);
    EXPECT_EQ(other.toMap().value(QStringLiteral("corvessenSessionId")), isolated.id);
    EXPECT_NE(webEngineProfileFor(isolated), webEngineProfileFor(WebSessionProfile::primary()));
    EXPECT_TRUE(webEngineProfileFor(isolated)->isOffTheRecord());
}

TEST(RedactedUrlForLogTest, hidesQueryValuesKioskTokensUsersAndFragments)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://fleet.example.com/app-exchange/?token=abc123&next=%2F",
         "https://fleet.example.com/app-exchange/?token=…&next=…"},
        {"https://fleet.example.com/kiosk/"
         "abcdefghijklmnopqrstuvwxyz0123456789ABCD/",
         "https://fleet.example.com/kiosk/…/"},
        {"https://fleet.example.com/map/", "https://fleet.example.com/map/"},
        {"https://fleet.example.com/x/?flag", "https://fleet.example.com/x/?flag"},
        {"https://sam@fleet.example.com/map/#access_token=abc", "https://fleet.example.com/map/"},
        {"https://sam:secret@fleet.example.com/x/?a=1#top", "https://fleet.example.com/x/?a=…"},
    };
    for (const auto &[given, shown] : cases)
        EXPECT_EQ(redactedUrlForLog(QUrl(QString::fromUtf8(given))).toStdString(), shown);
}

// What the page told the workspace.
struct Reports
{
    QList<WebviewPageStatus> statuses;
    int authExpired = 0;
    int accountDeleted = 0;
    int signedIn = 0;
    int exchangeDone = 0;
    int sessionReady = 0;
    int kioskEnrolled = 0;
    int closeTab = 0;
    QStringList sessionErrors;
    QList<NativeTabRequest> maps;
    QList<WebviewPopupRequest> popups;
    QList<CVConfirmation> questions;
};

QCoro::Task<bool> answer(bool value)
{
    co_return value;
}

class WebviewPageTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        keychain = new KeychainSecureStorage(nullptr,
                                             QStringLiteral("corvessen-page-")
                                                 + QUuid::createUuid().toString(QUuid::Id128));
        engine.registerPlugin(keychain);
        signOut();
    }

    void TearDown() override
    {
        delete page.data();
        delete popupPage.data();
        kioskModeActive().setValue(false);
    }

    static void signOut()
    {
        awaitTask(primaryCookieStore().deleteCookie(QNetworkCookie("sessionid"),
                                                    platformUrl(QStringLiteral("/"))));
    }

    static void signIn()
    {
        const auto session = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            ASSERT_TRUE(awaitTask(primaryCookieStore().setCookie(cookie, platformUrl("/"))));
    }

    WebviewPageOptions optionsFor(std::optional<QUrl> target, Reports &into)
    {
        WebviewPageOptions options;
        options.options.config = CorvessenConfig::fromBuild();
        options.workspaceTab = true;
        options.options.targetUrl = std::move(target);
        options.options.onAuthExpired = [&into] { ++into.authExpired; };
        options.options.onAccountDeleted = [&into] { ++into.accountDeleted; };
        options.options.onSignedIn = [&into] { ++into.signedIn; };
        options.options.signIn = AuthGate(options.options.config).webSignIn();
        options.options.onExchangeDone = [&into] { ++into.exchangeDone; };
        options.options.onKioskEnrolled = [&into] { ++into.kioskEnrolled; };
        options.onPageChanged
            = [&into](const WebviewPageStatus &status) { into.statuses.append(status); };
        options.onSessionReady = [&into] { ++into.sessionReady; };
        options.onSessionError
            = [&into](const QString &message) { into.sessionErrors.append(message); };
        options.onCloseTab = [&into] { ++into.closeTab; };
        options.nativeLinkRequest = mapLinkRequests(QUrl(options.options.config.platformOrigin()));
        options.onOpenNativeTab = [&into](const NativeTabRequest &request) {
            into.maps.append(request);
            return true;
        };
        options.onOpenPopup = [&into](const WebviewPopupRequest &request) {
            into.popups.append(request);
            return true;
        };
        return options;
    }

    WebviewPage *open(WebviewPageOptions options)
    {
        page = new WebviewPage(std::move(options));
        page->resize(900, 640);
        page->show();
        return page;
    }

    // The page's document settled on `path` with nothing left to load.
    bool waitForDocument(WebviewPage *shown, const QString &path)
    {
        return awaitCondition(
            [&] {
                const WebviewPageStatus status = shown->status();
                return status.url && status.url->path() == path && !status.loading
                    && status.restorable;
            },
            kPageLimit);
    }

    QVariant evaluate(WebviewPage *shown, const QString &script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        shown->webPage()->runJavaScript(script,
                                        [result](const QVariant &value) { *result = value; });
        awaitCondition([&] { return result->has_value(); });
        return result->value_or(QVariant());
    }

    static QString describe(WebviewPage *shown)
    {
        const WebviewPageStatus status = shown->status();
        return QStringLiteral("%1 loading=%2 restorable=%3 error=%4")
            .arg(status.url.value_or(QUrl()).toString())
            .arg(status.loading)
            .arg(status.restorable)
            .arg(status.hasError);
    }

    UiEngine engine;
    QPointer<KeychainSecureStorage> keychain;
    BrowserRecorder browser;
    QPointer<WebviewPage> page;
    QPointer<WebviewPage> popupPage;
    Reports reports;
};

TEST_F(WebviewPageTest, showsAPlatformPageAndReportsItsStatus)
{
    signIn();
    WebviewPage *shown = open(optionsFor(platformUrl(QStringLiteral("/")), reports));
    EXPECT_TRUE(shown->status().loading);
    EXPECT_TRUE(shown->findChild<BrandSplash *>()->isVisible()) << "the splash covers the load";

    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/"))) << describe(shown).toStdString();
    const WebviewPageStatus status = shown->status();
    EXPECT_EQ(status.title, QStringLiteral("Dashboard"));
    EXPECT_FALSE(status.hasError);
    // The home page always opens with the whole dashboard.
    EXPECT_EQ(QUrlQuery(*status.url).queryItemValue(QStringLiteral("app_dashboard_scope")),
              QStringLiteral("all"));
    EXPECT_FALSE(shown->findChild<BrandSplash *>()->isVisible());
    EXPECT_EQ(reports.statuses.last(), status);
    EXPECT_TRUE(reports.statuses.first().loading);
    EXPECT_TRUE(awaitCondition([&] { return reports.sessionReady >= 1; }));
    EXPECT_TRUE(reports.sessionErrors.isEmpty());
    EXPECT_TRUE(shown->canRefresh());

    const QString agent = evaluate(shown, QStringLiteral("navigator.userAgent")).toString();
    EXPECT_TRUE(agent.endsWith(" CorvessenApp/" + CorvessenConfig::fromBuild().appVersion()))
        << agent.toStdString();
    EXPECT_EQ(agent.count(QStringLiteral("CorvessenApp/")), 1);
}

// Painting a widget into an image (a map's blurred backdrop, a drop shadow)
// hands every widget of its window its pending resize, a hidden tab's too:
// the page's frame is made only as its tab shows, at the tab's size then.
TEST_F(WebviewPageTest, aHiddenTabsPageMakesItsFrameOnlyAsItShows)
{
    signIn();
    QWidget window;
    window.resize(900, 640);
    auto *backdrop = new QWidget(&window);
    backdrop->setGeometry(window.rect());
    auto *tab = new QWidget(&window);
    tab->hide();
    page = new WebviewPage(optionsFor(platformUrl(QStringLiteral("/")), reports));
    page->setParent(tab);
    window.show();
    ASSERT_TRUE(waitForDocument(page, QStringLiteral("/"))) << describe(page).toStdString();
    QQuickWidget *frame = nullptr;
    ASSERT_TRUE(awaitCondition([&] { return (frame = page->findChild<QQuickWidget *>()); }));
    tab->setGeometry(window.rect());
    page->setGeometry(tab->rect());

    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    backdrop->render(&painter, QPoint(), QRegion(0, 0, 100, 100));
    painter.end();
    EXPECT_NE(frame->quickWindow()->size(), frame->size()) << "the hidden page made its frame";

    tab->show();
    EXPECT_FALSE(frame->size().isEmpty());
    EXPECT_EQ(frame->quickWindow()->size(), frame->size()) << "the page shows at once";
}

// How far the lightness of the page's most distinct pixel lies from the
// surface's: the contrast of its text, roughly.
double inkContrast(const QImage &image, const QColor &surface)
{
    double widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            widest = std::max(widest, double(std::abs(pixel.lightnessF() - surface.lightnessF())));
        }
    }
    return widest;
}

TEST_F(WebviewPageTest, aPageThatAnswersWithAnHttpErrorIsNotRestorableAndReadsInEitherTheme)
{
    signIn();
    const std::optional<CVTheme> chosen = platformTheme().value();
    const auto restoreTheme = qScopeGuard([&] { platformTheme().setValue(chosen); });
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        SCOPED_TRACE(cvThemeName(theme).toStdString());
        platformTheme().setValue(theme);
        Reports reported;
        auto *shown
            = new WebviewPage(optionsFor(platformUrl(QStringLiteral("/no-such-page/")), reported));
        CVThemeHost host(shown);
        host.resize(900, 640);
        host.show();
        ASSERT_TRUE(awaitCondition([&] { return !reported.sessionErrors.isEmpty(); }, kPageLimit));
        ASSERT_TRUE(awaitCondition([&] { return !shown->status().loading; }));
        // The error page names no theme, which gives the light one; the
        // pass's theme is then chosen again, and the page must follow it.
        ASSERT_TRUE(
            awaitCondition([] { return platformTheme().value() == CVTheme::light; }, kPageLimit));
        platformTheme().setValue(theme);

        EXPECT_EQ(reported.sessionErrors,
                  QStringList {QStringLiteral("Your account page could not finish loading. Open "
                                              "your account page and try this set again.")});
        EXPECT_FALSE(shown->status().restorable);
        EXPECT_FALSE(shown->status().hasError) << "the platform's own error page is shown";
        EXPECT_EQ(reported.sessionReady, 0);

        // The plain error page sets no background: it must sit on the
        // theme's surface with text that stands out from it, under a header
        // of the same colour, and its tab is not named by the address the
        // engine made up.
        EXPECT_FALSE(shown->status().title.contains(QString::number(platformUrl("/").port())))
            << shown->status().title.toStdString();
        const QColor surface = webPageBackground(CV::surface(shown));
        ASSERT_TRUE(awaitCondition(
            [&] {
                const QImage image = shown->grab().toImage();
                int onSurface = 0;
                for (int y = 0; y < image.height(); y += 16) {
                    for (int x = 0; x < image.width(); x += 16)
                        onSurface += image.pixelColor(x, y).rgb() == surface.rgb();
                }
                return onSurface > (image.width() / 16) * (image.height() / 16) / 2;
            },
            kPageLimit))
            << "the error page is not painted on the surface colour "
            << surface.name().toStdString() << " but "
            << shown->grab().toImage().pixelColor(450, 320).name().toStdString() << " "
            << shown->grab().toImage().pixelColor(8, 8).name().toStdString();
        EXPECT_TRUE(awaitCondition(
            [&] { return inkContrast(shown->grab().toImage(), surface) > 0.5; }, kPageLimit))
            << "the error page's text does not stand out from the surface";
        EXPECT_TRUE(awaitCondition([&] { return shown->status().topColor == surface; }))
            << shown->status().topColor.value_or(QColor()).name().toStdString();
        saveScreenshot(&host, QStringLiteral("page-http-404-") + cvThemeName(theme));
    }
}

TEST(UnreachableTextTest, saysWhatAnEngineErrorMeansAndKeepsTheCodeAsDetail)
{
    struct Case
    {
        const char *errorText;
        const char *message;
        bool detailed;
    };
    const Case cases[] = {
        {"net::ERR_CONNECTION_REFUSED",
         "Corvessen cannot be reached right now. Check your connection and try again.", true},
        {"net::ERR_ADDRESS_UNREACHABLE",
         "Corvessen cannot be reached right now. Check your connection and try again.", true},
        {"net::ERR_INTERNET_DISCONNECTED",
         "This computer seems to be offline. Check your internet connection and try again.", true},
        {"net::ERR_NAME_NOT_RESOLVED",
         "This computer seems to be offline. Check your internet connection and try again.", true},
        {"net::ERR_CONNECTION_TIMED_OUT",
         "Corvessen took too long to answer. Check your connection and try again.", true},
        {"net::ERR_CERT_AUTHORITY_INVALID",
         "The connection to Corvessen could not be verified as secure, so the page was not "
         "opened.",
         true},
        {"net::ERR_CONTENT_DECODING_FAILED",
         "This page could not be loaded. Check your connection and try again.", true},
        {"Could not refresh this page. Please try again.",
         "Could not refresh this page. Please try again.", false},
    };
    for (const Case &testCase : cases) {
        const QString errorText = QString::fromUtf8(testCase.errorText);
        const UnreachableText text = unreachableTextFor(errorText, QStringLiteral("Corvessen"));
        EXPECT_EQ(text.message, QString::fromUtf8(testCase.message)) << testCase.errorText;
        EXPECT_EQ(text.detail, testCase.detailed ? std::optional(errorText) : std::nullopt)
            << testCase.errorText;
    }
}

TEST_F(WebviewPageTest, aPageThatFailsToLoadShowsTheErrorUntilARetryLoadsIt)
{
    // A body the browser cannot decode fails the load itself, not with a status.
    const QString path = QStringLiteral("/page-tests/flaky/");
    const auto broken = [](const DemoRequest &) {
        DemoResponse response = DemoResponse::html(QStringLiteral("<title>Flaky</title>"));
        response.setHeader("Content-Encoding", "gzip");
        return response;
    };
    demo().platform().router().add("GET", path, broken);
    signIn();
    WebviewPageOptions options = optionsFor(platformUrl(path), reports);
    int prestartsOpened = 0;
    options.options.openOfflinePrestarts = [&] { ++prestartsOpened; };
    options.options.onAppHome = [] {};
    WebviewPage *shown = open(std::move(options));
    ASSERT_TRUE(awaitCondition([&] { return shown->status().hasError; }, kPageLimit))
        << describe(shown).toStdString();

    const WebviewPageStatus failed = shown->status();
    EXPECT_FALSE(failed.loading);
    EXPECT_FALSE(failed.restorable);
    EXPECT_EQ(failed.topColor, QColor(Qt::white));
    EXPECT_FALSE(failed.isDark());
    auto *panel = shown->findChild<QWidget *>(QStringLiteral("WebviewUnreachablePanel"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(reports.sessionErrors,
              QStringList {QStringLiteral("Your account page could not finish loading. Check "
                                          "your connection and open the saved set again.")});
    QStringList buttons;
    for (const QAbstractButton *button : panel->findChildren<QAbstractButton *>())
        buttons.append(button->text());
    EXPECT_EQ(buttons, (QStringList {"Pre-starts", "Try again", "Back to home"}));
    panel->findChild<QAbstractButton *>(QStringLiteral("prestarts"))->click();
    EXPECT_EQ(prestartsOpened, 1);
    saveScreenshot(shown, QStringLiteral("webview-page-unreachable"));

    demo().platform().router().add("GET", path, [](const DemoRequest &) {
        return DemoResponse::html(QStringLiteral("<title>Flaky</title><p>Back again</p>"));
    });
    auto *retry = panel->findChild<QAbstractButton *>(QStringLiteral("retry"));
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(waitForDocument(shown, path)) << describe(shown).toStdString();
    EXPECT_FALSE(shown->status().hasError);
    EXPECT_FALSE(panel->isVisible());
    demo().platform().router().add("GET", path, broken);
}

TEST_F(WebviewPageTest, exchangesTheLoginTokenAndShowsAnEarlierDeepLinkAfterIt)
{
    WebviewPageOptions options = optionsFor(std::nullopt, reports);
    options.options.loginToken
        = demo().state().issueSignInToken(DemoPlatformFixture::kDemoManagerId);
    QList<QUrl> started;
    options.options.onNavigationStarted
        = [&] { started.append(page && page->status().url ? *page->status().url : QUrl()); };
    WebviewPage *shown = open(std::move(options));
    EXPECT_TRUE(shown->waitingForExchange());
    EXPECT_FALSE(shown->canRefresh());
    shown->openDeepLink(platformUrl(QStringLiteral("/workspace/popup/")));

    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/popup/")))
        << describe(shown).toStdString();
    EXPECT_EQ(reports.signedIn, 1);
    EXPECT_EQ(reports.exchangeDone, 0) << "the deep link was waiting";
    EXPECT_FALSE(shown->waitingForExchange());
    ASSERT_FALSE(started.isEmpty());
    const QUrl first = started.first();
    EXPECT_EQ(first.path(), QStringLiteral("/app-exchange/"));
    EXPECT_FALSE(QUrlQuery(first).queryItemValue(QStringLiteral("token")).isEmpty());
}

// The page an exchange without a target lands on stays the tab's page: no
// load follows it, yet it takes the desktop chrome like any loaded page.
TEST_F(WebviewPageTest, thePageAnExchangeLandsOnTakesTheDesktopChrome)
{
    WebviewPageOptions options = optionsFor(std::nullopt, reports);
    options.options.loginToken
        = demo().state().issueSignInToken(DemoPlatformFixture::kDemoManagerId);
    // Loaded while the exchange still finishes, the page stays under the
    // splash: the home comes next, and the page would only flash by.
    std::optional<bool> coveredWhenLoaded;
    const auto report = options.onPageChanged;
    options.onPageChanged = [&, report](const WebviewPageStatus &status) {
        report(status);
        if (!coveredWhenLoaded && !status.loading && status.url && status.url->path() == u"/"
            && page)
            coveredWhenLoaded = page->findChild<BrandSplash *>()->isVisible();
    };
    WebviewPage *shown = open(std::move(options));

    ASSERT_TRUE(awaitCondition([&] { return reports.exchangeDone == 1; }, kPageLimit))
        << describe(shown).toStdString();
    EXPECT_EQ(coveredWhenLoaded, true);
    EXPECT_FALSE(shown->findChild<BrandSplash *>()->isVisible());
    EXPECT_EQ(reports.signedIn, 1);
    EXPECT_TRUE(awaitCondition([&] { return shown->desktopChromeState().ready; }, kPageLimit))
        << "the landing page kept the platform's own top bar";
    EXPECT_TRUE(shown->canUseDesktopChrome());
    EXPECT_GE(reports.sessionReady, 1);
}

TEST_F(WebviewPageTest, aRefusedExchangeEndsTheSession)
{
    WebviewPageOptions options = optionsFor(std::nullopt, reports);
    options.options.loginToken = QStringLiteral("spent-token");
    open(std::move(options));

    ASSERT_TRUE(awaitCondition([&] { return reports.authExpired == 1; }, kPageLimit));
    QTest::qWait(200);
    EXPECT_EQ(reports.authExpired, 1);
    EXPECT_EQ(reports.signedIn, 0);
    EXPECT_FALSE(page->status().restorable);
    EXPECT_FALSE(page->canRefresh());
}

// A sign-in link that another user posted in a platform page (a message, an
// issue), with a fresh token of their own: following it, or opening it as a
// window, signs nobody in as them, and a bogus one signs nobody out.
TEST_F(WebviewPageTest, aSignInLinkInAPageSignsNobodyInOrOut)
{
    signIn();
    WebviewPage *shown
        = open(optionsFor(platformUrl(QStringLiteral("/workspace/popup/")), reports));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/popup/")));
    const QString token = demo().state().issueSignInToken(DemoPlatformFixture::kDemoViewerId);
    const QString exchange = QStringLiteral("/app-exchange/?token=") + token;

    evaluate(shown,
             QStringLiteral("window.open('%1', '_blank');"
                            "window.open('/workspace/popup/child/', '_blank'); true")
                 .arg(exchange));
    ASSERT_TRUE(awaitCondition([&] { return !reports.popups.isEmpty(); }));
    ASSERT_EQ(reports.popups.size(), 1);
    EXPECT_EQ(reports.popups.first().url.value_or(QUrl()).path(),
              QStringLiteral("/workspace/popup/child/"));

    QList<QWebEngineLoadingInfo::LoadStatus> exchangeEnds;
    QObject::connect(shown->webPage(), &QWebEnginePage::loadingChanged, shown,
                     [&](const QWebEngineLoadingInfo &info) {
                         if (info.url().path() == QStringLiteral("/app-exchange/")
                             && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                             exchangeEnds.append(info.status());
                     });
    for (const QString &link : {exchange, QStringLiteral("/app-exchange/?token=bogus")}) {
        const qsizetype before = exchangeEnds.size();
        evaluate(shown, QStringLiteral("location.href = '%1'; true").arg(link));
        ASSERT_TRUE(awaitCondition([&] { return exchangeEnds.size() > before; }, kPageLimit))
            << link.toStdString();
        EXPECT_NE(exchangeEnds.last(), QWebEngineLoadingInfo::LoadSucceededStatus);
    }
    EXPECT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/popup/")));
    EXPECT_EQ(reports.authExpired, 0);
    EXPECT_EQ(reports.signedIn, 0);
    EXPECT_EQ(demo().state().redeemSignInToken(token), DemoPlatformFixture::kDemoViewerId)
        << "the token was spent";
}

TEST_F(WebviewPageTest, reachingTheLoginPageEndsTheSessionOnce)
{
    WebviewPage *shown
        = open(optionsFor(platformUrl(QStringLiteral("/workspace/popup/")), reports));
    ASSERT_TRUE(awaitCondition([&] { return reports.authExpired >= 1; }, kPageLimit));
    // A second way to the login page after the event changes nothing, even
    // where a loaded engine announces the address it was asked for before it
    // asks whether it may go there.
    shown->openDeepLink(platformUrl(QStringLiteral("/login/")));
    Q_EMIT shown->webPage()->urlChanged(platformUrl(QStringLiteral("/login/")));
    // The engine may show the address it was asked for until the refused
    // load ends; what counts is where the page settles.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return !shown->status().loading
                && shown->status().url.value_or(QUrl()).path() != QStringLiteral("/login/");
        },
        kPageLimit))
        << describe(shown).toStdString();
    // A slow engine announces the refused address as the page's only after
    // the refusal (a page that never showed a document shows what it was
    // asked for): the page's address stays.
    Q_EMIT shown->webPage()->urlChanged(platformUrl(QStringLiteral("/login/")));
    QCoreApplication::processEvents();

    EXPECT_NE(shown->status().url.value_or(QUrl()).path(), QStringLiteral("/login/"))
        << describe(shown).toStdString();
    EXPECT_EQ(reports.authExpired, 1);
    EXPECT_FALSE(shown->status().hasError);
    EXPECT_FALSE(shown->status().restorable);
}

TEST_F(WebviewPageTest, theAccountDeletedPageEndsTheAccount)
{
    signIn();
    WebviewPage *shown = open(optionsFor(platformUrl(QStringLiteral("/")), reports));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/")));
    evaluate(shown, QStringLiteral("window.location.href = '/account-deleted';"));

    ASSERT_TRUE(awaitCondition([&] { return reports.accountDeleted == 1; }, kPageLimit));
    EXPECT_EQ(reports.authExpired, 0);
    EXPECT_FALSE(shown->canRefresh());
}

TEST_F(WebviewPageTest, aMapLinkOpensTheNativeMapWhileAPostedFormLoads)
{
    signIn();
    WebviewPage *shown = open(optionsFor(platformUrl(QStringLiteral("/")), reports));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/")));

    evaluate(shown, QStringLiteral("window.location.href = '/map/?asset_id=7';"));
    ASSERT_TRUE(awaitCondition([&] { return reports.maps.size() == 1; }));
    const auto *map = reports.maps.first().as<NativeMapTabRequest>();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->assetId, QStringLiteral("7"));
    QTest::qWait(200);
    EXPECT_EQ(shown->status().url->path(), QStringLiteral("/")) << "the page stays";

    evaluate(shown,
             QStringLiteral("const form = document.createElement('form');"
                            "form.method = 'post'; form.action = '/map/?asset_id=7';"
                            "document.body.appendChild(form); form.submit();"));
    ASSERT_TRUE(awaitCondition(
        [&] { return shown->status().url->path() == QStringLiteral("/map/"); }, kPageLimit));
    EXPECT_EQ(reports.maps.size(), 1) << "a form submission is never taken over";
}

TEST_F(WebviewPageTest, theNotificationsLinkOpensNativelyOnlyForTheSignedInAccount)
{
    signIn();
    int nativeOpened = 0;
    const auto openPage = [&](qint64 websiteUserId) {
        WebviewPageOptions options
            = optionsFor(platformUrl(QStringLiteral("/workspace/bridge/")), reports);
        options.options.nativeFeatures = true;
        options.options.websiteUserId = websiteUserId;
        options.onOpenNativeNotifications = [&] {
            ++nativeOpened;
            return true;
        };
        return open(std::move(options));
    };
    const QString follow = QStringLiteral("window.location.href = '/native-hub/notifications/';");

    WebviewPage *own = openPage(DemoPlatformFixture::kDemoManagerId);
    ASSERT_TRUE(waitForDocument(own, QStringLiteral("/workspace/bridge/")));
    evaluate(own, follow);
    ASSERT_TRUE(awaitCondition([&] { return nativeOpened == 1; }, 8s));
    QTest::qWait(200);
    EXPECT_EQ(own->status().url->path(), QStringLiteral("/workspace/bridge/")) << "the page stays";
    delete own;

    // The page's session is not the workspace's account: the web page shows it.
    WebviewPage *other = openPage(DemoPlatformFixture::kDemoAdminId);
    ASSERT_TRUE(waitForDocument(other, QStringLiteral("/workspace/bridge/")));
    evaluate(other, follow);
    EXPECT_TRUE(waitForDocument(other, QStringLiteral("/native-hub/notifications/")))
        << describe(other).toStdString();
    EXPECT_EQ(nativeOpened, 1);
}

TEST_F(WebviewPageTest, backGoesThroughThePageHistoryThenLeavesThePage)
{
    signIn();
    int exhausted = 0;
    WebviewPageOptions options
        = optionsFor(platformUrl(QStringLiteral("/workspace/popup/")), reports);
    options.onBackExhausted = [&] { ++exhausted; };
    WebviewPage *shown = open(std::move(options));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/popup/")));
    EXPECT_FALSE(shown->status().canGoBack);
    shown->openDeepLink(platformUrl(QStringLiteral("/workspace/slow/?ms=0")));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/slow/")));
    EXPECT_TRUE(shown->status().canGoBack);

    awaitTask(shown->handlePop());
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/popup/")));
    EXPECT_EQ(exhausted, 0);
    EXPECT_TRUE(awaitCondition([&] { return !shown->status().canGoBack; }));

    awaitTask(shown->handlePop());
    EXPECT_EQ(exhausted, 1);
}

TEST_F(WebviewPageTest, aLinkToAnotherSiteOpensInTheBrowserAndAForeignFrameNowhere)
{
    signIn();
    WebviewPage *shown
        = open(optionsFor(platformUrl(QStringLiteral("/workspace/frame/")), reports));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/workspace/frame/")));
    QTest::qWait(300);
    EXPECT_TRUE(browser.opened.isEmpty()) << "a third-party frame opens nothing";
    EXPECT_EQ(evaluate(shown,
                       QStringLiteral("document.getElementById('platform-frame')"
                                      ".contentDocument.getElementById('bridge-status')"
                                      " !== null"))
                  .toBool(),
              true)
        << "a platform frame loads";

    evaluate(shown, QStringLiteral("window.location.href = 'https://elsewhere.example/docs';"));
    ASSERT_TRUE(awaitCondition([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(browser.opened.first(), QUrl(QStringLiteral("https://elsewhere.example/docs")));
    QTest::qWait(200);
    EXPECT_EQ(shown->status().url->path(), QStringLiteral("/workspace/frame/"));
}

// A platform page's console may echo what the page holds; none of it
// reaches the app's log. The script's result comes back after its console
// lines would have.
TEST_F(WebviewPageTest, thePagesConsoleStaysOutOfTheLog)
{
    signIn();
    WebviewPage *shown = open(optionsFor(platformUrl(QStringLiteral("/guides/")), reports));
    ASSERT_TRUE(waitForDocument(shown, QStringLiteral("/guides/")));
    const LogRecorder log;
    evaluate(shown,
             QStringLiteral("console.error('token=page-secret');"
                            "console.warn('token=page-secret'); true"));
    const QString printed = log.lines().join(u'\n');
    EXPECT_FALSE(printed.contains(u"page-secret")) << printed.toStdString();
}

TEST_F(WebviewPageTest, aPopupIsHandedToTheWorkspaceAndShownByItsOwnPage)
{
    signIn();
    WebviewPage *opener
        = open(optionsFor(platformUrl(QStringLiteral("/workspace/popup/")), reports));
    ASSERT_TRUE(waitForDocument(opener, QStringLiteral("/workspace/popup/")));
    evaluate(opener, QStringLiteral("window.open('/workspace/popup/child/', '_blank');"));
    ASSERT_TRUE(awaitCondition([&] { return reports.popups.size() == 1; }));

    Reports popupReports;
    WebviewPageOptions options = optionsFor(std::nullopt, popupReports);
    options.windowId = reports.popups.first().windowId;
    options.initialNavigationMethod = QStringLiteral("GET");
    popupPage = new WebviewPage(std::move(options));
    popupPage->resize(600, 400);
    popupPage->show();
    // On a loaded machine the engine may already have committed the child,
    // titled it with its address or even loaded it whole by the time the page
    // adopts it: the tab reads untitled or with the child's own title, never
    // with its address or the opener's.
    const QStringList adoptedTitles
        = {QStringLiteral("New tab"), Brand::current().displayName, QStringLiteral("Popup child")};
    EXPECT_TRUE(adoptedTitles.contains(popupPage->status().title))
        << popupPage->status().title.toStdString() << ' ' << describe(popupPage).toStdString();
    EXPECT_FALSE(popupPage->status().loading);

    ASSERT_TRUE(awaitCondition(
        [&] { return popupPage->status().title == QStringLiteral("Popup child"); }, kPageLimit))
        << describe(popupPage).toStdString();
    EXPECT_EQ(popupPage->status().url.value_or(QUrl()).path(),
              QStringLiteral("/workspace/popup/child/"));
    EXPECT_EQ(popupReports.closeTab, 0);

    evaluate(popupPage, QStringLiteral("window.close();"));
    ASSERT_TRUE(awaitCondition([&] { return popupReports.closeTab == 1; }));
}

// The user agrees to open another platform user.
QCoro::Task<bool> agreeToOpenUser()
{
    co_return true;
}

TEST_F(WebviewPageTest, aPopupTheWorkspaceTurnsDownGoesOnlyAfterTheOpenersEngineCall)
{
    signIn();
    WebviewShellState state({.config = CorvessenConfig::fromBuild()});
    state.setUserSessionAsk([](const CVConfirmation &) { return agreeToOpenUser(); });
    QStringList messages;
    QObject::connect(&state, &WebviewShellState::workspaceMessageFor,
                     [&](const QString &text, int) { messages.append(text); });
    std::optional<int> windowId;
    bool keptDuringTheCall = false;
    WebviewPageOptions options
        = optionsFor(platformUrl(QStringLiteral("/workspace/popup/")), reports);
    options.onOpenPopup = [&](const WebviewPopupRequest &request) {
        windowId = request.windowId;
        const bool handled
            = state.pageOptionsFor(*state.tab(QStringLiteral("0")), true).onOpenPopup(request);
        keptDuringTheCall = WebviewPopupWindows::instance().contains(request.windowId);
        return handled;
    };
    WebviewPage *opener = open(std::move(options));
    ASSERT_TRUE(waitForDocument(opener, QStringLiteral("/workspace/popup/")));

    evaluate(opener, QStringLiteral("window.open('/super_user_switch_login/?website_user_id=7');"));
    ASSERT_TRUE(awaitCondition([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(keptDuringTheCall) << "the engine still holds the new window in that call";
    ASSERT_TRUE(windowId);
    EXPECT_TRUE(
        awaitCondition([&] { return !WebviewPopupWindows::instance().contains(*windowId); }));
    EXPECT_EQ(evaluate(opener, QStringLiteral("1 + 1")).toInt(), 2);
    EXPECT_EQ(state.openTabCount(), 1);
}

TEST_F(WebviewPageTest, aPopupThatLeavesForTheBrowserBeforeShowingAnythingCloses)
{
    signIn();
    WebviewPage *opener
        = open(optionsFor(platformUrl(QStringLiteral("/workspace/popup/")), reports));
    ASSERT_TRUE(waitForDocument(opener, QStringLiteral("/workspace/popup/")));
    Reports popupReports;
    opener->setOptions([&] {
        WebviewPageOptions options = opener->options();
        options.onOpenPopup = [&](const WebviewPopupRequest &request) {
            WebviewPageOptions popupOptions = optionsFor(std::nullopt, popupReports);
            popupOptions.windowId = request.windowId;
            popupPage = new WebviewPage(std::move(popupOptions));
            return true;
        };
        return options;
    }());
    evaluate(opener, QStringLiteral("window.open('https://elsewhere.example/help', '_blank');"));

    ASSERT_TRUE(awaitCondition([&] { return popupReports.closeTab == 1; }));
    EXPECT_EQ(browser.opened, QList<QUrl> {QUrl(QStringLiteral("https://elsewhere.example/help"))});
}

TEST_F(WebviewPageTest, aSlowPageShowsLoadingUntilItArrives)
{
    signIn();
    // The platform's slow page, held until the test has seen it loading.
    auto hold = std::make_shared<SlowPageHold>();
    demo().platform().router().addAsync(
        "GET", QString::fromLatin1(kHeldSlowPage),
        [hold, state = &demo().state(),
         page = demo().platform().router().handler("GET", QStringLiteral("/workspace/slow/"))](
            DemoRequest request) { return holdSlowPage(state, hold, page, std::move(request)); });
    WebviewPage *shown = open(optionsFor(platformUrl(QString::fromLatin1(kHeldSlowPage)), reports));
    ASSERT_TRUE(awaitCondition([&] { return hold->arrived; }, kPageLimit));
    EXPECT_TRUE(shown->status().loading);
    EXPECT_FALSE(shown->status().restorable);
    EXPECT_TRUE(shown->findChild<BrandSplash *>()->isVisible());

    hold->released = true;
    ASSERT_TRUE(waitForDocument(shown, QString::fromLatin1(kHeldSlowPage)));
    EXPECT_EQ(shown->status().title, QStringLiteral("Slow page"));
}

TEST_F(WebviewPageTest, aKioskLinkEnrolsTheDeviceOnlyWhenTheUserAgrees)
{
    const QString token = QStringLiteral("kiosk-token_0123456789abcdefghijklmnopqrstuvwxyz");
    demo().platform().router().add(
        "GET", QStringLiteral("/kiosk/<token>/"), [](const DemoRequest &) {
            return DemoResponse::html(QStringLiteral("<title>Kiosk</title><h1>Kiosk</h1>"));
        });
    signIn();
    bool agree = false;
    WebviewPageOptions options = optionsFor(platformUrl("/kiosk/" + token + "/"), reports);
    options.options.enrolKiosk = [](const QUrl &url, CVAsk ask) {
        return KioskEnrolment(CorvessenConfig::fromBuild()).offer(url, std::move(ask));
    };
    options.confirm = [&](const CVConfirmation &question) {
        reports.questions.append(question);
        return answer(agree);
    };
    WebviewPage *shown = open(std::move(options));
    ASSERT_TRUE(awaitCondition([&] { return reports.questions.size() == 1; }, kPageLimit));
    QTest::qWait(200);
    EXPECT_EQ(reports.kioskEnrolled, 0);
    EXPECT_FALSE(kioskModeActive().value());
    EXPECT_EQ(awaitTask(keychain->read(QStringLiteral("corvessen.kiosk_token"))), std::nullopt);

    agree = true;
    shown->refresh();
    ASSERT_TRUE(awaitCondition([&] { return reports.kioskEnrolled == 1; }, kPageLimit));
    EXPECT_EQ(reports.questions.size(), 2);
    EXPECT_TRUE(kioskModeActive().value());
    EXPECT_EQ(awaitTask(keychain->read(QStringLiteral("corvessen.kiosk_token"))), token);
    EXPECT_TRUE(awaitCondition([] {
        for (const QNetworkCookie &cookie : primaryCookieStore().cookiesFor(platformUrl("/"))) {
            if (cookie.name() == "sessionid")
                return false;
        }
        return true;
    })) << "nobody stays signed in on a kiosk";
}

} // namespace
