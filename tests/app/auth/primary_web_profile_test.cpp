// What the platform's pages keep in the primary web profile goes when the
// account does: the test fills every kind of site storage from a real
// platform page, clears it, and reads it back from a new page.
#include "app/auth/primary_web_profile.h"
#include "tests/app/auth/auth_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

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
