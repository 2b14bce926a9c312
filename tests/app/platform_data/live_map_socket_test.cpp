/*
 * Drives live map sockets against a demo platform in the test process, then checks the message
 * stream and the JSON decoding on their own. In the socket tests, connecting through the API gives
 * the client end, while the probe gives the server end, on which a test sends frames or watches
 * for the close. What the stream delivers is turned into text lines in one ordered list, so
 * messages and errors can be compared together, with the end of the stream flagged separately.
 * Delivery is asynchronous, so outcomes are polled for before they are compared. The decoding
 * tests at the end need no connection and use Qt's own parser as the reference.
 */
#include "tests/app/platform_data/live_map_api_test_support.h"

#include "app/platform_data/live_map_live_update.h"
#include "app/platform_data/live_map_socket.h"
#include "toolkit/foundation/live_stream_rules.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What a stream delivered, in order.
struct Received
{
    QStringList events;
    bool done = false;

    void listenTo(LiveMapSocket &socket, QObject *receiver)
    {
        listenTo(socket.messages(), receiver);
    }

    // Writes each object back as compact JSON, so a comparison doesn't depend on the whitespace
    // that was sent. The callbacks capture this, so the Received must outlive the deliveries. An
    // error arrives as an exception_ptr and has to be rethrown to learn its type.
    void listenTo(LiveMapMessageStream &stream, QObject *receiver)
    {
        stream.listen(
            receiver,
            [this](const LiveMapMessage &message) {
                events.append(QString::fromUtf8(
                    QJsonDocument(message.object()).toJson(QJsonDocument::Compact)));
            },
            [this](std::exception_ptr error) {
                try {
                    // Format errors are matched first to get a prefix of their own: "format:" is
                    // one unreadable message, "error:" anything else the app reports. An exception
                    // of neither type would leave the callback.
                    std::rethrow_exception(error);
                } catch (const LiveMapFormatException &format) {
                    events.append(QStringLiteral("format: ") + format.message());
                } catch (const AppException &other) {
                    events.append(QStringLiteral("error: ") + other.message());
                }
            },
            [this] { done = true; });
    }
};

// The threads of this process that carry a live stream, by their name.
int liveStreamThreads()
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    // Linux lists each thread of the process as a directory here, with the thread's name in comm.
    // The name ends in a newline, hence the trim, and "Live stream" fits the 15 characters the
    // kernel keeps. A thread that ends between the listing and the open is simply not counted.
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "Live stream")
            ++count;
    }
    return count;
}

class LiveMapSocketTest : public LiveMapApiTest
{
protected:
    // Gives the newest connection the platform accepted, waiting for it because the server side
    // may come up after the client's. It returns null after recording a failure, so a caller that
    // uses the pointer should assert it first. Tests that watch the connection go keep it in a
    // QPointer, which turns null when the socket object is deleted.
    QWebSocket *serverSide()
    {
        EXPECT_TRUE(awaitCondition([this] { return !probe().sockets.isEmpty(); }));
        return probe().sockets.isEmpty() ? nullptr : probe().sockets.last().data();
    }

    // Context object for the deliveries. Like the record below it belongs to the fixture, so both
    // outlive the sockets that are locals of a test body.
    QObject receiver;
    Received received;
};

TEST_F(LiveMapSocketTest, opensWithTheSessionAndDeliversDecodedObjects)
{
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("007")));
    ASSERT_TRUE(socket);
    QWebSocket *server = serverSide();
    ASSERT_TRUE(server);
    const DemoRequest upgrade = probe().upgrades.last();
    // The asset id travels as text: "007" keeps its leading zeros in the path.
    EXPECT_EQ(upgrade.path, u"/ws/asset-view/canbus-stream/007/");
    EXPECT_EQ(upgrade.header("cookie"), "sessionid=" + signedIn.key.toLatin1());
    EXPECT_EQ(upgrade.header("origin"), demo().origin().toString(QUrl::RemovePath).toLatin1());
    // The upgrade is identified by the session cookie and origin alone, without a CSRF header.
    EXPECT_FALSE(upgrade.hasHeader("x-csrftoken"));

    // Sent before anyone listens: kept for the listener.
    server->sendTextMessage(QStringLiteral(R"({"rpm":900})"));
    // Waits until the server has written the frame out, so that listening really starts after the
    // sending.
    ASSERT_TRUE(awaitCondition([&] { return server->bytesToWrite() == 0; }));
    received.listenTo(*socket, &receiver);
    server->sendTextMessage(QStringLiteral("[1,2]"));
    server->sendTextMessage(QStringLiteral("{oops"));
    server->sendBinaryMessage(QByteArray("\xff\xfe"));
    server->sendBinaryMessage(QByteArray(R"({"speed":"ü"})"));
    // One message kept from before listening plus four sent after it. The three refused ones each
    // become an error event and don't end the stream: the valid binary frame behind them still
    // arrives.
    ASSERT_TRUE(awaitCondition([&] { return received.events.size() == 5; }));
    EXPECT_EQ(received.events,
              QStringList({QStringLiteral(R"({"rpm":900})"),
                           QStringLiteral("format: Unexpected live map message."),
                           QStringLiteral("format: Live map message is not valid JSON."),
                           QStringLiteral("format: Live map message is not valid UTF-8."),
                           QStringLiteral(R"({"speed":"ü"})")}));
    // A stream takes one listener; a second call is refused even for the same receiver.
    EXPECT_THROW(socket->messages().listen(&receiver, {}), LiveMapStateException);

    server->close();
    EXPECT_TRUE(awaitCondition([&] { return received.done; }));
}

TEST_F(LiveMapSocketTest, keepsWhatThePlatformSendsRightBehindTheHandshake)
{
    // The probe sends these itself as soon as the handshake is done, so they can arrive before the
    // test has the socket in hand. Losing them in that gap would leave only the 820 message below.
    probe().greeting = {QStringLiteral(R"({"rpm":800})"), QStringLiteral(R"({"rpm":810})")};
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("7")));
    ASSERT_TRUE(socket);
    QWebSocket *server = serverSide();
    ASSERT_TRUE(server);
    ASSERT_TRUE(awaitCondition([&] { return server->bytesToWrite() == 0; }));
    received.listenTo(*socket, &receiver);
    server->sendTextMessage(QStringLiteral(R"({"rpm":820})"));
    ASSERT_TRUE(awaitCondition([&] { return received.events.size() == 3; }));
    EXPECT_EQ(received.events,
              QStringList({QStringLiteral(R"({"rpm":800})"), QStringLiteral(R"({"rpm":810})"),
                           QStringLiteral(R"({"rpm":820})")}));
}

TEST_F(LiveMapSocketTest, closeEndsTheStreamOnBothSides)
{
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectAssetControlChanges());
    QPointer<QWebSocket> server = serverSide();
    received.listenTo(*socket, &receiver);
    awaitTask(socket->close());
    // Both ends are checked: done tells that the client's stream ended, the null QPointer that the
    // platform's socket object is gone.
    EXPECT_TRUE(awaitCondition([&] { return received.done && !server; }));
    // Closing again must complete too, rather than hang or throw.
    awaitTask(socket->close());
}

TEST_F(LiveMapSocketTest, closingTheApiClosesTheSocketsItHandedOut)
{
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("5")));
    QPointer<QWebSocket> server = serverSide();
    received.listenTo(*socket, &receiver);
    api->close();
    EXPECT_TRUE(awaitCondition([&] { return received.done && !server; }));
    // A closed API opens nothing more: the same call that worked above now fails with a state
    // error.
    EXPECT_TRUE(failureOf<LiveMapStateException>(api->connectCan(QStringLiteral("5"))));
}

// A close still under way when the application ends is never finished and
// its socket never let go: the end stops the socket's thread anyway, which
// would otherwise run on into the process's exit.
TEST_F(LiveMapSocketTest, theApplicationsEndStopsTheThreadOfASocketStillClosing)
{
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("5")));
    ASSERT_TRUE(serverSide());
    // Without a thread seen here, the count of zero at the end would prove nothing.
    ASSERT_GE(liveStreamThreads(), 1);
    // Deliberately not awaited: the task starts running when called, and no event loop turns
    // before the threads are stopped, so the close is still unfinished at that point.
    [[maybe_unused]] const QCoro::Task<void> closing = socket->close();
    detail::stopLiveMapSocketThreads();
    EXPECT_TRUE(awaitCondition([] { return liveStreamThreads() == 0; }));
}

TEST_F(LiveMapSocketTest, refusesMalformedAssetIdsAtOnce)
{
    for (const char *bad : {"12a", "", " 12", "-1"}) {
        // The call itself must throw. Nothing awaits the task, so an error stored in it would go
        // unseen and the test would reach ADD_FAILURE.
        try {
            [[maybe_unused]] auto task = api->connectCan(QString::fromUtf8(bad));
            ADD_FAILURE() << bad << " was accepted";
        } catch (const LiveMapArgumentException &error) {
            EXPECT_EQ(error.name(), u"assetId");
            EXPECT_EQ(error.message(), u"Invalid asset id");
        }
    }
    // Refused before any connection was tried: the platform saw no upgrade request.
    EXPECT_TRUE(probe().upgrades.isEmpty());
}

TEST_F(LiveMapSocketTest, openingFailuresSayWhatHappened)
{
    // First case: no session to sign in with, which is reported as an expired session and not as a
    // connection problem.
    session->value.reset();
    auto error = failureOf<LiveMapException>(api->connectCan(QStringLiteral("5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Sign in again to open Live Map.");
    EXPECT_TRUE(error->sessionExpired());
    session->value = signedIn.key;

    // Second case: the platform answers the upgrade with a refusal. The user gets a general
    // message, and the 401 is not passed on as a status code.
    probe().refuseUpgrade = 401;
    error = failureOf<LiveMapException>(api->connectCan(QStringLiteral("5")));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Live connection unavailable. Reconnecting…");
    EXPECT_EQ(error->statusCode(), std::nullopt);

    // Third case: the port accepts TCP connections, as the system does for a listening socket, but
    // nothing ever answers the handshake. Only the 300 ms limit ends the attempt, and a timeout
    // must not count as being offline.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QUrl origin = demo().origin();
    origin.setPort(silent.serverPort());
    LiveMapApi stalled(origin, readerOf(session));
    stalled.setTimeouts({.handshake = std::chrono::milliseconds(300)});
    error = failureOf<LiveMapException>(stalled.connectFleet());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Live connection timed out. Reconnecting…");
    EXPECT_FALSE(error->offline());

    // Last case: with the listener closed, the same port refuses the connection outright, which
    // reads as lost and not as timed out.
    silent.close();
    error = failureOf<LiveMapException>(stalled.connectFleet());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), u"Live connection lost. Reconnecting…");
}

// A JSON object of exactly `bytes` bytes.
QString objectOfSize(qsizetype bytes)
{
    // The frame around the text, {"a":" and "}, takes 8 bytes, so 20 bytes means 12 times x. The
    // text is ASCII, so characters and bytes agree; bytes must be at least 8.
    return QStringLiteral(R"({"a":")") + QString(bytes - 8, u'x') + QStringLiteral(R"("})");
}

// A platform (or whatever answers in its place) cannot make the app keep a
// message of any size: one byte over the cap ends the stream unread.
TEST_F(LiveMapSocketTest, aMessageOverItsCapEndsTheStreamUnread)
{
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("7")));
    QPointer<QWebSocket> server = serverSide();
    ASSERT_TRUE(server);
    received.listenTo(*socket, &receiver);
    // Exactly at the cap is still delivered. The object is already compact, so the recorded text
    // has the same size as the one sent.
    server->sendTextMessage(objectOfSize(kLiveStreamMaxMessageBytes));
    ASSERT_TRUE(awaitCondition([&] { return received.events.size() == 1; }, 20s));
    EXPECT_EQ(received.events.first().size(), kLiveStreamMaxMessageBytes);

    server->sendTextMessage(objectOfSize(kLiveStreamMaxMessageBytes + 1));
    ASSERT_TRUE(awaitCondition([&] { return received.done; }, 20s));
    // Still the one event: neither the oversized message nor an error was delivered, only the end.
    EXPECT_EQ(received.events.size(), 1);
}

// A listener that falls far behind (or never listens) does not let the
// stream pile up without end: it ends as a lost connection, which its owner
// reconnects, loading afresh what it missed.
TEST_F(LiveMapSocketTest, aStreamTooFarBehindItsListenerEndsAsALostConnection)
{
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("7")));
    QPointer<QWebSocket> server = serverSide();
    ASSERT_TRUE(server);
    // The <= sends one message more than the stream may keep pending, with nobody listening to
    // take any off.
    for (qsizetype sent = 0; sent <= LiveMapMessageStream::kMaxPendingEvents; ++sent)
        server->sendTextMessage(QStringLiteral(R"({"rpm":900})"));
    ASSERT_TRUE(awaitCondition([&] { return socket->messages().isDone(); }, 20s));
    EXPECT_TRUE(awaitCondition([&] { return !server; })) << "the connection stayed open";
    // Listening after the end still works: the late listener gets the error and the end. The
    // waiting messages were dropped, so none of them shows up before the error.
    received.listenTo(*socket, &receiver);
    ASSERT_TRUE(awaitCondition([&] { return received.done; }));
    EXPECT_EQ(received.events,
              QStringList {QStringLiteral("error: Live connection lost. Reconnecting…")});
}

// The socket's thread may be in the middle of a message when its owner lets
// it go, from inside a delivery or by closing it: nothing is delivered after
// that, and the connection ends.
TEST_F(LiveMapSocketTest, aSocketLetGoWhileMessagesArriveEndsCleanly)
{
    for (const bool fromItsOwnDelivery : {true, false}) {
        std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("7")));
        QPointer<QWebSocket> server = serverSide();
        ASSERT_TRUE(server);
        int delivered = 0;
        bool done = false;
        socket->messages().listen(
            &receiver,
            [&](const LiveMapMessage &) {
                ++delivered;
                // Destroys the socket, and with it the stream, while that stream is still calling
                // this very callback.
                if (fromItsOwnDelivery)
                    socket.reset();
            },
            {}, [&] { done = true; });
        // About 4.7 MiB in all, so plenty is still on its way when the first delivery lets go of
        // the socket or the close begins.
        for (int sent = 0; sent < 300; ++sent)
            server->sendTextMessage(objectOfSize(16 * 1024));
        ASSERT_TRUE(awaitCondition([&] { return delivered > 0; }, 20s));
        if (fromItsOwnDelivery) {
            // Exactly one: the messages behind the first must not reach a callback whose socket is
            // gone.
            EXPECT_EQ(delivered, 1);
        } else {
            awaitTask(socket->close());
            EXPECT_TRUE(awaitCondition([&] { return done; }));
            socket.reset();
        }
        EXPECT_TRUE(awaitCondition([&] { return !server; })) << fromItsOwnDelivery;
    }
}

// A held stream wakes its listener once for what waited: messages wait for
// release(), which delivers them before it returns; an error or the end is
// delivered at once, after everything before it.
TEST(LiveMapMessageStreamTest, HeldMessagesWaitForTheReleaseButAnErrorOrTheEndDoNot)
{
    const auto message = [](int rpm) {
        return detail::decodeLiveMapMessage(QStringLiteral(R"({"rpm":%1})").arg(rpm).toUtf8(),
                                            true);
    };
    // The expected events as Received writes them, so {1, 2} becomes {"rpm":1} and {"rpm":2}.
    const auto rpms = [](std::initializer_list<int> values) {
        QStringList events;
        for (const int value : values)
            events.append(QStringLiteral(R"({"rpm":%1})").arg(value));
        return events;
    };
    LiveMapMessageStream stream;
    QObject receiver;
    Received received;
    received.listenTo(stream, &receiver);
    stream.hold();
    stream.addMessage(message(1));
    stream.addMessage(message(2));
    // Gives a wrongly scheduled delivery its chance to run; without this the empty list would
    // prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.events.isEmpty());
    stream.release();
    // Checked without turning the event loop, since release() itself has to deliver.
    EXPECT_EQ(received.events, rpms({1, 2}));

    // Released, a message is delivered through the event loop as ever.
    stream.addMessage(message(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.events, rpms({1, 2, 3}));

    // Held again and never released: the error brings message 4 out ahead of it, and the end
    // brings out message 5, so the order of adding is kept throughout.
    stream.hold();
    stream.addMessage(message(4));
    stream.addError(std::make_exception_ptr(LiveMapFormatException(QStringLiteral("bad"))));
    stream.addMessage(message(5));
    stream.finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(received.events,
              rpms({1, 2, 3, 4}) + QStringList {QStringLiteral("format: bad")} + rpms({5}));
    EXPECT_TRUE(received.done);
}

// A half-open connection reports nothing: a stream that hears neither a
// message nor an answer to its pings for the silence limit has lost it.
TEST_F(LiveMapSocketTest, aSilentStreamEndsAsALostConnection)
{
    // With a ping only every hour, no answer can arrive during the test to break the silence, so
    // the 200 ms limit alone decides.
    api->setTimeouts({.ping = 1h, .silence = 200ms});
    const std::unique_ptr<LiveMapSocket> socket = awaitTask(api->connectCan(QStringLiteral("7")));
    QPointer<QWebSocket> server = serverSide();
    received.listenTo(*socket, &receiver);
    ASSERT_TRUE(awaitCondition([&] { return received.done; }));
    EXPECT_EQ(received.events,
              QStringList {QStringLiteral("error: Live connection lost. Reconnecting…")});
    EXPECT_TRUE(awaitCondition([&] { return !server; }));
}

} // namespace

// The stream's messages are checked as Qt's parser reads JSON: what it takes
// as an object is a message, anything else a format error.
TEST(LiveMapMessageDecodeTest, AcceptsWhatQtsParserTakesAsAnObject)
{
    // The two nestings lie on either side of the 1024 levels Qt's parser allows: 1030 arrays are
    // too deep, while an object around 1000 arrays makes 1001 levels and passes.
    const QByteArray deep = QByteArray(1030, '[') + QByteArray(1030, ']');
    const QByteArray nestedObject = "{\"a\":" + QByteArray(1000, '[') + QByteArray(1000, ']') + '}';
    const QByteArray cases[] = {
        R"({"12": {"location": {"latitude": 1.5}}, "13": 4})",
        R"(  {"a": "\u00fc\n", "a": [true, false, null]}  )",
        R"({"big": 123456789012345678901234567890, "neg": -0.0, "e": 1e300})",
        R"({"12": {"location": {"latitude": 1})",
        R"({"a": 1}{"b": 2})",
        R"({"a": 1} x)",
        R"({"a": 01})",
        R"({'a': 1})",
        R"({"a": 1,})",
        R"([{"a": 1}])",
        "5",
        "\"text\"",
        "",
        "   ",
        deep,
        nestedObject,
    };
    for (const QByteArray &text : cases) {
        QJsonParseError error;
        const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
        // The expectation is taken from Qt for each text instead of being written down, so both
        // branches below check it: a text taken must be an object to Qt, and a text refused must
        // not be.
        const bool qtObject = error.error == QJsonParseError::NoError && qt.isObject();
        try {
            const LiveMapMessage message = detail::decodeLiveMapMessage(text, true);
            EXPECT_TRUE(qtObject) << text.left(80).constData();
            EXPECT_EQ(message.object(), qt.object()) << text.left(80).constData();
        } catch (const LiveMapFormatException &refusal) {
            EXPECT_FALSE(qtObject) << text.left(80).constData();
            // Valid JSON of the wrong kind, such as [{"a": 1}], is told apart from text that
            // doesn't parse, such as {"a": 1,}.
            const QString expected = error.error == QJsonParseError::NoError
                ? QStringLiteral("Unexpected live map message.")
                : QStringLiteral("Live map message is not valid JSON.");
            EXPECT_EQ(refusal.message(), expected) << text.left(80).constData();
        }
    }
    // Stricter than Qt, as the reply decoders are: control characters in
    // text must be escaped.
    try {
        // C++ turns this \t into a real tab byte inside the JSON string, not into a JSON escape.
        detail::decodeLiveMapMessage(QByteArray("{\"a\": \"tab\tinside\"}"), true);
        ADD_FAILURE() << "a raw tab was taken";
    } catch (const LiveMapFormatException &refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("Live map message is not valid JSON."));
    }
}

TEST(LiveMapMessageDecodeTest, TextFramesDecodeAsTheirUtf8)
{
    // QWebSocket hands text frames over as UTF-16: outside ASCII, and in
    // pairs of surrogates, the text is the UTF-8 that came.
    for (const QString &text : {QStringLiteral(R"({"name": "Grüße 🚚", "n": 1})"),
                                QStringLiteral(R"(["ü"])"), QStringLiteral(R"({"ü": )")}) {
        // Each text is decoded both ways, and a refusal's message stands in for the result, so the
        // comparison also covers how the array and the cut-off object are refused. The truck is
        // one character in two UTF-16 units and four UTF-8 bytes, which a unit by unit conversion
        // would get wrong.
        const QByteArray utf8 = text.toUtf8();
        QString viaBytes;
        QString viaText;
        try {
            viaBytes = QString::fromUtf8(detail::decodeLiveMapMessage(utf8, false).text());
        } catch (const LiveMapFormatException &refusal) {
            viaBytes = refusal.message();
        }
        try {
            viaText = QString::fromUtf8(detail::decodeLiveMapText(text).text());
        } catch (const LiveMapFormatException &refusal) {
            viaText = refusal.message();
        }
        EXPECT_EQ(viaText, viaBytes) << utf8.constData();
    }
}

namespace {

// What a message's entries say, ids and top-level keys, in order.
QStringList entriesOf(const LiveMapMessage &message)
{
    QStringList read;
    detail::readLiveUpdates(message, [&read](std::string_view id, const LiveMapLiveUpdate &update) {
        QString entry = QString::fromUtf8(id.data(), qsizetype(id.size())) + u':';
        for (const std::string_view key : update.keys)
            entry += QString::fromUtf8(key.data(), qsizetype(key.size())) + u',';
        read.append(entry);
    });
    return read;
}

} // namespace

TEST(LiveMapMessageDecodeTest, ADecoderTakesBackOnlyBuffersNoMessageHolds)
{
    // Long and short, with escapes, refused between: each message held is
    // read as it came while the decoder goes on with the next ones.
    const QString texts[] = {
        QStringLiteral(
            R"({"7": {"location": {"address": "A \"quoted\" road"}, "status": "active"},)"
            R"( "8\u0031": {"name": "Grüße"}})"),
        QStringLiteral(R"({"9": {"status": "idle"}})"),
        QStringLiteral(R"({"9": )"),
        QStringLiteral(R"({"10": {"n\u0061me": "x"}, "11": {"reference": "R-\n"}, "12": {}})"),
        QStringLiteral(R"({"13": {"location": {}}})"),
    };
    // One decoder serves both rounds, so a buffer taken back too early would be overwritten by a
    // later text and change a held message.
    detail::LiveMessageDecoder decoder;
    std::vector<std::pair<LiveMapMessage, QJsonObject>> held;
    std::vector<QStringList> heldEntries;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            // Stays empty for the cut-off text, and every valid text here has entries, so an empty
            // object marks the one that must be refused.
            const QJsonObject expected = QJsonDocument::fromJson(texts[i].toUtf8()).object();
            try {
                const LiveMapMessage message = decoder.decodeText(texts[i]);
                EXPECT_EQ(message.object(), expected) << i;
                // The first round holds every other message, the second none.
                if (round == 0 && i % 2 == 0) {
                    held.emplace_back(message, expected);
                    heldEntries.push_back(entriesOf(message));
                }
            } catch (const LiveMapFormatException &) {
                EXPECT_TRUE(expected.isEmpty()) << i;
            }
        }
    }
    // Indexes 0, 2 and 4 are up for holding, but 2 is the cut-off text and throws, which leaves 0
    // and 4.
    ASSERT_EQ(held.size(), 2U);
    EXPECT_EQ(heldEntries[0],
              QStringList({QStringLiteral("7:location,status,"), QStringLiteral("81:name,")}));
    // Read again after all the later decoding: both the whole object and the entries must be what
    // they were when the message came.
    for (std::size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i].first.object(), held[i].second) << i;
        EXPECT_EQ(entriesOf(held[i].first), heldEntries[i]) << i;
    }
}
