/*
 * Checks the credit links shown under a map and where the row holding them is placed. The first
 * two tests pass a provider, a satellite flag, a camera and hosts into one link builder, then
 * compare labels in order or a finished address. The last test feeds plain rectangles to the
 * placement function, so no widget is needed. No state is shared between the tests.
 */
#include "app/live_map/canvas/map_attribution.h"

#include <gtest/gtest.h>

namespace {

QStringList labelsOf(const QList<MapAttributionLink> &links)
{
    QStringList labels;
    for (const MapAttributionLink &link : links)
        labels.append(link.label);
    return labels;
}

} // namespace

TEST(MapAttributionTest, EachProviderNamesItsSourcesAndMaxarOnlyUnderSatelliteTiles)
{
    const MapAttributionHosts hosts;
    const MapCamera camera {{-25, 134}, 4};
    EXPECT_EQ(labelsOf(MapAttribution::links(QStringLiteral("mapbox"), false, camera, hosts)),
              (QStringList {QStringLiteral("© Mapbox"), QStringLiteral("© OpenStreetMap"),
                            QStringLiteral("Improve this map")}));
    EXPECT_EQ(labelsOf(MapAttribution::links(QStringLiteral("mapbox"), true, camera, hosts)),
              (QStringList {QStringLiteral("© Mapbox"), QStringLiteral("© OpenStreetMap"),
                            QStringLiteral("© Maxar"), QStringLiteral("Improve this map")}));
    EXPECT_EQ(labelsOf(MapAttribution::links(QStringLiteral("apple"), true, camera, hosts)),
              (QStringList {QStringLiteral("Apple Maps"), QStringLiteral("Terms of use")}));
    EXPECT_EQ(MapAttribution::mapboxAbout(hosts),
              QUrl(QStringLiteral("https://www.mapbox.com/about/maps/")));
}

TEST(MapAttributionTest, TheFeedbackPageOpensAtTheCameraInTheShortestNumbers)
{
    MapAttributionHosts hosts;
    hosts.mapboxFeedback = QStringLiteral("feedback.example.test");
    // The camera gives latitude first, but the address puts longitude first, then latitude and
    // zoom.
    const QList<MapAttributionLink> links
        = MapAttribution::links(QStringLiteral("mapbox"), false, {{-27.4698, 153}, 11.25}, hosts);
    EXPECT_EQ(
        links.last().url,
        QUrl(QStringLiteral("https://feedback.example.test/feedback/#/153.0/-27.4698/11.25")));

    // Whole values keep one decimal, so 153 becomes 153.0 in the address. One third needs sixteen
    // digits to read back as the same double.
    const std::pair<double, const char *> numbers[]
        = {{134, "134.0"}, {-25, "-25.0"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}};
    for (const auto &[value, text] : numbers)
        EXPECT_EQ(MapAttribution::shortestNumber(value), QString::fromLatin1(text)) << value;
}

TEST(MapAttributionTest, TheRowMovesPastEveryPanelThatWouldCoverIt)
{
    // The row covers x 44 to 180 and y 748 to 796. The sidebar ends at y 752, so a 4 pixel overlap
    // is enough to push the row aside.
    const QRectF row(44, 748, 136, 48);
    const QRectF sidebar(12, 60, 360, 692);
    const QRectF legend(400, 522, 300, 230);
    const QRectF details(900, 60, 360, 692);
    struct Case
    {
        QList<QRectF> panels;
        double left;
    };
    const QList<Case> cases {
        {{}, 44},
        // Beside the docked sidebar, as far from it as before.
        {{sidebar}, 372 + 56},
        // A sidebar moved right or up leaves the corner free.
        {{sidebar.translated(300, 0)}, 44},
        {{sidebar.adjusted(0, 0, 0, -40)}, 44},
        // A wider sidebar, then the legend beside it: past both.
        {{sidebar.adjusted(0, 0, 100, 0)}, 472 + 56},
        {{legend, sidebar}, 700 + 56},
        // Panels elsewhere on the bottom edge do not matter.
        {{details}, 44},
        // Between the panels where it fits; where it fits nowhere, it stays
        // below them.
        {{sidebar, details, legend.translated(300, 0)}, 372 + 56},
        {{sidebar, legend, details.translated(-30, 0)}, 44},
    };
    // In the last case the row would span 756 to 892 past the legend and hit the details at 870.
    // Past those it would end at 1422, beyond the 1268 passed in, so it stays at 44.
    for (const Case &c : cases)
        EXPECT_EQ(mapAttributionLeft(row, c.panels, 56, 1268), c.left) << c.panels.size();
}
