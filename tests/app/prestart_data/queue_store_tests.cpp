// The upload queue as a real file: its states, counts and upgrades, and the
// texts it stores (date-times, answer ids).
#include "app/prestart_data/api/answer_id_map.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/prestart_data/store/store_connection.h"
#include "app/prestart_data/store/stored_date_time.h"
#include "tests/app/prestart_data/prestart_data_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <SQLiteCpp/Database.h>

using namespace prestart_test;

namespace {

// Each test works on a real file in a directory of its own. The members depend on each other in
// the order they are declared: the path needs dir, the database needs the path and the queue needs
// the database.
class QueueStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("queue.db"));
    std::shared_ptr<QueueDatabase> database = std::make_shared<QueueDatabase>(path);
    OutboundQueue queue {database};
    // Five seconds ahead, so that rows queued during the test are already due at this time. Being
    // fixed, it also lets the back-off times be checked exactly.
    QDateTime now = QDateTime::currentDateTime().addSecs(5);

    // Queues for asset 1 and leaves the stamp, the origin and the owner's id absent.
    void enqueue(const QString &uuid, const QList<qint64> &questions,
                 const QList<PendingPhoto> &photos = {})
    {
        queue.enqueueSubmission(1, uuid, QDateTime::currentDateTime(), std::nullopt, std::nullopt,
                                std::nullopt, payload(uuid, 1, questions), photos);
    }

    QStringList uuids(const QList<QueuedSubmission> &rows)
    {
        QStringList list;
        for (const QueuedSubmission &row : rows)
            list.append(row.clientUuid);
        return list;
    }

    // Opens a second connection to the same file, which lets a test write values that the queue's
    // own methods would not. The queue has to pick them up from the file at its next read.
    void execute(const std::string &sql)
    {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
        db.exec(sql);
    }
};

} // namespace

// One long path through the queue, in which each step starts from the state the last one left.
// Submission a is interrupted, uploaded and then signed out, while b fails twice and is finally
// refused.
TEST_F(QueueStoreTest, aSubmissionThroughItsStates)
{
    enqueue(QStringLiteral("a"), {11, 0}, {{QStringLiteral("pa"), QStringLiteral("/p/a.jpg"), 11}});
    enqueue(QStringLiteral("b"), {12});
    // The same submission again keeps its row; a new photo joins it.
    enqueue(QStringLiteral("a"), {99}, {{QStringLiteral("pa2"), QStringLiteral("/p/a2.jpg"), -2}});
    EXPECT_TRUE(queue.containsSubmission(QStringLiteral("a")));
    // Two answers are those of the first call. Had the second call replaced the payload, its
    // single question 99 would give 1.
    EXPECT_EQ(
        QJsonDocument::fromJson(queue.submissionFor(QStringLiteral("a"))->payloadJson.toUtf8())
            .object()
            .value(QStringLiteral("answers"))
            .toArray()
            .size(),
        2);
    EXPECT_EQ(uuids(queue.dueSubmissions(now)), (QStringList {"a", "b"}));
    EXPECT_TRUE(queue.duePhotos(now).isEmpty()) << "photos wait for their submission";
    EXPECT_EQ(queue.uiSummary(), (QueueUiSummary {2, 0, 0}));

    // A submission in flight is not due, so it cannot be picked up twice. If the process ends at
    // this point, recoverInterrupted() is what makes the row due again, and it returns how many
    // rows it put back.
    queue.markSubmissionInFlight(QStringLiteral("a"));
    EXPECT_EQ(uuids(queue.dueSubmissions(now)), QStringList {"b"});
    EXPECT_EQ(queue.recoverInterrupted(), 1);
    EXPECT_EQ(uuids(queue.dueSubmissions(now)), (QStringList {"a", "b"}));

    // Failures wait by the back-off; a refusal is final.
    queue.recordSubmissionFailure(*queue.submissionFor(QStringLiteral("b")),
                                  QStringLiteral("HTTP 500"), now, UploadOutcome::retry);
    QueuedSubmission b = *queue.submissionFor(QStringLiteral("b"));
    EXPECT_EQ(b.attempts, 1);
    EXPECT_EQ(b.nextAttemptAt, now.addSecs(15));
    // Passes in the row as read back, with one attempt on it. The second wait is 30 seconds
    // counted from now, not added to the first 15.
    queue.recordSubmissionFailure(b, QStringLiteral("HTTP 500"), now, UploadOutcome::retry);
    EXPECT_EQ(queue.submissionFor(QStringLiteral("b"))->nextAttemptAt, now.addSecs(30));
    // At 29 seconds a alone is due.
    EXPECT_TRUE(queue.dueSubmissions(now.addSecs(29)).size() == 1);
    EXPECT_EQ(queue.dueSubmissions(now.addSecs(30)).size(), 2) << "due at exactly the next time";
    queue.recordSubmissionFailure(*queue.submissionFor(QStringLiteral("b")), QStringLiteral("Bad"),
                                  now, UploadOutcome::deadLetter);
    EXPECT_EQ(queue.submissionFor(QStringLiteral("b"))->state, QueueState::deadLettered);

    // The key -2 stands for the answer at index 1, the one queued with question id 0. Photo pa2
    // was queued with the same -2, which is how it finds answer 502 below.
    queue.markSubmissionUploaded(QStringLiteral("a"), {{11, 501}, {-2, 502}}, 77);
    const QueuedSubmission a = *queue.submissionFor(QStringLiteral("a"));
    EXPECT_EQ(a.state, QueueState::uploaded);
    EXPECT_EQ(a.serverId, 77);
    EXPECT_EQ(readAnswerIdMap(*a.answerIdMapJson), (QMap<qint64, qint64> {{-2, 502}, {11, 501}}));
    // Bad entries are dropped one at a time and the rest of the map is kept. Here 1e30 and -1e300
    // are out of range, 2.5 is not whole and "6" is a string, which leaves 2 with 3.
    EXPECT_EQ(readAnswerIdMap(QStringLiteral(R"({"1":1e30,"2":3,"3":2.5,"4":-1e300,"5":"6"})")),
              (QMap<qint64, qint64> {{2, 3}}))
        << "only whole numbers of 64 bits are answer ids";
    // Both photos become due now that their submission is uploaded and its answer ids are known.
    const QList<QueuedPhoto> photos = queue.duePhotos(now);
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(queue.answerIdFor(photos[0]), 501);
    EXPECT_EQ(queue.answerIdFor(photos[1]), 502);

    EXPECT_EQ(queue.pendingCount(), 1) << "dead-lettered rows still count";
    // The uploaded a has left the summary although its photos are still to be sent, and the
    // dead-lettered b is the 1 in third place.
    EXPECT_EQ(queue.uiSummary(), (QueueUiSummary {0, 0, 1}));
    EXPECT_TRUE(queue.hasUnsentWork()) << "the uploaded submission's photos";
    // One photo is sent and the other is refused for good. Both are settled, so neither counts as
    // unsent work any longer.
    queue.markPhotoUploaded(photos[0].photoUuid);
    queue.recordPhotoFailure(photos[1], QStringLiteral("nope"), now, UploadOutcome::deadLetter);
    EXPECT_FALSE(queue.hasUnsentWork());

    // The update has no WHERE clause and so gives b a waiting sign-out too. That row is
    // dead-lettered, and its sign-out must not come due.
    execute("UPDATE queued_submissions SET sign_out_state = 0, sign_out_at = "
            "'2026-01-01T00:00:00.000Z'");
    EXPECT_EQ(uuids(queue.dueSignOuts()), QStringList {"a"}) << "only an uploaded one's";
    EXPECT_TRUE(queue.hasUnsentWork());
    // Gives up just what is still waiting: the sign-out of a becomes dead-lettered, while the
    // submission itself stays uploaded.
    queue.abandonUnsent(QStringLiteral("gone"));
    EXPECT_EQ(queue.submissionFor(QStringLiteral("a"))->signOutState, QueueState::deadLettered);
    EXPECT_EQ(queue.submissionFor(QStringLiteral("a"))->state, QueueState::uploaded);
    EXPECT_FALSE(queue.hasUnsentWork());
}

// A photo that names no question can be matched only if its submission has exactly one answer
// without a question. With two of them a guess could attach the photo to the wrong answer, so the
// result is empty.
TEST_F(QueueStoreTest, answerIdsOfPhotosWithoutAQuestion)
{
    enqueue(QStringLiteral("one"), {11, 0});
    enqueue(QStringLiteral("two"), {0, 0});
    queue.markSubmissionUploaded(QStringLiteral("one"), {{-2, 600}}, 1);
    queue.markSubmissionUploaded(QStringLiteral("two"), {{-1, 601}, {-2, 602}}, 2);
    // Built by hand rather than read from the queue, as answerIdFor() needs just the submission's
    // uuid and the question id to look in the stored map.
    QueuedPhoto photo;
    photo.clientUuid = QStringLiteral("one");
    EXPECT_EQ(queue.answerIdFor(photo), 600) << "the one answer without a question";
    photo.clientUuid = QStringLiteral("two");
    EXPECT_EQ(queue.answerIdFor(photo), std::nullopt) << "two candidates: none";
    // With a key of its own the photo is looked up directly, and the second candidate no longer
    // matters.
    photo.questionId = -2;
    EXPECT_EQ(queue.answerIdFor(photo), 602);
}

// One damaged row must not stop the others. Until it is set aside, reading it throws; afterwards
// it can be read again, with kUnreadable as its error.
TEST_F(QueueStoreTest, unreadableRowsAreSetAside)
{
    enqueue(QStringLiteral("good"), {11});
    enqueue(QStringLiteral("state"), {11});
    enqueue(QStringLiteral("photo"), {11}, {{QStringLiteral("p"), QStringLiteral("/p.jpg"), 11}});
    // Neither 7 here nor -1 below is a state the queue can read, and writing them needs the direct
    // connection.
    execute("UPDATE queued_submissions SET state = 7 WHERE client_uuid = 'state'");
    execute("UPDATE queued_photos SET state = -1");
    EXPECT_THROW(queue.submissionFor(QStringLiteral("state")), StoreException);
    // Counts one submission and one photo. The submission called photo is itself sound, so it
    // stays due after its photo has been set aside.
    EXPECT_EQ(queue.setAsideUnreadable(), 2);
    EXPECT_EQ(uuids(queue.dueSubmissions(now)), (QStringList {"good", "photo"}));
    EXPECT_EQ(queue.submissionFor(QStringLiteral("state"))->lastError, OutboundQueue::kUnreadable);
    // The summary counts submissions, so the photo that was set aside adds nothing to the third
    // number.
    EXPECT_EQ(queue.uiSummary(), (QueueUiSummary {2, 0, 1}));
}

// An online receipt's outcome joins the stored text in place; a text the
// queue cannot read is kept rather than replaced.
TEST_F(QueueStoreTest, anOnlineReceiptKeepsTheStoredTextAsWritten)
{
    // The 12.0 matters: parsing this text and writing it out again with Qt's JSON classes would
    // turn it into 12. The outcome therefore has to be spliced into the text as it stands.
    const QByteArray written = R"({"client_uuid":"a","asset_id":1,"reported_asset_hours":12.0})";
    for (const QByteArray &stored : {written, QByteArray("{\"client_uuid\":")}) {
        // The length of the text serves as the uuid, which gives the two texts separate rows.
        const QString uuid = QString::number(stored.size());
        queue.stageOnlineSubmission(1, uuid, QDateTime::currentDateTime(), std::nullopt,
                                    std::nullopt, std::nullopt, stored, {});
        queue.markOnlineUploaded(uuid, {}, 41, QStringLiteral("success"));
        const QueuedSubmission row = *queue.submissionFor(uuid);
        EXPECT_EQ(row.state, QueueState::uploaded);
        // For the readable text the closing brace comes off and the new member and a brace go on,
        // so it ends in 12.0,"server_outcome":"success"}. The cut-off text must come back
        // unchanged, and its row is marked uploaded all the same.
        EXPECT_EQ(row.payloadJson.toUtf8(),
                  stored == written ? stored.chopped(1) + R"(,"server_outcome":"success"})"
                                    : stored);
    }
}

namespace {

// A queue file as the build of `version` left it: version 1 without the
// three later columns. `withoutSubmissions` makes its upgrade fail.
void makeQueueFile(const QString &path, int version, bool withoutSubmissions = false)
{
    // Opened through SQLite directly, because going through QueueDatabase would upgrade the file
    // while it is being made.
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    StoreTable submissions = QueueDatabase::queuedSubmissions();
    // Starts from the present table and takes away what came later. Version 1 loses all three
    // columns and version 2 the two owner columns. Version 4 loses none and stands for a file from
    // a newer build.
    if (version < 3) {
        const QStringList later {"owner_website_user_id", "owner_origin"};
        submissions.columns.erase(
            std::remove_if(submissions.columns.begin(), submissions.columns.end(),
                           [&](const StoreColumn &c) {
                               return later.contains(c.name)
                                   || (version < 2 && c.name == u"rejection_acknowledged_at");
                           }),
            submissions.columns.end());
    }
    // Without this table the file still claims its version, so the upgrade finds nothing to add
    // its columns to.
    if (!withoutSubmissions) {
        db.exec(submissions.createStatement().toStdString());
        // The times carry a +10:00 offset, so midnight on 1 January is 14:00 UTC on 31 December,
        // the instant the upgrade test expects.
        db.exec(
            "INSERT INTO queued_submissions (client_uuid, asset_id, payload_json, completed_at, "
            "next_attempt_at, created_at) VALUES ('old', 1, '{}', '2026-01-01T00:00:00.000 "
            "+10:00', "
            "'2026-01-01T00:00:00.000 +10:00', '2026-01-01T00:00:00.000 +10:00')");
    }
    db.exec(QueueDatabase::queuedPhotos().createStatement().toStdString());
    db.exec("PRAGMA user_version = " + std::to_string(version));
}

// Reads the stamp over a read-only connection of its own, so that looking at the version cannot
// upgrade the file or change the stamp.
int queueVersion(const QString &path)
{
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
    return db.execAndGet("PRAGMA user_version").getInt();
}

} // namespace

// Each version gets its own directory and file, apart from the fixture's. The row called old must
// survive the upgrade, with the columns it lacked reading as absent.
TEST_F(QueueStoreTest, olderFilesGainTheirColumnsAndNewerOnesStayAsTheyAre)
{
    for (const int version : {1, 2, 4}) {
        QTemporaryDir here;
        const QString file = here.filePath(QStringLiteral("queue.db"));
        makeQueueFile(file, version);
        OutboundQueue upgraded(std::make_shared<QueueDatabase>(file));
        const std::optional<QueuedSubmission> old = upgraded.submissionFor(QStringLiteral("old"));
        ASSERT_TRUE(old) << version;
        EXPECT_FALSE(old->ownerOrigin);
        EXPECT_FALSE(old->rejectionAcknowledgedAt);
        EXPECT_EQ(old->completedAt, QDateTime(QDate(2025, 12, 31), QTime(14, 0), QTimeZone::utc()))
            << "a local time with its offset is the same instant";
        EXPECT_EQ(queueVersion(file), version == 4 ? 4 : 3) << "a newer file is never stamped down";
        // WAL mode is recorded in the file itself, so a separate connection can see that the queue
        // switched it on.
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    }
}

// The fixture's queue object already exists at this point, but its file is opened at first use, so
// the broken file can still be put in its place.
TEST_F(QueueStoreTest, aFailedUpgradeIsRememberedAndLeavesTheFile)
{
    makeQueueFile(path, 1, true);
    EXPECT_THROW(queue.pendingCount(), StoreException);
    // The stamp stays at 1, so the file still counts as not upgraded.
    EXPECT_EQ(queueVersion(path), 1);
    // Mended meanwhile, the file is still not used this run.
    execute(QueueDatabase::queuedSubmissions().createStatement().toStdString());
    EXPECT_THROW(queue.pendingCount(), StoreException);
}

// Writing has one form, UTC with milliseconds and a Z, whatever zone the value was in. Reading
// accepts more forms, among them the offset texts found in older files.
TEST(StoredDateTimeTest, textsBothWays)
{
    const QDateTime instant(QDate(2024, 5, 1), QTime(3, 4, 5, 6), QTimeZone::utc());
    EXPECT_EQ(storedDateTimeText(instant), QStringLiteral("2024-05-01T03:04:05.006Z"));
    EXPECT_EQ(storedDateTimeText(instant.toTimeZone(QTimeZone(10 * 3600))),
              QStringLiteral("2024-05-01T03:04:05.006Z"));
    // A text without a zone is read as UTC. An offset may have a colon, no colon or hours alone:
    // 23:04 on 30 April at -04 is 03:04 on 1 May in UTC.
    const QList<QPair<QString, std::optional<QDateTime>>> cases {
        {QStringLiteral("2024-05-01T03:04:05.006Z"), instant},
        {QStringLiteral("2024-05-01T03:04:05.006"), instant},
        {QStringLiteral("2024-05-01T13:04:05.006 +10:00"), instant},
        {QStringLiteral("2024-05-01T13:04:05.006+1000"), instant},
        {QStringLiteral("2024-04-30T23:04:05.006 -04"), instant},
        {QStringLiteral("not a time"), std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        const std::optional<QDateTime> read = readStoredDateTime(text);
        EXPECT_EQ(read, expected) << text.toStdString();
        // Comparing two QDateTime values compares instants and ignores their zones, so the local
        // time spec needs a check of its own. The text "not a time" has spaces too, but it gives
        // no value and is skipped by the first condition.
        if (read && text.contains(u' ')) {
            EXPECT_EQ(read->timeSpec(), Qt::LocalTime) << text.toStdString();
        }
    }
    // Texts in UTC sort as the times do, whatever the zone they were made in.
    EXPECT_LT(storedDateTimeText(instant), storedDateTimeText(instant.addMSecs(1)));
}

// What each kind of value becomes in the file, as SQLite quotes it back: the
// stores' rows are only as readable later as these forms are stable.
TEST(StoreBindingTest, valuesKeepTheirStoredForms)
{
    QTemporaryDir dir;
    StoreConnection connection(dir.filePath(QStringLiteral("forms.db")));
    // Binds the value to a query that returns SQLite's own literal for it. The type shows in the
    // result: text comes back in quotes, numbers do not, and a missing value is NULL.
    const auto stored = [&](const auto &value) {
        return connection
            .firstRow(
                "SELECT quote(?)",
                [](const SQLite::Statement &row) {
                    return QString::fromStdString(row.getColumn(0).getString());
                },
                value)
            .value_or(QStringLiteral("(no row)"));
    };
    const QDateTime instant(QDate(2024, 5, 1), QTime(13, 4, 5, 6), QTimeZone(10 * 3600));
    EXPECT_EQ(stored(std::nullopt), QStringLiteral("NULL"));
    EXPECT_EQ(stored(std::optional<qint64>()), QStringLiteral("NULL"));
    EXPECT_EQ(stored(std::optional<qint64>(7)), QStringLiteral("7"));
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through one would
    // turn it into 9007199254740992.
    EXPECT_EQ(stored(qint64(9'007'199'254'740'993)), QStringLiteral("9007199254740993"))
        << "no trip through a double";
    EXPECT_EQ(stored(true), QStringLiteral("1"));
    EXPECT_EQ(stored(std::optional<bool>(false)), QStringLiteral("0"));
    EXPECT_EQ(stored(2.5), QStringLiteral("2.5"));
    // The doubled apostrophe comes from quote() and is not part of the stored text.
    EXPECT_EQ(stored(QStringLiteral("O'Brien \u00e9")), QStringLiteral("'O''Brien \u00e9'"));
    EXPECT_EQ(stored(instant), QStringLiteral("'2024-05-01T03:04:05.006Z'"));
    // An invalid QVariant becomes NULL, and the others are stored by the type they hold, in the
    // same form as the plain value.
    EXPECT_EQ(stored(QVariant()), QStringLiteral("NULL"));
    EXPECT_EQ(stored(QVariant(true)), QStringLiteral("1"));
    EXPECT_EQ(stored(QVariant(instant)), QStringLiteral("'2024-05-01T03:04:05.006Z'"));
    EXPECT_EQ(connection.run("CREATE TABLE t (v INTEGER)"), 0);
    // One statement inserts two rows, and run() returns the number of rows changed, where CREATE
    // TABLE above returned 0.
    EXPECT_EQ(connection.run("INSERT INTO t VALUES (?), (?)", 1, std::optional<qint64>()), 2)
        << "the rows changed";
    // SQLite sorts NULL before any number, which puts the second row inserted first here.
    EXPECT_EQ(
        connection.rows("SELECT quote(v) FROM t ORDER BY v",
                        [](const SQLite::Statement &row) { return row.getColumn(0).getString(); }),
        (QList<std::string> {"NULL", "1"}));
    EXPECT_FALSE(connection.hasRow("SELECT 1 FROM t WHERE v = ?", 2));
}

TEST(AnswerIdMapTest, repliesMatchedToThePayload)
{
    const auto json = [](const char *text) { return QJsonDocument::fromJson(text).object(); };
    // Question 12 is at index 0 and the answer without a question at index 1, so the latter
    // appears as -2 in the expected maps.
    const QJsonObject sent = payload(QStringLiteral("u"), 1, {12, 0});
    struct Case
    {
        const char *reply;
        QMap<qint64, qint64> expected;
    };
    // An answer without a question is matched by position if the answer ids rise, as 501 and 502
    // do. An answer_index takes precedence: 1 names the answer without a question, while 0 names
    // question 12's answer and is dropped. Two different ids for one question cancel each other,
    // but the same id twice is kept. Ids that are zero, negative, fractional or strings are
    // ignored, and so is an answers value that is not an array.
    const Case cases[] = {
        {R"({"answers":[{"question_id":12,"answer_id":501},{"answer_id":502}]})",
         {{12, 501}, {-2, 502}}},
        {R"({"answers":[{"question_id":12,"answer_id":501},{"question_id":null,"answer_id":502}]})",
         {{12, 501}, {-2, 502}}},
        // Not rising: no positional matching, and no index either.
        {R"({"answers":[{"question_id":12,"answer_id":503},{"answer_id":502}]})", {{12, 503}}},
        {R"({"answers":[{"question_id":12,"answer_id":501},{"answer_id":502,"answer_index":1}]})",
         {{12, 501}, {-2, 502}}},
        {R"({"answers":[{"question_id":12,"answer_id":501},{"answer_id":502,"answer_index":0}]})",
         {{12, 501}}},
        {R"({"answers":[{"question_id":12,"answer_id":501},{"question_id":12,"answer_id":509}]})",
         {}},
        {R"({"answers":[{"question_id":12,"answer_id":501},{"question_id":12,"answer_id":501}]})",
         {{12, 501}}},
        {R"({"answers":[{"question_id":0,"answer_id":501},{"question_id":"12","answer_id":7}]})",
         {}},
        {R"({"answers":[{"question_id":12,"answer_id":0},{"answer_id":-4}]})", {}},
        {R"({"answers":{"question_id":12}})", {}},
        {R"({"answers":[5,{"question_id":13,"answer_id":1.5}]})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answerIdMapFrom(json(c.reply), sent), c.expected) << c.reply;
}
