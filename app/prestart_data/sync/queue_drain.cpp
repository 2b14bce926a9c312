/*
 * Works through the due items of the queue in one pass, with submissions, photos and sign-outs
 * drawing on one budget in that order. Each item is sent and its result recorded before the next
 * one starts. The order matters because a photo can only be uploaded against an answer id, which
 * the reply to its submission supplies. Overlapping callers share a latch kept in the queue, so
 * they wait for the same pass and get the same report or exception.
 */
#include "app/prestart_data/sync/queue_drain.h"

#include "app/prestart_data/api/answer_id_map.h"
#include "app/prestart_data/api/corvessen_api.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "toolkit/foundation/json_integer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>

namespace {

const QString kNotInPhotos = QStringLiteral("This photo is not among the saved pre-start photos.");
const QString kNoUsableId = QStringLiteral("The platform's reply named no usable submission id.");

// Held by value in each coroutine, so a pass can outlive the QueueDrain that started it.
// `leftoversCleared` points to the flag of that QueueDrain, so setting it here also counts for
// later passes.
struct Pass
{
    std::shared_ptr<CorvessenApi> api;
    std::shared_ptr<OutboundQueue> queue;
    QString photosFolder;
    QDateTime now;
    std::shared_ptr<bool> leftoversCleared;
};

// An existing file is resolved through symbolic links, so a link in the folder that leads
// elsewhere counts as outside. A missing file has no canonical path, so its cleaned absolute path
// is compared instead. An empty folder name admits nothing.
bool insideFolder(const QString &file, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The trailing slash keeps sibling folders apart: with /data/photos as the folder,
    // /data/photos2/a.jpg does not start with /data/photos/ and is refused.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + u'/';
    QFileInfo info(file);
    const QString path
        = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    const QString canonicalRoot
        = QFileInfo(folder).exists() ? QFileInfo(folder).canonicalFilePath() + u'/' : root;
    return path.startsWith(canonicalRoot);
}

QCoro::Task<UploadOutcome> sendSubmission(Pass pass, QueuedSubmission row)
{
    pass.queue->markSubmissionInFlight(row.clientUuid);
    // Parsed only because answerIdMapFrom() needs the object later. The request carries the stored
    // text itself, so a repeat sends the same body.
    const std::optional<QJsonObject> payload = storedJsonObject(row.payloadJson);
    if (!payload) {
        pass.queue->recordSubmissionFailure(row, OutboundQueue::kUnreadable, pass.now,
                                            UploadOutcome::deadLetter);
        co_return UploadOutcome::deadLetter;
    }
    const ApiResult result = co_await pass.api->submit(row.payloadJson.toUtf8());
    if (result.outcome != UploadOutcome::accepted) {
        pass.queue->recordSubmissionFailure(row, result.describe(), pass.now, result.outcome);
        co_return result.outcome;
    }
    const QJsonObject reply = result.json().value_or(QJsonObject());
    const QJsonValue id = reply.value(QStringLiteral("id"));
    std::optional<qint64> serverId;
    // A reply without an id still counts as uploaded, with no server id stored. Only an id that is
    // present but unusable leads to a retry: {} is accepted, {"id": "abc"} is not.
    if (!id.isUndefined()) {
        // Not an integer: the platform's answer cannot be recorded, so the
        // item is sent again later; the platform answers a repeat alike.
        serverId = jsoninteger::wholeNumber(id);
        if (!serverId) {
            pass.queue->recordSubmissionFailure(row, kNoUsableId, pass.now, UploadOutcome::retry);
            co_return UploadOutcome::retry;
        }
    }
    pass.queue->markSubmissionUploaded(row.clientUuid, answerIdMapFrom(reply, *payload), serverId);
    co_return UploadOutcome::accepted;
}

// True for exactly one answer without a question, since with two there would be no telling which
// one a photo belongs to. A missing and a null question_id count alike, and elements that are not
// objects are skipped. Question ids 7, null, 9 give true; null, null give false.
bool onlyQuestionlessAnswer(const QJsonObject &payload)
{
    const QJsonArray answers = payload.value(QStringLiteral("answers")).toArray();
    int questionless = 0;
    for (const QJsonValue &answer : answers) {
        const QJsonValue question = answer.toObject().value(QStringLiteral("question_id"));
        if (answer.isObject() && (question.isUndefined() || question.isNull()))
            ++questionless;
    }
    return questionless == 1;
}

// Sends an uploaded submission again to learn the answer id of a photo
// without a question; reEnrol ends the pass.
QCoro::Task<UploadOutcome> repairAnswerIds(Pass pass, QueuedPhoto photo)
{
    // Each failed condition from here to the request answers `retry` without sending anything.
    // sendPhoto() then goes on without an answer id and records the failure on the photo.
    const std::optional<QueuedSubmission> submission = pass.queue->submissionFor(photo.clientUuid);
    if (!submission || submission->state != QueueState::uploaded)
        co_return UploadOutcome::retry;
    const std::optional<QJsonObject> payload = storedJsonObject(submission->payloadJson);
    if (!payload || payload->value(QStringLiteral("submitted_offline")) != QJsonValue(true))
        co_return UploadOutcome::retry;
    if (!photo.questionId && !onlyQuestionlessAnswer(*payload))
        co_return UploadOutcome::retry;
    const ApiResult result = co_await pass.api->submit(submission->payloadJson.toUtf8());
    if (result.outcome != UploadOutcome::accepted)
        co_return result.outcome;
    // The stored map is the base and fresh entries win, so ids missing from the new reply are
    // kept. Stored {7: 70, 8: 80} and a reply giving {8: 81} become {7: 70, 8: 81}.
    QMap<qint64, qint64> answerIds
        = readAnswerIdMap(submission->answerIdMapJson.value_or(QString()));
    const QMap<qint64, qint64> fresh
        = answerIdMapFrom(result.json().value_or(QJsonObject()), *payload);
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        answerIds.insert(it.key(), it.value());
    pass.queue->markSubmissionUploaded(photo.clientUuid, answerIds, submission->serverId);
    co_return UploadOutcome::accepted;
}

// `handled` names the submissions that need no repeat in this pass, because they were just
// accepted or a repair was already tried. It belongs to drainPass(), which awaits each call, so
// the pointer stays valid across suspensions.
QCoro::Task<UploadOutcome> sendPhoto(Pass pass, QueuedPhoto photo, QSet<QString> *handled)
{
    // Checked before the path reaches the upload or the delete below, so a row that points outside
    // the folder causes neither.
    if (!insideFolder(photo.filePath, pass.photosFolder)) {
        pass.queue->deadLetterPhoto(photo.photoUuid, kNotInPhotos);
        co_return UploadOutcome::deadLetter;
    }
    std::optional<qint64> answerId = pass.queue->answerIdFor(photo);
    const bool questionless = !photo.questionId || *photo.questionId < 1;
    if (!answerId && questionless && !handled->contains(photo.clientUuid)) {
        // Inserted before the result is known, so a failed repair is not repeated for the next
        // photo of the same submission in this pass.
        handled->insert(photo.clientUuid);
        const UploadOutcome repaired = co_await repairAnswerIds(pass, photo);
        if (repaired == UploadOutcome::reEnrol)
            co_return UploadOutcome::reEnrol;
        if (repaired == UploadOutcome::accepted)
            answerId = pass.queue->answerIdFor(photo);
    }
    QString failure;
    UploadOutcome outcome = UploadOutcome::retry;
    if (!answerId) {
        failure = QStringLiteral("No answer_id for question ")
            + (photo.questionId ? QString::number(*photo.questionId) : QStringLiteral("null"));
        // Only questionless photos get the repair above, so for a real question a missing answer
        // id is final. A photo for question 7 is dead-lettered here, while one with question null
        // or 0 is tried again.
        outcome = questionless ? UploadOutcome::retry : UploadOutcome::deadLetter;
    } else {
        pass.queue->markPhotoInFlight(photo.photoUuid);
        const ApiResult result = co_await pass.api->uploadPhoto(*answerId, photo.clientUuid,
                                                                photo.filePath, photo.photoUuid);
        if (result.outcome == UploadOutcome::accepted) {
            // The mark comes before the delete. A crash between the two leaves a stray file, which
            // a later first pass can clear; the other order could leave a row still to be sent
            // whose file is gone.
            pass.queue->markPhotoUploaded(photo.photoUuid);
            QFile::remove(photo.filePath);
            co_return UploadOutcome::accepted;
        }
        failure = result.describe();
        outcome = result.outcome;
    }
    pass.queue->recordPhotoFailure(photo, failure, pass.now, outcome);
    co_return outcome;
}

// Counts an item's outcome into the report, `uploaded` being the count of its
// kind; true when the pass ends there because the handset must enrol again.
bool counted(DrainReport &report, UploadOutcome outcome, int &uploaded)
{
    if (outcome == UploadOutcome::accepted)
        ++uploaded;
    else if (outcome == UploadOutcome::deadLetter)
        ++report.deadLettered;
    else if (outcome == UploadOutcome::reEnrol)
        report.needsEnrolment = true;
    return outcome == UploadOutcome::reEnrol;
}

QCoro::Task<DrainReport> drainPass(Pass pass)
{
    OutboundQueue &queue = *pass.queue;
    queue.recoverInterrupted();
    queue.setAsideUnreadable();
    if (!*pass.leftoversCleared) {
        // These deletions cost no budget. Removing a file that is already gone merely fails, so
        // the whole list can be gone through without checking which files remain.
        for (const QString &file : queue.uploadedPhotoFiles()) {
            if (insideFolder(file, pass.photosFolder))
                QFile::remove(file);
        }
        *pass.leftoversCleared = true;
    }
    DrainReport report;
    // Counts items tried, not items accepted. With 30 due submissions, 10 tries are left for
    // photos; 10 due photos use those up, and the sign-outs wait for another pass.
    int budget = QueueDrain::kBudget;
    QSet<QString> handled;
    // Once true, no later kind of item is started, either because the budget ran out or because
    // the handset must enrol again.
    bool spent = false;

    for (const QueuedSubmission &row : queue.dueSubmissions(pass.now, budget)) {
        if (budget < 1) {
            spent = true;
            break;
        }
        --budget;
        const UploadOutcome outcome = co_await sendSubmission(pass, row);
        if (outcome == UploadOutcome::accepted)
            handled.insert(row.clientUuid);
        if (counted(report, outcome, report.submissionsUploaded)) {
            spent = true;
            break;
        }
    }

    if (!spent && budget >= 1) {
        for (const QueuedPhoto &photo : queue.duePhotos(pass.now, budget)) {
            if (budget < 1) {
                spent = true;
                break;
            }
            --budget;
            const UploadOutcome outcome = co_await sendPhoto(pass, photo, &handled);
            if (counted(report, outcome, report.photosUploaded)) {
                spent = true;
                break;
            }
        }
    } else {
        spent = true;
    }

    if (!spent && budget >= 1) {
        for (const QueuedSubmission &row : queue.dueSignOuts()) {
            if (budget < 1)
                break;
            --budget;
            // A pending sign-out always has its time; a row without one
            // cannot be sent and is given up.
            if (!row.signOutAt) {
                queue.markSignOutDeadLettered(row.clientUuid, OutboundQueue::kUnreadable);
                ++report.deadLettered;
                continue;
            }
            const ApiResult result = co_await pass.api->signOut(row.clientUuid, *row.signOutAt);
            // A `retry` outcome matches neither branch, so nothing is written and the sign-out row
            // stays as it was.
            if (result.outcome == UploadOutcome::accepted)
                queue.markSignOutUploaded(row.clientUuid);
            else if (result.outcome == UploadOutcome::deadLetter)
                queue.markSignOutDeadLettered(row.clientUuid, result.describe());
            if (counted(report, result.outcome, report.signOutsUploaded))
                break;
        }
    }
    report.pending = queue.pendingCount();
    co_return report;
}

// Settles the latch on success and on any exception, since callers waiting on it would otherwise
// never resume. The exception travels through the latch because nobody awaits this task.
QCoro::Task<> runGuarded(Pass pass, std::shared_ptr<Latch<DrainReport>> latch)
{
    try {
        const DrainReport report = co_await drainPass(pass);
        latch->complete(report);
    } catch (...) {
        latch->fail(std::current_exception());
    }
}

} // namespace

QueueDrain::QueueDrain(std::shared_ptr<CorvessenApi> api, std::shared_ptr<OutboundQueue> queue,
                       QString photosFolder)
    : m_api(std::move(api))
    , m_queue(std::move(queue))
    , m_photosFolder(std::move(photosFolder))
{ }

QCoro::Task<DrainReport> QueueDrain::run(QDateTime now) const
{
    // Nothing suspends between this check and setRunningDrain(), so two callers on the same thread
    // cannot both start a pass. A caller that joins a running pass has its own `now` ignored.
    if (std::shared_ptr<Latch<DrainReport>> running = m_queue->runningDrain())
        return Latch<DrainReport>::wait(running);
    auto latch = Latch<DrainReport>::create();
    m_queue->setRunningDrain(latch);
    Pass pass {m_api, m_queue, m_photosFolder, std::move(now), m_leftoversCleared};
    // A QCoro task starts running at once and carries on after its handle is dropped, so the pass
    // goes on even if the caller gives up waiting. That early start is also why the latch is
    // registered first.
    runGuarded(std::move(pass), latch);
    return Latch<DrainReport>::wait(latch);
}
