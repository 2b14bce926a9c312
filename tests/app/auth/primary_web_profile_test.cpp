// What the platform's pages keep in the primary web profile goes when the
// account does: the test fills every kind of site storage from a real
// platform page, clears it, and reads it back from a new page.
#include "app/auth/primary_web_profile.h"
#include "tests/app/auth/auth_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_warning_recorder.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace auth_test;
using namespace std::chrono_literals;

// What the page's origin holds, as one text: the local storage item, the
// databases and the caches by name ("-" for none).
QString storedIn(QWebEnginePage &page)
{
    evaluateIn(
        page,
        QStringLiteral("window.stored = undefined;"
                       "Promise.all([indexedDB.databases(), caches.keys()]).then(function (f) {"
                       "  window.stored = [localStorage.getItem('left-behind') || '-',"
                       "    f[0].map(function (d) { return d.name; }).join(',') || '-',"
                       "    f[1].join(',') || '-'].join(' ');"
                       "}); true"));
    QString stored;
    awaitCondition(
        [&] {
            stored = evaluateIn(page, QStringLiteral("window.stored || ''")).toString();
            return !stored.isEmpty();
        },
        20s);
    return stored;
}

} // namespace

TEST(PrimaryWebProfile, clearingForgetsThePlatformsSiteStorage)
{
    // A sign-out in an earlier test may still be clearing what this one
    // stores.
    awaitTask(primaryWebSiteDataCleared(), 20s);
    {
        const std::unique_ptr<QWebEnginePage> page = loadedPrimaryPage(QStringLiteral("/login/"));
        ASSERT_TRUE(page);
        evaluateIn(*page,
                   QStringLiteral("localStorage.setItem('left-behind', 'account 101');"
                                  "indexedDB.open('drafts').onsuccess ="
                                  "  function (e) { e.target.result.close(); };"
                                  "caches.open('pages'); true"));
        ASSERT_TRUE(
            awaitCondition([&] { return storedIn(*page) == u"account 101 drafts pages"; }, 20s))
            << storedIn(*page).toStdString();
    }

    awaitTask(clearPrimaryWebSiteData(platformRoot()), 20s);
    const std::unique_ptr<QWebEnginePage> next = loadedPrimaryPage(QStringLiteral("/login/"));
    ASSERT_TRUE(next);
    EXPECT_EQ(storedIn(*next), QStringLiteral("- - -"));
}

// A platform page that opens while a clearing runs would lose what it
// stores to it: the wait for clearings ends once every one begun is done.
TEST(PrimaryWebProfile, theWaitForClearingsEndsOnceEveryOneBegunHasFinished)
{
    // Whatever an earlier test's sign-out began has finished first.
    awaitTask(primaryWebSiteDataCleared(), 20s);
    ASSERT_FALSE(primaryWebSiteDataClearing());
    QCoro::Task<> first = clearPrimaryWebSiteData(platformRoot());
    QCoro::Task<> second = clearPrimaryWebSiteData(platformRoot());
    EXPECT_TRUE(primaryWebSiteDataClearing());
    QCoro::Task<> cleared = primaryWebSiteDataCleared();
    EXPECT_FALSE(cleared.isReady()) << "no clearing answers before the event loop runs";
    awaitTask(std::move(cleared), 20s);
    EXPECT_TRUE(first.isReady());
    EXPECT_TRUE(second.isReady());
    EXPECT_FALSE(primaryWebSiteDataClearing());
    EXPECT_TRUE(primaryWebSiteDataCleared().isReady());
}

// A try that gets no answer in time (the renderer is slow to start, or
// busy) is made again, and the platform pages go on waiting until one
// succeeds: the next account never meets what the last one stored.
TEST(PrimaryWebProfile, aClearingThatRunsOutOfTimeIsTriedAgainUntilItSucceeds)
{
    awaitTask(primaryWebSiteDataCleared(), 20s);
    {
        const std::unique_ptr<QWebEnginePage> page = loadedPrimaryPage(QStringLiteral("/login/"));
        ASSERT_TRUE(page);
        evaluateIn(*page,
                   QStringLiteral("localStorage.setItem('left-behind', 'account 101'); true"));
    }
    QtWarningRecorder warnings;
    detail::setPrimaryWebClearingLimit(1ms);
    QCoro::Task<> clearing = clearPrimaryWebSiteData(platformRoot());
    ASSERT_TRUE(awaitCondition([&] { return !warnings.warnings().isEmpty(); }, 20s));
    EXPECT_TRUE(warnings.warnings().first().contains(QStringLiteral("not cleared in time")))
        << warnings.warnings().first().toStdString();
    EXPECT_TRUE(primaryWebSiteDataClearing());
    EXPECT_FALSE(clearing.isReady());

    detail::setPrimaryWebClearingLimit(5s);
    awaitTask(primaryWebSiteDataCleared(), 30s);
    EXPECT_TRUE(clearing.isReady());
    const std::unique_ptr<QWebEnginePage> next = loadedPrimaryPage(QStringLiteral("/login/"));
    ASSERT_TRUE(next);
    EXPECT_EQ(storedIn(*next), QStringLiteral("- - -"));
}

namespace {

QString pageCookies()
{
    const std::unique_ptr<QWebEnginePage> page = loadedPrimaryPage(QStringLiteral("/login/"));
    return page ? evaluateIn(*page, QStringLiteral("document.cookie")).toString() : QString();
}

bool setProbe(const QString &name)
{
    QNetworkCookie probe(name.toUtf8(), "1");
    probe.setPath(QStringLiteral("/"));
    return awaitTask(primaryCookieStore().setCookie(probe, platformRoot()), 20s);
}

} // namespace

// The cache moves to a fresh folder (the old one is removed on a worker, and
// at the next start should the old network still write into it as it shuts
// down). The network starts anew there and then, so a cookie set just after
// the clearing is kept (QtWebEngine's own clearing would drop it later).
TEST(PrimaryWebProfile, clearingTheCacheMovesToAFreshFolderAndKeepsWhatComesAfter)
{
    ASSERT_TRUE(loadedPrimaryPage(QStringLiteral("/login/")));
    const QString before = primaryWebProfile()->cachePath();
    const QString root = QFileInfo(before).path();
    ASSERT_TRUE(setProbe(QStringLiteral("before-clearing")));

    clearPrimaryWebHttpCache(PrimaryCookies::Drop, platformRoot());
    const QString after = primaryWebProfile()->cachePath();
    EXPECT_NE(after, before);
    EXPECT_EQ(QFileInfo(after).path(), root);
    ASSERT_TRUE(setProbe(QStringLiteral("after-clearing")));

    QFile current(root + QStringLiteral("/current"));
    ASSERT_TRUE(current.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(current.readAll()), QFileInfo(after).fileName());
    const QString cookies = pageCookies();
    EXPECT_TRUE(cookies.contains(QStringLiteral("after-clearing=1"))) << cookies.toStdString();
    EXPECT_FALSE(cookies.contains(QStringLiteral("before-clearing"))) << cookies.toStdString();
}

// A change of account hands back the next account's session, which is
// already in, and nothing else the network had.
TEST(PrimaryWebProfile, clearingTheCacheForANewAccountHandsBackOnlyItsSession)
{
    ASSERT_TRUE(loadedPrimaryPage(QStringLiteral("/login/")));
    ASSERT_TRUE(setProbe(QStringLiteral("left-by-the-last-account")));
    ASSERT_TRUE(setProbe(QStringLiteral("csrftoken")));
    ASSERT_TRUE(
        awaitTask(primaryCookieStore().setCookie(
                      sessionCookie(QStringLiteral("old0account0session"), {}), platformRoot()),
                  20s));
    ASSERT_TRUE(
        awaitTask(primaryCookieStore().setCookie(
                      sessionCookie(QStringLiteral("next0account0session"), {}), platformRoot()),
                  20s));

    clearPrimaryWebHttpCache(PrimaryCookies::KeepSession, platformRoot());
    const auto names = [] {
        QStringList shown;
        for (const QNetworkCookie &cookie : primaryCookieStore().cookiesFor(platformRoot()))
            shown.append(QString::fromUtf8(cookie.name() + '=' + cookie.value()));
        return shown;
    };
    ASSERT_TRUE(awaitCondition([&] { return names().size() == 2; }, 20s))
        << names().join(u' ').toStdString();
    EXPECT_EQ(names(),
              (QStringList {QStringLiteral("sessionid=next0account0session"),
                            QStringLiteral("csrftoken=1")}));
    const QString cookies = pageCookies();
    EXPECT_TRUE(cookies.contains(QStringLiteral("csrftoken=1"))) << cookies.toStdString();
    EXPECT_FALSE(cookies.contains(QStringLiteral("left-by-the-last-account")))
        << cookies.toStdString();
    awaitTask(primaryCookieStore().deleteCookie(sessionCookie({}, {}), platformRoot()));
}
