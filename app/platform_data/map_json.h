#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// Lenient readers of platform JSON values shared by the fleet records: a
// value of the wrong kind reads as missing instead of failing.
namespace detail {

// Whether `value` is a whole JSON number that fits 64 bits. Qt's JSON model
// keeps no trace of how a number was written, so 7.0 counts as whole too.
bool isJsonInteger(const QJsonValue &value);

// A value's text form: a string as it is, a whole number in decimal digits,
// another number in its shortest form, booleans as "true"/"false", arrays and
// objects as compact JSON; the empty text for null and missing values.
QString jsonText(const QJsonValue &value);
// jsonText() trimmed; nullopt when that is empty.
std::optional<QString> jsonOptionalText(const QJsonValue &value);
// A string, or a whole number in decimal digits; nullopt for other kinds.
std::optional<QString> jsonIdText(const QJsonValue &value);
// Text as it is and numbers in their text form; nullopt for other kinds.
std::optional<QString> jsonScalarText(const QJsonValue &value);

// A JSON number, or text that reads as a decimal number; never NaN or
// infinite.
std::optional<double> jsonNumber(const QJsonValue &value);
// True, the number 1 or the text "1".
bool jsonTruth(const QJsonValue &value);

// ISO 8601 date or date-time text ("T" or a blank between date and time,
// optional fractional seconds, "Z" or a numeric offset). Text without a zone
// is read in UTC when `zonelessIsUtc`, else in local time. The result is in
// UTC; nullopt for text that does not parse.
std::optional<QDateTime> parseIsoDateTime(QStringView text, bool zonelessIsUtc);
// parseIsoDateTime() of UTF-8 text, without a string of its own for the
// platform's usual forms.
std::optional<QDateTime> parseUtf8IsoDateTime(std::string_view text, bool zonelessIsUtc);
// A non-blank JSON string read by parseIsoDateTime() with zoneless text in UTC.
std::optional<QDateTime> jsonUtcTime(const QJsonValue &value);

// The keys of the top-level JSON object in `json`, in document order and
// with repeats, so that callers can keep the platform's order (Qt's objects
// sort their keys). Empty when `json` is not a JSON object; the caller
// validates the document itself with QJsonDocument.
QStringList jsonObjectKeysInOrder(QByteArrayView json);
// The raw text of the value of the top-level member `key` (its last
// occurrence, as Qt's parser keeps it); empty when there is none.
QByteArrayView jsonObjectMemberText(QByteArrayView json, QStringView key);

// Lower-cases and joins the non-empty texts with single spaces.
QString joinLowered(const QStringList &parts);

} // namespace detail
