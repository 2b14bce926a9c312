#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

// The field rules every hub reply is read by. A breach throws
// LiveMapFormatException with the rule's fixed message, so a reply is
// refused whole at its first bad field.
namespace NativeHubJson {

[[noreturn]] void fail(const QString &message);

// Null and a missing key alike.
bool isAbsent(const QJsonValue &value);

// A string of at most `maximum` UTF-16 units with no character below U+0020.
QString text(const QJsonValue &value, qsizetype maximum);
// As text(), but line breaks and tabs pass (U+0000 still fails).
QString multiLineText(const QJsonValue &value, qsizetype maximum);
std::optional<QString> optionalText(const QJsonValue &value, qsizetype maximum);
// Null (or missing) reads as the empty text.
QString textOrEmpty(const QJsonValue &value, qsizetype maximum);

// Whether `text` is a hub identifier: ^[1-9][0-9]{0,9}$, at most 2147483647.
bool isIdentifier(QStringView text);
// A string under the identifier rule; numbers are refused.
QString identifier(const QJsonValue &value);
std::optional<QString> optionalIdentifier(const QJsonValue &value);

// An integer from 0 to 2147483647, else `message`.
int count(const QJsonValue &value, const QString &message);
bool flag(const QJsonValue &value);
QJsonArray list(const QJsonValue &value, qsizetype maximum);
QJsonObject object(const QJsonValue &value);

// Whether date-time text ends in "Z" or a numeric offset ("+10:00").
bool endsWithZone(QStringView text);
// ISO-8601 date-time text(50) ending in "Z" or a numeric offset, in UTC.
QDateTime time(const QJsonValue &value);
std::optional<QDateTime> optionalTime(const QJsonValue &value);

// A platform path a web action may open: the decoded form must stay on the
// platform, and each known page only takes its own query.
QString path(const QJsonValue &value);
// The decoded path part of a path that path() accepted.
QString pathPart(const QString &path);
// The decoded query of a path that path() accepted.
QUrl decodedUrl(const QString &path);

} // namespace NativeHubJson
