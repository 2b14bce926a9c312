/*
 * Pins the values that the map controls are drawn with: glass colours, borders and shadows,
 * control sizes per density, and the menu surface per theme. Tables of cases go through the pure
 * lookups, while the widget tests attach a scope to a parent and read it back through a child or
 * the parent itself. One test paints into an image and samples pixels, so it checks the drawing as
 * well as the numbers. No event loop is needed, since the results are read directly after each
 * call.
 */
#include "app/map_engines/map_glass_style.h"
#include "app/map_engines/native_map_metrics.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QWidget>

using namespace Qt::StringLiterals;

TEST(MapGlassStyleTest, OpaqueAndTranslucentLooks)
{
    struct Case
    {
        bool dark;
        bool opaque;
        QRgb fill;
        QRgb border;
        qreal borderWidth;
        // Empty for the opaque looks, which use the plain fill and have no backdrop blur.
        std::optional<std::pair<QRgb, QRgb>> gradient;
        qreal blur;
    };
    const Case cases[] = {
        {true, true, 0xFF242930, 0x99FFFFFF, 1.5, std::nullopt, 0},
        {false, true, 0xFFF5F7FA, 0x470F172A, 1.5, std::nullopt, 0},
        {true, false, 0xB81D2229, 0x40FFFFFF, 0.85, std::pair {0xBD343C46u, 0xB51D232Bu}, 16},
        {false, false, 0xD9FFFFFF, 0xB8FFFFFF, 0.85, std::pair {0xE0FFFFFFu, 0xC7EEF3F8u}, 16},
    };
    for (const Case &c : cases) {
        const MapGlassStyle style = MapGlassStyle::resolve(22, c.dark, false, c.opaque);
        // Appended to each expectation, since a failure inside the loop would otherwise not tell
        // which row it belongs to.
        const std::string name
            = std::string(c.dark ? "dark, " : "light, ") + (c.opaque ? "opaque" : "translucent");
        EXPECT_EQ(style.fill.rgba(), c.fill) << name;
        EXPECT_EQ(style.border.rgba(), c.border) << name;
        EXPECT_EQ(style.borderWidth, c.borderWidth) << name;
        EXPECT_EQ(style.backdropBlurSigma, c.blur) << name;
        // An ASSERT, because the lines below dereference the style's gradient whenever the case
        // has one.
        ASSERT_EQ(style.gradient.has_value(), c.gradient.has_value()) << name;
        if (c.gradient) {
            EXPECT_EQ(style.gradient->begin.rgba(), c.gradient->first) << name;
            EXPECT_EQ(style.gradient->end.rgba(), c.gradient->second) << name;
        }
        EXPECT_EQ(style.shadow.colour.rgba(), c.dark ? 0x40000000u : 0x26000000u) << name;
    }
    // This call and the next differ only in the third argument, so that alone moves the shadow
    // from offset 5 and blur 14 to offset 6 and blur 20.
    const MapGlassStyle capsule = MapGlassStyle::resolve(30, true, true, false);
    EXPECT_EQ(capsule.shadow.offset, QPointF(0, 6));
    EXPECT_EQ(capsule.shadow.blurRadius, 20);
    const MapGlassStyle panel = MapGlassStyle::resolve(30, true, false, false);
    EXPECT_EQ(panel.shadow.offset, QPointF(0, 5));
    EXPECT_EQ(panel.shadow.blurRadius, 14);

    // Walks pointers to members and starts from a fresh object each round, so exactly one setting
    // is on: any one of the five is enough to make the glass opaque.
    for (auto setting :
         {&MapGlassAccessibility::reduceTransparency, &MapGlassAccessibility::increaseContrast,
          &MapGlassAccessibility::highContrast, &MapGlassAccessibility::accessibleNavigation,
          &MapGlassAccessibility::disableAnimations}) {
        MapGlassAccessibility accessibility;
        EXPECT_FALSE(accessibility.opaque());
        accessibility.*setting = true;
        EXPECT_TRUE(accessibility.opaque());
    }
}

TEST(MapGlassStyleTest, PaintsTheGradientInsideTheBorder)
{
    // Black everywhere, so light found in the middle must have been painted. The rectangle covers
    // x 20 to 180 and y 20 to 80, with (100, 50) at its centre.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    MapGlassStyle::resolve(12, false, false, false).paint(painter, QRectF(20, 20, 160, 60));
    // Drawing has to be finished before the pixels are read.
    painter.end();
    // Light glass over black: the middle is the light gradient, the far
    // corner outside the rounding and the shadow stays black.
    EXPECT_GT(qGray(image.pixel(100, 50)), 200);
    EXPECT_EQ(image.pixel(1, 1), QColor(Qt::black).rgb());
}

TEST(NativeMapMetricsTest, SizesFollowDensityAndTouch)
{
    using D = NativeMapDensity;
    // Touch raises the extent to 48 at both densities but leaves spacing and padding as the
    // density sets them.
    const std::tuple<D, bool, int, int, QMargins> cases[] = {
        {D::compact, false, 36, 8, {12, 0, 12, 0}},
        {D::comfortable, false, 44, 12, {16, 0, 16, 0}},
        {D::compact, true, 48, 8, {12, 0, 12, 0}},
        {D::comfortable, true, 48, 12, {16, 0, 16, 0}},
    };
    for (const auto &[density, touch, extent, spacing, padding] : cases) {
        const NativeMapMetrics metrics(density, touch);
        EXPECT_EQ(metrics.controlExtent(), extent);
        EXPECT_EQ(metrics.spacing(), spacing);
        EXPECT_EQ(metrics.menuPadding(), padding);
    }
    QToolButton button;
    NativeMapMetrics(D::comfortable, false).applyIconButtonStyle(&button);
    // Equal minimum and maximum sizes fix the button at 44 by 44, whatever a layout would give it.
    EXPECT_EQ(button.minimumSize(), QSize(44, 44));
    EXPECT_EQ(button.maximumSize(), QSize(44, 44));

    EXPECT_EQ(nativeMapDensityFromName(u"comfortable"_s), D::comfortable);
    // Names match by exact case. Anything else, like no name at all, falls back to compact.
    EXPECT_EQ(nativeMapDensityFromName(u"Comfortable"_s), D::compact);
    EXPECT_EQ(nativeMapDensityFromName(std::nullopt), D::compact);
    EXPECT_EQ(nativeMapDensityName(D::comfortable), u"comfortable"_s);
}

TEST(NativeMapMetricsTest, ScopeDensityAndChanges)
{
    QWidget host;
    auto *child = new QWidget(&host);
    // Without a scope on the widget or its parent, the density is compact.
    EXPECT_EQ(NativeMapDensityScope::of(child), NativeMapDensity::compact);

    NativeMapDensityScope *scope
        = NativeMapDensityScope::attach(&host, NativeMapDensity::comfortable);
    int changes = 0;
    QObject::connect(scope, &NativeMapDensityScope::changed, [&changes] { ++changes; });
    // The scope sits on the parent, so the lookup has to climb from the child to find it.
    EXPECT_EQ(NativeMapDensityScope::of(child), NativeMapDensity::comfortable);
    EXPECT_EQ(NativeMapMetrics::of(child, false).controlExtent(), 44);
    // Setting the density already in force must not emit `changed`, or listeners would lay out
    // again for nothing.
    scope->setDensity(NativeMapDensity::comfortable);
    EXPECT_EQ(changes, 0);
    scope->setDensity(NativeMapDensity::compact);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(NativeMapDensityScope::of(child), NativeMapDensity::compact);
}

TEST(NativeMapMetricsTest, MenuSurfaceIsLightOnlyInTheLightTheme)
{
    const std::pair<CVTheme, QRgb> cases[] = {
        {CVTheme::light, 0xFFF4F6F8},
        {CVTheme::dark, 0xFF2C2C2C},
        {CVTheme::glass, 0xFF2C2C2C},
    };
    for (const auto &[theme, colour] : cases) {
        // A new host per case, so no scope from the previous theme is left on it.
        QWidget host;
        CVThemeScope::attach(&host, {theme, theme == CVTheme::glass});
        EXPECT_EQ(NativeMapMetrics::menuSurface(&host).rgba(), colour)
            << cvThemeName(theme).toStdString();
    }
}
