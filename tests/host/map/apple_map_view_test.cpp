#include "host/apple_map/apple_map_container_view.h"
#include "host/apple_map/apple_map_view_factory.h"
#include "host/apple_map/apple_map_viewport.h"
#include "host/apple_map/basemap_settings.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/platform_view.h"
#include "toolkit/engine/platform_view_registry.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/map/tile_map_widget.h"

#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QVariantMap viewport(QVariantMap changes = {})
{
    QVariantMap map {{"latitude", -27.4698},
                     {"longitude", 153.0251},
                     {"zoom", 11.5},
                     {"width", 600.0},
                     {"height", 400.0},
                     {"satellite", false},
                     {"darkMode", false},
                     {"attributionBottomInset", 8.0},
                     {"attributionHorizontalInset", 0.0},
                     {"attributionLeftInset", 0.0}};
    for (auto change = changes.cbegin(); change != changes.cend(); ++change) {
        if (change.value().isValid())
            map.insert(change.key(), change.value());
        else
            map.remove(change.key());
    }
    return map;
}

AppleMapContainerView *containerOf(const PlatformView &view)
{
    return qobject_cast<AppleMapContainerView *>(view.hostedWidget());
}

void expectNear(const QPointF &actual, const QPointF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-6);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-6);
}

} // namespace

class AppleMapViewTest : public DemoPlatformTest
{
protected:
    AppleMapViewTest()
        : factory(
            engine,
            BasemapSettings::resolve(QStringLiteral("{demo_origin}/tiles/{style}/{z}/{x}/{y}.png"),
                                     QStringLiteral("Demo map tiles"), demo().origin().toString()))
    {
        screen.resize(900, 600);
        screen.show();
    }

    // The library's side: a platform view of the type, on screen.
    std::unique_ptr<PlatformView> createView(const QVariant &arguments, QSize size = {600, 400})
    {
        auto view
            = std::make_unique<PlatformView>(AppleMapViewFactory::kViewType, arguments, &screen);
        view->resize(size);
        view->show();
        return view;
    }

    // What a call answered: empty for null, else the error code.
    QString invoke(PlatformView &view, const QString &method, const QVariant &arguments)
    {
        try {
            const QVariant result = awaitTask(view.channel()->invokeMethod(method, arguments));
            return result.isValid() ? QStringLiteral("value") : QString();
        } catch (const PlatformException &error) {
            EXPECT_EQ(error.message(), "Invalid map viewport");
            return error.code();
        } catch (const MissingPluginException &) {
            return QStringLiteral("not implemented");
        }
    }
    QString setCamera(PlatformView &view, const QVariant &arguments)
    {
        return invoke(view, QStringLiteral("setCamera"), arguments);
    }

    UiEngine engine;
    AppleMapViewFactory factory;
    QWidget screen;
};

TEST(AppleMapViewportTest, clampsTheLatitudeWrapsTheLongitudeAndDefaultsTheOptionalKeys)
{
    const struct
    {
        double latitude;
        double longitude;
        LatLng expected;
    } positions[]
        = {{90, 181, {85.05112878, -179}}, {-90, 540, {-85.05112878, 180}}, {10, -190, {10, 170}}};
    for (const auto &[latitude, longitude, expected] : positions) {
        const auto parsed
            = AppleMapViewport::parse(viewport({{"latitude", latitude}, {"longitude", longitude}}));
        ASSERT_TRUE(parsed);
        EXPECT_DOUBLE_EQ(parsed->center.latitude, expected.latitude);
        EXPECT_DOUBLE_EQ(parsed->center.longitude, expected.longitude);
    }

    const auto lenient = AppleMapViewport::parse(QVariantMap {{"latitude", qint64(1)},
                                                              {"longitude", 2},
                                                              {"zoom", qint64(0)},
                                                              {"width", 1},
                                                              {"height", 1},
                                                              {"satellite", "yes"},
                                                              {"darkMode", 1},
                                                              {"attributionBottomInset", "12"},
                                                              {"extra", "ignored"}});
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->satellite);
    EXPECT_FALSE(lenient->darkMode);
    EXPECT_EQ(lenient->attributionBottomInset, 0);
    EXPECT_EQ(lenient->zoom, 0);
}

TEST(BasemapSettingsTest, takesTheDemoOriginOnlyWhenThePatternAsksForAnHttpsOne)
{
    const QString pattern = QStringLiteral("{demo_origin}/tiles/{style}/{z}/{x}/{y}.png");
    const BasemapSettings demo
        = BasemapSettings::resolve(pattern, "Demo map tiles", "https://127.0.0.1:4443/");
    EXPECT_EQ(demo.tilesFor(false, false).urlFor({3, 7, 4}),
              QUrl("https://127.0.0.1:4443/tiles/standard/3/7/4.png"));
    EXPECT_EQ(demo.tilesFor(false, true).urlFor({3, 7, 4}),
              QUrl("https://127.0.0.1:4443/tiles/dark/3/7/4.png"));
    EXPECT_EQ(demo.tilesFor(true, true).urlFor({3, 7, 4}),
              QUrl("https://127.0.0.1:4443/tiles/satellite/3/7/4.png"));

    for (const char *origin : {"", "http://127.0.0.1:4443", "https://127.0.0.1/x", "https://a@b/",
                               "https://tiles.attacker.example"})
        EXPECT_FALSE(BasemapSettings::resolve(pattern, {}, origin).tilesFor(false, false).isValid())
            << origin;

    const BasemapSettings deployed = BasemapSettings::resolve(
        "https://tiles.example/{z}/{x}/{y}.png", "Tiles example", "https://127.0.0.1:4443");
    EXPECT_EQ(deployed.tilesFor(true, false).pattern(), "https://tiles.example/{z}/{x}/{y}.png");

    // A release build gives no demo origin: the demo pattern leaves no tile
    // address, and the host registers no display map; its own address
    // stays.
    const BasemapSettings release
        = BasemapSettings::resolve(pattern, "Demo map tiles", std::nullopt);
    EXPECT_FALSE(release.available());
    EXPECT_TRUE(release.attribution.isEmpty());
    UiEngine engine;
    EXPECT_EQ(AppleMapViewFactory::install(engine, release), nullptr);
    EXPECT_FALSE(engine.platformViews().hasFactory(AppleMapViewFactory::kViewType));
    EXPECT_TRUE(BasemapSettings::resolve("https://tiles.example/{z}/{x}/{y}.png", "Tiles example",
                                         std::nullopt)
                    .available());
}

TEST_F(AppleMapViewTest, setCameraAcceptsOnlyAValidViewportAndChangesNothingOtherwise)
{
    const auto view = createView(viewport());
    AppleMapContainerView *container = containerOf(*view);
    ASSERT_NE(container, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();

    const struct
    {
        const char *what;
        QVariant arguments;
        QString answer;
    } cases[] = {
        {"zoom 24", viewport({{"zoom", 24}}), {}},
        {"zoom 0", viewport({{"zoom", 0}}), {}},
        {"inset as text", viewport({{"attributionLeftInset", "5"}}), {}},
        {"no optional keys", viewport({{"satellite", {}}, {"attributionBottomInset", {}}}), {}},
        {"zoom past 24", viewport({{"zoom", 24.0001}}), "invalid_camera"},
        {"negative zoom", viewport({{"zoom", -0.5}}), "invalid_camera"},
        {"zero width", viewport({{"width", 0}}), "invalid_camera"},
        {"negative height", viewport({{"height", -1}}), "invalid_camera"},
        {"latitude not finite", viewport({{"latitude", nan}}), "invalid_camera"},
        {"width infinite", viewport({{"width", infinity}}), "invalid_camera"},
        {"latitude missing", viewport({{"latitude", {}}}), "invalid_camera"},
        {"longitude as text", viewport({{"longitude", "153"}}), "invalid_camera"},
        {"zoom as boolean", viewport({{"zoom", true}}), "invalid_camera"},
        {"negative inset", viewport({{"attributionBottomInset", -1}}), "invalid_camera"},
        {"infinite inset", viewport({{"attributionHorizontalInset", infinity}}), "invalid_camera"},
        {"not a map", QVariantList {1, 2}, "invalid_camera"},
        {"nothing", QVariant(), "invalid_camera"},
    };
    for (const auto &[what, arguments, answer] : cases) {
        ASSERT_TRUE(setCamera(*view, viewport()).isEmpty());
        const auto before = container->viewport();
        const MapCamera camera = container->map()->camera();
        EXPECT_EQ(setCamera(*view, arguments), answer) << what;
        if (!answer.isEmpty()) {
            EXPECT_EQ(container->viewport(), before) << what;
            EXPECT_EQ(container->map()->camera(), camera) << what;
        }
    }
    EXPECT_EQ(invoke(*view, QStringLiteral("setRegion"), viewport()), "not implemented");
}

TEST_F(AppleMapViewTest, followsTheLibrarysCameraStyleAndAttributionInsets)
{
    const auto view = createView({}, {600, 400});
    AppleMapContainerView *container = containerOf(*view);
    TileMapWidget *map = container->map();
    EXPECT_FALSE(container->viewport());

    ASSERT_TRUE(setCamera(*view, viewport()).isEmpty());
    expectNear(map->transform().toView({-27.4698, 153.0251}), {300, 200});
    EXPECT_DOUBLE_EQ(map->camera().zoom, 11.5);
    EXPECT_EQ(map->attributionInsets(), QMarginsF(12, 0, 12, 8));
    EXPECT_TRUE(map->basemap().urlTemplate().pattern().contains("/tiles/standard/"));

    // The library's area may differ from the view for a moment: the centre
    // belongs in the middle of the area, laid out from the top-left corner.
    ASSERT_TRUE(setCamera(*view,
                          viewport({{"width", 500},
                                    {"height", 300},
                                    {"attributionHorizontalInset", 20},
                                    {"attributionLeftInset", 300},
                                    {"darkMode", true}}))
                    .isEmpty());
    expectNear(map->transform().toView({-27.4698, 153.0251}), {250, 150});
    EXPECT_EQ(map->attributionInsets(), QMarginsF(332, 0, 32, 8));
    EXPECT_TRUE(map->basemap().urlTemplate().pattern().contains("/tiles/dark/"));
    EXPECT_LT(map->backgroundColor().lightnessF(), 0.5);

    ASSERT_TRUE(setCamera(*view, viewport({{"satellite", true}, {"darkMode", true}})).isEmpty());
    EXPECT_TRUE(map->basemap().urlTemplate().pattern().contains("/tiles/satellite/"));
}

TEST_F(AppleMapViewTest, creationArgumentsApplyAtOnceAndAViewWithoutSizeWaitsForOne)
{
    const auto created = createView(viewport({{"zoom", 7}}));
    ASSERT_TRUE(containerOf(*created)->viewport());
    EXPECT_DOUBLE_EQ(containerOf(*created)->map()->camera().zoom, 7);

    const auto invalid = createView(viewport({{"zoom", 30}}));
    ASSERT_TRUE(invalid->isAvailable());
    EXPECT_FALSE(containerOf(*invalid)->viewport());
    EXPECT_EQ(containerOf(*invalid)->map()->camera(), MapCamera());

    // Straight on the container, so that no layout stands between its size
    // and the test.
    MethodChannel host(QStringLiteral("corvessen/apple_map/test"), MethodChannel::Side::Host,
                       &engine);
    AppleMapContainerView container({}, host, {}, nullptr, &screen);
    container.setGeometry(0, 0, 0, 0);
    container.show();
    MethodChannel library(host.name(), MethodChannel::Side::Library, &engine);
    EXPECT_EQ(awaitTask(library.invokeMethod("setCamera", viewport())), QVariant());
    EXPECT_TRUE(container.viewport());
    EXPECT_EQ(container.map()->camera(), MapCamera());
    container.resize(600, 400);
    expectNear(container.map()->transform().toView({-27.4698, 153.0251}), {300, 200});
}

TEST_F(AppleMapViewTest, eachViewHasItsOwnChannelTakesNoPointerAndAnswersNullOnceGone)
{
    auto first = createView(viewport());
    const auto second = createView(viewport());
    ASSERT_NE(first->channel()->name(), second->channel()->name());
    EXPECT_EQ(first->channel()->name(),
              PlatformViewRegistry::channelName("corvessen/apple_map", first->viewId()));

    ASSERT_TRUE(setCamera(*second, viewport({{"zoom", 3}})).isEmpty());
    EXPECT_DOUBLE_EQ(containerOf(*first)->map()->camera().zoom, 11.5);
    EXPECT_DOUBLE_EQ(containerOf(*second)->map()->camera().zoom, 3);

    // Clicks land on the library's view, not on the native map.
    EXPECT_EQ(second->childAt(300, 200), nullptr);

    const QString goneChannel = first->channel()->name();
    first.reset();
    MethodChannel late(goneChannel, MethodChannel::Side::Library, &engine);
    EXPECT_EQ(awaitTask(late.invokeMethod("setCamera", viewport({{"zoom", -1}}))), QVariant());
}

TEST_F(AppleMapViewTest, showsTheDemoTilesUnderTheLibrarysCamera)
{
    QWidget window;
    window.resize(900, 560);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new PlatformView(AppleMapViewFactory::kViewType,
                                  viewport({{"zoom", 4.4},
                                            {"latitude", -27.5},
                                            {"longitude", 146.5},
                                            {"width", 900},
                                            {"height", 560},
                                            {"attributionBottomInset", 8}}),
                                  &window);
    layout->addWidget(view);
    window.show();
    TileMapWidget *map = containerOf(*view)->map();
    ASSERT_TRUE(awaitCondition([&] { return map->width() == 900; }));
    ASSERT_TRUE(
        awaitCondition([&] { return !map->basemap().isLoading(); }, std::chrono::seconds(20)));

    const QImage frame = window.grab().toImage();
    int background = 0;
    for (int y = 0; y < frame.height(); y += 20) {
        for (int x = 0; x < frame.width(); x += 20)
            background += QColor(frame.pixel(x, y)) == map->backgroundColor();
    }
    EXPECT_EQ(background, 0);
    EXPECT_FALSE(map->attributionRect().isEmpty());

    const QString shots = qEnvironmentVariable("CORVESSEN_SHOT_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        frame.save(QDir(shots).filePath("apple_map_view.png"));
}
