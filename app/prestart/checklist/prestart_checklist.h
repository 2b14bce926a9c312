#pragma once

#include "app/prestart/checklist/prestart_draft.h"
#include "app/prestart/checklist/prestart_payload.h"
#include "app/prestart/checklist/prestart_photos.h"
#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart_data/store/cache_rows.h"
#include "app/prestart_data/store/queue_rows.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class SignatureController;

// One checklist question with the operator's answer.
struct ChecklistQuestion
{
    std::optional<qint64> id;
    QString title;
    std::optional<QString> context;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool imageRequiredForYesResponse = false;
    bool generateWorkOrderOnFailure = false;
    std::optional<QString> imageUrl;
    std::optional<QString> imageVersion;
    // While the reference image is not on screen.
    bool referenceImageUnavailable = false;
    std::optional<bool> answer;
    bool stillOperational = false;
    QString description;
    QList<CapturedPhoto> photos;
    // The operator recorded the answer without a photo.
    bool imageUnavailable = false;

    // "Is the asset safe to use?" and "Is this asset free from damage?".
    static QList<ChecklistQuestion> defaults();
    static ChecklistQuestion fromCached(const CachedQuestion &question);

    // A changed answer clears the description; Yes clears the no-photo
    // statement; the still-operational choice holds only for a No where
    // the question offers it.
    void setAnswer(bool yes, bool stillOperates);
    bool needsPhoto() const;
    bool showsDetails() const;
};

// What else holds a checklist back, as its screen and drafts know it.
struct ChecklistGates
{
    bool draftClaimRefused = false;
    bool draftLoading = false;
    bool draftOffered = false;
    bool resuming = false;
    bool blocked = false;
    bool capturing = false;
    bool busy = false;
    // Online: the live pre-start cannot take the checklist now.
    bool liveUnavailable = false;
};

// The state of one pre-start checklist and every rule over it: what is
// missing, the outcome, the draft it saves and the submission it makes. No
// widgets: the screen shows it and edits it.
class PrestartChecklist
{
public:
    // Guide questions are shuffled once when the guide asks for it.
    PrestartChecklist(CachedAsset asset, std::optional<GuideBundle> bundle, bool repeatUse = false);
    ~PrestartChecklist();

    const CachedAsset &asset() const { return m_asset; }
    const std::optional<GuideBundle> &bundle() const { return m_bundle; }
    bool repeatUse() const { return m_repeatUse; }
    bool usesDefaultQuestions() const;
    // Computed once: the guide never changes under an open checklist.
    const QString &guideVersion() const { return m_guideVersion; }

    QList<ChecklistQuestion> questions;
    QString hoursText;
    QString kilometresText;
    QList<CachedObserver> observers;
    std::optional<qint64> observerId;
    QSet<qint64> openedDocuments;
    QSet<qint64> signedDocuments;
    SignatureController &signature() const { return *m_signature; }

    bool hoursRequired() const;
    bool showHours() const;
    bool kilometresRequired() const;
    bool showKilometres() const;
    bool showMeters() const { return showHours() || showKilometres(); }
    std::optional<double> cachedHours() const;
    std::optional<double> cachedKilometres() const;
    std::optional<double> enteredHours() const { return meterReading(hoursText); }
    std::optional<double> enteredKilometres() const { return meterReading(kilometresText); }
    bool needsObserver() const;
    bool signatureRequired() const;
    QList<CachedDocument> documents() const;

    int answeredCount() const;
    bool allAnswered() const;
    int descriptionsOutstanding() const;
    int photosOutstanding() const;
    bool documentsSatisfied() const;
    bool metersSatisfied() const;
    bool metersLookBackwards() const;
    PrestartOutcome outcome() const;
    std::optional<QString> blockedReason() const;
    bool canSubmit(const ChecklistGates &gates) const;

    // Trimmed, finite and not negative; none otherwise.
    static std::optional<double> meterReading(const QString &text);
    // 1234.0 as "1234", 1234.56 as "1234.6".
    static QString formatMeter(double value);

    // "question:<id>", or "default:<n>" for the n-th question without an id.
    QString questionKey(int index) const;
    bool hasDraftInputs() const;

    // Sets the answer; the photos a Yes drops leave the question and are
    // returned for the caller to discard.
    QList<CapturedPhoto> chooseAnswer(int index, bool yes, bool stillOperates = false);

    PrestartDraft captureDraft(const QDateTime &savedAt, const QString &submissionUuid) const;
    // Puts a resumed draft in place; each question's photos become the
    // copies made for its key, and the photos they replace are returned.
    QList<CapturedPhoto> applyDraft(const PrestartDraft &draft,
                                    const QHash<QString, QList<CapturedPhoto>> &copies);

    struct Submission
    {
        QString clientUuid;
        QDateTime completedAt;
        std::optional<QString> guideSyncedAt;
        std::optional<qint64> operatorId;
        std::optional<QByteArray> signaturePng;
    };
    PrestartPayload payload(const Submission &submission) const;
    // Each held photo with its question's key: the id, or -1 - i for the
    // question at position i without one.
    QList<PendingPhoto> photoRecords() const;
    QList<CapturedPhoto> allPhotos() const;

private:
    CachedAsset m_asset;
    std::optional<GuideBundle> m_bundle;
    bool m_repeatUse;
    QString m_guideVersion;
    std::unique_ptr<SignatureController> m_signature;
};
