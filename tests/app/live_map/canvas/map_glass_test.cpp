#include "app/fleet_panel/fleet_status_blink.h"
#include "app/fleet_panel/fleet_status_dot.h"
#include "app/map_engines/glass/map_glass_sheet.h"
#include "app/map_engines/glass/map_glass_surface.h"
#include "app/map_engines/glass/map_glass_theme.h"
#include "app/widgets/cv.h"
#include "tests/app/support/desktop_accessibility_stand_in.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Brightness of the host's pixel at `point`, as the screen would show it.
int greyAt(QWidget &host, QPoint point)
{
    // Untouched white gives 255, so any lower value over the white host means that something was
    // painted there.
    return qGray(host.grab().toImage().pixel(point));
}

} // namespace

TEST(MapGlassTest, PlainSurfaceIsItsChildAlone)
{
    // The label is made without a parent. The surface adopts it and deletes it with itself, so the
    // test must not.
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
    // The fallback is a layer of its own, and letting mouse events through keeps it from
    // swallowing clicks meant for the content.
    EXPECT_TRUE(fallback->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(surface.style().backdropBlurSigma, 16);
    // The surface already exists when the setting changes and has to follow it. The fill's alpha
    // becomes FF, the border gets stronger, and the blur drops to 0 because nothing shows through
    // any more.
    setMapGlassPlatformSettings({.highContrast = true});
    EXPECT_TRUE(surface.opaque());
    EXPECT_EQ(surface.style().fill.rgba(), 0xFF242930u);
    EXPECT_EQ(surface.style().border.rgba(), 0x99FFFFFFu);
    EXPECT_EQ(surface.style().borderWidth, 1.5);
    EXPECT_EQ(surface.style().backdropBlurSigma, 0);
    // Putting the defaults back matters beyond this test, as the settings outlive the surface. It
    // also gives the shadow values below their normal look.
    setMapGlassPlatformSettings({});
    MapGlassSurface capsule(nullptr, {.radius = 24, .capsule = true});
    EXPECT_EQ(capsule.style().shadow.blurRadius, 20);
    EXPECT_EQ(capsule.style().shadow.offset, QPointF(0, 6));
    EXPECT_EQ(surface.style().shadow.blurRadius, 14);
}

TEST(MapGlassTest, TheDesktopsHighContrastMakesTheGlassOpaqueUntilItGoes)
{
    // The engine is held by pointer so that it can be destroyed halfway, while the surface is
    // still alive.
    auto engine = std::make_unique<UiEngine>();
    auto *desktop = new DesktopAccessibilityStandIn;
    engine->registerPlugin(desktop);
    QWidget host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    host.resize(300, 200);
    auto *surface = new MapGlassSurface(new QWidget, {.radius = 16, .dark = true}, &host);
    surface->setGeometry(50, 50, 200, 100);
    host.show();
    // The centre of the surface, which covers x 50 to 250 and y 50 to 150 of the host.
    const QPoint middle(150, 100);
    EXPECT_FALSE(surface->opaque());
    EXPECT_NE(host.grab().toImage().pixel(middle), 0xFF242930u) << "translucent over white";
    saveScreenshot(&host, u"map-glass-translucent"_s);

    QSignalSpy repaints(&MapGlassPlatform::instance(), &MapGlassPlatform::changed);
    desktop->setHighContrast(true);
    // One change of setting gives one signal, so panels are not told to repaint twice.
    EXPECT_EQ(repaints.size(), 1);
    EXPECT_TRUE(surface->opaque());
    EXPECT_EQ(host.grab().toImage().pixel(middle), 0xFF242930u);
    saveScreenshot(&host, u"map-glass-high-contrast"_s);
    // A surface made afterwards starts opaque too.
    MapGlassSurface later(nullptr, {.radius = 16});
    EXPECT_TRUE(later.opaque());

    // High contrast goes off as reduced motion comes on, so the panel is now opaque for the second
    // reason alone.
    desktop->setHighContrast(false);
    desktop->setReducedMotion(true);
    EXPECT_TRUE(surface->opaque()) << "reduced motion asks for still, solid panels too";
    // Reduced motion is still on when the engine goes. The return to translucent can therefore
    // come only from losing the service, not from a setting being cleared.
    engine.reset();
    EXPECT_FALSE(surface->opaque()) << "without the desktop's service, the defaults";
}

TEST(MapGlassTest, TheShadowFallsOutsideThePanelWhateverHoldsIt)
{
    QWidget host;
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    host.resize(400, 300);
    // A holder exactly the panel's size, as the floating toolbar is.
    auto *holder = new QWidget(&host);
    holder->setGeometry(50, 50, 200, 100);
    auto *layout = new QVBoxLayout(holder);
    // Without margins the holder has no room for a shadow inside its own rectangle, so whatever
    // shows beyond it must have been painted outside the holder.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MapGlassSurface(new QWidget, {.radius = 16, .dark = true}));
    host.show();
    QApplication::processEvents();
    // The panel ends at y 150 and x 250, so both points lie 6 pixels outside it.
    EXPECT_LT(greyAt(host, {150, 156}), 245) << "below the panel's edge";
    EXPECT_LT(greyAt(host, {256, 100}), 250) << "beside it";
    EXPECT_EQ(greyAt(host, {150, 250}), 255) << "far from it";
    EXPECT_EQ(greyAt(host, {10, 10}), 255);

    // The holder now covers y 150 to 250, which puts the next point 6 pixels below its new edge.
    holder->move(150, 150);
    QApplication::processEvents();
    EXPECT_LT(greyAt(host, {250, 256}), 245) << "it follows the panel";
    EXPECT_EQ(greyAt(host, {150, 40}), 255) << "and leaves its old place";
    // The holder is hidden, not the surface, so the shadow has to notice that a parent went away.
    holder->hide();
    EXPECT_EQ(greyAt(host, {250, 256}), 255) << "and hides with it";
}

TEST(MapGlassTest, ReducedMotionStopsTheStatusDotsBlink)
{
    UiEngine engine;
    auto *desktop = new DesktopAccessibilityStandIn;
    engine.registerPlugin(desktop);
    QWidget owner;
    // The dot is never handed the blink. The two share nothing here but their owner widget.
    auto *blink = new FleetStatusBlink(&owner);
    auto *dot = new FleetStatusDot(u"red_flashing"_s, 12, &owner);
    owner.show();
    // Taken while the phase is still on, this is the full colour that later checks compare with.
    const QColor lit = dot->colour();
    QSignalSpy changes(blink, &FleetStatusBlink::changed);
    blink->setOn(false);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_NE(dot->colour(), lit);

    // The setting arrives while the phase is off. The blink then reports on, so the dot does not
    // stay frozen in its faded state.
    desktop->setReducedMotion(true);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_TRUE(changes.last().first().toBool());
    EXPECT_EQ(dot->colour(), lit);
    // The phase is still recorded although no signal is sent. It ends as off, which is why lifting
    // the setting below sends a third change and fades the dot again.
    blink->setOn(true);
    blink->setOn(false);
    EXPECT_EQ(changes.size(), 2) << "the phase no longer shows";
    EXPECT_EQ(dot->colour(), lit);

    desktop->setReducedMotion(false);
    EXPECT_EQ(changes.size(), 3);
    EXPECT_NE(dot->colour(), lit);
}

TEST(MapGlassTest, GlassThemeScopesTheContent)
{
    auto *label = new QLabel(u"x"_s);
    MapGlassTheme theme(label);
    EXPECT_EQ(CV::of(label), CVTheme::glass);
    // Glass can be drawn inside the theme, but blur is off for its content.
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
    // The flag is a dynamic property on the scroll area's parent, not on the scroll area itself.
    QWidget *column = body->findChild<QScrollArea *>()->parentWidget();
    EXPECT_FALSE(column->property("overflowing").toBool());
    // Three rows and the action do not fit into 80 pixels. The events have to run first, because
    // the scroll range is settled during layout.
    body->resize(400, 80);
    QApplication::processEvents();
    EXPECT_TRUE(column->property("overflowing").toBool());
    EXPECT_NE(body->findChild<QWidget *>(u"map-glass-sheet-actions"_s), nullptr);
    delete body;

    // An empty builder for the actions leaves out their whole row instead of adding an empty one.
    QWidget *bare
        = makeMapGlassSheetBody([](QWidget *parent) { return new QLabel(u"x"_s, parent); }, {});
    EXPECT_EQ(bare->findChild<QWidget *>(u"map-glass-sheet-actions"_s), nullptr);
    delete bare;
}
