/*
 * Tests the gauge editor's model without a screen or platform: layout documents are parsed from
 * JSON, edits are applied, and the resulting pins, hidden keys, lists and request bodies are
 * compared. Pins and hidden keys form one shared state in which a key is never in both. Edits are
 * ignored between begin() and finish(), and a newly applied document replaces the edits made so
 * far.
 */
#include "app/gauges/model/gauge_editor_state.h"
#include "tests/app/gauges/gauge_test_support.h"

#include <QJsonArray>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

GaugeLayoutDocument documentOf(const char *json)
{
    return GaugeLayoutDocument::fromJson(jsonObject(json));
}

GaugeValue reading(const QString &key, const QString &label, QJsonValue value)
{
    GaugeValue gauge;
    gauge.key = key;
    gauge.label = label;
    gauge.value = value;
    return gauge;
}

QStringList pinnedKeys(const GaugeEditorState &editor)
{
    QStringList keys;
    for (const GaugePin &pin : editor.order())
        keys.append(pin.key);
    return keys;
}

} // namespace

TEST(GaugeEditorStateTest, PinsShowAndHideKeepTheirRules)
{
    GaugeEditorState editor(
        documentOf(R"({"resolved": {"order": [{"k": "A"}], "hidden": ["B"]}})"));
    // Pinning a hidden key also takes it off the hidden list and puts it last.
    editor.pin(u"B"_s);
    EXPECT_EQ(pinnedKeys(editor), (QStringList {u"A"_s, u"B"_s}));
    EXPECT_TRUE(editor.hidden().isEmpty());
    // A default-hidden key shows only while pinned: ticking pins it,
    // unpinning hides it again without marking it hidden.
    editor.setVisible(u"VIN"_s, true);
    EXPECT_TRUE(editor.isPinned(u"VIN"_s));
    // pin() is a toggle, so this second call unpins.
    editor.pin(u"VIN"_s);
    EXPECT_FALSE(editor.shown(u"VIN"_s));
    EXPECT_FALSE(editor.hidden().contains(u"VIN"_s));
    // Hiding a pinned gauge removes its pin as well, which leaves B alone.
    editor.setVisible(u"A"_s, false);
    EXPECT_EQ(pinnedKeys(editor), (QStringList {u"B"_s}));
    EXPECT_EQ(editor.hidden(), (QStringList {u"A"_s}));
    editor.pin(u"C"_s);
    editor.pin(u"D"_s);
    // The pins are now B, C, D. B is made large and moved from 0 to 2, giving C, D, B; its size
    // has to travel with it.
    editor.setSize(0, GaugeSize::large);
    editor.move(0, 2);
    EXPECT_EQ(pinnedKeys(editor), (QStringList {u"C"_s, u"D"_s, u"B"_s}));
    EXPECT_EQ(editor.order().last().size, GaugeSize::large);
}

TEST(GaugeEditorStateTest, PinLimitHoldsUnderRandomEdits)
{
    GaugeEditorState editor({});
    QStringList keys;
    // The 120 entries hold 90 distinct keys, 80 of the K form and 10 door names that occur four
    // times each. That is more than the limit of 80, and the batches below contain repeats.
    for (int i = 0; i < 120; ++i)
        keys.append(i % 3 == 0 ? u"CAN lock status door %1"_s.arg(i % 10 + 1) : u"K%1"_s.arg(i));
    // The fixed seed makes each run follow the same edits, so a failure can be repeated.
    QRandomGenerator random(41);
    for (int step = 0; step < 5000; ++step) {
        const QString &key = keys.at(int(random.bounded(keys.size())));
        switch (random.bounded(5)) {
        case 0:
            editor.pin(key);
            break;
        case 1:
            editor.setVisible(key, random.bounded(2) == 0);
            break;
        case 2:
            editor.setAllVisible(keys.mid(int(random.bounded(100)), 30), true);
            break;
        case 3:
            // Positions go up to 89 while at most 80 pins exist, so moves from or to places
            // outside the list are part of the test.
            editor.move(int(random.bounded(90)), int(random.bounded(90)));
            break;
        default:
            editor.toggleVisible(key);
        }
        ASSERT_LE(editor.order().size(), GaugeEditorState::kMaxPins);
        QSet<QString> pinned;
        for (const GaugePin &pin : editor.order()) {
            ASSERT_FALSE(pinned.contains(pin.key)) << pin.key.toStdString();
            ASSERT_FALSE(editor.hidden().contains(pin.key)) << pin.key.toStdString();
            pinned.insert(pin.key);
        }
    }
    // The name comes from the current count, so it is new each time: 78 pins would gain "fill78"
    // and "fill79". The loop ends only because each of these pins is accepted.
    while (editor.order().size() < GaugeEditorState::kMaxPins)
        editor.pin(u"fill%1"_s.arg(editor.order().size()));
    editor.pin(u"one more"_s);
    EXPECT_EQ(editor.order().size(), GaugeEditorState::kMaxPins);
    EXPECT_EQ(editor.error(), u"You can pin up to 80 gauges."_s);
    // Toggles the first pin off, which leaves 79 and makes room for the key that was just refused.
    editor.pin(editor.order().first().key);
    editor.pin(u"one more"_s);
    EXPECT_TRUE(editor.isPinned(u"one more"_s));
}

TEST(GaugeEditorStateTest, ListsLabelsAndFilters)
{
    GaugeEditorState editor(
        documentOf(R"({"resolved": {"order": [{"k": "zeta"}], "hidden": ["__fuel__range"]}})"));
    editor.setReadings({reading(u"b"_s, u"Beta"_s, 1), reading(u"a"_s, u"alpha"_s, QJsonValue()),
                        reading(u"Engine RPM"_s, u"Engine RPM"_s, 900)});
    // The keys come from readings, pins and hidden gauges together, sorted by label without regard
    // to case: "Range remaining" puts __fuel__range before zeta.
    EXPECT_EQ(editor.keys(),
              (QStringList {u"a"_s, u"b"_s, u"Engine RPM"_s, u"__fuel__range"_s, u"zeta"_s}));
    EXPECT_EQ(editor.label(u"__fuel__range"_s), u"Range remaining");
    EXPECT_EQ(editor.label(u"zeta"_s), u"zeta");
    const QStringList catalogue = editor.catalogueKeys();
    // Readings with a value lead the catalogue, and "a", which has none, is not among them. A key
    // that is both a reading and a catalogue entry is listed once.
    EXPECT_EQ(catalogue.mid(0, 3), (QStringList {u"b"_s, u"Engine RPM"_s, u"OBD RPM"_s}));
    EXPECT_EQ(catalogue.count(u"Engine RPM"_s), 1);
    EXPECT_EQ(catalogue.last(), u"zeta");
    // Surrounding spaces in the filter do not count.
    editor.setFilterText(u"  RPM "_s);
    EXPECT_EQ(editor.filtered(catalogue).mid(0, 2), (QStringList {u"Engine RPM"_s, u"OBD RPM"_s}));
    editor.setFilterText(u"nothing matches"_s);
    const QStringList none = editor.filtered(editor.keys());
    // An empty selection must change nothing; it must not be taken to mean every gauge.
    editor.setAllVisible(none, false);
    EXPECT_EQ(editor.hidden(), (QStringList {u"__fuel__range"_s}));
}

TEST(GaugeEditorStateTest, SaveBodiesScopesAndResets)
{
    GaugeEditorState editor(documentOf(R"({"resolved": {"order": [{"k": "A"}]},
        "tiers": {"personal_default": {"order": [{"k": "A"}]}},
        "can_write_shared": true, "can_write_client": true})"));
    EXPECT_EQ(editor.offeredScopes().size(), 4);
    // With no edits, the asset scope sends only the version, since it saves the difference from
    // the inherited layout. The user scope below writes its order and hidden list out in full.
    EXPECT_EQ(editor.saveBody(u"7"_s),
              jsonObject(R"({"scope": "user_asset", "asset_id": "7", "layout": {"v": 1}})"));
    editor.setScope(u"user"_s);
    EXPECT_EQ(editor.saveBody(u"7"_s).value(u"layout"),
              jsonObject(R"({"v": 1, "order": [{"k": "A", "s": "sm"}], "hidden": []})"));
    editor.setScope(u"client"_s);
    EXPECT_TRUE(editor.begin());
    // A second begin() is refused while the first is running, and the pin after it has no effect
    // until finish() ends the busy state.
    EXPECT_FALSE(editor.begin());
    editor.pin(u"B"_s);
    EXPECT_FALSE(editor.isPinned(u"B"_s));
    editor.finish(u"Could not reset gauge settings."_s);
    EXPECT_FALSE(editor.busy());
    editor.pin(u"B"_s);
    // The new document no longer allows writing for the client, so the chosen scope falls back to
    // user_asset. The pin on B was not saved and is gone.
    editor.applyDocument(
        documentOf(R"({"resolved": {"order": [{"k": "C"}]}, "can_write_shared": true})"));
    EXPECT_EQ(editor.scope(), u"user_asset");
    EXPECT_EQ(pinnedKeys(editor), (QStringList {u"C"_s}));
    EXPECT_EQ(editor.offeredScopes(),
              (QStringList {u"user_asset"_s, u"user"_s, u"shared_asset"_s}));
    EXPECT_EQ(GaugeEditorState::resetBody(u"user"_s, u"7"_s),
              jsonObject(R"({"scope": "user", "asset_id": "7"})"));
}
