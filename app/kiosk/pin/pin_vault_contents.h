#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <variant>

struct SnapshotOperator;

// A stored vault field of the wrong type: the whole vault reads as empty.
class PinVaultFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One operator who may sign in by PIN on this screen, as the sync snapshot
// gave it. The hash is the platform's password hash of the PIN, or
// kCheckedByPlatform for an operator whose PIN only the platform checks.
struct PinEntry
{
    static inline const QString kCheckedByPlatform = QStringLiteral("checked-by-platform");

    qint64 websiteUserId = 0;
    QString fullName;
    QString pinHash;
    int pinLength = 6;
    // While this lies ahead the platform refuses the operator's PIN.
    std::optional<QDateTime> lockedUntil;
    QList<qint64> assetIds;

    // The trimmed name, or "Operator <id>" without one.
    QString displayName() const;
    bool signsInFor(qint64 assetId) const { return assetIds.contains(assetId); }
    // The same person with the same PIN hash.
    bool sameAs(const PinEntry &other) const;
    // "PinEntry(<id>)": never the name or the hash.
    QString toString() const;

    // Nothing for an element that is no entry (no integer "website_user_id",
    // no "pin_hash" text). Throws PinVaultFormatError for a "full_name" or
    // "pin_length" of the wrong type, which makes the whole vault unreadable.
    static std::optional<PinEntry> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
    // Nothing for an operator without a PIN hash.
    static std::optional<PinEntry> fromSnapshot(const SnapshotOperator &snapshotOperator);

    friend bool operator==(const PinEntry &, const PinEntry &) = default;
};

struct PinOpen
{
    friend bool operator==(const PinOpen &, const PinOpen &) = default;
};
struct PinCoolingDown
{
    QDateTime until;
    friend bool operator==(const PinCoolingDown &, const PinCoolingDown &) = default;
};
struct PinStopped
{
    friend bool operator==(const PinStopped &, const PinStopped &) = default;
};
// Whether this screen takes PINs now.
using PinLockout = std::variant<PinOpen, PinCoolingDown, PinStopped>;

// The screen's count of wrong PINs: five within 300 s start a 60 s
// cool-down; twenty within an hour drop the operators (wiped) until a sync
// brings them back and the hour has passed, whatever correct PINs came
// between. Every change is a new value.
struct PinAttempts
{
    static constexpr std::chrono::seconds kShortWindow {300};
    static constexpr std::chrono::seconds kLongWindow {3600};
    static constexpr std::chrono::seconds kCoolDown {60};
    static constexpr int kCoolAfter = 5;
    static constexpr int kStopAfter = 20;

    qint64 soft = 0;
    std::optional<QDateTime> softSince;
    qint64 hard = 0;
    std::optional<QDateTime> hardSince;
    std::optional<QDateTime> coolUntil;
    bool wiped = false;
    // Wrong PINs the platform has not been told of yet.
    qint64 unreported = 0;

    PinAttempts failed(const QDateTime &now) const;
    // A correct PIN ends the short window only; the hour's count, a running
    // cool-down and a stop last until their time has passed.
    PinAttempts succeeded() const;
    // Moves the stored dates by a detected jump of the wall clock, then keeps
    // window starts out of the future and a cool-down within 60 s of now.
    PinAttempts settledAt(const QDateTime &now, std::chrono::milliseconds shift) const;
    PinLockout lockout(const QDateTime &now) const;

    QJsonObject toJson() const;
    // The zero value for null or a missing value; throws PinVaultFormatError
    // for a value or field of the wrong type.
    static PinAttempts fromJson(const QJsonValue &value);

    friend bool operator==(const PinAttempts &, const PinAttempts &) = default;
};

// What the vault holds: the operators of the last sync, the server time of
// the snapshot they came from, and the attempt counters.
struct PinVaultContents
{
    std::optional<QString> snapshot;
    QList<PinEntry> entries;
    PinAttempts attempts;

    // The stored form. Reading never fails: text that is not a vault, or a
    // field of the wrong type, reads as empty contents with zero attempts.
    static PinVaultContents fromText(const QString &text);
    QString toText() const;
};

// Dates as the vault stores them: UTC with milliseconds and a "Z".
QString pinVaultDateText(const QDateTime &date);
// Lenient ISO 8601; nothing for text that does not parse or lies outside
// the years 1 to 9999 in UTC. A date without a zone is taken as UTC.
std::optional<QDateTime> pinVaultDate(const QJsonValue &value);
// An integral JSON number no larger than 2^53.
std::optional<qint64> pinVaultInteger(const QJsonValue &value);

// By lower-cased display name, then by user id: how the PIN pad lists operators.
void sortByDisplayName(QList<PinEntry> &entries);
