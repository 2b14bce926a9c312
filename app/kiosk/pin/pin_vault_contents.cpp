/*
 * Turns the PIN vault's stored JSON text into operators and wrong-PIN counters and back, and works
 * out when wrong PINs cool the screen down or stop it. Reading runs from `fromText` through
 * `readContents` to the `fromJson` of each part; a field of the wrong type throws, and `fromText`
 * turns that into empty contents. `failed`, `succeeded` and `settledAt` return a changed copy, so
 * the caller has to keep the result, and `lockout` judges the counters against the time it is
 * given.
 */
#include "app/kiosk/pin/pin_vault_contents.h"

#include "app/prestart_data/api/sync_snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marked noreturn so that callers may go on to use the value they tested, as `integerField` does.
// The message names the field, not what it held.
[[noreturn]] void wrongType(const char *field)
{
    throw PinVaultFormatError(std::string("PIN vault field of the wrong type: ") + field);
}

// Null and absent read as `fallback`; another type than an integer throws.
qint64 integerField(const QJsonObject &object, const char *field, qint64 fallback)
{
    const QJsonValue value = object.value(QLatin1String(field));
    if (value.isUndefined() || value.isNull())
        return fallback;
    const std::optional<qint64> number = pinVaultInteger(value);
    if (!number)
        wrongType(field);
    return *number;
}

// A date field of the attempts: null and absent are none, text that does not
// parse is none, any other type throws.
std::optional<QDateTime> dateField(const QJsonObject &object, const char *field)
{
    const QJsonValue value = object.value(QLatin1String(field));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        wrongType(field);
    return pinVaultDate(value);
}

QJsonValue dateValue(const std::optional<QDateTime> &date)
{
    return date ? QJsonValue(pinVaultDateText(*date)) : QJsonValue(QJsonValue::Null);
}

// A window is running while less than its length has passed since its
// start; a start later than `now` counts as running.
bool running(const std::optional<QDateTime> &since, const QDateTime &now,
             std::chrono::seconds length)
{
    // At exactly `length` the window is over: of 300 s, 299.999 s still counts and 300 s does not.
    return since && since->msecsTo(now) < std::chrono::milliseconds(length).count();
}

std::optional<QDateTime> shifted(const std::optional<QDateTime> &date,
                                 std::chrono::milliseconds shift)
{
    return date ? std::optional(date->addMSecs(shift.count())) : std::nullopt;
}

std::optional<QDateTime> notAfter(const std::optional<QDateTime> &date, const QDateTime &limit)
{
    return date && *date > limit ? std::optional(limit) : date;
}

PinVaultContents readContents(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject object = document.object();
    PinVaultContents contents;

    const QJsonValue snapshot = object.value(QLatin1String("snapshot"));
    if (snapshot.isString())
        contents.snapshot = snapshot.toString();
    else if (!snapshot.isUndefined() && !snapshot.isNull())
        wrongType("snapshot");

    const QJsonValue entries = object.value(QLatin1String("entries"));
    if (entries.isArray()) {
        for (const QJsonValue &element : entries.toArray()) {
            // An element that is no entry is skipped and the others stay, but a throw from inside
            // one ends the loop and costs the whole vault.
            if (std::optional<PinEntry> entry = PinEntry::fromJson(element))
                contents.entries.append(std::move(*entry));
        }
    } else if (!entries.isUndefined() && !entries.isNull()) {
        wrongType("entries");
    }

    contents.attempts = PinAttempts::fromJson(object.value(QLatin1String("attempts")));
    return contents;
}

} // namespace

QString PinEntry::displayName() const
{
    const QString trimmed = fullName.trimmed();
    // A name of spaces alone counts as none: id 42 then shows as "Operator 42".
    return trimmed.isEmpty() ? QStringLiteral("Operator %1").arg(websiteUserId) : trimmed;
}

bool PinEntry::sameAs(const PinEntry &other) const
{
    // Name, PIN length, lock date and assets are left out, so a renamed operator is still the
    // same, while `operator==` compares every field.
    return websiteUserId == other.websiteUserId && pinHash == other.pinHash;
}

QString PinEntry::toString() const
{
    return QStringLiteral("PinEntry(%1)").arg(websiteUserId);
}

std::optional<PinEntry> PinEntry::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<qint64> websiteUserId
        = pinVaultInteger(object.value(QLatin1String("website_user_id")));
    const QJsonValue pinHash = object.value(QLatin1String("pin_hash"));
    // An empty hash is refused here as in `fromSnapshot`, so neither way of building an entry
    // yields one without a hash.
    if (!websiteUserId || !pinHash.isString() || pinHash.toString().isEmpty())
        return std::nullopt;

    PinEntry entry;
    entry.websiteUserId = *websiteUserId;
    entry.pinHash = pinHash.toString();
    const QJsonValue fullName = object.value(QLatin1String("full_name"));
    if (fullName.isString())
        entry.fullName = fullName.toString();
    else if (!fullName.isUndefined() && !fullName.isNull())
        wrongType("full_name");
    const qint64 pinLength = integerField(object, "pin_length", 6);
    // Checked before the narrowing cast, which would otherwise turn a length such as 4294967300
    // into 4.
    if (pinLength < std::numeric_limits<int>::min() || pinLength > std::numeric_limits<int>::max())
        wrongType("pin_length");
    entry.pinLength = int(pinLength);
    // Milder than the dates of the attempts: a number or unparsable text here means no lock date
    // instead of a throw.
    entry.lockedUntil = pinVaultDate(object.value(QLatin1String("locked_until")));
    for (const QJsonValue &assetId : object.value(QLatin1String("asset_ids")).toArray()) {
        if (const std::optional<qint64> id = pinVaultInteger(assetId))
            entry.assetIds.append(*id);
    }
    return entry;
}

QJsonObject PinEntry::toJson() const
{
    QJsonArray assets;
    for (const qint64 id : assetIds)
        assets.append(id);
    return {
        {QStringLiteral("website_user_id"), websiteUserId},
        {QStringLiteral("full_name"), fullName},
        {QStringLiteral("pin_hash"), pinHash},
        {QStringLiteral("pin_length"), pinLength},
        {QStringLiteral("locked_until"), dateValue(lockedUntil)},
        {QStringLiteral("asset_ids"), assets},
    };
}

std::optional<PinEntry> PinEntry::fromSnapshot(const SnapshotOperator &snapshotOperator)
{
    if (!snapshotOperator.pinHash || snapshotOperator.pinHash->isEmpty())
        return std::nullopt;
    PinEntry entry;
    entry.websiteUserId = snapshotOperator.websiteUserId;
    entry.fullName = snapshotOperator.fullName;
    entry.pinHash = *snapshotOperator.pinHash;
    entry.pinLength = int(snapshotOperator.pinLength);
    entry.lockedUntil = snapshotOperator.lockedUntil;
    entry.assetIds = snapshotOperator.assetIds.value_or(QList<qint64>());
    return entry;
}

// Counts one wrong PIN in both windows. A window starts at its first wrong PIN and does not slide
// with later ones: wrong PINs at 0, 100, 200 and 299 s give soft 4, and one at 300 s opens a new
// window at 1.
PinAttempts PinAttempts::failed(const QDateTime &now) const
{
    PinAttempts next = *this;
    if (running(softSince, now, kShortWindow)) {
        ++next.soft;
    } else {
        next.soft = 1;
        next.softSince = now;
    }
    if (running(hardSince, now, kLongWindow)) {
        ++next.hard;
    } else {
        next.hard = 1;
        next.hardSince = now;
    }
    // The stop is tested first, so the twentieth wrong PIN of the hour sets `wiped` and starts no
    // cool-down, even if soft has reached 5 as well.
    if (next.hard >= kStopAfter) {
        next.wiped = true;
    } else if (next.soft >= kCoolAfter) {
        next.coolUntil = now.addSecs(kCoolDown.count());
        // Left at 5, the count would start another cool-down at the next wrong PIN within the same
        // window.
        next.soft = 0;
        next.softSince.reset();
    }
    // Kept apart from both windows, so their restarts do not lose wrong PINs still to be reported.
    ++next.unreported;
    return next;
}

PinAttempts PinAttempts::succeeded() const
{
    // Only the short window: the hour's count, a running cool-down and a stop
    // stay, or guesses between an operator's own sign-ins would never add up.
    PinAttempts next = *this;
    next.soft = 0;
    next.softSince.reset();
    return next;
}

// Shifting by the clock's jump keeps the time already passed: a window 100 s old stays 100 s old
// when the clock leaps ten minutes ahead and `shift` is 600000 ms. The caps are needed because a
// start in the future would count as running until the clock caught up with it.
PinAttempts PinAttempts::settledAt(const QDateTime &now, std::chrono::milliseconds shift) const
{
    PinAttempts next = *this;
    next.softSince = notAfter(shifted(softSince, shift), now);
    next.hardSince = notAfter(shifted(hardSince, shift), now);
    next.coolUntil = notAfter(shifted(coolUntil, shift), now.addSecs(kCoolDown.count()));
    return next;
}

PinLockout PinAttempts::lockout(const QDateTime &now) const
{
    // A stop has two grounds: `wiped`, or a full count whose hour is still running. Clearing
    // `wiped` alone therefore does not open the screen before 3600 s have passed since
    // `hardSince`.
    if (wiped || (hard >= kStopAfter && running(hardSince, now, kLongWindow)))
        return PinStopped {};
    if (coolUntil && now < *coolUntil)
        return PinCoolingDown {*coolUntil};
    return PinOpen {};
}

QJsonObject PinAttempts::toJson() const
{
    return {
        {QStringLiteral("soft"), soft},
        {QStringLiteral("soft_since"), dateValue(softSince)},
        {QStringLiteral("hard"), hard},
        {QStringLiteral("hard_since"), dateValue(hardSince)},
        {QStringLiteral("cool_until"), dateValue(coolUntil)},
        {QStringLiteral("wiped"), wiped},
        {QStringLiteral("unreported"), unreported},
    };
}

PinAttempts PinAttempts::fromJson(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isObject())
        wrongType("attempts");
    const QJsonObject object = value.toObject();
    PinAttempts attempts;
    attempts.soft = integerField(object, "soft", 0);
    attempts.softSince = dateField(object, "soft_since");
    attempts.hard = integerField(object, "hard", 0);
    attempts.hardSince = dateField(object, "hard_since");
    attempts.coolUntil = dateField(object, "cool_until");
    const QJsonValue wiped = object.value(QLatin1String("wiped"));
    if (wiped.isBool())
        attempts.wiped = wiped.toBool();
    else if (!wiped.isUndefined() && !wiped.isNull())
        wrongType("wiped");
    attempts.unreported = integerField(object, "unreported", 0);
    return attempts;
}

PinVaultContents PinVaultContents::fromText(const QString &text)
{
    try {
        return readContents(text);
    } catch (const PinVaultFormatError &) {
        return {};
    }
}

QString PinVaultContents::toText() const
{
    QJsonArray stored;
    for (const PinEntry &entry : entries)
        stored.append(entry.toJson());
    // What is absent is written as null and reads back as absent, so a vault without a snapshot
    // survives the round trip.
    const QJsonObject object {
        {QStringLiteral("v"), 1},
        {QStringLiteral("snapshot"),
         snapshot ? QJsonValue(*snapshot) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("entries"), stored},
        {QStringLiteral("attempts"), attempts.toJson()},
    };
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString pinVaultDateText(const QDateTime &date)
{
    // Converted first, since the appended `Z` claims UTC whatever zone `date` carries.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

std::optional<QDateTime> pinVaultDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    // Text without a zone parses as local time. Changing the spec keeps the clock reading, so
    // 10:00 becomes 10:00 UTC, where `toUTC` alone would move it by the device's offset. Text with
    // an offset skips this: 10:00+02:00 becomes 08:00 UTC.
    if (date.timeSpec() == Qt::LocalTime)
        date.setTimeSpec(Qt::UTC);
    date = date.toUTC();
    // Only what the stored form can write back.
    if (date.date().year() < 1 || date.date().year() > 9999)
        return std::nullopt;
    return date;
}

std::optional<qint64> pinVaultInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Up to 2^53 a double holds every integer exactly; a fraction such as 2.5 is refused, not
    // rounded.
    if (std::trunc(number) != number || std::abs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

void sortByDisplayName(QList<PinEntry> &entries)
{
    std::sort(entries.begin(), entries.end(), [](const PinEntry &a, const PinEntry &b) {
        const QString left = a.displayName().toLower();
        const QString right = b.displayName().toLower();
        // The id decides between equal names, as `std::sort` may otherwise leave them in any
        // order.
        return left != right ? left < right : a.websiteUserId < b.websiteUserId;
    });
}
