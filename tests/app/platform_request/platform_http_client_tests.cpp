// The request frame of the platform clients: what a request carries, what
// comes back whatever its status, and how size, time and dispose() end it.
#include "app/platform_request/platform_http_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_warning_recorder.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using Kind = PlatformRequestException::Kind;
using namespace std::chrono_literals;

// The value is a parameter, so the coroutine's frame holds its own copy and the caller's temporary
// may go.
QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
{
    co_return value;
}

// The declared length is independent of the pieces: it may promise more than is sent, and nullopt
// announces no length at all.
DemoResponse streamed(QList<QByteArray> pieces, std::chrono::milliseconds pause,
                      std::optional<qint64> declared)
{
    DemoResponse response;
    response.setHeader("Content-Type", "text/plain");
    response.stream = DemoBodyStream {std::move(pieces), pause, declared};
    return response;
}

class PlatformHttpClientTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the routes below are added to its running platform.
        DemoPlatformTest::SetUp();
        Router &router = demo().platform().router();
        // Sends back the headers as the platform received them, so tests check the request itself
        // and not what the client meant to send.
        router.add("GET", QStringLiteral("/test/client/echo/"), [](const DemoRequest &request) {
            return DemoResponse::json(QJsonObject {
                {QStringLiteral("cookie"), QString::fromLatin1(request.header("cookie"))},
                {QStringLiteral("accept"), QString::fromLatin1(request.header("accept"))},
                {QStringLiteral("cache"), QString::fromLatin1(request.header("cache-control"))},
                {QStringLiteral("extra"), QString::fromLatin1(request.header("x-extra"))},
            });
        });
        // A relative target and two separate cookies, one for each thing the redirect test reads.
        router.add("GET", QStringLiteral("/test/client/moved/"), [](const DemoRequest &) {
            DemoResponse moved = DemoResponse::redirect(QStringLiteral("../echo/?a=1"));
            moved.setCookie("sessionid", "rotated1");
            moved.setCookie("csrftoken", "token1");
            return moved;
        });
        // A "-" stands for a field that never arrived, which an empty text could not tell apart
        // from an empty value.
        router.add("POST", QStringLiteral("/test/client/form/"), [](const DemoRequest &request) {
            return DemoResponse::json(QJsonObject {
                {QStringLiteral("type"), QString::fromLatin1(request.header("content-type"))},
                {QStringLiteral("cookie"), QString::fromLatin1(request.header("cookie"))},
                {QStringLiteral("name"), request.formValue(QStringLiteral("name")).value_or("-")},
                {QStringLiteral("odd"), request.formValue(QStringLiteral("a&b=")).value_or("-")},
                {QStringLiteral("body"), QString::fromUtf8(request.body)},
            });
        });
        // Sends 10 bytes but declares 101, one more than the cap of 100 used with it, so the
        // declared length alone has to end the request.
        router.add("GET", QStringLiteral("/test/client/declared-large/"),
                   [](const DemoRequest &) { return streamed({QByteArray(10, 'x')}, 0ms, 101); });
        // Six pieces of 30 bytes make 180, with no length announced. A cap of 100 is passed only
        // at the fourth piece, 120 bytes in, so the client has to count as it reads.
        router.add("GET", QStringLiteral("/test/client/growing/"), [](const DemoRequest &) {
            return streamed(QList<QByteArray>(6, QByteArray(30, 'x')), 20ms, std::nullopt);
        });
        // The default cap's size, and a byte more, streamed without a length.
        router.add("GET", QStringLiteral("/test/client/at-default-cap/"), [](const DemoRequest &) {
            return streamed({QByteArray(PlatformGet::kDefaultMaxBytes, 'x')}, 0ms, std::nullopt);
        });
        router.add("GET", QStringLiteral("/test/client/over-default-cap/"),
                   [](const DemoRequest &) {
                       return streamed({QByteArray(PlatformGet::kDefaultMaxBytes, 'x'), "x"}, 0ms,
                                       std::nullopt);
                   });
        // 20 bytes in five pieces with 250 ms pauses: about a second in all, while no single wait
        // is long.
        router.add("GET", QStringLiteral("/test/client/trickle/"), [](const DemoRequest &) {
            return streamed(QList<QByteArray>(5, QByteArray(4, 'x')), 250ms, 20);
        });
    }

    // A reply ended twice (cut by us after Qt already failed it) shows only
    // as a warning.
    void TearDown() override { EXPECT_EQ(warnings.warnings(), QStringList()); }

    // Declared before the client, so it is destroyed after it.
    QtWarningRecorder warnings;

    // Built with the fixture, before SetUp() runs, so demo() must be usable by then. The callback
    // answers "abc", unlike the sessions passed to get(), so a test can tell which of the two a
    // cookie came from.
    PlatformHttpClient client {demo().origin(), [] { return sessionValue(QStringLiteral("abc")); }};

    // Overwrites the url of the request it is given, so callers set only the other members. The
    // session is always "session-1".
    PlatformReply get(const char *path, PlatformGet get = {})
    {
        get.url = client.resolve(QString::fromLatin1(path));
        return awaitTask(client.get(get, QStringLiteral("session-1")), 20s);
    }

    // No value means that the request finished. Exceptions of other types pass through and fail
    // the test.
    std::optional<Kind> failureOf(const char *path, PlatformGet request)
    {
        try {
            get(path, std::move(request));
        } catch (const PlatformRequestException &error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(PlatformHttpClientTest, ARequestCarriesOnlyTheSessionCookieAndItsOwnHeaders)
{
    PlatformGet request;
    request.accept = "application/json";
    request.headers = {{"X-Extra", "yes"}};
    const PlatformReply reply = get("/test/client/echo/", request);

    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.contentType.startsWith("application/json"));
    const QJsonObject echo = QJsonDocument::fromJson(reply.body).object();
    // The session passed with the request is sent, not the "abc" that the callback would give.
    EXPECT_EQ(echo.value(u"cookie").toString(), u"sessionid=session-1");
    EXPECT_EQ(echo.value(u"accept").toString(), u"application/json");
    EXPECT_EQ(echo.value(u"cache").toString(), u"no-store");
    EXPECT_EQ(echo.value(u"extra").toString(), u"yes");
    EXPECT_EQ(awaitTask(client.readSession()), QStringLiteral("abc"));
}

TEST_F(PlatformHttpClientTest, RedirectsAndErrorStatusesComeBackAsThey)
{
    const PlatformReply moved = get("/test/client/moved/");
    // The redirect is handed back, not followed; otherwise the status would be the echo's 200.
    EXPECT_EQ(moved.status, 302);
    // "../echo/?a=1" is resolved against the address that was asked for: it climbs from
    // /test/client/moved/ to /test/client/ and then goes down to echo/.
    EXPECT_EQ(moved.redirectTarget(client.resolve(QStringLiteral("/test/client/moved/"))),
              client.resolve(QStringLiteral("/test/client/echo/?a=1")));
    // Both cookies in one value, as a Set-Cookie reader expects them.
    const QByteArray cookies = moved.header("set-cookie");
    EXPECT_TRUE(cookies.startsWith("sessionid=rotated1")) << cookies.constData();
    EXPECT_TRUE(cookies.contains(", csrftoken=token1")) << cookies.constData();

    const PlatformReply missing = get("/test/client/nowhere/");
    EXPECT_EQ(missing.status, 404);
    // A reply that is no redirect has no target, whatever base it is given.
    EXPECT_EQ(missing.redirectTarget(client.origin()), std::nullopt);
}

TEST_F(PlatformHttpClientTest, AHopMayCarryFurtherCookiesOrNone)
{
    PlatformGet withToken;
    // Further cookies come after the session in the same header.
    withToken.cookies = {{"csrftoken", "t0k"}};
    EXPECT_EQ(QJsonDocument::fromJson(get("/test/client/echo/", withToken).body)
                  .object()
                  .value(u"cookie")
                  .toString(),
              u"sessionid=session-1; csrftoken=t0k");
    PlatformGet bare;
    // Drops the session cookie as well, although get() still passes a session.
    bare.sendsCookies = false;
    EXPECT_EQ(QJsonDocument::fromJson(get("/test/client/echo/", bare).body)
                  .object()
                  .value(u"cookie")
                  .toString(),
              u"");
}

TEST_F(PlatformHttpClientTest, FormsArePostedUrlEncodedOrAsMultipart)
{
    PlatformPost form;
    form.url = client.resolve(QStringLiteral("/test/client/form/"));
    // Space, plus, ampersand, equals sign and a letter outside ASCII, in names as well as values:
    // left unescaped, they would split the field or change it on the way.
    form.fields = {{QStringLiteral("name"), QStringLiteral("Zoë + 1 & 2")},
                   {QStringLiteral("a&b="), QStringLiteral("=")}};
    const QJsonObject encoded
        = QJsonDocument::fromJson(awaitTask(client.post(form, QStringLiteral("s1")), 20s).body)
              .object();
    EXPECT_EQ(encoded.value(u"type").toString(), u"application/x-www-form-urlencoded");
    EXPECT_EQ(encoded.value(u"cookie").toString(), u"sessionid=s1");
    EXPECT_EQ(encoded.value(u"name").toString(), u"Zoë + 1 & 2");
    EXPECT_EQ(encoded.value(u"odd").toString(), u"=");

    // The same fields again; adding a file is all it takes to switch the encoding to multipart.
    PlatformPost upload = form;
    upload.files = {{"qualification_file", QStringLiteral("licence \"1\".pdf"), "%PDF-1.4 bytes",
                     "application/pdf"}};
    const QJsonObject multipart
        = QJsonDocument::fromJson(awaitTask(client.post(upload, QStringLiteral("s1")), 20s).body)
              .object();
    EXPECT_TRUE(multipart.value(u"type").toString().startsWith(u"multipart/form-data; boundary="));
    const QString body = multipart.value(u"body").toString();
    // In a multipart body the value stands as plain UTF-8, with none of the escaping that the
    // other encoding needs.
    EXPECT_TRUE(body.contains(u"name=\"name\"\r\n\r\nZoë + 1 & 2\r\n")) << body.toStdString();
    // Quotes in a file name become %22, because a bare one would end the quoted filename early.
    EXPECT_TRUE(body.contains(u"name=\"qualification_file\"; filename=\"licence %221%22.pdf\""))
        << body.toStdString();
    EXPECT_TRUE(body.contains(u"Content-Type: application/pdf\r\n\r\n%PDF-1.4 bytes\r\n"))
        << body.toStdString();
}

TEST_F(PlatformHttpClientTest, SizeAndTimeLimitsEndARequest)
{
    PlatformGet capped;
    capped.maxBytes = 100;
    EXPECT_EQ(failureOf("/test/client/declared-large/", capped), Kind::TooLarge);
    EXPECT_EQ(failureOf("/test/client/growing/", capped), Kind::TooLarge);
    // The cap is inclusive: the 180 bytes of the growing reply just fit.
    capped.maxBytes = 180;
    EXPECT_EQ(get("/test/client/growing/", capped).body.size(), 180);
    // A request that names no cap has one.
    EXPECT_EQ(get("/test/client/at-default-cap/").body.size(), PlatformGet::kDefaultMaxBytes);
    EXPECT_EQ(failureOf("/test/client/over-default-cap/", {}), Kind::TooLarge);

    // Five pieces 250 ms apart: too slow as a whole, fine step by step.
    PlatformGet whole;
    // 600 ms is less than the whole reply takes but more than any one pause of 250 ms, so the same
    // number fails as a total and passes for each step.
    whole.timeout = 600ms;
    EXPECT_EQ(failureOf("/test/client/trickle/", whole), Kind::TimedOut);
    PlatformGet steps = whole;
    steps.timeoutPerStep = true;
    EXPECT_EQ(get("/test/client/trickle/", steps).body, QByteArray(20, 'x'));

    // The head is quick; the body as a whole has its own limit.
    PlatformGet body = steps;
    // Applies on top of the limit per step: no step is late here, yet the body as a whole is.
    body.bodyTimeout = 600ms;
    EXPECT_EQ(failureOf("/test/client/trickle/", body), Kind::TimedOut);
    body.bodyTimeout = 5s;
    EXPECT_EQ(get("/test/client/trickle/", body).body, QByteArray(20, 'x'));
}

// The demo sends ten of the hundred and one bytes it declares and closes the
// connection: that failure is often already queued for the reply when the
// cap cuts it. Each round has its own client, so that no round meets the
// connection another closed.
TEST_F(PlatformHttpClientTest, AReplyCutByItsCapEndsOnce)
{
    PlatformGet capped;
    capped.url = client.resolve(QStringLiteral("/test/client/declared-large/"));
    capped.maxBytes = 100;
    for (int round = 0; round < 20; ++round) {
        // Has no session callback; the session is passed to get() directly.
        PlatformHttpClient fresh {demo().origin(), {}};
        try {
            awaitTask(fresh.get(capped, QStringLiteral("s")), 20s);
            // Records the miss and lets the remaining rounds run.
            ADD_FAILURE() << "a reply over its cap came back";
        } catch (const PlatformRequestException &error) {
            EXPECT_EQ(error.kind(), Kind::TooLarge);
        }
    }
}

TEST_F(PlatformHttpClientTest, DisposeCutsRequestsInFlightAndRefusesNewOnes)
{
    PlatformGet request;
    request.url = client.resolve(QStringLiteral("/test/client/trickle/"));
    // The task starts running when it is called, not when it is awaited, so the request is already
    // under way when dispose() comes.
    QCoro::Task<PlatformReply> running = client.get(request, QStringLiteral("s"));
    client.dispose();
    try {
        awaitTask(std::move(running), 10s);
        FAIL() << "a cut request finished";
    } catch (const PlatformRequestException &error) {
        // Callers can tell the two ends apart: a request cut in flight fails as Offline, one made
        // after dispose() as Closed.
        EXPECT_EQ(error.kind(), Kind::Offline);
    }
    EXPECT_EQ(failureOf("/test/client/echo/", {}), Kind::Closed);
}
