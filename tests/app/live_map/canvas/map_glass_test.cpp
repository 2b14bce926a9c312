#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/widgets/cv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEST(MapGlassTest, PlainSurfaceIsItsChildAlone)
{
    auto *label = new QLabel(u"Fleet"_s);
    MapGlassSurface surface(label, {.radius = 16, .plain = true});
    EXPECT_EQ(surface.findChild<QWidget *>(u"map-glass-fallback"_s), nullptr);
    EXPECT_EQ(label->parentWidget(), &surface);
}

TEST(MapGlassTest, AccessibilitySettingsMakeTheGlassOpaque)
{
    MapGlassSurface surface(new QLabel(u"Fleet"_s), {.radius = 16, .dark = true});
    const QWidget *fallback = surface.findChild<QWidget *>(u"map-glass-fallback"_s);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(surface.style().backdropBlurSigma, 16);
    setMapGlassPlatformSettings({.highContrast = true});
    EXPECT_TRUE(surface.opaque());
    EXPECT_EQ(surface.style().fill.rgba(), 0xFF242930u);
    EXPECT_EQ(surface.style().border.rgba(), 0x99FFFFFFu);
    EXPECT_EQ(surface.style().borderWidth, 1.5);
    EXPECT_EQ(surface.style().backdropBlurSigma, 0);
    setMapGlassPlatformSettings({});
    MapGlassSurface capsule(nullptr, {.radius = 24, .capsule = true});
    EXPECT_EQ(capsule.style().shadow.blurRadius, 20);
    EXPECT_EQ(capsule.style().shadow.offset, QPointF(0, 6));
    EXPECT_EQ(surface.style().shadow.blurRadius, 14);
}

TEST(MapGlassTest, GlassThemeScopesTheContent)
{
    auto *label = new QLabel(u"x"_s);
    MapGlassTheme theme(label);
    EXPECT_EQ(CV::of(label), CVTheme::glass);
    EXPECT_TRUE(CV::glassIsRenderable(label));
    EXPECT_FALSE(CV::glassBlurEnabled(label));
}

TEST(MapGlassTest, SheetLineShowsOnlyWhileTheContentOverflows)
{
    QWidget *body = makeMapGlassSheetBody(
        [](QWidget *parent) {
            auto *content = new QWidget(parent);
            auto *column = new QVBoxLayout(content);
            for (int i = 0; i < 3; ++i)
                column->addWidget(new QLabel(u"Row %1"_s.arg(i), content));
            return content;
        },
        [](QWidget *parent) { return new QLabel(u"Done"_s, parent); });
    body->resize(400, 600);
    body->show();
    QWidget *column = body->findChild<QScrollArea *>()->parentWidget();
    EXPECT_FALSE(column->property("overflowing").toBool());
    body->resize(400, 80);
    QApplication::processEvents();
    EXPECT_TRUE(column->property("overflowing").toBool());
    EXPECT_NE(body->findChild<QWidget *>(u"map-glass-sheet-actions"_s), nullptr);
    delete body;

    QWidget *bare
        = makeMapGlassSheetBody([](QWidget *parent) { return new QLabel(u"x"_s, parent); }, {});
    EXPECT_EQ(bare->findChild<QWidget *>(u"map-glass-sheet-actions"_s), nullptr);
    delete bare;
}
