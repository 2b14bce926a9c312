/*
 * Prepares activity items for display as rows with day headers, counts per kind, local-time texts,
 * colours, address lines and symbol names. The constructor takes over the items, counts them by
 * kind and makes rows for those that pass the filter, keeping the given order. Apart from the text
 * for an empty list, which reads the stored filter, the functions after it work from their
 * arguments alone. Instants are converted in one helper, so headers, clocks and ranges agree on
 * the same time zone.
 */
#include "app/asset_inspector/activity/asset_activity_timeline.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The part below a millisecond is floored, so the shown time does not run ahead of the instant,
// even before 1970. The result depends on the system's time zone.
QDateTime local(HistoryInstant instant)
{
    const qint64 ms
        = std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toLocalTime();
}

QString two(int value)
{
    return u"%1"_s.arg(value, 2, 10, QLatin1Char('0'));
}

QString date(const QDate &day)
{
    return two(day.day()) + u'/' + two(day.month()) + u'/' + QString::number(day.year());
}

QColor kindRgb(AssetActivityKind kind)
{
    switch (kind) {
    case AssetActivityKind::trip:
        return QColor(0x00, 0x7E, 0xA3);
    case AssetActivityKind::stop:
        return QColor(0x6B, 0x77, 0x85);
    case AssetActivityKind::refuel:
        return QColor(0xB9, 0x77, 0x0E);
    case AssetActivityKind::prestart:
    case AssetActivityKind::driverid:
        return QColor(0x4F, 0x57, 0xCF);
    case AssetActivityKind::defect:
    case AssetActivityKind::alert:
        return QColor(0xC0, 0x39, 0x2B);
    case AssetActivityKind::workorder:
        return QColor(0xD9, 0x62, 0x2B);
    case AssetActivityKind::service:
        return QColor(0x13, 0x8A, 0x8A);
    }
    return QColor(0x6B, 0x77, 0x85);
}

// Moves each channel by the given share of its distance to 255, so 0 leaves the colour as it is
// and 1 gives white. A channel of 192 at 0.35 becomes 192 + 63 * 0.35 = 214.05, rounded to 214.
// Alpha is not carried over.
QColor towardsWhite(const QColor &colour, double amount)
{
    auto channel = [amount](int value) { return int(std::lround(value + (255 - value) * amount)); };
    return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
}

} // namespace

AssetActivityTimeline::AssetActivityTimeline(QList<AssetActivityItem> items,
                                             std::optional<AssetActivityKind> filter, QDate today)
    : m_items(std::move(items))
    , m_filter(filter)
{
    // The counts cover all items, whatever the filter. The enumerator's value is the index, so
    // m_counts needs a slot for every kind.
    for (const AssetActivityItem &item : std::as_const(m_items))
        ++m_counts[std::size_t(item.kind)];
    // The filtered kind is listed even when it has no items.
    for (AssetActivityKind kind : assetActivityKinds())
        if (count(kind) > 0 || kind == filter)
            m_shownKinds.append(kind);
    // Local dates change rarely between neighbouring rows: compare dates,
    // and only make a label when the date moves.
    QDate previous;
    for (int index = 0; index < m_items.size(); ++index) {
        const AssetActivityItem &item = m_items.at(index);
        if (filter && item.kind != *filter)
            continue;
        // The index points into m_items, not m_rows; the two differ as soon as the filter skips an
        // item.
        Row row {index, std::nullopt};
        const QDate day = localDate(item.occurredAt);
        // The comparison is with the last row shown, since skipped items do not reach the update
        // of previous. Items must come in time order: days A, B, A would give A two headers.
        if (m_rows.isEmpty() || day != previous)
            row.dayHeader = dayLabel(item.occurredAt, today);
        previous = day;
        m_rows.append(row);
    }
}

QString AssetActivityTimeline::emptyText() const
{
    // With the filter on refuels, the label "Refuels" gives "No refuels in this date range."
    if (!m_filter)
        return u"No activity in this date range."_s;
    return u"No "_s + assetActivityKindLabel(*m_filter).toLower() + u" in this date range."_s;
}

QDate AssetActivityTimeline::localDate(HistoryInstant instant)
{
    return local(instant).date();
}

QString AssetActivityTimeline::clock(HistoryInstant instant)
{
    const QTime time = local(instant).time();
    return two(time.hour()) + u':' + two(time.minute());
}

QString AssetActivityTimeline::calendarDate(HistoryInstant instant)
{
    return date(localDate(instant));
}

QString AssetActivityTimeline::timestamp(HistoryInstant instant)
{
    // Date and clock are taken from one conversion, so they belong to the same local moment.
    const QDateTime at = local(instant);
    return date(at.date()) + u' ' + two(at.time().hour()) + u':' + two(at.time().minute());
}

QString AssetActivityTimeline::dayLabel(HistoryInstant instant, QDate today)
{
    static const std::array<QString, 7> weekdays {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s,
                                                  u"Fri"_s, u"Sat"_s, u"Sun"_s};
    static const std::array<QString, 12> months {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s,
                                                 u"May"_s, u"Jun"_s, u"Jul"_s, u"Aug"_s,
                                                 u"Sep"_s, u"Oct"_s, u"Nov"_s, u"Dec"_s};
    const QDate day = localDate(instant);
    // Calendar dates, so a 23- or 25-hour day still counts as one.
    const qint64 n = day.daysTo(today);
    // The count is today minus the day: 4 March seen on 5 March gives 1. A future day gives a
    // negative count and falls through to the dated form, which carries no year.
    if (n == 0)
        return u"Today"_s;
    if (n == 1)
        return u"Yesterday"_s;
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday, and months from 1, hence the shift by
    // one into both arrays.
    return weekdays[std::size_t(day.dayOfWeek() - 1)] + u' ' + QString::number(day.day()) + u' '
        + months[std::size_t(day.month() - 1)];
}

QString AssetActivityTimeline::periodText(const AssetHistoryWindow &window)
{
    return timestamp(window.start()) + u" – "_s + timestamp(window.end())
        + u" · Chronological · Times shown in your local time"_s;
}

QString AssetActivityTimeline::compactPeriodText(const AssetHistoryWindow &window,
                                                 std::optional<AssetActivityKind> filter)
{
    QString text = calendarDate(window.start());
    // Local dates are compared, not instants, so a window within one local day shows a single
    // date.
    if (localDate(window.start()) != localDate(window.end()))
        text += u" – "_s + calendarDate(window.end());
    text += u" · Local time"_s;
    if (filter)
        text += u" · "_s + assetActivityKindLabel(*filter);
    return text;
}

QColor AssetActivityTimeline::kindColour(const AssetActivityItem &item, bool dark)
{
    QColor colour = kindRgb(item.kind);
    // Failure is tested before a pass, so a status that mentions both is red. A missing status, or
    // one with none of these words, keeps the kind's own colour.
    if (item.kind == AssetActivityKind::prestart) {
        const QString status = item.status.value_or(QString()).toLower();
        if (status.contains(u"fail"_s) || status.contains(u"breach"_s))
            colour = QColor(0xC0, 0x39, 0x2B);
        else if (status.contains(u"pass"_s))
            colour = QColor(0x1E, 0x84, 0x49);
    }
    // Lightening comes last, so the status colours are adapted to the dark theme as well.
    return dark ? towardsWhite(colour, 0.35) : colour;
}

QColor AssetActivityTimeline::accent(const QColor &primary, bool dark)
{
    return dark ? towardsWhite(primary, 0.45) : primary;
}

QList<AssetActivityTimeline::AddressLine>
AssetActivityTimeline::addressLines(const AssetActivityItem &item,
                                    const QList<ResolvedAssetActivityLocation> *resolved,
                                    bool hasAddressError)
{
    QList<AddressLine> lines;
    const QList<AssetActivityLocation> places = item.locations();
    for (int i = 0; i < places.size(); ++i) {
        // Answers are matched to places by position, so the resolved list must follow the order of
        // item.locations().
        const bool answered = resolved && i < resolved->size();
        // The station line is added before the address line of the same place and does not replace
        // it; both carry the same place index.
        if (item.kind == AssetActivityKind::refuel && answered && (*resolved)[i].station) {
            const AssetActivityStation &station = *(*resolved)[i].station;
            lines.append({true, QString(),
                          u"Nearby service station: "_s + station.name + u" · "_s
                              + QString::number(std::llround(station.distanceMetres))
                              + u" m away"_s,
                          i});
        }
        QString text;
        if (answered)
            text = (*resolved)[i].address.value_or(u"Address unavailable"_s);
        else if (resolved || hasAddressError)
            text = u"Address unavailable"_s;
        else
            text = u"Loading address…"_s;
        lines.append({false, places[i].label + u": "_s, text, i});
    }
    return lines;
}

QStringList AssetActivityTimeline::notes(const AssetActivityItem &item)
{
    QStringList notes;
    if (item.source == AssetActivitySource::calculatedPreview)
        notes.append(u"Calculated preview"_s);
    // When the metadata has no "time_basis", value() gives undefined, which does not equal the
    // text, so no note is added.
    if (item.kind == AssetActivityKind::defect
        && item.metadata.value(u"time_basis"_s) == QJsonValue(u"prestart_start"_s))
        notes.append(u"Time shown is the pre-start start time."_s);
    return notes;
}

bool AssetActivityTimeline::opens(const AssetActivityItem &item)
{
    // A prestart row opens only when a usable id can be read from it; rows of other kinds open
    // regardless of their id.
    return item.kind != AssetActivityKind::prestart || item.prestartId().has_value();
}

QString AssetActivityTimeline::symbol(AssetActivityKind kind)
{
    switch (kind) {
    case AssetActivityKind::trip:
        return u"route"_s;
    case AssetActivityKind::stop:
        return u"local_parking"_s;
    case AssetActivityKind::refuel:
        return u"local_gas_station"_s;
    case AssetActivityKind::prestart:
        return u"checklist"_s;
    case AssetActivityKind::defect:
        return u"warning"_s;
    case AssetActivityKind::workorder:
        return u"build"_s;
    case AssetActivityKind::service:
        return u"event_available"_s;
    case AssetActivityKind::driverid:
        return u"badge"_s;
    case AssetActivityKind::alert:
        return u"notifications"_s;
    }
    // Reached only by a value outside the enumeration, since every kind returns above.
    return u"circle"_s;
}
