// The address line against the demo platform's stand-in of the map
// service: coordinates in their shortest form, one time limit for the whole
// lookup, a cap on the reply, and a bare coordinate's own line.
#include "app/asset_inspector/asset_address.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/map_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Bounds a wait in the tests, so a lookup that never ends fails its test instead of hanging it. It
// is separate from the line's own time limit, which one test sets to 400 ms.
constexpr auto kLimit = 10s;
const QString kPlaces = u"/geocoding/v5/mapbox.places/<place>"_s;

LiveMapAsset assetAt(double latitude, double longitude)
{
    return LiveMapAsset::fromJson(
        u"42"_s,
        QJsonObject {
            {u"location"_s, QJsonObject {{u"latitude"_s, latitude}, {u"longitude"_s, longitude}}}});
}

// Trailing spaces are legal JSON whitespace, so `padding` changes only the size of the reply: a
// padded one still parses, and a refusal must come from its length.
QByteArray placeReply(const QString &name, qsizetype padding = 0)
{
    const QJsonObject feature {{u"place_name"_s, name}};
    return QJsonDocument(QJsonObject {{u"features"_s, QJsonArray {feature}}}).toJson()
        + QByteArray(padding, ' ');
}

class AssetAddressTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, then the route's own handler is saved before a test can
        // replace it through answer().
        DemoPlatformTest::SetUp();
        m_original = demo().platform().router().handler("GET", kPlaces);
    }
    // Puts the saved handler back, so a reply set by answer() does not outlast its test.
    void TearDown() override { demo().platform().router().addAsync("GET", kPlaces, m_original); }

    // The map service answers every lookup with `response`.
    static void answer(DemoResponse response)
    {
        demo().platform().router().add("GET", kPlaces,
                                       [response](const DemoRequest &) { return response; });
    }

    static QString host() { return demo().origin().authority(); }

private:
    Router::AsyncHandler m_original;
};

} // namespace

TEST_F(AssetAddressTest, CoordinatesShowAtOnceAndGoOutLongitudeFirstInTheirShortestForm)
{
    AssetAddress line(host());
    line.setAsset(assetAt(-33.868820, 151.209290), DemoMapPage::kMapboxToken);
    EXPECT_TRUE(line.loading());
    // Checked before the event loop runs again: the coordinates stand in for the address while the
    // lookup is under way.
    EXPECT_EQ(line.shownText(), u"-33.86882, 151.20929");
    ASSERT_TRUE(awaitCondition([&] { return !line.loading(); }, kLimit));
    EXPECT_FALSE(line.failed());
    EXPECT_TRUE(line.shownText().endsWith(u"Survey Lane, Demo Flats QLD 4000, Australia"));
    // The whole list is compared, so this also proves a single lookup. The path puts longitude
    // first, the reverse of the shown text, and has no trailing zeros.
    EXPECT_EQ(demo().state().feature<DemoAssetTracker>().geocodingPaths,
              QStringList {u"/geocoding/v5/mapbox.places/151.20929,-33.86882.json"_s});
}

TEST_F(AssetAddressTest, TheTimeLimitHoldsForTheWholeLookupAndTheReplyIsCapped)
{
    struct Case
    {
        const char *name;
        DemoResponse response;
        bool fails;
    };
    DemoResponse trickle;
    trickle.setHeader("Content-Type", "application/json");
    const QByteArray body = placeReply(u"1 Slow Street"_s);
    // Each piece comes well within the limit; all of them do not.
    trickle.stream = DemoBodyStream {{}, 150ms, body.size()};
    // The step is a sixth of the body rounded down, plus one, which gives at most six pieces and
    // never a step of zero. A body of 90 bytes has steps of 16 and a last piece of 10; at 150 ms
    // apiece the whole takes longer than the 400 ms allowed.
    for (qsizetype at = 0; at < body.size(); at += body.size() / 6 + 1)
        trickle.stream->pieces.append(body.mid(at, body.size() / 6 + 1));
    DemoResponse oversized = DemoResponse::json(QJsonObject {});
    // The padding alone is 1,048,576 bytes, so the JSON in front of it takes the reply over 1 MiB.
    // The fitting reply has 1,000,000 bytes of padding and stays below.
    oversized.body = placeReply(u"1 Large Street"_s, 1024 * 1024);
    DemoResponse fitting = DemoResponse::json(QJsonObject {});
    fitting.body = placeReply(u"1 Fitting Street"_s, 1000 * 1000);
    const Case cases[] = {
        {"slow in pieces", trickle, true},
        {"over 1 MiB", oversized, true},
        {"under 1 MiB", fitting, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.response);
        AssetAddress line(host());
        // Set before setAsset(), which starts the lookup.
        line.setTimeout(400ms);
        line.setAsset(assetAt(-27.4698, 153.0251), DemoMapPage::kMapboxToken);
        ASSERT_TRUE(awaitCondition([&] { return !line.loading(); }, kLimit));
        EXPECT_EQ(line.failed(), c.fails);
        if (c.fails) {
            // A failed lookup leaves the coordinates on show with five decimals, so -27.4698 reads
            // -27.46980.
            EXPECT_EQ(line.shownText(), u"-27.46980, 153.02510");
        }
    }
}

TEST_F(AssetAddressTest, ABareCoordinateGetsItsOwnLineAndAnotherCoordinateAFreshOne)
{
    // Both keys write six decimals whatever the input, so 153 becomes 153.000000. The doubled
    // hyphen is the separator followed by the minus sign.
    EXPECT_EQ(CoordinateAddress::assetId(-27.5, 153), u"coord--27.500000-153.000000");
    EXPECT_EQ(CoordinateAddress::identity(-27.5, 153), u"coord--27.500000,153.000000");

    CoordinateAddress coordinate(host());
    coordinate.setCoordinate(-27.5, 153, DemoMapPage::kMapboxToken);
    // A QPointer turns null when its object is destroyed, which lets the test see the old line go
    // without touching freed memory.
    QPointer<AssetAddress> first = coordinate.line();
    ASSERT_TRUE(first);
    ASSERT_TRUE(awaitCondition([&] { return !first->loading(); }, kLimit));
    EXPECT_TRUE(first->shownText().endsWith(u"Survey Lane, Demo Flats QLD 4000, Australia"));

    coordinate.setCoordinate(-27.5, 153, DemoMapPage::kMapboxToken);
    EXPECT_EQ(coordinate.line(), first) << "the same coordinate keeps its line";
    coordinate.setCoordinate(-27.6, 153, DemoMapPage::kMapboxToken);
    // No event loop runs in between, so the old line must be gone by the time setCoordinate()
    // returns.
    EXPECT_FALSE(first);
    ASSERT_TRUE(awaitCondition([&] { return !coordinate.line()->loading(); }, kLimit));
    // Three calls but two lookups: repeating the same coordinate sent nothing.
    EXPECT_EQ(demo().state().feature<DemoAssetTracker>().geocodingPaths.size(), 2);
}
