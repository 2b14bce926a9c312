#include "platform/web_auth/web_engine_auth_session.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>

namespace {

using namespace std::chrono_literals;

const QString kCallbackScheme = QStringLiteral("corvessen-auth");
constexpr int kPageLimitMs = 20'000;

const QString kSubmitDemoUser
    = QStringLiteral("document.querySelector('input[name=username]').value = 'demo@corvessen.test';"
                     "document.querySelector('input[name=password]').value = 'demo-password';"
                     "document.querySelector('form').submit();");

// Takes the links that would go to the system browser.
class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    BrowserCatcher()
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~BrowserCatcher() override
    {
        for (const char *scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// Drives the sign-in window of a WebEngineAuthSession the way a user would.
class WebAuthSessionTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        QObject::connect(
            &session, &WebEngineAuthSession::pageReady, &session, [this](QWebEnginePage *opened) {
                page = opened;
                loads = 0;
                QObject::connect(opened, &QWebEnginePage::loadFinished, opened, [this](bool ok) {
                    ++loads;
                    lastLoadOk = ok;
                });
                QObject::connect(opened, &QWebEnginePage::loadingChanged, opened,
                                 [this](const QWebEngineLoadingInfo &info) {
                                     if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus
                                         && info.url().scheme() == kCallbackScheme)
                                         ++callbacksEnded;
                                 });
            });
    }

    // Every session's window, page and profile go once it has ended.
    void TearDown() override
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, 5000))
            << "the sign-in page stayed";
    }

    // The same demo platform under another origin: "localhost" for
    // "127.0.0.1".
    QUrl otherSite(const QString &path) const
    {
        QUrl url = demo().origin().resolved(QUrl(path));
        url.setHost(QStringLiteral("localhost"));
        return url;
    }

    QUrl signInUrl() const
    {
        return demo().origin().resolved(QUrl(QStringLiteral("/app-logout/")));
    }

    QCoro::Task<QUrl> start() { return session.authenticate(signInUrl(), kCallbackScheme); }

    // Waits for the page's next finished load; false when none came.
    bool waitForLoad()
    {
        const int before = loads;
        return QTest::qWaitFor([&] { return !page || loads > before; }, kPageLimitMs) && page;
    }

    bool waitForSignInForm()
    {
        if (page && loads > 0 && lastLoadOk)
            return true;
        return waitForLoad() && lastLoadOk;
    }

    QVariant evaluate(const QString &script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        page->runJavaScript(script, [result](const QVariant &value) { *result = value; });
        if (!QTest::qWaitFor([&] { return result->has_value(); }, kPageLimitMs))
            ADD_FAILURE() << "the page did not run the script";
        return result->value_or(QVariant());
    }

    void submitDemoUser() { page->runJavaScript(kSubmitDemoUser); }

    // The token of a callback URL, spent with the platform: proves it is the
    // one the platform issued for the demo user.
    std::optional<qint64> redeem(const QUrl &callback)
    {
        const QString token = QUrlQuery(callback).queryItemValue(QStringLiteral("token"));
        return demo().state().redeemSignInToken(token);
    }

    BrowserCatcher browser;
    WebEngineAuthSession session;
    QPointer<QWebEnginePage> page;
    int loads = 0;
    bool lastLoadOk = false;
    // Callback navigations that ended without ending the session.
    int callbacksEnded = 0;
};

} // namespace

TEST_F(WebAuthSessionTest, signingInReturnsTheCallbackOfTheServerRedirect)
{
    auto task = start();
    ASSERT_TRUE(waitForSignInForm()) << "the sign-in page did not load over TLS";
    EXPECT_TRUE(page->profile()->isOffTheRecord());
    submitDemoUser();

    const QUrl callback = awaitTask(std::move(task), 30s);
    EXPECT_EQ(callback.scheme(), kCallbackScheme);
    EXPECT_EQ(callback.host(), QStringLiteral("auth"));
    EXPECT_EQ(redeem(callback), DemoPlatformFixture::kDemoManagerId);
}

// The window has no address bar: it names the site the page comes from.
TEST_F(WebAuthSessionTest, theWindowShowsTheHostOfThePage)
{
    auto task = start();
    ASSERT_TRUE(waitForSignInForm());
    QWidget *window = QWebEngineView::forPage(page)->window();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(demo().origin().port());
    const auto *shown = window->findChild<QLabel *>(QStringLiteral("sign-in-host"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), host);
    EXPECT_TRUE(window->windowTitle().endsWith(host)) << window->windowTitle().toStdString();
    session.cancel();
    EXPECT_THROW(awaitTask(std::move(task)), WebAuthCancelledException);
}

// The window stays on the platform: a link to another site that the user
// clicks goes to the browser, and the sign-in carries on where it was. A
// page cannot send the browser anywhere on its own, by script or redirect.
TEST_F(WebAuthSessionTest, onlyLinksTheUserClicksOpenInTheBrowser)
{
    demo().platform().router().add(
        "GET", QStringLiteral("/test/sign-in/away/"), [this](const DemoRequest &) {
            return DemoResponse::redirect(
                otherSite(QStringLiteral("/demo-other-site/redirected/")).toString());
        });
    auto task = start();
    ASSERT_TRUE(waitForSignInForm());
    evaluate(QStringLiteral("location.href = '%1'; true")
                 .arg(otherSite(QStringLiteral("/demo-other-site/scripted/")).toString()));
    evaluate(QStringLiteral("location.href = '/test/sign-in/away/'; true"));
    const QUrl clicked = otherSite(QStringLiteral("/demo-other-site/sign-in/"));
    evaluate(QStringLiteral("const link = document.createElement('a');"
                            "link.href = '%1'; link.textContent = 'Help';"
                            "link.style = 'position:fixed;inset:0;display:block;z-index:9';"
                            "document.body.appendChild(link); true")
                 .arg(clicked.toString()));
    QWidget *view = QWebEngineView::forPage(page)->focusProxy();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.opened.isEmpty(); }, kPageLimitMs));
    QStringList opened;
    for (const QUrl &url : browser.opened)
        opened.append(url.toString());
    EXPECT_EQ(browser.opened, QList<QUrl>({clicked})) << opened.join(u' ').toStdString();
    EXPECT_EQ(page->url(), signInUrl());

    evaluate(
        QStringLiteral("document.querySelector('a[href*=\"demo-other-site\"]').remove(); true"));
    submitDemoUser();
    EXPECT_EQ(redeem(awaitTask(std::move(task), 30s)), DemoPlatformFixture::kDemoManagerId);
}

// Login CSRF: a frame of another site on the sign-in page sends the window
// to the callback with a sign-in of its own account when clicked. The
// session refuses it and completes with the user's own sign-in.
TEST_F(WebAuthSessionTest, aCallbackFromAnotherSitesPageIsRefused)
{
    auto task = start();
    ASSERT_TRUE(waitForSignInForm());
    const QUrl elsewhere = otherSite(QStringLiteral("/demo-other-site/sign-in/"));
    evaluate(
        QStringLiteral("const frame = document.createElement('iframe');"
                       "frame.style = 'position:fixed;inset:0;width:100%;height:100%;border:0';"
                       "frame.onload = function () { window.framed = true; };"
                       "frame.src = '%1'; document.body.appendChild(frame); true")
            .arg(elsewhere.toString()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return evaluate(QStringLiteral("window.framed === true")).toBool(); }, kPageLimitMs))
        << "the other site's page did not load in its frame";
    QWidget *view = QWebEngineView::forPage(page)->focusProxy();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return callbacksEnded > 0 || !page; }, kPageLimitMs))
        << "the frame's link did not reach the callback";
    ASSERT_TRUE(page) << "the session ended on another site's callback";

    evaluate(QStringLiteral("document.querySelector('iframe').remove(); true"));
    submitDemoUser();
    EXPECT_EQ(redeem(awaitTask(std::move(task), 30s)), DemoPlatformFixture::kDemoManagerId);
}

TEST_F(WebAuthSessionTest, theWindowOpensCentredOnTheWindowThatAskedForIt)
{
    QWidget requester;
    requester.setGeometry(200, 150, 400, 300);
    requester.show();
    requester.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&requester));

    auto task = start();
    ASSERT_TRUE(page);
    QWidget *window = QWebEngineView::forPage(page)->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect available = requester.screen()->availableGeometry();
    // Centred within rounding and the window's frame, far from the corner.
    EXPECT_LE(
        std::abs(window->frameGeometry().center().x() - requester.frameGeometry().center().x()), 4);
    EXPECT_TRUE(available.contains(window->frameGeometry().topLeft()));
    EXPECT_EQ(window->windowHandle()->transientParent(), requester.windowHandle());

    session.cancel();
    EXPECT_THROW(awaitTask(std::move(task)), WebAuthCancelledException);
}

TEST_F(WebAuthSessionTest, closingTheWindowCancels)
{
    auto task = start();
    ASSERT_TRUE(waitForSignInForm());
    QWebEngineView::forPage(page)->window()->close();
    try {
        awaitTask(std::move(task));
        FAIL() << "closing the window did not cancel";
    } catch (const WebAuthCancelledException &cancelled) {
        EXPECT_EQ(cancelled.message(), QStringLiteral("Sign-in was cancelled."));
    }
}

TEST_F(WebAuthSessionTest, cancelEndsTheOpenSession)
{
    auto task = start();
    ASSERT_TRUE(waitForSignInForm());
    session.cancel();
    EXPECT_THROW(awaitTask(std::move(task)), WebAuthCancelledException);
}

TEST_F(WebAuthSessionTest, aSecondSessionCancelsTheFirstAndCompletesItself)
{
    auto first = start();
    ASSERT_TRUE(waitForSignInForm());
    QPointer<QWebEnginePage> firstPage = page;

    auto second = start();
    EXPECT_THROW(awaitTask(std::move(first)), WebAuthCancelledException);
    EXPECT_TRUE(QTest::qWaitFor([&] { return firstPage.isNull(); }, 5000));
    ASSERT_TRUE(waitForSignInForm());
    submitDemoUser();
    EXPECT_EQ(redeem(awaitTask(std::move(second), 30s)), DemoPlatformFixture::kDemoManagerId);
}

TEST_F(WebAuthSessionTest, sessionsShareNoCookiesWithEachOther)
{
    auto first = start();
    ASSERT_TRUE(waitForSignInForm());
    evaluate(QStringLiteral("document.cookie = 'probe=left-behind; path=/'"));
    ASSERT_EQ(evaluate(QStringLiteral("document.cookie")).toString(),
              QStringLiteral("probe=left-behind"));
    session.cancel();
    EXPECT_THROW(awaitTask(std::move(first)), WebAuthCancelledException);

    auto second = start();
    ASSERT_TRUE(waitForSignInForm());
    EXPECT_EQ(evaluate(QStringLiteral("document.cookie")).toString(), QString());
    session.cancel();
    EXPECT_THROW(awaitTask(std::move(second)), WebAuthCancelledException);
}

// Navigations that merely mention the callback scheme, or go to another
// scheme or host, leave the session open; the real callback still completes it.
TEST_F(WebAuthSessionTest, navigationsThatOnlyResembleTheCallbackDoNotComplete)
{
    const QString origin = demo().origin().toString(QUrl::StripTrailingSlash);
    const QStringList decoys = {
        origin + QStringLiteral("/app-logout/?next=corvessen-auth://auth?token=decoy"),
        origin + QStringLiteral("/corvessen-auth://auth?token=decoy"),
        QStringLiteral("https://corvessen-auth/auth?token=decoy"),
        QStringLiteral("corvessen-authx://auth?token=decoy"),
        QStringLiteral("x-corvessen-auth://auth?token=decoy"),
        QStringLiteral("data:text/html,corvessen-auth://auth?token=decoy"),
    };

    auto task = start();
    ASSERT_TRUE(waitForSignInForm());
    for (const QString &decoy : decoys) {
        SCOPED_TRACE(decoy.toStdString());
        const int before = loads;
        evaluate(QStringLiteral("location.href = '%1'; true").arg(decoy));
        // Unknown schemes load nothing at all; the others finish one way or another.
        const bool loaded = QTest::qWaitFor([&] { return !page || loads > before; }, 1500);
        Q_UNUSED(loaded);
        ASSERT_TRUE(page) << "the session ended on a decoy";
        page->load(signInUrl());
        ASSERT_TRUE(waitForLoad() && lastLoadOk);
    }

    // A callback inside a sub-frame is not the window's navigation either.
    evaluate(QStringLiteral("const frame = document.createElement('iframe');"
                            "frame.src = 'corvessen-auth://auth?token=decoy';"
                            "document.body.appendChild(frame); true"));
    QTest::qWait(300);
    ASSERT_TRUE(page) << "the session ended on a sub-frame's callback";
    submitDemoUser();

    const QUrl callback = awaitTask(std::move(task), 30s);
    EXPECT_NE(QUrlQuery(callback).queryItemValue(QStringLiteral("token")), QStringLiteral("decoy"));
    EXPECT_EQ(redeem(callback), DemoPlatformFixture::kDemoManagerId);
}

#include "web_auth_session_test.moc"
