/*
 * Checks how assets become marker pictures: colour names give colours, colours are grouped into a
 * cluster's slices, and the slices, sizes and counts go to a sprite store that draws and keeps the
 * pictures. The blink phase enters at the colour step, so one cluster can have two different
 * looks. The store tests depend on call order, because each request may reuse a kept picture or
 * drop an older one. Headings, titles, thumbnail addresses and photo decoding are checked on their
 * own.
 */
#include "app/fleet_panel/map_thumbnail_loader.h"
#include "app/live_map/canvas/map_marker_sprites.h"
#include "app/map_engines/map_marker_style.h"
#include "tests/app/live_map/canvas/canvas_test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

TEST(MapMarkerStyleTest, ColourNamesGiveTheTableOrHexOrGrey)
{
    struct Case
    {
        QString name;
        QRgb rgb;
    };
    // The flashing suffix is understood after a name from the table, but not after a hex value,
    // which then turns grey. Eight hex digits start with alpha, and that part is dropped: ff3366cc
    // gives 3366CC at full opacity.
    const Case cases[] = {
        {u"green"_s, 0x00FF00},         {u"green_flashing"_s, 0x00FF00},   {u"purple"_s, 0x800080},
        {u"pink_flashing"_s, 0xFFC0CB}, {u"#3366cc"_s, 0x3366CC},          {u"3366cc"_s, 0x3366CC},
        {u"ff3366cc"_s, 0x3366CC},      {u"#3366cc_flashing"_s, 0x888888}, {u"teal"_s, 0x888888},
        {QString(), 0x888888},
    };
    for (const Case &c : cases) {
        const QColor colour = mapStatusColour(c.name);
        // The mask removes the alpha byte that rgb() always sets to FF, so the table can hold
        // plain six-digit colours.
        EXPECT_EQ(colour.rgb() & 0xFFFFFF, c.rgb) << c.name.toStdString();
        EXPECT_EQ(colour.alpha(), 255) << c.name.toStdString();
    }
}

TEST(MapMarkerStyleTest, FlashingNamesFadeOnlyWhileThePhaseIsOff)
{
    EXPECT_EQ(mapMarkerColour(u"green"_s, false).alphaF(), 1.0);
    EXPECT_EQ(mapMarkerColour(u"green_flashing"_s, true).alphaF(), 1.0);
    // The tolerance leaves room for alpha stored in steps of 1/255: 46/255 is about 0.1804.
    EXPECT_NEAR(mapMarkerColour(u"green_flashing"_s, false).alphaF(), 0.18, 0.003);
    EXPECT_TRUE(mapColourNameAlerts(u"red_flashing"_s));
    EXPECT_FALSE(mapColourNameAlerts(u"green"_s));
}

TEST(MapMarkerStyleTest, ClusterSlicesFollowTheBlinkPhase)
{
    const QList<QString> names {u"red"_s, u"red_flashing"_s, u"green"_s};
    // While the phase is on, red and flashing red have the same colour and share one slice of 2.
    // While it is off the flashing one is faded, so it becomes a slice of its own and there are
    // three.
    const MapClusterLook on = mapClusterLook(names, true);
    ASSERT_EQ(on.slices.size(), 2);
    EXPECT_EQ(on.slices[0].count, 2);
    EXPECT_EQ(on.slices[1], (MapClusterSlice {QColor(0, 255, 0), 1}));
    const MapClusterLook off = mapClusterLook(names, false);
    ASSERT_EQ(off.slices.size(), 3);
    EXPECT_EQ(off.slices[0].count, 1);
    EXPECT_NEAR(off.slices[1].colour.alphaF(), 0.18, 0.003);
    // Both reds count as alerts in either phase, so the badge does not blink along with the ring.
    EXPECT_EQ(on.alerts, 2);
    EXPECT_EQ(off.alerts, 2);
    // This comparison tells whether a change of phase needs a new picture. Two looks built from
    // the same names and phase must not differ.
    EXPECT_TRUE(on.ringDiffers(off));
    EXPECT_FALSE(on.ringDiffers(mapClusterLook(names, true)));
    EXPECT_EQ(mapClusterAccessibleLabel(3, 2), u"3 grouped assets, 2 alerts"_s);
    EXPECT_EQ(mapClusterAccessibleLabel(3, 1), u"3 grouped assets, 1 alert"_s);
    EXPECT_EQ(mapClusterAccessibleLabel(4, 0), u"4 grouped assets"_s);
}

TEST(MapMarkerStyleTest, ClusterSizesAndCountType)
{
    // The size goes up at 10 and again at 50 assets, so each limit is checked on both sides.
    EXPECT_EQ(mapClusterMarkerSize(9), 44);
    EXPECT_EQ(mapClusterMarkerSize(10), 50);
    EXPECT_EQ(mapClusterMarkerSize(49), 50);
    EXPECT_EQ(mapClusterMarkerSize(50), 56);
    EXPECT_EQ(mapClusterCountPixelSize(44), 14);
    EXPECT_EQ(mapClusterCountPixelSize(50), 14);
    EXPECT_EQ(mapClusterCountPixelSize(56), 15);
}

TEST(MapMarkerStyleTest, ArrowHeadingsAndTitles)
{
    using canvas_test::asset;
    const auto headed = [](const QJsonValue &heading) {
        return asset(u"1"_s, {1, 1}, u"normal"_s, {{u"heading"_s, heading}});
    };
    // Both ends of 0 to 360 are accepted, and 360 is not folded to 0. A heading outside the range,
    // or none at all, gives no arrow instead of a wrong one.
    EXPECT_EQ(mapAssetArrowHeading(headed(0)), 0.0);
    EXPECT_EQ(mapAssetArrowHeading(headed(360)), 360.0);
    EXPECT_EQ(mapAssetArrowHeading(headed(-1)), std::nullopt);
    EXPECT_EQ(mapAssetArrowHeading(headed(360.5)), std::nullopt);
    EXPECT_EQ(mapAssetArrowHeading(asset(u"1"_s, {1, 1})), std::nullopt);

    // The reference is present but empty, and that counts as missing, so the title falls back to
    // the name.
    const LiveMapAsset unnamed = asset(u"7"_s, {1, 1}, u"immobilised"_s,
                                       {{u"reference"_s, u""_s}, {u"name"_s, u"Tipper"_s}});
    EXPECT_EQ(mapAssetTitle(unnamed), u"Tipper"_s);
    EXPECT_EQ(mapAssetAccessibleLabel(unnamed, canvas_test::now()), u"Tipper, Immobilised"_s);
}

TEST(MapMarkerStyleTest, ThumbnailsLoadOnlyFromHttpsAddresses)
{
    const QUrl origin(u"https://fleet.example"_s);
    struct Case
    {
        std::optional<QString> given;
        std::optional<QString> loaded;
    };
    // A relative path is resolved against the origin and takes its https scheme. Plain http, other
    // schemes, an address with a user name and password, one that cannot be parsed, and an empty
    // or missing one all give nothing.
    const Case cases[] = {
        {u"/media/a.jpg"_s, u"https://fleet.example/media/a.jpg"_s},
        {u"https://cdn.example/b.png"_s, u"https://cdn.example/b.png"_s},
        {u"http://cdn.example/b.png"_s, std::nullopt},
        {u"ftp://cdn.example/b.png"_s, std::nullopt},
        {u"https://user:pw@cdn.example/b.png"_s, std::nullopt},
        {u"https://[::1"_s, std::nullopt},
        {u""_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = mapAssetThumbnailUrl(c.given, origin);
        // The address is turned into optional text, so a refused one compares as no value and not
        // as an empty string.
        EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, c.loaded)
            << c.given.value_or(u"(none)"_s).toStdString();
    }
}

TEST(MapMarkerStyleTest, RingOfNoAssetsDrawsNothingAndClusterSpritesShowTheBadge)
{
    MapMarkerSprites sprites;
    // With no assets there are no slices to share out, and the picture must be clear even at its
    // anchor, where a cluster would show its disc.
    const MapSprite &none = sprites.cluster(MapClusterLook {}, 56);
    EXPECT_EQ(none.image(1).pixel(none.anchor().toPoint()), qRgba(0, 0, 0, 0));

    const MapClusterLook alerting = mapClusterLook({u"red"_s, u"green"_s}, true);
    const MapSprite &sprite = sprites.cluster(alerting, 44);
    const QImage picture = sprite.image(1);
    // The badge's red centre sits on the square's top-right corner.
    const QPoint corner = (sprite.anchor() + QPointF(22, -22)).toPoint();
    const QColor badge = picture.pixelColor(corner);
    EXPECT_GT(badge.red(), 200);
    EXPECT_LT(badge.green(), 100);
    // Two green assets raise no alert, so the same corner stays nearly clear.
    const QImage quiet
        = sprites.cluster(mapClusterLook({u"green"_s, u"green"_s}, true), 44).image(1);
    EXPECT_LT(quiet.pixelColor(corner).alpha(), 40);
}

// Cluster pictures are put together from discs, counts and badges kept
// across looks, with the ring written into their pixels; at either pixel
// ratio each looks as the whole picture drawn by a painter in one go,
// whichever looks came before it. The painter strokes the ring as a
// polygon a little inside the circle, so the ring's edge pixels differ by
// part of a pixel's cover; colours, angles and everything else agree.
TEST(MapMarkerStyleTest, ClusterPicturesMatchOneDrawnWhole)
{
    const auto drawnWhole = [](const MapClusterLook &look, double size, qreal ratio) {
        // This margin on every side has to match the one the sprites use, or the size check fails.
        // A 44 pixel cluster becomes 66 pixels wide at ratio 1 and 132 at ratio 2.
        const double room = 11;
        const int pixels = int(std::ceil((size + 2 * room) * ratio));
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(room, room, size, size);
        MapMarkerSprites::paintClusterDisc(painter, square);
        // The 7 pixel pen is centred on this radius, so the ring reaches from 7.5 to 0.5 pixels
        // inside the disc's edge.
        const double radius = size / 2 - 4;
        const QRectF ring(square.center() - QPointF(radius, radius),
                          QSizeF(radius * 2, radius * 2));
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock. 90 * 16 is
        // therefore twelve o'clock, and the negative sweep below runs clockwise.
        double start = 90 * 16;
        for (const MapClusterSlice &slice : look.slices) {
            // Two of three assets sweep -3840, which is 240 degrees. The running start stays a
            // double and is rounded only for drawing, so rounding errors do not add up from slice
            // to slice.
            const double sweep = -360.0 * 16 * slice.count / look.total;
            painter.setPen(QPen(slice.colour, 7, Qt::SolidLine, Qt::FlatCap));
            painter.drawArc(ring, int(std::lround(start)), int(std::lround(sweep)));
            start += sweep;
        }
        QFont font;
        font.setPixelSize(mapClusterCountPixelSize(size));
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(square, Qt::AlignCenter, QString::number(look.total));
        // The badge is drawn last, as it overlaps the disc and must lie on top.
        if (look.hasAlert()) {
            painter.setPen(QPen(Qt::white, 1.5));
            painter.setBrush(QColor::fromRgba(0xFFE53935));
            painter.drawEllipse(square.topRight(), 5.25, 5.25);
        }
        return image;
    };
    // The looks hold 3, 3, 121 and 138 assets, which covers two marker sizes, counts of one and
    // three digits, and slices as thin as 1/121 of the ring, about 3 degrees.
    const QList<MapClusterLook> looks {
        mapClusterLook({u"green"_s, u"green"_s, u"yellow"_s}, true),
        mapClusterLook({u"red"_s, u"green"_s, u"green"_s}, true),
        mapClusterLook(QList<QString>(120, u"blue"_s) << u"red_flashing"_s, false),
        mapClusterLook(
            QList<QString>(37, u"purple"_s) << QList<QString>(100, u"green"_s) << u"blue"_s, true),
    };
    for (const qreal ratio : {1.0, 2.0}) {
        // One store serves all looks of a ratio, so later pictures are built from parts that
        // earlier ones left behind. A new store per ratio keeps the two ratios apart.
        MapMarkerSprites sprites;
        for (const MapClusterLook &look : looks) {
            const double size = mapClusterMarkerSize(look.total);
            const QImage composed = sprites.cluster(look, size).image(ratio);
            const QImage whole = drawnWhole(look, size, ratio);
            // The loop below reads both images at the same coordinates, so different sizes have to
            // end the test here.
            ASSERT_EQ(composed.size(), whole.size());
            // Pixels that differ at all, that differ by more than part of a
            // pixel's cover, and the mean difference over the ring's pixels.
            int differing = 0;
            int far = 0;
            int ring = 0;
            double sum = 0;
            const QPointF centre = QPointF(composed.width(), composed.height()) / 2;
            for (int y = 0; y < whole.height(); ++y) {
                for (int x = 0; x < whole.width(); ++x) {
                    const QRgb a = composed.pixel(x, y);
                    const QRgb b = whole.pixel(x, y);
                    const int difference = std::max(
                        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    // Distances are measured from pixel centres and divided by the ratio, which
                    // makes the ring test the same at both ratios.
                    const double distance
                        = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) / ratio;
                    // Half the pen is 3.5 pixels. The extra pixel takes in the soft edges, where
                    // the two ways of drawing are expected to disagree.
                    const bool onRing = std::abs(distance - (size / 2 - 4)) <= 4.5;
                    ring += onRing;
                    // Ring pixels add to the mean, while the others are counted when they differ
                    // by more than 3 levels. Large differences are counted everywhere.
                    if (onRing)
                        sum += difference;
                    else
                        differing += difference > 3;
                    far += difference > 100;
                }
            }
            // The badge's soft shadow is left out of the reference.
            EXPECT_LT(differing, look.hasAlert() ? 160 * ratio * ratio : 1)
                << look.total << " assets at ratio " << ratio;
            // About one twentieth of the ring's pixel count may differ strongly, which leaves room
            // for edges but not for a slice in the wrong colour or place.
            EXPECT_LT(far, ring / 20 + 2) << look.total << " assets at ratio " << ratio;
            EXPECT_LT(sum / ring, 10.0) << look.total << " assets at ratio " << ratio;
        }
    }
}

TEST(MapMarkerStyleTest, PhotosDecodeAtTheirShownSizeCoverFitted)
{
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The painter is a temporary and finishes at the end of this statement, so the image is
    // complete before it is saved.
    QPainter(&wide).fillRect(QRect(0, 0, 50, 100), Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // To cover 96 by 96 the picture becomes 192 by 96, and 48 columns are cut from each side. The
    // red part is exactly 48 columns wide after scaling, so column 2 is already blue.
    const QImage shown = MapThumbnailLoader::coverDecoded(png, 96);
    EXPECT_EQ(shown.size(), QSize(96, 96));
    // The middle is kept: the red quarter on the left is cut away.
    EXPECT_EQ(shown.pixelColor(2, 48), QColor(Qt::blue));
    // Data that is not a picture gives a null image, which callers can test for.
    EXPECT_TRUE(MapThumbnailLoader::coverDecoded("not an image", 96).isNull());
}

// Labels and clusters keep within their budgets by dropping the pictures
// used least recently; a picture in use is found again, not drawn anew.
TEST(MapMarkerStyleTest, SpritesBeyondTheBudgetDropTheLeastRecentlyUsed)
{
    // Four bytes per pixel, with each side rounded up to a whole pixel, as the store's own count
    // is expected to do.
    const auto bytes = [](const MapSprite &sprite) {
        return qsizetype(std::ceil(sprite.size().width()))
            * qsizetype(std::ceil(sprite.size().height())) * 4;
    };
    // A throwaway store measures one label, so the budget below holds exactly two whatever the
    // font. This relies on A, B and C having pictures of equal size.
    const qsizetype label = bytes(MapMarkerSprites().label(u"A"_s, Qt::white, 10));
    // The second budget is for clusters. One byte is less than any picture needs, which sets up
    // the last part of the test.
    MapMarkerSprites sprites(2 * label, 1);
    // Copies held here keep each picture alive, so that one drawn anew
    // cannot take a dropped one's address.
    const MapSprite a = sprites.label(u"A"_s, Qt::white, 10);
    const MapSprite b = sprites.label(u"B"_s, Qt::white, 10);
    EXPECT_EQ(sprites.bytes().labels, 2 * label);
    // A lookup also counts as a use. It moves A ahead of B, so adding C drops B although A was
    // drawn first.
    EXPECT_EQ(sprites.label(u"A"_s, Qt::white, 10).picture(), a.picture())
        << "used again, A is the most recent";
    const MapSprite c = sprites.label(u"C"_s, Qt::white, 10);
    EXPECT_EQ(sprites.bytes().labels, 2 * label);
    EXPECT_EQ(sprites.label(u"A"_s, Qt::white, 10).picture(), a.picture());
    // Drawing B again needs room in turn, and the total stays at two labels because another one is
    // dropped for it.
    EXPECT_NE(sprites.label(u"B"_s, Qt::white, 10).picture(), b.picture())
        << "B, the least recent, was dropped and is drawn anew";
    EXPECT_EQ(sprites.bytes().labels, 2 * label);

    // A budget smaller than one picture holds the latest alone.
    const MapClusterLook look = mapClusterLook({u"green"_s, u"red"_s}, true);
    // The picture is kept although it is over the budget, so asking for it again straight away
    // finds it.
    const MapSprite small = sprites.cluster(look, 44);
    EXPECT_EQ(sprites.cluster(look, 44).picture(), small.picture());
    // The larger picture pushes out the smaller one. The total is then that of a single 50 pixel
    // cluster, and the 44 pixel one has to be drawn anew.
    const MapSprite large = sprites.cluster(look, 50);
    EXPECT_EQ(sprites.bytes().clusters, MapMarkerSprites::clusterPictureBytes(50));
    EXPECT_NE(sprites.cluster(look, 44).picture(), small.picture());
}
