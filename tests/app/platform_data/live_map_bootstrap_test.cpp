/*
 * Checks how the Live Map bootstrap is read from the platform's map page, first through the
 * parsing functions alone and then through the API against the demo platform. The parser tests
 * hand HTML, cookie headers, scripts and raw bytes to the detail functions and compare the result
 * with an expected value or failure message. The fixture tests run the API's tasks with awaitTask
 * and compare the outcome with the demo's state and request counters. Those counters add up within
 * a test, so the order of the steps matters.
 */
#include "tests/app/platform_data/live_map_api_test_support.h"

#include "toolkit/html/html_document.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_routes.h"

namespace {

// Relative form actions in the cases below are accepted against this origin, while an absolute
// action on another host is refused.
const QUrl kOrigin(QStringLiteral("https://fleet.example"));

// Both values go into one arg() call, which fills the places in a single pass, so a percent sign
// inside the attributes or body is not mistaken for a placeholder.
QString mapPage(const QString &rootAttributes, const QString &body)
{
    return QStringLiteral(
               "<!DOCTYPE html><html %1><head><title>Map</title></head><body>%2</body></html>")
        .arg(rootAttributes, body);
}

// The default attributes use an upper-case method and an absolute URL. Cases that pass their own
// mostly use lower case and a relative path, so both spellings are covered.
QString selector(const QString &options,
                 const QString &formAttributes = QStringLiteral(
                     "method=\"POST\" action=\"https://fleet.example/telematics/set-client/\""))
{
    return QStringLiteral("<form %1><select id=\"client-selector-dropdown\" name=\"client\">%2"
                          "</select></form>")
        .arg(formAttributes, options);
}

// Puts a scope on one line so that a case can state it as text, for example "superuser
// [11=Northwind Haulage,13=Eastgate] 11". A missing selection prints as "-", and the clients keep
// their order.
std::string describe(const detail::LiveMapScope &scope)
{
    QStringList clients;
    for (const LiveMapClient &client : scope.clients)
        clients.append(client.id + u'=' + client.name);
    return QStringLiteral("%1 [%2] %3")
        .arg(scope.superuser ? QStringLiteral("superuser") : QStringLiteral("user"),
             clients.join(u','), scope.selectedClientId.value_or(QStringLiteral("-")))
        .toStdString();
}

struct ScopeCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // nothing but letters, digits and underscores.
    const char *name;
    QString page;
    // The scope, or the failure's message.
    std::string expected;
};

class MapScopeTest : public ::testing::TestWithParam<ScopeCase>
{
};

TEST_P(MapScopeTest, readsTheAccountAndItsClientChoices)
{
    const HtmlDocument document = HtmlDocument::parse(GetParam().page);
    // Scope and failure message share one string, so a case that fails where a scope was expected
    // shows the message in the comparison. An exception of another type is not caught here and
    // fails the test.
    std::string outcome;
    try {
        outcome = describe(detail::mapScope(document, kOrigin));
    } catch (const LiveMapException &error) {
        outcome = error.message().toStdString();
    }
    EXPECT_EQ(outcome, GetParam().expected);
}

// Two of these survive. The empty value, "012", "0" and the disabled option are dropped, and the
// whitespace in the first name shrinks to single spaces. The value 13 comes twice: its first label
// stays, and the selected mark on the repeat does not compete with 11, which remains the
// selection.
const QString kOptions = QStringLiteral(
    "<option value=\"\">Choose</option><option value=\"11\" selected>\n  Northwind \t Haulage "
    "</option>"
    "<option value=\"012\">Leading zero</option><option value=\"0\">Zero</option>"
    "<option value=\"12\" disabled>Disabled</option><option value=\"13\">Eastgate</option>"
    "<option value=\"13\" selected>Eastgate again</option>");

// An empty or missing flag is a failure and is not read as false. The form has to post to the
// set-client path on the page's own origin, without a query. A superuser whose form does not
// qualify gets a failure, but an ordinary user with a GET form just gets an empty client list. Two
// different selected clients are a failure of their own, with another message.
INSTANTIATE_TEST_SUITE_P(
    Pages, MapScopeTest,
    ::testing::Values(
        ScopeCase {"userWithoutSelector", mapPage("data-superuser=\"false\"", "<div></div>"),
                   "user [] -"},
        ScopeCase {"capitalsAndSpace", mapPage("data-superuser=\" TRUE \"", selector(kOptions)),
                   "superuser [11=Northwind Haulage,13=Eastgate] 11"},
        ScopeCase {"emptyFlag", mapPage("data-superuser=\"\"", ""),
                   "Live Map could not verify your account. Refresh and try again."},
        ScopeCase {"missingFlag", mapPage("", ""),
                   "Live Map could not verify your account. Refresh and try again."},
        ScopeCase {"twoSelected",
                   mapPage("data-superuser=\"true\"",
                           selector("<option value=\"1\" selected>A</option>"
                                    "<option value=\"2\" selected>B</option>")),
                   "Live Map could not verify the selected client. Refresh and try again."},
        ScopeCase {
            "formWithQuery",
            mapPage("data-superuser=\"true\"",
                    selector(kOptions, "method=\"post\" action=\"/telematics/set-client/?x=1\"")),
            "Live Map could not load your client choices. Refresh and try again."},
        ScopeCase {
            "formOnAnotherHost",
            mapPage(
                "data-superuser=\"true\"",
                selector(kOptions,
                         "method=\"post\" action=\"https://evil.example/telematics/set-client/\"")),
            "Live Map could not load your client choices. Refresh and try again."},
        ScopeCase {"formWithoutAction",
                   mapPage("data-superuser=\"true\"", selector(kOptions, "method=\"post\"")),
                   "Live Map could not load your client choices. Refresh and try again."},
        ScopeCase {"getForm",
                   mapPage("data-superuser=\"false\"",
                           selector(kOptions, "method=\"get\" action=\"/telematics/set-client/\"")),
                   "user [] -"},
        ScopeCase {"selectNotInForm",
                   mapPage("data-superuser=\"true\"",
                           "<form method=\"post\" action=\"/telematics/set-client/\"><div>"
                           "<select id=\"client-selector-dropdown\" name=\"client\">"
                           "<option value=\"1\">A</option></select></div></form>"),
                   "Live Map could not load your client choices. Refresh and try again."},
        ScopeCase {"userWithSelector",
                   mapPage("data-superuser=\"false\"",
                           selector("<option value=\"5\">Only</option>",
                                    "method=\"post\" action=\"/telematics/set-client/\"")),
                   "user [5=Only] -"}),
    [](const ::testing::TestParamInfo<ScopeCase> &info) { return std::string(info.param.name); });

TEST(LiveMapBootstrapParserTest, findsTheCsrfToken)
{
    EXPECT_EQ(detail::csrfCookie(QStringLiteral("csrftoken=Abc123; Path=/; SameSite=Lax")),
              QStringLiteral("Abc123"));
    // Several cookies can arrive joined by commas in one header value, so the name must also be
    // found after a comma and not just at the start.
    EXPECT_EQ(detail::csrfCookie(QStringLiteral("sessionid=x; Path=/, csrftoken=Tok9; Secure")),
              QStringLiteral("Tok9"));
    // A longer name that ends in csrftoken is another cookie, and an empty value counts as no
    // token.
    EXPECT_EQ(detail::csrfCookie(QStringLiteral("oldcsrftoken=Abc; Path=/")), std::nullopt);
    EXPECT_EQ(detail::csrfCookie(QStringLiteral("csrftoken=; Path=/")), std::nullopt);

    // The first input has a dash in its value and the second has no quotes, so the search passes
    // over both and takes the third. Upper-case names and either kind of quote are accepted there.
    EXPECT_EQ(detail::maskedCsrf(QStringLiteral(
                  "<input name=\"csrfmiddlewaretoken\" value=\"has-dash\">"
                  "<input name=csrfmiddlewaretoken value=Unquoted>"
                  "<INPUT type='hidden' NAME='csrfmiddlewaretoken' VALUE=\"Good123\">")),
              QStringLiteral("Good123"));
    // The attribute data-name ends in "name" but must not be read as the name attribute.
    EXPECT_EQ(detail::maskedCsrf(
                  QStringLiteral("<input data-name=\"csrfmiddlewaretoken\" value=\"x1\">")),
              std::nullopt);
}

TEST(LiveMapBootstrapParserTest, findsTheMapKeys)
{
    // A value that does not begin with "pk." does not end the search, so the fourth text yields
    // its second token. Spaces around the dot and the equals sign are allowed, the property name
    // is case-sensitive, and a value with a space in it is no token.
    const std::pair<const char *, std::optional<QString>> mapbox[] = {
        {"mapboxgl.accessToken = 'pk.eyJ1.abc';", QStringLiteral("pk.eyJ1.abc")},
        {"{accessToken:\"pk.x1\"}", QStringLiteral("pk.x1")},
        {"mapboxgl . accessToken='pk.y'", QStringLiteral("pk.y")},
        {"accessToken = 'sk.secret'; accessToken = 'pk.second'", QStringLiteral("pk.second")},
        {"accesstoken = 'pk.lower'", std::nullopt},
        {"accessToken = 'pk.has space'", std::nullopt},
    };
    // The input is streamed into the failure text because the loop would otherwise not show which
    // pair failed.
    for (const auto &[text, expected] : mapbox)
        EXPECT_EQ(detail::mapboxToken(QString::fromUtf8(text)), expected) << text;

    // The address must use https, the host maps.googleapis.com, its default port (written out or
    // not) and exactly this path. The first pair needs "&amp;" decoded before the query is split,
    // or the key would not be found under its name. A bare "AIza" is too short to be a key, and of
    // two fitting scripts the first one counts.
    const std::pair<const char *, std::optional<QString>> loaders[] = {
        {"<script "
         "src=\"https://maps.googleapis.com/maps/api/js?callback=init&amp;key=AIzaKey_1-x\">",
         QStringLiteral("AIzaKey_1-x")},
        {"<SCRIPT async SRC='https://maps.googleapis.com:443/maps/api/js?key=AIzaK2'>",
         QStringLiteral("AIzaK2")},
        {"<script src=\"http://maps.googleapis.com/maps/api/js?key=AIzaK3\">", std::nullopt},
        {"<script src=\"https://maps.googleapis.com:8443/maps/api/js?key=AIzaK4\">", std::nullopt},
        {"<script src=\"https://maps.example.com/maps/api/js?key=AIzaK5\">", std::nullopt},
        {"<script src=\"https://maps.googleapis.com/maps/api/js/x?key=AIzaK6\">", std::nullopt},
        {"<script src=\"https://maps.googleapis.com/maps/api/js?key=BIzaK7\">", std::nullopt},
        {"<script src=\"https://maps.googleapis.com/maps/api/js?key=AIza\">", std::nullopt},
        {"<script src=\"https://maps.googleapis.com/maps/api/js?key=AIzaBad\">"
         "<script src=\"https://maps.googleapis.com/maps/api/js?key=AIzaGood\">",
         QStringLiteral("AIzaBad")},
    };
    for (const auto &[html, expected] : loaders)
        EXPECT_EQ(detail::googleMapsKeyFromHtml(QString::fromUtf8(html)), expected) << html;

    EXPECT_EQ(detail::googleMapsKeyFromScript(QStringLiteral("var GoogleApiKey = \"AIzaS1\";")),
              QStringLiteral("AIzaS1"));
    // Unlike the Mapbox search, this one does not go on to a later assignment: the first value is
    // unfit, so there is no key although a fitting one follows.
    EXPECT_EQ(detail::googleMapsKeyFromScript(
                  QStringLiteral("GoogleApiKey='not-a-key'; GoogleApiKey='AIzaS2'")),
              std::nullopt);
}

TEST(LiveMapBootstrapParserTest, decodesPagesInTheirCharacterSet)
{
    EXPECT_EQ(detail::decodeByContentType("caf\xc3\xa9", "text/html; charset=UTF-8"), u"café");
    EXPECT_EQ(detail::decodeByContentType("caf\xe9", "text/html; charset=windows-1252"), u"café");
    // Without a declared character set, a byte that is not valid UTF-8 here is still read as a
    // Western single-byte letter.
    EXPECT_EQ(detail::decodeByContentType("caf\xe9", "text/html"), u"café");
    // A page that contradicts its declared character set is refused instead of being filled with
    // replacement characters. The lone byte 0xE9 is incomplete as UTF-8, and bytes above 0x7F do
    // not exist in ASCII.
    EXPECT_THROW(detail::decodeByContentType("caf\xe9", "text/html; charset=utf-8"),
                 LiveMapFormatException);
    EXPECT_THROW(detail::decodeByContentType("caf\xc3\xa9", "text/html; charset=\"us-ascii\""),
                 LiveMapFormatException);
}

// Prints the tiles as key:title:icon and then the buckets as tile/metric=label, whatever the order
// of the struct's members. No descriptors give an empty string.
std::string describe(const MapStatsDescriptors &descriptors)
{
    QStringList parts;
    for (const MapStatsTileDescriptor &tile : descriptors.tiles)
        parts.append(tile.key + u':' + tile.title + u':' + tile.icon.value_or(QStringLiteral("-")));
    for (const MapStatsBucketDescriptor &bucket : descriptors.buckets)
        parts.append(bucket.tile + u'/' + bucket.metric + u'=' + bucket.label);
    return parts.join(u" | ").toStdString();
}

TEST(MapStatsDescriptorsTest, readsKnownTilesAndTheirBuckets)
{
    // Two of these five tiles are kept. The second low_fuel is a repeat, weather is not a known
    // key, and the device_health title is blank once trimmed. engine_hours has no icon, which is
    // allowed and prints as "-".
    const QString tiles = QStringLiteral(
        "<div class=\"ac2-stat-tile\" data-tile=\"low_fuel\"><div class=\"ac2-stat-tile__head\">"
        "<i class=\"mdi mdi-fuel\"></i><span> Low \n fuel </span></div></div>"
        "<div class=\"ac2-stat-tile\" data-tile=\"low_fuel\"><div class=\"ac2-stat-tile__head\">"
        "<span>Second</span></div></div>"
        "<div class=\"ac2-stat-tile\" data-tile=\"weather\"><div class=\"ac2-stat-tile__head\">"
        "<span>Weather</span></div></div>"
        "<div class=\"ac2-stat-tile\" data-tile=\"device_health\"><div "
        "class=\"ac2-stat-tile__head\">"
        "<span> </span></div></div>"
        "<div class=\"ac2-stat-tile\" data-tile=\"engine_hours\"><div "
        "class=\"ac2-stat-tile__head\">"
        "<span>Engine hours</span></div></div>");
    // A repeated pair of tile and metric keeps its first usable label, so "Again" is dropped,
    // while the blank engine_hours label gives way to "Reporting". The "high" metric is dropped,
    // the device_health bucket goes with its tile, and the plain string at the end does not spoil
    // the rest of the list.
    const QString buckets = QStringLiteral(
        "<script id=\"map-stats-buckets\" type=\"application/json\">["
        "{\"tile\":\"low_fuel\",\"metric\":\"low\",\"label\":\" Low  fuel \"},"
        "{\"tile\":\"low_fuel\",\"metric\":\"low\",\"label\":\"Again\"},"
        "{\"tile\":\"low_fuel\",\"metric\":\"high\",\"label\":\"High\"},"
        "{\"tile\":\"device_health\",\"metric\":\"lost\",\"label\":\"Lost\"},"
        "{\"tile\":\"engine_hours\",\"metric\":\"reporting\",\"label\":\" \"},"
        "{\"tile\":\"engine_hours\",\"metric\":\"reporting\",\"label\":\"Reporting\"},"
        "\"junk\"]</script>");
    EXPECT_EQ(
        describe(webMapStatsDescriptors(
            QStringLiteral("<section id=\"map_stats_panel\">%1</section>%2").arg(tiles, buckets))),
        "low_fuel:Low fuel:mdi mdi-fuel | engine_hours:Engine hours:- | low_fuel/low=Low fuel"
        " | engine_hours/reporting=Reporting");
    // Without the panel element nothing is read, not even the buckets, whose script is still on
    // the page.
    EXPECT_EQ(
        describe(webMapStatsDescriptors(QStringLiteral("<div>%1</div>%2").arg(tiles, buckets))),
        "");
    // A bucket list that cannot be parsed costs the buckets but leaves the tiles.
    EXPECT_EQ(describe(webMapStatsDescriptors(
                  QStringLiteral("<section id=\"map_stats_panel\">%1</section>"
                                 "<script id=\"map-stats-buckets\">[{]</script>")
                      .arg(tiles))),
              "low_fuel:Low fuel:mdi mdi-fuel | engine_hours:Engine hours:-");
}

// --- The bootstrap against the demo platform ---

TEST_F(LiveMapApiTest, bootstrapReadsTheMapPageOncePerSession)
{
    const LiveMapBootstrap first = awaitTask(api->bootstrap());
    EXPECT_EQ(first.mapboxToken, DemoMapPage::kMapboxToken);
    EXPECT_EQ(first.googleMapsKey, std::nullopt);
    EXPECT_EQ(first.csrfToken, signedIn.csrfToken);
    EXPECT_FALSE(first.superuser);
    EXPECT_TRUE(first.clients.isEmpty());
    EXPECT_EQ(first.selectedClientId, std::nullopt);
    // The initializer follows the struct's member order, buckets first, although describe() prints
    // the tiles first.
    EXPECT_EQ(
        describe(MapStatsDescriptors {first.statsBuckets, first.statsTiles}),
        "fleet_status:Fleet status:mdi mdi-truck | device_health:Device health:mdi "
        "mdi-access-point | low_fuel:Low fuel:- | fleet_status/moving=Moving | "
        "fleet_status/parked=Parked | device_health/lost=Lost (72h+) | low_fuel/low=Low fuel");

    // Answered from the first load: the values are equal and the page counter stays at 1.
    EXPECT_EQ(awaitTask(api->bootstrap()), first);
    DemoMapPage &page = demo().state().feature<DemoMapPage>();
    EXPECT_EQ(page.requestCounts.value(QStringLiteral("/map/")), 1);

    // Concurrent callers share one load.
    signInAs(DemoPlatformFixture::kDemoManagerId);
    // Both calls begin before either is awaited, and the later one is awaited first, so the result
    // cannot hang on the order of waiting. The new sign-in makes the kept bootstrap unusable,
    // which is why the count goes from 1 to 2, and not to 3.
    auto a = api->bootstrap();
    auto b = api->bootstrap();
    EXPECT_EQ(awaitTask(std::move(b)).csrfToken, signedIn.csrfToken);
    EXPECT_EQ(awaitTask(std::move(a)).csrfToken, signedIn.csrfToken);
    EXPECT_EQ(page.requestCounts.value(QStringLiteral("/map/")), 2);

    // Passing true loads the page again even though this session already has a bootstrap.
    awaitTask(api->bootstrap(true));
    EXPECT_EQ(page.requestCounts.value(QStringLiteral("/map/")), 3);
}

TEST_F(LiveMapApiTest, bootstrapFallsBackToThePlatformsMapScript)
{
    DemoMapPage &page = demo().state().feature<DemoMapPage>();
    page.keysInMapScript = true;
    const LiveMapBootstrap bootstrap = awaitTask(api->bootstrap());
    EXPECT_EQ(bootstrap.mapboxToken, DemoMapPage::kMapboxToken);
    EXPECT_EQ(bootstrap.googleMapsKey, DemoMapPage::kGoogleMapsKey);
    // The script is an extra request, made once, and supplies the Google key that the plain page
    // in the test above does not have.
    EXPECT_EQ(page.requestCounts.value(DemoMapPage::kMapScriptPath), 1);
}

TEST_F(LiveMapApiTest, aDeeplyNestedMapPageIsRefusedAtOnce)
{
    // Parsing this page would take minutes; refusing it takes moments. The
    // limit only keeps a loaded machine from failing the test.
    demo().state().feature<DemoMapPage>().leadingMarkup = QStringLiteral("<div>").repeated(100'000);
    const auto failure = failureOf<LiveMapException>(api->bootstrap(), std::chrono::seconds(30));
    // ASSERT ends the test when no failure came, because the next line dereferences it.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), u"The platform did not provide its map configuration.");
}

TEST_F(LiveMapApiTest, postJsonSendsTheBootstrapsCsrfToken)
{
    // No bootstrap was asked for beforehand, so the call has to obtain the token itself before it
    // can send anything.
    awaitTask(api->postJson(kProbePath, QJsonObject {{"a", 1}}));
    ASSERT_EQ(probe().requests.size(), 1);
    EXPECT_EQ(probe().requests[0].header("x-csrftoken"), signedIn.csrfToken.toLatin1());
    // The demo platform's own check must accept the request too, beyond the header holding the
    // expected text.
    EXPECT_TRUE(DemoState::csrfMatches(probe().requests[0]));
}

TEST_F(LiveMapApiTest, aSuperuserChoosesAClientThatThePlatformConfirms)
{
    signInAs(DemoPlatformFixture::kDemoAdminId);
    const LiveMapBootstrap before = awaitTask(api->bootstrap());
    EXPECT_TRUE(before.superuser);
    EXPECT_EQ(before.clients.size(), 3);
    // value(0) gives a default client when the list is empty, so a wrong size shows up as a failed
    // comparison and not as an access out of range.
    EXPECT_EQ(before.clients.value(0), (LiveMapClient {"11", "Northwind Haulage"}));
    EXPECT_EQ(before.selectedClientId, std::nullopt);

    // Calls run in call order: the last choice stands.
    auto first = api->selectClient(QStringLiteral("12"));
    // Started before the first choice is awaited. Each task still reports its own client, 12 and
    // then 13, which shows that the two were not merged into one.
    auto second = api->selectClient(QStringLiteral("13"));
    EXPECT_EQ(awaitTask(std::move(first)).selectedClientId, QStringLiteral("12"));
    EXPECT_EQ(awaitTask(std::move(second)).selectedClientId, QStringLiteral("13"));
    // Checks the platform's own record, since the returned bootstrap alone would not prove which
    // choice arrived last.
    EXPECT_EQ(demo().state().feature<DemoFleet>().chosenClients.value(signedIn.key), u"13");
    // The choice also replaces the bootstrap kept for the session, so a later caller sees 13
    // without asking for a reload.
    EXPECT_EQ(awaitTask(api->bootstrap()).selectedClientId, QStringLiteral("13"));

    const auto unknown = failureOf<LiveMapException>(api->selectClient(QStringLiteral("99")));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->message(), u"This client is not available for Live Map.");
    EXPECT_EQ(unknown->statusCode(), 403);

    // A failure leaves the chain usable.
    EXPECT_EQ(awaitTask(api->selectClient(QStringLiteral("11"))).selectedClientId,
              QStringLiteral("11"));
    // A leading zero makes the id malformed, which is an argument error and a different exception
    // type from the unknown client above.
    EXPECT_THROW(awaitTask(api->selectClient(QStringLiteral("011"))), LiveMapArgumentException);
}

TEST_F(LiveMapApiTest, aClientChoiceThatDoesNotStickIsReported)
{
    signInAs(DemoPlatformFixture::kDemoAdminId);
    demo().state().feature<DemoMapPage>().ignoreClientChoice = true;
    // The request itself is not taken as proof. The choice counts once the platform reports the
    // same client back.
    const auto error = failureOf<LiveMapException>(api->selectClient(QStringLiteral("12")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(),
              u"The platform did not confirm your client selection. Choose a client again.");
}

TEST_F(LiveMapApiTest, aUserWhoIsNotASuperuserCannotChooseClients)
{
    const auto error = failureOf<LiveMapException>(api->selectClient(QStringLiteral("11")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"This client is not available for Live Map.");
    // The choice is refused before anything is posted, so the counter of the set-client route
    // stays at zero.
    EXPECT_EQ(demo().state().feature<DemoMapPage>().requestCounts.value(
                  QStringLiteral("/telematics/set-client/")),
              0);
}

TEST_F(LiveMapApiTest, aSessionChangeDuringTheChoiceEndsIt)
{
    signInAs(DemoPlatformFixture::kDemoAdminId);
    awaitTask(api->bootstrap());
    // The same account signs in again, so the account and its clients match and the session key is
    // what differs.
    const DemoState::Session other = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    // Swaps the key behind the API after its bootstrap was loaded, which leaves that bootstrap
    // belonging to the earlier session.
    session->value = other.key;
    const auto error = failureOf<LiveMapException>(api->selectClient(QStringLiteral("12")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Your session changed. Reopen Live Map.");
    EXPECT_TRUE(error->sessionExpired());
}

} // namespace
