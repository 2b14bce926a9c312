/*
 * Converts a rule's stored schedule into an editable draft and back, and derives the due texts and
 * timeline points from it. Quantities stay as text in the draft and are parsed when used, so a
 * half-typed field only shows no value in a preview but makes payload throw. The row due text and
 * the timeline share anchorOf and firstDue for meter kinds, which keeps both on the same next
 * reading; calendar rows take a separate path by date. load, setKind and useMeters emit changed
 * themselves, whereas edits made through bases() need a call to notify.
 */
#include "app/maintenance/rules/maintenance_rule_schedule.h"

#include "app/maintenance/data/maintenance_texts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// The order here is also the order in which sortBases arranges the bases, and load skips entries
// of a kind not listed.
const QStringList kKinds {QStringLiteral("hours"), QStringLiteral("km"), QStringLiteral("time")};

// An unlisted kind gives -1 and would therefore sort ahead of the listed ones.
qsizetype kindOrder(const QString &kind)
{
    return kKinds.indexOf(kind);
}

// Refuses decimals, exponent forms and values beyond 64 bits: "250" passes, while "250.0" and
// "1e3" give none.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// An integer when the text is one, else its decimal.
MaintenanceValue numberValue(const QString &text)
{
    // Whole numbers are tried first so that "250" is sent as an integer; "12.5" falls through to
    // the decimal, and text that is neither gives a null value.
    if (const std::optional<qint64> whole = wholeNumber(text))
        return MaintenanceValue(*whole);
    if (const std::optional<double> number = maintenanceRuleNumber(text))
        return MaintenanceValue(*number);
    return {};
}

// For fields a rule write can't leave out: empty or unreadable text throws with that text instead
// of sending null.
MaintenanceValue requiredNumber(const QString &text)
{
    MaintenanceValue value = numberValue(text);
    if (value.isNull())
        throw MaintenanceRuleFormatError(text);
    return value;
}

// Editor text for a stored number, which may itself be stored as text. Anything that is no number
// becomes empty, so the field opens blank.
QString plain(const MaintenanceValue &value)
{
    std::optional<double> number;
    if (value.isNumber())
        number = value.toReal();
    else if (value.isText())
        number = maintenanceRuleNumber(value.toText());
    if (!number)
        return {};
    // Integers are printed from their own 64-bit value, because a round trip through double would
    // lose digits above 2^53.
    if (value.isInteger())
        return QString::number(value.toInteger());
    // A whole decimal such as 250.0 becomes "250" in plain digits, which wholeNumber accepts when
    // the draft is saved. The bound keeps the cast to qint64 in range.
    if (std::trunc(*number) == *number && std::abs(*number) < 1e15)
        return QString::number(qint64(*number));
    return QString::number(*number, 'g', QLocale::FloatingPointShortest);
}

// Ids may be stored as text or as numbers; a non-text value becomes its JSON form, so the number 7
// reads as "7", and null becomes empty.
QString textOf(const MaintenanceValue &value)
{
    if (value.isText())
        return value.toText();
    if (value.isNull())
        return {};
    return QString::fromUtf8(value.toJson());
}

// The day in the user's time zone, not the day written in the text: "2026-01-04T23:00:00Z" is 5
// January at UTC+1. Text without a time is taken as that day unshifted.
std::optional<QDate> localDay(const QString &text)
{
    QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate day = QDate::fromString(text.trimmed(), Qt::ISODate);
        return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
    }
    return parsed.toLocalTime().date();
}

// Zero stands for a missing record, a missing key and unreadable text alike, which is why callers
// test for values above zero to detect history.
double serviceNumber(const std::optional<MaintenanceValue> &record, QStringView key)
{
    if (!record)
        return 0;
    const MaintenanceValue &value = record->value(key);
    if (value.isNumber())
        return value.toReal();
    if (value.isText())
        return maintenanceRuleNumber(value.toText()).value_or(0);
    return 0;
}

// What a meter basis counts from: the last service's readings and the
// anchor of its notices.
struct Anchor
{
    // The reading at which the service was cleared; stays 0 unless the record's "cleared" flag is
    // true.
    double cleared = 0;
    double notified = 0;
    // The interval of the last service; firstDue and meterDue compare it with a row's interval to
    // see whether that service covers the row.
    double interval = 0;
    // The cleared reading if there is one, else the notified one, else a positive baseline.
    double anchor = 0;
};

Anchor anchorOf(const std::optional<MaintenanceValue> &lastService, double baseline)
{
    Anchor made;
    if (lastService && lastService->value(u"cleared").isTrue())
        made.cleared = serviceNumber(lastService, u"cleared_value");
    made.notified = serviceNumber(lastService, u"value");
    made.interval = serviceNumber(lastService, u"interval");
    made.anchor = made.cleared > 0 ? made.cleared : made.notified;
    // The baseline steps in only without any service reading, so a text built from the anchor
    // after a service never shows the baseline.
    if (made.anchor == 0 && baseline > 0)
        made.anchor = baseline;
    return made;
}

// The first of start, start + step, ... above `reading`, at a cost that
// does not grow with reading / step.
double firstAbove(double start, double step, double reading)
{
    // The result must lie strictly above the reading: with start 250 and step 250, a reading of
    // 1250 gives 1500. The step has to be above zero, which both callers of firstDue ensure by
    // dropping intervals of zero or less.
    if (start > reading)
        return start;
    double due = start + (std::floor((reading - start) / step) + 1) * step;
    // The division can round so that the result lands at or just below the reading; a few extra
    // steps correct that without an open-ended loop.
    for (int fix = 0; fix < 4 && due <= reading; ++fix)
        due += step;
    // With a step too small to change a number of this size, adding it has no effect, so the next
    // representable double keeps the result above the reading.
    if (due <= reading)
        due = std::nextafter(reading, std::numeric_limits<double>::infinity());
    return due;
}

// Gives the due reading before tolerance. An "after" row is due once, at its own value, whatever
// the history; an "every" row repeats from a start chosen below.
double firstDue(const QString &mode, double interval, double reading, const Anchor &anchor,
                double baseline)
{
    if (mode != u"every")
        return interval;
    double start = interval;
    // A cleared service counts for rows of its own interval or a smaller one. After a 500 service
    // cleared at 1000, the 250 row at reading 1100 is next due at 1250.
    if (anchor.cleared > 0 && anchor.interval >= interval)
        start = anchor.cleared;
    else if (baseline > 0 && anchor.cleared == 0)
        start = baseline + interval;
    return firstAbove(start, interval, reading);
}

QString reading(double value)
{
    return maintenanceNumber(MaintenanceValue(value), kMaintenanceNoValue, 0);
}

// Months and years are fixed at 30 and 365 days here, so the result is not the same day of a later
// month.
int timeUnitDays(const QString &unit)
{
    if (unit == u"weeks")
        return 7;
    if (unit == u"months")
        return 30;
    if (unit == u"years")
        return 365;
    return 1;
}

// The tolerance has its own stored codes, separate from the interval's unit names; an unknown code
// counts as days.
int toleranceUnitDays(const QString &unit)
{
    if (unit == u"1")
        return 7;
    if (unit == u"2")
        return 30;
    return 1;
}

// Worked example: 3 months less a tolerance of 1 week is 90 - 7 = 83 days, so a start on 1 January
// 2026 gives 25 March. The text is "Passed" from the following day on.
QString calendarDue(const MaintenanceRuleDueInput &input, QDate today)
{
    if (!input.interval || *input.interval <= 0 || !input.startDate)
        return kMaintenanceNoValue;
    const double toleranceDays = input.tolerance * toleranceUnitDays(input.toleranceUnit);
    const double offset
        = std::round(*input.interval * timeUnitDays(input.timeUnit) - toleranceDays);
    // The bound is checked before the cast below, since converting a huge or non-finite double to
    // qint64 is undefined.
    if (!std::isfinite(offset) || std::abs(offset) > 3e6)
        return kMaintenanceNoValue;
    // Calendar days, so that a change of daylight saving never shows the
    // day before.
    const QDate due = input.startDate->addDays(qint64(offset));
    if (due < today)
        return QStringLiteral("Passed");
    return maintenanceDate(MaintenanceValue(due.toString(Qt::ISODate)));
}

// Works with the notice reading n, which is the due reading m less the tolerance. With every 250,
// tolerance 10 and no history, reading 1200 gives a due text for 1240 and reading 1245 gives "Due
// now".
QString meterDue(const MaintenanceRuleDueInput &input)
{
    if (!input.interval || *input.interval <= 0 || !input.reading)
        return kMaintenanceNoValue;
    const double a = *input.reading;
    const double p = *input.interval;
    const double r = input.tolerance;
    const double q = input.baseline.value_or(0);
    const Anchor anchor = anchorOf(input.lastService, q);
    const double m = firstDue(input.mode, p, a, anchor, q);
    // A tolerance larger than the due reading would give a negative notice reading, so it stops at
    // zero.
    const double n = std::max(m - r, 0.0);
    // The notice window runs from the notice reading to the due reading, both ends included.
    const bool open = n <= a && a <= m;
    const bool history = anchor.cleared > 0 || anchor.notified > 0;
    const QString unit = input.kind == u"hours" ? QStringLiteral("hrs") : QStringLiteral("kms");
    const QString notified = QStringLiteral("Notified at ") + reading(anchor.anchor) + u' ' + unit;
    const QString dueAt = QStringLiteral("Due at ") + reading(n) + u' ' + unit;
    if (input.mode == u"every") {
        // Same coverage test as in firstDue: a last service with a smaller interval says nothing
        // about this row, so its notice is not mentioned.
        if (history && anchor.interval >= p)
            return notified + QStringLiteral(" \u00b7 ")
                + (open ? QStringLiteral("Due now") : dueAt);
        if (open)
            return QStringLiteral("Due now");
    } else {
        // A single service needs the exact interval here, not a larger one, because it does not
        // repeat as part of a series.
        if (history && anchor.interval == p && open)
            return notified;
        if (n == a)
            return QStringLiteral("Due now");
    }
    // "Passed" is reached only by "after" rows: for "every", m lies above the reading, so a notice
    // reading at or below it was already handled as open.
    return n < a ? QStringLiteral("Passed") : dueAt;
}

const QStringList kTimeUnits {QStringLiteral("days"), QStringLiteral("weeks"),
                              QStringLiteral("months"), QStringLiteral("years")};

MaintenanceRuleIntervalDraft intervalOf(bool calendar, const MaintenanceValue &row)
{
    MaintenanceRuleIntervalDraft interval;
    if (calendar) {
        interval.value = plain(row[u"time_quantity"]);
        const QString unit = row[u"time_unit"].toText();
        interval.timeUnit = kTimeUnits.contains(unit) ? unit : QStringLiteral("days");
    } else {
        // The mode is not stored as a field: it is the name of the key that holds the value, so
        // the mode found here also serves to look the value up.
        interval.mode = row[u"every"].isNull() ? QStringLiteral("after") : QStringLiteral("every");
        interval.value = plain(row[interval.mode]);
    }
    for (const MaintenanceValue &id : row[u"guide_ids"].items())
        interval.guideIds.insert(textOf(id));
    return interval;
}

// The flat form of older rules: one interval on the basis itself, with the
// rule's guides.
MaintenanceRuleIntervalDraft legacyInterval(bool calendar, const MaintenanceValue &entry,
                                            const QStringList &ruleGuides)
{
    MaintenanceRuleIntervalDraft interval;
    interval.value = plain(entry[u"interval"]);
    if (calendar) {
        const QString unit = entry[u"time_unit"].toText();
        interval.timeUnit = kTimeUnits.contains(unit) ? unit : QStringLiteral("days");
    } else {
        const MaintenanceValue &repeat = entry[u"repeat"];
        // Only an explicit false means a single service; a missing or non-boolean "repeat" is read
        // as repeating, as load does for the whole schedule.
        interval.mode = repeat.isBool() && !repeat.isTrue() ? QStringLiteral("after")
                                                            : QStringLiteral("every");
    }
    interval.guideIds.insert(ruleGuides.begin(), ruleGuides.end());
    return interval;
}

} // namespace

// The one parser for typed and stored number text, so " 1.5e3 " is 1500 everywhere. Empty text
// gives none, not zero; callers that want zero add it themselves.
std::optional<double> maintenanceRuleNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+' && c != u'e'
            && c != u'E')
            return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString maintenanceRuleKindLabel(const QString &kind)
{
    if (kind == u"hours")
        return QStringLiteral("Engine hours");
    if (kind == u"km")
        return QStringLiteral("Distance");
    return QStringLiteral("Calendar");
}

// A new basis starts with one blank row because payload and the timeline read rows from it;
// payload throws until that row has a value.
MaintenanceRuleBasisDraft::MaintenanceRuleBasisDraft(QString kind)
    : kind(std::move(kind))
    , intervals {MaintenanceRuleIntervalDraft {}}
{ }

std::optional<QString> MaintenanceRuleBasisDraft::startToSave() const
{
    if (!startDate)
        return std::nullopt;
    // Days are compared, not texts, so picking another day and then the saved one again still
    // returns the server's text with its time of day.
    if (savedStartText && localDay(*savedStartText) == startDate)
        return savedStartText;
    return QDateTime(*startDate, QTime(0, 0), Qt::LocalTime).toUTC().toString(Qt::ISODateWithMs);
}

MaintenanceRuleScheduleDraft::MaintenanceRuleScheduleDraft(QObject *parent)
    : QObject(parent)
{ }

// The pointer leads into m_bases and is no longer valid once load, setKind or useMeters changes
// the list.
MaintenanceRuleBasisDraft *MaintenanceRuleScheduleDraft::basis(const QString &kind)
{
    for (MaintenanceRuleBasisDraft &basis : m_bases)
        if (basis.kind == kind)
            return &basis;
    return nullptr;
}

const MaintenanceRuleBasisDraft *MaintenanceRuleScheduleDraft::basis(const QString &kind) const
{
    for (const MaintenanceRuleBasisDraft &basis : m_bases)
        if (basis.kind == kind)
            return &basis;
    return nullptr;
}

bool MaintenanceRuleScheduleDraft::has(const QString &kind) const
{
    return std::any_of(m_bases.begin(), m_bases.end(),
                       [&](const MaintenanceRuleBasisDraft &basis) { return basis.kind == kind; });
}

void MaintenanceRuleScheduleDraft::sortBases()
{
    std::stable_sort(m_bases.begin(), m_bases.end(),
                     [](const MaintenanceRuleBasisDraft &a, const MaintenanceRuleBasisDraft &b) {
                         return kindOrder(a.kind) < kindOrder(b.kind);
                     });
}

// Replaces the bases but leaves meters, savedAssetId and readingsKnown as they are; useMeters is
// what matches the meter inputs with an asset.
void MaintenanceRuleScheduleDraft::load(const MaintenanceValue &data, bool copying)
{
    QStringList ruleGuides;
    for (const MaintenanceValue &id : data[u"guide_ids"].items())
        ruleGuides.append(textOf(id));
    const MaintenanceValue &lastService = data[u"last_service"];
    m_bases.clear();
    const MaintenanceValue *first = nullptr;
    for (const MaintenanceValue &entry : data[u"bases"].items()) {
        const QString kind = entry[u"kind"].toText();
        if (!entry.isMap() || !kKinds.contains(kind))
            continue;
        // Repeat and catch-up belong to the whole draft but are stored on each basis; the first
        // accepted entry in stored order decides, before sorting moves it.
        if (!first)
            first = &entry;
        MaintenanceRuleBasisDraft basis(kind);
        // Drops the blank row from the constructor; otherwise it would stand before the stored
        // rows and supply the basis-level interval in payload.
        basis.intervals.clear();
        if (basis.calendar()) {
            const QString start = textOf(entry[u"start_date"]);
            if (const std::optional<QDate> day = localDay(start)) {
                // Both fields are set together or not at all, so an unreadable start date leaves
                // the basis without one and its text is not sent back.
                basis.startDate = day;
                basis.savedStartText = start;
            }
        } else {
            const MaintenanceValue &input = entry[u"meter_input"];
            basis.meterInput = input.isNull() ? QStringLiteral("1") : textOf(input);
            // Remembered so that useMeters can keep this input for the saved asset even when the
            // offered meters don't list it.
            basis.savedMeterInput = basis.meterInput;
            basis.baseline = plain(entry[u"baseline"]);
            if (!copying && lastService[kind].isMap())
                basis.lastService = lastService[kind];
        }
        basis.tolerance = plain(entry[u"tolerance"]);
        const MaintenanceValue &toleranceUnit = entry[u"tolerance_unit"];
        basis.toleranceUnit = toleranceUnit.isNull() ? QStringLiteral("0") : textOf(toleranceUnit);

        for (const MaintenanceValue &row : entry[u"intervals"].items())
            if (row.isMap())
                basis.intervals.append(intervalOf(basis.calendar(), row));
        // Also applies when the stored rows exist but none of them is a map, so a loaded basis has
        // at least one row.
        if (basis.intervals.isEmpty())
            basis.intervals.append(legacyInterval(basis.calendar(), entry, ruleGuides));
        m_bases.append(std::move(basis));
    }
    sortBases();
    // With no usable basis, repeat and catchUp keep the values they had before the load.
    if (first) {
        const MaintenanceValue &repeatValue = (*first)[u"repeat"];
        repeat = !(repeatValue.isBool() && !repeatValue.isTrue());
        // Catch-up has no meaning without repeating, so it is dropped here and masked again in
        // payload.
        catchUp = repeat && (*first)[u"catch_up"].isTrue();
    }
    notify();
}

// Builds the list without changing the draft; a throw part way leaves the draft intact and returns
// nothing.
MaintenanceValue MaintenanceRuleScheduleDraft::payload() const
{
    MaintenanceValue::List bases;
    for (const MaintenanceRuleBasisDraft &basis : m_bases) {
        if (basis.intervals.isEmpty())
            throw std::logic_error("A basis without interval rows.");
        // The first row is written twice: as the basis-level interval, the flat form
        // legacyInterval reads, and again among the rows.
        const MaintenanceRuleIntervalDraft &firstRow = basis.intervals.first();
        MaintenanceValue::Map out {
            {QStringLiteral("kind"), basis.kind},
            {QStringLiteral("interval"), requiredNumber(firstRow.value)},
            {QStringLiteral("tolerance"), requiredNumber(basis.tolerance)},
            {QStringLiteral("repeat"), repeat},
            {QStringLiteral("catch_up"), repeat && catchUp},
        };
        if (basis.calendar()) {
            out.emplace_back(QStringLiteral("tolerance_unit"), basis.toleranceUnit);
            out.emplace_back(QStringLiteral("time_unit"), firstRow.timeUnit);
            const std::optional<QString> start = basis.startToSave();
            out.emplace_back(QStringLiteral("start_date"),
                             start ? MaintenanceValue(*start) : MaintenanceValue());
        } else {
            out.emplace_back(QStringLiteral("meter_input"),
                             basis.meterInput ? MaintenanceValue(*basis.meterInput)
                                              : MaintenanceValue());
            // Unlike interval and tolerance, the baseline is optional: empty or unreadable text is
            // sent as null.
            out.emplace_back(QStringLiteral("baseline"), numberValue(basis.baseline));
        }
        MaintenanceValue::List rows;
        for (const MaintenanceRuleIntervalDraft &interval : basis.intervals) {
            // Rows are stricter than the basis-level number: "12.5" passes requiredNumber above
            // but throws here.
            const std::optional<qint64> whole = wholeNumber(interval.value);
            if (!whole)
                throw MaintenanceRuleFormatError(interval.value);
            MaintenanceValue::Map row;
            if (basis.calendar()) {
                row.emplace_back(QStringLiteral("time_quantity"), *whole);
                row.emplace_back(QStringLiteral("time_unit"), interval.timeUnit);
            } else {
                // The mode becomes the key, the counterpart of intervalOf: an "every" row of 250
                // is written as every: 250.
                row.emplace_back(interval.mode, *whole);
            }
            MaintenanceValue::List ids;
            for (const QString &id : interval.guideIds)
                ids.emplace_back(id);
            row.emplace_back(QStringLiteral("guide_ids"), MaintenanceValue::list(std::move(ids)));
            // The key is left out when there are no names, so existing guides travel alone in
            // "guide_ids".
            if (!interval.newGuides.isEmpty()) {
                MaintenanceValue::List names;
                for (const QString &name : interval.newGuides)
                    names.emplace_back(name);
                row.emplace_back(QStringLiteral("new_guides"),
                                 MaintenanceValue::list(std::move(names)));
            }
            rows.push_back(MaintenanceValue::map(std::move(row)));
        }
        out.emplace_back(QStringLiteral("intervals"), MaintenanceValue::list(std::move(rows)));
        bases.push_back(MaintenanceValue::map(std::move(out)));
    }
    return MaintenanceValue::list(std::move(bases));
}

// Turning a kind off discards its rows and settings; turning it on again starts from a blank
// basis. Turning on a kind that is present changes nothing but still notifies.
void MaintenanceRuleScheduleDraft::setKind(const QString &kind, bool on)
{
    if (on && !has(kind)) {
        MaintenanceRuleBasisDraft basis(kind);
        // A sole meter is chosen at once; with several, the input stays unset until one is picked.
        if (!basis.calendar() && meters && meters->meters.size() == 1)
            basis.meterInput = meters->meters.first().id;
        m_bases.append(std::move(basis));
        sortBases();
    } else if (!on) {
        m_bases.removeIf(
            [&](const MaintenanceRuleBasisDraft &basis) { return basis.kind == kind; });
    }
    notify();
}

// Reports only an empty schedule and repeated values. Values are compared as numbers, so "250" and
// "250.0" clash, and rows that can't be read are passed over.
std::optional<QString> MaintenanceRuleScheduleDraft::problem() const
{
    if (m_bases.isEmpty())
        return QStringLiteral("Choose at least one service type.");
    for (const MaintenanceRuleBasisDraft &basis : m_bases) {
        QList<double> seen;
        for (const MaintenanceRuleIntervalDraft &interval : basis.intervals) {
            const std::optional<double> number = maintenanceRuleNumber(interval.value);
            if (!number)
                continue;
            if (seen.contains(*number))
                return QStringLiteral("Use a different interval value for each ")
                    + basis.label().toLower() + QStringLiteral(" row.");
            seen.append(*number);
        }
    }
    return std::nullopt;
}

void MaintenanceRuleScheduleDraft::useMeters(std::optional<MaintenanceRuleMeters> offered,
                                             bool known)
{
    meters = std::move(offered);
    readingsKnown = known;
    QStringList ids;
    if (meters)
        for (const MaintenanceRuleMeter &meter : meters->meters)
            ids.append(meter.id);
    const std::optional<QString> metersAsset
        = meters ? std::optional<QString>(meters->assetId) : std::nullopt;
    // Needs both assets to be known: two absent ids do not count as the same asset here.
    const bool ownAsset = metersAsset && savedAssetId && *metersAsset == *savedAssetId;
    // An asset without meter kinds loses its meter bases, except those loaded with a saved input
    // while the asset is still the saved one. Without this exception, opening an existing rule
    // could drop part of its schedule.
    if (meters && !meters->meterKinds) {
        m_bases.removeIf([&](const MaintenanceRuleBasisDraft &basis) {
            return !basis.calendar() && !(basis.savedMeterInput && ownAsset);
        });
    }
    for (MaintenanceRuleBasisDraft &basis : m_bases) {
        if (basis.calendar())
            continue;
        const bool listed = basis.meterInput && ids.contains(*basis.meterInput);
        const bool saved = basis.meterInput && basis.savedMeterInput
            && *basis.meterInput == *basis.savedMeterInput && metersAsset == savedAssetId;
        if (listed || saved)
            continue;
        // An input that belongs to neither the offered meters nor the saved asset must not stay,
        // or the rule would point at another asset's meter. A sole meter replaces it; otherwise
        // the choice is cleared.
        basis.meterInput = ids.size() == 1 ? std::optional<QString>(ids.first()) : std::nullopt;
    }
    notify();
}

std::optional<MaintenanceRuleMeter>
MaintenanceRuleScheduleDraft::meterFor(const MaintenanceRuleBasisDraft &basis) const
{
    if (!meters || !basis.meterInput)
        return std::nullopt;
    for (const MaintenanceRuleMeter &meter : meters->meters)
        if (meter.id == *basis.meterInput)
            return meter;
    return std::nullopt;
}

std::optional<double>
MaintenanceRuleScheduleDraft::readingFor(const MaintenanceRuleBasisDraft &basis) const
{
    // Meter data can be present while its readings are not to be relied on; returning none makes
    // the due text show no value.
    if (!readingsKnown)
        return std::nullopt;
    const std::optional<MaintenanceRuleMeter> meter = meterFor(basis);
    if (!meter)
        return std::nullopt;
    return basis.kind == u"hours" ? meter->hours : meter->km;
}

QString maintenanceRuleDueAt(const MaintenanceRuleDueInput &input, QDate today)
{
    return input.kind == u"time" ? calendarDue(input, today) : meterDue(input);
}

QString maintenanceRuleDueAt(const MaintenanceRuleScheduleDraft &draft,
                             const MaintenanceRuleBasisDraft &basis, qsizetype row, QDate today)
{
    // The row must be a valid index, as at() does not check for the caller.
    const MaintenanceRuleIntervalDraft &interval = basis.intervals.at(row);
    return maintenanceRuleDueAt(
        {
            .kind = basis.kind,
            .lastService = basis.lastService,
            .interval = maintenanceRuleNumber(interval.value),
            .reading = draft.readingFor(basis),
            .startDate = basis.startDate,
            .baseline = maintenanceRuleNumber(basis.baseline),
            .timeUnit = interval.timeUnit,
            .mode = interval.mode,
            .tolerance = maintenanceRuleNumber(basis.tolerance).value_or(0),
            .toleranceUnit = basis.toleranceUnit,
        },
        today);
}

// Example with no tolerance, history or baseline: repeating rows of 100 and 250 at reading 0 give
// 100, 200, 250, 300, 400, 500, 600 and 700, where the eight-point limit ends the list.
QList<MaintenanceRuleTimelinePoint>
maintenanceRuleTimelinePreview(const MaintenanceRuleBasisDraft &basis,
                               const QList<MaintenanceChoice> &guides, bool repeat, double x)
{
    const double r = maintenanceRuleNumber(basis.tolerance).value_or(0);
    const double s = maintenanceRuleNumber(basis.baseline).value_or(0);
    const Anchor anchor = anchorOf(basis.lastService, s);
    QList<QPair<double, const MaintenanceRuleIntervalDraft *>> rows;
    for (const MaintenanceRuleIntervalDraft &interval : basis.intervals) {
        const std::optional<double> v = maintenanceRuleNumber(interval.value);
        // Besides being meaningless, a value of zero or less would break the stepping in
        // firstAbove. The pointers kept here lead into the basis, which must not change during the
        // call.
        if (v && *v > 0)
            rows.append({*v, &interval});
    }
    if (rows.isEmpty())
        return {};
    double smallest = rows.first().first;
    for (const auto &row : rows)
        smallest = std::min(smallest, row.first);
    // The smallest interval sets the range, so a row with a far larger interval may add no point
    // at all.
    const double horizon = x + 9 * smallest;

    // Keyed by notice reading, so services that coincide share one entry and come out in ascending
    // order.
    std::map<double, QList<QPair<double, const MaintenanceRuleIntervalDraft *>>> filed;
    for (const auto &[v, interval] : rows) {
        double m = firstDue(interval->mode, v, x, anchor, s);
        // At most nine steps of the smallest interval fit in the horizon;
        // the bound also holds where a step is lost below a reading's
        // precision.
        for (int step = 0; step < 11; ++step) {
            // The range is tested on the due reading but filed under the notice reading, so a
            // point can lie below x when x is within the tolerance. An "after" row already behind
            // x is not filed.
            if (x <= m && m <= horizon)
                filed[std::max(m - r, 0.0)].append({v, interval});
            if (interval->mode != u"every" || !repeat || m > horizon)
                break;
            m += v;
        }
    }
    QList<MaintenanceRuleTimelinePoint> points;
    for (const auto &[notify, triples] : filed) {
        if (points.size() == 8)
            break;
        auto best = triples.first();
        // The largest interval stands for services that coincide: at 500, the 250 row wins over
        // the 100 row and only its guides are listed. On a tie the earlier row stays.
        for (const auto &triple : triples)
            if (triple.first > best.first)
                best = triple;
        MaintenanceRuleTimelinePoint point;
        point.reading = notify;
        point.status = points.isEmpty() ? QStringLiteral("active") : QStringLiteral("future");
        point.interval = best.first;
        // Labels follow the order of `guides`, not of the ids; an id without a match there is left
        // out.
        for (const MaintenanceChoice &guide : guides)
            if (best.second->guideIds.contains(guide.id))
                point.guides.append(guide.label);
        point.guides.append(best.second->newGuides);
        points.append(point);
    }
    return points;
}
