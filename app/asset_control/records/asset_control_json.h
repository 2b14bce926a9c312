#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// The validators every asset-control reader and request shares. Each
// returns the value it accepts, or throws AssetControlFormatException with
// the rule's sentence.

// Text of "^[1-9][0-9]{0,9}$" up to 2147483647; a JSON number is no id.
// "Invalid asset control identifier."
QString assetControlId(const QString &value);
// 1 to 2048 of letters, digits, "_", ":", "." and "-".
// "Invalid asset control cursor."
QString assetControlCursor(const QString &value);
// The cursor's rule. "Invalid asset revision."
QString assetControlRevision(const QString &value);
// "reference", "name", "client", "customer", "site", "device" or "status",
// optionally after one "-" (descending). "Invalid asset sort."
QString assetControlSort(const QString &value);
// "all", "uncategorised" or a category id (the id's error).
QString assetControlCategoryFilter(const QString &value);
// "Invalid asset control response object."
QJsonObject assetControlObject(const QJsonValue &value);

// A code point below 32, or 127.
bool assetControlHasControl(QStringView text);

// The reading rules behind the records' readers. "Absent" is a missing key
// or null; lengths count UTF-16 code units.
namespace AssetControlJson {

[[noreturn]] void fail(const char *message);

bool absent(const QJsonValue &value);
QJsonObject object(const QJsonValue &value);
// At most `max` items. "Invalid asset control response list."
QJsonArray list(const QJsonValue &value, qsizetype max);
// At most `max` units without a control character.
// "Invalid asset control response text."
QString text(const QJsonValue &value, qsizetype max);
QString text(const QString &value, qsizetype max);
// Absent gives the empty text.
QString optionalText(const QJsonValue &value, qsizetype max);
QString id(const QJsonValue &value);
std::optional<QString> optionalId(const QJsonValue &value);
// A whole number from 0 to 2147483647, else `message`.
qint64 count(const QJsonValue &value, const char *message = "Invalid asset count.");
std::optional<qint64> optionalCount(const QJsonValue &value);
// Absent gives false. "Invalid asset permission."
bool flag(const QJsonValue &value);
// A date and time with a zone ("Z" or "+hh:mm"), at most `max` units, as
// milliseconds since the epoch; nullopt when it does not read so.
std::optional<qint64> zonedTime(const QString &text, qsizetype max = 64);

} // namespace AssetControlJson
