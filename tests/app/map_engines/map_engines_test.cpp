/*
 * Checks the native map layers against a host that answers inside the same process.
 * RecordingAppleHost registers a view factory on the fixture's engine, so a camera set on the map
 * passes through the layer's camera sync and the method channel and ends in a list that the test
 * reads. Sends are asynchronous: tests wait with awaitCondition until a camera has arrived, and
 * turn the event loop by hand where no further one may come. One test puts the real view factory
 * in the recorder's place, and the last covers the Google layer's failure report, padding, camera
 * position and dark style.
 */
#include "app/map_engines/apple_map_layer.h"
#include "app/map_engines/native_google_map_layer.h"
#include "host/apple_map/apple_map_container_view.h"
#include "host/apple_map/apple_map_view_factory.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/platform_view_registry.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/map/tile_map_widget.h"

#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The host's side of "corvessen/apple_map", keeping every camera it is
// sent; it answers as the host does, and holds its answers while `gate` is
// set and not yet released.
class RecordingAppleHost
{
public:
    explicit RecordingAppleHost(UiEngine &engine)
    {
        // The factory and the handlers capture this object, so it must outlive the views that call
        // them. The fixture declares the map last, which destroys it while this host still exists.
        engine.platformViews().registerViewFactory(
            AppleMapLayer::kViewType,
            [this, &engine](qint64 viewId, const QVariant &arguments, QWidget *parent) {
                creations.append(arguments.toMap());
                auto channel = std::make_unique<MethodChannel>(
                    PlatformViewRegistry::channelName(AppleMapLayer::kViewType, viewId),
                    MethodChannel::Side::Host, &engine);
                // The lambda only forwards to a static coroutine. Parameters are copied into the
                // coroutine's frame, while a lambda's captures would stay in the lambda object and
                // go with it.
                channel->setMethodCallHandler(
                    [this](MethodCall call) { return answer(this, std::move(call)); });
                // Kept by view id, since the channel has to go on receiving cameras after the
                // factory has returned.
                channels[viewId] = std::move(channel);
                return new QWidget(parent);
            });
    }

    QList<QVariantMap> creations;
    QList<QVariantMap> cameras;
    std::shared_ptr<Latch<>> gate;

private:
    static QCoro::Task<QVariant> answer(RecordingAppleHost *host, MethodCall call)
    {
        const QVariantMap camera = call.arguments.toMap();
        // Recorded before the wait and the size check, so held and refused cameras count in
        // `cameras` as well.
        host->cameras.append(camera);
        // The local copy keeps the latch alive while this answer is suspended, even though the
        // test resets `host->gate` in the meantime.
        if (const std::shared_ptr<Latch<>> gate = host->gate)
            co_await Latch<>::wait(gate);
        // A missing key converts to 0 and is refused like a real zero size.
        if (camera.value("width").toDouble() <= 0 || camera.value("height").toDouble() <= 0)
            throw PlatformException("invalid_camera", "Invalid map viewport");
        co_return QVariant();
    }

    std::map<qint64, std::unique_ptr<MethodChannel>> channels;
};

double number(const QVariantMap &camera, const char *key)
{
    return camera.value(QString::fromLatin1(key)).toDouble();
}

} // namespace

class AppleMapLayerTest : public ::testing::Test
{
protected:
    AppleMapLayerTest()
    {
        map.resize(600, 400);
        map.setCamera({{-27.47, 153.02}, 10});
        map.show();
    }

    AppleMapLayer *addLayer(AppleMapLayer::Options options = {})
    {
        auto *layer = new AppleMapLayer(options);
        map.addWidgetLayer(layer);
        return layer;
    }

    // Built in this order and destroyed in reverse: the host needs the engine in its constructor,
    // and the map goes before both.
    UiEngine engine;
    RecordingAppleHost host {engine};
    TileMapWidget map;
};

TEST_F(AppleMapLayerTest, theViewIsCreatedWithTheCameraAndEqualCamerasAreSentOnce)
{
    AppleMapLayer::Options options;
    // Takes 100 of the map's 400 pixels, which leaves the drawn height of 300 and the centre at y
    // = 150 expected below.
    options.bottomInset = 100;
    options.attributionHorizontalInset = 16;
    AppleMapLayer *layer = addLayer(options);
    // No event loop has run since the layer was added, so this also requires the view to be
    // created within addWidgetLayer.
    ASSERT_EQ(host.creations.size(), 1);
    const QVariantMap created = host.creations.first();
    EXPECT_DOUBLE_EQ(number(created, "width"), 600);
    EXPECT_DOUBLE_EQ(number(created, "height"), 300);
    EXPECT_DOUBLE_EQ(number(created, "zoom"), 10);
    EXPECT_DOUBLE_EQ(number(created, "attributionBottomInset"), 8);
    EXPECT_DOUBLE_EQ(number(created, "attributionHorizontalInset"), 16);
    // The centre of the drawn area, above the inset.
    const LatLng middle = map.transform().toLatLng({300, 150});
    EXPECT_DOUBLE_EQ(number(created, "latitude"), middle.latitude);
    EXPECT_DOUBLE_EQ(number(created, "longitude"), middle.longitude);
    EXPECT_EQ(layer->platformView()->geometry(), QRect(0, 0, 600, 300));

    // Once created, the current camera goes over the channel once, however
    // often the same camera is built again.
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 1; }));
    // Neither the same camera nor the same size may cause a send. Waiting for the sync to end and
    // then turning the loop gives a wrong second send the time to show up.
    map.setCamera(map.camera());
    map.resize(600, 400);
    ASSERT_TRUE(awaitCondition([&] { return !layer->cameraSync().isSynchronizing(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(host.cameras.size(), 1);
    EXPECT_EQ(host.cameras.first(), created);

    map.setCamera({{-27.5, 153.1}, 11});
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 2; }));
    EXPECT_DOUBLE_EQ(number(host.cameras.last(), "zoom"), 11);
}

TEST_F(AppleMapLayerTest, changesDuringACallEndInOneMoreCallWithTheLatestCamera)
{
    AppleMapLayer *layer = addLayer();
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 1; }));

    // Set only after the first camera was recorded, so it is the next answer that is held and
    // keeps its call open.
    host.gate = Latch<>::create();
    map.setCamera({{-27.0, 153.0}, 9});
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 2; }));
    // Zoom climbs from 9.2 to 10 and latitude falls from -27.1 to -27.5. Only the last step may
    // reach the host, hence the zoom of 10 expected below.
    for (int step = 1; step <= 5; ++step)
        map.setCamera({{-27.0 - step * 0.1, 153.0}, 9 + step * 0.2});
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(host.cameras.size(), 2);

    // Completing the latch frees the held answer, and dropping it from the host lets the following
    // call be answered at once.
    host.gate->complete();
    host.gate.reset();
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 3; }));
    ASSERT_TRUE(awaitCondition([&] { return !layer->cameraSync().isSynchronizing(); }));
    EXPECT_DOUBLE_EQ(number(host.cameras.last(), "zoom"), 10);
    EXPECT_EQ(host.cameras.last(), layer->cameraSync().lastSent().toMap());
    EXPECT_EQ(host.cameras.size(), 3);
}

TEST_F(AppleMapLayerTest, aRefusedCameraIsTriedAgainAtTheNextChange)
{
    // A width of 0 makes the host throw, which stands in for any refusal.
    map.resize(0, 400);
    AppleMapLayer *layer = addLayer();
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 1; }));
    EXPECT_DOUBLE_EQ(number(host.cameras.first(), "width"), 0);
    ASSERT_TRUE(awaitCondition([&] { return !layer->cameraSync().isSynchronizing(); }));
    // A refused camera must not be remembered as sent, or a later comparison could take it for
    // delivered.
    EXPECT_FALSE(layer->cameraSync().lastSent().isValid());

    map.resize(300, 400);
    ASSERT_TRUE(awaitCondition([&] { return host.cameras.size() == 2; }));
    EXPECT_DOUBLE_EQ(number(host.cameras.last(), "width"), 300);
}

TEST_F(AppleMapLayerTest, aMapLessThanAPixelHighGetsAHeightOfOne)
{
    const MapTransform transform({{0, 0}, 3}, QSizeF(200, 0.5));
    AppleMapLayer::Options options;
    options.satellite = true;
    const QVariantMap camera = AppleMapLayer::cameraMessage(transform, options);
    EXPECT_DOUBLE_EQ(number(camera, "height"), 1);
    EXPECT_EQ(camera.value("satellite"), QVariant(true));
    EXPECT_EQ(camera.value("darkMode"), QVariant(false));
    // Here the inset is larger than the map: 40 - 50 = -10, which must also be raised to 1.
    options.bottomInset = 50;
    EXPECT_DOUBLE_EQ(
        number(AppleMapLayer::cameraMessage(MapTransform({}, QSizeF(200, 40)), options), "height"),
        1);
}

TEST_F(AppleMapLayerTest, aLayerGoneBeforeItsViewWasCreatedSendsNothing)
{
    // The creation has already reached the host when the layer goes, so one creation is recorded,
    // but the first camera that would follow it must not be sent.
    delete addLayer();
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(host.creations.size(), 1);
    EXPECT_TRUE(host.cameras.isEmpty());
}

class AppleMapLayerOnHostTest : public DemoPlatformTest
{
};

TEST_F(AppleMapLayerOnHostTest, theHostsDisplayMapFollowsTheLibrarysMap)
{
    UiEngine engine;
    // Registered on the engine before the layer is added, because the hosted widget is read
    // straight afterwards. The dark option below has to fill `{style}` with "dark".
    AppleMapViewFactory factory(
        engine,
        BasemapSettings::resolve(QStringLiteral("{demo_origin}/tiles/{style}/{z}/{x}/{y}.png"),
                                 QStringLiteral("Demo map tiles"), demo().origin().toString()));
    TileMapWidget map;
    map.resize(640, 480);
    map.setCamera({{-27.47, 153.02}, 9});
    map.show();
    AppleMapLayer::Options options;
    options.darkMap = true;
    auto *layer = new AppleMapLayer(options);
    map.addWidgetLayer(layer);
    auto *container = qobject_cast<AppleMapContainerView *>(layer->platformView()->hostedWidget());
    ASSERT_NE(container, nullptr);

    map.setCamera({{-33.87, 151.21}, 12.5});
    // The view was created with zoom 9, so 12.5 can only have come over the channel. It has an
    // exact binary form, which allows the comparison with ==.
    ASSERT_TRUE(awaitCondition([&] { return container->map()->camera().zoom == 12.5; }));
    EXPECT_NEAR(container->map()->camera().center.latitude, -33.87, 1e-9);
    EXPECT_NEAR(container->map()->camera().center.longitude, 151.21, 1e-9);
    EXPECT_TRUE(container->viewport()->darkMode);
    EXPECT_TRUE(container->map()->basemap().urlTemplate().pattern().contains("/tiles/dark/"));
}

TEST(NativeGoogleMapLayerTest, saysItIsUnavailableAndClampsItsPadding)
{
    QStringList failures;
    NativeGoogleMapLayer::Options options;
    options.onFailure = [&](const QString &message) { failures.append(message); };
    options.mapPaddingBottom = 1000;
    options.mapPaddingHorizontal = 1000;
    EXPECT_FALSE(NativeGoogleMapLayer::isAvailable());
    {
        NativeGoogleMapLayer layer(options);
        ASSERT_TRUE(awaitCondition([&] { return !failures.isEmpty(); }));
    }
    EXPECT_EQ(failures, QStringList {"Google Maps is unavailable on this device."});

    const QSizeF view(301, 200);
    // Padding always leaves a pixel of map here: (301 - 1) / 2 = 150 on each side and 200 - 1 =
    // 199 at the bottom.
    EXPECT_EQ(NativeGoogleMapLayer::padding(view, options), QMarginsF(150, 0, 150, 199));
    options.mapPaddingBottom = 8;
    options.mapPaddingHorizontal = -5;
    options.bottomInset = 40;
    // The negative padding becomes 0, and the inset of 40 is not part of the padding.
    EXPECT_EQ(NativeGoogleMapLayer::padding(view, options), QMarginsF(0, 0, 0, 8));
    const MapTransform transform({{-27.47, 153.02}, 10}, view);
    const auto position = NativeGoogleMapLayer::cameraPosition(transform, options);
    // The target is the middle of what remains visible: 301 / 2 = 150.5 across, and (200 - 40
    // inset - 8 padding) / 2 = 76 down.
    EXPECT_EQ(position.target, transform.toLatLng({150.5, 76}));
    EXPECT_DOUBLE_EQ(position.zoom, 10);

    const QJsonDocument style = QJsonDocument::fromJson(NativeGoogleMapLayer::darkStyle().toUtf8());
    ASSERT_TRUE(style.isArray());
    EXPECT_EQ(style.array().size(), 7);
    EXPECT_TRUE(NativeGoogleMapLayer::darkStyle().startsWith(
        R"([{"elementType":"geometry","stylers":[{"color":"#232323"}]},)"));
    EXPECT_TRUE(NativeGoogleMapLayer::darkStyle().contains(
        R"({"featureType":"road.highway","elementType":"geometry","stylers":[{"color":"#665943"}]})"));
}
