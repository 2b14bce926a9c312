#pragma once

#include "app/prestart/checklist/prestart_rules.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One "answers" element of a submission.
struct PayloadAnswer
{
    std::optional<qint64> questionId;
    QString title;
    QString context;
    QString imageLink;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool answer = false;
    bool answerNoOperates = false;
    QString description;
    bool generateWorkOrderOnFailure = false;
    bool imageUnavailable = false;
};

struct PayloadDocument
{
    qint64 documentId = 0;
    bool isSigned = false;
};

// Everything a completed pre-start sends, as the checklist gathered it.
struct PrestartPayload
{
    QString clientUuid;
    qint64 assetId = 0;
    std::optional<qint64> templateId;
    PrestartOutcome outcome = PrestartOutcome::failed;
    bool submittedOffline = true;
    // Online only: the two members after "submitted_offline".
    std::optional<QString> captureToken;
    bool takingOver = false;
    // Local time; written without a zone.
    QDateTime completedAt;
    std::optional<QString> guideSyncedAt;
    QString deviceTimezone;
    bool questionImagesUnavailable = false;
    // A kiosk operator's id; none in user mode.
    std::optional<qint64> operatorId;
    std::optional<qint64> observerId;
    std::optional<QByteArray> signaturePng;
    std::optional<double> reportedHours;
    std::optional<double> reportedKilometres;
    QList<PayloadAnswer> answers;
    QList<PayloadDocument> documents;
};

// The one JSON text of a completed pre-start, members in their fixed order:
// the upload queue stores it and the handset uploads it as it stands.
QByteArray prestartPayloadJson(const PrestartPayload &payload);

// A JSON number that always shows it is a real: 12 as 12.0.
QByteArray jsonReal(double value);
