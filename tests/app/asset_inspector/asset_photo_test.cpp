// The asset photo against the demo platform's photos: what a preview-less
// thumbnail offers, the size cap, and the full view's zoom bounds.
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/asset_photo_loader.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWheelEvent>

#include <chrono>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

constexpr auto kPhotoWait = 10s;
const QString kPhotos = u"/asset-photos/<name>"_s;

class AssetPhotoTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        m_original = demo().platform().router().handler("GET", kPhotos);
    }
    void TearDown() override { demo().platform().router().addAsync("GET", kPhotos, m_original); }

    static QString photoUrl() { return demo().origin().toString() + u"/asset-photos/truck.png"_s; }
    // Counts the requests for photos from now on.
    void countRequests()
    {
        // Counts, then hands the request to the saved handler, so the photo is still served. The
        // lambda holds `this`, so TearDown() must replace it before the fixture is destroyed.
        demo().platform().router().addAsync("GET", kPhotos, [this](DemoRequest request) {
            ++requests;
            return m_original(std::move(request));
        });
    }
    int requests = 0;

private:
    Router::AsyncHandler m_original;
};

} // namespace

TEST_F(AssetPhotoTest, APreviewlessPhotoLoadsButOffersNoPressAndIsAnnouncedAsAnImage)
{
    AssetPhoto previewable(72);
    previewable.setPhoto(photoUrl(), demo().origin(), u"Truck 7"_s);
    // Name and tooltip are set by setPhoto() itself; nothing here waits for the image.
    EXPECT_EQ(previewable.accessibleName(), u"View photo of Truck 7");
    EXPECT_EQ(previewable.toolTip(), u"View asset photo");

    AssetPhoto card(52, false, u"local_shipping"_s);
    card.setPhoto(photoUrl(), demo().origin(), u"Truck 7"_s);
    // Waiting for the image shows that a photo without a preview is still fetched, and that the
    // checks below hold once it is there.
    ASSERT_TRUE(awaitCondition([&] { return card.hasImage(); }, kPhotoWait));
    EXPECT_FALSE(card.previewable());
    EXPECT_EQ(card.accessibleName(), u"Photo of Truck 7");
    EXPECT_TRUE(card.toolTip().isEmpty());
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);

    // An address of spaces counts as no photo, and the name drops the earlier photo at once.
    card.setPhoto(u"   "_s, demo().origin(), u"Truck 7"_s);
    EXPECT_EQ(card.accessibleName(), u"No photo available for Truck 7");
}

TEST_F(AssetPhotoTest, AFetchStopsAtTheSizeCap)
{
    QNetworkAccessManager client;
    const QUrl url(photoUrl());
    // The cap of 20 MiB leaves ample room, so the bytes arrive whole and decode to the full 240 by
    // 240 picture.
    const QByteArray fits
        = awaitTask(fetchAssetPhotoBytes(client, url, 20 * 1024 * 1024), kPhotoWait);
    EXPECT_EQ(QImage::fromData(fits).size(), QSize(240, 240));
    // Past the cap the result is empty, not the first 1000 bytes, so a caller cannot mistake a
    // cut-off photo for a complete one.
    EXPECT_TRUE(awaitTask(fetchAssetPhotoBytes(client, url, 1000), kPhotoWait).isEmpty());
}

// A view made again, as a page rebuilds its header, shows the photo at once
// and asks nothing of the network; its thumbnail is the size it shows at.
TEST_F(AssetPhotoTest, APhotoShownBeforeShowsAgainAtOnceWithoutAFetch)
{
    countRequests();
    // The query gives this test an address of its own, so a photo already held by the shared
    // loader for another test cannot spoil the count.
    const QString url = photoUrl() + u"?again"_s;
    auto first = std::make_unique<AssetPhoto>(56, true, u"local_shipping"_s);
    first->setPhoto(url, demo().origin(), u"Truck 7"_s);
    ASSERT_TRUE(awaitCondition([&] { return first->hasImage(); }, kPhotoWait));
    // The first view is destroyed before the second is made, so the image can only come from what
    // outlives a view.
    first.reset();
    AssetPhoto again(56, true, u"local_shipping"_s);
    again.setPhoto(url, demo().origin(), u"Truck 7"_s);
    // No wait here: the image must be present as soon as setPhoto() returns.
    EXPECT_TRUE(again.hasImage());
    EXPECT_EQ(requests, 1);
    // Thumbnails are asked for by address and edge length; 56 is the size both views were made
    // with.
    const QImage thumbnail = *AssetPhotoLoader::shared().thumbnail(QUrl(url), 56);
    EXPECT_EQ(thumbnail.size(), QSize(56, 56)) << "never the photo's own 240 pixels";
}

TEST(AssetPhotoZoomTest, TheFullViewZoomsFromOneToSixTimesAndShowsItsStates)
{
    AssetPhotoZoomView view(u"Truck 7"_s);
    view.resize(300, 200);
    EXPECT_TRUE(view.loading());
    EXPECT_EQ(view.accessibleName(), u"Loading asset photo");
    view.zoomBy(2, QPointF(150, 100));
    EXPECT_EQ(view.zoom(), 1) << "nothing to zoom while loading";

    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::blue);
    view.setImage(image);
    EXPECT_EQ(view.accessibleName(), u"Photo of Truck 7");
    struct Case
    {
        qreal factor;
        qreal zoom;
    };
    // Each step starts from the zoom the last one left: 1 x 2 = 2, 2 x 2.5 = 5, 5 x 10 = 50 held
    // at 6, 6 x 0.5 = 3, and 3 x 0.01 = 0.03 held at 1. Reordering the cases changes the expected
    // values.
    for (const Case c : {Case {2, 2}, Case {2.5, 5}, Case {10, 6}, Case {0.5, 3}, Case {0.01, 1}}) {
        view.zoomBy(c.factor, QPointF(40, 40));
        EXPECT_DOUBLE_EQ(view.zoom(), c.zoom) << c.factor;
    }

    // The wheel zooms in and out about the pointer.
    QWheelEvent in(QPointF(150, 100), view.mapToGlobal(QPointF(150, 100)), {}, QPoint(0, 240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The loop ended at zoom 1, so any rise comes from this event. sendEvent() delivers it before
    // returning, and a positive vertical delta means zooming in.
    QCoreApplication::sendEvent(&view, &in);
    EXPECT_GT(view.zoom(), 1);

    // A null image is how the view learns that loading failed; it replaces the photo shown before.
    view.setImage(QImage());
    EXPECT_TRUE(view.failed());
    EXPECT_EQ(view.accessibleName(), u"Photo could not be loaded.");
}
