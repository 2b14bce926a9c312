#pragma once

#include "app/prestart_data/store/cache_rows.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

// The records the online pre-start API's replies and live messages are read
// into. Each fromJson returns a complete record or throws
// OnlinePrestartFormatException; keys a record does not read are ignored.
// A flag is true only for JSON true (or, where it defaults to true, unless
// JSON false); "text or null" refuses any other type.

class OnlinePrestartFormatException : public std::runtime_error
{
public:
    explicit OnlinePrestartFormatException(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

namespace online_prestart {

// The value as an object; anything else throws "Expected a JSON object.".
QJsonObject object(const QJsonValue &value);
// A JSON integer, or a text that parses as a decimal one; else none.
std::optional<qint64> integer(const QJsonValue &value);
// A text that parses as a date and time, in UTC; a zoneless one is a local
// time. Anything else: none.
std::optional<QDateTime> date(const QJsonValue &value);
// As date(), but only for a text that names its zone.
std::optional<QDateTime> awareDate(const QJsonValue &value);

} // namespace online_prestart

struct OnlinePrestartCurrentSession
{
    qint64 assetId = 0;
    QString assetReference;
    QString assetName;
    qint64 historyId = 0;
    std::optional<QString> clientUuid;
    // The session may be followed from this device.
    bool canOpen = false;
    bool requiresLiveConfirmation = true;

    bool operator==(const OnlinePrestartCurrentSession &) const = default;

    static OnlinePrestartCurrentSession fromJson(const QJsonObject &json);
};

// The live state of one asset's pre-start session.
struct OnlinePrestartState
{
    qint64 assetId = 0;
    QString status;
    std::optional<qint64> historyId;
    std::optional<QString> clientUuid;
    // "3": the pre-start has ended.
    std::optional<QString> preStartStatus;
    bool signedOut = false;
    std::optional<bool> ignitionOn;
    std::optional<bool> telemetryFresh;
    std::optional<QDateTime> immobilisationConfirmedAt;
    bool canSignOut = false;
    bool canAbandon = false;
    bool canResendStart = false;
    // The start can be sent again only from the device that began it.
    bool resendStartElsewhere = false;
    // A sign-out may name the history id it expects.
    bool supportsGuardedSignout = false;
    bool canTakeOver = false;
    bool requiresLiveConfirmation = true;
    std::optional<QString> operatorName;
    std::optional<QString> blockReason;
    std::optional<QString> blockCode;
    std::optional<OnlinePrestartCurrentSession> currentSession;
    std::optional<QDateTime> observedAt;

    bool isError() const;

    bool operator==(const OnlinePrestartState &) const = default;

    static OnlinePrestartState fromJson(const QJsonObject &json);
};

// The reply of "current-session/".
struct OnlinePrestartCurrentSessionSnapshot
{
    QDateTime serverTime;
    std::optional<OnlinePrestartCurrentSession> session;
    std::optional<OnlinePrestartState> state;

    static OnlinePrestartCurrentSessionSnapshot fromJson(const QJsonObject &json);
};

enum class OnlinePrestartPhase {
    checklist,
    // In use in the caller's own session.
    inUse,
    // Another operator is signed in; the session may be taken over.
    takeOver,
    blocked,
};

// The reply of "prepare": the checklist in the offline cache's shape, so
// that the checklist screen reads it as it reads a cached guide.
struct OnlinePrestartPreparation
{
    CachedAsset asset;
    QList<GuideBundle> guides;
    QList<CachedObserver> observers;
    QDateTime serverTime;
    OnlinePrestartPhase phase = OnlinePrestartPhase::blocked;
    OnlinePrestartState state;
    std::optional<qint64> selectedTemplateId;
    bool requiresFullQuestions = true;
    bool canSubmit = false;
    std::optional<QString> blockReason;
    std::optional<QString> blockCode;
    std::optional<OnlinePrestartCurrentSession> currentSession;
    // What the submission must carry; never logged.
    std::optional<QString> captureToken;
    // When the capture token expires, in server time.
    std::optional<QDateTime> expiresAt;
    std::optional<QString> pinSession;
    std::optional<qint64> accountWebsiteUserId;

    static OnlinePrestartPreparation fromJson(const QJsonObject &json);
};

struct OnlinePrestartAnswer
{
    qint64 answerId = 0;
    std::optional<qint64> questionId;
    std::optional<qint64> answerIndex;
};

// The receipt of a submission.
struct OnlinePrestartSubmission
{
    // The history id of the recorded pre-start.
    qint64 id = 0;
    QString clientUuid;
    QString outcome;
    QString computedOutcome;
    OnlinePrestartState state;
    QList<OnlinePrestartAnswer> answers;

    bool failed() const;

    static OnlinePrestartSubmission fromJson(const QJsonObject &json);
};

struct KioskPinAuthentication
{
    qint64 websiteUserId = 0;
    QString fullName;
    // Never logged.
    QString pinSession;

    static KioskPinAuthentication fromJson(const QJsonObject &json);
};

// The state a live message carries: none for a message of another type;
// throws for a "prestart_state" message whose state is unreadable.
std::optional<OnlinePrestartState> liveStateFrom(const QJsonObject &message);

// Whether waiting for a sign-out to show in the live state is over.
bool signOutWaitOver(const OnlinePrestartState &state, const std::optional<QDateTime> &since,
                     const QDateTime &now);
