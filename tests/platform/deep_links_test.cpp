/*
 * Checks how links reach the application, from its own command line or from a second launch that
 * hands them over a local socket. On the socket each message is a frame: a length of four bytes,
 * high byte first, and then a payload, which for links is a JSON array of strings. The fixture
 * holds the listening side, and a test has to call listen() before a client can connect. Client
 * and server share one thread, so signals arrive while the test waits in the event loop. Checks
 * that something did not happen therefore come after a wait.
 */
#include "platform/deep_links/link_frame_reader.h"
#include "platform/deep_links/local_deep_links.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

struct InitialLinkCase
{
    QStringList arguments;
    // An empty QUrl stands for "no link among the arguments".
    QUrl expected;
};

class InitialLinkTest : public ::testing::TestWithParam<InitialLinkCase>
{
};

class LocalDeepLinksTest : public ::testing::Test
{
protected:
    // A full path inside the test's own temporary directory, so tests that run side by side do not
    // meet on one name.
    QString serverName() const { return m_dir.filePath(QStringLiteral("links")); }

    // Sends raw bytes as a client would, in pieces, and waits until the
    // server has read them or dropped the connection.
    bool sendRaw(const QList<QByteArray> &pieces)
    {
        // The pauses let the event loop run between the pieces, so the server gets them in several
        // reads and not as one block. The longer wait at the end comes before the socket is closed
        // on return, which gives the server time to take in the rest.
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (!socket.waitForConnected(1000))
            return false;
        for (const QByteArray &piece : pieces) {
            socket.write(piece);
            socket.flush();
            QTest::qWait(10);
        }
        QTest::qWait(50);
        return true;
    }

    // Whether the server dropped a client that sent `bytes`.
    bool serverDropsClientAfter(const QByteArray &bytes)
    {
        // False has two meanings here: the connection failed, or the server still held it after
        // five seconds. Nothing is closed on this side, so an unconnected state comes from the
        // server.
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (!socket.waitForConnected(1000))
            return false;
        socket.write(bytes);
        socket.flush();
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; },
                               5000);
    }

    static QByteArray frame(const QByteArray &payload) { return LinkFrameReader::frame(payload); }

    // Declared before `links` so that it is destroyed after it, and the directory still exists
    // while the server closes its socket.
    QTemporaryDir m_dir;
    // Started with the program name alone, so this instance has no link of its own.
    LocalDeepLinks links {QStringList {QStringLiteral("Corvessen")}};
};

} // namespace

TEST_P(InitialLinkTest, isTheFirstArgumentThatIsALinkOfThisApplication)
{
    EXPECT_EQ(LocalDeepLinks(GetParam().arguments).initialLink(), GetParam().expected);
}

// Flags, other schemes, local files and plain text are passed over until a link with the
// application's scheme is found. An https address of the platform does not count either, as the
// third row shows. The scheme matches in capitals too, and QUrl turns it into lower case, hence
// the expected value in the fourth row. A malformed address gives no link and no error.
INSTANTIATE_TEST_SUITE_P(
    Arguments, InitialLinkTest,
    ::testing::Values(
        InitialLinkCase {{QStringLiteral("/usr/bin/Corvessen")}, QUrl()},
        InitialLinkCase {{QStringLiteral("Corvessen"), QStringLiteral("--verbose"),
                          QStringLiteral("corvessen-auth://auth?token=t1")},
                         QUrl(QStringLiteral("corvessen-auth://auth?token=t1"))},
        InitialLinkCase {{QStringLiteral("Corvessen"), QStringLiteral("ftp://files.example/x"),
                          QStringLiteral("mailto:someone@example.com"),
                          QStringLiteral("https://fleet.example/map/?asset=7"),
                          QStringLiteral("corvessen-auth://auth?token=later")},
                         QUrl(QStringLiteral("corvessen-auth://auth?token=later"))},
        InitialLinkCase {{QStringLiteral("Corvessen"), QStringLiteral("file:///etc/passwd"),
                          QStringLiteral("not a url"),
                          QStringLiteral("CORVESSEN-AUTH://auth?token=t2")},
                         QUrl(QStringLiteral("corvessen-auth://auth?token=t2"))},
        InitialLinkCase {{QStringLiteral("Corvessen"), QStringLiteral("http://[broken")}, QUrl()}));

// Of the four arguments just one is a link of the application, so one signal is expected, and the
// https address must not follow it.
TEST_F(LocalDeepLinksTest, aSecondLaunchHandsItsLinksToTheRunningInstance)
{
    ASSERT_TRUE(links.listen(serverName()));
    QSignalSpy received(&links, &DeepLinks::linkReceived);

    EXPECT_TRUE(LocalDeepLinks::forwardToRunningInstance(
        serverName(),
        {QStringLiteral("Corvessen"), QStringLiteral("corvessen-auth://auth?token=abc"),
         QStringLiteral("--flag"), QStringLiteral("https://fleet.example/map/")}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
    // Gives a second, unwanted signal time to arrive before the number is checked again.
    QTest::qWait(50);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toUrl(),
              QUrl(QStringLiteral("corvessen-auth://auth?token=abc")));
}

// The https address is no link of the application, so this launch counts as one without a link.
// The hand-over still succeeds, but as a request to come forward.
TEST_F(LocalDeepLinksTest, aSecondLaunchWithoutALinkAsksForTheApplication)
{
    ASSERT_TRUE(links.listen(serverName()));
    QSignalSpy activated(&links, &LocalDeepLinks::activationRequested);
    QSignalSpy received(&links, &DeepLinks::linkReceived);

    EXPECT_TRUE(LocalDeepLinks::forwardToRunningInstance(
        serverName(), {QStringLiteral("Corvessen"), QStringLiteral("https://fleet.example/")}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !activated.isEmpty(); }, 5000));
    EXPECT_TRUE(received.isEmpty());
}

// No test step calls listen() here, so nobody answers at that name and the result is false.
TEST_F(LocalDeepLinksTest, withoutARunningInstanceNothingIsForwarded)
{
    EXPECT_FALSE(LocalDeepLinks::forwardToRunningInstance(
        serverName(),
        {QStringLiteral("Corvessen"), QStringLiteral("corvessen-auth://auth?token=abc")}));
}

TEST_F(LocalDeepLinksTest, onlyOneInstanceListensButALeftoverSocketIsReplaced)
{
    ASSERT_TRUE(links.listen(serverName()));
    // Competes for the name while `links` is still listening, and must lose. The same object can
    // listen elsewhere afterwards, so the refusal leaves it usable.
    LocalDeepLinks second {QStringList()};
    EXPECT_FALSE(second.listen(serverName()));

    // What a crashed instance leaves behind: the name taken, nobody answering.
    const QString leftover = m_dir.filePath(QStringLiteral("crashed"));
    // An ordinary file takes the name but cannot accept a connection, which is how a dead socket
    // looks to a client.
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(second.listen(leftover));
}

TEST_F(LocalDeepLinksTest, garbageIsIgnoredAndTheStreamGoesOn)
{
    ASSERT_TRUE(links.listen(serverName()));
    QSignalSpy received(&links, &DeepLinks::linkReceived);

    // Four frames with correct lengths, so the reader can find the start of each next one. The
    // first is no JSON, the second is an object and not an array, the third is an array without a
    // usable link, and the fourth is good. The raw strings need the "json" delimiter because
    // `alert(1)"` contains the characters that would end a plain one.
    const QByteArray stream = frame("not json at all")
        + frame(R"json({"url":"https://fleet.example/"})json")
        + frame(R"json(["javascript:alert(1)", 42, "ftp://x/", "file:///etc/passwd"])json")
        + frame(R"json(["corvessen-auth://auth?token=after-garbage"])json");
    QList<QByteArray> pieces;
    // Pieces of three bytes are shorter than the length field, so even that field arrives in
    // parts.
    for (qsizetype at = 0; at < stream.size(); at += 3)
        pieces.append(stream.mid(at, 3));
    ASSERT_TRUE(sendRaw(pieces));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    QTest::qWait(50);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toUrl(),
              QUrl(QStringLiteral("corvessen-auth://auth?token=after-garbage")));
}

TEST_F(LocalDeepLinksTest, anOversizeFrameDropsItsClientOnly)
{
    ASSERT_TRUE(links.listen(serverName()));
    QSignalSpy received(&links, &DeepLinks::linkReceived);

    // Left uninitialised because the next line writes all four bytes.
    QByteArray header(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(LinkFrameReader::kMaxFrameSize + 1), header.data());
    // The header announces one byte more than allowed, but only 1024 bytes follow. The server must
    // drop the client on the announced length and not wait for the rest.
    EXPECT_TRUE(serverDropsClientAfter(header + QByteArray(1024, 'x')));
    EXPECT_TRUE(received.isEmpty());

    // The server must still serve the next client after dropping one. The link is the first entry
    // of the list, with no program name before it, and is forwarded all the same.
    EXPECT_TRUE(LocalDeepLinks::forwardToRunningInstance(
        serverName(), {QStringLiteral("corvessen-auth://auth?token=next")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
}

TEST(LinkFrameReader, joinsFramesSplitAnywhere)
{
    // A short payload, an empty one and one of exactly the largest size, which is still allowed.
    const QByteArray stream = LinkFrameReader::frame("first") + LinkFrameReader::frame("")
        + LinkFrameReader::frame(QByteArray(LinkFrameReader::kMaxFrameSize, 'z'));
    LinkFrameReader reader;
    QList<QByteArray> payloads;
    // Seven bytes match no frame border. The first frame is 4 + 5 = 9 bytes long, so the second
    // piece holds its last two bytes, the whole empty frame and the first byte of the third. One
    // call to feed() can thus return several payloads, or none.
    for (qsizetype at = 0; at < stream.size(); at += 7)
        payloads += reader.feed(stream.mid(at, 7));
    ASSERT_EQ(payloads.size(), 3);
    EXPECT_EQ(payloads.at(0), QByteArray("first"));
    EXPECT_TRUE(payloads.at(1).isEmpty());
    EXPECT_EQ(payloads.at(2).size(), LinkFrameReader::kMaxFrameSize);
    EXPECT_FALSE(reader.failed());
}
