/*
 * Turns loosely typed record values into the wording, numbers, dates and colours of the
 * maintenance screens. Numbers pass through one reader and dates through another, and both answer
 * none for what they can't read, so callers can put a fallback in its place. The service texts
 * build on these two readers and measure days from the `today` they are given. The metadata list
 * then joins the pieces section by section, and the colour functions at the end keep status text
 * readable on its card. No call leaves state behind for the next.
 */
#include "app/maintenance/data/maintenance_texts.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>

#include <array>
#include <cmath>
#include <optional>

#include <algorithm>

namespace {

// The typographic minus. Numbers are formatted from their absolute value and this sign is put in
// front, so no ASCII hyphen appears.
const QString kMinus = QStringLiteral("\u2212");

// Accepts a finite number, or a text that is wholly a number once trimmed, such as " 12.5 ". A
// text with a unit ("12 h") or a thousands comma ("1,200") gives none, as do infinities and NaN.
std::optional<double> numeric(const MaintenanceValue &value)
{
    if (value.isNumber()) {
        const double number = value.toReal();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (!value.isText())
        return std::nullopt;
    bool ok = false;
    const double number = value.toText().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// "," before every group of three digits, counted from the right.
QString grouped(const QString &digits)
{
    QString out;
    const qsizetype length = digits.size();
    for (qsizetype i = 0; i < length; ++i) {
        // With "1234567" a comma goes in where 6 and then 3 digits remain, giving "1,234,567". The
        // test for i > 0 keeps "123" from becoming ",123".
        if (i > 0 && (length - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

// Looks at the rounded text and not at the number: -0.004 with two decimals is "0.00" and must not
// show a minus.
bool isZeroText(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'0' || c == u'.'; });
}

// Checks the shape only: "2024-05-01", alone or followed by "T" or a space. A month of 99 passes
// here and is refused when the date is parsed.
bool hasDatePrefix(const QString &text)
{
    if (text.size() < 10)
        return false;
    for (int i = 0; i < 10; ++i) {
        const QChar c = text.at(i);
        const bool dash = i == 4 || i == 7;
        if (dash ? c != u'-' : !c.isDigit())
            return false;
    }
    // The size is tested first, because a text of exactly ten characters has no character at index
    // 10.
    return text.size() == 10 || text.at(10) == u'T' || text.at(10) == u' ';
}

// The one way a date enters this code. The result is in local time, so its calendar day can be
// compared with a local `today`.
std::optional<QDateTime> dateValue(const MaintenanceValue &value)
{
    if (!value.isText())
        return std::nullopt;
    QString text = value.toText().trimmed();
    if (!hasDatePrefix(text))
        return std::nullopt;
    if (text.size() == 10) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return std::nullopt;
        // A date without a time becomes local midnight and so keeps its written day in every time
        // zone.
        return QDateTime(date, QTime(0, 0));
    }
    // Both separators are brought to the "T" form before parsing. Index 10 exists, since shorter
    // texts have been dealt with above.
    text[10] = u'T';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A text with "Z" or an offset is moved to local time, which can change its day: 23:30Z on 1
    // May is 09:30 on 2 May at UTC+10. A text without a zone is taken as local already.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toLocalTime();
}

// Month names are fixed English ones, whatever the system locale. The date must be valid, as an
// invalid one has month 0 and would index before the array.
QString dateText(const QDate &date)
{
    static const std::array<const char *, 12> months {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QString::number(date.day()) + u' ' + QLatin1String(months.at(date.month() - 1)) + u' '
        + QString::number(date.year());
}

QString trimmedText(const MaintenanceValue &value)
{
    return maintenanceText(value).trimmed();
}

// Leaves out entries that are not maps, so callers can look up keys in each row and counts cover
// real rows only.
QList<MaintenanceValue> rows(const MaintenanceValue &value)
{
    QList<MaintenanceValue> maps;
    for (const MaintenanceValue &item : value.items()) {
        if (item.isMap())
            maps.append(item);
    }
    return maps;
}

// "due_state" wins; "due_status" is read only when the first is missing or empty.
QString dueState(const MaintenanceValue &data)
{
    const QString state = maintenanceText(data[u"due_state"]);
    return state.isEmpty() ? maintenanceText(data[u"due_status"]) : state;
}

// Either sign is enough, so a set "cleared" flag outweighs a stored state such as "overdue".
bool serviceCleared(const MaintenanceValue &data)
{
    return data[u"cleared"].isTrue() || dueState(data) == u"cleared";
}

// Whole days until due, negative once past: due on 3 May with `today` on 5 May gives -2. None when
// neither key can be read.
std::optional<qint64> dueDays(const MaintenanceValue &data, QDate today)
{
    // "remaining" comes before the due date and is cut towards zero, so 1.9 counts as 1 day and
    // -0.5 as 0, which reads as due today.
    if (const std::optional<double> remaining = numeric(data[u"remaining"]))
        return qint64(std::trunc(*remaining));
    if (const std::optional<QDateTime> due = dateValue(data[u"due"]))
        return today.daysTo(due->date());
    return std::nullopt;
}

// The due state of a calendar notification: by days until due.
bool timeBased(const MaintenanceValue &data, const QString &kind)
{
    // Without a kind, a readable date in "due" is what marks the notification as a calendar one. A
    // stated meter kind is never overruled by such a date.
    return kind == u"time" || (kind.isEmpty() && dateValue(data[u"due"]));
}

QString intervalAmount(const MaintenanceValue &interval, const QString &kind,
                       const MaintenanceValue &quantity)
{
    // Time has to be handled here, because maintenanceReading takes a "time" value for a date and
    // not for a length such as 30 days.
    if (kind == u"time") {
        const QString unit = maintenanceText(interval[u"time_unit"]);
        return maintenanceNumber(quantity) + u' '
            + (unit.isEmpty() ? QStringLiteral("days") : unit);
    }
    return maintenanceReading(quantity, kind);
}

// `one` and `many` are appended directly, so they carry their own leading space. Callers pass a
// count of zero or more.
QString plural(qint64 count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1String(count == 1 ? one : many);
}

} // namespace

// Null becomes an empty text, and callers use that to tell a missing value. Numbers and texts come
// out alike, so an id sent as 7 or as "7" compares equal.
QString maintenanceText(const MaintenanceValue &value)
{
    switch (value.type()) {
    case MaintenanceValue::Type::null:
        return {};
    case MaintenanceValue::Type::boolean:
        return value.isTrue() ? QStringLiteral("Yes") : QStringLiteral("No");
    case MaintenanceValue::Type::integer:
        return QString::number(value.toInteger());
    case MaintenanceValue::Type::real:
        return maintenanceRealText(value.toReal());
    case MaintenanceValue::Type::text:
        return value.toText();
    default:
        // Lists and maps have no wording of their own and show as their JSON.
        return QString::fromUtf8(value.toJson());
    }
}

// With two decimals allowed, -1234.5 is formatted as "1234.50", split at the point, stripped to
// "5" after it and joined again as "−1,234.5".
QString maintenanceNumber(const MaintenanceValue &value, const QString &fallback,
                          int maximumFractionDigits)
{
    const std::optional<double> number = numeric(value);
    if (!number)
        return fallback;
    // The precision is held between 0 and 8 decimals. At 0 the formatted text has no point, which
    // is why the split below allows for a missing one.
    const int digits = std::clamp(maximumFractionDigits, 0, 8);
    const QString text = QString::number(std::abs(*number), 'f', digits);
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    // A fraction of zeros only disappears whole, so 3.00 shows as "3" without a point.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // The sign depends on the rounded text too, so a small negative that rounds to zero shows as
    // "0".
    const QString sign = *number < 0 && !isZeroText(text) ? kMinus : QString();
    return sign + grouped(whole) + (fraction.isEmpty() ? QString() : u'.' + fraction);
}

// Cents are kept even when they are zero, unlike in maintenanceNumber: -1234.5 gives "−$1,234.50",
// with the sign before the dollar.
QString maintenanceCurrency(const MaintenanceValue &value)
{
    const std::optional<double> number = numeric(value);
    if (!number)
        return kMaintenanceNoValue;
    const QString text = QString::number(std::abs(*number), 'f', 2);
    // Two decimals are always asked for, so the point is always found.
    const qsizetype point = text.indexOf(u'.');
    const QString sign = *number < 0 && !isZeroText(text) ? kMinus : QString();
    return sign + u'$' + grouped(text.left(point)) + text.mid(point);
}

QString maintenanceDate(const MaintenanceValue &value, const QString &fallback)
{
    const std::optional<QDateTime> date = dateValue(value);
    return date ? dateText(date->date()) : fallback;
}

QString maintenanceDateTime(const MaintenanceValue &value, const QString &fallback)
{
    const std::optional<QDateTime> date = dateValue(value);
    if (!date)
        return fallback;
    // Ten characters are a date alone. The midnight that dateValue fills in is no real time and
    // must not be shown.
    if (value.toText().trimmed().size() == 10)
        return dateText(date->date());
    const int hour = date->time().hour();
    // Hours 0 and 12 both read as 12, and 13 becomes 1: 00:05 shows as "12:05 am" and 13:05 as
    // "1:05 pm".
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return dateText(date->date()) + QStringLiteral(" \u00b7 ") + QString::number(twelve) + u':'
        + QStringLiteral("%1").arg(date->time().minute(), 2, 10, QLatin1Char('0'))
        + (hour < 12 ? QStringLiteral(" am") : QStringLiteral(" pm"));
}

// The first of the three keys that is not null decides, even when its text is not recognised;
// later keys are not tried then. The result is "hours", "km", "time" or empty, and the rest of
// this code compares against just those.
QString maintenanceServiceKind(const MaintenanceValue &map)
{
    MaintenanceValue kind = map[u"kind"];
    if (kind.isNull())
        kind = map[u"interval_kind"];
    if (kind.isNull())
        kind = map[u"interval_type"];
    // Going through maintenanceText lets the codes 0, 1 and 2 match both as numbers and as texts.
    const QString text = maintenanceText(kind).toLower();
    if (text == u"hours" || text == u"hour" || text == u"0")
        return QStringLiteral("hours");
    if (text == u"km" || text == u"distance" || text == u"1")
        return QStringLiteral("km");
    if (text == u"time" || text == u"calendar" || text == u"2")
        return QStringLiteral("time");
    return {};
}

QString maintenanceReading(const MaintenanceValue &value, const QString &kind,
                           const QString &fallback, int maximumFractionDigits)
{
    // For the calendar kind the value is a point in time, not an amount, so it is read as a date.
    if (kind == u"time")
        return maintenanceDate(value, fallback);
    // A text that is no number is shown as it stands, without a unit; the fallback is for a blank
    // one only.
    if (!numeric(value)) {
        const QString text = trimmedText(value);
        return text.isEmpty() ? fallback : text;
    }
    const QString number = maintenanceNumber(value, fallback, maximumFractionDigits);
    if (kind == u"hours")
        return number + QStringLiteral(" h");
    if (kind == u"km")
        return number + QStringLiteral(" km");
    return number;
}

// Reads two shapes of a basis: a list of intervals, or a single interval on the map itself.
// Intervals of 50 hours "after" and 250 hours "every" give "After 50 h → Every 250 h".
QString maintenanceIntervalSummary(const MaintenanceValue &map)
{
    const QString kind = maintenanceServiceKind(map);
    // The kind comes from the basis and holds for all its intervals; the rows are not asked for
    // one of their own.
    const QList<MaintenanceValue> intervals = rows(map[u"intervals"]);
    if (!intervals.isEmpty()) {
        QStringList parts;
        for (const MaintenanceValue &interval : intervals) {
            const bool after = !interval[u"after"].isNull();
            // Calendar intervals keep their amount under "time_quantity". Meter intervals use
            // "every" when the key is there and "after" otherwise.
            MaintenanceValue quantity = interval[u"time_quantity"];
            if (kind != u"time")
                quantity = interval.contains(u"every") ? interval[u"every"] : interval[u"after"];
            parts.append((after ? QStringLiteral("After ") : QStringLiteral("Every "))
                         + intervalAmount(interval, kind, quantity));
        }
        return parts.join(QStringLiteral(" \u2192 "));
    }
    // Only an explicit false makes it a single service. A missing "repeat" reads as repeating.
    const bool after = map[u"repeat"].isBool() && !map[u"repeat"].isTrue();
    return (after ? QStringLiteral("After ") : QStringLiteral("Every "))
        + intervalAmount(map, kind, map[u"interval"]);
}

// A blank id returns the fallback before the search, so it can't match a choice whose own id is
// empty.
QString maintenanceChoiceLabel(const MaintenanceValue &id, const QList<MaintenanceChoice> &choices,
                               const QString &fallback)
{
    const QString wanted = trimmedText(id);
    if (wanted.isEmpty())
        return fallback;
    for (const MaintenanceChoice &choice : choices) {
        // A match with a blank label is passed over, so the caller gets its fallback and not an
        // empty text.
        if (choice.id == wanted && !choice.label.trimmed().isEmpty())
            return choice.label;
    }
    return fallback;
}

// The name stored in the record wins, so it shows even when the person is not among the
// bootstrap's technicians. `bootstrap` may be null, and the lookup then runs over an empty list.
QString maintenanceAssignee(const MaintenanceRecord &record, const MaintenanceBootstrap *bootstrap)
{
    const QString name = trimmedText(record.data[u"assigned_to_name"]);
    if (!name.isEmpty())
        return name;
    const QString assigned = trimmedText(record.data[u"assigned_to"]);
    // The two fallbacks keep apart a record with no assignee and one whose assignee can't be found
    // in the list.
    const QString fallback = assigned.isEmpty() ? QStringLiteral("Unassigned")
                                                : QStringLiteral("Unavailable team member");
    return maintenanceChoiceLabel(
        assigned, bootstrap ? bootstrap->technicians : QList<MaintenanceChoice>(), fallback);
}

// Same order as for the assignee: the stored name, then the guide list, then a fallback that tells
// no guide from an unknown one.
QString maintenanceGuideName(const MaintenanceRecord &record, const MaintenanceBootstrap *bootstrap)
{
    const QString name = trimmedText(record.data[u"guide_name"]);
    if (!name.isEmpty())
        return name;
    const QString guide = trimmedText(record.data[u"guide_id"]);
    const QString fallback
        = guide.isEmpty() ? QStringLiteral("No guide") : QStringLiteral("Unavailable guide");
    return maintenanceChoiceLabel(guide, bootstrap ? bootstrap->guides : QList<MaintenanceChoice>(),
                                  fallback);
}

// A work order with id 42 shows as "WO-42". An id that is not all digits stays as it is, so one
// that already has a prefix does not get a second.
QString maintenanceDisplayId(MaintenanceSection section, const MaintenanceValue &id)
{
    const QString text = trimmedText(id);
    if (text.isEmpty())
        return kMaintenanceNoValue;
    const bool digits
        = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    return digits ? maintenanceSectionText(section).idPrefix + u'-' + text : text;
}

// Decides in a fixed order: cleared, then the stored due state, then days for calendar
// notifications, then meter readings, and last the caller's fallback. Each step is reached only
// when the ones before it gave no answer.
QString maintenanceServiceStatus(const MaintenanceValue &data, const QString &fallback, QDate today)
{
    if (serviceCleared(data))
        return QStringLiteral("Serviced");
    const QString state = dueState(data);
    if (state == u"overdue")
        return QStringLiteral("Overdue");
    if (state == u"due")
        return QStringLiteral("Due now");
    if (state == u"upcoming")
        return QStringLiteral("Upcoming");
    const QString kind = maintenanceServiceKind(data);
    if (timeBased(data, kind)) {
        if (const std::optional<qint64> days = dueDays(data, today))
            return *days < 0 ? QStringLiteral("Overdue")
                : *days == 0 ? QStringLiteral("Due now")
                             : QStringLiteral("Upcoming");
    }
    if (kind == u"hours" || kind == u"km") {
        const std::optional<double> due = numeric(data[u"due"]);
        const std::optional<double> current = numeric(data[u"current_reading"]);
        // The meter has to pass the target to be overdue: with 500 due, a reading of 500 is "Due
        // now" and 501 is "Overdue".
        if (due && current)
            return *current > *due ? QStringLiteral("Overdue")
                : *current == *due ? QStringLiteral("Due now")
                                   : QStringLiteral("Upcoming");
    }
    // Brings the one fallback that means the same as a cleared service to the word used at the
    // top.
    return fallback == u"Cleared" ? QStringLiteral("Serviced") : fallback;
}

// Like the status, it tests for cleared first, but it then works from days and readings and does
// not read the stored due state otherwise.
QString maintenanceServiceDueSummary(const MaintenanceValue &data, QDate today)
{
    if (serviceCleared(data)) {
        const QString date = maintenanceDate(data[u"cleared_at"], {});
        return date.isEmpty() ? QStringLiteral("Service recorded")
                              : QStringLiteral("Serviced ") + date;
    }
    const QString kind = maintenanceServiceKind(data);
    if (timeBased(data, kind)) {
        // When no days can be worked out, control goes on to the target text below.
        if (const std::optional<qint64> days = dueDays(data, today)) {
            if (*days == 0)
                return QStringLiteral("Due today");
            if (*days == 1)
                return QStringLiteral("Due tomorrow");
            if (*days > 1)
                return QStringLiteral("Due in ") + QString::number(*days) + QStringLiteral(" days");
            // The days are negative here, so they are turned round: -1 gives "1 day overdue".
            return plural(-*days, " day", " days") + QStringLiteral(" overdue");
        }
    }
    const std::optional<double> due = numeric(data[u"due"]);
    // Without a meter kind or a numeric target there is no distance to state, so only the target
    // itself is named, if it has any text.
    if ((kind != u"hours" && kind != u"km") || !due) {
        const QString target = maintenanceReading(data[u"due"], kind, {});
        return target.isEmpty() ? QStringLiteral("No service target recorded")
                                : QStringLiteral("Target ") + target;
    }
    std::optional<double> remaining = numeric(data[u"remaining"]);
    // A sent "remaining" is preferred. Otherwise it is target minus reading: 500 due at a reading
    // of 480 leaves 20, shown as "Due in 20 h".
    if (!remaining) {
        if (const std::optional<double> current = numeric(data[u"current_reading"]))
            remaining = *due - *current;
    }
    if (!remaining)
        return QStringLiteral("Due at ") + maintenanceReading(data[u"due"], kind);
    // Rounds to tenths because the text below shows one decimal. A remainder of 0.04 would
    // otherwise read "Due in 0 h".
    if (std::round(*remaining * 10) == 0)
        return QStringLiteral("Due now");
    // The absolute value is shown because the words before it already say which side of the target
    // it is on.
    const QString reading = maintenanceReading(std::abs(*remaining), kind, kMaintenanceNoValue, 1);
    return (*remaining < 0 ? QStringLiteral("Overdue by ") : QStringLiteral("Due in ")) + reading;
}

// Empty notes leave the full 4000 characters. Existing ones take their own length and two more:
// 1000 characters leave 2998. Beyond 3998 the result is negative.
int maintenanceServiceNoteRoom(const MaintenanceValue &notes)
{
    const qsizetype length = maintenanceText(notes).size();
    return length == 0 ? 4000 : int(3998 - length);
}

// None means the notes are acceptable. Spaces at either end don't count, so a text of spaces only
// is refused as empty, and one of exactly `room` characters passes.
std::optional<QString> maintenanceServiceNotesError(const QString &notes, int room, bool appended)
{
    const QString text = notes.trimmed();
    if (text.isEmpty())
        return QStringLiteral("Enter service notes.");
    if (text.size() <= room)
        return std::nullopt;
    // `appended` changes only the wording: it explains that the limit comes from notes already
    // there.
    if (appended)
        return QStringLiteral("The notification’s notes leave room for ") + QString::number(room)
            + QStringLiteral(" characters.");
    return QStringLiteral("Use ") + QString::number(room) + QStringLiteral(" characters or fewer.");
}

// The facts are listed in the order they are appended here, and each one that depends on data is
// left out when that data is missing.
QStringList maintenanceRecordMetadata(const MaintenanceRecord &record,
                                      const MaintenanceBootstrap *bootstrap, QDate today)
{
    const MaintenanceValue &data = record.data;
    QStringList facts;
    switch (record.section) {
    case MaintenanceSection::orders: {
        if (!record.priority.isEmpty())
            facts.append(record.priority + QStringLiteral(" priority"));
        facts.append(maintenanceAssignee(record, bootstrap));
        const QList<MaintenanceValue> questions = rows(data[u"questions"]);
        if (!questions.isEmpty()) {
            // Only a boolean answer counts, and false is an answer too. Five questions with one
            // true, one false and three null give "2/5 checks answered".
            const qsizetype answered = std::count_if(
                questions.cbegin(), questions.cend(),
                [](const MaintenanceValue &question) { return question[u"answer"].isBool(); });
            facts.append(QString::number(answered) + u'/' + QString::number(questions.size())
                         + QStringLiteral(" checks answered"));
        }
        break;
    }
    case MaintenanceSection::guides: {
        const QList<MaintenanceValue> questions = rows(data[u"questions"]);
        // Unlike the work order checks, this count is given at zero too, as "0 questions".
        facts.append(plural(questions.size(), " question", " questions"));
        if (data[u"signature_required"].isTrue())
            facts.append(QStringLiteral("Signature required"));
        if (std::any_of(questions.cbegin(), questions.cend(), [](const MaintenanceValue &question) {
                return question[u"photo_required_on_yes"].isTrue();
            }))
            facts.append(QStringLiteral("Photo evidence"));
        break;
    }
    case MaintenanceSection::parts: {
        double onHand = 0;
        // Adds up all stock rows; a quantity that can't be read counts as 0 and does not spoil the
        // total.
        for (const MaintenanceValue &stock : rows(data[u"stock"]))
            onHand += numeric(stock[u"quantity"]).value_or(0);
        facts.append(maintenanceNumber(onHand) + QStringLiteral(" on hand"));
        // A price that can't be read leaves the fact out altogether, while a price of 0 is still
        // shown.
        if (numeric(data[u"unit_price"])) {
            const QString unit = maintenanceText(data[u"unit_label"]);
            facts.append(maintenanceCurrency(data[u"unit_price"]) + QStringLiteral(" / ")
                         + (unit.isEmpty() ? QStringLiteral("each") : unit));
        }
        const QList<MaintenanceValue> orders = rows(data[u"purchase_orders"]);
        const bool onOrder
            = std::any_of(orders.cbegin(), orders.cend(), [](const MaintenanceValue &order) {
                  // Lower case and spaces let one spelling in the list below match "Received" and
                  // "received" alike.
                  const QString status
                      = maintenanceText(order[u"status"]).toLower().replace(u'_', u' ');
                  static const QStringList closed {
                      QStringLiteral("draft"), QStringLiteral("received"),
                      QStringLiteral("cancelled"), QStringLiteral("canceled")};
                  const double open = numeric(order[u"quantity"]).value_or(0)
                      - numeric(order[u"received"]).value_or(0);
                  // One order counts when it has a status, is not a draft or closed, and still has
                  // something to come: 10 ordered with 4 received leaves 6, while 10 of 10 leaves
                  // nothing.
                  return !status.isEmpty() && !closed.contains(status) && open > 0;
              });
        if (onOrder)
            facts.append(QStringLiteral("On order"));
        break;
    }
    case MaintenanceSection::service:
        facts.append(maintenanceServiceDueSummary(data, today));
        if (!data[u"work_order_id"].isNull() && !maintenanceText(data[u"work_order_id"]).isEmpty())
            facts.append(QStringLiteral("Work order linked"));
        facts.append(maintenanceAssignee(record, bootstrap));
        break;
    case MaintenanceSection::rules: {
        const QList<MaintenanceValue> bases = rows(data[u"bases"]);
        for (const MaintenanceValue &basis : bases)
            facts.append(maintenanceIntervalSummary(basis));
        // Makes sense only when at least two bases compete; a single basis has nothing to come
        // before.
        if (bases.size() >= 2)
            facts.append(QStringLiteral("Whichever occurs first"));
        // One basis with two or more intervals is enough. This is about steps within a basis, not
        // about the number of bases.
        if (std::any_of(bases.cbegin(), bases.cend(), [](const MaintenanceValue &basis) {
                return rows(basis[u"intervals"]).size() >= 2;
            }))
            facts.append(QStringLiteral("Service sequence"));
        if (data[u"create_work_order"].isTrue())
            facts.append(QStringLiteral("Creates work orders"));
        break;
    }
    }
    return facts;
}

// Several actions may share a label, so a label can't be turned back into its action.
QString maintenanceActionLabel(const QString &action)
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("update"), QStringLiteral("Edit details")},
        {QStringLiteral("save"), QStringLiteral("Edit details")},
        {QStringLiteral("create_work_order"), QStringLiteral("Create work order")},
        {QStringLiteral("create_order"), QStringLiteral("Create work order")},
        {QStringLiteral("set_active"), QStringLiteral("Change rule status")},
        {QStringLiteral("copy"), QStringLiteral("Copy guide")},
        {QStringLiteral("archive"), QStringLiteral("Archive guide")},
        {QStringLiteral("create_po"), QStringLiteral("New purchase order")},
        {QStringLiteral("order_po"), QStringLiteral("Place purchase order")},
        {QStringLiteral("receive_po"), QStringLiteral("Receive purchase order")},
        {QStringLiteral("cancel_po"), QStringLiteral("Cancel purchase order")},
        {QStringLiteral("complete"), QStringLiteral("Complete work order")},
        {QStringLiteral("save_draft"), QStringLiteral("Save checklist draft")},
        {QStringLiteral("reopen"), QStringLiteral("Resume inspection")},
        {QStringLiteral("add_note"), QStringLiteral("Add handover note")},
        {QStringLiteral("add_part"), QStringLiteral("Add catalogue part")},
        {QStringLiteral("add_adhoc_part"), QStringLiteral("Add ad-hoc part")},
        {QStringLiteral("apply_kit"), QStringLiteral("Apply service kit")},
        {QStringLiteral("add_labour"), QStringLiteral("Add labour")},
        {QStringLiteral("remove_part"), QStringLiteral("Remove part")},
        {QStringLiteral("remove_labour"), QStringLiteral("Remove labour")},
        {QStringLiteral("assign_assets"), QStringLiteral("Assign assets")},
        {QStringLiteral("receive_stock"), QStringLiteral("Receive stock")},
        {QStringLiteral("adjust_stock"), QStringLiteral("Adjust stock")},
        {QStringLiteral("write_off_stock"), QStringLiteral("Write off stock")},
        {QStringLiteral("writeoff_stock"), QStringLiteral("Write off stock")},
        {QStringLiteral("transfer_stock"), QStringLiteral("Transfer stock")},
        {QStringLiteral("record_service"), QStringLiteral("Record service")},
        {QStringLiteral("enable"), QStringLiteral("Enable rule")},
        {QStringLiteral("disable"), QStringLiteral("Disable rule")},
    };
    const auto found = labels.constFind(action);
    // An action not in the table still gets a readable text: "close_order" becomes "close order".
    // The copy is needed because replace works in place.
    return found != labels.cend() ? *found : QString(action).replace(u'_', u' ');
}

const MaintenanceSectionText &maintenanceSectionText(MaintenanceSection section)
{
    // Indexed by the enum value, so the rows must follow the order of MaintenanceSection. The
    // table lives as long as the program, and the reference handed out stays valid.
    static const std::array<MaintenanceSectionText, 5> texts {{
        {MaintenanceSection::orders, QStringLiteral("Work orders"), QStringLiteral("Orders"),
         QStringLiteral("assignment"),
         QStringLiteral("Keep every repair moving, from defect to sign-off."),
         QStringLiteral("New work order"), QStringLiteral("WO")},
        {MaintenanceSection::guides, QStringLiteral("Work order guides"), QStringLiteral("Guides"),
         QStringLiteral("menu_book"),
         QStringLiteral("Consistent steps. Clear evidence. Better handovers."),
         QStringLiteral("New guide"), QStringLiteral("G")},
        {MaintenanceSection::parts, QStringLiteral("Parts"), QStringLiteral("Parts"),
         QStringLiteral("inventory_2"),
         QStringLiteral("Know what is on hand, on order and needed next."),
         QStringLiteral("New part"), QStringLiteral("P")},
        {MaintenanceSection::service, QStringLiteral("Service notifications"),
         QStringLiteral("Service"), QStringLiteral("notifications_active"),
         QStringLiteral("See what is due and turn it into planned work."),
         QStringLiteral("New notification"), QStringLiteral("SN")},
        {MaintenanceSection::rules, QStringLiteral("Maintenance rules"), QStringLiteral("Rules"),
         QStringLiteral("account_tree"),
         QStringLiteral("The right service, at the right interval."), QStringLiteral("New rule"),
         QStringLiteral("R")},
    }};
    return texts.at(std::size_t(section));
}

// Pairs of key and label, in the order given here. The two may differ in wording, as "inactive"
// does from "Deactivated", so code should compare keys.
QList<QPair<QString, QString>> maintenanceSectionFilters(MaintenanceSection section)
{
    switch (section) {
    case MaintenanceSection::orders:
        return {{QStringLiteral("open"), QStringLiteral("Open")},
                {QStringLiteral("completed"), QStringLiteral("Completed")},
                {QStringLiteral("draft"), QStringLiteral("Draft")},
                {QStringLiteral("awaiting_parts"), QStringLiteral("Awaiting parts")},
                {QStringLiteral("out_of_use"), QStringLiteral("Out of use")}};
    case MaintenanceSection::guides:
        return {{QStringLiteral("active"), QStringLiteral("Active")},
                {QStringLiteral("archived"), QStringLiteral("Archived")}};
    case MaintenanceSection::parts:
        return {{QStringLiteral("low_stock"), QStringLiteral("Low stock")},
                {QStringLiteral("in_stock"), QStringLiteral("In stock")}};
    case MaintenanceSection::service:
        return {{QStringLiteral("incomplete"), QStringLiteral("Incomplete")},
                {QStringLiteral("coming_up"), QStringLiteral("Coming up")},
                {QStringLiteral("not_assigned"), QStringLiteral("Not assigned")},
                {QStringLiteral("assigned"), QStringLiteral("Assigned")},
                {QStringLiteral("completed"), QStringLiteral("Completed")}};
    case MaintenanceSection::rules:
        return {{QStringLiteral("active"), QStringLiteral("Active")},
                {QStringLiteral("overdue"), QStringLiteral("Overdue")},
                {QStringLiteral("due_soon"), QStringLiteral("Due soon")},
                {QStringLiteral("completed_this_month"), QStringLiteral("Completed this month")},
                {QStringLiteral("inactive"), QStringLiteral("Deactivated")},
                {QStringLiteral("draft"), QStringLiteral("Drafts")}};
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new section is not handled.
    return {};
}

// The fixed colours are fully opaque. Neutral has no colour of its own and takes the caller's.
QColor maintenanceToneColour(MaintenanceTone tone, const QColor &neutral)
{
    switch (tone) {
    case MaintenanceTone::red:
        return QColor::fromRgba(0xFFC0392B);
    case MaintenanceTone::amber:
        return QColor::fromRgba(0xFFB9770E);
    case MaintenanceTone::green:
        return QColor::fromRgba(0xFF1E8449);
    case MaintenanceTone::neutral:
        return neutral;
    }
    return neutral;
}

MaintenanceTone maintenanceStatusTone(const QString &status)
{
    // Case, outer spaces and underscores are evened out first, so "Out_Of_Use" matches "out of
    // use". The whole text must match, not a part of it.
    const QString text = status.trimmed().toLower().replace(u'_', u' ');
    static const QStringList red {QStringLiteral("out of use"), QStringLiteral("overdue"),
                                  QStringLiteral("critical"),   QStringLiteral("no"),
                                  QStringLiteral("failed"),     QStringLiteral("out of stock")};
    static const QStringList amber {QStringLiteral("awaiting parts"), QStringLiteral("has issues"),
                                    QStringLiteral("due soon"),       QStringLiteral("due now"),
                                    QStringLiteral("low stock"),      QStringLiteral("high")};
    static const QStringList green {
        QStringLiteral("ok"),        QStringLiteral("serviced"), QStringLiteral("cleared"),
        QStringLiteral("completed"), QStringLiteral("enabled"),  QStringLiteral("active"),
        QStringLiteral("in stock"),  QStringLiteral("yes"),      QStringLiteral("passed")};
    if (red.contains(text))
        return MaintenanceTone::red;
    if (amber.contains(text))
        return MaintenanceTone::amber;
    if (green.contains(text))
        return MaintenanceTone::green;
    // Any status not listed is neutral, "Upcoming" among them.
    return MaintenanceTone::neutral;
}

namespace {

// Undoes the sRGB gamma for one channel from 0 to 1, as the WCAG definition of relative luminance
// asks.
double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored, so colours must
// be flattened first.
double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

// `top` (with its alpha) over an opaque `bottom`.
QColor over(const QColor &top, const QColor &bottom)
{
    // The result is opaque, which lets it serve as the bottom of the next layer.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// An `amount` of 0 keeps the colour and 1 gives the target, with a straight line between them in
// each channel.
QColor mixed(const QColor &colour, const QColor &target, double amount)
{
    return QColor::fromRgbF(float(colour.redF() + (target.redF() - colour.redF()) * amount),
                            float(colour.greenF() + (target.greenF() - colour.greenF()) * amount),
                            float(colour.blueF() + (target.blueF() - colour.blueF()) * amount));
}

} // namespace

// The order of the colours doesn't matter. The ratio runs from 1 for equal colours to 21 for black
// on white, which is 1.05 / 0.05; the added 0.05 also prevents a division by zero.
double maintenanceContrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// Finds a text colour near the tone that can be read on a card tinted with that same tone, by
// moving it towards black in light mode and white in dark mode.
QColor maintenanceStatusTextColour(const QColor &tone, const QColor &card, bool light)
{
    const QColor base = light ? QColor(Qt::white) : QColor::fromRgba(0xFF343434);
    QColor tint = tone;
    tint.setAlphaF(0.10f);
    // The card may be translucent, so it is laid over the base first. Only then is there an opaque
    // colour for the 10 percent tint to lie on.
    const QColor background = over(tint, over(card, base));
    const QColor target = light ? QColor(Qt::black) : QColor(Qt::white);
    QColor text = tone;
    // Stops at the first step with a contrast of 4.5, the WCAG AA level for normal text, so a tone
    // that is already clear stays unchanged. Each step mixes from the original tone: step 3 is 15
    // percent of the way. Step 20 is the target itself, which bounds the loop.
    for (int step = 1; step <= 20 && maintenanceContrast(text, background) < 4.5; ++step)
        text = mixed(tone, target, step / 20.0);
    return text;
}

QString maintenanceLoadedText(qsizetype records, qsizetype upcoming)
{
    QStringList parts;
    // The record count is dropped only when there are coming services to show instead: 0 and 3
    // give "3 coming up", while 0 and 0 give "0 records loaded", so the text is never empty.
    if (records > 0 || upcoming == 0)
        parts.append(QString::number(records) + QStringLiteral(" records loaded"));
    if (upcoming > 0)
        parts.append(QString::number(upcoming) + QStringLiteral(" coming up"));
    return parts.join(QStringLiteral(" · "));
}
