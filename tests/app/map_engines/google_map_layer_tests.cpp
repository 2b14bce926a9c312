/*
 * Checks the Google map layer from its camera arithmetic up to a real web page served by the demo
 * platform. The first tests need no browser: they compare the computed camera state and the
 * generated HTML with exact values. The others put a layer on a tile map host, wait for its page
 * to report ready or failed, and read the result from the callback counters, the layer's accessors
 * or JavaScript run in the page. Demo switches such as stalled tiles or a failing loader must be
 * set before the layer is opened, because opening starts the load.
 */
#include "app/config/config.h"
#include "app/map_engines/google_map_camera_state.h"
#include "app/map_engines/google_map_layer.h"
#include "app/map_engines/google_map_page.h"
#include "app/map_engines/google_map_web_view.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/screenshots.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/google_maps_routes.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Applies to each wait, not to a whole test. It is longer than the default readiness limit of 25
// s, so a layer that never gets ready reports its own failure before the wait gives up.
constexpr auto kPageLimit = 30s;

struct CameraStateCase
{
    const char *name;
    QSizeF size;
    double bottomInset;
    double expectedHeight;
};

class GoogleMapCameraStateTest : public testing::TestWithParam<CameraStateCase>
{
};

// The height loses the inset but stays within the view, and the centre must be that of the
// remaining strip. With a 400 by 300 view and an inset of 100 the height is 200, so the centre is
// taken at (200, 100) and not at (200, 150).
TEST_P(GoogleMapCameraStateTest, clampsTheBottomInsetIntoTheView)
{
    const CameraStateCase &c = GetParam();
    const MapTransform transform({{10, 20}, 5}, c.size);
    const GoogleMapCameraState state = googleMapCameraState(transform, true, false, c.bottomInset);
    EXPECT_DOUBLE_EQ(state.height, c.expectedHeight);
    EXPECT_DOUBLE_EQ(state.width, c.size.width());
    const LatLng centre = transform.toLatLng(QPointF(c.size.width() / 2, state.height / 2));
    EXPECT_DOUBLE_EQ(state.latitude, centre.latitude);
    EXPECT_DOUBLE_EQ(state.longitude, centre.longitude);
}

// The edges of the clamp: an inset of -20 adds no height and leaves 300, an inset of 500 leaves 1
// and not -200, and a view only 0.5 high keeps its 0.5 instead of being raised to 1.
INSTANTIATE_TEST_SUITE_P(Insets, GoogleMapCameraStateTest,
                         testing::Values(CameraStateCase {"none", {400, 300}, 0, 300},
                                         CameraStateCase {"some", {400, 300}, 100, 200},
                                         CameraStateCase {"negative", {400, 300}, -20, 300},
                                         CameraStateCase {"tallerThanTheView", {400, 300}, 500, 1},
                                         CameraStateCase {
                                             "viewUnderOnePixel", {400, 0.5}, 10, 0.5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GoogleMapPageText, keepsTheCameraInsideItsScriptAndEscapesTheLoaderAddress)
{
    const GoogleMapCameraState camera {
        .latitude = -33.5, .longitude = 151.25, .zoom = 11.5, .width = 640, .height = 400};
    // Compared as text, so key order and number format count as well. The two flags are not set
    // above and must come out as false.
    EXPECT_EQ(camera.toJson(),
              QStringLiteral(R"({"center":{"lat":-33.5,"lng":151.25},"zoom":11.5,"width":640,)"
                             R"("height":400,"satellite":false,"darkMode":false})"));

    // The key holds characters that would end the script element or the src attribute, plus an
    // ampersand that would start a new query parameter.
    const QString html = googleMapLayerHtml(QStringLiteral("AIza</script>&\""), camera,
                                            QStringLiteral("maps.test"));
    EXPECT_FALSE(html.contains(u"AIza</script>"));
    // Two layers of escaping are expected. The key is percent-encoded for the address, so its own
    // ampersand becomes %26, while the ampersands between parameters become &amp; for the HTML
    // attribute.
    EXPECT_TRUE(html.contains(
        QStringLiteral("src=\"https://maps.test/maps/api/js?key=AIza%3C%2Fscript%3E%26%22&amp;"
                       "callback=corvessenInitGoogleMap&amp;loading=async&amp;v=quarterly&amp;"
                       "language=en&amp;region=AU\"")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(camera.toJson()));
}

// Hosts one layer at a time on a 640 by 400 map and counts what it reports. Tests set the demo
// state first, then call open(), then wait.
class GoogleMapLayerTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because options() later asks the demo platform for its origin.
        DemoPlatformTest::SetUp();
        host = std::make_unique<TileMapWidget>();
        host->resize(640, 400);
        host->setCamera({{-33.8688, 151.2093}, 11});
        host->show();
    }

    void TearDown() override
    {
        // Cleared before the host goes, so the borrowed pointer is never left dangling. The host
        // is destroyed while the fixture is still whole, since the layer's callbacks write to its
        // counters.
        layer = nullptr;
        host.reset();
    }

    // Each call builds a fresh set with both style flags off, so a test that changes one flag
    // starts from the defaults and not from its previous options.
    GoogleMapLayerOptions options(QString key = DemoMapPage::kGoogleMapsKey,
                                  std::chrono::milliseconds limit = 25s)
    {
        return {
            .apiKey = std::move(key),
            .platformOrigin = demo().origin(),
            .scriptHost = CorvessenConfig::fromBuild().googleMapsScriptHost(),
            .satellite = false,
            .darkMap = false,
            .bottomInset = 0,
            .onReady = [this] { ++readyCalls; },
            .onFailure = [this] { ++failureCalls; },
            .readinessLimit = limit,
        };
    }

    void open(GoogleMapLayerOptions layerOptions)
    {
        layer = new GoogleMapLayer(std::move(layerOptions));
        host->addWidgetLayer(layer);
    }

    // Turns the asynchronous script call into a plain return value by waiting for its callback. An
    // invalid QVariant comes back if the wait runs out.
    QVariant evaluate(const QString &script)
    {
        // Shared with the callback, so an answer that arrives after the wait has given up still
        // writes to live memory.
        auto result = std::make_shared<std::optional<QVariant>>();
        // The main world is required: scripts in an isolated world do not see the page's own
        // globals, such as google.maps.
        layer->webView()->page()->runJavaScript(
            script, QWebEngineScript::MainWorld,
            [result](const QVariant &value) { *result = value; });
        EXPECT_TRUE(awaitCondition([result] { return result->has_value(); }, kPageLimit));
        return result->value_or(QVariant());
    }

    // What the stand-in's map was last told.
    QJsonObject standInMap()
    {
        // The page returns a JSON string, which is parsed again here. The double negation turns
        // "has any styles" into a plain true or false.
        const QString json
            = evaluate(QStringLiteral("(function () { var m = google.maps.__standIn.maps[0];"
                                      " return JSON.stringify({lat: m.center.lat, lng: "
                                      "m.center.lng, zoom: m.zoom, type: m.mapTypeId, dark: "
                                      "!!(m.styles && m.styles.length)}); })()"))
                  .toString();
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }

    // Once the stand-in drew every tile of its latest camera and the view
    // shows more than the page's background.
    void screenshot(const QString &name)
    {
        EXPECT_TRUE(awaitCondition(
            [this] {
                return evaluate(QStringLiteral("google.maps.__standIn.maps[0].pendingTiles"))
                           .toInt()
                    == 0;
            },
            kPageLimit));
        const QColor background(0xe8, 0xed, 0xf0);
        EXPECT_TRUE(awaitCondition(
            [this, background] {
                // Samples the centre and a point near the bottom left corner, (320, 200) and (4,
                // 396) in a 640 by 400 image. Both must differ from the background, so a view
                // painted only in part does not pass.
                const QImage image = layer->webView()->grab().toImage();
                return image.pixelColor(image.width() / 2, image.height() / 2) != background
                    && image.pixelColor(4, image.height() - 4) != background;
            },
            kPageLimit));
        saveScreenshot(host.get(), name);
    }

    std::unique_ptr<TileMapWidget> host;
    // Borrowed: open() hands it to the host, and nothing in the fixture deletes it.
    GoogleMapLayer *layer = nullptr;
    // Counters instead of flags, so a report that arrives twice shows up as 2.
    int readyCalls = 0;
    int failureCalls = 0;
};

// One long run over a single page: early camera moves, refused navigations, then style changes.
// The generation and the ready count at the end show that the page was never replaced.
TEST_F(GoogleMapLayerTest, becomesReadyAndFollowsTheCamera)
{
    // Changes before the page is ready wait; the latest goes out on ready.
    open(options());
    ASSERT_NE(layer->webView(), nullptr);
    // No events are processed between these two moves and the wait, so both happen before the page
    // can be ready. Only the second position is expected on the map.
    host->setCamera({{-37.8136, 144.9631}, 9});
    host->setCamera({{-27.4698, 153.0251}, 5.5});
    ASSERT_TRUE(awaitCondition([this] { return layer->isReady(); }, kPageLimit));
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(failureCalls, 0);
    EXPECT_TRUE(layer->webView()->page()->profile()->isOffTheRecord());
    EXPECT_NE(layer->webView()->page()->profile(), QWebEngineProfile::defaultProfile());

    // Built with the same function from the host's current transform, so the comparison covers
    // every field of the camera and not just its position.
    const QString latest = googleMapCameraState(host->transform(), false, false, 0).toJson();
    ASSERT_TRUE(awaitCondition([&] { return layer->lastCameraSent() == latest; }, kPageLimit));
    QJsonObject shown = standInMap();
    EXPECT_NEAR(shown.value(u"lat").toDouble(), -27.4698, 1e-6);
    EXPECT_NEAR(shown.value(u"lng").toDouble(), 153.0251, 1e-6);
    EXPECT_DOUBLE_EQ(shown.value(u"zoom").toDouble(), 5.5);
    EXPECT_EQ(shown.value(u"type").toString(), u"roadmap");
    screenshot(QStringLiteral("google_map_layer_standin"));

    // The page leaves neither its document nor its origins.
    evaluate(QStringLiteral("location.href = 'https://example.invalid/';"
                            "var frame = document.createElement('iframe');"
                            "frame.src = 'https://example.invalid/frame';"
                            "document.body.appendChild(frame); true"));
    auto *page = qobject_cast<GoogleMapEnginePage *>(layer->webView()->page());
    // Two refusals: one for the change of the main address and one for the inserted frame.
    ASSERT_TRUE(awaitCondition([page] { return page->refusedNavigations() == 2; }, kPageLimit));

    // Style flags reach the page as a camera, on the same page.
    GoogleMapLayerOptions satellite = options();
    satellite.satellite = true;
    layer->setOptions(satellite);
    ASSERT_TRUE(awaitCondition(
        [&] { return layer->lastCameraSent().contains(u"\"satellite\":true"); }, kPageLimit));
    // The key is the same as before, so the layer keeps its page. A new key raises this number, as
    // aNewKeyDiscardsTheLoadingPage shows.
    EXPECT_EQ(layer->generation(), 0);
    EXPECT_EQ(standInMap().value(u"type").toString(), u"hybrid");
    GoogleMapLayerOptions dark = options();
    dark.darkMap = true;
    layer->setOptions(dark);
    ASSERT_TRUE(awaitCondition(
        [&] { return layer->lastCameraSent().contains(u"\"darkMode\":true"); }, kPageLimit));
    shown = standInMap();
    // Back to roadmap, because these options were made afresh and no longer carry the satellite
    // flag.
    EXPECT_EQ(shown.value(u"type").toString(), u"roadmap");
    EXPECT_TRUE(shown.value(u"dark").toBool());
    screenshot(QStringLiteral("google_map_layer_standin_dark"));
    EXPECT_EQ(readyCalls, 1);
    EXPECT_EQ(failureCalls, 0);
}

// Stalled tiles keep the page from getting ready, so the short limit of 1500 ms is what ends the
// attempt.
TEST_F(GoogleMapLayerTest, failsOnceWhenNotReadyInTimeAndIgnoresALateReady)
{
    demo().state().feature<DemoGoogleMaps>().stallTiles = true;
    open(options(DemoMapPage::kGoogleMapsKey, 1500ms));
    ASSERT_TRUE(awaitCondition([this] { return failureCalls > 0; }, kPageLimit));
    EXPECT_TRUE(layer->hasFailed());
    // One loader request shows that the page did start loading, so the failure was not reported
    // before any attempt.
    EXPECT_EQ(demo().state().feature<DemoGoogleMaps>().loaderRequests, 1);

    auto *page = qobject_cast<GoogleMapEnginePage *>(layer->webView()->page());
    ASSERT_NE(page, nullptr);
    // Both late reports are raised by hand on the failed page. Neither may change the outcome: the
    // layer stays not ready and the failure count stays at 1.
    Q_EMIT page->handlers()->readyReported();
    Q_EMIT page->handlers()->failureReported();
    EXPECT_FALSE(layer->isReady());
    EXPECT_EQ(readyCalls, 0);
    EXPECT_EQ(failureCalls, 1);
}

struct PageFailureCase
{
    const char *name;
    QString key;
    bool failLoader;
};

class GoogleMapPageFailureTest : public GoogleMapLayerTest,
                                 public testing::WithParamInterface<PageFailureCase>
{
};

// Each fails through the page itself, long before the time limit.
TEST_P(GoogleMapPageFailureTest, isReportedOnce)
{
    demo().state().feature<DemoGoogleMaps>().failLoader = GetParam().failLoader;
    // The limit of 120 s is far beyond the 30 s wait, so a failure seen here cannot come from the
    // readiness timer.
    open(options(GetParam().key, 120s));
    ASSERT_TRUE(awaitCondition([this] { return failureCalls > 0; }, kPageLimit));
    EXPECT_EQ(failureCalls, 1);
    EXPECT_EQ(readyCalls, 0);
}

// Two ways to fail: a key the demo platform does not accept while the loader works, and an
// accepted key while the loader itself fails.
INSTANTIATE_TEST_SUITE_P(
    Pages, GoogleMapPageFailureTest,
    testing::Values(PageFailureCase {"keyRefused", QStringLiteral("AIzaNotTheDemoKey"), false},
                    PageFailureCase {"loaderFails", DemoMapPage::kGoogleMapsKey, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GoogleMapLayerTest, aBlankKeyFailsAfterTheFirstFrameWithoutAPage)
{
    open(options(QStringLiteral("   ")));
    // Nothing may be reported while open() is still running. The failure comes later, once the
    // wait below lets events through.
    EXPECT_EQ(failureCalls, 0);
    EXPECT_EQ(layer->webView(), nullptr);
    ASSERT_TRUE(awaitCondition([this] { return failureCalls > 0; }));
    EXPECT_EQ(failureCalls, 1);
    // Spaces count as no key, so not even the loader script is requested.
    EXPECT_EQ(demo().state().feature<DemoGoogleMaps>().loaderRequests, 0);
}

TEST_F(GoogleMapLayerTest, aNewKeyDiscardsTheLoadingPage)
{
    demo().state().feature<DemoGoogleMaps>().stallTiles = true;
    // Generous limits: a loaded machine must not fail either page by time.
    open(options(QStringLiteral("AIzaFirstKey")));
    // Guarded pointers, because changing the key may delete the first view and its handlers. They
    // then read as null instead of dangling.
    QPointer<QWebEngineView> first = layer->webView();
    auto *firstPage = qobject_cast<GoogleMapEnginePage *>(first->page());
    QPointer<GoogleMapPageHandlers> firstHandlers = firstPage->handlers();

    // The stall is lifted before the new key is set, so the first page was held back while the
    // second is free to finish.
    demo().state().feature<DemoGoogleMaps>().stallTiles = false;
    layer->setOptions(options(DemoMapPage::kGoogleMapsKey));
    EXPECT_EQ(layer->generation(), 1);
    EXPECT_NE(layer->webView(), first.data());
    // If the old handlers still exist, a failure from them must not be counted against the new
    // page.
    if (firstHandlers)
        Q_EMIT firstHandlers->failureReported();
    EXPECT_EQ(failureCalls, 0);

    ASSERT_TRUE(awaitCondition([this] { return layer->isReady(); }, kPageLimit));
    EXPECT_EQ(failureCalls, 0);
    EXPECT_EQ(readyCalls, 1);
}

} // namespace
