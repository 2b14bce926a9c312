#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

#include <optional>

// Readers shared by the features' native tab requests. Every reader throws
// WorkspaceFormatException with the message it is given; nothing half-valid
// is returned, since the recovery file feeds requests data from disk.

// A text of one to ten decimal digits without a leading zero whose value is
// at most 2147483647: the form of every platform record id in a request.
bool isPlatformRecordId(const QString &text);

// Present and not null.
bool isPresentMember(const QJsonObject &json, const QString &key);
bool hasOnlyKeys(const QJsonObject &json, const QSet<QString> &allowed);
// Free texts: 1 to maxLength UTF-16 code units, no control characters.
bool satisfiesTextRule(const QString &text, qsizetype maxLength);

enum class BlankText { allowed, refused };

// None when the member is absent or null; otherwise it must be a free text
// (not blank, when so asked), else `message` is thrown.
std::optional<QString> optionalText(const QJsonObject &json, const QString &key,
                                    qsizetype maxLength, const QString &message,
                                    BlankText blank = BlankText::allowed);
QString requiredText(const QJsonObject &json, const QString &key, qsizetype maxLength,
                     const QString &message, BlankText blank = BlankText::allowed);
// None when absent or null; a platform record id otherwise, else `message`.
std::optional<QString> optionalRecordId(const QJsonObject &json, const QString &key,
                                        const QString &message);

// "Maintenance · Work orders": the parts of a native tab's title.
QString nativeTabTitle(const QString &first, const QString &second);
