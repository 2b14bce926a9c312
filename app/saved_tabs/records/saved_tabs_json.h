#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The readers the saved-tab records share. Each throws
// SavedTabsFormatException "Invalid saved <label>." when its rule fails.
namespace SavedTabsJson {

// A JSON string, not blank after trimming, at most `maximum` UTF-16 units,
// without control characters (U+0000 to U+001F, U+007F); kept untrimmed.
QString text(const QJsonObject &object, QStringView member, int maximum, QStringView label);
// The same rule for a member that may be absent or null.
std::optional<QString> optionalText(const QJsonObject &object, QStringView member, int maximum,
                                    QStringView label);
// A JSON array of at most `maximum` elements.
QJsonArray list(const QJsonObject &object, QStringView member, int maximum, QStringView label);
// A JSON number without a fraction, within [minimum, maximum].
bool isIntegerIn(const QJsonValue &value, qint64 minimum, qint64 maximum);

} // namespace SavedTabsJson
