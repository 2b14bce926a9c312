/*
 * Checks the rules behind the asset page as plain functions, with no widgets and no event loop.
 * The small builders make a live asset whose report has a chosen age and a stored asset with a
 * chosen status, and the tests feed both to the rules together with one fixed time. Most
 * expectations sit on either side of a limit, so they pin whether the limit itself belongs to the
 * lower or the upper band.
 */
#include "app/asset_control/asset_page/asset_page_rules.h"
#include "app/asset_control/records/asset_control_formatters.h"

#include <gtest/gtest.h>

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// The rules that work with ages take the current time as an argument, so this fixed instant makes
// every age exact and the tests independent of the clock.
const QDateTime kNow = QDateTime::fromString(u"2026-03-05T12:00:00Z"_s, Qt::ISODate);

// Converted to UTC first, so the text carries its zone and reads back as the same instant wherever
// the tests run.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// Builds a live asset whose last report is ageSeconds before kNow: live(60) stores
// 2026-03-05T11:59:00Z as receive_time. Without an age the field is left out, which stands for a
// tracker that has never reported. The location is taken by value, so adding the time does not
// change the caller's object.
LiveMapAsset live(std::optional<qint64> ageSeconds, QJsonObject location = {},
                  const QString &status = u"active"_s)
{
    if (ageSeconds)
        location.insert(u"receive_time"_s, iso(kNow.addSecs(-*ageSeconds)));
    return LiveMapAsset::fromJson(
        u"7"_s, QJsonObject {{u"id"_s, 7}, {u"status"_s, status}, {u"location"_s, location}});
}

AssetControlAsset asset(AssetControlStatus status = AssetControlStatus::active)
{
    AssetControlAsset out;
    out.id = u"7"_s;
    out.status = status;
    return out;
}

// Returns a default card when the key is missing, so an absent card shows up as a failed
// comparison of its text.
AssetPageStat stat(const QList<AssetPageStat> &stats, const QString &key)
{
    for (const AssetPageStat &one : stats) {
        if (one.key == key)
            return one;
    }
    return {};
}

TEST(AssetPageRules, ElapsedTimes)
{
    // The case of -30 lies in the future and still reads as less than a minute. Minutes are
    // dropped from one day on, and so are the 5 seconds beyond three days; a full 24 hours already
    // reads "1 day" and not "24 h 0 min".
    const QList<std::pair<qint64, QString>> cases {
        {-30, u"less than a minute"_s},   {59, u"less than a minute"_s}, {59 * 60, u"59 min"_s},
        {65 * 60, u"1 h 5 min"_s},        {2 * 3600, u"2 h 0 min"_s},    {24 * 3600, u"1 day"_s},
        {3 * 24 * 3600 + 5, u"3 days"_s},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(assetControlElapsed(kNow.addSecs(-seconds), kNow), text) << seconds;
    EXPECT_EQ(assetControlAgo(kNow.addSecs(-185 * 60), kNow), u"3 h 5 min ago"_s);
}

TEST(AssetPageRules, TabsOfferBluetoothOnlyForTaggedAssetsAndFallBackToOverview)
{
    EXPECT_FALSE(assetPageOfferedTabs(false).contains(AssetPageTab::bluetooth));
    // A tagged asset gets the full list in its usual order, so both functions have to agree on
    // order as well as content.
    EXPECT_EQ(assetPageOfferedTabs(true), assetPageTabs());
    EXPECT_EQ(assetPageShownTab(AssetPageTab::bluetooth, false), AssetPageTab::overview);
    EXPECT_EQ(assetPageShownTab(AssetPageTab::bluetooth, true), AssetPageTab::bluetooth);
    // The fallback concerns Bluetooth alone: the log stays shown for an asset without tags.
    EXPECT_EQ(assetPageShownTab(AssetPageTab::log, false), AssetPageTab::log);
    EXPECT_FALSE(assetHasBluetooth(live(60)));
    // A tracker able to read tags is enough, even when the asset lists no tags of its own.
    EXPECT_TRUE(assetHasBluetooth(LiveMapAsset::fromJson(
        u"7"_s, QJsonObject {{u"id"_s, 7}, {u"bluetooth_reader_capable"_s, true}})));
}

TEST(AssetPageRules, WidthRules)
{
    // The list beside the page: 260 .. min(640, width - 656).
    EXPECT_EQ(assetPageListBound(800), 260);
    EXPECT_EQ(assetPageListWidth(340, 800), 260);
    EXPECT_EQ(assetPageListWidth(340, 1400), 340);
    EXPECT_EQ(assetPageListWidth(900, 2000), 640);
    EXPECT_EQ(assetPageListWidth(100, 2000), 260);

    // The limits belong to the upper band: exactly 520 already gives two columns, and exactly 900
    // gives three.
    const QList<std::pair<double, int>> columns {{519, 1}, {520, 2}, {899, 2}, {900, 3}};
    for (const auto &[width, count] : columns)
        EXPECT_EQ(assetPageStatColumns(width), count) << width;
}

TEST(AssetPageRules, DeviceHealthByAgeOfTheLastReport)
{
    struct Case
    {
        std::optional<qint64> age;
        QString value;
        std::optional<QColor> colour;
    };
    // Both limits are inclusive: 86,399 seconds is still green, 86,400 turns amber and 259,200
    // turns red. Without any report the card has a text but no colour.
    const Case cases[] = {
        {std::nullopt, u"No reports yet"_s, std::nullopt},
        {24 * 3600 - 1, u"Reporting (seen <24h)"_s, AssetPageColours::kGreen},
        {24 * 3600, u"No comms > 24h"_s, AssetPageColours::kAmber},
        {72 * 3600, u"No comms > 72h"_s, AssetPageColours::kRed},
    };
    for (const Case &c : cases) {
        const AssetPageStat device = stat(assetPageStats(asset(), live(c.age), kNow), u"device"_s);
        EXPECT_EQ(device.value, c.value);
        EXPECT_EQ(device.colour, c.colour) << device.value.toStdString();
    }
    // 185 minutes are 3 hours and 5 minutes.
    EXPECT_EQ(stat(assetPageStats(asset(), live(185 * 60), kNow), u"device"_s).detail,
              u"Last report 3 h 5 min ago"_s);
}

TEST(AssetPageRules, StatusCardOfAnInactiveSubscriptionIsMuted)
{
    // The report is only 60 seconds old, so it is the deactivated subscription that decides both
    // the text and the missing colour.
    const AssetPageStat status
        = stat(assetPageStats(asset(AssetControlStatus::deactivated), live(60), kNow), u"status"_s);
    EXPECT_EQ(status.value, u"Subscription deactivated"_s);
    EXPECT_FALSE(status.colour);
    EXPECT_EQ(stat(assetPageStats(asset(), live(std::nullopt), kNow), u"status"_s).value,
              u"No tracker report"_s);
    EXPECT_EQ(stat(assetPageStats(asset(), live(std::nullopt), kNow), u"signal"_s).value,
              u"No signal data"_s);
}

TEST(AssetPageRules, PrestartVerdicts)
{
    // All but the last carry or imply reported issues, and the outcome is weighed first: "failed"
    // reads as failed even with the issues flag set. Only the third has a start time, so only its
    // card can tell an age.
    const QJsonObject failed {{u"outcome"_s, u"failed"_s}, {u"has_reported_issues"_s, true}};
    const QJsonObject defect {{u"outcome"_s, u"success-no"_s}, {u"has_reported_issues"_s, true}};
    const QJsonObject issues {{u"outcome"_s, u"success"_s},
                              {u"has_reported_issues"_s, true},
                              {u"start_datetime"_s, iso(kNow.addSecs(-3600))}};
    const QJsonObject passed {{u"outcome"_s, u"success"_s}};

    using State = AssetPagePrestart::State;
    // Pairs a load state and an optional record with the card's two texts. A loaded state without
    // a record means there is none, which differs from a failed load.
    struct Case
    {
        AssetPagePrestart prestart;
        QString stat;
        QString detail;
    };
    const Case cases[] = {
        {{State::loading, std::nullopt}, u"Checking…"_s, u"Latest pre-start"_s},
        {{State::failed, std::nullopt}, u"Unavailable"_s, u"Latest pre-start"_s},
        {{State::loaded, std::nullopt}, u"None recorded"_s, u"Latest pre-start"_s},
        {{State::loaded, failed}, u"Failed"_s, u"Latest pre-start"_s},
        {{State::loaded, defect}, u"Issues reported"_s, u"Latest pre-start"_s},
        {{State::loaded, issues}, u"Issues reported"_s, u"Latest · 1 h 0 min ago"_s},
        {{State::loaded, passed}, u"Passed"_s, u"Latest pre-start"_s},
    };
    for (const Case &c : cases) {
        const AssetPageStat card = assetPagePrestartStat(c.prestart, kNow);
        EXPECT_EQ(card.value, c.stat);
        EXPECT_EQ(card.detail, c.detail);
    }

    // The verdict is finer than the card: defect and issues share "Issues reported" on the card
    // but get separate texts here.
    EXPECT_EQ(assetPagePrestartVerdict(failed).text, u"Failed"_s);
    EXPECT_EQ(assetPagePrestartVerdict(defect).text, u"Defect recorded · still operable"_s);
    EXPECT_EQ(assetPagePrestartVerdict(issues).text, u"Passed with issues reported"_s);
    EXPECT_EQ(assetPagePrestartVerdict(passed).text, u"Passed"_s);
    // This overload of the wording works from the live map status alone, without a pre-start
    // record.
    EXPECT_EQ(assetPagePrestartStateVerdict(LiveMapStatus::preStartBreach).text,
              u"Pre-start breach"_s);
    EXPECT_EQ(assetPagePrestartStateVerdict(LiveMapStatus::active).text,
              u"No pre-start recorded today"_s);
}

TEST(AssetPageRules, NoticesOfPrestartServiceAndStaleReports)
{
    auto titles = [](const QList<AssetPageNotice> &notices) {
        QStringList out;
        for (const AssetPageNotice &notice : notices)
            out.append(notice.title);
        return out;
    };
    // The notice begins at 600 seconds exactly; at 599 there is none yet.
    EXPECT_EQ(titles(assetPageNotices(asset(), live(600), kNow)),
              QStringList {u"Last known tracker state"_s});
    EXPECT_TRUE(assetPageNotices(asset(), live(599), kNow).isEmpty());
    // At 6000 seconds the report is far past the limit, but a deactivated asset is not expected to
    // report and gets no notice.
    EXPECT_TRUE(
        assetPageNotices(asset(AssetControlStatus::deactivated), live(6000), kNow).isEmpty());
    // The order matters: the failed pre-start comes before the stale report.
    EXPECT_EQ(titles(assetPageNotices(asset(), live(900, {}, u"pre_start_failed"_s), kNow)),
              (QStringList {u"Pre-start failed"_s, u"Last known tracker state"_s}));
    // 900 seconds are 15 minutes.
    EXPECT_EQ(assetPageNotices(asset(), live(900), kNow)[0].text,
              u"No report received for 15 min. Refresh to check for a newer report."_s);
}

TEST(AssetPageRules, GaugeChips)
{
    // Hands back a copy, so the result does not depend on the list, which is a temporary in most
    // calls. An empty result means the chip was left out, as some checks below expect.
    auto chip = [](const QList<AssetPageGaugeChip> &chips, const QString &id) {
        for (const AssetPageGaugeChip &one : chips) {
            if (one.id == id)
                return std::optional(one);
        }
        return std::optional<AssetPageGaugeChip>();
    };
    // Sets receive_time to lastMessage seconds before kNow and record_time a further delay seconds
    // back, so the GPS delay is the gap between the two. at(0, 125) records at 11:57:55 and
    // receives at 12:00:00, a gap of 125 seconds that shows as "2 min".
    auto at = [](qint64 lastMessage, qint64 delay, QJsonObject location = {}) {
        location.insert(u"record_time"_s, iso(kNow.addSecs(-lastMessage - delay)));
        return assetPageGaugeChips(live(lastMessage, location), kNow);
    };
    // Green ends below one hour and red starts at six hours, both limits counting to the later
    // band.
    EXPECT_EQ(chip(at(3599, 0), u"last-message"_s)->colour, AssetPageColours::kGreen);
    EXPECT_EQ(chip(at(3600, 0), u"last-message"_s)->colour, AssetPageColours::kAmber);
    EXPECT_EQ(chip(at(6 * 3600, 0), u"last-message"_s)->colour, AssetPageColours::kRed);
    // The delay uses shorter limits: amber from 60 seconds and red from 600.
    EXPECT_EQ(chip(at(0, 59), u"gps-delay"_s)->colour, AssetPageColours::kGreen);
    EXPECT_EQ(chip(at(0, 60), u"gps-delay"_s)->colour, AssetPageColours::kAmber);
    EXPECT_EQ(chip(at(0, 600), u"gps-delay"_s)->colour, AssetPageColours::kRed);
    EXPECT_EQ(chip(at(0, 125), u"gps-delay"_s)->value, u"2 min"_s);
    // Here the record time is 20 seconds after the receive time. The negative gap shows as zero.
    EXPECT_EQ(chip(at(0, -20), u"gps-delay"_s)->value, u"0s"_s);

    // The flags arrive as text with stray spaces. " 1" still counts as on for the ignition, while
    // "true " yields no movement chip; a fix status of 3 reads "3D" and an unknown one such as 9
    // gives no chip.
    const auto flags = at(0, 0,
                          {{u"ignition_input_status"_s, u" 1"_s},
                           {u"movement_trip_status"_s, u"true "_s},
                           {u"fix_status"_s, 3}});
    EXPECT_EQ(chip(flags, u"ignition"_s)->value, u"On"_s);
    EXPECT_FALSE(chip(flags, u"movement"_s));
    EXPECT_EQ(chip(flags, u"gps"_s)->value, u"3D"_s);
    EXPECT_FALSE(chip(at(0, 0, {{u"fix_status"_s, u"9"_s}}), u"gps"_s));
    EXPECT_FALSE(chip(assetPageGaugeChips(live(std::nullopt), kNow), u"last-message"_s));
}

TEST(AssetPageRules, TimestampAndReportAge)
{
    // A local time, so the text shows the same hour and minute without conversion. The day comes
    // first and single digits are padded.
    const QDateTime local(QDate(2025, 3, 5), QTime(9, 7));
    EXPECT_EQ(assetPageTimestamp(local), u"05/03/2025 09:07"_s);
    // The status is weighed before the age: a report 60 seconds old still counts as historical
    // while the subscription is not active.
    EXPECT_EQ(assetPageReportAge(asset(AssetControlStatus::activationReady), live(60), kNow),
              u"Historical readings"_s);
    EXPECT_EQ(assetPageReportAge(asset(), live(std::nullopt), kNow), u"Report time unavailable"_s);
    EXPECT_EQ(assetPageReportAge(asset(), live(120), kNow), u"Received 2 min ago"_s);
}

TEST(AssetPageRules, ALogRefusalReloadsOncePerAsset)
{
    // Asking also records: the first call for an id answers true, and later ones for the same id
    // answer false. Asset 8 is unaffected by the refusal for 7, so ids are tracked separately.
    AssetPageLogRefusals refusals;
    EXPECT_TRUE(refusals.reloadFor(u"7"_s));
    EXPECT_FALSE(refusals.reloadFor(u"7"_s));
    EXPECT_TRUE(refusals.reloadFor(u"8"_s));
}

} // namespace
