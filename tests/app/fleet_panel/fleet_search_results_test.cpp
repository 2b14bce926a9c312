/*
 * Tests the account search of the fleet panel, first as plain values and then on screen. The value
 * tests pass JSON through the real page reader and check the detail line, the row list and the
 * error texts without a widget or a request. The screen tests type into the search field of a live
 * map, wait for rows by their keys and compare them with the requests the demo hub recorded. The
 * hub's status, delay and type refusal are set before the query they should affect. The last two
 * tests drive a separate results widget through its inputs, to control the account and the active
 * state.
 */
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_search_results.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/fleet_panel/map_fleet_search_results_state.h"
#include "app/fleet_panel/map_fleet_search_rows.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/native_hub/native_search_result.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv_clamped_label.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/fleet_panel/sidebar_screen_fixture.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screenshots.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/native_hub_search_routes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <qcoro/qcorotimer.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Upper bound for waits that include a round trip to the demo platform.
constexpr auto kSearchResultsLimit = 15s;

// Wraps one result in a full page so that it passes the same checks as a server reply. The account
// id in the page has to equal the one given to the reader, or reading throws.
NativeSearchResult hit(const char *json)
{
    const QJsonObject reply {{"version", 1},
                             {"website_user_id", "101"},
                             {"results", QJsonArray {QJsonDocument::fromJson(json).object()}}};
    return readNativeSearchPage(reply, u"101"_s).results.first();
}

// Joins the row keys in order, without their 13-character prefix: "fleet-search-asset-1001"
// becomes "asset-1001". A key without the prefix stays whole.
QString kinds(const QList<MapFleetSearchRow> &rows)
{
    QStringList keys;
    for (const MapFleetSearchRow &row : rows)
        keys.append(row.key.mid(row.key.startsWith(u"fleet-search-"_s) ? 13 : 0));
    return keys.join(u' ');
}

// ---- The detail line, the rows and the error texts, as plain values ----

struct MetadataCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    const char *hit;
    // What the map's own counter answers; empty means it cannot count.
    std::optional<int> counted;
    const char *expected;
};

class SearchMetadataTest : public ::testing::TestWithParam<MetadataCase>
{
};

TEST_P(SearchMetadataTest, namesEachPartOnceAndNothingTheTitleSays)
{
    const MetadataCase &test = GetParam();
    MapFleetSearchRowsInput input;
    // Gives the same answer for whichever filter is asked about, so the expected text shows
    // whether the map's count was used at all.
    input.counter = [&](const MapFleetSearchFilter &) { return test.counted; };
    const NativeSearchResult result = hit(test.hit);
    EXPECT_EQ(MapFleetSearchRows::metadata(result, MapFleetSearchRows::remoteCount(result, input)),
              QString::fromUtf8(test.expected));
}

// In the first case the reference is dropped because the title contains HA-0001, the category
// "harbour" because it repeats the client in another case, and the count 7 because the hit is an
// asset; " 86 " is trimmed. A count in the reply wins even when it is zero: 0 beats the map's 9.
// Without one the map's count is used, with the singular for 1, and if that is missing too the
// line leaves it out.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchMetadataTest,
    ::testing::Values(
        MetadataCase {"assetIdentifiers",
                      R"({"type":"asset","id":"1001","title":"Hilux HA-0001","reference":"HA-0001",
                          "registration":"A100","serial_number":" 86 ","imei":"3569","client_name":"Harbour",
                          "categories":["Utes","harbour"]})",
                      7, "Harbour · Utes · Registration A100 · Serial 86 · IMEI 3569"},
        MetadataCase {
            "subtitleEqualToTitle",
            R"({"type":"asset","id":"1001","title":"Hilux","subtitle":" hilux ","reference":"R1"})",
            std::nullopt, "Ref R1"},
        MetadataCase {
            "customerWithZeroAssets",
            R"({"type":"customer","id":"5","customer_id":"5","title":"Projects","client_id":"11","client_name":"Harbour","asset_count":0})",
            9, "0 assets · Harbour"},
        MetadataCase {
            "customerCountedByTheMap",
            R"({"type":"customer","id":"5","customer_id":"5","title":"Projects","client_id":"11"})",
            1, "1 asset"},
        MetadataCase {
            "customerTheMapCannotCount",
            R"({"type":"customer","id":"5","customer_id":"5","title":"Projects","client_id":"11"})",
            std::nullopt, ""},
        MetadataCase {
            "siteRepeatsNoName",
            R"({"type":"site","id":"111","site_id":"111","customer_id":"5","title":"North depot","client_id":"11","client_name":"Harbour",
                          "customer_name":"harbour","site_name":"North depot"})",
            12, "12 assets · Harbour"}),
    [](const auto &info) { return std::string(info.param.name); });

struct RowsCase
{
    const char *name;
    bool loading;
    bool unsupported;
    // Null means the search has not failed.
    const char *error;
    bool remote;
    bool localList;
    // The row keys in order, as kinds() joins them.
    const char *expected;
};

class SearchRowsTest : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(SearchRowsTest, showWhatTheStateOfTheSearchAllows)
{
    const RowsCase &test = GetParam();
    MapFleetSearchRowsInput input;
    input.active = true;
    // Two letters remain after trimming, which is enough to search.
    input.query = u" no "_s;
    input.loading = test.loading;
    input.unsupported = test.unsupported;
    if (test.error)
        input.errorText = QString::fromUtf8(test.error);
    if (test.remote) {
        // Of these four actions only pre-start and history may reach the row's menu; the map and
        // web ones are left out.
        input.results.append(hit(R"({"type":"asset","id":"1001","title":"Hilux",
            "actions":[{"kind":"map","asset_id":"1001"},{"kind":"prestart","asset_id":"1001"},
                       {"kind":"web","asset_id":"1001","path":"/asset-details/"},{"kind":"history","asset_id":"1001"}]})"));
        input.results.append(
            hit(R"({"type":"client","id":"11","client_id":"11","title":"Harbour"})"));
    }
    // The local site and the category are supplied in every case, so where a key is missing from
    // the expected text, the row builder chose to hide it.
    input.localHits.append({MapFleetSearchFilter(u"site"_s, u"111"_s, u"North depot"_s), {}});
    input.categoryHits.append(MapFleetSearchFilter(u"category"_s, u"3"_s, u"Utes"_s));
    input.hasLocalList = test.localList;
    const QList<MapFleetSearchRow> rows = MapFleetSearchRows::rows(input);
    EXPECT_EQ(kinds(rows).toStdString(), test.expected);
    for (const MapFleetSearchRow &row : rows) {
        if (row.key == u"fleet-search-asset-1001"_s) {
            // Stops here on a wrong size, as the next line reads the first action. Cases without
            // remote results have no such row and skip the check.
            ASSERT_EQ(row.menuActions.size(), 2) << "only history and pre-start";
            EXPECT_EQ(row.menuActions.at(0).kind(), NativeHubAction::Kind::prestart);
        }
    }
}

// Local places are shown only while loading or when the server lacks the search; once it has
// answered, even with nothing, they go. Categories stay with any answer. The local list gives way
// to remote results but returns when there are none. Any other failure leaves just the account,
// the error and the retry button.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchRowsTest,
    ::testing::Values(
        RowsCase {"loadingShowsLocalHits", true, false, nullptr, false, true,
                  "account loading header-site local-site-111 header-category category-3 "
                  "header-local-list local-list"},
        RowsCase {"resultsReplaceLocalHitsAndList", false, false, nullptr, true, true,
                  "account header-client client-11 header-category category-3 header-asset "
                  "asset-1001"},
        RowsCase {"noRemoteResultsKeepTheList", false, false, nullptr, false, true,
                  "account header-category category-3 header-local-list local-list"},
        RowsCase {"nothingAtAll", false, false, nullptr, false, false,
                  "account header-category category-3"},
        RowsCase {"unsupportedShowsEverythingLocal", false, true,
                  "Account search needs the Corvessen server update.", false, true,
                  "account error unsupported retry header-site local-site-111 header-category "
                  "category-3 header-local-list local-list"},
        RowsCase {"failureShowsNoRows", false, false, "Search could not load. Try again.", false,
                  true, "account error retry"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SearchRowsTest, sayNothingMatchesWhenNothingDoes)
{
    MapFleetSearchRowsInput input;
    input.active = true;
    input.query = u"zz"_s;
    const QList<MapFleetSearchRow> rows = MapFleetSearchRows::rows(input);
    // The account row and the message: even an empty outcome says which account was searched.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).text, MapFleetSearchRows::kNoMatches);
    // One letter after trimming is too short to search, so there is not even an account row.
    input.query = u" z "_s;
    EXPECT_TRUE(MapFleetSearchRows::rows(input).isEmpty());
    // Restores a usable query, so that only the inactive state can explain the empty list.
    input.query = u"zz"_s;
    input.active = false;
    EXPECT_TRUE(MapFleetSearchRows::rows(input).isEmpty());
}

TEST(SearchRowsTest, listTaggedAssetsTheSearchDidNotReturnAfterTheGroups)
{
    MapFleetSearchRowsInput input;
    input.active = true;
    input.query = u"hilux"_s;
    input.results.append(hit(R"({"type":"asset","id":"1001","title":"Hilux"})"));
    // Asset 1001 is in the results too and must not be listed again; only 1004 goes to the extra
    // group.
    input.taggedAssets = {LiveMapAsset::fromJson(u"1001"_s, {{"name", "Hilux"}}),
                          LiveMapAsset::fromJson(u"1004"_s, {{"name", "Hilux #2"}})};
    const QList<MapFleetSearchRow> rows = MapFleetSearchRows::rows(input);
    EXPECT_EQ(kinds(rows).toStdString(), "account header-asset asset-1001 header-extra extra-1004");
    // Index 2 is the row of asset 1001, after the account row and the group header.
    EXPECT_TRUE(rows.at(2).asset.has_value()) << "the returned one carries its tags in its row";
}

// One failure as the client reports it, and the message it should turn into.
struct ErrorCase
{
    const char *name;
    std::optional<int> status;
    bool sessionExpired;
    bool cancelled;
    // Whether the search request itself had gone out when the failure came.
    bool sent;
    // Empty when nothing should be shown.
    std::optional<MapFleetSearchError> expected;
};

class SearchErrorTest : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(SearchErrorTest, readsAsTheFirstMatchingRow)
{
    const ErrorCase &test = GetParam();
    const LiveMapException error(u"failed"_s,
                                 {.statusCode = test.status,
                                  .sessionExpired = test.sessionExpired,
                                  .cancelled = test.cancelled});
    // The error is wrapped without being thrown, in the form a catch block would hand over.
    EXPECT_EQ(MapFleetSearchError::of(std::make_exception_ptr(error), test.sent), test.expected);
}

// Of the four expected errors only this one sets the flag. Equality compares the flag as well as
// the text, so a right message with a wrong flag fails.
const MapFleetSearchError kUpdate {MapFleetSearchError::kNeedsUpdate, true};
const MapFleetSearchError kSignIn {MapFleetSearchError::kSignIn, false};
const MapFleetSearchError kForbidden {MapFleetSearchError::kForbidden, false};
const MapFleetSearchError kFailed {MapFleetSearchError::kFailed, false};

// A 404 or 405 means a missing search only if the search was sent; the same 404 from an earlier
// step is an ordinary failure. An expired session without a status reads like a 401. A cancelled
// request gives no error.
INSTANTIATE_TEST_SUITE_P(
    Rows, SearchErrorTest,
    ::testing::Values(ErrorCase {"notFound", 404, false, false, true, kUpdate},
                      ErrorCase {"notAllowedMethod", 405, false, false, true, kUpdate},
                      ErrorCase {"notFoundBeforeSending", 404, false, false, false, kFailed},
                      ErrorCase {"expired", std::nullopt, true, false, true, kSignIn},
                      ErrorCase {"unauthorised", 401, false, false, true, kSignIn},
                      ErrorCase {"forbidden", 403, false, false, true, kForbidden},
                      ErrorCase {"serverError", 500, false, false, true, kFailed},
                      ErrorCase {"cancelled", std::nullopt, false, true, true, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SearchErrorTest, aMalformedReplyOrAnotherAccountReadsAsTheirRows)
{
    // Reads a page as account 101 and returns the error its exception maps to, or an empty value
    // if reading succeeds. That value is spelled out with its type because both returns of the
    // lambda must have the same one.
    const auto read = [](const char *json) {
        try {
            readNativeSearchPage(QJsonDocument::fromJson(json).object(), u"101"_s);
        } catch (...) {
            return MapFleetSearchError::of(std::current_exception(), true);
        }
        return std::optional<MapFleetSearchError>();
    };
    // The reply is well formed but belongs to account 102, so the user is asked to sign in rather
    // than told of a failure.
    EXPECT_EQ(read(R"({"version":1,"website_user_id":"102","results":[]})"), kSignIn);
    // A result type the reader does not know rejects the whole page.
    EXPECT_EQ(
        read(
            R"({"version":1,"website_user_id":"101","results":[{"type":"fleet","id":"1","title":"x"}]})"),
        kFailed);
    EXPECT_EQ(
        read(
            R"({"version":1,"website_user_id":"101","results":[{"type":"asset","id":"1","title":"x",
                       "actions":[{"kind":"history","asset_id":"2"}]}]})"),
        kFailed)
        << "an action about another asset";
    // The digits match, but the id is a number where a string is required, so it does not count as
    // the same account.
    EXPECT_EQ(read(R"({"version":1,"website_user_id":101,"results":[]})"), kSignIn);
}

// ---- The search against the demo platform, in a live map screen ----

class FleetAccountSearchTest : public SidebarScreenTest
{
protected:
    // The demo platform's side of the search: it records each request and holds the settings that
    // shape its replies.
    static DemoNativeHubSearch &hub() { return demo().state().feature<DemoNativeHubSearch>(); }

    // Opens the screen and waits until the panel lists all assets of the manager's client and the
    // screen is active, because an inactive search produces no rows. A failed assertion here
    // leaves only this helper, not the test that called it.
    void open()
    {
        ASSERT_TRUE(openScreen());
        const qsizetype count = fleet().assetsOf({DemoFleet::kManagerClientId}).size();
        ASSERT_TRUE(awaitCondition(
            [&] { return panel->visibleAssets().size() == count && screen->state().active(); },
            kSearchResultsLimit));
    }

    // Replaces the whole text, so pass the full query and not just the next letter. Pending events
    // are then handled, which lets the panel react before the caller checks it.
    void type(const QString &text)
    {
        panel->header()->searchField()->edit()->setText(text);
        QApplication::processEvents();
    }

    FleetSearchResults *results() const { return panel->searchResults(); }
    // A row's key is its widget's object name. The results view may not exist yet, so a missing
    // view or row simply reads as not shown, which lets waits poll from the start.
    bool shows(const QString &key) const
    {
        if (!results())
            return false;
        const auto *row = results()->findChild<QWidget *>(key);
        return row && row->isVisible();
    }
    // Needs an existing results view. A missing label reads as empty text, so comparisons with a
    // message fail normally.
    QString text(const QString &key) const
    {
        const auto *label = results()->findChild<QLabel *>(key);
        return label ? label->text() : QString();
    }
};

TEST_F(FleetAccountSearchTest, typingSearchesTheAccountOnceAfterThePauseAndARowFiltersTheMap)
{
    open();
    // Keystrokes quicker than the pause send one request, for the whole text.
    for (const QString &text : {u"n"_s, u"no"_s, u"nor"_s, u"north "_s})
        type(text);
    // The panel switches to the results at once, while the request is still waiting for the pause
    // to end.
    ASSERT_EQ(panel->currentBody(), results());
    EXPECT_TRUE(results()->state().loading());
    EXPECT_TRUE(awaitCondition([&] { return shows(u"fleet-search-loading"_s); }));
    ASSERT_TRUE(
        awaitCondition([&] { return shows(u"fleet-search-site-111"_s); }, kSearchResultsLimit));
    // Four changes of text led to one request, and the trailing space of "north " was trimmed from
    // it.
    ASSERT_EQ(hub().requests.size(), 1);
    EXPECT_EQ(hub().requests.first().queryItemValue(u"q"_s), u"north"_s);
    // Decoded in full, since the commas may be percent-encoded in the address.
    EXPECT_EQ(hub().requests.first().queryItemValue(u"types"_s, QUrl::FullyDecoded),
              u"asset,client,customer,site"_s);
    EXPECT_EQ(hub().requests.first().queryItemValue(u"limit"_s), u"30"_s);
    EXPECT_FALSE(shows(u"fleet-search-loading"_s));
    EXPECT_EQ(text(u"fleet-search-header-site"_s), u"Sites (2)"_s)
        << "the manager may search client 12 too";
    EXPECT_TRUE(shows(u"fleet-search-site-121"_s));
    // A trailing space is the same search.
    type(u"north"_s);
    // Gives an unwanted second search time to reach the hub before the requests are counted again.
    awaitTask(QCoro::sleepFor(300ms));
    EXPECT_EQ(hub().requests.size(), 1);
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(host.get(), u"fleet-search-results"_s);

    // Choosing the row must turn the hit into a site filter and bring the normal list back in
    // place of the results.
    ASSERT_TRUE(results()->choose(u"fleet-search-site-111"_s));
    ASSERT_TRUE(awaitCondition(
        [&] { return panel->currentBody() == static_cast<QWidget *>(panel->list()); }));
    // Without this an empty list would pass the loop below unchecked.
    EXPECT_GT(panel->visibleAssets().size(), 0);
    for (const LiveMapAsset &asset : panel->visibleAssets())
        EXPECT_EQ(panel->scope().siteName(asset), u"North depot"_s);
}

// An asset hit's long detail wraps to its lines under the title, cut with
// an ellipsis: no text of a row lies over another or is cut across.
TEST_F(FleetAccountSearchTest, aHitsTitleAndDetailEachKeepTheirOwnLines)
{
    open();
    type(u"kubota"_s);
    // Collects the visible asset rows anew at each call and yields none while there is no results
    // view. The prefix leaves out the action buttons, whose names begin with
    // "fleet-search-actions-".
    const auto assetRows = [&] {
        QList<QWidget *> rows;
        if (!results())
            return rows;
        for (QWidget *row : results()->findChildren<QWidget *>()) {
            if (row->objectName().startsWith(u"fleet-search-asset-"_s) && row->isVisible())
                rows.append(row);
        }
        return rows;
    };
    ASSERT_TRUE(awaitCondition([&] { return !assetRows().isEmpty(); }, kSearchResultsLimit));
    // Lets pending layout work finish, since the checks below read real positions and heights.
    QApplication::processEvents();
    bool cut = false;
    for (QWidget *row : assetRows()) {
        QList<CVClampedLabel *> texts;
        for (CVClampedLabel *label : row->findChildren<CVClampedLabel *>()) {
            if (label->isVisible())
                texts.append(label);
        }
        // Children are found in object order, not screen order, so they are sorted from top to
        // bottom before neighbours are compared.
        std::sort(texts.begin(), texts.end(),
                  [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
        // A title and a detail are required; the last label is taken as the detail further down.
        ASSERT_GE(texts.size(), 2) << row->objectName().toStdString();
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // A label lower than the height its text needs at this width would cut a line across.
            EXPECT_GE(texts[i]->height(), texts[i]->heightForWidth(texts[i]->width()))
                << texts[i]->text().toStdString();
            if (i > 0) {
                // In Qt bottom() is the last row inside the rectangle: a label at y 4 with height
                // 20 ends at 23, so the next may start at 24 and touch it without overlapping.
                EXPECT_GT(texts[i]->y(), texts[i - 1]->geometry().bottom())
                    << texts[i]->text().toStdString();
            }
        }
        const QStringList lines = texts.last()->shownLines(texts.last()->width());
        EXPECT_LE(lines.size(), 3);
        // Not every detail is long, so one cut row among all of them is enough. If the demo data
        // had none, the check after the loop would fail instead of leaving the ellipsis untested.
        cut = cut || lines.last().endsWith(u'…');
    }
    EXPECT_TRUE(cut) << "a detail longer than its lines ends with an ellipsis";
    saveScreenshot(host.get(), u"fleet-search-asset-rows"_s);
}

TEST_F(FleetAccountSearchTest, anAssetHitOffersItsHistoryAndPrestart)
{
    open();
    // Takes the second asset of the manager's client, so the demo fleet needs at least two.
    const QString id = fleet().assetsOf({DemoFleet::kManagerClientId}).at(1);
    const QString reference = fleet().asset(id).value("reference").toString();
    // Searches by the asset's reference, so the query follows the demo data and is not a fixed
    // text.
    type(reference);
    const QString row = u"fleet-search-asset-"_s + id;
    ASSERT_TRUE(awaitCondition([&] { return shows(row); }, kSearchResultsLimit));
    auto *more = results()->findChild<QToolButton *>(u"fleet-search-actions-asset-"_s + id);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->toolTip(), u"More actions for "_s + fleet().asset(id).value("name").toString());
    QStringList labels;
    for (const QAction *action : more->menu()->actions())
        labels.append(action->text());
    // Both the set and the order are checked; other kinds of action must not appear in the menu.
    EXPECT_EQ(labels, (QStringList {u"History"_s, u"Pre-start"_s}));
}

TEST_F(FleetAccountSearchTest, aPlatformThatRefusesTheTypesIsAskedOnceMoreWithoutThem)
{
    // Set before the first query, so the hub turns down the request that names the types.
    hub().refuseTypes = true;
    open();
    type(u"depot"_s);
    ASSERT_TRUE(
        awaitCondition([&] { return shows(u"fleet-search-site-112"_s); }, kSearchResultsLimit));
    // Exactly two requests: the refused one and a single repeat that keeps the query but drops the
    // types. More would mean the fallback repeats itself.
    ASSERT_EQ(hub().requests.size(), 2);
    EXPECT_TRUE(hub().requests.at(0).hasQueryItem(u"types"_s));
    EXPECT_FALSE(hub().requests.at(1).hasQueryItem(u"types"_s));
    EXPECT_EQ(hub().requests.at(1).queryItemValue(u"q"_s), u"depot"_s);
    // The refusal was recovered from, so it must not linger as an error beside the results.
    EXPECT_FALSE(results()->state().errorText().has_value());
}

TEST_F(FleetAccountSearchTest, failuresSayWhatHappenedAndRetrySearchesAgain)
{
    open();
    // Makes the hub answer as a platform without account search.
    hub().status = 404;
    type(u"north"_s);
    ASSERT_TRUE(
        awaitCondition([&] { return shows(u"fleet-search-error"_s); }, kSearchResultsLimit));
    EXPECT_EQ(text(u"fleet-search-error"_s), MapFleetSearchError::kNeedsUpdate);
    EXPECT_EQ(text(u"fleet-search-unsupported"_s), MapFleetSearchRows::kShowingLocal);
    EXPECT_TRUE(shows(u"fleet-search-local-site-111"_s)) << "the map's own hits stand in";
    // The local asset list stays visible too, as the search cannot replace it.
    EXPECT_TRUE(results()->assets()->isVisible());
    awaitTask(QCoro::sleepFor(500ms));
    saveScreenshot(host.get(), u"fleet-search-unsupported"_s);

    hub().status = 500;
    // The text has to change as well as the status, since an unchanged query would not search
    // again.
    type(u"north depot"_s);
    // Waits for the new text and not just for the error row, which is already visible from the 404
    // and would end the wait too early.
    ASSERT_TRUE(awaitCondition(
        [&] { return text(u"fleet-search-error"_s) == MapFleetSearchError::kFailed; },
        kSearchResultsLimit));
    // After an ordinary failure the local hits and the list are hidden, unlike in the unsupported
    // case above.
    EXPECT_FALSE(shows(u"fleet-search-local-site-111"_s));
    EXPECT_FALSE(results()->assets()->isVisible());

    hub().status = 0;
    // Remembered so that the retry is measured alone, apart from the two failed searches.
    const qsizetype sent = hub().requests.size();
    // Repeats the search with the text unchanged, which typing the same query would not do.
    results()->findChild<QPushButton *>(u"fleet-search-retry"_s)->click();
    ASSERT_TRUE(
        awaitCondition([&] { return shows(u"fleet-search-site-111"_s); }, kSearchResultsLimit));
    EXPECT_EQ(hub().requests.size(), sent + 1);
    EXPECT_FALSE(shows(u"fleet-search-error"_s));
}

TEST_F(FleetAccountSearchTest, aFailedAccountLookupIsTriedAgainWithTheNextQuery)
{
    // A search of its own, without the account the screen would know.
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSlot(slot); });
    FleetSearchResults search;
    // Leaves the account id unset, so the widget must look the account up before it can search.
    const auto ask = [&](const QString &query) {
        FleetSearchResults::Inputs inputs;
        inputs.api = api;
        inputs.query = query;
        inputs.active = true;
        search.setInputs(std::move(inputs));
    };
    // Only the account lookup fails; the search on the hub would still answer.
    fleet().failures.insert(u"/profile/"_s, 500);
    ask(u"north"_s);
    ASSERT_TRUE(awaitCondition([&] { return search.state().errorText().has_value(); },
                               kSearchResultsLimit));
    EXPECT_EQ(*search.state().errorText(), MapFleetSearchError::kFailed);
    // No request may be sent without knowing the account, so the failure has to come from the
    // lookup.
    EXPECT_TRUE(hub().requests.isEmpty());

    fleet().failures.remove(u"/profile/"_s);
    // A new query is what starts the second lookup; the first failure must not be remembered as
    // final.
    ask(u"north depot"_s);
    ASSERT_TRUE(
        awaitCondition([&] { return !search.state().results().isEmpty(); }, kSearchResultsLimit));
    EXPECT_FALSE(search.state().errorText().has_value());
    // The first query was dropped and not queued: only "north depot" reaches the hub.
    EXPECT_EQ(hub().requests.size(), 1);
}

TEST_F(FleetAccountSearchTest, aNewQueryAbortsTheOldOneAndALateReplyNeverShows)
{
    api = new LiveMapApi(demo().origin(), [slot = slot] { return readSlot(slot); });
    FleetSearchResults search;
    // Passes the account id, so no lookup precedes the search and the hub's delay alone sets the
    // timing.
    const auto ask = [&](const QString &query, bool active = true) {
        FleetSearchResults::Inputs inputs;
        inputs.api = api;
        inputs.accountId = QString::number(DemoPlatformFixture::kDemoManagerId);
        inputs.query = query;
        inputs.active = active;
        search.setInputs(std::move(inputs));
    };
    // Holds replies back long enough for the next input to arrive while a request is still open.
    hub().delay = 600ms;
    ask(u"north"_s);
    // The first request must have reached the hub before the query changes; otherwise the change
    // would fall within the pause and there would be nothing to abort.
    ASSERT_TRUE(awaitCondition([&] { return hub().requests.size() == 1; }, kSearchResultsLimit));
    ask(u"south"_s);
    EXPECT_TRUE(search.state().loading());
    ASSERT_TRUE(
        awaitCondition([&] { return !search.state().results().isEmpty(); }, kSearchResultsLimit));
    // "North depot" would be a hit of the first query, so its presence would mean that the old
    // reply got through.
    for (const NativeSearchResult &result : search.state().results())
        EXPECT_NE(result.title, u"North depot"_s);
    EXPECT_FALSE(search.state().errorText().has_value()) << "the abort is never shown";

    // A reply for a screen that went inactive is dropped.
    ask(u"depot"_s);
    // The third request after "north" and "south". It has to be under way before the search goes
    // inactive, so that a reply is still due.
    ASSERT_TRUE(awaitCondition([&] { return hub().requests.size() == 3; }, kSearchResultsLimit));
    // Same query, only inactive, so the active flag alone must make the reply unwelcome.
    ask(u"depot"_s, false);
    // 900 ms outlasts the 600 ms delay, so a reply that was not dropped would have shown by now.
    awaitTask(QCoro::sleepFor(900ms));
    EXPECT_TRUE(search.state().results().isEmpty());
    // Going inactive must also end the loading state, as no reply will do it later.
    EXPECT_FALSE(search.state().loading());
}

} // namespace
