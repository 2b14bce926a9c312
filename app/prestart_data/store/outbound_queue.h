#pragma once

#include "app/prestart_data/api/upload_outcome.h"
#include "app/prestart_data/store/queue_rows.h"
#include "toolkit/foundation/latch.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class QueueDatabase;

// The repository over the upload queue, and the only code that touches its
// tables. Storing a submission with its photos, confirming an upload,
// recovering interrupted work and abandoning unsent work are each one
// transaction; every call runs to its end synchronously, so nothing spans an
// await. Rows are never deleted: they are also this device's record of the
// pre-starts done on it. Database errors reach the caller.
class OutboundQueue
{
public:
    static inline const QString kUnreadable
        = QStringLiteral("This saved pre-start could not be read.");

    explicit OutboundQueue(std::shared_ptr<QueueDatabase> database);

    // Stored pending; a client UUID already stored keeps its row, and only
    // photo UUIDs new to it are added.
    void enqueueSubmission(qint64 assetId, const QString &clientUuid, const QDateTime &completedAt,
                           const std::optional<QString> &guideSyncStamp,
                           const std::optional<QString> &ownerOrigin,
                           std::optional<qint64> ownerWebsiteUserId, const QJsonObject &payload,
                           const QList<PendingPhoto> &photos);
    // The same with the payload's own text, whose member order is kept.
    void enqueueSubmission(qint64 assetId, const QString &clientUuid, const QDateTime &completedAt,
                           const std::optional<QString> &guideSyncStamp,
                           const std::optional<QString> &ownerOrigin,
                           std::optional<qint64> ownerWebsiteUserId, const QByteArray &payloadJson,
                           const QList<PendingPhoto> &photos);
    bool containsSubmission(const QString &clientUuid) const;
    std::optional<QueuedSubmission> submissionFor(const QString &clientUuid) const;

    // The drain's side. Only the one drain at a time calls these.
    int recoverInterrupted();
    // Rows that cannot be read (a state outside 0-4) are dead-lettered with
    // kUnreadable, so that they never hold the queue up; the number of rows
    // changed. (A payload that is not a JSON object is given up the same way
    // when the drain comes to send it.)
    int setAsideUnreadable();
    // At most `limit` of them when it is not negative.
    QList<QueuedSubmission> dueSubmissions(const QDateTime &now, int limit = -1) const;
    int markSubmissionInFlight(const QString &clientUuid);
    void recordSubmissionFailure(const QueuedSubmission &row, const QString &error,
                                 const QDateTime &now, UploadOutcome outcome);
    void markSubmissionUploaded(const QString &clientUuid, const QMap<qint64, qint64> &answerIds,
                                std::optional<qint64> serverId);
    QList<QueuedPhoto> duePhotos(const QDateTime &now, int limit = -1) const;
    std::optional<qint64> answerIdFor(const QueuedPhoto &photo) const;
    int markPhotoInFlight(const QString &photoUuid);
    int markPhotoUploaded(const QString &photoUuid);
    void recordPhotoFailure(const QueuedPhoto &photo, const QString &error, const QDateTime &now,
                            UploadOutcome outcome);
    QList<QueuedSubmission> dueSignOuts() const;
    void markSignOutUploaded(const QString &clientUuid);
    int markSignOutDeadLettered(const QString &clientUuid, const QString &error);
    // The files of uploaded photos, which a crash after the upload may have
    // left behind.
    QStringList uploadedPhotoFiles() const;
    // A photo of the drain that it will neither read nor delete.
    int deadLetterPhoto(const QString &photoUuid, const QString &error);

    // Counts: every submission not uploaded (dead-lettered and awaiting
    // ones too); the screens' summary; whether anything could still go up.
    int pendingCount() const;
    QueueUiSummary uiSummary() const;
    bool hasUnsentWork() const;
    // Unsent work becomes dead-lettered with `reason`, pending sign-outs too.
    void abandonUnsent(const QString &reason);

    // The history of this device: every submission, newest "completed_at"
    // first; the five newest of one asset.
    QList<QueuedSubmission> completedSubmissions() const;
    // The same, read on a connection of its own to the file at
    // `databasePath` (so any thread may call it), each payload cut down to
    // the members that name its outcome ("outcome", "server_outcome"): the
    // view of thousands of pre-starts reads no answers.
    static QList<QueuedSubmission> completedSummaries(const QString &databasePath);
    // The queue file, opened and brought to its version first.
    QString databasePath() const;
    QList<QueuedSubmission> recentForAsset(qint64 assetId) const;
    // Stamps the acknowledgement of a rejected submission not yet
    // acknowledged: whether a row changed.
    bool acknowledgeRejection(const QString &clientUuid, const QDateTime &now);
    // Online submissions, staged before they are sent live so that nothing
    // is lost while the platform's receipt is outstanding: awaiting online
    // confirmation until a receipt (or the reconciliation) settles them.
    // A client UUID already stored keeps its row.
    void stageOnlineSubmission(qint64 assetId, const QString &clientUuid,
                               const QDateTime &completedAt,
                               const std::optional<QString> &guideSyncStamp,
                               const std::optional<QString> &ownerOrigin,
                               std::optional<qint64> ownerWebsiteUserId,
                               const QByteArray &payloadJson, const QList<PendingPhoto> &photos);
    // Oldest first.
    QList<QueuedSubmission> unconfirmedOnlineSubmissions() const;
    // Uploaded, as markSubmissionUploaded, with the payload's
    // "server_outcome" set to the platform's outcome; one transaction.
    void markOnlineUploaded(const QString &clientUuid, const QMap<qint64, qint64> &answerIds,
                            std::optional<qint64> serverId, const QString &serverOutcome);
    // Dead-lettered with `reason`, only while awaiting online confirmation.
    void markOnlineRejected(const QString &clientUuid, const QString &reason);

    // The one drain of this queue, while it runs: a second caller waits for
    // its report instead of draining beside it.
    std::shared_ptr<Latch<DrainReport>> runningDrain() const;
    void setRunningDrain(std::shared_ptr<Latch<DrainReport>> drain);

private:
    void insertSubmission(qint64 assetId, const QString &clientUuid, const QDateTime &completedAt,
                          const std::optional<QString> &guideSyncStamp,
                          const std::optional<QString> &ownerOrigin,
                          std::optional<qint64> ownerWebsiteUserId, const QByteArray &payloadJson,
                          const QList<PendingPhoto> &photos, QueueState state);

    std::shared_ptr<QueueDatabase> m_database;
    std::shared_ptr<Latch<DrainReport>> m_drain;
};

// The JSON object a stored text holds (a payload, an answer id map); none
// when the text is not one.
std::optional<QJsonObject> storedJsonObject(const QString &json);

// The question key -> answer id map as the queue stores it: an object whose
// members are the keys in decimal; members that are not a decimal key with
// an integer value are skipped.
QMap<qint64, qint64> readAnswerIdMap(const QString &json);
QString answerIdMapText(const QMap<qint64, qint64> &answerIds);
