#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date-times in both databases are text. They are written in UTC
// ("2024-05-01T03:04:05.000Z"), so that texts compare in time order across
// time-zone and daylight-saving changes. Reading takes that form and a local
// time with its offset ("2024-05-01T13:04:05.000 +10:00", returned as local
// time); any other text is taken as UTC. None for text that does not parse.
QString storedDateTimeText(const QDateTime &time);
std::optional<QDateTime> readStoredDateTime(const QString &text);
