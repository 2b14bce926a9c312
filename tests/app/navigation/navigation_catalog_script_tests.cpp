// The page script in a real page of the demo platform: it installs only
// where it should, and its reading of a page gives the same catalogue as
// the HTTP reader's reading of the same page.
#include "app/navigation/navigation_catalog_api.h"
#include "app/navigation/navigation_catalog_format_exception.h"
#include "app/navigation/navigation_catalog_script.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/foundation/timed_wait.h"
#include "tools/demo_platform/routes/navigation_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

using namespace std::chrono_literals;

// Taking the value by copy keeps it in the coroutine's own frame, so it does not depend on the
// caller's variable still being alive.
QCoro::Task<std::optional<QString>> givenSession(std::optional<QString> value)
{
    co_return value;
}

// Turns the page's callback answer into something that can be awaited: the script is started once,
// then the result is polled every 20 ms. There is no time limit in here, so the loop ends only
// with an answer. The script is passed by value because a reference could dangle once the
// coroutine suspends.
QCoro::Task<QVariant> evaluate(QWebEnginePage *page, QString script)
{
    // The callback shares ownership of this slot, so a late answer still has somewhere to go if
    // the coroutine is gone. The optional tells "no answer yet" from an answer that is itself an
    // invalid QVariant, as for a script that yields undefined.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, QWebEngineScript::MainWorld,
                        [answer](const QVariant &value) { *answer = value; });
    while (!*answer)
        co_await QCoro::sleepFor(20ms);
    const QVariant value = **answer;
    co_return value;
}

QCoro::Task<bool> loadPage(QWebEnginePage *page, QUrl url)
{
    page->load(url);
    // No signal within 30 s gives an empty optional, which is reported below as a failed load.
    // That limit sits inside the 40 s the tests allow the whole task.
    const std::optional<bool> loaded
        = co_await waitForSignal(page, &QWebEnginePage::loadFinished, std::chrono::seconds(30));
    co_return loaded.value_or(false);
}

// The HTTP reader's document as the page script sends it: favourites with
// only their title, address and icon, and failed apps by id.
QJsonObject asThePageSendsIt(QJsonObject document)
{
    // Favourites are rebuilt rather than trimmed, so any further field of the HTTP document falls
    // away. A key the HTTP reader left out stays out, since QJsonObject does not store undefined
    // values.
    QJsonArray favourites;
    for (const QJsonValue &page : document.value(u"favourites").toArray())
        favourites.append(QJsonObject {{QStringLiteral("title"), page[u"title"]},
                                       {QStringLiteral("url"), page[u"url"]},
                                       {QStringLiteral("icon"), page[u"icon"]}});
    document.insert(QStringLiteral("favourites"), favourites);
    // Each failed name is looked up among the apps and replaced by the id found there:
    // "Maintenance" becomes "service-reminders". A name with no app entry adds nothing, so it
    // would show up as a difference in the comparison.
    QJsonArray failedIds;
    for (const QJsonValue &name : document.value(u"failedApps").toArray()) {
        for (const QJsonValue &app : document.value(u"apps").toArray()) {
            if (app[u"name"] == name)
                failedIds.append(app[u"id"]);
        }
    }
    document.insert(QStringLiteral("failedApps"), failedIds);
    return document;
}

// Reads `page` while `change` runs in it, 300 ms into the read: the
// read's outcome, or its failure's message.
QCoro::Task<QString> readWhileChanging(QWebEnginePage *page, QString origin, QString change)
{
    NavigationCatalogPageRead read;
    read.isProbe = true;
    // Taken before the change runs, so the read is bound to the address the page had at its start.
    read.expectedUrl = page->url();
    // A QCoro task starts running when it is called, not when it is awaited, so the read is
    // already under way during the 300 ms pause. A failure in the meantime is kept in the task and
    // thrown at the co_await, which is why that is what the try block encloses.
    QCoro::Task<QJsonObject> reading = readNavigationCatalogDocument(page, origin, read);
    co_await QCoro::sleepFor(300ms);
    co_await evaluate(page, change);
    try {
        const QJsonObject document = co_await reading;
        co_return QStringLiteral("read %1 apps").arg(document.value(u"apps").toArray().size());
    } catch (const NavigationCatalogFormatException &error) {
        co_return error.message();
    }
}

class NavigationCatalogScriptTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because everything after it uses demo(). The session's cookies
        // are handed to the profile before any test loads a page, so page requests can be made as
        // the signed-in user.
        DemoPlatformTest::SetUp();
        session = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            profile.cookieStore()->setCookie(cookie, demo().origin());
    }

    QUrl at(const char *path) const { return demo().origin().resolved(QUrl(QLatin1String(path))); }
    QString origin() const { return demo().origin().toString(); }

    QJsonObject readOverHttp()
    {
        // The lambda is an ordinary function holding its own copy of the session key. It passes
        // that copy into the coroutine's frame, so the returned task does not refer back to the
        // lambda.
        NavigationCatalogApi api(demo().origin(),
                                 [key = session.key] { return givenSession(key); });
        return awaitTask(api.loadDocument(), 60s);
    }

    QJsonObject readInPage(const char *path)
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
        // so need a void function. After a failed load the read is still attempted.
        EXPECT_TRUE(awaitTask(loadPage(&page, at(path)), 40s));
        NavigationCatalogPageRead read;
        read.isProbe = true;
        read.expectedUrl = page.url();
        return awaitTask(readNavigationCatalogDocument(&page, origin(), read), 40s);
    }

    // The session from SetUp serves both readers: its cookies go to the profile and its key to the
    // HTTP reader, so both see the same user's catalogue.
    DemoState::Session session;
    QWebEngineProfile profile;
    // Declared after the profile so that it is destroyed first; Qt WebEngine requires a profile to
    // outlive its pages.
    QWebEnginePage page {&profile};
};

} // namespace

TEST_F(NavigationCatalogScriptTest, TheScriptAndTheHttpReaderGiveOneCatalogueForOnePage)
{
    // One menu is made to fail in every form, so the comparison also covers how each reader
    // reports a failed app.
    demo().state().feature<DemoNavigation>().reportsMenuFails = true;
    for (const DemoNavigation::Form form :
         {DemoNavigation::Form::Drawer, DemoNavigation::Form::Rail,
          DemoNavigation::Form::Switcher}) {
        // Set before either reading, so the page and the HTTP reader meet the same form in each
        // round.
        demo().state().feature<DemoNavigation>().form = form;
        const QJsonObject inPage = readInPage("/apps/");
        const QJsonObject overHttp = readOverHttp();

        EXPECT_EQ(inPage, asThePageSendsIt(overHttp)) << int(form);
        const NavigationCatalog fromPage = NavigationCatalog::fromJson(inPage, demo().origin());
        // Just the apps are compared as parsed objects here. The failed apps differ by design, ids
        // from the page and names over HTTP, and are checked on their own below.
        EXPECT_EQ(fromPage.apps(), NavigationCatalog::fromJson(overHttp, demo().origin()).apps())
            << int(form);
        EXPECT_FALSE(fromPage.complete());
        EXPECT_EQ(fromPage.failedApps(), QStringList {QStringLiteral("reports")})
            << "the page names the failed app by its id";
    }
}

TEST_F(NavigationCatalogScriptTest, TheScriptInstallsOnceAndOnlyOnItsPlatformsPages)
{
    ASSERT_TRUE(awaitTask(loadPage(&page, at("/guides/")), 40s));
    // The foreign origin comes first, while the page is still untouched: after a successful
    // install the "undefined" check below could not tell a refused script from an installed one.
    EXPECT_EQ(
        awaitTask(evaluate(
            &page, navigationCatalogScriptForOrigin(QStringLiteral("https://other.example")))),
        QVariant(false));
    EXPECT_EQ(
        awaitTask(evaluate(&page, QStringLiteral("typeof window.__corvessenNavigationCatalog"))),
        QVariant(QStringLiteral("undefined")));

    EXPECT_EQ(awaitTask(evaluate(&page, navigationCatalogScriptForOrigin(origin()))),
              QVariant(true));
    const QVariant documentId = awaitTask(
        evaluate(&page, QStringLiteral("window.__corvessenNavigationCatalog.documentId")));
    EXPECT_TRUE(documentId.toString().startsWith(u"catalog-"));
    // The second run also answers true, but the document id must stay the one read above. A
    // reinstall that replaced the object would be expected to show as a new id.
    EXPECT_EQ(awaitTask(evaluate(&page, navigationCatalogScriptForOrigin(origin()))),
              QVariant(true));
    EXPECT_EQ(awaitTask(evaluate(&page,
                                 QStringLiteral("window.__corvessenNavigationCatalog.documentId"))),
              documentId);
}

TEST_F(NavigationCatalogScriptTest, AReadForAnotherDocumentOrAFailingPageIsUnavailable)
{
    ASSERT_TRUE(awaitTask(loadPage(&page, at("/guides/")), 40s));
    awaitTask(evaluate(&page, navigationCatalogScriptForOrigin(origin())));
    NavigationCatalogPageRead read;
    // The page is healthy and the script is installed, so the mismatched document id is what must
    // make the read fail.
    read.expectedDocument = QStringLiteral("another-document");
    try {
        awaitTask(readNavigationCatalogDocument(&page, origin(), read), 40s);
        ADD_FAILURE() << "a read for another document answered";
    } catch (const NavigationCatalogFormatException &error) {
        EXPECT_EQ(error.message(), u"Navigation catalogue unavailable.");
    }

    // Script results must be JSON text holding an object of version 1. A ready-made map is refused
    // even with the right version, as are an array, broken JSON and text one character over the
    // limit.
    const struct
    {
        QVariant result;
        bool valid;
    } results[] = {
        {QStringLiteral(R"({"version": 1, "apps": []})"), true},
        {QStringLiteral(R"({"version": 2})"), false},
        {QStringLiteral("[1]"), false},
        {QStringLiteral("{"), false},
        {QVariantMap {{QStringLiteral("version"), 1}}, false},
        {QString(kMaxNavigationCatalogScriptResult + 1, u' '), false},
    };
    for (const auto &row : results) {
        bool valid = true;
        try {
            navigationCatalogDocumentFromScript(row.result);
        } catch (const NavigationCatalogFormatException &) {
            valid = false;
        }
        // The text is cut to 40 characters so that the oversized row cannot flood the failure
        // message.
        EXPECT_EQ(valid, row.valid) << row.result.toString().left(40).toStdString();
    }
}

TEST_F(NavigationCatalogScriptTest, AReadEndsWhenTheAccountItReadsForChanges)
{
    // The slow menu keeps the read open while the page changes.
    demo().state().feature<DemoNavigation>().slowMenuDelay = 3s;
    ASSERT_TRUE(awaitTask(loadPage(&page, at("/apps/")), 40s));

    // The control case: a change elsewhere in the page, made while the slow menu is still pending,
    // must leave the read to finish with all 11 apps. Without it, a read that gave up on any
    // change would pass the next check too.
    EXPECT_EQ(awaitTask(readWhileChanging(&page, origin(),
                                          QStringLiteral("document.querySelector('main')"
                                                         ".appendChild(document.createElement('p'))"
                                                         ".textContent = 'Unrelated news';")),
                        40s),
              u"read 11 apps");
    EXPECT_EQ(
        awaitTask(readWhileChanging(&page, origin(),
                                    QStringLiteral("document.getElementById('userDropdown')"
                                                   ".lastChild.textContent = 'Someone else';")),
                  40s),
        u"Navigation catalogue unavailable.");
}

TEST_F(NavigationCatalogScriptTest, AMenuThatNeverAnswersFailsOnlyItsAppAfterItsTimeOut)
{
    // Far beyond the script's wait for one menu, well within the read's.
    demo().state().feature<DemoNavigation>().slowMenuDelay = 25s;
    // The read itself must succeed within its 40 s although one menu needs 25 s; the missing menu
    // may cost no more than its own app's completeness.
    const QJsonObject document = readInPage("/apps/");

    QStringList failed;
    for (const QJsonValue &name : document.value(u"failedApps").toArray())
        failed.append(name.toString());
    EXPECT_EQ(failed, QStringList {QStringLiteral("service-reminders")}) << "Maintenance's id";
    EXPECT_FALSE(document.value(u"complete").toBool());
    // QHash::value gives 0 for an unknown name, so the count of 1 below also proves that
    // Maintenance is still listed.
    QHash<QString, qsizetype> pageCounts;
    for (const QJsonValue &app : document.value(u"apps").toArray())
        pageCounts.insert(app[u"name"].toString(), app[u"pages"].toArray().size());
    EXPECT_EQ(pageCounts.value(QStringLiteral("Maintenance")), 1) << "only its rendered page";
    EXPECT_EQ(pageCounts.value(QStringLiteral("Pre-starts")), 3) << "the other menus arrived";
}

TEST_F(NavigationCatalogScriptTest, AHashChangeOrAHistoryStepEndsAPendingRead)
{
    demo().state().feature<DemoNavigation>().slowMenuDelay = 3s;
    // Neither change loads a new document, so the read has to notice the move within the same
    // page. Each round loads the page afresh, which clears what the previous one left.
    for (const char *change : {"window.location.hash = 'elsewhere';", "history.back();"}) {
        ASSERT_TRUE(awaitTask(loadPage(&page, at("/apps/")), 40s));
        if (QLatin1StringView(change).startsWith(u"history")) {
            // A step back needs an entry of the same document to go to.
            awaitTask(evaluate(&page, QStringLiteral("history.pushState({}, '', '#step'); true")));
            // The address reaches page.url() asynchronously. The read takes its expected address
            // from there, so starting too early would bind it to the one without "#step" and it
            // could fail for the wrong reason.
            ASSERT_TRUE(awaitCondition([&] { return page.url().fragment() == u"step"; }));
        }
        EXPECT_EQ(awaitTask(readWhileChanging(&page, origin(), QString::fromLatin1(change)), 40s),
                  u"Navigation catalogue unavailable.")
            << change;
    }
}
