// The page script in a real page of the demo platform: it installs only
// where it should, and its reading of a page gives the same catalogue as
// the HTTP reader's reading of the same page.
#include "app/navigation/navigation_catalog_api.h"
#include "app/navigation/navigation_catalog_script.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/navigation_routes.h"

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include <QJsonArray>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

using namespace std::chrono_literals;

// A session lookup that is answered at once. The value is taken by copy and so lives in the
// coroutine itself, independent of the caller's variables.
QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
{
    co_return value;
}

// Makes the callback of runJavaScript awaitable by looking for the answer every 20 ms. It has no
// time limit of its own, so a script that is never answered is left to the caller's wait.
QCoro::Task<QVariant> evaluate(QWebEnginePage *page, QString script)
{
    // Shared with the callback, because the answer may arrive after this coroutine has been given
    // up. The optional tells "no answer yet" from an answer that is itself an empty QVariant, such
    // as that of a script returning undefined.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, QWebEngineScript::MainWorld,
                        [answer](const QVariant &value) { *answer = value; });
    while (!*answer)
        co_await QCoro::sleepFor(20ms);
    const QVariant value = **answer;
    co_return value;
}

// A timeout after 30 seconds and a failed load both give false. Callers wait 40 seconds, which
// lets this inner limit run out first and report its result.
QCoro::Task<bool> loadPage(QWebEnginePage *page, QUrl url)
{
    page->load(url);
    const std::optional<bool> loaded
        = co_await qCoro(page, &QWebEnginePage::loadFinished, std::chrono::seconds(30));
    co_return loaded.value_or(false);
}

// The favourites as the page script sends them: title, address and icon.
QJsonObject withPlainFavourites(QJsonObject document)
{
    // Rebuilds each entry with the three shared fields, as the HTTP catalogue may hold more for a
    // favourite. All other parts of the document are compared untouched.
    QJsonArray favourites;
    for (const QJsonValue &page : document.value(u"favourites").toArray())
        favourites.append(QJsonObject {{QStringLiteral("title"), page[u"title"]},
                                       {QStringLiteral("url"), page[u"url"]},
                                       {QStringLiteral("icon"), page[u"icon"]}});
    document.insert(QStringLiteral("favourites"), favourites);
    return document;
}

// Both readers use one session: its key goes to the HTTP client and its cookies to the browser
// profile. That way a difference between the catalogues comes from the reading and not from who is
// signed in.
class NavigationCatalogScriptTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the sign-in and the cookies below come from its
        // demo platform.
        DemoPlatformTest::SetUp();
        session = demo().signIn();
        for (const QNetworkCookie &cookie : demo().sessionCookies(session))
            profile.cookieStore()->setCookie(cookie, demo().origin());
    }

    QUrl at(const char *path) const { return demo().origin().resolved(QUrl(QLatin1String(path))); }
    QString origin() const { return demo().origin().toString(); }

    QJsonObject readOverHttp()
    {
        // The client is a local object, which works because awaitTask returns after the read has
        // ended. The lambda hands a copy of the key to sessionValue, so the coroutine does not
        // lean on the lambda's capture.
        NavigationCatalogApi api(demo().origin(),
                                 [key = session.key] { return sessionValue(key); });
        return awaitTask(api.loadDocument(), 60s);
    }

    QJsonObject readInPage(const char *path)
    {
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value. After a
        // failed load the read still goes on and reports its own error.
        EXPECT_TRUE(awaitTask(loadPage(&page, at(path)), 40s));
        NavigationCatalogPageRead read;
        read.isProbe = true;
        // Taken from the page after loading, not from the path asked for, so it is the address the
        // document really has.
        read.expectedUrl = page.url();
        return awaitTask(readNavigationCatalogDocument(&page, origin(), read), 40s);
    }

    DemoState::Session session;
    // Must stay declared before `page`: members are destroyed in reverse order, and a
    // QWebEnginePage has to be gone before its profile.
    QWebEngineProfile profile;
    QWebEnginePage page {&profile};
};

} // namespace

TEST_F(NavigationCatalogScriptTest, TheScriptAndTheHttpReaderGiveOneCatalogueForOnePage)
{
    for (const DemoNavigation::Form form :
         {DemoNavigation::Form::Drawer, DemoNavigation::Form::Rail,
          DemoNavigation::Form::Switcher}) {
        // Changes what the demo platform serves from now on. Both reads therefore come after it,
        // and the page is loaded afresh on each turn.
        demo().state().feature<DemoNavigation>().form = form;
        const QJsonObject inPage = readInPage("/apps/");
        const QJsonObject overHttp = readOverHttp();

        EXPECT_EQ(inPage, withPlainFavourites(overHttp)) << int(form);
        EXPECT_EQ(inPage.value(u"failedApps").toArray(), QJsonArray {QStringLiteral("Reports")})
            << "the failed app is named by its title";
    }
}

// The script's value says whether it is in place: false on a page of another origin, where it also
// leaves no global behind, and true on its own. A second run answers true as well but must keep
// the first installation, which the unchanged documentId proves.
TEST_F(NavigationCatalogScriptTest, TheScriptInstallsOnceAndOnlyOnItsPlatformsPages)
{
    ASSERT_TRUE(awaitTask(loadPage(&page, at("/guides/")), 40s));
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
    // The installed script has an id that starts with "catalog-", so this one cannot match and the
    // read must fail without giving a catalogue.
    read.expectedDocument = QStringLiteral("another-document");
    try {
        awaitTask(readNavigationCatalogDocument(&page, origin(), read), 40s);
        // Reached when no exception came, which would mean that a catalogue was accepted for the
        // wrong document.
        ADD_FAILURE() << "a read for another document answered";
    } catch (const NavigationCatalogApiException &error) {
        EXPECT_EQ(error.message(), u"Navigation catalogue unavailable.");
    }

    // What a script may hand back is JSON text of an object with version 1. The map has the right
    // version but is no text, and the last row is one character longer than the limit.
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
        // Starts as true and falls when the call throws, so each row needs no more than one
        // comparison.
        bool valid = true;
        try {
            navigationCatalogDocumentFromScript(row.result);
        } catch (const NavigationCatalogApiException &) {
            valid = false;
        }
        EXPECT_EQ(valid, row.valid) << row.result.toString().left(40).toStdString();
    }
}
