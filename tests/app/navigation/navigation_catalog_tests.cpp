/*
 * Checks how a JSON document becomes a NavigationCatalog, and which landing page an app offers.
 * The helpers build a small valid document, each test alters part of it, and the result goes
 * through NavigationCatalog::fromJson with one fixed origin. Two outcomes are kept apart
 * throughout: a malformed document is refused as a whole with a message, while a well-formed entry
 * that cannot be opened is left out and the catalogue marked incomplete. The tests share no
 * mutable state, so they can run in any order.
 */
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/navigation_catalog_format_exception.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Relative addresses are resolved against this origin, and an app pointing to another one is
// dropped.
const QUrl kCatalogOrigin(u"https://fleet.example"_s);

// Holds just a title and an address; the optional fields are added by the tests that need them.
QJsonObject pageJson(const QString &title, const QString &url)
{
    return QJsonObject {{u"title"_s, title}, {u"url"_s, url}};
}

// Every page gets its own address, as in /fleet/0/ and /fleet/1/ for two pages of "fleet". This
// matters because entries with a repeated address are folded into one, which would spoil the tests
// that count pages.
QJsonArray pages(int count, const QString &prefix)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(pageJson(u"Page %1"_s.arg(i), u"/%1/%2/"_s.arg(prefix).arg(i)));
    return list;
}

// The name is the id in capitals, so a test can tell which of the two was reported: a dropped
// "tags" must appear among the failed apps as "TAGS".
QJsonObject appJson(const QString &id, const QString &url, QJsonArray appPages = {})
{
    return QJsonObject {
        {u"id"_s, id}, {u"name"_s, id.toUpper()}, {u"url"_s, url}, {u"pages"_s, appPages}};
}

// The baseline is valid and claims to be complete with no failed apps, so a rejection or an
// incomplete result comes from what a test put in or changed.
QJsonObject document(QJsonArray apps, QJsonArray favourites = {})
{
    return QJsonObject {
        {u"version"_s, 1},
        {u"complete"_s, true},
        {u"apps"_s, apps},
        {u"favourites"_s, favourites},
        {u"failedApps"_s, QJsonArray()},
    };
}

NavigationCatalog read(const QJsonValue &json)
{
    return NavigationCatalog::fromJson(json, kCatalogOrigin);
}

// Gives the message of the format exception, or an empty string when the document is accepted.
// Other exception types pass through and fail the test.
QString rejection(const QJsonValue &json)
{
    try {
        read(json);
    } catch (const NavigationCatalogFormatException &error) {
        return error.message();
    }
    return {};
}

QUrl platform(const QString &path)
{
    return kCatalogOrigin.resolved(QUrl(path));
}

} // namespace

TEST(NavigationCatalogTest, ReadsTheWholeDocumentTrimmedAndResolved)
{
    QJsonObject fleet = appJson(u" fleet "_s, u"/fleet/"_s);
    fleet[u"name"_s] = u"  Fleet  "_s;
    fleet[u"icon"_s] = u"fa-solid fa-truck"_s;
    fleet[u"group"_s] = u"Telematics"_s;
    fleet[u"groupKey"_s] = u"fleet"_s;
    fleet[u"isOverview"_s] = true;
    // Flags count only as JSON booleans: the text "true" must read as false, and without rejecting
    // the document.
    fleet[u"isCurrent"_s] = u"true"_s;
    // Unknown fields are ignored, and the catalogue still has to come out complete.
    fleet[u"unknown"_s] = 5;
    QJsonObject trips = pageJson(u"Trips"_s, u"trips/"_s);
    trips[u"section"_s] = u" Reports "_s;
    trips[u"badge"_s] = u"3"_s;
    trips[u"active"_s] = true;
    // An empty icon is accepted and reads the same as no icon.
    trips[u"icon"_s] = QString();
    // These three spell out the harmless values: GET, not locked and a null action must keep the
    // page just as leaving the fields out does.
    trips[u"method"_s] = u"GET"_s;
    trips[u"locked"_s] = false;
    trips[u"action"_s] = QJsonValue::Null;
    fleet[u"pages"_s] = QJsonArray {pageJson(u"Fleet"_s, u"/fleet/"_s), trips};
    QJsonObject json = document({fleet}, {pageJson(u"Map"_s, u"/map/?id=3"_s)});
    json[u"allApps"_s] = pageJson(u"All apps"_s, u"/apps/"_s);

    const NavigationCatalog catalog = read(json);

    // Fatal, because first() on an empty list is not allowed.
    ASSERT_EQ(catalog.apps().size(), 1);
    // From here on the name hides the read() helper, so this test cannot parse a second document
    // further down.
    const NavigationApp &read = catalog.apps().first();
    EXPECT_EQ(read.id, u"fleet"_s);
    EXPECT_EQ(read.name, u"Fleet"_s);
    EXPECT_EQ(read.icon, u"fa-solid fa-truck"_s);
    EXPECT_EQ(read.url, platform(u"/fleet/"_s));
    EXPECT_EQ(read.group, u"Telematics"_s);
    EXPECT_EQ(read.groupKey, u"fleet"_s);
    EXPECT_TRUE(read.isOverview);
    EXPECT_FALSE(read.isCurrent);
    ASSERT_EQ(read.pages.size(), 2);
    // Comparing the whole page also covers the fields not set here, which must keep their
    // defaults.
    EXPECT_EQ(read.pages.at(1),
              (NavigationPage {.title = u"Trips"_s,
                               .url = QUrl(u"https://fleet.example/trips/"_s),
                               .icon = {},
                               .section = u"Reports"_s,
                               .badge = u"3"_s,
                               .active = true}));
    ASSERT_EQ(catalog.favourites().size(), 1);
    EXPECT_EQ(catalog.favourites().first().url, platform(u"/map/?id=3"_s));
    // A section that is not given stays absent instead of becoming an empty text.
    EXPECT_FALSE(catalog.favourites().first().section.has_value());
    ASSERT_TRUE(catalog.allApps().has_value());
    EXPECT_EQ(catalog.allApps()->url, platform(u"/apps/"_s));
    EXPECT_TRUE(catalog.complete());
    EXPECT_TRUE(catalog.failedApps().isEmpty());
}

TEST(NavigationCatalogTest, BrokenDocumentsAreRejectedWithTheFirstFailure)
{
    using Edit = std::function<void(QJsonObject &)>;
    // Wraps an edit of one app into an edit of the document. The app is changed before it goes
    // into the array, because QJsonArray stores a copy that later changes would not reach. The
    // edit is captured by value since the returned function outlives this call.
    const auto appEdit = [](std::function<void(QJsonObject &)> edit) {
        return Edit([edit](QJsonObject &json) {
            QJsonObject first = appJson(u"fleet"_s, u"/fleet/"_s, pages(2, u"fleet"_s));
            edit(first);
            json[u"apps"_s] = QJsonArray {first};
        });
    };
    // Goes one level deeper through appEdit: the edit gets the second of two pages, so the reader
    // must pass a good page before it meets the broken one.
    const auto pageEdit = [appEdit](std::function<void(QJsonObject &)> edit) {
        return appEdit([edit](QJsonObject &first) {
            QJsonObject second = pageJson(u"Trips"_s, u"/trips/"_s);
            edit(second);
            first[u"pages"_s] = QJsonArray {pageJson(u"Fleet"_s, u"/fleet/"_s), second};
        });
    };
    const QString entry = u"Invalid navigation catalogue entry."_s;
    const QString unsupported = u"Unsupported navigation catalogue."_s;
    const QString list = u"Invalid navigation catalogue list."_s;
    const QString label = u"Invalid navigation catalogue label."_s;
    struct Case
    {
        const char *name;
        Edit edit;
        QString message;
    };
    // Each row breaks a valid document and names the message expected for it. Sizes sit one past a
    // limit: 101 apps, 401 pages, an id of 201 characters, a title of 301. The failed app "Tags\n"
    // must be refused although trimming would remove the line break, so control characters are
    // looked for in the untrimmed text.
    const Case cases[] = {
        {"version 2", [](QJsonObject &json) { json[u"version"_s] = 2; }, unsupported},
        {"version as text", [](QJsonObject &json) { json[u"version"_s] = u"1"_s; }, unsupported},
        {"complete as text", [](QJsonObject &json) { json[u"complete"_s] = u"true"_s; },
         unsupported},
        {"complete missing", [](QJsonObject &json) { json.remove(u"complete"_s); }, unsupported},
        {"version before lists",
         [](QJsonObject &json) {
             // Two faults at once: the message must be that of the version, which shows that it is
             // checked before the lists.
             json[u"version"_s] = 2;
             json.remove(u"apps"_s);
         },
         unsupported},
        {"apps missing", [](QJsonObject &json) { json.remove(u"apps"_s); }, list},
        {"101 apps",
         [](QJsonObject &json) {
             // Ids and addresses all differ, so the number of apps is the one thing wrong with
             // this list.
             QJsonArray apps;
             for (int i = 0; i < 101; ++i)
                 apps.append(appJson(u"a%1"_s.arg(i), u"/a/%1/"_s.arg(i)));
             json[u"apps"_s] = apps;
         },
         list},
        {"favourites an object", [](QJsonObject &json) { json[u"favourites"_s] = QJsonObject(); },
         list},
        {"101 failed apps",
         [](QJsonObject &json) {
             QJsonArray names;
             for (int i = 0; i < 101; ++i)
                 names.append(u"App %1"_s.arg(i));
             json[u"failedApps"_s] = names;
         },
         list},
        {"blank failed app",
         [](QJsonObject &json) { json[u"failedApps"_s] = QJsonArray {u"  "_s}; }, label},
        {"failed app with a line break",
         [](QJsonObject &json) { json[u"failedApps"_s] = QJsonArray {u"Tags\n"_s}; }, label},
        {"app not an object", [](QJsonObject &json) { json[u"apps"_s] = QJsonArray {u"fleet"_s}; },
         entry},
        {"app without id", appEdit([](QJsonObject &a) { a.remove(u"id"_s); }), label},
        {"app id of 201 characters",
         appEdit([](QJsonObject &a) { a[u"id"_s] = QString(201, u'x'); }), label},
        {"app name a number", appEdit([](QJsonObject &a) { a[u"name"_s] = 3; }), label},
        {"blank group key", appEdit([](QJsonObject &a) { a[u"groupKey"_s] = u" "_s; }), label},
        {"group key of 81 characters",
         appEdit([](QJsonObject &a) { a[u"groupKey"_s] = QString(81, u'k'); }), label},
        {"pages missing", appEdit([](QJsonObject &a) { a.remove(u"pages"_s); }), list},
        {"401 pages", appEdit([](QJsonObject &a) { a[u"pages"_s] = pages(401, u"p"_s); }), list},
        {"page not an object",
         appEdit([](QJsonObject &a) { a[u"pages"_s] = QJsonArray {QJsonValue::Null}; }), entry},
        {"title of 301 characters on a page that would be dropped", pageEdit([](QJsonObject &p) {
             // The address alone would merely drop the page. Expecting the label message shows
             // that labels are checked first, so a page that would be dropped can still reject the
             // document.
             p[u"title"_s] = QString(301, u't');
             p[u"url"_s] = u"javascript:void(0)"_s;
         }),
         label},
        {"title with a control character",
         pageEdit([](QJsonObject &p) { p[u"title"_s] = u"Tr\u0001ips"_s; }), label},
        {"badge of 41 characters",
         pageEdit([](QJsonObject &p) { p[u"badge"_s] = QString(41, u'9'); }), label},
        {"section a number", pageEdit([](QJsonObject &p) { p[u"section"_s] = 1; }), label},
        {"favourite not an object",
         [](QJsonObject &json) { json[u"favourites"_s] = QJsonArray {QJsonArray()}; }, entry},
        {"all-apps page not an object", [](QJsonObject &json) { json[u"allApps"_s] = u"/apps/"_s; },
         entry},
        {"ids equal once trimmed",
         [](QJsonObject &json) {
             // The addresses differ, leaving the ids as the sole clash: " fleet" and "fleet" are
             // the same once trimmed.
             json[u"apps"_s]
                 = QJsonArray {appJson(u" fleet"_s, u"/a/"_s), appJson(u"fleet"_s, u"/b/"_s)};
         },
         u"Duplicate navigation application."_s},
        {"2501 page entries, some of a dropped app",
         [](QJsonObject &json) {
             // No single list is too long here, only the sum: 6 apps of 400 pages make 2400, and
             // 101 more give 2501.
             QJsonArray apps;
             for (int i = 0; i < 6; ++i)
                 apps.append(
                     appJson(u"a%1"_s.arg(i), u"/a/%1/"_s.arg(i), pages(400, u"a%1"_s.arg(i))));
             // This app would be dropped for its address, yet its pages must count towards the
             // total; without them the document would hold 2400 and pass.
             apps.append(appJson(u"locked"_s, u"javascript:x"_s, pages(101, u"l"_s)));
             json[u"apps"_s] = apps;
         },
         u"Navigation catalogue is too large."_s},
    };
    for (const Case &c : cases) {
        // Built anew for every row, so no edit carries over into the next.
        QJsonObject json = document({appJson(u"fleet"_s, u"/fleet/"_s)});
        c.edit(json);
        EXPECT_EQ(rejection(json), c.message) << c.name;
    }
    // A top level that is not an object gets the entry message, before any question of version.
    // Text that contains JSON is not parsed either.
    EXPECT_EQ(rejection(QJsonArray()), entry);
    EXPECT_EQ(rejection(QJsonValue(u"{}"_s)), entry);
}

TEST(NavigationCatalogTest, ListsAtTheirBoundsAreAccepted)
{
    QJsonArray apps;
    for (int i = 0; i < 6; ++i)
        apps.append(appJson(u"a%1"_s.arg(i), u"/a/%1/"_s.arg(i), pages(400, u"a%1"_s.arg(i))));
    // With these 100 pages the total is 2400 + 100 = 2500, the largest accepted; the rejection
    // test above has one page more.
    apps.append(appJson(u"locked"_s, u"javascript:x"_s, pages(100, u"l"_s)));

    const NavigationCatalog catalog = read(document(apps));

    // The seventh app counted towards the total but is dropped for its address, leaving six in the
    // catalogue and its name among the failed apps.
    ASSERT_EQ(catalog.apps().size(), 6);
    EXPECT_EQ(catalog.apps().first().pages.size(), 400);
    EXPECT_EQ(catalog.failedApps(), QStringList {u"LOCKED"_s});
}

TEST(NavigationCatalogTest, UnsafeOrUnavailableAppsAreDroppedAndNamed)
{
    using Edit = std::function<void(QJsonObject &)>;
    struct Case
    {
        const char *name;
        Edit edit;
        bool kept;
    };
    // Addresses are judged by form as well as target: "//fleet.example/x/" is dropped even though
    // it names the catalogue's own host. The method must be exactly "GET", so lower-case "get"
    // drops the app, while null counts as not given. Locking needs a JSON true; the text "true"
    // keeps the app.
    const Case cases[] = {
        {"javascript address", [](QJsonObject &a) { a[u"url"_s] = u"javascript:alert(1)"_s; },
         false},
        {"fragment only", [](QJsonObject &a) { a[u"url"_s] = u"#top"_s; }, false},
        {"two leading slashes", [](QJsonObject &a) { a[u"url"_s] = u"//fleet.example/x/"_s; },
         false},
        {"other origin", [](QJsonObject &a) { a[u"url"_s] = u"https://other.example/"_s; }, false},
        {"address a number", [](QJsonObject &a) { a[u"url"_s] = 5; }, false},
        {"method POST", [](QJsonObject &a) { a[u"method"_s] = u"POST"_s; }, false},
        {"method get", [](QJsonObject &a) { a[u"method"_s] = u"get"_s; }, false},
        {"locked", [](QJsonObject &a) { a[u"locked"_s] = true; }, false},
        {"disabled", [](QJsonObject &a) { a[u"disabled"_s] = true; }, false},
        {"an action", [](QJsonObject &a) { a[u"action"_s] = QJsonObject(); }, false},
        {"method GET", [](QJsonObject &a) { a[u"method"_s] = u"GET"_s; }, true},
        {"method null", [](QJsonObject &a) { a[u"method"_s] = QJsonValue::Null; }, true},
        {"locked false", [](QJsonObject &a) { a[u"locked"_s] = false; }, true},
        {"locked as text", [](QJsonObject &a) { a[u"locked"_s] = u"true"_s; }, true},
    };
    for (const Case &c : cases) {
        // The edited app stands between two good ones, which must both survive whatever happens to
        // it.
        QJsonObject tags = appJson(u"tags"_s, u"/tags/"_s, pages(1, u"tags"_s));
        c.edit(tags);
        const NavigationCatalog catalog = read(
            document({appJson(u"fleet"_s, u"/fleet/"_s), tags, appJson(u"jobs"_s, u"/jobs/"_s)}));
        EXPECT_EQ(catalog.apps().size(), c.kept ? 3 : 2) << c.name;
        EXPECT_EQ(catalog.complete(), c.kept) << c.name;
        // One outcome drives all three checks: a kept app leaves the catalogue complete with no
        // failed names, a dropped one makes it incomplete and is listed by its name.
        EXPECT_EQ(catalog.failedApps(), c.kept ? QStringList() : QStringList {u"TAGS"_s}) << c.name;
    }
}

TEST(NavigationCatalogTest, DroppedPagesMarkTheCatalogueIncomplete)
{
    QJsonObject lockedPage = pageJson(u"Locked"_s, u"/fleet/locked-page/"_s);
    lockedPage[u"locked"_s] = true;
    // Of the four pages one remains: the first "Trips" is kept, the address with a fragment and
    // the locked page are dropped, and "Trips again" repeats an address already taken.
    QJsonObject fleet
        = appJson(u"fleet"_s, u"/fleet/"_s,
                  {pageJson(u"Trips"_s, u"/fleet/trips/"_s), pageJson(u"Bad"_s, u"/fleet/#x"_s),
                   pageJson(u"Trips again"_s, u"/fleet/trips/"_s), lockedPage});
    QJsonObject json
        = document({fleet, appJson(u"jobs"_s, u"/jobs/"_s, pages(2, u"jobs"_s))},
                   {pageJson(u"Broken"_s, u"javascript:x"_s), pageJson(u"Map"_s, u"/map/"_s),
                    pageJson(u"Map twice"_s, u"/map/"_s)});
    // Names are trimmed and repeats removed in order of first appearance, so three entries become
    // "Tags" and "FLEET". A failed app may still be in the catalogue, as FLEET is here.
    json[u"failedApps"_s] = QJsonArray {u"Tags"_s, u" FLEET "_s, u"Tags"_s};
    // A query is not refused as such, since "/map/?id=3" is accepted elsewhere, but this one is.
    // The all-apps page is then absent and the document as a whole still reads.
    json[u"allApps"_s] = pageJson(u"All apps"_s, u"/apps/?action=edit"_s);

    const NavigationCatalog catalog = read(json);

    ASSERT_EQ(catalog.apps().size(), 2);
    ASSERT_EQ(catalog.apps().first().pages.size(), 1);
    EXPECT_EQ(catalog.apps().first().pages.first().title, u"Trips"_s);
    ASSERT_EQ(catalog.favourites().size(), 1);
    EXPECT_EQ(catalog.favourites().first().title, u"Map"_s);
    EXPECT_FALSE(catalog.allApps().has_value());
    // The document itself said it was complete; that claim does not outweigh what was dropped or
    // reported as failed.
    EXPECT_FALSE(catalog.complete());
    EXPECT_EQ(catalog.failedApps(), (QStringList {u"Tags"_s, u"FLEET"_s}));
}

TEST(NavigationCatalogTest, RepeatsAloneKeepTheCatalogueComplete)
{
    // A repeated address loses nothing, as its first entry is kept, so unlike a dropped page it
    // must not make the catalogue incomplete.
    const NavigationCatalog catalog
        = read(document({appJson(u"fleet"_s, u"/fleet/"_s,
                                 {pageJson(u"Trips"_s, u"/fleet/trips/"_s),
                                  pageJson(u"Trips again"_s, u"/fleet/trips/"_s)})},
                        {pageJson(u"Map"_s, u"/map/"_s), pageJson(u"Map again"_s, u"/map/"_s)}));
    EXPECT_TRUE(catalog.complete());
    EXPECT_EQ(catalog.apps().first().pages.size(), 1);
    EXPECT_EQ(catalog.favourites().size(), 1);

    QJsonObject json = document({});
    json[u"complete"_s] = false;
    EXPECT_FALSE(read(json).complete());
    // Set back to true so that the failed app is the sole reason for the last result: either
    // signal is enough to make a catalogue incomplete.
    json[u"complete"_s] = true;
    json[u"failedApps"_s] = QJsonArray {u"Tags"_s};
    EXPECT_FALSE(read(json).complete());
}

TEST(NavigationCatalogTest, TheLandingPageIsActiveOnlyWhileNoOtherPageIs)
{
    const QUrl home = platform(u"/fleet/"_s);
    const QUrl trips = platform(u"/fleet/trips/"_s);
    // Builds an app that varies just in whether it is current and in its pages, and returns
    // whether its landing page is active.
    const auto landingActive = [&](bool isCurrent, QList<NavigationPage> pages) {
        NavigationApp app {.id = u"fleet"_s,
                           .name = u"Fleet"_s,
                           .icon = u"fa-truck"_s,
                           .url = home,
                           .pages = std::move(pages),
                           .group = u"Telematics"_s,
                           .groupKey = std::nullopt,
                           .isOverview = false,
                           .isCurrent = isCurrent};
        return app.landingPage().active;
    };
    EXPECT_TRUE(landingActive(true, {}));
    EXPECT_FALSE(landingActive(false, {}));
    // An active page with the landing page's own address is no rival, so the landing page stays
    // active.
    EXPECT_TRUE(
        landingActive(true, {NavigationPage {.title = u"Fleet"_s, .url = home, .active = true}}));
    // Here the active page has a different address and takes the mark, even though the app is
    // current.
    EXPECT_FALSE(
        landingActive(true, {NavigationPage {.title = u"Trips"_s, .url = trips, .active = true}}));
    // The same page without its active flag changes nothing: being listed is not enough to take
    // the mark.
    EXPECT_TRUE(landingActive(true, {NavigationPage {.title = u"Trips"_s, .url = trips}}));

    // The landing page is made from the app's own fields: the name becomes the title and the group
    // becomes the section. The current flag is left at its default, and the landing page is
    // expected not to be active.
    const NavigationPage landing = NavigationApp {.id = u"fleet"_s,
                                                  .name = u"Fleet"_s,
                                                  .icon = u"fa-truck"_s,
                                                  .url = home,
                                                  .group = u"Telematics"_s}
                                       .landingPage();
    EXPECT_EQ(
        landing,
        (NavigationPage {
            .title = u"Fleet"_s, .url = home, .icon = u"fa-truck"_s, .section = u"Telematics"_s}));
}
