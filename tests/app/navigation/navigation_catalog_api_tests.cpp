// The HTTP reader against the demo platform: its apps page in each of the
// navigation's forms, its lazy menus (failing or slow where a test asks), its
// caps and the session rules.
#include "app/navigation/navigation_catalog_api.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/navigation_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

using namespace std::chrono_literals;

// The value is taken by copy, so it lives in the coroutine's own frame and stays valid however
// late the task runs.
QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
{
    co_return value;
}

SessionReader fixedReader(std::optional<QString> value)
{
    // The lambda is not a coroutine itself; it passes a copy on to one, so the task does not
    // depend on the lambda staying alive.
    return [value] { return sessionValue(value); };
}

// Answers `first` for the first `reads` reads, then `later`.
SessionReader changingReader(QString first, int reads, QString later)
{
    // The counter is shared, so copies of the reader go on counting together and do not each start
    // at zero.
    auto count = std::make_shared<int>(0);
    // With reads set to 1, the first call counts 1 and gives the first value, and the second
    // counts 2 and gives the later one.
    return [=] { return sessionValue(++*count <= reads ? first : later); };
}

QStringList namesOf(const QJsonObject &document)
{
    QStringList names;
    for (const QJsonValue &app : document.value(u"apps").toArray())
        names.append(app[u"name"].toString());
    return names;
}

QJsonObject appNamed(const QJsonObject &document, const QString &name)
{
    for (const QJsonValue &app : document.value(u"apps").toArray()) {
        if (app[u"name"] == name)
            return app.toObject();
    }
    // An unknown name gives an empty object, so the lookups that follow yield empty values and the
    // comparison fails without a crash.
    return {};
}

QStringList titlesOf(const QJsonValue &pages)
{
    QStringList titles;
    for (const QJsonValue &page : pages.toArray())
        titles.append(page[u"title"].toString());
    return titles;
}

// What the navigation menu says of an incomplete catalogue.
QString loadMessage(const QJsonObject &document)
{
    QStringList failed;
    for (const QJsonValue &name : document.value(u"failedApps").toArray())
        failed.append(name.toString());
    return QStringLiteral("Could not load all pages for ") + failed.join(QStringLiteral(", "))
        + u'.';
}

// Eleven apps in the order of the demo's navigation. Tests compare the whole list, so the order
// counts, and the limit test adds its extra apps to this number.
const QStringList kDemoApps {
    QStringLiteral("Dashboard"),
    QStringLiteral("Live map"),
    QStringLiteral("Asset control"),
    QStringLiteral("Location history"),
    QStringLiteral("Install tracker"),
    QStringLiteral("Pre-starts"),
    QStringLiteral("Inductions"),
    QStringLiteral("Maintenance"),
    QStringLiteral("Shipping logs"),
    QStringLiteral("Reports"),
    QStringLiteral("Help"),
};

class NavigationCatalogApiTest : public DemoPlatformTest
{
protected:
    DemoNavigation &navigation() { return demo().state().feature<DemoNavigation>(); }

    // Signs in anew on each call, so every load in a test has a session of its own.
    SessionReader signedIn() { return fixedReader(demo().signIn().key); }

    // The step limit applies to single steps of the load, while the 60 seconds below bound the
    // load as a whole.
    QJsonObject load(SessionReader reader, std::chrono::milliseconds step = 15s)
    {
        NavigationCatalogApi api(demo().origin(), std::move(reader), step);
        return awaitTask(api.loadDocument(), 60s);
    }

    // Gives the message of the failure, or a marker text if the load succeeds, which then differs
    // from any expected message. Only the reader's own exception type is caught; another one fails
    // the test. An empty origin stands for the demo's address.
    QString failureOf(SessionReader reader, QUrl origin = {})
    {
        NavigationCatalogApi api(origin.isEmpty() ? demo().origin() : origin, std::move(reader));
        try {
            awaitTask(api.loadDocument(), 60s);
        } catch (const NavigationCatalogApiException &error) {
            return error.message();
        }
        return QStringLiteral("(no failure)");
    }
};

} // namespace

TEST_F(NavigationCatalogApiTest, TheAppsPageAndItsMenusMakeTheCatalogueAndAFailedMenuIsNamed)
{
    navigation().reportsMenuFails = true;
    // The delay of 1.2 seconds is well within the default step of 15 seconds, so the slow menu
    // must arrive and Reports alone may be missing.
    navigation().slowMenuDelay = 1200ms;
    const QJsonObject document = load(signedIn());

    EXPECT_EQ(namesOf(document), kDemoApps);
    EXPECT_FALSE(document.value(u"complete").toBool());
    EXPECT_EQ(document.value(u"failedApps").toArray(), QJsonArray {QStringLiteral("Reports")});
    EXPECT_EQ(loadMessage(document), u"Could not load all pages for Reports.");

    // The menus decide the order and sections; rendered pages they lack stay.
    const QJsonObject prestarts = appNamed(document, QStringLiteral("Pre-starts"));
    EXPECT_EQ(titlesOf(prestarts[u"pages"]),
              (QStringList {QStringLiteral("Pre-starts"), QStringLiteral("Check templates"),
                            QStringLiteral("Breaches")}));
    EXPECT_EQ(prestarts[u"pages"][2][u"badge"].toString(), u"10")
        << "ten assets of the account's two clients are in breach";
    EXPECT_EQ(prestarts[u"groupKey"].toString(), u"safety");
    EXPECT_EQ(titlesOf(appNamed(document, QStringLiteral("Maintenance"))[u"pages"]),
              (QStringList {QStringLiteral("Service reminders"), QStringLiteral("Work orders")}))
        << "the slow menu arrived";
    EXPECT_EQ(titlesOf(appNamed(document, QStringLiteral("Reports"))[u"pages"]),
              (QStringList {QStringLiteral("Reports"), QStringLiteral("Fleet utilisation")}))
        << "the failed app keeps its rendered pages";
    EXPECT_EQ(appNamed(document, QStringLiteral("Dashboard"))[u"id"].toString(), u"home");
    EXPECT_EQ(appNamed(document, QStringLiteral("Dashboard"))[u"isOverview"], true);

    EXPECT_EQ(titlesOf(document.value(u"favourites")),
              (QStringList {QStringLiteral("Live map"), QStringLiteral("Help")}));
    const QJsonObject allApps = document.value(u"allApps").toObject();
    EXPECT_EQ(allApps[u"url"], demo().origin().resolved(QUrl(QStringLiteral("/apps/"))).toString());
    EXPECT_EQ(allApps[u"active"], true);
    // The demo has three menus here, and the failed one is among the requests, so it was not asked
    // for a second time.
    EXPECT_EQ(navigation().menuRequests, 3);

    // The same data again, now as the typed catalogue instead of JSON. The switch for the failing
    // menu is still on, so Reports must be named here too.
    NavigationCatalogApi api(demo().origin(), signedIn());
    const NavigationCatalog catalogue = awaitTask(api.load(), 60s);
    EXPECT_FALSE(catalogue.complete());
    EXPECT_EQ(catalogue.failedApps(), QStringList {QStringLiteral("Reports")});
    EXPECT_EQ(catalogue.apps().size(), kDemoApps.size());
    // Must be an ASSERT, because the next line reads through the result.
    ASSERT_TRUE(catalogue.allApps());
    EXPECT_TRUE(catalogue.allApps()->active);
}

TEST_F(NavigationCatalogApiTest, WithoutAnAppsPageTheDashboardsNavigationIsRead)
{
    // A 404 is what sends the reader to the dashboard; the 500 at the end of this test shows that
    // other failures do not.
    navigation().appsPageStatus = 404;
    const QJsonObject document = load(signedIn());

    EXPECT_EQ(namesOf(document), kDemoApps);
    EXPECT_TRUE(document.value(u"complete").toBool());
    // Idle time comes from the menu: when that menu fails, as in the test before, just the other
    // two pages remain.
    EXPECT_EQ(titlesOf(appNamed(document, QStringLiteral("Reports"))[u"pages"]),
              (QStringList {QStringLiteral("Reports"), QStringLiteral("Idle time"),
                            QStringLiteral("Fleet utilisation")}))
        << "its menu came from the dashboard's row";
    const QJsonObject allApps = document.value(u"allApps").toObject();
    EXPECT_EQ(allApps[u"url"], demo().origin().resolved(QUrl(QStringLiteral("/apps/"))).toString());
    EXPECT_FALSE(allApps.contains(u"active")) << "the dashboard is not the apps page";
    EXPECT_TRUE(appNamed(document, QStringLiteral("Dashboard"))[u"isCurrent"].toBool());

    // Any other failure of the apps page ends the load: no fallback then.
    navigation().appsPageStatus = 500;
    EXPECT_EQ(failureOf(signedIn()), u"Menu request failed (500).");
}

TEST_F(NavigationCatalogApiTest, TheRailAndTheSwitcherGiveTheSameApps)
{
    navigation().form = DemoNavigation::Form::Rail;
    EXPECT_EQ(namesOf(load(signedIn())), kDemoApps);

    navigation().form = DemoNavigation::Form::Switcher;
    const QJsonObject switcher = load(signedIn());
    // The switcher also lists the app in front, under the name "Current app", ahead of the usual
    // eleven.
    EXPECT_EQ(namesOf(switcher), QStringList {QStringLiteral("Current app")} + kDemoApps);
    EXPECT_TRUE(switcher.value(u"failedApps").toArray().isEmpty());
}

TEST_F(NavigationCatalogApiTest, ALargeCatalogueLoadsWithinTheCapsAndOneBeyondThemIsRefused)
{
    // 11 demo apps and 69 extra ones make 80, which still loads. One more makes 81 and is refused
    // as a whole instead of being cut short.
    navigation().extraApps = 69;
    navigation().extraPagesPerApp = 27;
    const QJsonObject large = load(signedIn());
    EXPECT_EQ(large.value(u"apps").toArray().size(), 80);

    navigation().extraApps = 70;
    EXPECT_EQ(failureOf(signedIn()), u"Navigation catalog exceeds its limits.");

    // With one extra app the number of apps is far below the limit, so the refusal can only come
    // from its 2000 pages, and it has a message of its own.
    navigation().extraApps = 1;
    navigation().extraPagesPerApp = 2000;
    EXPECT_EQ(failureOf(signedIn()), u"Navigation catalog exceeds the page limit.");
}

TEST_F(NavigationCatalogApiTest, AMenuSlowerThanAStepFailsOnlyItsApp)
{
    // Two seconds against a step of 400 milliseconds: this menu runs out of time, while the quick
    // ones finish.
    navigation().slowMenuDelay = 2s;
    const QJsonObject document = load(signedIn(), 400ms);

    QStringList failed;
    for (const QJsonValue &name : document.value(u"failedApps").toArray())
        failed.append(name.toString());
    EXPECT_EQ(failed, QStringList {QStringLiteral("Maintenance")});
    // Three pages mean that the menu of Pre-starts did arrive, although another one timed out in
    // the same load.
    EXPECT_EQ(titlesOf(appNamed(document, QStringLiteral("Pre-starts"))[u"pages"]).size(), 3);
}

TEST_F(NavigationCatalogApiTest, AtMostFourMenusLoadAtOnceAndASlowOneHoldsOnlyItsWorker)
{
    navigation().extraApps = 6;
    navigation().extraAppMenus = true;
    navigation().slowMenuDelay = 1500ms;
    const QJsonObject document = load(signedIn());

    // Three menus of the demo and six extra ones, each asked for once.
    EXPECT_EQ(navigation().menuRequests, 9);
    // Equality checks both sides: the limit is not passed, and it is really reached. That takes
    // more menus than workers, hence the extra ones.
    EXPECT_EQ(navigation().mostMenusInFlight, NavigationCatalogApi::kMenuWorkers);
    EXPECT_EQ(titlesOf(appNamed(document, QStringLiteral("Fleet tool 6"))[u"pages"]),
              (QStringList {QStringLiteral("Fleet tool 6"), QStringLiteral("Tool 6 settings")}));
    EXPECT_TRUE(document.value(u"complete").toBool()) << "the slow menu arrived";
}

TEST_F(NavigationCatalogApiTest, TheSessionMustBeThereAndStayTheSame)
{
    const QString session = demo().signIn().key;
    // A missing session and an empty one are treated alike, as not signed in.
    EXPECT_EQ(failureOf(fixedReader(std::nullopt)), u"Sign in to load your navigation menu.");
    EXPECT_EQ(failureOf(fixedReader(QString())), u"Sign in to load your navigation menu.");
    // The session is read again during a load. Here the second read differs, in the next case the
    // third, so a load makes at least three reads and compares each of these with the first.
    EXPECT_EQ(failureOf(changingReader(session, 1, QStringLiteral("other"))),
              u"Your account changed.");
    EXPECT_EQ(failureOf(changingReader(session, 2, QStringLiteral("other"))),
              u"Your account changed.")
        << "a change while the menus load";
    // The session is valid here, so plain http is the only reason left for the refusal.
    QUrl plain = demo().origin();
    plain.setScheme(QStringLiteral("http"));
    EXPECT_EQ(failureOf(fixedReader(session), plain), u"Platform address is invalid.");
    // An unknown session is answered with a redirect, which is reported as a failure with its
    // status and not followed.
    EXPECT_EQ(failureOf(fixedReader(QStringLiteral("no-such-session"))),
              u"Menu request failed (302).");
}
