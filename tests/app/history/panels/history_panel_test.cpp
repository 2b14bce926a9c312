/*
 * Shows one panel with different inputs and reads back the texts of its labels. The same panel is
 * shown again and again within a test, so what is checked is also that a new show() replaces what
 * the former one left. The last part covers a widget that the panel displays but does not own.
 */
#include "app/history/panels/history_panel.h"
#include "tests/app/history/history_fixtures.h"
#include "tests/support/screenshots.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace historyfixture;
using namespace Qt::StringLiterals;

namespace {

QStringList texts(const QWidget &root)
{
    QStringList out;
    for (const QLabel *label : root.findChildren<QLabel *>())
        out << label->text();
    return out;
}

// Blank in two ways, a name of spaces and an empty VIN, beside a make with spaces around it that
// should come out trimmed.
LiveMapAsset asset()
{
    return LiveMapAsset::fromJson(u"42"_s,
                                  {{u"reference"_s, u"TRK-42"_s},
                                   {u"name"_s, u"  "_s},
                                   {u"make"_s, u" Isuzu "_s},
                                   {u"vin"_s, u""_s}});
}

TEST(HistoryPanel, AssetDetailsLeaveOutBlanksAndShowTheHistory)
{
    HistoryPanel panel;
    HistoryPanelInputs inputs(asset());
    inputs.history = history({});
    panel.show(inputs);
    QStringList shown = texts(panel);
    EXPECT_TRUE(shown.contains(u"Isuzu"_s));
    EXPECT_FALSE(shown.contains(u"VIN"_s));
    EXPECT_FALSE(shown.contains(u"Name"_s));
    EXPECT_TRUE(shown.contains(u"Records"_s));
    // The range of the history has no start to show while there are no records.
    EXPECT_FALSE(shown.contains(u"From"_s));
    EXPECT_TRUE(shown.contains(u"Select a record or use Replay to inspect a location."_s));

    const AssetHistory loaded = drive(4);
    inputs.history = loaded;
    // Points into loaded, which therefore has to stay alive and unchanged while the panel is in
    // use.
    inputs.selectedRecord = &loaded.records()[1];
    panel.show(inputs);
    shown = texts(panel);
    EXPECT_TRUE(shown.contains(u"From"_s));
    EXPECT_TRUE(shown.contains(u"Selected location"_s));
    EXPECT_EQ(shown.count(u"Recorded"_s), 1);
    panel.resize(420, 700);
    saveScreenshot(&panel, u"history-asset-details"_s);
}

TEST(HistoryPanel, RecordViewsAndTheirEmptyStates)
{
    HistoryPanel panel;
    HistoryPanelInputs inputs(asset());
    const AssetHistory loaded = drive(2);
    inputs.history = loaded;
    const struct
    {
        HistoryPanelType type;
        const AssetHistoryRecord *record;
        QString expected;
    } cases[] = {
        {HistoryPanelType::dataPoint, nullptr,
         u"Select a data row, a chart location, or a time on the replay timeline."_s},
        {HistoryPanelType::dataPoint, &loaded.records()[0], u"Ignition input status"_s},
        {HistoryPanelType::tripsAndStops, nullptr, u"No trips or stops for this period."_s},
    };
    // The selected record is set on each pass, so the null in the last case also clears the one
    // before it.
    for (const auto &c : cases) {
        inputs.type = c.type;
        inputs.selectedRecord = c.record;
        panel.show(inputs);
        EXPECT_TRUE(texts(panel).contains(c.expected)) << qPrintable(c.expected);
    }

    // The screen's own view is shown, and stays the screen's.
    auto content = std::make_unique<QLabel>(u"report"_s);
    // Becomes null if the label is deleted, so it can tell whether the panel destroyed the widget
    // when it moved on to another view.
    const QPointer<QLabel> kept(content.get());
    inputs.type = HistoryPanelType::tripsAndStops;
    inputs.tripsAndStopsContent = content.get();
    panel.show(inputs);
    // Showing the label makes the panel its Qt parent. The unique_ptr still deletes it, and does
    // so before the panel goes because it was declared later; the label then leaves its parent, so
    // it is not deleted twice.
    EXPECT_EQ(content->parentWidget(), &panel);
    inputs.type = HistoryPanelType::assetDetails;
    panel.show(inputs);
    EXPECT_TRUE(kept);
    // The inputs still carry the label here; the panel type alone decides that it is hidden.
    EXPECT_TRUE(content->isHidden());
}

} // namespace
