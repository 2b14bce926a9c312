/*
 * Turns asset records, live map snapshots and pre-start records into the words, colours and icons
 * the asset page shows, along with its tab choice and column widths. Results that depend on time
 * take now as an argument, so one call judges all its ages against the same moment. Missing data
 * leads either to a fallback text without a colour or to an entry being left out, depending on the
 * function. AssetPageLogRefusals is the exception to this stateless style: it remembers the asset
 * ids it has been asked about.
 */
#include "app/asset_control/asset_page/asset_page_rules.h"

#include "app/asset_control/records/asset_control_formatters.h"
#include "app/platform_data/fleet_telemetry.h"
#include "app/platform_data/live_map_status.h"

using namespace Qt::StringLiterals;

namespace {

// In seconds, to match QDateTime::secsTo(): one day is 86400, and the three-day limit below is
// 259200.
constexpr qint64 kDay = 24 * 3600;

// A tab's name in its keys, its label and its icon.
struct TabTexts
{
    QString name;
    QString label;
    QString icon;
};

// Keeps a tab's three texts together, so the name, label and icon lookups below cannot drift
// apart. A value outside the enumeration gives three empty strings.
TabTexts tabTexts(AssetPageTab tab)
{
    switch (tab) {
    case AssetPageTab::overview:
        return {u"overview"_s, u"Overview"_s, u"dashboard"_s};
    case AssetPageTab::bluetooth:
        return {u"bluetooth"_s, u"Bluetooth"_s, u"bluetooth"_s};
    case AssetPageTab::history:
        return {u"history"_s, u"History"_s, u"history"_s};
    case AssetPageTab::activity:
        return {u"activity"_s, u"Activity"_s, u"timeline"_s};
    case AssetPageTab::stats:
        return {u"stats"_s, u"Stats"_s, u"insights"_s};
    case AssetPageTab::log:
        return {u"log"_s, u"Log"_s, u"receipt_long"_s};
    case AssetPageTab::documents:
        return {u"documents"_s, u"Documents"_s, u"description"_s};
    case AssetPageTab::insights:
        return {u"insights"_s, u"Insights"_s, u"lightbulb"_s};
    }
    return {};
}

} // namespace

// The list is built once and shared by reference. Its order is the tab order, which
// assetPageOfferedTabs() preserves.
const QList<AssetPageTab> &assetPageTabs()
{
    static const QList<AssetPageTab> tabs {
        AssetPageTab::overview,  AssetPageTab::bluetooth, AssetPageTab::history,
        AssetPageTab::activity,  AssetPageTab::stats,     AssetPageTab::log,
        AssetPageTab::documents,
    };
    return tabs;
}

QString assetPageTabName(AssetPageTab tab)
{
    return tabTexts(tab).name;
}

QString assetPageTabLabel(AssetPageTab tab)
{
    return tabTexts(tab).label;
}

QString assetPageTabIcon(AssetPageTab tab)
{
    return tabTexts(tab).icon;
}

QList<AssetPageTab> assetPageOfferedTabs(bool hasBluetooth)
{
    // Works on a copy, so removing Bluetooth for one asset leaves the shared list whole for the
    // next.
    QList<AssetPageTab> tabs = assetPageTabs();
    if (!hasBluetooth)
        tabs.removeOne(AssetPageTab::bluetooth);
    return tabs;
}

AssetPageTab assetPageShownTab(AssetPageTab chosen, bool hasBluetooth)
{
    // Overview is a sound fallback because it is never removed from the offered tabs. If Bluetooth
    // was chosen and the next asset has none, the page shows the overview.
    return assetPageOfferedTabs(hasBluetooth).contains(chosen) ? chosen : AssetPageTab::overview;
}

bool assetHasBluetooth(const LiveMapAsset &asset)
{
    // Any one sign is enough: beacons seen now, a reader that could see them, or a history of
    // readings. The tab therefore stays available when no beacon is in range at the moment.
    return !asset.bluetoothBeacons().isEmpty() || asset.bluetoothReaderCapable()
        || asset.bluetoothReaderHasHistory();
}

double assetPageListBound(double width)
{
    // Leaves 656 of the width to the rest of the page, within limits of 260 and 640. A width of
    // 1100 gives 444; 800 would give 144 and is raised to 260; 1400 would give 744 and is cut to
    // 640.
    return std::max(260.0, std::min(640.0, width - 656));
}

double assetPageListWidth(double stored, double width)
{
    // std::clamp() requires its lower limit not to exceed the upper one, which holds because
    // assetPageListBound() never returns less than 260. A stored 600 at width 1100 becomes 444,
    // and the stored value itself is not changed.
    return std::round(std::clamp(stored, 260.0, assetPageListBound(width)));
}

int assetPageStatColumns(double width)
{
    // The limits belong to the wider layout: 900 gives three columns, 899 and 520 give two, and
    // 519 gives one.
    if (width >= 900)
        return 3;
    return width >= 520 ? 2 : 1;
}

std::optional<QColor> assetPageLiveColour(LiveMapStatus status)
{
    switch (status) {
    case LiveMapStatus::preStartFailed:
    case LiveMapStatus::preStartBreach:
    case LiveMapStatus::immobilised:
        return AssetPageColours::kRed;
    case LiveMapStatus::noComms24Hours:
    case LiveMapStatus::noComms72Hours:
    case LiveMapStatus::serviceDue:
    case LiveMapStatus::serviceOverdue:
        return AssetPageColours::kAmber;
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
    case LiveMapStatus::preStartedInUse:
        return AssetPageColours::kGreen;
    // The remaining statuses get no colour, which callers must be ready for; it does not mean that
    // something went wrong.
    default:
        return std::nullopt;
    }
}

// Always returns five stats in the same order: status, device, battery, power and signal. Absent
// data changes a stat's text and colour but does not remove it, so the grid keeps its shape.
QList<AssetPageStat> assetPageStats(const AssetControlAsset &asset, const LiveMapAsset &live,
                                    const QDateTime &now)
{
    QList<AssetPageStat> stats;
    const std::optional<QDateTime> updated = live.lastUpdated();

    AssetPageStat status {u"status"_s, u"Fleet status now"_s, u"monitor_heart"_s,
                          {},          u"Current state"_s,    std::nullopt};
    // The subscription comes first: for an asset that is not active, even a fresh live status
    // gives way to its subscription state. The live status is consulted only if the subscription
    // is active and a report exists.
    if (asset.status != AssetControlStatus::active) {
        status.value = u"Subscription "_s + asset.statusLabel().toLower();
    } else if (!updated) {
        status.value = u"No tracker report"_s;
    } else {
        const LiveMapStatus effective = live.effectiveStatus(now);
        status.value = liveMapStatusLabel(effective);
        status.colour = assetPageLiveColour(effective);
    }
    stats.append(status);

    AssetPageStat device {u"device"_s, u"Device health"_s, u"health_and_safety"_s,
                          {},          u"Tracker"_s,       std::nullopt};
    if (!updated) {
        device.value = u"No reports yet"_s;
    } else {
        const qint64 age = updated->secsTo(now);
        device.detail = u"Last report "_s + assetControlAgo(*updated, now);
        // Exactly 24 hours already counts as amber and exactly 72 hours as red. A report 30 hours
        // old has an age of 108000 seconds, between 86400 and 259200, and reads "No comms > 24h".
        // A report stamped later than now has a negative age and counts as reporting.
        if (age < kDay) {
            device.value = u"Reporting (seen <24h)"_s;
            device.colour = AssetPageColours::kGreen;
        } else if (age < 3 * kDay) {
            device.value = u"No comms > 24h"_s;
            device.colour = AssetPageColours::kAmber;
        } else {
            device.value = u"No comms > 72h"_s;
            device.colour = AssetPageColours::kRed;
        }
    }
    stats.append(device);

    const FleetTelemetrySummary &telemetry = mapFleetAssetTelemetry(live);
    // The lookup gives null when there is no such reading, and each use below tests for it. Purple
    // says only that a reading exists; a low battery does not alter the colour.
    const FleetTelemetryReading *battery = telemetry.reading(u"battery");
    stats.append({u"battery"_s, u"Battery health"_s, u"battery_full"_s,
                  battery ? battery->text() : u"No battery data"_s,
                  battery ? battery->detail() : u"Internal battery"_s,
                  battery ? std::optional(AssetPageColours::kPurple) : std::nullopt});
    const FleetTelemetryReading *voltage = telemetry.reading(u"voltage");
    stats.append({u"power"_s, u"Supply power"_s, u"bolt"_s,
                  voltage ? voltage->text() : u"No supply reading"_s, u"External voltage"_s,
                  voltage ? std::optional(AssetPageColours::kPurple) : std::nullopt});
    // The two readings are independent. With one missing, the other stands alone without a
    // separator, and the fallback text appears only if both are absent.
    QStringList signal;
    for (QStringView key : {u"signal", u"gps"}) {
        if (const FleetTelemetryReading *reading = telemetry.reading(key))
            signal.append(reading->text());
    }
    stats.append({u"signal"_s, u"Signal & GPS"_s, u"signal_cellular_alt"_s,
                  signal.isEmpty() ? u"No signal data"_s : signal.join(u" · "_s),
                  u"Cellular · satellites"_s,
                  signal.isEmpty() ? std::nullopt : std::optional(AssetPageColours::kGreen)});
    return stats;
}

std::optional<QDateTime> assetPagePrestartStart(const QJsonObject &record)
{
    const QJsonValue value = record.value(u"start_datetime");
    // A value that is not a string is converted through QVariant. A missing field ends up as empty
    // text, fails to parse and gives nullopt like any other unreadable time.
    const QString text = value.isString() ? value.toString() : value.toVariant().toString();
    const QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

AssetPageStat assetPagePrestartStat(const AssetPagePrestart &prestart, const QDateTime &now)
{
    AssetPageStat stat {u"prestart"_s,         u"Pre-starts"_s, u"checklist"_s, {},
                        u"Latest pre-start"_s, std::nullopt};
    // The load state is settled before the record is looked at, so a record is read only in the
    // loaded state. There, having no record is a normal answer and not a failure.
    switch (prestart.state) {
    case AssetPagePrestart::State::loading:
        stat.value = u"Checking…"_s;
        return stat;
    case AssetPagePrestart::State::failed:
        stat.value = u"Unavailable"_s;
        return stat;
    case AssetPagePrestart::State::loaded:
        break;
    }
    if (!prestart.record) {
        stat.value = u"None recorded"_s;
        return stat;
    }
    const QJsonObject &record = *prestart.record;
    const QString outcome = record.value(u"outcome").toString();
    // A failed outcome outranks reported issues, so a record with both shows red. The amber case
    // takes in either the "success-no" outcome or the issues flag.
    if (outcome == u"failed") {
        stat.value = u"Failed"_s;
        stat.colour = AssetPageColours::kRed;
    } else if (outcome == u"success-no" || record.value(u"has_reported_issues").toBool()) {
        stat.value = u"Issues reported"_s;
        stat.colour = AssetPageColours::kAmber;
    } else {
        stat.value = u"Passed"_s;
        stat.colour = AssetPageColours::kGreen;
    }
    // Without a readable start time the detail keeps its initial "Latest pre-start", so the tile
    // is never left without one.
    if (const auto start = assetPagePrestartStart(record))
        stat.detail = u"Latest · "_s + assetControlAgo(*start, now);
    return stat;
}

QString assetPageTimestamp(const QDateTime &time)
{
    // Shown in the computer's own time zone, so the day can differ from the stored one: 23:30 UTC
    // appears as 00:30 on the following day one hour further east.
    return time.toLocalTime().toString(u"dd/MM/yyyy HH:mm"_s);
}

// Judges by the same fields as assetPagePrestartStat() but separates its amber case in two. The
// "success-no" outcome is tested first, so a record that also has the issues flag gets the defect
// wording.
AssetPageVerdict assetPagePrestartVerdict(const QJsonObject &record)
{
    const QString outcome = record.value(u"outcome").toString();
    if (outcome == u"failed")
        return {u"Failed"_s, AssetPageColours::kRed, u"gpp_bad"_s};
    if (outcome == u"success-no")
        return {u"Defect recorded · still operable"_s, AssetPageColours::kAmber, u"warning"_s};
    if (record.value(u"has_reported_issues") == QJsonValue(true))
        return {u"Passed with issues reported"_s, AssetPageColours::kAmber, u"warning"_s};
    return {u"Passed"_s, AssetPageColours::kGreen, u"verified"_s};
}

// Judges by the live status, for use without a pre-start record. The four green statuses share one
// look and differ only in the label taken from liveMapStatusLabel().
AssetPageVerdict assetPagePrestartStateVerdict(LiveMapStatus status)
{
    switch (status) {
    case LiveMapStatus::preStartFailed:
        return {u"Pre-start failed"_s, AssetPageColours::kRed, u"gpp_bad"_s};
    case LiveMapStatus::preStartBreach:
        return {u"Pre-start breach"_s, AssetPageColours::kRed, u"report"_s};
    case LiveMapStatus::preStarted:
    case LiveMapStatus::preStartedStd:
    case LiveMapStatus::preStartedInUse:
    case LiveMapStatus::preStartImbActive:
        return {liveMapStatusLabel(status), AssetPageColours::kGreen, u"verified"_s};
    default:
        return {u"No pre-start recorded today"_s, std::nullopt, u"checklist"_s};
    }
}

// Returns two notices at most: one for the pre-start or service status, then one for an old
// report. An empty list means there is nothing to point out.
QList<AssetPageNotice> assetPageNotices(const AssetControlAsset &asset, const LiveMapAsset &live,
                                        const QDateTime &now)
{
    QList<AssetPageNotice> notices;
    const LiveMapStatus status = live.status();
    if (status == LiveMapStatus::preStartFailed || status == LiveMapStatus::preStartBreach) {
        notices.append({u"shield"_s,
                        status == LiveMapStatus::preStartFailed ? u"Pre-start failed"_s
                                                                : u"Pre-start breach"_s,
                        u"Review the recorded pre-start before operating this asset."_s,
                        AssetPageColours::kRed});
    } else if (status == LiveMapStatus::serviceDue || status == LiveMapStatus::serviceOverdue) {
        notices.append({u"build"_s,
                        status == LiveMapStatus::serviceOverdue ? u"Service reminder overdue"_s
                                                                : u"Service reminder due"_s,
                        u"Review the service records before planning its next job."_s,
                        AssetPageColours::kAmber});
    }
    const std::optional<QDateTime> updated = live.lastUpdated();
    // The notice begins at 600 seconds, so a report 599 seconds old gives none. An asset that has
    // never reported gets no notice here, nor does one whose subscription is not active, whose
    // readings assetPageReportAge() calls historical anyway.
    if (updated && updated->secsTo(now) >= 600 && asset.status == AssetControlStatus::active) {
        notices.append({u"signal_cellular_off"_s, u"Last known tracker state"_s,
                        u"No report received for "_s + assetControlElapsed(*updated, now)
                            + u". Refresh to check for a newer report."_s,
                        AssetPageColours::kAmber});
    }
    return notices;
}

// Accepts a flag as a boolean, a number or text: true, 1 and "1" all mean true. Null, a missing
// field or a word such as "yes" gives nullopt, which keeps "unknown" apart from "off" and lets
// callers leave the chip out.
std::optional<bool> assetPageFlag(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.trimmed() == u"1" || text == u"true")
        return true;
    if (text.trimmed() == u"0" || text == u"false")
        return false;
    return std::nullopt;
}

namespace {

QString delayText(const QDateTime &from, const QDateTime &to)
{
    const qint64 seconds = from.secsTo(to);
    // Short delays are given in seconds, so 45 gives "45s". A record time later than the report
    // time gives a negative number, which is shown as "0s".
    if (seconds < 60)
        return QString::number(std::max<qint64>(0, seconds)) + u's';
    return assetControlElapsed(from, to);
}

// Expects the code as trimmed text, as the caller prepares it. An unknown or empty code gives
// nullopt and so no GPS chip.
std::optional<std::pair<QString, std::optional<QColor>>> fixChip(const QString &fix)
{
    using Chip = std::pair<QString, std::optional<QColor>>;
    if (fix == u"0")
        return Chip {u"No fix"_s, AssetPageColours::kRed};
    if (fix == u"1")
        return Chip {u"Dead reckoning"_s, AssetPageColours::kAmber};
    if (fix == u"2")
        return Chip {u"2D"_s, AssetPageColours::kAmber};
    if (fix == u"3")
        return Chip {u"3D"_s, AssetPageColours::kGreen};
    if (fix == u"4")
        return Chip {u"GNSS + DR"_s, AssetPageColours::kGreen};
    if (fix == u"5")
        return Chip {u"Time only"_s, AssetPageColours::kAmber};
    return std::nullopt;
}

} // namespace

QList<AssetPageGaugeChip> assetPageGaugeChips(const LiveMapAsset &live, const QDateTime &now)
{
    // Without a location an empty object stands in, so the ignition, movement and GPS lookups find
    // nothing and drop out by themselves. The time chips further down do not depend on it.
    const QJsonObject location = live.location().value_or(QJsonObject());
    QList<AssetPageGaugeChip> chips;
    if (const auto on = assetPageFlag(location.value(u"ignition_input_status"))) {
        chips.append({u"ignition"_s, u"Ignition"_s, *on ? u"On"_s : u"Off"_s,
                      u"power_settings_new"_s,
                      *on ? std::optional(AssetPageColours::kGreen) : std::nullopt});
    }
    if (const auto moving = assetPageFlag(location.value(u"movement_trip_status"))) {
        chips.append({u"movement"_s, u"Movement"_s, *moving ? u"Moving"_s : u"Stopped"_s,
                      u"directions_car"_s,
                      *moving ? std::optional(AssetPageColours::kGreen) : std::nullopt});
    }
    const QJsonValue fixValue = location.value(u"fix_status");
    // The code may arrive as text or as a number; both end as the same text, so 3 and " 3 " each
    // match "3" in fixChip().
    const QString fix = fixValue.isString() ? fixValue.toString().trimmed()
                                            : fixValue.toVariant().toString().trimmed();
    if (const auto chip = fixChip(fix))
        chips.append({u"gps"_s, u"GPS"_s, chip->first, u"satellite_alt"_s, chip->second});

    const std::optional<QDateTime> updated = live.lastUpdated();
    const std::optional<QDateTime> recorded = live.recordTime();
    if (updated) {
        const qint64 age = updated->secsTo(now);
        // Green lasts up to an hour and amber up to six. A report two hours old has an age of 7200
        // seconds, which lies between 3600 and 21600, and is amber.
        chips.append({u"last-message"_s, u"Last msg"_s, assetControlAgo(*updated, now),
                      u"schedule"_s,
                      age < 3600           ? AssetPageColours::kGreen
                          : age < 6 * 3600 ? AssetPageColours::kAmber
                                           : AssetPageColours::kRed});
    }
    if (updated && recorded) {
        // Measures from when the position was recorded to when the report arrived, so both times
        // are needed. A delay of 90 seconds is amber, and from 600 it is red; a negative one falls
        // in the green range, in line with the "0s" from delayText().
        const qint64 delay = recorded->secsTo(*updated);
        chips.append({u"gps-delay"_s, u"GPS delay"_s, delayText(*recorded, *updated), u"timer"_s,
                      delay < 60        ? AssetPageColours::kGreen
                          : delay < 600 ? AssetPageColours::kAmber
                                        : AssetPageColours::kRed});
    }
    if (recorded) {
        chips.append({u"last-update"_s, u"Last update"_s, assetPageTimestamp(*recorded),
                      u"update"_s, std::nullopt});
    }
    return chips;
}

QString assetPageReportAge(const AssetControlAsset &asset, const LiveMapAsset &live,
                           const QDateTime &now)
{
    // Tested before the report time, so an asset that is not active shows its readings as
    // historical however recent they are.
    if (asset.status != AssetControlStatus::active)
        return u"Historical readings"_s;
    const std::optional<QDateTime> updated = live.lastUpdated();
    if (!updated)
        return u"Report time unavailable"_s;
    return u"Received "_s + assetControlAgo(*updated, now);
}

bool AssetPageLogRefusals::reloadFor(const QString &assetId)
{
    // Answers true the first time an id is asked about and false from then on, so a caller that
    // reloads on true does so at most once per asset for the life of this object. Asking already
    // uses up the one chance, whether or not the reload succeeds.
    if (m_seen.contains(assetId))
        return false;
    m_seen.insert(assetId);
    return true;
}
