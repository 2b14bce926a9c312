/*
 * Turns the JSON values, instants and durations of history records into display text, and gathers
 * label and value pairs into ordered field lists. The formatters build on each other: date and
 * range texts use the clock, while second counts and stop durations use the general duration.
 * Input without a usable reading becomes a dash, an empty text or a fixed phrase, so callers can
 * join the results without checking them first. Nothing is kept between calls.
 */
#include "app/history/panels/history_panel_formats.h"

#include "app/history/history_range.h"
#include "app/history/records/gauge_time.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Recurses into objects and lengthens the label at each level, so {"a": {"b": 1}} writes the field
// "a / b". An empty object adds no field. QJsonObject iterates by key, so the fields of one level
// come out in key order, not in the order they were sent.
void flattenInto(HistoryFieldList &out, const QJsonObject &map, const QString &prefix)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString label = prefix.isEmpty() ? it.key() : prefix + u" / "_s + it.key();
        const QJsonValue value = it.value();
        if (value.isObject()) {
            flattenInto(out, value.toObject(), label);
        } else if (value.isArray()) {
            QStringList parts;
            for (const QJsonValue &element : value.toArray())
                parts << historyPanelText(element);
            out.set(label, parts.join(u", "_s));
        } else {
            const QString text = historyPanelText(value);
            out.set(label, text.isEmpty() ? u"—"_s : text);
        }
    }
}

} // namespace

void HistoryFieldList::set(const QString &label, const QString &value)
{
    for (QPair<QString, QString> &field : m_fields) {
        if (field.first == label) {
            field.second = value;
            return;
        }
    }
    m_fields.append({label, value});
}

QString HistoryFieldList::value(const QString &label) const
{
    for (const QPair<QString, QString> &field : m_fields) {
        if (field.first == label)
            return field.second;
    }
    // An absent label reads the same as a blank value here; has() tells the two apart.
    return {};
}

bool HistoryFieldList::has(const QString &label) const
{
    return std::ranges::any_of(m_fields, [&](const auto &field) { return field.first == label; });
}

QString historyPanelText(const QJsonValue &value)
{
    return historyText(value).value_or(QString()).trimmed();
}

QString historyPanelNumber(const QJsonValue &value)
{
    const std::optional<double> number = historyNumber(value);
    if (!number)
        return u"—"_s;
    // Wholeness is tested before rounding, so 12 reads "12" while 11.96 reads "12.0".
    if (*number == std::trunc(*number))
        return QString::number(*number, 'f', 0);
    return QString::number(*number, 'f', 1);
}

QString historyPanelClock(HistoryInstant instant)
{
    return HistoryRange::localTimeOf(instant).toString(u"HH:mm:ss"_s);
}

QString historyPanelDateTime(HistoryInstant instant)
{
    const QDate day = HistoryRange::localTimeOf(instant).date();
    return u"%1/%2/%3 "_s.arg(day.day(), 2, 10, QChar(u'0'))
               .arg(day.month(), 2, 10, QChar(u'0'))
               .arg(day.year())
        + historyPanelClock(instant);
}

QString historyPanelDuration(std::chrono::microseconds duration)
{
    const long long micros = duration.count();
    const long long seconds = micros / 1'000'000;
    // The division drops the fraction, so 59.9 seconds still read "59s". Negative durations also
    // end in this branch, where max lifts them to 0.
    if (seconds < 60)
        return QString::number(std::max(0LL, seconds)) + u's';
    const long long hours = micros / 3'600'000'000LL;
    const long long minutes = (micros / 60'000'000) % 60;
    // 3725 seconds give 1 hour and 62 % 60 = 2 minutes, hence "1h 2m"; the last 5 seconds are
    // dropped.
    if (hours > 0)
        return u"%1h %2m"_s.arg(hours).arg(minutes);
    return u"%1m %2s"_s.arg(minutes).arg(seconds % 60);
}

QString historyPanelStopDuration(std::chrono::microseconds duration)
{
    QString text = historyPanelDuration(duration);
    // The space in the suffix matters: it leaves "1m 10s" and a lone "0s" whole.
    if (text.endsWith(u" 0s"))
        text.chop(3);
    return text;
}

QString historyPanelSeconds(const QJsonValue &value)
{
    const std::optional<double> seconds = historyNumber(value);
    if (!seconds)
        return u"—"_s;
    // 89.5 rounds to 90 and reads "1m 30s".
    return historyPanelDuration(std::chrono::seconds(std::llround(*seconds)));
}

QString historyPanelRange(const QJsonValue &start, const QJsonValue &end)
{
    // Each end is read on its own, so one side can be a clock time while the other stays raw text.
    const auto side = [](const QJsonValue &value) {
        const std::optional<HistoryInstant> time = historyParseTime(value);
        return time ? historyPanelClock(*time) : historyPanelText(value);
    };
    return side(start) + u" – "_s + side(end);
}

QList<QJsonObject> historyPanelMaps(const QJsonValue &value)
{
    QList<QJsonObject> maps;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isObject())
            maps.append(element.toObject());
    }
    return maps;
}

QString historyPanelCoordinates(const AssetHistoryRecord &record)
{
    // This check must stay ahead of the dereferences below, which need both coordinates to be
    // present.
    if (!record.hasPosition())
        return u"No valid position"_s;
    return QString::number(*record.latitude(), 'f', 5) + u", "_s
        + QString::number(*record.longitude(), 'f', 5);
}

QString historyPanelHumanize(const QString &key)
{
    // Trimming after the replacement also removes outer underscores: "_max_speed" becomes "Max
    // speed". The result can be empty, which is why the first letter is touched only after a
    // check.
    QString text = QString(key).replace(u'_', u' ').trimmed();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

HistoryFieldList historyPanelFlatten(const QJsonObject &map, const QString &prefix)
{
    HistoryFieldList out;
    flattenInto(out, map, prefix);
    return out;
}

HistoryFieldList historyPanelRecordSummary(const AssetHistoryRecord &record)
{
    HistoryFieldList out;
    out.set(u"Recorded"_s, historyPanelDateTime(record.time()));
    out.set(u"Device time"_s, historyPanelDateTime(record.deviceTime()));
    const QString event = record.eventLabel();
    out.set(u"Event"_s, event.isEmpty() ? u"—"_s : event);
    const std::optional<double> speed = record.speed();
    // A missing speed is passed on as a JSON null and reads "— km/h".
    out.set(u"Speed"_s, historyPanelNumber(speed ? QJsonValue(*speed) : QJsonValue()) + u" km/h"_s);
    out.set(u"Ignition"_s, record.ignition() ? u"On"_s : u"Off"_s);
    out.set(u"Movement trip"_s, record.movement() ? u"Yes"_s : u"No"_s);
    const QJsonValue heading = record.property(u"heading");
    if (historyNumber(heading))
        out.set(u"Heading"_s, historyPanelNumber(heading) + u"°"_s);
    out.set(u"Coordinates"_s, historyPanelCoordinates(record));
    if (const std::optional<QString> address = record.address())
        out.set(u"Address"_s, *address);
    if (const std::optional<QString> id = record.id())
        out.set(u"Record ID"_s, *id);
    return out;
}
