// What the HTTP reader reads of a platform page and of a lazy menu reply:
// the navigation forms, the rules for links, ids and merging, and every
// refusal with its message.
#include "app/navigation/navigation_catalog_html.h"
#include "tests/navigation/navigation_reader_test_support.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace navigation_html;
using namespace navigation_test;

namespace {

// The path is the address the page counts as loaded from, so it decides both how relative links
// resolve and whether the page may be read at all. With the default, an href of "reports/" becomes
// "/apps/reports/", while "/accounts/login/" makes the same markup a refusal.
ParsedDocument parse(const QString &html, const char *path = "/apps/")
{
    return parseDocument(html, kOrigin, at(path));
}

// Turns the outcome of a read into one string, so that a table row can be checked with a single
// comparison. Other exception types are not caught here and fail the running test by themselves.
// The marker "(no failure)" must stay different from every message the reader can give.
QString failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const NavigationCatalogApiException &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

// The titles keep the order of the pages, so comparing the list checks order, merging and missing
// pages in one step.
QStringList titlesOf(const QList<MutablePage> &pages)
{
    QStringList titles;
    for (const MutablePage &page : pages)
        titles.append(page.title);
    return titles;
}

// Ids are listed in the order of document.apps, which is also the order that the `app` index of a
// job refers to.
QStringList idsOf(const ParsedDocument &document)
{
    QStringList ids;
    for (const MutableApp &app : document.apps)
        ids.append(app.id);
    return ids;
}

} // namespace

// Covers the richest form in one page: a linked app with a sublist, an app that is a button, a
// locked app, favourites from two places and a menu that has to be fetched later. The parts share
// one document so that their order and the indexes between them are tested too.
TEST(NavigationCatalogHtml, TheDrawerGivesGroupedAppsTheirPagesFavouritesAndLazyMenus)
{
    // The second link repeats the landing address /map/ under another title. It must not become a
    // page of its own, yet the section "Views" it stands under has to reach the page that is
    // already there.
    const QString sublist = QStringLiteral(
        "<ul class=\"cv-mob__sublist\"><li class=\"cv-mob__subheading\">Views</li>"
        "<li><a class=\"cv-mob__sublink is-active\" href=\"/geofences/\"><span "
        "class=\"cv-mob__sublabel\">Geofences</span><span class=\"cv-mob__badge\">4</span></a></li>"
        "<li><a class=\"cv-mob__sublink\" href=\"/map/\"><span class=\"cv-mob__sublabel\">Map again"
        "</span></a></li></ul>");
    // Goes in as the `extra` part of the drawer, ahead of the "fleet" group. The "All apps" link
    // stands outside any group and has an icon beside its text, so its title must come out without
    // the icon markup.
    const QString favourites = QStringLiteral(
        "<a class=\"cv-mob__all-link\" href=\"/apps/\"><i class=\"fa-solid fa-grip\"></i> All apps"
        "</a><section class=\"cv-mob__group\" data-group=\"favourites\"><ul "
        "class=\"cv-mob__group-list\"><li><a class=\"cv-mob__app-link\" href=\"/guides/\"><span "
        "class=\"cv-mob__app-label\">Help</span></a></li></ul></section>");
    // The menu address of the first row has blanks around it, which the job must not keep. The
    // second row has no link at all: its address and name come from the data attributes of the
    // button, again with blanks to trim. The third row is locked and must leave no trace among the
    // apps.
    const QString rows
        = appRow(
              "/map/", "Live map", sublist,
              QStringLiteral(" data-menu-url=\" /nav/menu/map/?client=4 \" data-current-app=\"1\""))
        + QStringLiteral("<li class=\"cv-mob__app\"><button class=\"cv-mob__app-btn\" "
                         "data-app-url=\"/inductions/\" data-app-name=\" Inductions \"><span "
                         "class=\"cv-mob__icon-tile\"><i class=\"fa-solid fa-id-badge\"></i></span>"
                         "</button></li>")
        + QStringLiteral("<li class=\"cv-mob__app\"><button class=\"cv-mob__app-btn is-locked\" "
                         "data-app-url=\"/billing/\" data-app-name=\"Billing\"></button></li>");
    // The tiles stand after the drawer, not in it. The title must be taken from the "card-text"
    // element, since the link as a whole would read "RE" and "Reports" together.
    const QString tiles = QStringLiteral(
        "<div id=\"qa_tiles\"><a class=\"card-link\" href=\"/reports/\"><span>RE</span><strong "
        "class=\"card-text\">Reports</strong></a></div>");

    const ParsedDocument document = parse(signedInPage(drawer(rows, favourites) + tiles));

    // Two apps from three rows, because the locked one is left out. This is an ASSERT because the
    // lines below index into the list.
    ASSERT_EQ(idsOf(document), (QStringList {QStringLiteral("map"), QStringLiteral("inductions")}));
    const MutableApp &map = document.apps[0];
    EXPECT_EQ(map.name, u"Live map");
    EXPECT_EQ(map.group, u"Fleet");
    EXPECT_EQ(map.groupKey, u"fleet");
    EXPECT_TRUE(map.isCurrent);
    // Three links give two pages: the row's own /map/, then /geofences/, then /map/ again, which
    // merges into the first. The first title wins, so "Map again" does not appear.
    EXPECT_EQ(titlesOf(map.pages),
              (QStringList {QStringLiteral("Live map"), QStringLiteral("Geofences")}));
    EXPECT_EQ(map.pages[1].section, u"Views");
    EXPECT_EQ(map.pages[1].badge, u"4");
    EXPECT_TRUE(map.pages[1].active);
    // The repeated address only filled in what the first lacked.
    EXPECT_EQ(map.pages[0].section, u"Views");
    EXPECT_EQ(document.apps[1].name, u"Inductions");
    EXPECT_EQ(document.apps[1].icon, u"fa-solid fa-id-badge");
    // One row carries a menu address, so there is one job. Its `app` is a position in
    // document.apps, not an id, and its address is complete, with the query kept.
    ASSERT_EQ(document.jobs.size(), 1);
    EXPECT_EQ(document.jobs[0].app, 0);
    EXPECT_EQ(document.jobs[0].url, at("/nav/menu/map/?client=4"));
    // Favourites of the drawer come before the tiles, whatever their titles are.
    EXPECT_EQ(titlesOf(document.favourites),
              (QStringList {QStringLiteral("Help"), QStringLiteral("Reports")}));
    ASSERT_TRUE(document.allApps);
    EXPECT_EQ(document.allApps->title, u"All apps");
    EXPECT_EQ(document.allApps->icon, u"fa-solid fa-grip");

    // The argument names the apps whose menus could not be read. One name is enough to make the
    // catalogue incomplete, and the names are passed on as given.
    const QJsonObject catalogue = document.toCatalogueDocument({QStringLiteral("Live map")});
    EXPECT_EQ(catalogue.value(u"version"), 1);
    EXPECT_FALSE(catalogue.value(u"complete").toBool());
    EXPECT_EQ(catalogue.value(u"failedApps").toArray(), QJsonArray {QStringLiteral("Live map")});
    const QJsonObject firstApp = catalogue.value(u"apps").toArray().first().toObject();
    EXPECT_EQ(firstApp.value(u"url"), QStringLiteral("https://fleet.example/map/"));
    EXPECT_EQ(firstApp.value(u"isCurrent"), true);
    // The flag is left out when it does not hold, where a reader of the JSON might expect a false.
    // The app above shows the other side: isCurrent is written because it is true.
    EXPECT_FALSE(firstApp.contains(u"isOverview"));
}

// One link as it stands in the favourites list, with the page it must give. A row for a refused
// link ends after the null title, as the two fields that follow are then not looked at.
struct LinkCase
{
    const char *name;
    const char *link;
    // The page's title, or nullptr when the link is no page.
    const char *title;
    // A path, which the test resolves against the test origin. It has to be set in each row that
    // has a title, because at() builds a string from it.
    const char *url = nullptr;
    // Empty means that the page must have no icon, so a row without this value still checks
    // something.
    const char *icon = "";
};

class NavigationLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

// The link is tried in the place of a favourite, next to an ordinary app row. The row gives the
// page something to read, so a refused link shows as an empty favourites list and not as a failure
// of the whole read.
TEST_P(NavigationLinkTest, AFavouriteLinkIsAPageOnlyUnderTheRules)
{
    const LinkCase &row = GetParam();
    const QString favourites
        = QStringLiteral("<section class=\"cv-mob__group\" data-group=\"favourites\"><ul "
                         "class=\"cv-mob__group-list\"><li>%1</li></ul></section>")
              .arg(QLatin1String(row.link));
    const ParsedDocument document
        = parse(signedInPage(drawer(appRow("/map/", "Live map"), favourites)));
    // A refused link is dropped without an exception. The return keeps the checks below away from
    // an empty list.
    if (!row.title) {
        EXPECT_TRUE(document.favourites.isEmpty()) << row.name;
        return;
    }
    ASSERT_EQ(document.favourites.size(), 1) << row.name;
    EXPECT_EQ(document.favourites[0].title, QLatin1String(row.title));
    EXPECT_EQ(document.favourites[0].url, at(row.url));
    EXPECT_EQ(document.favourites[0].icon, QLatin1String(row.icon));
}

// The first rows are accepted. Text is trimmed and its inner blanks collapsed, so "  Help\n me "
// gives "Help me"; without text the title attribute is used; and of "fa-solid fa-star fa-fw fa-2x
// spin" the first two classes remain. The rest are refused for their attributes, scheme, origin,
// user name, fragment or path. Letter case does not help a link through: "JavaScript:", "/Logout/"
// and "ACTION" are all caught. Note the close pairs, such as /kiosk/screens/, which is a page, and
// /kiosk/enrol/, which is not.
INSTANTIATE_TEST_SUITE_P(
    Links, NavigationLinkTest,
    ::testing::Values(
        LinkCase {"plain", "<a class=\"cv-mob__app-link\" href=\"/guides/\">  Help\n me </a>",
                  "Help me", "/guides/"},
        LinkCase {"relative", "<a class=\"cv-mob__app-link\" href=\"reports/\">Reports</a>",
                  "Reports", "/apps/reports/"},
        LinkCase {"titleOnly",
                  "<a class=\"cv-mob__app-link\" href=\"/a/\" title=\"  Titled \"><i "
                  "class=\"fa-solid fa-star fa-fw fa-2x spin\"></i></a>",
                  "Titled", "/a/", "fa-solid fa-star"},
        LinkCase {"apiDocs", "<a class=\"cv-mob__app-link\" href=\"/api/docs/\">Docs</a>", "Docs",
                  "/api/docs/"},
        LinkCase {"kioskScreens", "<a class=\"cv-mob__app-link\" href=\"/kiosk/screens/\">K</a>",
                  "K", "/kiosk/screens/"},
        LinkCase {"onclick", "<a class=\"cv-mob__app-link\" href=\"/a/\" onclick=\"x()\">A</a>",
                  nullptr},
        LinkCase {"download", "<a class=\"cv-mob__app-link\" href=\"/a/\" download>A</a>", nullptr},
        LinkCase {"roleButton", "<a class=\"cv-mob__app-link\" href=\"/a/\" role=\"button\">A</a>",
                  nullptr},
        LinkCase {"favouriteEditor",
                  "<a class=\"cv-mob__app-link is-fav-edit\" href=\"/a/\">Edit</a>", nullptr},
        LinkCase {"ariaDisabled",
                  "<a class=\"cv-mob__app-link\" href=\"/a/\" aria-disabled=\"true\">A</a>",
                  nullptr},
        LinkCase {"script", "<a class=\"cv-mob__app-link\" href=\" JavaScript:go()\">A</a>",
                  nullptr},
        LinkCase {"fragment", "<a class=\"cv-mob__app-link\" href=\"/a/#top\">A</a>", nullptr},
        LinkCase {"otherOrigin",
                  "<a class=\"cv-mob__app-link\" href=\"https://evil.example/\">A</a>", nullptr},
        LinkCase {"plainHttp",
                  "<a class=\"cv-mob__app-link\" href=\"http://fleet.example/a/\">A</a>", nullptr},
        LinkCase {"userInfo",
                  "<a class=\"cv-mob__app-link\" href=\"https://me@fleet.example/a/\">A</a>",
                  nullptr},
        LinkCase {"deleteStep", "<a class=\"cv-mob__app-link\" href=\"/assets/delete-all/\">A</a>",
                  nullptr},
        LinkCase {"logout", "<a class=\"cv-mob__app-link\" href=\"/Logout/\">A</a>", nullptr},
        LinkCase {"actionQuery", "<a class=\"cv-mob__app-link\" href=\"/a/?ACTION=run\">A</a>",
                  nullptr},
        LinkCase {"kioskPage", "<a class=\"cv-mob__app-link\" href=\"/kiosk/enrol/\">A</a>",
                  nullptr},
        LinkCase {"menuAddress", "<a class=\"cv-mob__app-link\" href=\"/nav/menu/map/\">A</a>",
                  nullptr},
        LinkCase {"noLabel", "<a class=\"cv-mob__app-link\" href=\"/a/\"><i class=\"fa\"></i></a>",
                  nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// An id is built from the path, with "home" for the root and a hyphen for each inner slash. Two
// different paths can therefore want the same id, and the later one gets a number: /a/b/ takes
// "a-b", so /a-b/ becomes "a-b-2".
TEST(NavigationCatalogHtml, AppIdsComeFromTheLandingPathAndRepeatedAddressesMerge)
{
    // The last row has the address of the first, so four rows must give three apps. It brings a
    // new name, both flags and one more page, which shows what a merge takes over and what it
    // leaves.
    const QString rows = appRow("/", "Dashboard")
        + appRow("/a/b/", "Nested",
                 QStringLiteral("<ul class=\"cv-mob__sublist\"><li><a class=\"cv-mob__sublink\" "
                                "href=\"/a/b/c/\">C</a></li></ul>"))
        + appRow("/a-b/", "Hyphenated")
        + QStringLiteral("<li class=\"cv-mob__app\" data-current-app=\"1\"><a "
                         "class=\"cv-mob__app-link is-overview\" href=\"/\">Home again</a><ul "
                         "class=\"cv-mob__sublist\"><li><a class=\"cv-mob__sublink\" "
                         "href=\"/news/\">News</a></li></ul></li>");

    const ParsedDocument document = parse(signedInPage(drawer(rows)));

    EXPECT_EQ(
        idsOf(document),
        (QStringList {QStringLiteral("home"), QStringLiteral("a-b"), QStringLiteral("a-b-2")}));
    // The first row keeps its name, while the flags and the page "News" come from the repeated
    // row. "Home again" adds no page, as its address is already the landing page.
    const MutableApp &home = document.apps[0];
    EXPECT_EQ(home.name, u"Dashboard");
    EXPECT_TRUE(home.isCurrent);
    EXPECT_TRUE(home.isOverview);
    EXPECT_EQ(titlesOf(home.pages),
              (QStringList {QStringLiteral("Dashboard"), QStringLiteral("News")}));
}

// The drawer here has a group but no rows in it. That must count as no navigation, so that the
// reader goes on to the next form and does not stop with an empty catalogue.
TEST(NavigationCatalogHtml, ADrawerWithoutAppsFallsThroughToTheRail)
{
    // One app spreads its pages over three places: the item link, the list of children and the
    // flyout, whose links carry no class. Beside it stand a favourite, a locked app and a menu
    // address on a foreign host.
    const QString rail = QStringLiteral(
        "<aside class=\"cv-sb\"><div class=\"cv-sb__fav\"><ul class=\"cv-sb__children\"><li><a "
        "class=\"cv-sb__link\" href=\"/guides/\"><span class=\"cv-sb__label\">Help</span></a></li>"
        "</ul></div><div class=\"cv-sb__group\" data-group=\"safety\"><div "
        "class=\"cv-sb__group-label\">Safety</div><div class=\"cv-sb__app\" "
        "data-menu-url=\"https://evil.example/nav/menu/x/\"><div class=\"cv-sb__item\"><a "
        "class=\"cv-sb__link is-current\" href=\"/pre-starts/\"><i class=\"fa-solid "
        "fa-check\"></i><span class=\"cv-sb__label\">Pre-starts</span></a></div><ul "
        "class=\"cv-sb__children\"><li class=\"cv-sb__heading\">Checks</li><li><a "
        "class=\"cv-sb__link\" href=\"/pre-starts/templates/\">Templates</a></li></ul><div "
        "class=\"cv-sb__flyout\"><div><a href=\"/pre-starts/breaches/\">Breaches</a></div></div>"
        "</div><div class=\"cv-sb__app cv-sb__app--locked\"><div class=\"cv-sb__item\"><a "
        "class=\"cv-sb__link\" href=\"/billing/\">Billing</a></div></div></div></aside>");

    const ParsedDocument document = parse(signedInPage(drawer({}) + rail));

    // Billing is missing because its block is marked as locked. The favourite's address does not
    // turn into an app either.
    ASSERT_EQ(idsOf(document), QStringList {QStringLiteral("pre-starts")});
    const MutableApp &app = document.apps[0];
    EXPECT_EQ(app.group, u"Safety");
    EXPECT_EQ(app.groupKey, u"safety");
    EXPECT_TRUE(app.isCurrent);
    EXPECT_EQ(app.icon, u"fa-solid fa-check");
    // The landing page comes first, then the children, then the flyout. The heading "Checks" gives
    // the section of the child that follows it.
    EXPECT_EQ(titlesOf(app.pages),
              (QStringList {QStringLiteral("Pre-starts"), QStringLiteral("Templates"),
                            QStringLiteral("Breaches")}));
    EXPECT_EQ(app.pages[1].section, u"Checks");
    EXPECT_TRUE(document.jobs.isEmpty()) << "a menu on another origin is no menu";
    EXPECT_EQ(titlesOf(document.favourites), QStringList {QStringLiteral("Help")});
}

// In this form the knowledge is split: the bar shows the pages of the app one is in, and the
// switcher shows the others. The reader has to make an app of the bar and place it in front of
// those from the switcher.
TEST(NavigationCatalogHtml, TheSwitcherListsOtherAppsAndTheBarGivesTheCurrentOnesPages)
{
    // The bar has a plain link and one that opens a dropdown with a subheading. The switcher
    // follows with a group heading, an app with a menu and a submenu, a locked app and an entry
    // for the layout. The last two must not become apps.
    const QString navbar = QStringLiteral(
        "<div id=\"navbarNav\"><ul><li class=\"nav-item\"><a class=\"nav-link active\" "
        "href=\"/map/\">Map</a></li><li class=\"nav-item\"><a class=\"nav-link\" "
        "href=\"/reports/\">Reports</a><ul class=\"dropdown-menu\"><li "
        "class=\"app-switcher-subheading\">Daily</li><li><a href=\"/reports/daily/\">Daily "
        "run</a></li><li><a href=\"/reports/reports/\">All</a></li></ul></li></ul></div>"
        "<a id=\"appSwitcherDropdown\" title=\"Apps\"><i class=\"fa fa-th\"></i></a>"
        "<ul class=\"dropdown-menu\" aria-labelledby=\"appSwitcherDropdown\">"
        "<li class=\"app-switcher-group\">Safety</li><li data-menu-url=\"/nav/menu/pre/\"><a "
        "class=\"dropdown-item\" href=\"/pre-starts/\"><i class=\"fa-solid fa-check\"></i> "
        "Pre-starts</a><ul class=\"app-switcher-submenu\"><li><a href=\"/pre-starts/x/\">X</a>"
        "</li></ul></li><li class=\"app-switcher-locked\"><a class=\"dropdown-item\" "
        "href=\"/billing/\">Billing</a></li><li class=\"app-switcher-navlayout\"><a "
        "class=\"dropdown-item\" href=\"/layout/\">Layout</a></li></ul>");

    // The page is read as loaded from /map/, which is also the address of the active link in the
    // bar and the one the current app must end up with.
    const ParsedDocument document = parse(signedInPage({}, navbar), "/map/");

    ASSERT_EQ(idsOf(document),
              (QStringList {QStringLiteral("current-apps"), QStringLiteral("pre-starts")}));
    const MutableApp &current = document.apps[0];
    // These words stand nowhere in the markup, so the reader supplies the name itself. The icon is
    // that of the button that opens the switcher.
    EXPECT_EQ(current.name, u"Current app");
    EXPECT_EQ(current.icon, u"fa fa-th");
    EXPECT_EQ(current.url, at("/map/"));
    // The bar and its dropdown hold four links but give three pages. The two after "Map" have a
    // section joined from the text of the dropdown's opener and the subheading inside it.
    ASSERT_EQ(current.pages.size(), 3);
    EXPECT_TRUE(current.pages[0].active);
    EXPECT_EQ(current.pages[1].section, QStringLiteral("Reports · Daily"));
    EXPECT_EQ(current.pages[2].section, QStringLiteral("Reports · Daily"));
    EXPECT_EQ(document.apps[1].group, u"Safety");
    // A switcher heading is bare text without a data-group attribute, so the group has a name but
    // no key. In the drawer and the rail both are filled.
    EXPECT_TRUE(document.apps[1].groupKey.isEmpty());
    EXPECT_EQ(titlesOf(document.apps[1].pages),
              (QStringList {QStringLiteral("Pre-starts"), QStringLiteral("X")}));
    // The menu address belongs to Pre-starts. That app is at position 1 once the current app has
    // been put at 0, and the job must point there, or the fetched pages would go to the wrong app.
    ASSERT_EQ(document.jobs.size(), 1);
    EXPECT_EQ(document.jobs[0].app, 1) << "jobs follow their app when the current one goes first";
}

// The cases follow the stages of a read, each with its own message: the address, the signs of a
// signed-in page, a known form of navigation, at least one usable page, and the limits.
TEST(NavigationCatalogHtml, PagesThatAreNotSignedInPlatformNavigationAreRefused)
{
    const QString rows = appRow("/map/", "Live map");
    QString manyApps;
    // The loop runs to kMaxApps inclusive, which gives one app too many. Each row needs its own
    // path, because rows with the same address would merge and stay under the limit. The Latin-1
    // bytes are a temporary that lives until appRow has returned.
    for (int app = 0; app <= kMaxApps; ++app)
        manyApps += appRow(QStringLiteral("/app-%1/").arg(app).toLatin1().constData(), "App");
    // "/kiosk" is refused even without a closing slash. The third case has a drawer but no bar,
    // and the fourth has the bell after the bar and not inside it, so both marks must be found
    // within the bar. In the sixth the drawer is recognised, but its one row leads to /login/,
    // which is no page.
    const struct
    {
        QString html;
        const char *path;
        const char *message;
    } cases[] = {
        {signedInPage(drawer(rows)), "/accounts/login/",
         "Navigation requires an authenticated "
         "platform page."},
        {signedInPage(drawer(rows)), "/kiosk",
         "Navigation requires an authenticated platform "
         "page."},
        {drawer(rows), "/apps/", "Authenticated platform navigation is unavailable."},
        {QStringLiteral("<nav class=\"navbar\"><a id=\"userDropdown\">U</a></nav><a "
                        "id=\"bellNotificationsDropdown\">B</a>")
             + drawer(rows),
         "/apps/", "Authenticated platform navigation is unavailable."},
        {signedInPage(QStringLiteral("<p>Welcome</p>")), "/apps/",
         "Unrecognised platform navigation."},
        {signedInPage(drawer(appRow("/login/", "Sign in"))), "/apps/",
         "No recognised platform pages are available."},
        {signedInPage(drawer(manyApps)), "/apps/", "Navigation catalog exceeds its limits."},
    };
    // The result of parse is dropped, since the message alone matters here. The markup is cut to
    // 80 characters because the case with too many apps would flood the output.
    for (const auto &row : cases)
        EXPECT_EQ(failureOf([&] { parse(row.html, row.path); }), QLatin1String(row.message))
            << row.path << " " << row.html.left(80).toStdString();
}

// A menu address must be the exact path /nav/menu/ plus one name, on the platform's own origin.
// "menu/x/" fails because it resolves to /apps/menu/x/, and "/NAV/menu/a/" because here letter
// case counts, unlike in the rules for page links.
TEST(NavigationCatalogHtml, LazyMenuAddressesFollowTheirOwnRules)
{
    const struct
    {
        const char *attribute;
        // The path of the expected job, or nullptr when the attribute must be ignored.
        const char *job;
    } cases[] = {
        {"/nav/menu/reports_2/", "/nav/menu/reports_2/"},
        {"menu/x/", nullptr},
        {"/nav/menu/a/b/", nullptr},
        {"/nav/menu/a/#x", nullptr},
        {"/NAV/menu/a/", nullptr},
        {"https://evil.example/nav/menu/a/", nullptr},
        {"https://me@fleet.example/nav/menu/a/", nullptr},
        {"  ", nullptr},
    };
    // A bad menu address costs the app its menu and nothing more: the page is still read without
    // an exception, just with no job.
    for (const auto &row : cases) {
        const ParsedDocument document = parse(signedInPage(drawer(
            appRow("/map/", "Map", {},
                   QStringLiteral(" data-menu-url=\"%1\"").arg(QLatin1String(row.attribute))))));
        if (!row.job) {
            EXPECT_TRUE(document.jobs.isEmpty()) << row.attribute;
            continue;
        }
        ASSERT_EQ(document.jobs.size(), 1) << row.attribute;
        EXPECT_EQ(document.jobs[0].url, at(row.job));
    }
}

// Checks a reply in the order type, JSON, count, fragment. The content type may have parameters or
// end in "+json", but "application/jsonp" shows that a matching beginning is not enough.
TEST(NavigationCatalogHtml, MenuRepliesAreCheckedBeforeTheirPagesAreRead)
{
    const QUrl menu = at("/nav/menu/fleet/");
    const QByteArray json = "application/json";
    // The count need not equal the pages found: the first case announces 2 and gives 1. It may not
    // promise pages when none are found, as with 3 and an empty list item. A fraction, a string
    // and 2001 are no valid counts. A fragment of the wrong type or an empty one is not rescued by
    // the switcher fragment beside it. A script or form element spoils the whole fragment, even
    // though it also holds a good link.
    const struct
    {
        QByteArray contentType;
        QByteArray body;
        // The message, or nullptr and the number of pages.
        const char *message;
        // Compared when there is no message, so rows for refused replies leave it at 0.
        int pages = 0;
    } cases[] = {
        {"application/json; charset=utf-8",
         R"({"count": 2, "mobile": "<li class=\"cv-mob__subheading\">Jobs</li><li><a class=\"cv-mob__sublink\" href=\"../../../jobs/work/\"><span class=\"cv-mob__sublabel\">Work</span></a></li><li><a href=\"/other/\">Not a sublink</a></li>"})",
         nullptr, 1},
        {"application/vnd.menu+json", R"({"count": 0, "mobile": ""})", nullptr, 0},
        {"application/json",
         R"({"count": 1, "rail": "<li><a class=\"cv-sb__link\" href=\"/r/\">R</a></li>"})", nullptr,
         1},
        {json, R"({"count": 1, "rail": 3, "switcher": "<li><a href=\"/s/\">S</a></li>"})",
         "Invalid menu fragment."},
        {json,
         R"({"count": 1, "mobile": "", "rail": "", "switcher": "<li><a href=\"/s/\">S</a></li>"})",
         "Unrecognised menu fragment."},
        {"text/html", R"({"count": 0})", "Invalid menu content type."},
        {"application/jsonp", R"({"count": 0})", "Invalid menu content type."},
        {json, "[1]", "Invalid menu JSON."},
        {json, "{", "Invalid menu JSON."},
        {json, R"({"count": 1.5, "mobile": ""})", "Invalid menu page count."},
        {json, R"({"count": 2001, "mobile": ""})", "Invalid menu page count."},
        {json, R"({"count": "2", "mobile": ""})", "Invalid menu page count."},
        {json, R"({"count": 3, "mobile": "<li><span>nothing</span></li>"})",
         "Unrecognised menu fragment."},
        {json,
         R"({"count": 1, "mobile": "<li><a class=\"cv-mob__sublink\" href=\"/a/\">A</a></li><script>x()</script>"})",
         "Unsafe menu fragment."},
        {json,
         R"({"count": 1, "mobile": "<li><form><a class=\"cv-mob__sublink\" href=\"/a/\">A</a></form></li>"})",
         "Unsafe menu fragment."},
    };
    for (const auto &row : cases) {
        // Declared outside the lambda so that the pages outlive the call. If parseMenu throws, the
        // list stays empty.
        QList<MutablePage> pages;
        const QString failure
            = failureOf([&] { pages = parseMenu(row.body, row.contentType, menu, kOrigin); });
        if (row.message) {
            EXPECT_EQ(failure, QLatin1String(row.message)) << row.body.toStdString();
            continue;
        }
        EXPECT_EQ(failure, u"(no failure)") << row.body.toStdString();
        EXPECT_EQ(pages.size(), row.pages) << row.body.toStdString();
    }
    // Reads the first body once more for its content. From /nav/menu/fleet/ the link
    // "../../../jobs/work/" climbs three levels to the root and ends at /jobs/work/.
    const QList<MutablePage> relative = parseMenu(cases[0].body, json, menu, kOrigin);
    EXPECT_EQ(relative[0].url, at("/jobs/work/"))
        << "menu links resolve against the menu's address";
    EXPECT_EQ(relative[0].section, u"Jobs");

    QString many;
    // One element more than the limit. The items are empty and the count below is 0, so nothing
    // but their number can be the reason for the refusal.
    for (int element = 0; element <= kMaxFragmentElements; ++element)
        many += QStringLiteral("<li></li>");
    // The reply is built through QJsonDocument so that the long fragment is quoted and escaped as
    // JSON requires.
    const QByteArray large = QJsonDocument(QJsonObject {{QStringLiteral("count"), 0},
                                                        {QStringLiteral("mobile"), many}})
                                 .toJson();
    EXPECT_EQ(failureOf([&] { parseMenu(large, json, menu, kOrigin); }), u"Unsafe menu fragment.");
}

// The merged order has three parts: the landing page, the other pages in the order of the menu,
// and last the rendered pages that the menu does not name. Here Old, Map, Zones and a menu of
// Zones, Map give Map, Zones, Old.
TEST(NavigationCatalogHtml, AMenuDecidesTheOrderAndRenderedPagesItLacksStay)
{
    MutableApp app;
    // This address marks /map/ as the landing page, which is why Map stays in front although the
    // menu lists Zones first.
    app.url = at("/map/");
    app.pages = {{QStringLiteral("Old"), at("/old/"), {}, {}, {}, false},
                 {QStringLiteral("Map"), at("/map/"), {}, {}, {}, true},
                 {QStringLiteral("Zones"), at("/zones/"), {}, {}, {}, false}};
    // The fourth value is the section. Zones has none on the rendered page, so "Views" can reach
    // the app from here alone.
    const QList<MutablePage> menu {
        {QStringLiteral("Zones"), at("/zones/"), {}, QStringLiteral("Views"), {}, false},
        {QStringLiteral("Map"), at("/map/"), {}, {}, {}, false}};

    applyMenu(app, menu);

    EXPECT_EQ(
        titlesOf(app.pages),
        (QStringList {QStringLiteral("Map"), QStringLiteral("Zones"), QStringLiteral("Old")}));
    EXPECT_EQ(app.pages[1].section, u"Views");
}
