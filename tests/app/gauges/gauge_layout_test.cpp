/*
 * Checks how a gauge layout is read from JSON, written back and reduced to a delta against another
 * layout. Layouts are built from JSON text and mostly flattened to one line of text, so a table of
 * inputs can be compared with plain strings. A document bundles a resolved layout, write rights
 * and tiers, and its baseline is picked from those tiers.
 */
#include "app/gauges/model/gauge_layout.h"
#include "tests/app/gauges/gauge_test_support.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// An empty layout still gives the separator, so it reads " | ". Pins come before it as key:size,
// hidden keys after it.
QString pins(const GaugeLayout &layout)
{
    QStringList texts;
    for (const GaugePin &pin : layout.order())
        texts.append(pin.key + u':' + gaugeSizeCode(pin.size));
    return texts.join(u", ") + u" | "_s + layout.hidden().join(u", ");
}

GaugeLayout layoutOf(const char *json)
{
    return GaugeLayout::fromJson(jsonObject(json));
}

} // namespace

TEST(GaugeLayoutTest, ReadsCanonicalFirstPinsAndSkipsMalformedElements)
{
    // "Engine Speed" canonicalises to "Engine RPM", so the second pin is a duplicate and the first
    // one's lg stays. Sizes that are not known lower-case codes ("LG", 2, none) fall back to sm.
    // Elements without a key, or that are not objects, are dropped. A key both pinned and hidden
    // stays pinned only, and repeated hidden keys collapse to one.
    const std::pair<const char *, const char *> cases[] = {
        {R"({"order": [{"k": "Engine Speed", "s": "lg"}, {"k": "Engine RPM", "s": "sm"}]})",
         "Engine RPM:lg | "},
        {R"({"order": [{"k": "A", "s": "LG"}, {"k": "B", "s": 2}, {"k": "C"}, {"s": "md"}, 7]})",
         "A:sm, B:sm, C:sm | "},
        {R"({"order": [{"k": "Fuel Level"}], "hidden": ["Fuel Level", "VIN", "VIN", 5]})",
         "Fuel Level:sm | VIN"},
        {R"({"v": 1})", " | "},
    };
    for (const auto &[json, text] : cases)
        EXPECT_EQ(pins(layoutOf(json)), QString::fromUtf8(text)) << json;
    // A value that is no object reads as an empty layout, while an object whose order or hidden
    // has the wrong type throws.
    EXPECT_EQ(pins(GaugeLayout::fromJson(u"text"_s)), u" | ");
    EXPECT_THROW(layoutOf(R"({"order": {}})"), GaugeLayoutFormatException);
    EXPECT_THROW(layoutOf(R"({"hidden": "VIN"})"), GaugeLayoutFormatException);
    const GaugeLayout layout = layoutOf(R"({"order": [{"k": "A", "s": "md"}], "hidden": ["B"]})");
    // Writing a layout out and reading it back must give an equal one.
    EXPECT_EQ(GaugeLayout::fromJson(layout.toJson()), layout);
}

TEST(GaugeLayoutTest, DocumentsAndTheirBaseline)
{
    // The number 1 does not count as true for a write right, yet a numeric client name is turned
    // into text. With the personal tier null, the shared_asset layout (X) is expected as the
    // baseline ahead of client_default (Y).
    const GaugeLayoutDocument document = GaugeLayoutDocument::fromJson(jsonObject(R"({
        "resolved": null, "can_write_shared": true, "can_write_client": 1, "client_name": 12,
        "tiers": {"personal_default": null, "shared_asset": {"order": [{"k": "X"}]},
                  "client_default": {"order": [{"k": "Y"}]}}})"));
    EXPECT_TRUE(document.resolved.order().isEmpty());
    EXPECT_TRUE(document.canWriteShared);
    EXPECT_FALSE(document.canWriteClient);
    EXPECT_EQ(document.clientName, u"12"_s);
    EXPECT_EQ(pins(document.assetBaseline()), u"X:sm | ");
    EXPECT_EQ(pins(GaugeLayoutDocument::fromJson({}).assetBaseline()), u" | ");
    EXPECT_THROW(GaugeLayoutDocument::fromJson(jsonObject(R"({"resolved": "x"})")),
                 GaugeLayoutFormatException);
    EXPECT_THROW(GaugeLayoutDocument::fromJson(jsonObject(R"({"tiers": []})")),
                 GaugeLayoutFormatException);
}

TEST(GaugeLayoutTest, DeltaNamesOnlyWhatChanged)
{
    // B names no size and so reads as sm, which is why the expected deltas spell out "s": "sm" for
    // it.
    const GaugeLayout base
        = layoutOf(R"({"order": [{"k": "A", "s": "md"}, {"k": "B"}], "hidden": ["H1", "H2"]})");
    struct Case
    {
        const char *name;
        const char *layout;
        const char *delta;
    };
    // Any change of pins or their order repeats the whole order. "size" lists just pins whose size
    // differs from the base or that are new, so C appears there although it is small. Removing B
    // shows only as a shorter order, and an unchanged layout leaves nothing but "v".
    const Case cases[] = {
        {"same", R"({"order": [{"k": "A", "s": "md"}, {"k": "B"}], "hidden": ["H1", "H2"]})",
         R"({"v": 1})"},
        {"reordered", R"({"order": [{"k": "B"}, {"k": "A", "s": "md"}], "hidden": ["H1", "H2"]})",
         R"({"v": 1, "order": [{"k": "B", "s": "sm"}, {"k": "A", "s": "md"}]})"},
        {"new small pin, resized, hidden changed",
         R"({"order": [{"k": "A", "s": "lg"}, {"k": "B"}, {"k": "C"}], "hidden": ["H2", "H3"]})",
         R"({"v": 1, "order": [{"k": "A", "s": "lg"}, {"k": "B", "s": "sm"}, {"k": "C", "s": "sm"}],
             "size": {"A": "lg", "C": "sm"}, "hide_add": ["H3"], "hide_remove": ["H1"]})"},
        {"unpinned", R"({"order": [{"k": "A", "s": "md"}], "hidden": ["H1", "H2"]})",
         R"({"v": 1, "order": [{"k": "A", "s": "md"}]})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(layoutOf(c.layout).deltaFrom(base), jsonObject(c.delta)) << c.name;
}
