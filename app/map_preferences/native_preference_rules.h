#pragma once

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The rules every synced item's kind, key and value follow, whether a store
// hands it over, the local sync file holds it or the platform sends it.
// Each check throws NativePreferencesFormatException with its own sentence.
namespace NativePreferenceRules {

// "favourite", "bookmark", "view", "tabset".
const QStringList &kinds();

// 1 to 10 digits without a leading zero, at most 2147483647.
bool isDecimalId(const QJsonValue &value);
// Lowercase 8-4-4-4-12 hexadecimal, any version.
bool isUuid(const QJsonValue &value);
// "0", or up to 19 digits without a leading zero, at most 2^63 - 1.
bool isRevision(const QJsonValue &value);
// Compares two revision texts as integers.
int compareRevisions(const QString &a, const QString &b);
// At most `maximum` UTF-16 units, not blank unless `empty`, no control
// characters (TAB, LF and CR allowed when `multiline`).
bool isValidText(const QJsonValue &value, int maximum, bool empty = false, bool multiline = false);

struct Identity
{
    std::optional<QString> clientId;
    std::optional<QString> assetId;
    std::optional<QString> id;
};

// The identity of a key of `kind`.
Identity identity(const QJsonValue &kind, const QJsonValue &key);
// `value` must be undefined exactly when `deleted`; `origin` is the
// account's, for tab addresses.
void validateValue(const QString &kind, const QString &key, bool deleted, const QJsonValue &value,
                   const QUrl &origin);

} // namespace NativePreferenceRules
