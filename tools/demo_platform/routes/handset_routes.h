#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <random>

// A submission the platform stored, keyed by its "client_uuid".
struct DemoHandsetSubmission
{
    qint64 id = 0;
    qint64 assetId = 0;
    QJsonObject payload;
    // As the first reply gave them; a repeat answers the same.
    QJsonArray answers;
};

// A photo the platform stored, keyed by its "photo_uuid".
struct DemoHandsetPhoto
{
    qint64 id = 0;
    QString clientUuid;
    qint64 answerId = 0;
    QByteArray bytes;
};

// The platform's handset API under "/api/v1/": enrolment, the sync snapshot
// (of the enrolled account's fleet, with an entity tag), eligibility and
// history, and uploads of submissions (deduplicated by "client_uuid"),
// photos (by "photo_uuid"), sign-outs and PIN failures. Reached as
// DemoState::feature<DemoHandsetApi>().
struct DemoHandsetApi
{
    // How replies name the answers they store.
    enum class AnswerStyle {
        // "question_id", or null for an answer without one.
        byQuestion,
        // Also "answer_index".
        withIndex,
        // With "answer_index", and the first question claimed twice with
        // different ids.
        conflicting,
    };

    // --- Switches for tests ---
    // Route ("enrol", "sync", "submit", "photo", "signout", "eligibility",
    // "history", "pin") -> statuses its next requests answer instead, one
    // each, before anything else is checked.
    QHash<QString, QList<int>> failNext;
    // Routes that hold their reply this long (longer than a client waits).
    QSet<QString> stalled;
    std::chrono::milliseconds stallFor = std::chrono::seconds(40);
    // Every reply waits a random time up to this.
    std::chrono::milliseconds randomDelayUpTo {0};
    std::mt19937 random {49};
    // Submission replies name their id as text.
    bool textIds = false;
    // Submission replies name this id instead, when it is set.
    QJsonValue replyId {QJsonValue::Undefined};
    AnswerStyle answerStyle = AnswerStyle::byQuestion;
    // The bare probe of "prestart/sync/" answers 200, as a captive portal.
    bool probeAnswers200 = false;
    // Assets in the snapshot (the account's fleet, in order); none: all.
    std::optional<int> fleetSize;
    // Tokens the platform has retired: 403 with this detail.
    QSet<QString> revokedTokens;
    QString revokedDetail = QStringLiteral("This device has been retired.");
    // Changes the snapshot, and so its entity tag.
    int snapshotRevision = 1;
    // The snapshot's handset says which asset it is bound to as a kiosk
    // screen (none).
    bool namesKioskAsset = false;
    // The snapshot's "native_live_prestarts" capability (0: the platform
    // lacks native live pre-starts).
    int nativeLivePrestarts = 1;
    // Question images ("/media/prestart/questions/<name>"): the status and
    // Content-Type they answer (an empty type: none at all), and a size in
    // place of the small PNG's.
    int imageStatus = 200;
    QByteArray imageContentType = "image/png";
    std::optional<qsizetype> imageSize;

    // Question images and guide documents by file name ("damaged.png",
    // "401.pdf") -> how they fail: 404, bytes that decode as nothing, a
    // reply held for `stallFor`, or (documents) a PDF whose page shows
    // nothing. Every image loads by default; the plant guide's
    // "missing.png" and "damaged.png" are the ones to fail with
    // kFailingQuestionImages.
    enum class MediaFault { notFound, damaged, stalled, blank };
    QHash<QString, MediaFault> mediaFaults;
    static inline const QHash<QString, MediaFault> kFailingQuestionImages {
        {QStringLiteral("missing.png"), MediaFault::notFound},
        {QStringLiteral("damaged.png"), MediaFault::damaged}};
    // Changes the plant guide's first question, and so the snapshot's tag.
    int guideRevision = 1;

    // Requests for each question image and guide document, by path.
    QHash<QString, int> mediaRequests;

    // --- What happened ---
    // Every submission's body as it arrived, in order.
    QList<QByteArray> submissionTexts;
    // Token -> enrolled account.
    QHash<QString, qint64> tokens;
    QHash<QString, QString> handsetOfToken;
    int enrolments = 0;
    // Sync requests: the "If-None-Match" each sent (empty: none) and the
    // "pending_upload_count".
    QList<QByteArray> syncEntityTags;
    QList<int> syncPendingCounts;
    int probes = 0;
    int eligibilityRequests = 0;
    QHash<QString, DemoHandsetSubmission> submissions;
    QHash<QString, int> submissionPosts;
    QHash<QString, DemoHandsetPhoto> photos;
    QHash<QString, int> photoPosts;
    QHash<QString, QString> signOuts;
    QList<int> pinFailureReports;
    qint64 nextSubmissionId = 5001;
    qint64 nextAnswerId = 90001;
    qint64 nextPhotoId = 70001;

    // A token the platform accepts for `websiteUserId`, as enrolment gives.
    QString issueToken(qint64 websiteUserId, const QString &handsetId = QStringLiteral("test"));
};

// A question image as the platform serves it: a small PNG.
QByteArray demoQuestionImage();
// The PDF of a guide document as the platform serves it.
QByteArray demoGuideDocument(qint64 documentId);

class DemoState;
class Router;
struct DemoAccount;

// One asset of the account's fleet as the snapshot names it (with
// "offline_eligible"), and the guides the snapshot carries: what the online
// pre-start prepares from. None when the account's fleet does not hold it.
std::optional<QJsonObject> demoHandsetAsset(DemoState &state, const DemoAccount &account,
                                            qint64 assetId);
QJsonArray demoHandsetGuides(DemoState &state, const QString &origin);
// The account's whole snapshot fleet, in order.
QJsonArray demoHandsetAssets(DemoState &state, const DemoAccount &account);

void registerHandsetRoutes(Router &router, DemoState &state);
