/*
 * Checks LiveMapApi from two sides. The first tests call its rules for URLs, redirects, client
 * scopes and reply bodies directly, with a fixed session and no server. The rest send requests to
 * a demo platform, where a test sets the probe's reply, delay or onRequest hook, runs a call
 * through awaitTask or failureOf, and then reads the recorded requests. Those tests also share the
 * session box that the api reads from, so a hook can change the account or close the api while a
 * call is under way. Set the probe up before starting the call, since the hook and the reply take
 * effect during it.
 */
#include "tests/app/platform_data/live_map_api_test_support.h"

#include <QTcpServer>

namespace {

// The tests that use this origin only call rule functions, so nothing is ever sent to it.
const QUrl kFrameOrigin(QStringLiteral("https://fleet.example"));

// The caller gets no handle on the box, so the value stays as given for the life of the reader.
// Tests that need to change the session use the fixture's own box instead.
SessionReader fixedSession(QString value)
{
    auto box = std::make_shared<SessionBox>();
    box->value = std::move(value);
    return readerOf(box);
}

// The 400 is the same for every body, including the one that decodeJson accepts below, so
// serverError and decodeJson are held to judging the body and not the status.
LiveMapResponse responseWithBody(QByteArray body)
{
    return LiveMapResponse {400, {}, std::move(body)};
}

// --- Rules that need no platform ---

TEST(LiveMapApiRulesTest, acceptsOnlyHttpsOriginsAndKeepsTheirRoot)
{
    // Each entry breaks a different part of the rule: a plain http scheme, user info before the
    // host, an empty host, two foreign schemes, and no scheme at all, which QUrl reads as a
    // relative path.
    for (const char *bad : {"http://fleet.example", "https://user@fleet.example", "https:///map/",
                            "ftp://fleet.example", "wss://fleet.example", "fleet.example"}) {
        try {
            LiveMapApi api(QUrl(QString::fromUtf8(bad)), fixedSession(QStringLiteral("s")));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const LiveMapArgumentException &error) {
            EXPECT_EQ(error.name(), u"origin") << bad;
            EXPECT_EQ(error.message(), u"Invalid platform origin") << bad;
        }
    }
    const LiveMapApi api(QUrl(QStringLiteral("https://fleet.example:8443/app/?x=1#top")),
                         fixedSession(QStringLiteral("s")));
    EXPECT_EQ(api.origin(), QUrl(QStringLiteral("https://fleet.example:8443/")));
}

TEST(LiveMapApiRulesTest, urlsStayOnTheOrigin)
{
    const LiveMapApi api(kFrameOrigin, fixedSession(QStringLiteral("s")));
    // Scheme, host, port and user info must all match the origin. The second entry has no scheme
    // and would take https from the origin, yet it still names another host; port 444 differs from
    // the implied 443.
    for (const char *bad :
         {"https://evil.example/map/", "//evil.example/map/", "http://fleet.example/",
          "https://fleet.example:444/", "https://user@fleet.example/", "wss://fleet.example/"}) {
        try {
            api.url(QString::fromUtf8(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const LiveMapArgumentException &error) {
            EXPECT_EQ(error.name(), u"path");
            EXPECT_EQ(error.message(), u"Must remain on platform origin");
        }
    }
    // A path without a leading slash resolves against the root, and its own query survives when no
    // query argument is passed.
    EXPECT_EQ(api.url(QStringLiteral("map-view/x/?a=1")).toString(),
              u"https://fleet.example/map-view/x/?a=1");
    // 443 is the default port for https, so writing it out still means the same origin.
    EXPECT_EQ(api.url(QStringLiteral("https://fleet.example:443/a/")).path(), u"/a/");
    // A query argument replaces the query in the path, so old=1 disappears instead of being
    // merged. The space becomes %20, and a literal plus becomes %2B because form decoding would
    // otherwise turn it into a space; é is escaped as its two UTF-8 bytes, C3 A9.
    const QUrl replaced = api.url(QStringLiteral("/a/?old=1"),
                                  LiveMapQuery {{QStringLiteral("q"), QStringLiteral("c d+&=é")}});
    EXPECT_EQ(replaced.query(QUrl::FullyEncoded), u"q=c%20d%2B%26%3D%C3%A9");
}

// One redirect target with the answer expected from each of the three classifiers. All three are
// asked about every target, so a row also proves that the other two do not claim it.
struct LocationCase
{
    const char *location; // nullptr: no Location header
    bool login;
    bool map;
    bool denial;
};

class LocationRuleTest : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(LocationRuleTest, classifiesRedirectTargets)
{
    const LiveMapApi api(kFrameOrigin, fixedSession(QStringLiteral("s")));
    const LocationCase &c = GetParam();
    // A null pointer has to become a missing header, which is a different input from a header with
    // an empty value.
    const auto location = c.location ? std::optional(QByteArray(c.location)) : std::nullopt;
    EXPECT_EQ(api.isLoginRedirect(location), c.login);
    EXPECT_EQ(api.isMapRedirect(location), c.map);
    EXPECT_EQ(api.isImmobilisationDenial(location), c.denial);
}

// The rules differ in what may follow the path. Login accepts a query, the map target refuses both
// query and fragment, and the root accepts a fragment but no query. "/loginx/" shows that a mere
// prefix does not count, and "map/" that relative targets are resolved first.
INSTANTIATE_TEST_SUITE_P(
    Locations, LocationRuleTest,
    ::testing::Values(
        LocationCase {"/login/?next=/map/", true, false, false},
        LocationCase {"/login", true, false, false},
        LocationCase {"https://fleet.example/login/", true, false, false},
        LocationCase {"/loginx/", false, false, false},
        LocationCase {"https://evil.example/login/", false, false, false},
        LocationCase {"/map/", false, true, false}, LocationCase {"map/", false, true, false},
        LocationCase {"/map/?client=1", false, false, false},
        LocationCase {"/map/#list", false, false, false}, LocationCase {"/", false, false, true},
        LocationCase {"/#top", false, false, true}, LocationCase {"/?next=x", false, false, false},
        LocationCase {"https://evil.example/", false, false, false},
        LocationCase {nullptr, false, false, false}));

TEST(LiveMapApiRulesTest, retryAfterIsAWholeNumberOfSecondsUpToAnHour)
{
    // Only plain digits from 1 to 3600 pass. "0120" would be in range as a number but is refused
    // for its leading zero, and signs, spaces, exponents and the HTTP date form give no value
    // rather than a guess.
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"120", 120},
        {"1", 1},
        {"3600", 3600},
        {"0", std::nullopt},
        {"3601", std::nullopt},
        {"0120", std::nullopt},
        {"1e2", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"12345", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(LiveMapApi::boundedRetryAfter(QByteArray(value)), expected) << value;
    EXPECT_EQ(LiveMapApi::boundedRetryAfter(std::nullopt), std::nullopt);
}

TEST(LiveMapApiRulesTest, serverErrorIsShortCleanText)
{
    // The longest text that still passes: 300 characters come back whole, while 301 give no text
    // at all instead of a shortened one.
    const QString limit(300, u'x');
    // The escapes sit in raw strings, so the JSON parser decodes them, not C++. Each run of
    // whitespace and control characters then becomes one space and the ends are trimmed:
    // "Asset\n\tlocked " gives "Asset locked". Text that is blank after this, a value that is no
    // string, and bytes that are not UTF-8 give nothing. The last row has a short error, but its
    // body of over 8200 bytes is refused as a whole.
    const std::pair<QByteArray, std::optional<QString>> cases[] = {
        {R"({"error":"Asset\n\tlocked "})", QStringLiteral("Asset locked")},
        {R"({"error":"a\u0085\u0001b"})", QStringLiteral("a b")},
        {R"({"error":")" + limit.toUtf8() + R"("})", limit},
        {R"({"error":")" + limit.toUtf8() + R"(y"})", std::nullopt},
        {R"({"error":" \n "})", std::nullopt},
        {R"({"error":7})", std::nullopt},
        {R"(["error"])", std::nullopt},
        {"not json", std::nullopt},
        {"{\"error\":\"\xff\"}", std::nullopt},
        {R"({"error":"big","pad":")" + QByteArray(8200, 'p') + R"("})", std::nullopt},
    };
    for (const auto &[body, expected] : cases)
        EXPECT_EQ(LiveMapApi::serverError(responseWithBody(body)), expected)
            << body.left(40).data();
}

TEST(LiveMapApiRulesTest, decodesOnlyJsonObjects)
{
    EXPECT_EQ(LiveMapApi::decodeJson(responseWithBody(R"({"a":1})"))["a"].toInt(), 1);
    // An array, a broken UTF-8 sequence, a cut-off object and an empty body must all end in the
    // same message, so callers need to handle only one kind of failure here.
    for (const QByteArray &body :
         {QByteArray("[1]"), QByteArray("{\"a\":\"\xc3\"}"), QByteArray("{"), QByteArray()}) {
        try {
            LiveMapApi::decodeJson(responseWithBody(body));
            ADD_FAILURE() << body.data();
        } catch (const LiveMapException &error) {
            EXPECT_EQ(error.message(), u"The platform returned unexpected map data.");
        }
    }
    // The no-break space counts as whitespace too, so the tab, the no-break space and the plain
    // space between the words shrink to one space.
    EXPECT_EQ(LiveMapApi::htmlText(QStringLiteral("\n  Northwind\t\u00a0 Haulage ")),
              u"Northwind Haulage");
}

// Three things decide the header: the path, the scope set on the api, and a scope carried by the
// context, which wins over the api's own.
TEST(LiveMapApiRulesTest, clientHeadersFollowTheScopeInForce)
{
    LiveMapApi api(kFrameOrigin, fixedSession(QStringLiteral("s")));
    // The second api never gets a scope of its own, so any client it reported could only have
    // leaked in from the first.
    LiveMapApi other(kFrameOrigin, fixedSession(QStringLiteral("s")));
    const LiveMapContext none;
    api.setMapClientScope(QStringLiteral("7"));
    EXPECT_EQ(api.requestMapClient(kScopedPath, none), QStringLiteral("7"));
    EXPECT_EQ(api.requestMapClient(QStringLiteral("/map-view/native-prestart/12/photos/3/"), none),
              QStringLiteral("7"));
    EXPECT_EQ(api.requestMapClient(QStringLiteral("/map-view/native-prestart/12/signature/"), none),
              QStringLiteral("7"));
    EXPECT_EQ(api.requestMapClient(QStringLiteral("/map-view/native-dashcam/media/5/"), none),
              QStringLiteral("7"));
    // Ids inside a path must be positive and have no leading zero, so 012 and 0 turn otherwise
    // scoped paths into unscoped ones.
    for (const char *unscoped : {"/map-view/native-prestart/012/signature/", "/map-view/trips/?a=1",
                                 "/map-view/native-asset/", "/map-view/native-dashcam/media/0/"})
        EXPECT_EQ(api.requestMapClient(QString::fromUtf8(unscoped), none), std::nullopt)
            << unscoped;

    // A context can name a client or explicitly clear it. Clearing differs from saying nothing:
    // with the api's scope at 7, the empty context gives 7, the cleared one gives no client, and
    // this one gives 9.
    const LiveMapContext nine = api.mapClientContext(QStringLiteral("9"));
    const LiveMapContext cleared = api.mapClientContext(std::nullopt);
    EXPECT_EQ(api.requestMapClient(kScopedPath, nine), QStringLiteral("9"));
    EXPECT_EQ(api.requestMapClient(kScopedPath, cleared), std::nullopt);
    // Another api's scope in the same context changes nothing here.
    EXPECT_EQ(api.requestMapClient(kScopedPath, other.mapClientContext(QStringLiteral("4"))),
              QStringLiteral("7"));
    EXPECT_EQ(other.requestMapClient(kScopedPath, nine), std::nullopt);

    // The mode wins over the api's scope of 7, but a client named in the context wins over the
    // mode. The path must support the header as well, which is why kScopedPath does not get it.
    api.setAllClientsMode(true);
    EXPECT_TRUE(api.usesAllClientsHeader(kScopedAllClientsPath, none));
    EXPECT_TRUE(api.usesAllClientsHeader(kAllClientsOnlyPath, cleared));
    EXPECT_FALSE(api.usesAllClientsHeader(kScopedAllClientsPath, nine));
    EXPECT_FALSE(api.usesAllClientsHeader(kScopedPath, none));

    for (const char *bad : {"012", "0", "", "7a", "-7"}) {
        EXPECT_THROW(api.setMapClientScope(QString::fromUtf8(bad)), LiveMapArgumentException)
            << bad;
        EXPECT_THROW(api.mapClientContext(QString::fromUtf8(bad)), LiveMapArgumentException) << bad;
    }
    // A refused id leaves the earlier scope in force, since the check comes before any change.
    EXPECT_EQ(api.mapClientScope(), QStringLiteral("7"));
}

// --- The frame against the demo platform ---

TEST_F(LiveMapApiTest, requestsCarryTheSessionAndTheFramesHeaders)
{
    awaitTask(
        api->getJson(kProbePath, LiveMapQuery {{QStringLiteral("a"), QStringLiteral("1 2")}}));
    // This has to stop the test on failure, because takeFirst needs a non-empty list. Taking each
    // request out also leaves the next one at the front for the checks that follow.
    ASSERT_EQ(probe().requests.size(), 1);
    const DemoRequest get = probe().requests.takeFirst();
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.queryValue(QStringLiteral("a")), QStringLiteral("1 2"));
    EXPECT_EQ(get.header("accept"), "application/json");
    EXPECT_EQ(get.header("cookie"), "sessionid=" + signedIn.key.toLatin1());
    EXPECT_EQ(get.header("referer"), demo().origin().resolved(QUrl("/map/")).toEncoded());
    EXPECT_FALSE(get.hasHeader("x-csrftoken"));
    EXPECT_FALSE(get.hasHeader("x-corvessen-map-client"));

    awaitTask(
        api->postJsonWithCsrf(kProbePath, QJsonObject {{"asset_id", "5"}}, signedIn.csrfToken));
    const DemoRequest post = probe().requests.takeFirst();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.contentType(), "application/json");
    EXPECT_EQ(post.json()->object(), QJsonObject({{"asset_id", "5"}}));
    EXPECT_TRUE(DemoState::csrfMatches(post));
    EXPECT_EQ(post.cookie(QStringLiteral("sessionid")), signedIn.key);

    probe().reply = DemoResponse::html(QStringLiteral("<p>saved</p>"));
    // The first query list travels in the form body and the second in the URL. The ampersand in
    // the note must be escaped in the body, or the form would split at it and the note would come
    // back as "a".
    const QString page = awaitTask(api->postHtmlFormWithSession(
        kProbePath, signedIn.csrfToken, signedIn.key,
        LiveMapQuery {{QStringLiteral("note"), QStringLiteral("a&b c")}},
        LiveMapQuery {{QStringLiteral("asset"), QStringLiteral("5")}}));
    EXPECT_EQ(page, u"<p>saved</p>");
    const DemoRequest form = probe().requests.takeFirst();
    EXPECT_EQ(form.header("accept"), "text/html, application/javascript");
    EXPECT_EQ(form.formValue(QStringLiteral("note")), QStringLiteral("a&b c"));
    EXPECT_EQ(form.queryValue(QStringLiteral("asset")), QStringLiteral("5"));
    EXPECT_TRUE(DemoState::csrfMatches(form));
}

TEST_F(LiveMapApiTest, clientScopedPathsCarryTheClientOrTheAllClientsHeader)
{
    api->setMapClientScope(QStringLiteral("11"));
    awaitTask(api->getJson(kScopedPath));
    awaitTask(api->getJson(kProbePath));
    // The callback must pass its context on to getJson. Without it the request would fall back to
    // the api's scope and carry 11, as the first request does.
    awaitTask(api->withMapClient(std::nullopt, [this](LiveMapContext context) {
        return api->getJson(kScopedPath, std::nullopt, context);
    }));
    ASSERT_EQ(probe().requests.size(), 3);
    EXPECT_EQ(probe().requests[0].header("x-corvessen-map-client"), "11");
    EXPECT_FALSE(probe().requests[1].hasHeader("x-corvessen-map-client"));
    EXPECT_FALSE(probe().requests[2].hasHeader("x-corvessen-map-client"));

    api->setAllClientsMode(true);
    // The request goes out with the all-clients header, but the reply does not confirm that scope,
    // so its data is refused. Otherwise a platform that ignores the header could pass off a
    // narrower answer as all clients.
    const auto unconfirmed = failureOf<LiveMapException>(
        api->withMapClient(std::nullopt, [this](LiveMapContext context) {
            return api->getJson(kScopedAllClientsPath, std::nullopt, context);
        }));
    ASSERT_TRUE(unconfirmed);
    EXPECT_EQ(unconfirmed->message(),
              u"All assets across clients needs the latest platform update.");
    // The HTTP exchange itself succeeded, so the failure carries no status code.
    EXPECT_EQ(unconfirmed->statusCode(), std::nullopt);
    EXPECT_EQ(probe().requests.last().header("x-corvessen-express"), "1");
    EXPECT_FALSE(probe().requests.last().hasHeader("x-corvessen-map-client"));

    // Once the reply confirms the scope, the same path succeeds, even though the api's own scope
    // is still 11.
    probe().reply.setHeader("X-Corvessen-Express-Scope", "all");
    EXPECT_TRUE(awaitTask(api->getJson(kScopedAllClientsPath))["ok"].toBool());
}

// One reply from the platform, the request that draws it, and the outcome expected. The name
// becomes part of the test's name, so it must be unique and hold only characters that GoogleTest
// accepts.
struct StatusCase
{
    const char *name;
    int status;
    const char *location;
    QByteArray body;
    LiveMapRequestOptions options;
    const char *method;
    QString path;
    // nullptr: the reply comes back to the caller.
    const char *message;
    // This and the server error are compared only when a message is expected; rows whose reply
    // comes back to the caller ignore both.
    bool sessionExpired;
    std::optional<QString> serverError;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class StatusClassificationTest : public LiveMapApiTest,
                                 public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(StatusClassificationTest, classifiesTheReply)
{
    const StatusCase &c = GetParam();
    // An empty body would parse to a null document, so it is sent as an empty object instead. The
    // reply must be in place before the request below is started.
    probe().reply
        = DemoResponse::json(QJsonDocument::fromJson(c.body.isEmpty() ? "{}" : c.body), c.status);
    if (c.location)
        probe().reply.setHeader("Location", c.location);
    QCoro::Task<LiveMapResponse> request = api->request(c.method, c.path, c.options);
    if (!c.message) {
        EXPECT_EQ(awaitTask(std::move(request)).status, c.status);
        return;
    }
    const auto error = failureOf<LiveMapException>(std::move(request));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), QString::fromUtf8(c.message));
    EXPECT_EQ(error->statusCode(), c.status);
    EXPECT_EQ(error->sessionExpired(), c.sessionExpired);
    // A reply that arrived, whatever its status, shows that the platform was reached.
    EXPECT_FALSE(error->offline());
    EXPECT_EQ(error->serverError(), c.serverError);
}

const char *const kNotLoaded302 = "Could not load map data (HTTP 302).";

// Many rows come in pairs that differ in one condition. A 302 to /map/ fails by default and is
// returned with allowClientSelectionRedirect; with allowImmobilisationDenial a redirect to "/#x"
// is returned but one to "/?x=1" is not; the 409 option works for POST and not for GET. An empty
// pair of braces in the last place means that no server error is expected.
INSTANTIATE_TEST_SUITE_P(
    Replies, StatusClassificationTest,
    ::testing::Values(
        StatusCase {"ok", 204, nullptr, {}, {}, "GET", kProbePath, nullptr, false, {}},
        StatusCase {"unauthorized",
                    401,
                    nullptr,
                    {},
                    {},
                    "GET",
                    kProbePath,
                    "Your session has expired. Sign in again.",
                    true,
                    {}},
        StatusCase {"loginRedirect",
                    302,
                    "/login/?next=/map/",
                    {},
                    {},
                    "GET",
                    kProbePath,
                    "Your session has expired. Sign in again.",
                    true,
                    {}},
        StatusCase {"foreignLogin",
                    302,
                    "https://evil.example/login/",
                    {},
                    {},
                    "GET",
                    kProbePath,
                    kNotLoaded302,
                    false,
                    {}},
        StatusCase {"mapRedirectRefused",
                    302,
                    "/map/",
                    {},
                    {},
                    "POST",
                    kProbePath,
                    kNotLoaded302,
                    false,
                    {}},
        StatusCase {"mapRedirectAllowed",
                    302,
                    "/map/",
                    {},
                    {.allowClientSelectionRedirect = true},
                    "POST",
                    kProbePath,
                    nullptr,
                    false,
                    {}},
        StatusCase {"forbidden",
                    403,
                    nullptr,
                    R"({"error":"Not your asset"})",
                    {},
                    "GET",
                    kProbePath,
                    "This map request was not permitted. Refresh and try again.",
                    false,
                    QStringLiteral("Not your asset")},
        StatusCase {"denialAllowed",
                    403,
                    nullptr,
                    {},
                    {.allowImmobilisationDenial = true},
                    "GET",
                    kProbePath,
                    nullptr,
                    false,
                    {}},
        StatusCase {"homeRedirectAllowed",
                    302,
                    "/#x",
                    {},
                    {.allowImmobilisationDenial = true},
                    "GET",
                    kProbePath,
                    nullptr,
                    false,
                    {}},
        StatusCase {"homeRedirectWithQuery",
                    302,
                    "/?x=1",
                    {},
                    {.allowImmobilisationDenial = true},
                    "GET",
                    kProbePath,
                    kNotLoaded302,
                    false,
                    {}},
        StatusCase {"dashcamConflict",
                    409,
                    nullptr,
                    {},
                    {.allowDashcamRequestConflict = true},
                    "POST",
                    kDashcamRequestPath,
                    nullptr,
                    false,
                    {}},
        StatusCase {"dashcamConflictOnGet",
                    409,
                    nullptr,
                    {},
                    {.allowDashcamRequestConflict = true},
                    "GET",
                    kDashcamRequestPath,
                    "Could not load map data (HTTP 409).",
                    false,
                    {}},
        StatusCase {"serverError",
                    500,
                    nullptr,
                    R"({"error":"Database\nbusy"})",
                    {},
                    "GET",
                    kProbePath,
                    "Could not load map data (HTTP 500).",
                    false,
                    QStringLiteral("Database busy")}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

TEST_F(LiveMapApiTest, tooManyRequestsCarriesRetryAfter)
{
    probe().reply = DemoResponse::error(429);
    probe().reply.setHeader("Retry-After", "120");
    auto error = failureOf<LiveMapException>(api->getJson(kProbePath));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Could not load map data (HTTP 429).");
    EXPECT_EQ(error->statusCode(), 429);
    EXPECT_EQ(error->retryAfterSeconds(), 120);

    // The reply is still a 429 and only the header changes. A date there gives no number of
    // seconds, but the failure itself must still be raised.
    probe().reply.setHeader("Retry-After", DemoResponse::httpDate(QDateTime::currentDateTimeUtc()));
    error = failureOf<LiveMapException>(api->getJson(kProbePath));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->retryAfterSeconds(), std::nullopt);
}

TEST_F(LiveMapApiTest, aReplyForAnAccountThatChangedMeanwhileIsDropped)
{
    const DemoState::Session other = demo().signIn(DemoPlatformFixture::kDemoAdminId);
    // The hook runs once the platform has the request, so the session changes between sending and
    // the reply. The api must therefore compare the session again after the reply, not only before
    // sending.
    probe().onRequest = [this, other](const DemoRequest &) { session->value = other.key; };
    const auto error = failureOf<LiveMapException>(api->getJson(kProbePath));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Your account changed. Reopen this history tab.");
    EXPECT_FALSE(error->sessionExpired());
    EXPECT_EQ(error->statusCode(), std::nullopt);
    // A count of one shows that the request is not repeated under the new account.
    EXPECT_EQ(probe().requests.size(), 1);

    // A pinned session that is no longer current is refused before sending.
    const auto pinned
        = failureOf<LiveMapException>(api->getJsonWithSession(kProbePath, signedIn.key));
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->message(), u"Your account changed. Reopen this history tab.");
    // The box now holds the other key, so the pinned one no longer matches, and the unchanged
    // count proves that nothing was sent.
    EXPECT_EQ(probe().requests.size(), 1);
}

TEST_F(LiveMapApiTest, missingOrMalformedSessionsFailBeforeSending)
{
    // A missing or empty session counts as expired, so the user is asked to sign in. A malformed
    // one does not: a semicolon would begin another cookie, and a line break another header.
    const std::pair<std::optional<QString>, const char *> cases[] = {
        {std::nullopt, "Sign in again to open Live Map."},
        {QString(), "Sign in again to open Live Map."},
        {QStringLiteral("abc;csrftoken=x"), "Invalid map session."},
        {QStringLiteral("abc\r\nX-Evil: 1"), "Invalid map session."},
    };
    for (const auto &[value, message] : cases) {
        session->value = value;
        const auto error = failureOf<LiveMapException>(api->getJson(kProbePath));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), QString::fromUtf8(message));
        EXPECT_EQ(error->sessionExpired(), !value || value->isEmpty());
    }
    EXPECT_TRUE(probe().requests.isEmpty());
}

TEST_F(LiveMapApiTest, aBadCsrfTokenIsRefusedWithoutARequest)
{
    // Two tokens have a wrong length, one above and one below 32; the third has 32 characters but
    // of a kind that is not allowed.
    for (const QString &token : {QString(33, u'a'), QString(31, u'a'), QString(32, u'-')}) {
        const auto error = failureOf<LiveMapArgumentException>(
            api->postJsonWithCsrf(kProbePath, QJsonObject(), token));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), u"Invalid native CSRF token.");
    }
    EXPECT_TRUE(probe().requests.isEmpty());
    // A token of 64 characters is accepted, and the single request counted afterwards is this one.
    awaitTask(api->postJsonWithCsrf(kProbePath, QJsonObject(), QString(64, u'7')));
    EXPECT_EQ(probe().requests.size(), 1);
}

TEST_F(LiveMapApiTest, anAbortTriggerCancelsRequestsOnTheWireAndBeforeThem)
{
    // The long delay keeps the reply from arriving before the abort, which fires as soon as the
    // platform sees the request.
    probe().delay = std::chrono::seconds(3);
    auto trigger = std::make_shared<LiveMapAbortTrigger>();
    probe().onRequest = [trigger](const DemoRequest &) { trigger->abort(); };
    // The lambda is itself a coroutine, and its captured this lives in the lambda object, not in
    // the coroutine frame. That object must outlive the task; written inside the failureOf call,
    // it lasts for the whole expression.
    auto error = failureOf<LiveMapException>(LiveMapApi::withAbortTrigger(
        trigger, [this](LiveMapContext context) -> QCoro::Task<QJsonObject> {
            co_await api->verifySession();
            co_return co_await api->getJson(kProbePath, std::nullopt, context);
        }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Map request cancelled.");
    EXPECT_TRUE(error->cancelled());
    EXPECT_FALSE(error->offline());

    // A trigger stays aborted once fired. A later request with the same trigger is cancelled
    // before it is sent, so the count stays at one.
    error = failureOf<LiveMapException>(
        api->getJson(kProbePath, std::nullopt, LiveMapContext().withAbortTrigger(trigger)));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->cancelled());
    EXPECT_EQ(probe().requests.size(), 1);
}

TEST_F(LiveMapApiTest, aSlowReplyTimesOut)
{
    // The limit of 200 ms is a tenth of the reply's delay, so the timeout comes first by a wide
    // margin. Unlike a cancelled request, a timed-out one counts as offline.
    api->setTimeouts({.head = std::chrono::milliseconds(200)});
    probe().delay = std::chrono::seconds(2);
    const auto error = failureOf<LiveMapException>(api->getJson(kProbePath));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Map request timed out. Try again.");
    EXPECT_TRUE(error->offline());
}

// Each request has its cap: a reply that declares more, or sends more as it
// streams (without declaring its length), is stopped there.
TEST_F(LiveMapApiTest, aReplyOverItsCapIsRefused)
{
    Router &router = demo().platform().router();
    // Builds a reply sent in pieces 20 ms apart, with a declared length or none. The route
    // handlers copy this lambda because they run later, when a request comes in.
    const auto streamed = [](QList<QByteArray> pieces, std::optional<qint64> declared) {
        DemoResponse response = DemoResponse::json(QJsonObject());
        response.stream
            = DemoBodyStream {std::move(pieces), std::chrono::milliseconds(20), declared};
        return response;
    };
    // Only 10 bytes would be sent, so the refusal can come only from the declared length: 101 is
    // over the cap of 100.
    router.add("GET", QStringLiteral("/test/frame/declared-large/"),
               [streamed](const DemoRequest &) { return streamed({QByteArray(10, ' ')}, 101); });
    // Six pieces of 30 bytes make 180 with no declared length, so the api has to count as it
    // reads. The fourth piece brings the total to 120 and passes the cap of 100.
    router.add("GET", QStringLiteral("/test/frame/growing/"), [streamed](const DemoRequest &) {
        return streamed(QList<QByteArray>(6, QByteArray(30, ' ')), std::nullopt);
    });

    for (const char *path : {"/test/frame/declared-large/", "/test/frame/growing/"}) {
        // Built anew for each path, because the request call moves the options away.
        LiveMapRequestOptions capped;
        capped.maxBytes = 100;
        const auto error = failureOf<LiveMapException>(
            api->request("GET", QString::fromLatin1(path), std::move(capped)));
        ASSERT_TRUE(error) << path;
        EXPECT_EQ(error->message(), u"The platform sent more data than this app accepts.");
        EXPECT_FALSE(error->offline());
    }
    // The cap is inclusive: a reply of exactly 180 bytes passes a cap of 180.
    LiveMapRequestOptions fits;
    fits.maxBytes = 180;
    EXPECT_EQ(
        awaitTask(api->request("GET", QStringLiteral("/test/frame/growing/"), std::move(fits)))
            .body.size(),
        180);
}

TEST_F(LiveMapApiTest, anUnreachablePlatformIsOffline)
{
    // Listening makes the system pick a free port, and closing leaves nobody there to answer. The
    // port must be read before the close, since a server that is not listening reports 0.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    QUrl origin = demo().origin();
    origin.setPort(closed.serverPort());
    closed.close();
    // It reads the fixture's valid session, so the failure comes from the connection and not from
    // a missing sign-in.
    LiveMapApi unreachable(origin, readerOf(session));
    const auto error = failureOf<LiveMapException>(unreachable.getJson(kProbePath));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"No connection. Live Map needs internet.");
    EXPECT_TRUE(error->offline());
}

TEST_F(LiveMapApiTest, closingEndsEveryOperation)
{
    // Waiting for its session read.
    session->onRead = [this] { api->close(); };
    EXPECT_TRUE(failureOf<LiveMapStateException>(api->getJson(kProbePath)));
    // The next api reads the same box, so a hook left in place would close that one too during its
    // first read.
    session->onRead = {};

    // A closed api does not open again, so the next case needs a new one.
    api = std::make_unique<LiveMapApi>(demo().origin(), readerOf(session));
    probe().delay = std::chrono::seconds(3);
    probe().onRequest = [this](const DemoRequest &) { api->close(); };
    // A request cut off on the wire fails as an offline LiveMapException, whereas a call that
    // finds the api closed gets a LiveMapStateException.
    const auto cut = failureOf<LiveMapException>(api->getJson(kProbePath));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->offline());

    // The hook has already closed this api, so this also shows that a second close is accepted.
    api->close();
    const auto closed = failureOf<LiveMapStateException>(api->verifySession());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->message(), u"Live map API is closed.");
}

TEST_F(LiveMapApiTest, destroyingTheApiMidRequestFailsTheRequest)
{
    probe().delay = std::chrono::milliseconds(300);
    // The api is destroyed while its own request is waiting for the delayed reply. The task must
    // still finish, with an exception, and must not touch the api after it resumes.
    probe().onRequest = [this](const DemoRequest &) { api.reset(); };
    EXPECT_TRUE(failureOf<LiveMapException>(api->getJson(kProbePath)));
}

} // namespace
