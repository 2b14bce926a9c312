/*
 * Compares the brand list of the running build with a table written out by hand, then draws each
 * brand's logo. Brand::values() holds the list, and forKey() and current() look up entries in it.
 * BrandLogo gets an asset name and a largest size, works out its layout from the image and may
 * draw from a reduced copy or a preloaded one. The drawing tests compare whole images, since
 * neither shortcut may change the layout or visibly change the picture.
 */
#include "app/branding/brand.h"
#include "app/branding/brand_logo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <QStringList>

namespace {

struct BrandRow
{
    const char *key;
    const char *displayName;
    QRgb primary;
    QRgb accent;
    bool flag;
};

// The brand table as the product defines it, in declaration order.
const BrandRow kBrands[] = {
    {"corvessen", "Corvessen", 0xFF007EA3, 0xFF007EA3, true},
    {"verdanique", "Verdanique", 0xFF000000, 0xFF2CE226, true},
    {"lumasoric", "Lumasoric", 0xFF2A529E, 0xFFF7921D, true},
    {"oxel", "Oxel", 0xFF444444, 0xFF0194CC, false},
    {"mirabolta", "Mirabolta", 0xFF553C82, 0xFF553C82, true},
    {"zelmor", "Zelmor", 0xFFFF8500, 0xFFFF8500, true},
};

TEST(Brand, tableHoldsEveryBrandInDeclarationOrder)
{
    const QList<Brand> &brands = Brand::values();
    // Stops the test on a mismatch, because the loop uses the same index for both tables.
    ASSERT_EQ(brands.size(), int(std::size(kBrands)));
    for (int i = 0; i < brands.size(); ++i) {
        const BrandRow &row = kBrands[i];
        const Brand &brand = brands[i];
        SCOPED_TRACE(row.key);
        // The id doubles as the position in the list, so an entry moved in one place only fails
        // here.
        EXPECT_EQ(int(brand.id), i);
        EXPECT_EQ(brand.key, QLatin1String(row.key));
        EXPECT_EQ(brand.displayName, QLatin1String(row.displayName));
        EXPECT_EQ(brand.primary.rgba(), row.primary);
        EXPECT_EQ(brand.accent.rgba(), row.accent);
        EXPECT_EQ(brand.flag, row.flag);
        EXPECT_EQ(brand.logoAsset, QStringLiteral("assets/brands/%1_logo.png").arg(row.key));
        EXPECT_FALSE(brand.platformHost.isEmpty());
        // Compares addresses: the lookup must return the list's own entry and not a copy.
        EXPECT_EQ(&Brand::forKey(brand.key), &brand);
    }
    EXPECT_EQ(
        Brand::forKey(QStringLiteral("zelmor")).moduleLabels,
        (QMap<QString, QString> {{QStringLiteral("quilmark"), QStringLiteral("Zelmor Command")}}));
    EXPECT_TRUE(Brand::forKey(QStringLiteral("oxel")).moduleLabels.isEmpty());
}

TEST(Brand, unknownKeyFailsWithTheKeyInQuotes)
{
    // "Corvessen" differs from a real key only in its capital letter, so the lookup is
    // case-sensitive. An empty key fails too, with nothing between the quotes.
    for (const QString &key : {QStringLiteral("acme"), QStringLiteral("Corvessen"), QString()}) {
        SCOPED_TRACE(key.toStdString());
        try {
            Brand::forKey(key);
            ADD_FAILURE() << "no error";
        } catch (const BrandArgumentError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Unknown brand \"%1\"").arg(key));
        }
    }
}

TEST(Brand, currentIsTheBrandOfTheBuild)
{
    EXPECT_EQ(Brand::buildKey(), QLatin1String(CORVESSEN_TEST_BRAND));
    EXPECT_EQ(Brand::current().key, Brand::buildKey());
    // Both calls must return the same object, so callers may keep the reference.
    EXPECT_EQ(&Brand::current(), &Brand::current());
}

TEST(BrandLogo, everyBrandShipsATransparentLogo)
{
    for (const Brand &brand : Brand::values()) {
        SCOPED_TRACE(brand.key.toStdString());
        const QImage logo = brandLogoImage(brand.logoAsset);
        ASSERT_FALSE(logo.isNull());
        EXPECT_GT(logo.width(), logo.height());
        EXPECT_TRUE(logo.hasAlphaChannel());
        // An alpha channel alone does not prove transparency, since the image could still be
        // opaque throughout; the corner pixel shows that the background really is clear.
        EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    }
}

// The largest width is 16777215. Multiplied by an image height of 129 or more it no longer fits a
// 32-bit int, so the height has to be worked out without that overflow and then held at 64.
TEST(BrandLogo, heightFollowsTheWidthUpToTheMaximum)
{
    const Brand &brand = Brand::current();
    BrandLogo logo(brand.logoAsset, QSize(300, 64));
    ASSERT_TRUE(logo.isLoaded());
    EXPECT_GT(logo.heightForWidth(10), 0);
    EXPECT_LT(logo.heightForWidth(10), 64);
    // Layouts ask with the largest width a widget may have.
    EXPECT_EQ(logo.heightForWidth(QWIDGETSIZE_MAX), 64);
}

TEST(BrandLogo, missingAssetLeavesAnEmptyBox)
{
    BrandLogo logo(QStringLiteral("assets/brands/nobody_logo.png"), QSize(300, 64));
    logo.resize(300, 64);
    EXPECT_FALSE(logo.isLoaded());
    EXPECT_TRUE(logo.logoRect().isEmpty());
    EXPECT_EQ(logo.sizeHint(), QSize(0, 0));
    // The widget itself still measures 300 by 64, so this runs the painting with no image to draw.
    EXPECT_FALSE(logo.grab().isNull());
}

// A logo of the splash's size paints from the small copy the build makes;
// one with room for more, drawn in the same box, from the logo itself. Both
// lay out alike and draw alike but for the second filtering's rounding.
TEST(BrandLogo, smallCopyDrawsAsTheLogoItself)
{
    const QSize box(300, 64);
    for (const Brand &brand : Brand::values()) {
        SCOPED_TRACE(brand.key.toStdString());
        BrandLogo small(brand.logoAsset, box);
        // Four times the box, 1200 by 256, is the room that makes this one draw from the full
        // logo.
        BrandLogo full(brand.logoAsset, box * 4);
        small.resize(box);
        // Both widgets get the same size, so the pictures can be compared pixel by pixel.
        full.resize(box);
        EXPECT_EQ(small.sizeHint(),
                  brandLogoImage(brand.logoAsset).size().scaled(box, Qt::KeepAspectRatio));
        EXPECT_EQ(small.logoRect(), full.logoRect());
        const QImage drawn = small.grab().toImage();
        const QImage expected = full.grab().toImage();
        // The loops take their limits from the first image and read the second at the same
        // positions.
        ASSERT_EQ(drawn.size(), expected.size());
        // Keeps the largest difference in any channel of any pixel, not an average. Channel
        // differences of 3, 10, 0 and 1 in one pixel raise it to 10, and a single pixel that is
        // more than 24 off fails the brand.
        int worst = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst
                    = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        EXPECT_LE(worst, 24);
    }
}

// The splash's logo may come from a read started before the application:
// it must draw exactly what a logo that reads its own draws, and a preload
// of one asset must not stand in for another's.
TEST(BrandLogo, preloadedLogoDrawsLikeOneReadOnItsOwn)
{
    const auto drawn = [](const QString &asset) {
        BrandLogo logo(asset, QSize(300, 64));
        logo.resize(300, 64);
        return logo.grab().toImage();
    };
    const QString asset = Brand::current().logoAsset;
    const QString other = Brand::values().constLast().logoAsset;
    ASSERT_NE(asset, other);
    // The preload is for one asset while the next line draws another. The second drawing of that
    // other logo is the reference for the first.
    preloadBrandLogo(asset, QSize(300, 64));
    const QImage otherLogo = drawn(other);
    EXPECT_EQ(otherLogo, drawn(other));
    EXPECT_NE(otherLogo, drawn(asset));
    // Asked for again, as the drawings above may have used the earlier preload. One of the two
    // drawings compared next can then use it while the other reads the asset itself.
    preloadBrandLogo(asset, QSize(300, 64));
    EXPECT_EQ(drawn(asset), drawn(asset));

    // A preload that finds no image must leave the logo unloaded, just as without a preload.
    preloadBrandLogo(QStringLiteral("assets/brands/nobody_logo.png"), QSize(300, 64));
    EXPECT_FALSE(
        BrandLogo(QStringLiteral("assets/brands/nobody_logo.png"), QSize(300, 64)).isLoaded());
}

} // namespace
