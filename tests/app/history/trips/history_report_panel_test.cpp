// The driver behaviour and speeding reports drawn from their sections
// offscreen: the waiting and unavailable states, the speeding figures and
// legend, and events linked to the history's records.
#include "app/history/panels/history_panel.h"
#include "app/history/panels/history_report_panel.h"
#include "app/history/records/gauge_time.h"
#include "tests/app/history/history_fixtures.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

// Searches the whole widget tree, labels first and then buttons, so the order is not that on the
// screen. The tests therefore look for a text anywhere in the list.
QStringList texts(const QWidget &root)
{
    QStringList out;
    for (const QLabel *label : root.findChildren<QLabel *>())
        out << label->text();
    for (const QAbstractButton *button : root.findChildren<QAbstractButton *>())
        out << button->text();
    return out;
}

// The callback set in show captures this object, so a Shown must stay where it is while its panel
// can still report a selection.
struct Shown
{
    std::unique_ptr<HistoryReportPanel> panel = std::make_unique<HistoryReportPanel>();
    // Points to records owned by a history, so that history must still exist when a test reads the
    // list.
    std::vector<const AssetHistoryRecord *> selected;

    QStringList show(HistoryPanelType type, const std::optional<QJsonObject> &analysis,
                     const std::optional<AssetHistory> &history = std::nullopt)
    {
        HistoryPanelInputs inputs(LiveMapAsset::fromJson(u"42"_s, {}));
        inputs.type = type;
        inputs.history = history;
        inputs.analysis.analysis = analysis;
        inputs.selectRecord
            = [this](const AssetHistoryRecord *record) { selected.push_back(record); };
        // No event loop runs between these two lines, so the panel has to have its new labels and
        // buttons in place when setInputs returns.
        panel->setInputs(inputs);
        return texts(*panel);
    }
};

QJsonObject speeding(QJsonObject section)
{
    // Replaces any state the section came with, so a section passed through here is always a ready
    // one.
    section.insert("state", "ready");
    return QJsonObject {{"speeding", section}};
}

} // namespace

TEST(HistoryReportPanel, statesBeforeAReport)
{
    struct Case
    {
        const char *name;
        std::optional<QJsonObject> analysis;
        const char *expected;
    };
    // A missing or pending analysis means the report may still come, while a section without a
    // state counts as unavailable. An error shows its own message, trimmed.
    const std::vector<Case> cases {
        {"nothing asked yet", std::nullopt, "This report is not available yet."},
        {"a section without a state",
         QJsonObject {{"speeding", QJsonObject {{"trips", QJsonArray()}}}},
         "This report is unavailable for the selected asset or range."},
        {"an error with its message",
         QJsonObject {{"speeding", QJsonObject {{"state", "error"}, {"message", " No rule. "}}}},
         "No rule."},
        {"the analysis itself pending", QJsonObject {{"state", "pending"}},
         "This report is not available yet."},
    };
    for (const Case &c : cases) {
        // A new panel for each case, so a text left from an earlier case can't satisfy the check.
        Shown shown;
        EXPECT_TRUE(shown.show(HistoryPanelType::speeding, c.analysis)
                        .contains(QString::fromUtf8(c.expected)))
            << c.name;
    }
    Shown pending;
    const QStringList waiting
        = pending.show(HistoryPanelType::driverBehaviour, QJsonObject {{"state", "pending"}});
    EXPECT_TRUE(waiting.contains(u"Refresh report"_s));
    EXPECT_TRUE(pending.panel->findChild<QWidget *>(u"history-report-progress"_s));
}

TEST(HistoryReportPanel, speedingFiguresShowWhatTheSectionHolds)
{
    Shown bare;
    // With an empty section the limit keeps its place and shows a dash, while the tolerance and
    // the count of trips with speeding are left out.
    QStringList shown = bare.show(HistoryPanelType::speeding, speeding({}));
    EXPECT_TRUE(shown.contains(u"— km/h"_s)) << "the limit, always";
    EXPECT_TRUE(shown.contains(u"Trips assessed"_s));
    EXPECT_FALSE(shown.contains(u"Tolerance"_s));
    EXPECT_FALSE(shown.contains(u"Trips with speeding"_s));
    EXPECT_TRUE(shown.contains(u"No trips to assess in this range."_s));
    EXPECT_TRUE(shown.contains(u"Show only speeding"_s));

    // A null tolerance is treated as a missing one. Zero, as below, is a real value and is shown
    // as 0 km/h.
    Shown nullBand;
    EXPECT_FALSE(
        nullBand.show(HistoryPanelType::speeding, speeding({{"dead_band_kmh", QJsonValue()}}))
            .contains(u"Tolerance"_s));
    Shown zeroBand;
    shown = zeroBand.show(HistoryPanelType::speeding,
                          speeding({{"dead_band_kmh", 0}, {"limit_source", "asset_rule"}}));
    EXPECT_TRUE(shown.contains(u"Tolerance"_s));
    EXPECT_TRUE(shown.contains(u"0 km/h"_s));
    EXPECT_TRUE(shown.contains(u"Asset rule"_s));
}

TEST(HistoryReportPanel, theLegendKeepsNamedColours)
{
    // High has a value that is no colour and still appears in the legend, since only the presence
    // of the name counts.
    const QJsonObject colours {{"Low", "#f9a825"}, {"High", "bad"}};
    // Missing has no entry in the colours and the blank is no name, so both are dropped. The order
    // given is kept, and so is the second High.
    EXPECT_EQ(HistoryReportPanel::speedingBands(
                  {{"band_order", QJsonArray {"High", "Missing", " ", "Low", "High"}},
                   {"band_colours", colours}}),
              (QStringList {u"High"_s, u"Low"_s, u"High"_s}));
    // Without an order the names come from the colours themselves. Only their number is checked,
    // not their sequence.
    EXPECT_EQ(HistoryReportPanel::speedingBands({{"band_colours", colours}}).size(), 2);
}

TEST(HistoryReportPanel, tripsAndEventsLinkToRecords)
{
    const AssetHistory loaded = drive(5);
    // Written from the third record's own time, so an event or trip with this text falls exactly
    // on that record.
    const QString time = historyInstantText(loaded.records()[2].time());
    // Neither x nor y is a time, so the heading repeats them as they are.
    const QJsonObject outside {{"trip_type", "outside_trips"}, {"start", "x"}, {"end", "y"}};
    const QJsonObject second {
        {"trip_type", "movement"},
        {"start", time},
        {"end", time},
        {"stretches", QJsonArray {QJsonObject {{"start", time}, {"end", time}}}}};
    Shown report;
    QStringList shown = report.show(HistoryPanelType::speeding,
                                    speeding({{"trips", QJsonArray {outside, second}}}), loaded);
    EXPECT_TRUE(std::ranges::any_of(shown, [](const QString &text) {
        return text.startsWith(u"Outside a recorded trip · x – y"_s);
    }));
    EXPECT_TRUE(std::ranges::any_of(shown, [](const QString &text) {
        return text.startsWith(u"Trip 2 · "_s);
    })) << "the outside trip uses up a number";
    EXPECT_FALSE(report.panel->findChild<QPushButton *>(u"history-speeding-trip-start"_s))
        << "an outside trip whose start reads as no time";

    // An event naming no record links to the one nearest its time; one
    // without either is inert.
    const QJsonObject driver {
        {"state", "ready"},
        {"events",
         QJsonArray {QJsonObject {{"label", "Harsh braking"},
                                  {"record_id", "nope"},
                                  {"record_time", time},
                                  {"speed", 18}},
                     QJsonObject {{"label", "Unplaced"}, {"timestamp", " later "}}}}};
    Shown events;
    shown = events.show(HistoryPanelType::driverBehaviour,
                        QJsonObject {{"driver_behaviour", driver}}, loaded);
    EXPECT_TRUE(shown.contains(u"later"_s));
    const QList<QWidget *> rows = events.panel->findChildren<QWidget *>(u"history-report-event"_s);
    // Stops the test if a row is missing, since both are taken by index below. The rows come in
    // the order of the events.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->property("linked").toBool());
    EXPECT_FALSE(rows[1]->property("linked").toBool());
    // The click goes to the middle of the row, so the panel is given a size and shown first for
    // the row to have its place in the layout.
    events.panel->resize(400, 600);
    events.panel->show();
    QTest::mouseClick(rows[0], Qt::LeftButton);
    ASSERT_EQ(events.selected.size(), 1u);
    // Compares addresses, although the panel was given a copy of the history. This holds only as
    // long as copies of an AssetHistory share their records.
    EXPECT_EQ(events.selected.front(), &loaded.records()[2]);
}
