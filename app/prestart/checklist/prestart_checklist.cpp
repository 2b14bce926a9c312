/*
 * Holds the answers and inputs of one checklist and derives the rest from them on demand: what is
 * outstanding, whether it can be submitted, its draft and its payload. The constructor fills
 * `questions` from the guide, or with two default ones, and the public fields are then edited
 * directly or through chooseAnswer(). blockedReason() and canSubmit() read the same counting
 * methods, so a new requirement belongs in both. captureDraft() and applyDraft() mirror each other
 * and match questions through questionKey(). The signature lives in its own controller and is not
 * part of a draft.
 */
#include "app/prestart/checklist/prestart_checklist.h"

#include "app/signature/signature_controller.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// `many` has to begin with a space: a count of 3 with " photos are required" gives "3 photos are
// required", while a count of 1 returns `one` without a number.
QString countText(int count, const QString &one, const QString &many)
{
    return count == 1 ? one : QString::number(count) + many;
}

} // namespace

// These questions have no id, so questionKey() names them "default:0" and "default:1". A No to the
// second one may still be marked as operational; the first does not offer that.
QList<ChecklistQuestion> ChecklistQuestion::defaults()
{
    ChecklistQuestion safe;
    safe.title = QStringLiteral("Is the asset safe to use?");
    safe.context = QStringLiteral("To the best of your knowledge is this asset safe to operate?");
    safe.requiredToBeYes = true;
    ChecklistQuestion undamaged;
    undamaged.title = QStringLiteral("Is this asset free from damage?");
    undamaged.context
        = QStringLiteral("To the best of your knowledge is this asset free from damage?");
    undamaged.noStillOperates = true;
    return {safe, undamaged};
}

ChecklistQuestion ChecklistQuestion::fromCached(const CachedQuestion &question)
{
    ChecklistQuestion result;
    result.id = question.id;
    result.title = question.title;
    result.context = question.context;
    result.requiredToBeYes = question.requiredToBeYes;
    result.noStillOperates = question.noStillOperates;
    result.imageRequiredForYesResponse = question.imageRequiredForYesResponse;
    result.generateWorkOrderOnFailure = question.generateWorkOrderOnFailure;
    result.imageUrl = question.imageUrl;
    // Taken in UTC with milliseconds, so the same update time gives the same text in every time
    // zone.
    if (question.updatedAt)
        result.imageVersion = question.updatedAt->toUTC().toString(Qt::ISODateWithMs);
    // Starts as true for a question with an image address, and payload() reports it until
    // something clears it. A blank address counts as no image.
    result.referenceImageUnavailable = question.imageUrl && !question.imageUrl->trimmed().isEmpty();
    return result;
}

void ChecklistQuestion::setAnswer(bool yes, bool stillOperates)
{
    // An unset answer also differs from `yes`, so the first answer clears the description too.
    // Answering No twice keeps what was typed.
    if (answer != yes)
        description.clear();
    answer = yes;
    stillOperational = !yes && noStillOperates && stillOperates;
    if (yes)
        imageUnavailable = false;
}

bool ChecklistQuestion::needsPhoto() const
{
    // Comparing the optional with false is true only for a given No. An unanswered question
    // therefore needs a photo only where a Yes would need one.
    return answer == false || imageRequiredForYesResponse;
}

bool ChecklistQuestion::showsDetails() const
{
    return answer == false || imageRequiredForYesResponse;
}

PrestartChecklist::PrestartChecklist(CachedAsset asset, std::optional<GuideBundle> bundle,
                                     bool repeatUse)
    : m_asset(std::move(asset))
    , m_bundle(std::move(bundle))
    , m_repeatUse(repeatUse)
    , m_signature(std::make_unique<SignatureController>())
{
    m_guideVersion = prestartDraftGuideVersion(m_bundle ? &*m_bundle : nullptr, m_repeatUse);
    // Past this branch m_bundle is known to hold a value, which the loop below relies on.
    if (usesDefaultQuestions()) {
        questions = ChecklistQuestion::defaults();
        return;
    }
    for (const CachedQuestion &question : m_bundle->questions)
        questions.append(ChecklistQuestion::fromCached(question));
    // Answers of questions with an id still find their place when a draft is resumed in another
    // order, because their keys come from the id and not the position.
    if (m_bundle->guide.randomiseQuestions) {
        std::random_device seed;
        std::shuffle(questions.begin(), questions.end(), std::mt19937(seed()));
    }
}

// Defined here, where SignatureController is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
PrestartChecklist::~PrestartChecklist() = default;

bool PrestartChecklist::usesDefaultQuestions() const
{
    // A guide without questions gets the default ones too, while its rules on meters, observer,
    // signature and documents still apply.
    return !m_bundle || m_bundle->questions.isEmpty();
}

bool PrestartChecklist::hoursRequired() const
{
    return m_bundle && m_bundle->guide.requireHoursUpdate;
}

bool PrestartChecklist::showHours() const
{
    // A required reading is shown even where the guide does not separately allow it, so there is
    // always a field to fill in.
    return (m_bundle && m_bundle->guide.allowHoursUpdate) || hoursRequired();
}

bool PrestartChecklist::kilometresRequired() const
{
    return m_bundle && m_bundle->guide.requireKilometersUpdate;
}

bool PrestartChecklist::showKilometres() const
{
    return (m_bundle && m_bundle->guide.allowHoursUpdate) || kilometresRequired();
}

std::optional<double> PrestartChecklist::cachedHours() const
{
    return m_asset.hourMeter;
}

std::optional<double> PrestartChecklist::cachedKilometres() const
{
    if (!m_asset.meters)
        return std::nullopt;
    // The cache holds metres: 1234560 becomes 1234.56 kilometres.
    return double(*m_asset.meters) / 1000.0;
}

bool PrestartChecklist::needsObserver() const
{
    return m_bundle && m_bundle->guide.nominateObserver;
}

bool PrestartChecklist::signatureRequired() const
{
    return m_bundle && m_bundle->guide.signatureRequired;
}

QList<CachedDocument> PrestartChecklist::documents() const
{
    return m_bundle ? m_bundle->documents : QList<CachedDocument>();
}

int PrestartChecklist::answeredCount() const
{
    return int(std::count_if(questions.cbegin(), questions.cend(),
                             [](const ChecklistQuestion &q) { return q.answer.has_value(); }));
}

bool PrestartChecklist::allAnswered() const
{
    return answeredCount() == questions.size();
}

int PrestartChecklist::descriptionsOutstanding() const
{
    return int(std::count_if(questions.cbegin(), questions.cend(), [](const ChecklistQuestion &q) {
        // Only a given No counts, and a description of nothing but spaces is still outstanding.
        return q.answer == false && q.description.trimmed().isEmpty();
    }));
}

int PrestartChecklist::photosOutstanding() const
{
    return int(std::count_if(questions.cbegin(), questions.cend(), [](const ChecklistQuestion &q) {
        // Recording that no photo could be taken settles the question just as a photo does.
        return q.needsPhoto() && q.photos.isEmpty() && !q.imageUnavailable;
    }));
}

// Documents that are not required never hold the checklist back, and a guide with no documents
// passes.
bool PrestartChecklist::documentsSatisfied() const
{
    const QList<CachedDocument> all = documents();
    return std::all_of(all.cbegin(), all.cend(), [this](const CachedDocument &document) {
        return !document.requiredToBeYes || signedDocuments.contains(document.id);
    });
}

bool PrestartChecklist::metersSatisfied() const
{
    // An optional reading may stay empty, but once something is typed it has to be valid: ""
    // passes and "12a" does not. The checks for required readings further down also refuse an
    // empty field.
    if (showHours() && !hoursText.trimmed().isEmpty() && !enteredHours())
        return false;
    if (showKilometres() && !kilometresText.trimmed().isEmpty() && !enteredKilometres())
        return false;
    if (hoursRequired() && !enteredHours())
        return false;
    return !kilometresRequired() || enteredKilometres();
}

// Only a hint for the operator, since canSubmit() does not ask for it. A last reading of 1250 and
// an entry of 1200 give true; an equal reading, or either value missing, gives false.
bool PrestartChecklist::metersLookBackwards() const
{
    const std::optional<double> hours = enteredHours();
    const std::optional<double> lastHours = cachedHours();
    if (hours && lastHours && *hours < *lastHours)
        return true;
    const std::optional<double> kilometres = enteredKilometres();
    const std::optional<double> lastKilometres = cachedKilometres();
    return kilometres && lastKilometres && *kilometres < *lastKilometres;
}

PrestartOutcome PrestartChecklist::outcome() const
{
    // Two lists are passed on: the ids of all questions that have one, and the answers given so
    // far. An unanswered question appears in the first only, and a default question in the second
    // only.
    QList<qint64> ids;
    QList<PrestartAnswer> answers;
    for (const ChecklistQuestion &question : questions) {
        if (question.id)
            ids.append(*question.id);
        if (question.answer)
            answers.append({question.id, question.requiredToBeYes, question.noStillOperates,
                            *question.answer, question.stillOperational});
    }
    return computePrestartOutcome(answers, ids);
}

std::optional<QString> PrestartChecklist::blockedReason() const
{
    // No reason is given while questions are open, so an empty result does not mean the checklist
    // can be submitted; canSubmit() decides that. After this the first unmet requirement is
    // reported, in the order of the checks.
    if (!allAnswered())
        return std::nullopt;
    if (const int n = descriptionsOutstanding())
        return countText(n, QStringLiteral("Describe the fault"),
                         QStringLiteral(" faults need a description"));
    if (const int n = photosOutstanding())
        return countText(n, QStringLiteral("A photo is required"),
                         QStringLiteral(" photos are required"));
    if (!metersSatisfied())
        return QStringLiteral("Enter a valid meter reading");
    if (needsObserver() && !observerId)
        return QStringLiteral("Observer required");
    if (!documentsSatisfied())
        return QStringLiteral("Documents outstanding");
    if (signatureRequired() && m_signature->isEmpty())
        return QStringLiteral("Signature required");
    return std::nullopt;
}

bool PrestartChecklist::canSubmit(const ChecklistGates &gates) const
{
    // The gates describe the moment rather than the checklist, so any one of them refuses even a
    // complete checklist.
    if (gates.draftClaimRefused || gates.draftLoading || gates.draftOffered || gates.resuming
        || gates.blocked || gates.capturing || gates.busy || gates.liveUnavailable)
        return false;
    return allAnswered() && documentsSatisfied() && !descriptionsOutstanding()
        && !photosOutstanding() && metersSatisfied() && (!needsObserver() || observerId)
        && (!signatureRequired() || !m_signature->isEmpty());
}

std::optional<double> PrestartChecklist::meterReading(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    const double value = trimmed.toDouble();
    // The pattern lets a sign and an exponent through, so "-5" and the overflowing "1e999" are
    // turned away here.
    if (!std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

QString PrestartChecklist::formatMeter(double value)
{
    // Format 'f' keeps large readings in plain digits; the default format would write 1234567 with
    // an exponent.
    if (value == std::round(value))
        return QString::number(std::round(value), 'f', 0);
    return QString::number(value, 'f', 1);
}

QString PrestartChecklist::questionKey(int index) const
{
    const ChecklistQuestion &question = questions.at(index);
    if (question.id)
        return QStringLiteral("question:") + QString::number(*question.id);
    // Counts the questions without an id that come before this one. For a list of id 7, none, none
    // the keys are "question:7", "default:0" and "default:1".
    int position = 0;
    for (int i = 0; i < index; ++i) {
        if (!questions[i].id)
            ++position;
    }
    return QStringLiteral("default:") + QString::number(position);
}

// Texts are not trimmed here, so even a single space counts as input. The signature is left out
// because a draft does not keep it.
bool PrestartChecklist::hasDraftInputs() const
{
    const bool answered
        = std::any_of(questions.cbegin(), questions.cend(), [](const ChecklistQuestion &q) {
              return q.answer || !q.photos.isEmpty() || q.imageUnavailable
                  || !q.description.isEmpty();
          });
    return answered || !hoursText.isEmpty() || !kilometresText.isEmpty() || observerId
        || !openedDocuments.isEmpty() || !signedDocuments.isEmpty();
}

QList<CapturedPhoto> PrestartChecklist::chooseAnswer(int index, bool yes, bool stillOperates)
{
    ChecklistQuestion &question = questions[index];
    QList<CapturedPhoto> dropped;
    // A No keeps the photos, and so does a Yes that needs one. Otherwise the exchange empties the
    // question's list and hands its photos to the caller.
    if (yes && !question.imageRequiredForYesResponse)
        dropped = std::exchange(question.photos, {});
    question.setAnswer(yes, stillOperates);
    return dropped;
}

PrestartDraft PrestartChecklist::captureDraft(const QDateTime &savedAt,
                                              const QString &submissionUuid) const
{
    PrestartDraft draft;
    draft.savedAt = savedAt.toUTC();
    draft.submissionUuid = submissionUuid;
    for (int i = 0; i < questions.size(); ++i) {
        const ChecklistQuestion &question = questions[i];
        PrestartDraftAnswer answer {
            questionKey(i),       question.answer,           question.stillOperational,
            question.description, question.imageUnavailable, {}};
        // Only the id and file of each photo go into the draft; the file itself is not copied
        // here.
        for (const CapturedPhoto &photo : question.photos)
            answer.photos.append({photo.id, photo.file});
        draft.answers.append(answer);
    }
    // The meter texts are saved as typed, not as numbers, so an unfinished or invalid entry comes
    // back unchanged.
    draft.hours = hoursText;
    draft.kilometres = kilometresText;
    draft.observerId = observerId;
    draft.openedDocuments = openedDocuments;
    draft.signedDocuments = signedDocuments;
    return draft;
}

QList<CapturedPhoto>
PrestartChecklist::applyDraft(const PrestartDraft &draft,
                              const QHash<QString, QList<CapturedPhoto>> &copies)
{
    QHash<QString, PrestartDraftAnswer> byKey;
    // Should a key occur twice, the later answer replaces the earlier one.
    for (const PrestartDraftAnswer &answer : draft.answers)
        byKey.insert(answer.key, answer);
    QList<CapturedPhoto> replaced;
    for (int i = 0; i < questions.size(); ++i) {
        const auto found = byKey.constFind(questionKey(i));
        // A question the draft does not know keeps its present state, and saved answers whose key
        // matches no question are ignored.
        if (found == byKey.cend())
            continue;
        ChecklistQuestion &question = questions[i];
        // The fields are set one by one because the saved answer may be unset, which setAnswer()
        // cannot express.
        question.answer = found->answer;
        question.stillOperational
            = found->answer == false && question.noStillOperates && found->stillOperates;
        question.description = found->description;
        question.imageUnavailable = found->imageUnavailable;
        // The photos come from `copies` and not from the draft's own list. A key without copies
        // leaves the question with no photos.
        replaced += std::exchange(question.photos, copies.value(found->key));
    }
    QSet<qint64> documentIds;
    for (const CachedDocument &document : documents())
        documentIds.insert(document.id);
    // Opened documents come first, limited to those in the guide, because a signature below counts
    // only for an opened document. Both loops add to the sets and remove nothing.
    for (const qint64 id : draft.openedDocuments) {
        if (documentIds.contains(id))
            openedDocuments.insert(id);
    }
    for (const qint64 id : draft.signedDocuments) {
        if (openedDocuments.contains(id))
            signedDocuments.insert(id);
    }
    hoursText = draft.hours;
    kilometresText = draft.kilometres;
    // `observers` has to be filled before the draft is applied. A saved observer who is not in
    // that list is dropped, and the current choice stays.
    const bool offered
        = std::any_of(observers.cbegin(), observers.cend(), [&](const CachedObserver &observer) {
              return draft.observerId && observer.id == *draft.observerId;
          });
    if (offered)
        observerId = draft.observerId;
    // The draft carries no signature, so a resumed checklist has to be signed again.
    m_signature->clear();
    return replaced;
}

PrestartPayload PrestartChecklist::payload(const Submission &submission) const
{
    PrestartPayload payload;
    payload.clientUuid = submission.clientUuid;
    payload.assetId = m_asset.id;
    if (m_bundle)
        payload.templateId = m_bundle->guide.id;
    payload.outcome = outcome();
    payload.completedAt = submission.completedAt;
    payload.guideSyncedAt = submission.guideSyncedAt;
    // This is the zone that completedAt itself carries, so a caller passing UTC would report UTC
    // as the device's zone.
    payload.deviceTimezone = submission.completedAt.timeZoneAbbreviation();
    payload.operatorId = submission.operatorId;
    payload.observerId = observerId;
    if (signatureRequired())
        payload.signaturePng = submission.signaturePng;
    payload.reportedHours = enteredHours();
    payload.reportedKilometres = enteredKilometres();
    for (const ChecklistQuestion &question : questions) {
        // One question with either kind of image unavailable sets the flag for the whole payload.
        payload.questionImagesUnavailable = payload.questionImagesUnavailable
            || question.imageUnavailable || question.referenceImageUnavailable;
        // An unanswered question would go out as No, so canSubmit() should have passed before this
        // is called. The values are matched by position, so their order must follow the fields of
        // the answer type.
        payload.answers.append({question.id, question.title, question.context.value_or(QString()),
                                question.imageUrl.value_or(QString()), question.requiredToBeYes,
                                question.noStillOperates, question.answer.value_or(false),
                                question.stillOperational, question.description,
                                question.generateWorkOrderOnFailure,
                                question.imageUnavailable || question.referenceImageUnavailable});
    }
    for (const CachedDocument &document : documents())
        payload.documents.append({document.id, signedDocuments.contains(document.id)});
    return payload;
}

QList<PendingPhoto> PrestartChecklist::photoRecords() const
{
    QList<PendingPhoto> records;
    for (int i = 0; i < questions.size(); ++i) {
        const ChecklistQuestion &question = questions[i];
        // Position 0 gives -1 and position 2 gives -3, so these keys stay below zero. They count
        // all questions, unlike questionKey(), where the question at position 2 can be
        // "default:0".
        const qint64 key = question.id ? *question.id : -1 - i;
        for (const CapturedPhoto &photo : question.photos)
            records.append({photo.id, photo.file, key});
    }
    return records;
}

QList<CapturedPhoto> PrestartChecklist::allPhotos() const
{
    QList<CapturedPhoto> photos;
    for (const ChecklistQuestion &question : questions)
        photos += question.photos;
    return photos;
}
