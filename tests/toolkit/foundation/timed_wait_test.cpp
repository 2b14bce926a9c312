#include "toolkit/foundation/timed_wait.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

class Sender : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void said(QString text, int count);
};

// A reply that finishes from a zero timer started when it is made: against
// a zero limit started after it, both end in the same turn of the loop.
class ZeroTimerReply : public QNetworkReply
{
public:
    ZeroTimerReply()
    {
        open(QIODevice::ReadOnly);
        QTimer::singleShot(0, this, [this] {
            setFinished(true);
            Q_EMIT finished();
        });
    }

    void abort() override { }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

QCoro::Task<> noteSaid(Sender *sender, std::chrono::milliseconds limit, QStringList *seen)
{
    const std::optional<std::tuple<QString, int>> said
        = co_await waitForSignal(sender, &Sender::said, limit);
    seen->append(said ? std::get<0>(*said) + QString::number(std::get<1>(*said))
                      : QStringLiteral("none"));
}

// Every QCoro timed wait in `code`: a wait for a signal with a timeout, and
// a waitFor… or open(…, timeout) with a limit on a QCoro wrapper, made in
// place or kept in a name. Comments and string literals are left out.
QStringList qcoroTimedWaitsIn(const QString &source)
{
    static const QRegularExpression comments(
        QStringLiteral(R"(//[^\n]*|/\*.*?\*/|'(?:\\.|[^'\\])'|"(?:\\.|[^"\\])*")"),
        QRegularExpression::DotMatchesEverythingOption);
    QString code = source;
    code.replace(comments, QStringLiteral("\"\""));

    QStringList found;
    QStringList wrappers;
    static const QRegularExpression named(QStringLiteral(R"((\w+)\s*(?:=|\{)\s*qCoro\s*\()"));
    for (const QRegularExpressionMatch &match : named.globalMatch(code))
        wrappers.append(match.captured(1));

    static const QRegularExpression call(QStringLiteral(R"(\bqCoro\s*\()"));
    for (const QRegularExpressionMatch &match : call.globalMatch(code)) {
        int depth = 1;
        int commas = 0;
        qsizetype at = match.capturedEnd();
        for (; at < code.size() && depth > 0; ++at) {
            const QChar c = code.at(at);
            if (c == u'(' || c == u'{' || c == u'[')
                ++depth;
            else if (c == u')' || c == u'}' || c == u']')
                --depth;
            else if (c == u',' && depth == 1)
                ++commas;
        }
        const QString text = code.mid(match.capturedStart(), at - match.capturedStart());
        if (commas >= 2)
            found.append(text.simplified());
        static const QRegularExpression member(QStringLiteral(
            R"(^\s*\.\s*(waitFor\w+\s*\(\s*[^)\s]|open\s*\([^(),]*(?:\([^()]*\))?[^(),]*,))"));
        const QRegularExpressionMatch timed = member.match(code.mid(at, 200));
        if (timed.hasMatch())
            found.append((text + timed.captured(0)).simplified());
    }
    for (const QString &wrapper : wrappers) {
        const QRegularExpression member(
            QStringLiteral(R"(\b%1\s*\.\s*(waitFor\w+\s*\(\s*[^)\s]|open\s*\([^,;]*,))")
                .arg(QRegularExpression::escape(wrapper)));
        for (const QRegularExpressionMatch &timed : member.globalMatch(code))
            found.append(timed.captured(0).simplified());
    }
    return found;
}

QString sourceRoot()
{
    // This file sits three folders below the root.
    QDir root = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    root.cdUp();
    root.cdUp();
    root.cdUp();
    return root.absolutePath();
}

} // namespace

TEST(TimedWaitTest, aSignalBeforeTheLimitBringsItsArgumentsOnALaterTurn)
{
    Sender sender;
    QStringList seen;
    QCoro::Task<> waiting = noteSaid(&sender, 5s, &seen);
    Q_EMIT sender.said(QStringLiteral("first"), 1);
    Q_EMIT sender.said(QStringLiteral("second"), 2);
    EXPECT_TRUE(seen.isEmpty()) << "resumed inside the signal";
    awaitTask(std::move(waiting));
    EXPECT_EQ(seen, QStringList {QStringLiteral("first1")});
}

TEST(TimedWaitTest, theLimitOrTheSendersEndEndsTheWaitWithNothing)
{
    Sender sender;
    QStringList seen;
    awaitTask(noteSaid(&sender, 10ms, &seen));
    auto going = std::make_unique<Sender>();
    QCoro::Task<> waiting = noteSaid(going.get(), 1h, &seen);
    going.reset();
    awaitTask(std::move(waiting));
    awaitTask(noteSaid(nullptr, 1h, &seen));
    EXPECT_EQ(
        seen,
        (QStringList {QStringLiteral("none"), QStringLiteral("none"), QStringLiteral("none")}));
}

// QCoro's timed wait queued the signal's call on the sender, and its limit
// ended the wait first in that same turn: the wait answered "not finished"
// and the queued call then ran into the freed wait (a use after free under
// AddressSanitizer). The reply's timer runs first, so it has finished.
TEST(TimedWaitTest, aReplyFinishingInTheTurnItsLimitRunsOutHasFinished)
{
    int finished = 0;
    for (int round = 0; round < 200; ++round) {
        auto *reply = new ZeroTimerReply;
        finished += awaitTask(waitForReply(reply, 0ms)) ? 1 : 0;
        reply->deleteLater();
    }
    // Whatever is still queued for the ended waits runs now.
    awaitTask(QCoro::sleepFor(10ms));
    EXPECT_EQ(finished, 200);

    auto *done = new ZeroTimerReply;
    EXPECT_TRUE(awaitTask(waitForReply(done, 5s)));
    EXPECT_TRUE(awaitTask(waitForReply(done, 0ms))) << "an ended reply is ended at once";
    delete done;
}

struct FinderCase
{
    const char *code;
    int waits;
};

class TimedWaitFinderTest : public ::testing::TestWithParam<FinderCase>
{
};

TEST_P(TimedWaitFinderTest, findsEveryQCoroTimedWait)
{
    EXPECT_EQ(qcoroTimedWaitsIn(QString::fromUtf8(GetParam().code)).size(), GetParam().waits)
        << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Sources, TimedWaitFinderTest,
    ::testing::Values(
        FinderCase {"co_await qCoro(reply).waitForFinished(kLimit);", 1},
        FinderCase {"co_await qCoro(reply)\n    .waitForFinished(std::chrono::seconds(3));", 1},
        FinderCase {"co_await qCoro(reply).waitForFinished();", 0},
        FinderCase {"co_await qCoro(socket.data(), &QWebSocket::disconnected, kCloseLimit);", 1},
        FinderCase {"co_await qCoro(a.get(), qOverload<int>(&A::b), std::chrono::seconds(1));", 1},
        FinderCase {"co_await qCoro(head.get(), &ReplyHead::settled);", 0},
        FinderCase {"auto process = qCoro(child);\nco_await process.waitForStarted(10s);", 1},
        FinderCase {"co_await qCoro(socket).open(request, 5s);", 1},
        FinderCase {"co_await qCoro(socket).open(request);", 0},
        FinderCase {"process.waitForFinished(5000);", 0},
        FinderCase {"// qCoro(reply).waitForFinished(limit)\n", 0},
        FinderCase {"log(\"qCoro(a, &A::b, limit)\");", 0}));

// The product, the platform layer, the toolkit, the demo platform and the
// tests all wait through waitForSignal and waitForReply.
TEST(TimedWaitTest, nothingWaitsThroughQCorosOwnTimedWaits)
{
    const QString root = sourceRoot();
    const QString self = QFileInfo(QStringLiteral(__FILE__)).absoluteFilePath();
    QStringList found;
    int files = 0;
    for (const char *folder :
         {"app", "platform", "toolkit", "tools/demo_platform", "host", "tests"}) {
        QDirIterator it(root + u'/' + QString::fromLatin1(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).absoluteFilePath() == self)
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            for (const QString &wait : qcoroTimedWaitsIn(QString::fromUtf8(file.readAll())))
                found.append(QDir(root).relativeFilePath(path) + QStringLiteral(": ") + wait);
        }
    }
    EXPECT_GT(files, 500) << "the sources were not found under " << root.toStdString();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

#include "timed_wait_test.moc"
