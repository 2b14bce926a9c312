/*
 * Keeps one list of gauge readings for an asset, fed by asset records and CAN messages, and picks
 * from it what a layout shows at a given moment. The inputs are cut into readings that end in
 * merge(), which holds one entry per canonical key and decides whether a reading replaces the
 * entry, is dropped, or marks it as held. CAN reports are also kept per key in m_latest, so that
 * an older report can fill a gap before the newest is applied again. m_values and m_index must
 * change together, as must m_latest and m_latestIndex. visible() filters and sorts the entries
 * without changing the state.
 */
#include "app/gauges/model/live_gauge_state.h"

#include "app/history/records/gauge_time.h"

#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

// The limit is exclusive: an ignition state observed exactly 10 minutes ago no longer counts as
// fresh.
constexpr auto kActivityFreshness = std::chrono::minutes(10);
// Stands in for a missing pin or table position when sorting, so real positions must stay below it
// to come first.
constexpr int kUnranked = 9999;

// A row ties a member of the asset's location to a gauge. The field name is also the end of the
// gauge key, and a name ending in "voltage" makes mergeTelematics() rescale large values.
struct TelematicsRow
{
    QString field;
    QString label;
    GaugeDefinitionRef definition;
    // A live reading under this key takes the row's place unless pinned.
    QString alternate;

    // The prefix keeps these keys apart from plain reading names. isSpeedKey() spells one of them
    // out in full, so a change here must be made there too.
    QString key() const { return u"__telematics__"_s + field; }
};

GaugeDefinitionRef tileDefinition(const QString &unit, const QString &icon, bool dial = false,
                                  double max = 100)
{
    GaugeDefinition definition;
    definition.dial = dial;
    definition.unit = unit;
    definition.icon = icon;
    definition.max = max;
    return std::make_shared<const GaugeDefinition>(definition);
}

// Built once on first use and then shared, so the definitions handed to merge() are the same
// objects on every call.
const QList<TelematicsRow> &telematicsRows()
{
    static const QList<TelematicsRow> rows {
        {u"speed"_s, u"GPS Speed"_s, tileDefinition(u"km/h"_s, u"fa-gauge"_s, true, 160),
         u"Vehicle Speed"_s},
        {u"battery_voltage"_s, u"Internal Battery"_s, tileDefinition(u"V"_s, u"fa-battery-half"_s),
         QString()},
        {u"external_voltage"_s, u"External Voltage"_s, tileDefinition(u"V"_s, u"fa-plug"_s),
         u"Battery Voltage (ECU)"_s},
        {u"temperature"_s, u"Device Temp"_s, tileDefinition(u"°C"_s, u"fa-temperature-half"_s),
         QString()},
        {u"cellular_quality"_s, u"Signal"_s, tileDefinition(u"%"_s, u"fa-signal"_s), QString()},
        {u"altitude"_s, u"Altitude"_s, tileDefinition(u"m"_s, u"fa-mountain"_s), QString()},
    };
    return rows;
}

// The alternate of a telematics key, when it has one.
const QString *telematicsAlternate(const QString &key)
{
    static const QHash<QString, QString> alternates = [] {
        QHash<QString, QString> all;
        for (const TelematicsRow &row : telematicsRows()) {
            // Rows without an alternate stay out of the table, so a lookup for them gives a null
            // pointer, just like an unknown key.
            if (!row.alternate.isEmpty())
                all.insert(row.key(), row.alternate);
        }
        return all;
    }();
    const auto found = alternates.constFind(key);
    // The pointer leads into a static table that is not changed after it is built, so it stays
    // valid after the return.
    return found == alternates.constEnd() ? nullptr : &*found;
}

// Entries are stored under canonicalGaugeKey(row.key()), so this test relies on that function
// leaving the prefixed keys as they are.
bool isTelematicsKey(const QString &key)
{
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (const TelematicsRow &row : telematicsRows())
            all.insert(row.key());
        return all;
    }();
    return keys.contains(key);
}

// These are the gauges that visible() drops while the asset is parked, even when they are pinned.
bool isSpeedKey(const QString &key)
{
    return key == u"__telematics__speed" || key == u"Vehicle Speed" || key == u"OBD Vehicle Speed";
}

// Hour meter 1 is named by its code from the first table, meters 2 to 5
// from the second; an unknown code gives "Ignition" or the meter's input.
QString meterLabel(int meter, const QJsonObject &hourMeter)
{
    static const QHash<QString, QString> first {
        {u"0"_s, u"Ignition"_s},
        {u"1"_s, u"E-stop"_s},
        {u"2"_s, u"E-stop (platform)"_s},
        {u"3"_s, u"E-stop (ground)"_s},
    };
    static const QHash<QString, QString> others {
        {u"0"_s, u"Input"_s},
        {u"1"_s, u"Motor"_s},
        {u"2"_s, u"PTO"_s},
        {u"3"_s, u"Electric motor"_s},
        {u"4"_s, u"Engine"_s},
        {u"5"_s, u"Hydraulic motor"_s},
        {u"6"_s, u"Scrubber"_s},
        {u"7"_s, u"Sweeper"_s},
        {u"8"_s, u"Vacuum"_s},
        {u"9"_s, u"Low oil pressure"_s},
        {u"10"_s, u"Engine over temperature"_s},
        {u"11"_s, u"Hydraulic oil over temperature"_s},
        {u"12"_s, u"Emergency stop"_s},
        {u"13"_s, u"Charging"_s},
        {u"14"_s, u"Hub meter"_s},
        {u"15"_s, u"Fuel log"_s},
    };
    const std::optional<QString> code
        = historyText(hourMeter.value(u"hour_meter_%1_name"_s.arg(meter)));
    // The same code means different things by meter: "1" is "E-stop" for meter 1 but "Motor" for
    // meter 2.
    const QHash<QString, QString> &names = meter == 1 ? first : others;
    if (code) {
        if (const auto found = names.constFind(*code); found != names.constEnd())
            return *found;
    }
    // Inputs are counted from the second meter, so meter 2 falls back to "Input 1" and meter 5 to
    // "Input 4".
    return meter == 1 ? u"Ignition"_s : u"Input %1"_s.arg(meter - 1);
}

// Zero is not missing; callers that want to leave it out, such as mergeMeters(), test for it
// themselves.
bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || value == QJsonValue(QString());
}

// A record member as a reading: a number as it is, anything else read from
// its text; undefined when that is not a finite number.
QJsonValue parsedReading(const QJsonValue &value)
{
    if (value.isDouble())
        return value;
    const std::optional<double> number
        = gaugeNumber(QJsonValue(historyText(value).value_or(QString())));
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Undefined);
}

// Reads a state sent as a boolean, a number or text. Anything unclear gives none rather than
// false, because two false states make the asset parked: 2 or "on" gives none, " TRUE " gives
// true.
std::optional<bool> activityFlag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        if (value.toDouble() == 1)
            return true;
        if (value.toDouble() == 0)
            return false;
        return std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return std::nullopt;
}

bool fresh(const std::optional<HistoryInstant> &time, HistoryInstant at)
{
    // A time after the asked moment is not fresh, so a replay at 10:00 does not use an ignition
    // state observed at 10:05.
    return time && *time <= at && at - *time < kActivityFreshness;
}

// Unlike fresh(), this has no age limit and lets a missing time pass.
bool notAfter(const std::optional<HistoryInstant> &time, HistoryInstant at)
{
    return !time || *time <= at;
}

// The definition of a reading the table does not know: a tile in its unit.
// History replays merge their readings on a worker while the live gauges
// merge theirs on the UI thread.
GaugeDefinitionRef fallbackDefinition(const QString &unit)
{
    static QMutex guard;
    static QHash<QString, GaugeDefinitionRef> made;
    // The lock must cover the lookup, the filling and the copy made by the return, since the
    // reference points into the shared hash and another insertion could move its entries.
    const QMutexLocker locked(&guard);
    // operator[] adds an empty entry for a new unit, which the next step fills; later calls with
    // that unit share the one definition.
    GaugeDefinitionRef &definition = made[unit];
    if (!definition)
        definition = tileDefinition(unit, u"fa-gauge"_s);
    return definition;
}

// Keys are compared exactly, including case and punctuation, so the curly apostrophe and the
// trailing semicolon in some names are part of the key.
const QSet<QString> &defaultHiddenKeys()
{
    static const QSet<QString> keys = [] {
        QStringList list {
            u"GPS Distance (since install)"_s,
            u"VIN"_s,
            u"OBD Fuel Type"_s,
            u"CAN requests supported"_s,
            u"CAN diagnostics supported"_s,
            u"CAN SW-version supported"_s,
            u"Requests Supported"_s,
            u"Diagnostics Supported"_s,
            u"Software Version Supported"_s,
            u"OBD Manufacturer"_s,
            u"CAN Fuel type"_s,
            u"OBD Transmission Actual Gear"_s,
            u"CANBUS Axle location"_s,
            u"Fault Codes"_s,
            u"DTC DM1 List"_s,
            u"DTC DM2 List"_s,
            u"DTC Codes"_s,
            u"CAN EV State of charge % (SOC)"_s,
            u"OBD EV State of charge % (SOC)"_s,
            u"CAN EV Distance until recharge"_s,
            u"OBD EV Distance until recharge"_s,
            u"CAN EV State of charge Wh (SOC)"_s,
            u"CAN EV State of health (SOH)"_s,
            u"OBD EV State of health (SOH)"_s,
            u"OBD Battery capacity"_s,
            u"OBD Total grid energy used"_s,
            u"CAN EV Average energy Consumption"_s,
            u"CAN EV Battery charging state"_s,
            u"CAN EV cooling/heating pump"_s,
            u"CAN EV Coolant Heater"_s,
            u"CAN cable plugged in"_s,
            u"CAN Charging cycles"_s,
            u"CAN Hybrid Battery Pack Remaining Charge"_s,
            u"Hybrid Battery Pack Life"_s,
        };
        // Adds 30 keys, three kinds for doors 1 to 10, from "CAN lock status door 1" to "CAN
        // enable status door 10".
        for (const QString &kind : {u"lock"_s, u"open"_s, u"enable"_s}) {
            for (int door = 1; door <= 10; ++door)
                list.append(u"CAN %1 status door %2"_s.arg(kind).arg(door));
        }
        list << u"CAN status 2 of doors"_s << u"CAN position of doors"_s << u"CAN door lock state"_s
             << u"CAN ramp wheel charlift"_s << u"CAN Heated Mirrors"_s
             << u"CAN Heated Seats Row1"_s << u"CAN Heated Seats Row2"_s
             << u"CAN Heated Seats Row3"_s << u"CAN Heated Windscreen"_s
             << u"CAN Climate Control (HVAC)"_s << u"CAN Driver’s seat belt state"_s
             << u"OBD driver seatbelt;"_s << u"Brake Switch"_s << u"Clutch Switch"_s
             << u"Cruise Control Active"_s << u"PTO State"_s << u"PTO Engaged"_s
             << u"CAN parking brake switch"_s << u"CAN ignition"_s << u"CAN Engine Braking"_s
             << u"CAN Cruise Control States"_s << u"CAN retarder torque mode"_s
             << u"CAN selected gear"_s << u"CAN current gear"_s << u"CAN system event"_s
             << u"OBD diagnositc session detected"_s << u"MIL Indicator"_s << u"AdBlue Status"_s
             << u"Handling Info"_s << u"System Event"_s << u"PTO Drive Engagement"_s;
        for (const QString &cause :
             {u"Accel Pedal Off Idle"_s, u"Clutch Disengagement"_s, u"Engine Not Warmed Up"_s,
              u"Inhibit Switch"_s, u"Low Exhaust Gas Temperature"_s, u"Out of Neutral"_s,
              u"PTO Active"_s, u"Parking Brake Not Set"_s, u"Permanent System Lockout"_s,
              u"Service Brake Active"_s, u"System Fault Active"_s, u"System Timeout"_s,
              u"Temporary System Lockout"_s, u"Vehicle Speed Above Allowed Speed"_s,
              u"Vehicle Speed Below Allowed Speed"_s})
            list.append(u"DPF Active Regeneration Inhibited Status Due to "_s + cause);
        list << u"DPF Active Regeneration Forced Status"_s << u"DPF Active Regeneration Status"_s
             << u"DPF Passive Regeneration Status"_s << u"SCR System Cleaning Forced Status"_s
             << u"SCR System Cleaning Inhibited Due to Inhibit Switch"_s
             << u"SCR System Cleaning Inhibited Status"_s << u"SCR System Cleaning Lamp Command"_s
             << u"SCR System Cleaning Status"_s << u"DPF Lamp Command"_s
             << u"Exhaust System High Temperature Lamp Command"_s
             << u"DPF Automatic Active Regeneration Initiation Configuration"_s
             << u"Hydrocarbon Doser Purging Enable"_s << u"DPF emergency mode status"_s
             << u"DPF regen control status"_s << u"DPF regen mode status"_s
             << u"DPF stationary regen req flag"_s << u"WIF Indicator"_s
             << u"DEF Tank Low Indicator"_s << u"Engine start enable"_s << u"APP-OP2"_s
             << u"Charge_Failure_Sw"_s << u"Oil_Pressure_Sw"_s << u"FAIL_LMP"_s << u"OVHT_LMP"_s
             << u"PRE_HEAT"_s << u"REOP3"_s << u"REOP4"_s << u"DPF_m1Port_regeneration"_s
             << u"DPF_m2Port_inhibit"_s << u"DPF_m3Port_high_temp"_s << u"DPF_m4Port_ack"_s
             << u"Total Mileage (Counted)"_s << u"Vehicle Mileage (OEM)"_s
             << u"CAN Distance left until refuel"_s << u"CAN Hours to service"_s;
        return QSet<QString>(list.cbegin(), list.cend());
    }();
    return keys;
}

} // namespace

bool isDefaultHiddenGauge(const QString &key)
{
    return defaultHiddenKeys().contains(key);
}

QJsonObject gaugeMap(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

// The key must be in canonical form already, as nothing is converted here. The pointer leads into
// m_values and must not be kept across a merge or a removal.
const GaugeValue *LiveGaugeState::find(const QString &key) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.constEnd() ? nullptr : &m_values.at(*found);
}

void LiveGaugeState::remove(const QString &key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return;
    // The position is copied first because erasing the index entry ends the iterator's life.
    const qsizetype at = *found;
    m_values.removeAt(at);
    m_index.erase(found);
    // Entries behind the gap have moved up by one, so their positions are written anew. Removing
    // position 2 of 5 leaves the old 3 and 4 at 2 and 3.
    for (qsizetype next = at; next < m_values.size(); ++next)
        m_index[m_values.at(next).key] = next;
}

// The single way into m_values for new readings. The tests run in order: age, then source, then
// whether the value is usable; a reading that passes replaces the entry in place or is added at
// the end.
void LiveGaugeState::merge(Reading reading)
{
    const QString key = reading.canonical ? reading.key : canonicalGaugeKey(reading.key);
    GaugeDefinitionRef definition
        = reading.definition ? std::move(reading.definition) : gaugeDefinitions().find(key);
    const auto slot = m_index.constFind(key);
    GaugeValue *existing = slot == m_index.constEnd() ? nullptr : &m_values[*slot];
    // The age test needs a time on both sides. Readings with equal times, and those without one
    // such as counters and meters, go on and may replace the entry.
    if (existing && existing->recordTime && reading.recordTime
        && *reading.recordTime < *existing->recordTime)
        return;
    // A counter does not displace a CAN value that has a reading, whereas a CAN report may replace
    // a counter under the same key.
    if (reading.source == GaugeSource::counter && existing && existing->source == GaugeSource::can
        && existing->hasReading())
        return;
    // The reading's own unit wins over the one in the definition. It is worked out here because
    // the definition is moved away further down.
    const QString unit = !reading.unit.isEmpty() ? reading.unit
        : definition                             ? definition->unit
                                                 : QString();
    // A counter is treated as having been nonzero before, even on its first reading.
    const bool seen = reading.source == GaugeSource::counter || (existing && existing->seenNonZero);
    std::optional<QString> reason
        = gaugeReadingReason(reading.value, definition.get(), seen, reading.raw, unit);
    // An unusable reading does not wipe out a good one: the old value and its times stay and the
    // entry is marked as held. The next usable reading replaces the whole entry.
    if (reason && existing && existing->hasReading()) {
        existing->held = true;
        return;
    }
    GaugeValue value;
    value.key = key;
    value.label = reading.label.isEmpty() ? key : reading.label;
    value.unit = unit;
    value.definition = definition ? std::move(definition) : fallbackDefinition(unit);
    value.source = reading.source;
    value.recordTime = reading.recordTime;
    value.receiveTime = reading.receiveTime;
    value.fault = reading.fault;
    // Once set, the mark survives later zeros: after 0, 5, 0 it is still true. Without carrying it
    // over, replacing the entry would forget the 5.
    if (existing && existing->seenNonZero) {
        value.seenNonZero = true;
    } else if (!reason) {
        const std::optional<double> number = gaugeNumber(reading.value);
        value.seenNonZero = number && *number != 0;
    }
    // An unusable first reading is still stored, with its reason and no value, so the gauge is
    // listed before it has anything to show.
    if (!reason)
        value.value = reading.value;
    value.reason = std::move(reason);
    // Overwriting in place keeps the gauge's position, so m_index stays right and the arrival
    // order does not change.
    if (existing) {
        *existing = std::move(value);
        return;
    }
    // The index takes the size before the append, which is the position the new entry is about to
    // get.
    m_index.insert(key, m_values.size());
    m_values.append(std::move(value));
}

void LiveGaugeState::mergeAsset(const QJsonObject &asset,
                                const std::optional<GaugeObservationTimes> &observationTimes)
{
    const QJsonObject location = gaugeMap(asset.value(u"location"));
    // The device's own record time is preferred, and the general one is used when that cannot be
    // read.
    std::optional<HistoryInstant> recordTime = gaugeTime(location.value(u"record_time_device"));
    if (!recordTime)
        recordTime = gaugeTime(location.value(u"record_time"));
    const std::optional<HistoryInstant> receiveTime = gaugeTime(location.value(u"receive_time"));
    updateActivity(location, recordTime, receiveTime, observationTimes);
    // Moves forward only, so a record that arrives out of order does not set the last receipt
    // back.
    if (receiveTime && (!m_trackerReceivedAt || *receiveTime > *m_trackerReceivedAt))
        m_trackerReceivedAt = receiveTime;
    mergeCounters(asset);
    mergeTelematics(location, recordTime, receiveTime);
    mergeMeters(asset);
    mergeSensors(asset, location, recordTime, receiveTime);
}

void LiveGaugeState::updateActivity(const QJsonObject &location,
                                    std::optional<HistoryInstant> recordTime,
                                    std::optional<HistoryInstant> receiveTime,
                                    const std::optional<GaugeObservationTimes> &observationTimes)
{
    // With observation times given, an empty location means that no state is known, so everything
    // is cleared, the stored times included; a later record is then accepted whatever its time.
    // Without them, an empty location does not clear known states.
    if (observationTimes && location.isEmpty()) {
        m_ignition.reset();
        m_movement.reset();
        m_ignitionObservedAt.reset();
        m_movementObservedAt.reset();
        m_activityRecordTime.reset();
        m_activityReceiveTime.reset();
        return;
    }
    // Once a timed record has been applied, an older one or one without a time is refused. Until
    // then, records without a time are taken as they come.
    if (m_activityRecordTime && (!recordTime || *recordTime < *m_activityRecordTime))
        return;
    // For records of the same moment the receive time decides; equal receive times, or a missing
    // one, let the newer call through.
    if (m_activityRecordTime && recordTime == m_activityRecordTime && receiveTime
        && m_activityReceiveTime && *receiveTime < *m_activityReceiveTime)
        return;
    // A missing member keeps the last known state, while a member that is present but unreadable
    // sets it to none. Its observation time is updated in that case too.
    if (location.contains(u"ignition_input_status")) {
        m_ignition = activityFlag(location.value(u"ignition_input_status"));
        m_ignitionObservedAt = observationTimes ? observationTimes->ignition : recordTime;
    }
    if (location.contains(u"movement_trip_status")) {
        m_movement = activityFlag(location.value(u"movement_trip_status"));
        m_movementObservedAt = observationTimes ? observationTimes->movement : recordTime;
    }
    m_activityRecordTime = recordTime;
    m_activityReceiveTime = receiveTime;
}

// Counters carry no times, so merge() cannot reject them by age. A counter that cannot be read is
// still merged, with a null value, and merge() decides what becomes of it.
void LiveGaugeState::mergeCounters(const QJsonObject &asset)
{
    // Splits a leading number from the unit after it: "1250.5 km" gives 1250.5 and "km". The dot
    // also matches line breaks, so text after one does not make the match fail.
    static const QRegularExpression leadingNumber(u"^(-?\\d+(?:\\.\\d+)?)\\s*(.*)$"_s,
                                                  QRegularExpression::DotMatchesEverythingOption);
    const QJsonObject counters = gaugeMap(asset.value(u"canbus_counters"));
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        QString name = it.key();
        name.replace(u'_', u' ');
        const QString text = historyText(it.value()).value_or(u"null"_s).trimmed();
        const QRegularExpressionMatch match = leadingNumber.match(text);
        Reading reading {.key = name, .source = GaugeSource::counter};
        // A JSON number is taken as it is; the number parsed from the text serves for the other
        // kinds.
        if (it.value().isDouble())
            reading.value = it.value();
        else if (match.hasMatch())
            reading.value = match.captured(1).toDouble();
        if (match.hasMatch())
            reading.unit = match.captured(2);
        merge(std::move(reading));
    }
}

void LiveGaugeState::mergeTelematics(const QJsonObject &location,
                                     std::optional<HistoryInstant> recordTime,
                                     std::optional<HistoryInstant> receiveTime)
{
    for (const TelematicsRow &row : telematicsRows()) {
        const QJsonValue member = location.value(row.field);
        if (isMissing(member))
            continue;
        QJsonValue value = parsedReading(member);
        // A voltage above 100 is taken as thousandths: 12600 becomes 12.6, while 12.6 and exactly
        // 100 stay. Readings that did not parse are not doubles and pass through for merge() to
        // judge.
        if (value.isDouble() && row.field.endsWith(u"voltage") && value.toDouble() > 100)
            value = value.toDouble() / 1000;
        merge({.key = row.key(),
               .source = GaugeSource::telematics,
               .value = value,
               .definition = row.definition,
               .label = row.label,
               .receiveTime = receiveTime,
               .recordTime = recordTime,
               .unit = row.definition->unit});
    }
}

// Like counters, meter readings are merged without times, so the latest call wins over an earlier
// meter value.
void LiveGaugeState::mergeMeters(const QJsonObject &asset)
{
    // These live as long as the program, which lets the table below hold references to them.
    static const GaugeDefinitionRef hours = tileDefinition(u"h"_s, u"fa-clock"_s);
    static const GaugeDefinitionRef odometer = tileDefinition(u"km"_s, u"fa-road"_s);
    const QJsonObject hourMeter = gaugeMap(asset.value(u"hour_meter"));
    const QJsonObject odometers = gaugeMap(asset.value(u"odometer"));
    for (int meter = 1; meter <= 5; ++meter) {
        const QString base = meterLabel(meter, hourMeter);
        const struct
        {
            QString key;
            QJsonValue value;
            QString label;
            const GaugeDefinitionRef &definition;
        } readings[] {
            {u"__meter_hours__%1"_s.arg(meter), hourMeter.value(u"hour_meter_%1"_s.arg(meter)),
             base + u" hours"_s, hours},
            {u"__meter_odo__%1"_s.arg(meter), odometers.value(u"odometer_%1"_s.arg(meter)),
             base + u" odometer"_s, odometer},
        };
        for (const auto &reading : readings) {
            if (isMissing(reading.value))
                continue;
            const QJsonValue value = parsedReading(reading.value);
            // Zero, negative and unreadable meters are skipped before merge(), so an unused meter
            // creates no gauge and a drop to zero leaves the previous value in place.
            if (!value.isDouble() || value.toDouble() <= 0)
                continue;
            merge({.key = reading.key,
                   .source = GaugeSource::meter,
                   .value = value,
                   .definition = reading.definition,
                   .label = reading.label,
                   .unit = reading.definition->unit});
        }
    }
}

void LiveGaugeState::mergeSensors(const QJsonObject &asset, const QJsonObject &location,
                                  std::optional<HistoryInstant> recordTime,
                                  std::optional<HistoryInstant> receiveTime)
{
    static const GaugeDefinitionRef temperature = tileDefinition(u"°C"_s, u"fa-temperature-half"_s);
    static const GaugeDefinitionRef humidity = tileDefinition(u"%"_s, u"fa-droplet"_s);
    static const GaugeDefinitionRef raw = tileDefinition(QString(), u"fa-wave-square"_s);
    const QJsonObject analogue = gaugeMap(asset.value(u"analogue_inputs"));
    const QString name = historyText(analogue.value(u"sensor_1_name")).value_or(QString());
    const QString sensor = name.isEmpty() ? u"Sensor 1"_s : name;
    // Indexed by input number from 1 to 4; element 0 is not used.
    bool used[5] = {};
    const struct
    {
        QString kind;
        QString inputMember;
        const GaugeDefinitionRef &definition;
    } kinds[] {
        {u"temp"_s, u"sensor_1_input_1"_s, temperature},
        {u"humidity"_s, u"sensor_1_input_2"_s, humidity},
    };
    for (const auto &kind : kinds) {
        const QString input = historyText(analogue.value(kind.inputMember)).value_or(QString());
        // Accepts exactly one digit from 1 to 4, which keeps the index into used within bounds;
        // "0", "12" and an empty name are passed over.
        if (input.size() != 1 || input.at(0) < u'1' || input.at(0) > u'4')
            continue;
        // Set before the value is looked at, so an input assigned to the sensor does not turn up
        // as a raw one as well. If both kinds name the same input, it is merged under both keys.
        used[input.toInt()] = true;
        const QJsonValue member = location.value(u"analogue_input_"_s + input);
        if (isMissing(member))
            continue;
        merge({.key = u"__sensor1__"_s + kind.kind,
               .source = GaugeSource::telematics,
               .value = parsedReading(member),
               .definition = kind.definition,
               .label = sensor + u' ' + kind.kind,
               .receiveTime = receiveTime,
               .recordTime = recordTime,
               .unit = kind.definition->unit});
    }
    // Inputs not assigned to the sensor are shown without a unit, under a key of their own number.
    for (int input = 1; input <= 4; ++input) {
        const QJsonValue member = location.value(u"analogue_input_%1"_s.arg(input));
        if (used[input] || isMissing(member))
            continue;
        merge({.key = u"__analogue_raw__%1"_s.arg(input),
               .source = GaugeSource::telematics,
               .value = parsedReading(member),
               .definition = raw,
               .label = u"Analogue %1"_s.arg(input),
               .receiveTime = receiveTime,
               .recordTime = recordTime});
    }
}

void LiveGaugeState::mergeCanPayload(const QJsonObject &payload, bool reconcile)
{
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (it.value().isObject())
            mergeCanMessage(it.value().toObject(), reconcile);
    }
}

void LiveGaugeState::mergeCanMessage(const QJsonObject &message, bool reconcile,
                                     std::optional<std::optional<HistoryInstant>> readTime)
{
    // The outer optional says whether the caller has read the time, the inner one whether the
    // message had any, so a message known to have none is not parsed again.
    const std::optional<HistoryInstant> recordTime
        = readTime ? *readTime : gaugeTime(message.value(u"record_time"));
    const std::optional<HistoryInstant> receiveTime = gaugeTime(message.value(u"receive_time"));
    // The two times belong to the same message, so the record time is replaced together with the
    // receive time, even by none. This happens before decoding, so a message with an unreadable
    // body still counts as received.
    if (receiveTime && (!m_canReceivedAt || *receiveTime > *m_canReceivedAt)) {
        m_canReceivedAt = receiveTime;
        m_canRecordedAt = recordTime;
    }
    // The decoded data may come as an object or as JSON text. Text that does not parse ends the
    // message here, and text holding an array yields no fields.
    QJsonValue decoded = message.value(u"can_data_decoded");
    if (decoded.isString()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(decoded.toString().toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return;
        decoded = document.isObject() ? QJsonValue(document.object()) : QJsonValue();
    }
    const QJsonObject fields = gaugeMap(gaugeMap(decoded).value(u"fields"));
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QJsonObject field = gaugeMap(it.value());
        if (field.isEmpty())
            continue;
        // Each report gets a new serial, by which mergeCanReport() can tell whether the one at
        // hand is the newest for its key.
        mergeCanReport({.field = it.key(),
                        .measure = historyText(field.value(u"measure")).value_or(QString()),
                        .value = field.value(u"value"),
                        .raw = field.value(u"raw"),
                        .recordTime = recordTime,
                        .receiveTime = receiveTime,
                        .fault = field.value(u"is_fault") == QJsonValue(true),
                        .serial = ++m_serial},
                       reconcile);
    }
}

// Records the report in m_latest and then merges it. With reconcile, a late report may first fill
// a gauge that has no reading, after which the newest report is applied again on top.
void LiveGaugeState::mergeCanReport(CanReport report, bool reconcile)
{
    const QString key = canonicalGaugeKey(report.field);
    const auto latest = m_latestIndex.constFind(key);
    if (latest == m_latestIndex.constEnd()) {
        m_latestIndex.insert(key, m_latest.size());
        m_latest.append(report);
    } else {
        CanReport &stored = m_latest[*latest];
        // A report is refused as the latest only if both times are known and its own is earlier;
        // on equal or missing times the one that came last is stored.
        if (!(stored.recordTime && report.recordTime && *report.recordTime < *stored.recordTime))
            stored = report;
    }
    if (reconcile) {
        const GaugeValue *existing = find(key);
        // An entry without a reading would block older reports through the age test in merge(). If
        // the 10:05 report was unusable and a good one from 10:03 arrives, removing the entry lets
        // the 10:03 value in.
        if (existing && existing->source == GaugeSource::can && !existing->hasReading())
            remove(key);
    }
    applyReport(report);
    if (!reconcile)
        return;
    const CanReport &newest = m_latest.at(m_latestIndex.value(key));
    // Applies the newest report after an older one. In the 10:03 example the unusable 10:05 report
    // then marks the 10:03 value as held. Equal serials mean the newest has just been applied.
    if (newest.serial != report.serial)
        applyReport(CanReport(newest));
}

void LiveGaugeState::applyReport(const CanReport &report)
{
    merge({.key = canonicalGaugeKey(report.field),
           .source = GaugeSource::can,
           .value = report.value,
           .fault = report.fault,
           .raw = report.raw,
           .receiveTime = report.receiveTime,
           .recordTime = report.recordTime,
           .unit = report.measure,
           .canonical = true});
}

// Fills gaps from history in three steps whose order matters: clear CAN entries without a reading,
// merge the old messages by time, then apply the newest report of each key.
void LiveGaugeState::mergeCanHistory(std::span<const QJsonObject> payloads)
{
    struct Message
    {
        HistoryInstant time;
        QJsonObject message;
    };
    std::vector<Message> messages;
    for (const QJsonObject &payload : payloads) {
        for (auto it = payload.begin(); it != payload.end(); ++it) {
            if (!it.value().isObject())
                continue;
            QJsonObject message = it.value().toObject();
            // A message without a readable record time cannot be placed in order and is left out.
            if (const std::optional<HistoryInstant> time = gaugeTime(message.value(u"record_time")))
                messages.push_back({*time, std::move(message)});
        }
    }
    // Oldest first is needed because merge() refuses readings older than the entry. Newest first,
    // an unusable last message would shut out the good ones before it. Messages of the same time
    // keep their payload order.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Message &a, const Message &b) { return a.time < b.time; });
    QList<GaugeValue> kept;
    kept.reserve(m_values.size());
    for (GaugeValue &value : m_values) {
        // A CAN entry without a reading from 10:00 would make merge() refuse a good history value
        // from 09:00, so such entries go first. Entries from other sources stay.
        if (value.source != GaugeSource::can || value.hasReading())
            kept.append(std::move(value));
    }
    m_values = std::move(kept);
    // Dropping entries shifts the positions, so the index is rebuilt before anything is merged.
    m_index.clear();
    for (qsizetype at = 0; at < m_values.size(); ++at)
        m_index.insert(m_values.at(at).key, at);
    // Reconciling is off here, as the newest reports are applied once for all keys afterwards.
    for (const Message &message : messages)
        mergeCanMessage(message.message, false, std::optional(message.time));
    // A copy is walked because mergeCanReport() writes to m_latest during the loop.
    const QList<CanReport> latest = m_latest;
    for (const CanReport &report : latest)
        mergeCanReport(report, true);
}

GaugeActivity LiveGaugeState::activityAt(HistoryInstant at) const
{
    GaugeActivity activity;
    if (fresh(m_ignitionObservedAt, at))
        activity.ignition = m_ignition;
    // Both states must be known and false; an unknown one compares unequal to false. There is no
    // age limit, so an asset that stopped reporting hours ago can still be parked while its
    // ignition is given as none.
    activity.parked = m_ignition == false && m_movement == false
        && notAfter(m_ignitionObservedAt, at) && notAfter(m_movementObservedAt, at);
    return activity;
}

QList<GaugeValue> LiveGaugeState::visible(const GaugeLayout &layout, HistoryInstant at) const
{
    const GaugeActivity activity = activityAt(at);
    const GaugeDefinitionTable &table = gaugeDefinitions();
    // The fields follow the sort order, and lower comes first in each. The pointers lead into
    // m_values, which does not change during this call.
    struct Ranked
    {
        int pin;
        int usable;
        int tile;
        int position;
        const GaugeValue *value;
    };
    std::vector<Ranked> shown;
    shown.reserve(std::size_t(m_values.size()));
    for (const GaugeValue &value : m_values) {
        const QString &key = value.key;
        // Hiding in the layout comes before the pin is looked at, so it wins over a pin.
        if (layout.isHidden(key))
            continue;
        const GaugeDefinition &rules = value.rules();
        // Unknown ignition counts as off here, and a pin does not help.
        if (rules.ignitionOnly && activity.ignition != true)
            continue;
        if (activity.parked && isSpeedKey(key))
            continue;
        const std::optional<int> pin = layout.pinPosition(key);
        const std::optional<int> position = table.position(key);
        // While parked, a CAN gauge stays if it has a place in the definition table, reports a
        // fault or is pinned; the others are dropped.
        if (activity.parked && value.source == GaugeSource::can && !position && !value.fault
            && !pin)
            continue;
        if (!pin && isDefaultHiddenGauge(key))
            continue;
        // A value that is not a number does not equal zero, so a gauge without a reading is not
        // dropped by this rule.
        if (!pin && rules.hideWhenZero && gaugeNumber(value.value) == 0.0)
            continue;
        if (!pin && isTelematicsKey(key)) {
            const QString *alternate = telematicsAlternate(key);
            const GaugeValue *live = alternate ? find(*alternate) : nullptr;
            // The telematics row gives way only to an alternate that is current: one without a
            // reading, held or stale at the asked moment leaves the row in place.
            if (live && live->hasReading() && !live->held && !live->isStale(at))
                continue;
        }
        shown.push_back({pin.value_or(kUnranked), value.hasReading() ? 0 : 1, rules.dial ? 0 : 1,
                         position.value_or(kUnranked), &value});
    }
    // Pinned gauges come first by pin, even without a reading, as any real pin is below 9999. Then
    // come those with a reading, dials before tiles, and table position; full ties keep the
    // arrival order.
    std::stable_sort(shown.begin(), shown.end(), [](const Ranked &a, const Ranked &b) {
        return std::tie(a.pin, a.usable, a.tile, a.position)
            < std::tie(b.pin, b.usable, b.tile, b.position);
    });
    QList<GaugeValue> result;
    result.reserve(qsizetype(shown.size()));
    // The entries are copied, so the result stays valid when later merges change the state.
    for (const Ranked &ranked : shown)
        result.append(*ranked.value);
    return result;
}
