/*
 * Follows an app's group from its label to its colours: groupedApps gathers a catalogue's apps
 * into groups, resolveGroupKey gives a group its key, and PackageAccent::forKey turns such a key
 * and the theme into two colours. Page icons are checked beside them, from a string of icon
 * classes to a glyph name. Apart from the grouping test, the tests are tables of inputs and
 * results, and a failure prints the input concerned.
 */
#include "app/navigation/navigation_catalog.h"
#include "app/navigation/package_accent.h"
#include "app/navigation/package_group.h"
#include "app/navigation/page_icon.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The id also makes the name and the address; fields that are not named here keep their defaults,
// as grouping is tested through the label and the key.
NavigationApp groupedApp(const QString &id, std::optional<QString> group,
                         std::optional<QString> groupKey = std::nullopt)
{
    return NavigationApp {.id = id,
                          .name = id,
                          .url = QUrl(u"https://fleet.example/%1/"_s.arg(id)),
                          .group = std::move(group),
                          .groupKey = std::move(groupKey)};
}

QStringList idsOf(const PackageGroup &group)
{
    QStringList ids;
    for (const NavigationApp &app : group.apps)
        ids.append(app.id);
    return ids;
}

} // namespace

TEST(PackageGroupTest, AppsGroupByTheirExactLabelInOrderOfFirstAppearance)
{
    // Apps of one group are kept apart on purpose of the order: "trips" must find its way back to
    // "Fleet" past "home" and "tags", and "help" must join "home". "crm" has no key, so its group
    // takes the one from "jobs", with the spaces trimmed and the spelling normalised to
    // customer_hub.
    const NavigationCatalog catalog(
        {groupedApp(u"map"_s, u"Fleet"_s), groupedApp(u"home"_s, std::nullopt),
         groupedApp(u"tags"_s, u"fleet"_s), groupedApp(u"trips"_s, u"Fleet"_s),
         groupedApp(u"help"_s, std::nullopt), groupedApp(u"crm"_s, u"Sales"_s),
         groupedApp(u"jobs"_s, u"Sales"_s, u" Customerhub "_s)},
        {}, std::nullopt, true, {});

    const QList<PackageGroup> groups = groupedApps(catalog);

    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups.at(0).id, u"group:Fleet"_s);
    EXPECT_EQ(groups.at(0).label, u"Fleet"_s);
    EXPECT_EQ(groups.at(0).key, u"telematics"_s);
    EXPECT_EQ(idsOf(groups.at(0)), (QStringList {u"map"_s, u"trips"_s}));
    EXPECT_EQ(groups.at(1).id, u"ungrouped:0"_s);
    EXPECT_EQ(groups.at(1).label, std::nullopt);
    EXPECT_EQ(groups.at(1).key, u"default"_s);
    EXPECT_EQ(idsOf(groups.at(1)), (QStringList {u"home"_s, u"help"_s}));
    EXPECT_EQ(groups.at(2).id, u"group:fleet"_s);
    // "Fleet" and "fleet" are two groups with different ids, yet both resolve to one key, so a key
    // does not identify a group.
    EXPECT_EQ(groups.at(2).key, u"telematics"_s);
    // The first app with a key decides, whatever the label says.
    EXPECT_EQ(groups.at(3).key, u"customer_hub"_s);
    EXPECT_TRUE(groupedApps(NavigationCatalog({}, {}, std::nullopt, true, {})).isEmpty());
}

TEST(PackageGroupTest, KeysComeFromThePlatformKeyElseFromTheLabel)
{
    struct Case
    {
        std::optional<QString> groupKey;
        std::optional<QString> label;
        QString key;
    };
    // A platform key wins over the label, as " Fuel_Tax " does over "Fleet", but one of blanks
    // alone counts as absent. "Hub scheduling" gives customer_hub although it also holds the word
    // scheduling, so the order in which words are tried matters. "Quilt" falls to default:
    // starting like "Quil Mark" is not enough.
    const Case cases[] = {
        {u"QuilMark"_s, u"Fleet"_s, u"quil_mark"_s},
        {u"customerhub"_s, std::nullopt, u"customer_hub"_s},
        {u" Fuel_Tax "_s, u"Fleet"_s, u"fuel_tax"_s},
        {u"  "_s, u"Fleet tracking"_s, u"telematics"_s},
        {std::nullopt, u"Safety & Compliance"_s, u"quil_mark"_s},
        {std::nullopt, u"Quil Mark"_s, u"quil_mark"_s},
        {std::nullopt, u"Pre-start checks"_s, u"quil_mark"_s},
        {std::nullopt, u"Admin tools"_s, u"corvessen_admin"_s},
        {std::nullopt, u"Favourite reports"_s, u"favourites"_s},
        {std::nullopt, u"Hub scheduling"_s, u"customer_hub"_s},
        {std::nullopt, u"Dispatch"_s, u"scheduling"_s},
        {std::nullopt, u"Drivers"_s, u"workforce"_s},
        {std::nullopt, u"Quilt"_s, u"default"_s},
        {std::nullopt, u"   "_s, u"default"_s},
        {std::nullopt, std::nullopt, u"default"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resolveGroupKey(c.groupKey, c.label), c.key)
            << c.label.value_or(u"-"_s).toStdString();
}

TEST(PackageGroupTest, AccentsFollowTheKeyAndTheTheme)
{
    struct Case
    {
        QString key;
        bool dark;
        QRgb foreground;
        QRgb tint;
    };
    // Colours are written as alpha, red, green, blue. The tint repeats the foreground's colour at
    // a low alpha: 0x1A is 26 of 255, about a tenth. Keys match by exact case, so "Telematics"
    // gets the same grey as corvessen_admin instead of the blue of "telematics"; forKey needs the
    // key in the form resolveGroupKey returns.
    const Case cases[] = {
        {u"favourites"_s, false, 0xFFD97706, 0x1FD97706},
        {u"quil_mark"_s, true, 0xFFFBBF24, 0x29FBBF24},
        {u"telematics"_s, false, 0xFF2563EB, 0x1A2563EB},
        {u"workforce"_s, true, 0xFF5EEAD4, 0x265EEAD4},
        {u"customer_hub"_s, true, 0xFFC4B5FD, 0x29C4B5FD},
        {u"scheduling"_s, false, 0xFFDB2777, 0x1ADB2777},
        {u"corvessen_admin"_s, false, 0xFF64748B, 0x1A64748B},
        {u"fuel_tax"_s, true, 0xFFCBD5E1, 0x24CBD5E1},
        {u"Telematics"_s, false, 0xFF64748B, 0x1A64748B},
    };
    for (const Case &c : cases) {
        const PackageAccent accent = PackageAccent::forKey(c.key, c.dark);
        EXPECT_EQ(accent.foreground.rgba(), c.foreground) << c.key.toStdString();
        EXPECT_EQ(accent.tint.rgba(), c.tint) << c.key.toStdString();
    }
}

TEST(PageIconTest, TheFirstMatchingRowGivesTheGlyph)
{
    // Order decides between overlapping names: "fa-map-marker-alt" also contains "fa-map", so the
    // marker has to be tried before the map. Case is ignored, and classes that match nothing, or
    // an empty string, give "apps".
    const std::pair<QString, QString> cases[] = {
        {u"fa-solid fa-map-marker-alt"_s, u"place"_s},
        {u"fa-solid fa-map"_s, u"map"_s},
        {u"fa-id-card"_s, u"people_outline"_s},
        {u"fa-bookmark"_s, u"star_outline"_s},
        {u"fa-regular fa-star"_s, u"star_outline"_s},
        {u"FA-TRUCK"_s, u"local_shipping"_s},
        {u"fa-solid fa-gas-pump"_s, u"local_gas_station"_s},
        {u"fa-clock-rotate-left fa-history"_s, u"history"_s},
        {u"fa-calendar-days"_s, u"calendar_month"_s},
        {u"fa-th-large"_s, u"grid_view"_s},
        {u"fa-file-invoice"_s, u"receipt_long"_s},
        {u"fa-gauge-high"_s, u"speed"_s},
        {u"fa-solid fa-circle"_s, u"apps"_s},
        {QString(), u"apps"_s},
    };
    for (const auto &[classes, glyph] : cases)
        EXPECT_EQ(pageIcon(classes), glyph) << classes.toStdString();
}
