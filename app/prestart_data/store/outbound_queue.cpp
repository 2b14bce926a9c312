/*
 * Stores finished submissions and their photos, and tracks each one's way to the server through a
 * state number: 0 waiting, 1 in flight, 2 uploaded, 3 given up or rejected, 4 awaiting the outcome
 * of an online attempt. A caller reads due rows, marks one in flight, then records success or
 * failure, which sets the next state. Photos and sign-outs become due only once their submission
 * is in state 2, and photos then need the answer ids stored with it. After an interruption,
 * recoverInterrupted() must return rows from state 1 to 0, since the due queries do not select
 * state 1.
 */
#include "app/prestart_data/store/outbound_queue.h"

#include "app/prestart_data/store/queue_database.h"
#include "app/storage/ordered_json.h"
#include "toolkit/foundation/json_integer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Throws for a number outside 0 to 4, and one such row makes the whole list being read fail.
// setAsideUnreadable() repairs these rows in SQL, without passing through here.
QueueState stateOf(qint64 index)
{
    if (index < 0 || index > 4)
        throw StoreException("A queued row holds an unknown state.");
    return QueueState(index);
}

// A null column gives an invalid QDateTime rather than an error, so the rest of the row can still
// be read.
QDateTime requiredTime(const SQLite::Statement &row, const char *column)
{
    const auto time = optionalDateTime(row, column);
    return time.value_or(QDateTime());
}

// The upload columns a queued submission and a queued photo share.
template<typename Queued> void readUploadState(const SQLite::Statement &row, Queued &queued)
{
    queued.state = stateOf(requiredInteger(row, "state"));
    queued.attempts = requiredInteger(row, "attempts");
    queued.nextAttemptAt = requiredTime(row, "next_attempt_at");
    queued.lastError = optionalText(row, "last_error");
}

QueuedSubmission submissionFrom(const SQLite::Statement &row)
{
    QueuedSubmission s;
    s.clientUuid = requiredText(row, "client_uuid");
    s.assetId = requiredInteger(row, "asset_id");
    s.ownerWebsiteUserId = optionalInteger(row, "owner_website_user_id");
    s.ownerOrigin = optionalText(row, "owner_origin");
    s.payloadJson = requiredText(row, "payload_json");
    s.guideSyncedAt = optionalText(row, "guide_synced_at");
    s.completedAt = requiredTime(row, "completed_at");
    readUploadState(row, s);
    s.rejectionAcknowledgedAt = optionalDateTime(row, "rejection_acknowledged_at");
    s.serverId = optionalInteger(row, "server_id");
    s.answerIdMapJson = optionalText(row, "answer_id_map_json");
    s.signOutAt = optionalDateTime(row, "sign_out_at");
    // A null sign_out_state leaves the field empty, which is different from state 0, a sign-out
    // waiting to be sent.
    if (const auto signOut = optionalInteger(row, "sign_out_state"))
        s.signOutState = stateOf(*signOut);
    s.createdAt = requiredTime(row, "created_at");
    return s;
}

QueuedPhoto photoFrom(const SQLite::Statement &row)
{
    QueuedPhoto p;
    p.photoUuid = requiredText(row, "photo_uuid");
    p.clientUuid = requiredText(row, "client_uuid");
    // May be null; answerIdFor() then works out the question from the submission's payload.
    p.questionId = optionalInteger(row, "question_id");
    p.filePath = requiredText(row, "file_path");
    readUploadState(row, p);
    p.createdAt = requiredTime(row, "created_at");
    return p;
}

// SQLite reports the count of the latest statement only, so this must be read straight after each
// update.
int changes(StoreConnection &db)
{
    return db.database().getChanges();
}

// Binds the failure's state, attempt count, message and next attempt, then
// the row's key, as the failure updates of both queued tables take them.
void recordFailure(StoreConnection &db, const std::string &sql, qint64 previousAttempts,
                   const QString &error, const QDateTime &now, UploadOutcome outcome,
                   const QString &key)
{
    // Counts on from the row the caller read, not from the database, so a stale copy would store
    // too low a count.
    const qint64 attempts = previousAttempts + 1;
    // The cap of 1000 applies only to the delay's argument and keeps the cast to int in range; the
    // stored count is not capped. With 2 earlier attempts, 3 is stored and the wait is
    // retryDelay(3).
    const QDateTime next = now.addSecs(retryDelay(int(std::min<qint64>(attempts, 1000))).count());
    // Every outcome but deadLetter puts the row back to 0 for another try. A dead letter also gets
    // a next attempt time, which has no effect because the due queries ask for state 0.
    db.run(sql, outcome == UploadOutcome::deadLetter ? 3 : 0, attempts, error, next, key);
}

// Runs each update with the one message it binds, in one transaction; the
// rows they changed.
int runWithMessage(StoreConnection &db, std::initializer_list<const char *> updates,
                   const QString &message)
{
    // Each statement must have exactly one placeholder. A row changed by two of the statements is
    // counted twice.
    int changed = 0;
    db.transaction([&] {
        for (const char *sql : updates)
            changed += db.run(sql, message);
    });
    return changed;
}

} // namespace

// Text that does not parse gives none, and so does valid JSON of another kind, such as "[1]". The
// text "{}" gives an empty object, which callers can tell from none.
std::optional<QJsonObject> storedJsonObject(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Unusable text gives an empty map, and a bad entry is skipped without losing the others.
QMap<qint64, qint64> readAnswerIdMap(const QString &json)
{
    QMap<qint64, qint64> answers;
    const std::optional<QJsonObject> object = storedJsonObject(json);
    if (!object)
        return answers;
    for (auto it = object->begin(); it != object->end(); ++it) {
        bool ok = false;
        const qint64 key = it.key().toLongLong(&ok);
        const QJsonValue value = it.value();
        const std::optional<qint64> number = jsoninteger::wholeNumber(value);
        // The key must be written exactly as the number prints: "7" and "-2" pass, while "07"
        // parses to 7 but is skipped. This way two spellings cannot compete for one key. A value
        // such as 12.5 is skipped as well.
        if (!ok || QString::number(key) != it.key() || !number)
            continue;
        answers.insert(key, *number);
    }
    return answers;
}

// Writes keys in the plain decimal form readAnswerIdMap() accepts, so a map survives the round
// trip. The pairs 7 to 101 and -1 to 102 become {"-1":102,"7":101}.
QString answerIdMapText(const QMap<qint64, qint64> &answerIds)
{
    QJsonObject object;
    for (auto it = answerIds.begin(); it != answerIds.end(); ++it)
        object.insert(QString::number(it.key()), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

OutboundQueue::OutboundQueue(std::shared_ptr<QueueDatabase> database)
    : m_database(std::move(database))
{ }

void OutboundQueue::enqueueSubmission(qint64 assetId, const QString &clientUuid,
                                      const QDateTime &completedAt,
                                      const std::optional<QString> &guideSyncStamp,
                                      const std::optional<QString> &ownerOrigin,
                                      std::optional<qint64> ownerWebsiteUserId,
                                      const QJsonObject &payload, const QList<PendingPhoto> &photos)
{
    // QJsonObject sorts its members by key, so this overload does not keep the order in which they
    // were added. A caller that needs its exact text stored passes bytes instead.
    enqueueSubmission(assetId, clientUuid, completedAt, guideSyncStamp, ownerOrigin,
                      ownerWebsiteUserId, QJsonDocument(payload).toJson(QJsonDocument::Compact),
                      photos);
}

void OutboundQueue::enqueueSubmission(qint64 assetId, const QString &clientUuid,
                                      const QDateTime &completedAt,
                                      const std::optional<QString> &guideSyncStamp,
                                      const std::optional<QString> &ownerOrigin,
                                      std::optional<qint64> ownerWebsiteUserId,
                                      const QByteArray &payloadJson,
                                      const QList<PendingPhoto> &photos)
{
    insertSubmission(assetId, clientUuid, completedAt, guideSyncStamp, ownerOrigin,
                     ownerWebsiteUserId, payloadJson, photos, QueueState::pending);
}

// State 4 keeps the row out of dueSubmissions(), so the queue does not send it while the online
// attempt is still undecided. The submission is already on disk by then and shows up in
// unconfirmedOnlineSubmissions() if no outcome is recorded.
void OutboundQueue::stageOnlineSubmission(qint64 assetId, const QString &clientUuid,
                                          const QDateTime &completedAt,
                                          const std::optional<QString> &guideSyncStamp,
                                          const std::optional<QString> &ownerOrigin,
                                          std::optional<qint64> ownerWebsiteUserId,
                                          const QByteArray &payloadJson,
                                          const QList<PendingPhoto> &photos)
{
    insertSubmission(assetId, clientUuid, completedAt, guideSyncStamp, ownerOrigin,
                     ownerWebsiteUserId, payloadJson, photos,
                     QueueState::awaitingOnlineConfirmation);
}

void OutboundQueue::insertSubmission(qint64 assetId, const QString &clientUuid,
                                     const QDateTime &completedAt,
                                     const std::optional<QString> &guideSyncStamp,
                                     const std::optional<QString> &ownerOrigin,
                                     std::optional<qint64> ownerWebsiteUserId,
                                     const QByteArray &payloadJson,
                                     const QList<PendingPhoto> &photos, QueueState state)
{
    StoreConnection &db = m_database->connection();
    // One time serves the submission and its photos. As the first attempt time it makes a pending
    // row due at once.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The transaction keeps a submission from being stored without its photos if an insert throws.
    db.transaction([&] {
        // Columns not named here, such as attempts and last_error, are left to the table's own
        // defaults.
        StoreRow row {{QStringLiteral("client_uuid"), clientUuid},
                      {QStringLiteral("asset_id"), assetId},
                      {QStringLiteral("owner_website_user_id"), rowValue(ownerWebsiteUserId)},
                      {QStringLiteral("owner_origin"), rowValue(ownerOrigin)},
                      {QStringLiteral("payload_json"), QString::fromUtf8(payloadJson)},
                      {QStringLiteral("guide_synced_at"), rowValue(guideSyncStamp)},
                      {QStringLiteral("completed_at"), completedAt},
                      {QStringLiteral("state"), int(state)},
                      {QStringLiteral("next_attempt_at"), now},
                      {QStringLiteral("created_at"), now}};
        // A repeated client uuid leaves the stored row as it is, including its state and payload,
        // so submitting twice does not restart an upload.
        insertRow(db, QueueDatabase::queuedSubmissions(), row, OnConflict::ignore);
        // This runs even when the submission was already there, so a photo with a new uuid joins
        // the existing row while a known one is ignored.
        for (const PendingPhoto &photo : photos)
            insertRow(db, QueueDatabase::queuedPhotos(),
                      {{QStringLiteral("photo_uuid"), photo.photoUuid},
                       {QStringLiteral("client_uuid"), clientUuid},
                       {QStringLiteral("file_path"), photo.filePath},
                       {QStringLiteral("question_id"), photo.questionKey},
                       {QStringLiteral("next_attempt_at"), now},
                       {QStringLiteral("created_at"), now}},
                      OnConflict::ignore);
    });
}

bool OutboundQueue::containsSubmission(const QString &clientUuid) const
{
    return m_database->connection().hasRow(
        "SELECT 1 FROM queued_submissions WHERE client_uuid = ? LIMIT 1", clientUuid);
}

std::optional<QueuedSubmission> OutboundQueue::submissionFor(const QString &clientUuid) const
{
    return m_database->connection().firstRow(
        "SELECT * FROM queued_submissions WHERE client_uuid = ?", submissionFrom, clientUuid);
}

// Attempts and next attempt time stay as they were, so an interruption does not count as a
// failure. It must not run during a drain, because it would also release the rows being sent at
// that moment and let them be sent again.
int OutboundQueue::recoverInterrupted()
{
    StoreConnection &db = m_database->connection();
    int reset = 0;
    db.transaction([&] {
        db.execute("UPDATE queued_submissions SET state = 0 WHERE state = 1");
        reset += changes(db);
        db.execute("UPDATE queued_photos SET state = 0 WHERE state = 1");
        reset += changes(db);
    });
    return reset;
}

// Works on the raw numbers, since reading such a row would throw in stateOf(). A submission's own
// state and its sign-out state are checked separately, so an unknown sign-out state does not undo
// a finished upload. A row with both unknown adds 2 to the result.
int OutboundQueue::setAsideUnreadable()
{
    return runWithMessage(
        m_database->connection(),
        {"UPDATE queued_submissions SET state = 3, last_error = ? WHERE state NOT BETWEEN 0 "
         "AND 4",
         "UPDATE queued_submissions SET sign_out_state = 3, last_error = ? "
         "WHERE sign_out_state IS NOT NULL AND sign_out_state NOT BETWEEN 0 AND 4",
         "UPDATE queued_photos SET state = 3, last_error = ? WHERE state NOT BETWEEN 0 AND "
         "4"},
        kUnreadable);
}

// Oldest first, so a backlog goes out in the order it was created. A row whose retry time lies
// ahead is passed over and does not hold up later ones.
QList<QueuedSubmission> OutboundQueue::dueSubmissions(const QDateTime &now, int limit) const
{
    return m_database->connection().rows(
        "SELECT * FROM queued_submissions WHERE state = 0 AND next_attempt_at <= ? "
        "ORDER BY created_at LIMIT ?",
        submissionFrom, now, limit);
}

// Returns 0 when no row has this uuid. The present state is not checked, so the caller should pass
// a row it has just read as due.
int OutboundQueue::markSubmissionInFlight(const QString &clientUuid)
{
    return m_database->connection().run(
        "UPDATE queued_submissions SET state = 1 WHERE client_uuid = ?", clientUuid);
}

// Takes the whole row because the new attempt count is built on row.attempts.
void OutboundQueue::recordSubmissionFailure(const QueuedSubmission &row, const QString &error,
                                            const QDateTime &now, UploadOutcome outcome)
{
    recordFailure(m_database->connection(),
                  "UPDATE queued_submissions SET state = ?, attempts = ?, last_error = ?, "
                  "next_attempt_at = ? WHERE client_uuid = ?",
                  row.attempts, error, now, outcome, row.clientUuid);
}

// State 2 is what releases the photos and the sign-out, so the answer id map is written in the
// same statement: a photo cannot become due before the ids it needs are stored. The error of an
// earlier attempt is cleared.
void OutboundQueue::markSubmissionUploaded(const QString &clientUuid,
                                           const QMap<qint64, qint64> &answerIds,
                                           std::optional<qint64> serverId)
{
    m_database->connection().run(
        "UPDATE queued_submissions SET state = 2, last_error = NULL, server_id = ?, "
        "answer_id_map_json = ? WHERE client_uuid = ?",
        serverId, answerIdMapText(answerIds), clientUuid);
}

// The next attempt time is not consulted, so a row is listed from the moment it is staged.
QList<QueuedSubmission> OutboundQueue::unconfirmedOnlineSubmissions() const
{
    return m_database->connection().rows(
        "SELECT * FROM queued_submissions WHERE state = 4 ORDER BY created_at", submissionFrom);
}

void OutboundQueue::markOnlineUploaded(const QString &clientUuid,
                                       const QMap<qint64, qint64> &answerIds,
                                       std::optional<qint64> serverId, const QString &serverOutcome)
{
    StoreConnection &db = m_database->connection();
    db.transaction([&] {
        // The stored text keeps its bytes; one it cannot read stays as it is
        // rather than give way to the outcome alone.
        const std::optional<QueuedSubmission> row = submissionFor(clientUuid);
        // Without a stored row there is no payload, and the update to state 2 below then matches
        // nothing.
        const std::optional<QByteArray> payload = row
            ? withJsonMembers(row->payloadJson.toUtf8(),
                              {{QStringLiteral("server_outcome"), jsonString(serverOutcome)}})
            : std::nullopt;
        if (payload)
            db.run("UPDATE queued_submissions SET payload_json = ? WHERE client_uuid = ?",
                   QString::fromUtf8(*payload), clientUuid);
        // Inside the same transaction, so no reader sees the row as uploaded while its payload
        // still lacks an outcome that could be added.
        markSubmissionUploaded(clientUuid, answerIds, serverId);
    });
}

// The check for state 4 lets a late rejection change only a submission still awaiting its outcome.
// One already uploaded, or put back in the queue, stays as it is.
void OutboundQueue::markOnlineRejected(const QString &clientUuid, const QString &reason)
{
    m_database->connection().run("UPDATE queued_submissions SET state = 3, last_error = ? "
                                 "WHERE client_uuid = ? AND state = 4",
                                 reason, clientUuid);
}

// The join holds back a photo until its submission is uploaded, because only then is there an
// answer to attach it to. Photos of a rejected submission are therefore not returned, whatever
// their own state.
QList<QueuedPhoto> OutboundQueue::duePhotos(const QDateTime &now, int limit) const
{
    return m_database->connection().rows(
        "SELECT p.* FROM queued_photos p JOIN queued_submissions s ON s.client_uuid = "
        "p.client_uuid "
        "WHERE p.state = 0 AND p.next_attempt_at <= ? AND s.state = 2 ORDER BY p.created_at "
        "LIMIT ?",
        photoFrom, now, limit);
}

// Finds the server's answer id for a photo, first by settling which key the answer has in the
// stored map, then by looking it up. None means the photo cannot be placed: the submission or its
// map is missing, the question is unclear, or the map has no such key.
std::optional<qint64> OutboundQueue::answerIdFor(const QueuedPhoto &photo) const
{
    const std::optional<QueuedSubmission> submission = submissionFor(photo.clientUuid);
    if (!submission || !submission->answerIdMapJson || submission->answerIdMapJson->isEmpty())
        return std::nullopt;
    std::optional<qint64> key = photo.questionId;
    // A photo without a question id can still be placed if exactly one answer in the payload has
    // no question id either.
    if (!key) {
        const std::optional<QJsonObject> payload = storedJsonObject(submission->payloadJson);
        const QJsonValue answers
            = payload ? payload->value(QStringLiteral("answers")) : QJsonValue();
        if (!answers.isArray())
            return std::nullopt;
        QList<qint64> keys;
        const QJsonArray list = answers.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValue question = list[i].toObject().value(QStringLiteral("question_id"));
            // An answer without a question id is keyed by its position as -1 - i, so index 0 gives
            // -1 and index 2 gives -3, clear of positive question ids. The isObject() test is
            // needed because toObject() turns any other value into an empty object, which would
            // look like an answer without an id.
            if (list[i].isObject() && (question.isUndefined() || question.isNull()))
                keys.append(-1 - qint64(i));
        }
        // With two or more candidates the photo could belong to any of them, so none is returned
        // rather than a guess. With answers for question 5 and then one without an id, the only
        // key is -2, and a map entry "-2":340 gives 340.
        if (keys.size() != 1)
            return std::nullopt;
        key = keys.first();
    }
    const QMap<qint64, qint64> answerIds = readAnswerIdMap(*submission->answerIdMapJson);
    const auto found = answerIds.constFind(*key);
    if (found == answerIds.constEnd())
        return std::nullopt;
    return *found;
}

int OutboundQueue::markPhotoInFlight(const QString &photoUuid)
{
    return m_database->connection().run("UPDATE queued_photos SET state = 1 WHERE photo_uuid = ?",
                                        photoUuid);
}

// The row stays in the table after the upload, which is how uploadedPhotoFiles() can still find
// the path.
int OutboundQueue::markPhotoUploaded(const QString &photoUuid)
{
    return m_database->connection().run(
        "UPDATE queued_photos SET state = 2, last_error = NULL WHERE photo_uuid = ?", photoUuid);
}

void OutboundQueue::recordPhotoFailure(const QueuedPhoto &photo, const QString &error,
                                       const QDateTime &now, UploadOutcome outcome)
{
    recordFailure(m_database->connection(),
                  "UPDATE queued_photos SET state = ?, attempts = ?, last_error = ?, "
                  "next_attempt_at = ? WHERE photo_uuid = ?",
                  photo.attempts, error, now, outcome, photo.photoUuid);
}

// Lists only photos in state 2. Files of photos that are waiting, in flight or given up are left
// out, as their rows have no recorded upload.
QStringList OutboundQueue::uploadedPhotoFiles() const
{
    return m_database->connection().rows(
        "SELECT file_path FROM queued_photos WHERE state = 2",
        [](const SQLite::Statement &row) { return requiredText(row, "file_path"); });
}

// Gives up at once without adding an attempt, unlike recordPhotoFailure(), which also counts the
// try and sets a new time.
int OutboundQueue::deadLetterPhoto(const QString &photoUuid, const QString &error)
{
    return m_database->connection().run(
        "UPDATE queued_photos SET state = 3, last_error = ? WHERE photo_uuid = ?", error,
        photoUuid);
}

// A sign-out waits for its submission to be uploaded. There is no retry time here, so one that is
// still in state 0 after a failed try comes back on the next call.
QList<QueuedSubmission> OutboundQueue::dueSignOuts() const
{
    return m_database->connection().rows(
        "SELECT * FROM queued_submissions WHERE sign_out_state = 0 AND state = 2 "
        "ORDER BY sign_out_at",
        submissionFrom);
}

void OutboundQueue::markSignOutUploaded(const QString &clientUuid)
{
    m_database->connection().run(
        "UPDATE queued_submissions SET sign_out_state = 2 WHERE client_uuid = ?", clientUuid);
}

// Only the sign-out is given up; the submission keeps its own state. The message goes into
// last_error, the column the submission's upload errors also use.
int OutboundQueue::markSignOutDeadLettered(const QString &clientUuid, const QString &error)
{
    return m_database->connection().run(
        "UPDATE queued_submissions SET sign_out_state = 3, last_error = ? WHERE client_uuid = ?",
        error, clientUuid);
}

// Counts everything not uploaded, which includes rejected rows, acknowledged or not, and those
// awaiting an online outcome. The figure can therefore be higher than the waiting number in
// uiSummary().
int OutboundQueue::pendingCount() const
{
    return int(
        m_database->connection()
            .firstRow("SELECT COUNT(*) FROM queued_submissions WHERE state <> 2", firstInteger)
            .value_or(0));
}

QueueUiSummary OutboundQueue::uiSummary() const
{
    // Acknowledged rejections are filtered out before counting, so acknowledging one lowers
    // notAccepted by one.
    StoreStatement statement = m_database->connection().prepared(
        "SELECT state, COUNT(*) FROM queued_submissions "
        "WHERE state <> 3 OR rejection_acknowledged_at IS NULL GROUP BY state");
    QueueUiSummary summary;
    while (statement.executeStep()) {
        const int count = statement.getColumn(1).getInt();
        switch (statement.getColumn(0).getInt()) {
        // Waiting and in flight arrive as separate groups but are shown as one number: 2 in state
        // 0 and 1 in state 1 give waiting = 3. Starting an upload therefore does not change the
        // figure.
        case 0:
        case 1:
            summary.waiting += count;
            break;
        case 3:
            summary.notAccepted += count;
            break;
        case 4:
            summary.awaitingConfirmation += count;
            break;
        // Uploaded rows are grouped too but appear in no figure.
        default:
            break;
        }
    }
    return summary;
}

bool OutboundQueue::hasUnsentWork() const
{
    StoreConnection &db = m_database->connection();
    // A waiting sign-out counts as unsent even when its submission is already uploaded.
    if (db.hasRow("SELECT 1 FROM queued_submissions WHERE state IN (0, 1, 4) "
                  "OR sign_out_state = 0 LIMIT 1"))
        return true;
    // Photos of a rejected submission are left out, since duePhotos() would not hand them over and
    // they would otherwise count as unsent for good.
    return db.hasRow(
        "SELECT 1 FROM queued_photos p JOIN queued_submissions s "
        "ON s.client_uuid = p.client_uuid WHERE p.state IN (0, 1) AND s.state <> 3 LIMIT 1");
}

// Moves waiting rows to state 3 instead of deleting them, so payloads and photo paths stay on
// record with the reason. All three updates share one transaction, and once it commits
// hasUnsentWork() finds nothing until new work is added. Sign-outs need their own update because
// they may wait on submissions that are already uploaded.
void OutboundQueue::abandonUnsent(const QString &reason)
{
    runWithMessage(
        m_database->connection(),
        {"UPDATE queued_submissions SET state = 3, last_error = ? WHERE state IN (0, 1, 4)",
         "UPDATE queued_photos SET state = 3, last_error = ? WHERE state IN (0, 1, 4)",
         "UPDATE queued_submissions SET sign_out_state = 3, last_error = ? "
         "WHERE sign_out_state = 0"},
        reason);
}

// A finished drain reads as none although its pointer is kept until the next one is set. While one
// runs, a caller gets the same latch and can wait on it instead of starting a second drain over
// the same rows.
std::shared_ptr<Latch<DrainReport>> OutboundQueue::runningDrain() const
{
    return m_drain && !m_drain->isDone() ? m_drain : nullptr;
}

void OutboundQueue::setRunningDrain(std::shared_ptr<Latch<DrainReport>> drain)
{
    m_drain = std::move(drain);
}

// Has no state filter, so "completed" refers to the checklist being filled in, not to its upload.
// Waiting and rejected rows are listed too.
QList<QueuedSubmission> OutboundQueue::completedSubmissions() const
{
    return m_database->connection().rows(
        "SELECT * FROM queued_submissions ORDER BY completed_at DESC, created_at DESC",
        submissionFrom);
}

// Reads through its own connection, not the queue's shared one. The returned payloads are cut down
// and must not be used for an upload or for answerIdFor(), which needs the answers.
QList<QueuedSubmission> OutboundQueue::completedSummaries(const QString &databasePath)
{
    // Every column as stored but the payload, which SQLite cuts down where
    // the rows lie, and which reads as an empty object where it is no JSON.
    static const std::string sql = [] {
        QStringList columns;
        // Takes the columns from the table description, so a column added there is selected here
        // too. The names go in unquoted and so must not be SQL keywords. The alias on the
        // shortened payload lets submissionFrom() find it under its usual name; a member the
        // payload lacks comes out as null.
        for (const StoreColumn &column : QueueDatabase::queuedSubmissions().columns)
            columns.append(column.name == u"payload_json" ? QStringLiteral(
                               "CASE WHEN json_valid(payload_json) THEN json_object("
                               "'outcome', json_extract(payload_json, '$.outcome'), "
                               "'server_outcome', json_extract(payload_json, "
                               "'$.server_outcome')) ELSE '{}' END AS payload_json")
                                                          : column.name);
        return (QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                + QStringLiteral(" FROM queued_submissions "
                                 "ORDER BY completed_at DESC, created_at DESC"))
            .toStdString();
    }();
    // Read-only mode does not create a missing file, so the database must exist already. The 5000
    // is the busy timeout in milliseconds, for waiting while another connection holds a lock.
    SQLite::Database database(QFile::encodeName(databasePath).toStdString(), SQLite::OPEN_READONLY,
                              5000);
    SQLite::Statement statement(database, sql);
    return readRows(statement, submissionFrom);
}

QString OutboundQueue::databasePath() const
{
    // Called for its effect: the database is opened first, so that the path handed out can be
    // opened read-only by completedSummaries(). A failure to open is thrown from here.
    m_database->connection();
    return m_database->path();
}

// The five latest by completion time in any state, so submissions still waiting to be sent are
// included.
QList<QueuedSubmission> OutboundQueue::recentForAsset(qint64 assetId) const
{
    return m_database->connection().rows("SELECT * FROM queued_submissions WHERE asset_id = ? "
                                         "ORDER BY completed_at DESC, created_at DESC LIMIT 5",
                                         submissionFrom, assetId);
}

// True only when this call made the change. A second call finds the time already set, returns
// false and keeps the first time; a row in another state or an unknown uuid also gives false.
bool OutboundQueue::acknowledgeRejection(const QString &clientUuid, const QDateTime &now)
{
    return m_database->connection().run(
               "UPDATE queued_submissions SET rejection_acknowledged_at = ? "
               "WHERE client_uuid = ? AND state = 3 AND rejection_acknowledged_at IS NULL",
               now, clientUuid)
        > 0;
}
