#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The upload state of a submission, a photo or a sign-out, stored as its
// index; the order is part of the file format.
enum class QueueState {
    pending = 0,
    inFlight = 1,
    uploaded = 2,
    deadLettered = 3,
    awaitingOnlineConfirmation = 4,
};

struct QueuedSubmission
{
    QString clientUuid;
    qint64 assetId = 0;
    std::optional<qint64> ownerWebsiteUserId;
    std::optional<QString> ownerOrigin;
    QString payloadJson;
    std::optional<QString> guideSyncedAt;
    QDateTime completedAt;
    QueueState state = QueueState::pending;
    qint64 attempts = 0;
    QDateTime nextAttemptAt;
    std::optional<QString> lastError;
    std::optional<QDateTime> rejectionAcknowledgedAt;
    std::optional<qint64> serverId;
    std::optional<QString> answerIdMapJson;
    std::optional<QDateTime> signOutAt;
    std::optional<QueueState> signOutState;
    QDateTime createdAt;

    bool operator==(const QueuedSubmission &) const = default;
};

struct QueuedPhoto
{
    QString photoUuid;
    QString clientUuid;
    // The question's id, or -1 - i for the answer at position i without one.
    std::optional<qint64> questionId;
    QString filePath;
    QueueState state = QueueState::pending;
    qint64 attempts = 0;
    QDateTime nextAttemptAt;
    std::optional<QString> lastError;
    QDateTime createdAt;

    bool operator==(const QueuedPhoto &) const = default;
};

// A photo handed over with its submission.
struct PendingPhoto
{
    QString photoUuid;
    QString filePath;
    qint64 questionKey = 0;
};

// The submission counts the screens show.
struct QueueUiSummary
{
    // Pending or in flight.
    int waiting = 0;
    int awaitingConfirmation = 0;
    // Dead-lettered and not yet acknowledged.
    int notAccepted = 0;

    bool operator==(const QueueUiSummary &) const = default;
};

// What one pass of the queue's drain achieved.
struct DrainReport
{
    int submissionsUploaded = 0;
    int photosUploaded = 0;
    int signOutsUploaded = 0;
    int deadLettered = 0;
    // The platform answered that the handset must enrol again.
    bool needsEnrolment = false;
    // Submissions not yet uploaded when the pass ended.
    int pending = 0;

    bool operator==(const DrainReport &) const = default;
};
