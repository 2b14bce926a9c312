#pragma once

#include "app/history/records/asset_history_window.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <variant>

// The ranges a history screen offers and how its dates read. Every date
// and time is the machine's local time, written in the app's one locale
// (English, Australia).
namespace HistoryRange {

inline constexpr qint64 kMaxRangeSeconds = 92LL * 24 * 3600;

const QLocale &locale();

// The preset values of the range menus, with their labels.
struct Preset
{
    const char *value;
    const char *label;
};
// "today", "yesterday", "24h", "7d".
const QList<Preset> &presets();

// A day to load in day mode, or a range.
using Choice = std::variant<QDate, AssetHistoryWindow>;
// What a preset value chooses at `now` (local); none for "custom" and
// "day", which ask the user.
std::optional<Choice> preset(const QString &value, const QDateTime &now);

HistoryInstant instantOf(const QDateTime &time);
QDateTime localTimeOf(HistoryInstant instant);
QDate localDateOf(HistoryInstant instant);

// The custom range dialog's check: the end (now when later than now) not
// before the start and at most 92 days after it. Throws nothing: an error
// text or the window.
std::variant<QString, AssetHistoryWindow> customRange(const QDateTime &start, const QDateTime &end,
                                                      const QDateTime &now);
inline const QString kCustomRangeError
    = QStringLiteral("Choose an end after the start, within 92 days.");

// "5 Mar 2024 15:04:09".
QString instantText(HistoryInstant instant);
// "5 Mar 2024".
QString dayText(QDate day);
// "5/3/24 – 7/3/24".
QString compactRangeText(const AssetHistoryWindow &window);
// The two ends in the instant form joined by " – ".
QString rangeText(const AssetHistoryWindow &window);
// The desktop date control's face: its label and its tooltip.
QString desktopLabel(QDate day, const std::optional<AssetHistoryWindow> &range);
QString desktopTooltip(const std::optional<AssetHistoryWindow> &range);

} // namespace HistoryRange
