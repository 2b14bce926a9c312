#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/asset_inspector/activity/native_asset_activity_location_repository.h"
#include "app/history/records/asset_history_window.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// What the activity page shows of a feed, without widgets: the counts per
// kind, the kinds that get a pill, the rows the filter lets through with a
// day header before each new local date, and the page's texts and colours.
// Times are the device's local time.
class AssetActivityTimeline
{
public:
    struct Row
    {
        // Position in the feed.
        int index = 0;
        // The day header that comes before this row, when it opens a day.
        std::optional<QString> dayHeader;
    };

    // One line under a card: a station line or a place's address line.
    struct AddressLine
    {
        bool station = false;
        // "Start: " and the like; empty for a station line.
        QString label;
        QString text;
        // The place's position among the row's places.
        int place = 0;
    };

    // `today` is the local date that "Today" and "Yesterday" count from.
    AssetActivityTimeline(QList<AssetActivityItem> items, std::optional<AssetActivityKind> filter,
                          QDate today);

    int total() const { return int(m_items.size()); }
    int count(AssetActivityKind kind) const { return m_counts[std::size_t(kind)]; }
    // The kinds with rows, and the filter's kind even without.
    const QList<AssetActivityKind> &shownKinds() const { return m_shownKinds; }
    const QList<Row> &rows() const { return m_rows; }
    const AssetActivityItem &item(int index) const { return m_items.at(index); }
    // "No activity in this date range." or "No trips in this date range.".
    QString emptyText() const;

    // 07:05
    static QString clock(HistoryInstant instant);
    // 05/03/2026
    static QString calendarDate(HistoryInstant instant);
    // 05/03/2026 07:05
    static QString timestamp(HistoryInstant instant);
    // "Today", "Yesterday", else "Tue 3 Mar".
    static QString dayLabel(HistoryInstant instant, QDate today);
    static QDate localDate(HistoryInstant instant);
    // The long period line (and the tooltip of both layouts).
    static QString periodText(const AssetHistoryWindow &window);
    // The compact layout's period line.
    static QString compactPeriodText(const AssetHistoryWindow &window,
                                     std::optional<AssetActivityKind> filter);
    // The row's colour: pre-starts by status, the others by kind; moved
    // 35 % towards white in a dark theme.
    static QColor kindColour(const AssetActivityItem &item, bool dark);
    // The theme's primary colour, 45 % towards white in a dark theme.
    static QColor accent(const QColor &primary, bool dark);
    // The address lines of a row with addresses on: `resolved` is none
    // until the lookup has ended.
    static QList<AddressLine> addressLines(const AssetActivityItem &item,
                                           const QList<ResolvedAssetActivityLocation> *resolved,
                                           bool hasAddressError);
    // The small notes of a card: "Calculated preview", the pre-start time
    // basis.
    static QStringList notes(const AssetActivityItem &item);
    // The kind's symbol: a name of the theme's icon font.
    static QString symbol(AssetActivityKind kind);
    // Whether pressing the card opens something.
    static bool opens(const AssetActivityItem &item);

private:
    QList<AssetActivityItem> m_items;
    std::optional<AssetActivityKind> m_filter;
    std::array<int, 9> m_counts {};
    QList<AssetActivityKind> m_shownKinds;
    QList<Row> m_rows;
};
