/*
 * Pins the colours and styles that each theme resolves to. Fixed colours are written as literal
 * values, while those that come from the brand are compared with the current brand, so these
 * checks hold whichever brand is built. Most tests resolve tokens directly and need no widget. The
 * one on platform brightness changes the palette of the whole application and puts it back.
 */
#include "app/branding/brand.h"
#include "app/widgets/cv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace {

// Reduces a colour to 0xAARRGGBB, the form of the literals below. Comparing QColor objects would
// also compare how each one stores its channels.
QRgb rgba(const QColor &colour)
{
    return colour.rgba();
}

struct TokenRow
{
    const char *name;
    CVTheme theme;
    // Whether glass is really drawn, which takes a wallpaper, apart from the theme that was
    // chosen.
    bool glass;
    // The first byte is the alpha: 0x26 is 38 of 255, about 15 percent, and 0x4D is 77 of 255,
    // about 30 percent. A surface of 0 is fully transparent.
    QRgb ink, muted, border, surface, field, cardColour;
    // Alpha of the card shadow; negative for none.
    qreal shadowAlpha;
};

const TokenRow kTokenRows[] = {
    {"light", CVTheme::light, false, 0xFF1C2733, 0xFF6B7885, 0xFFD5DCE2, 0xFFF4F6F8, 0xFFF4F6F8,
     0xFFFFFFFF, 0.06},
    {"dark", CVTheme::dark, false, 0xFFF2F5F7, 0xFFA9B4BE, 0xFF626567, 0xFF232323, 0xFF2B2B2B,
     0xFF343434, 0.35},
    // A glass choice without a wallpaper looks exactly like the dark theme.
    {"glass without wallpaper", CVTheme::glass, false, 0xFFF2F5F7, 0xFFA9B4BE, 0xFF626567,
     0xFF232323, 0xFF2B2B2B, 0xFF343434, 0.35},
    {"glass", CVTheme::glass, true, 0xFFFFFFFF, 0xCCFFFFFF, 0x4DFFFFFF, 0x00000000, 0x26FFFFFF,
     0x26FFFFFF, -1},
};

TEST(ThemeTokens, resolveEachThemeAndGlass)
{
    for (const TokenRow &row : kTokenRows) {
        SCOPED_TRACE(row.name);
        const CVTokens tokens = CVTokens::resolve(row.theme, row.glass);
        EXPECT_EQ(rgba(tokens.ink), row.ink);
        EXPECT_EQ(rgba(tokens.muted), row.muted);
        EXPECT_EQ(rgba(tokens.border), row.border);
        EXPECT_EQ(rgba(tokens.surface), row.surface);
        EXPECT_EQ(rgba(tokens.field), row.field);
        EXPECT_EQ(rgba(tokens.cardColour), row.cardColour);
        EXPECT_EQ(tokens.cardShadow.radius, 14);
        if (row.shadowAlpha < 0) {
            EXPECT_FALSE(tokens.cardShadow.shadow);
        } else {
            // Asserted because the shadow is dereferenced in the lines below.
            ASSERT_TRUE(tokens.cardShadow.shadow);
            // The tolerance leaves room for an alpha stored in steps of 1/255: 0.35 becomes
            // 89/255, about 0.349.
            EXPECT_NEAR(tokens.cardShadow.shadow->colour.alphaF(), row.shadowAlpha, 0.003);
            EXPECT_EQ(tokens.cardShadow.shadow->offset, QPointF(0, 3));
            EXPECT_EQ(tokens.cardShadow.shadow->blurRadius, 12);
        }
        // The text styles are tied to the tokens of the same theme, so they need no columns of
        // their own in the table.
        EXPECT_EQ(tokens.small.colour, tokens.muted);
        EXPECT_EQ(tokens.body.colour, tokens.ink);
        EXPECT_EQ(tokens.heading.colour, tokens.ink);
        EXPECT_EQ(tokens.heading.weight, 600);
    }
}

TEST(ThemeTokens, brandColoursOutsideGlassAndTranslucentHeaderInGlass)
{
    for (const CVTokens &tokens :
         {CVTokens::resolve(CVTheme::light, false), CVTokens::resolve(CVTheme::dark, false)}) {
        EXPECT_EQ(tokens.accent, CV::brandAccent());
        EXPECT_EQ(tokens.headerColour, CV::brand());
        ASSERT_TRUE(tokens.headerDecoration.gradient);
        EXPECT_EQ(tokens.headerDecoration.gradient->begin, CV::brand());
        EXPECT_EQ(tokens.headerDecoration.gradient->end, CV::brandLight());
    }
    const CVTokens glass = CVTokens::resolve(CVTheme::glass, true);
    EXPECT_EQ(rgba(glass.accent), 0xFFFFFFFFu);
    // rgb() leaves the alpha out, so this line checks that the header keeps the brand's colour,
    // and the next that it is only 45 percent opaque.
    EXPECT_EQ(glass.headerColour.rgb(), CV::brand().rgb());
    EXPECT_NEAR(glass.headerColour.alphaF(), 0.45, 0.003);
    // Glass has no gradient in its header; a one-pixel line in the border colour sets it off at
    // the bottom.
    EXPECT_FALSE(glass.headerDecoration.gradient);
    EXPECT_EQ(glass.headerDecoration.bottomBorder, QColor::fromRgba(0x4DFFFFFF));
    EXPECT_EQ(glass.headerDecoration.bottomBorderWidth, 1);
}

TEST(ThemeTokens, brandDerivedColours)
{
    EXPECT_EQ(CV::brand(), Brand::current().primary);
    EXPECT_EQ(CV::brandAccent(), Brand::current().accent);
    const QColor brand = CV::brand();
    const QColor light = CV::brandLight();
    // Each channel moves 22 percent of the way to white: 0.5 becomes 0.5 + 0.5 * 0.22 = 0.61, and
    // 1 stays 1.
    EXPECT_NEAR(light.redF(), brand.redF() + (1 - brand.redF()) * 0.22, 0.002);
    EXPECT_NEAR(light.greenF(), brand.greenF() + (1 - brand.greenF()) * 0.22, 0.002);
    EXPECT_NEAR(light.blueF(), brand.blueF() + (1 - brand.blueF()) * 0.22, 0.002);
    EXPECT_EQ(CV::linkOnPaper(), CV::linkOnPaperFor(CV::brandAccent()));
}

TEST(ThemeTokens, readableForegroundAndLinkColourFollowLuminance)
{
    // The verdanique accent is bright: dark ink on it, and darkened for links.
    const QColor verdanique = Brand::forKey(QStringLiteral("verdanique")).accent;
    // The expectations below hold for a bright accent only. If the brand's accent were changed to
    // a darker one, this line would say why they fail.
    EXPECT_GT(CV::relativeLuminance(verdanique), 0.45);
    EXPECT_EQ(rgba(CV::onColour(verdanique)), 0xFF1C2733u);
    const QColor link = CV::linkOnPaperFor(verdanique);
    // A link keeps 55 percent of each channel, so 0.8 becomes 0.44. That darkens the colour and
    // keeps the proportions between the channels.
    EXPECT_NEAR(link.redF(), verdanique.redF() * 0.55, 0.002);
    EXPECT_NEAR(link.greenF(), verdanique.greenF() * 0.55, 0.002);
    EXPECT_NEAR(link.blueF(), verdanique.blueF() * 0.55, 0.002);

    const QColor corvessen = Brand::forKey(QStringLiteral("corvessen")).accent;
    // The other branch: this accent gets white on it and is used for links as it is.
    EXPECT_EQ(rgba(CV::onColour(corvessen)), 0xFFFFFFFFu);
    EXPECT_EQ(CV::linkOnPaperFor(corvessen), corvessen);

    // The two ends of the scale, black at 0 and white at 1.
    EXPECT_NEAR(CV::relativeLuminance(Qt::white), 1.0, 1e-6);
    EXPECT_NEAR(CV::relativeLuminance(Qt::black), 0.0, 1e-6);
    EXPECT_EQ(rgba(CV::onColour(Qt::white)), 0xFF1C2733u);
}

TEST(ThemeTokens, toolkitThemeTakesTheTokensOfItsThemeAndGlass)
{
    const CVMaterialTheme light = CV::materialTheme(CVTheme::light);
    EXPECT_FALSE(light.dark);
    EXPECT_EQ(rgba(light.surface), 0xFFFFFFFFu);
    EXPECT_EQ(rgba(light.background), 0xFFF4F6F8u);
    EXPECT_EQ(rgba(light.error), 0xFFC0392Bu);
    EXPECT_EQ(light.primary, CV::brand());
    EXPECT_EQ(light.cursor, CV::brand());

    // Leaving out the second argument means that there is no wallpaper, so the glass choice falls
    // back to the dark values, with the dark card colour as its surface.
    const CVMaterialTheme glassWithoutWallpaper = CV::materialTheme(CVTheme::glass);
    EXPECT_TRUE(glassWithoutWallpaper.dark);
    EXPECT_EQ(rgba(glassWithoutWallpaper.surface), 0xFF343434u);
    EXPECT_EQ(rgba(glassWithoutWallpaper.onSurface), 0xFFF2F5F7u);

    const CVMaterialTheme glass = CV::materialTheme(CVTheme::glass, true);
    EXPECT_EQ(rgba(glass.surface), 0x26FFFFFFu);
    EXPECT_EQ(rgba(glass.divider), 0x4DFFFFFFu);
    // The palette made for Qt's own widgets has to carry the same text colour as the theme.
    EXPECT_EQ(glass.palette().color(QPalette::Text), glass.onSurface);
}

TEST(ThemeTokens, withoutAScopeThePlatformBrightnessDecides)
{
    // The palette belongs to the application, so later tests would see the change if it were not
    // restored at the end.
    const QPalette saved = QApplication::palette();
    // Has no parent, and so no theme host above it to ask.
    QWidget loose;
    QPalette dark = saved;
    // Both palettes differ from the saved one in the window colour alone, which shows that its
    // brightness makes the choice.
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    EXPECT_EQ(CV::of(&loose), CVTheme::dark);
    EXPECT_EQ(rgba(CV::ink(&loose)), 0xFFF2F5F7u);
    EXPECT_FALSE(CV::glassIsRenderable(&loose));
    // Blur is on by default, even where no glass can be drawn.
    EXPECT_TRUE(CV::glassBlurEnabled(&loose));

    QPalette light = saved;
    light.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(light);
    EXPECT_EQ(CV::of(&loose), CVTheme::light);
    QApplication::setPalette(saved);
}

TEST(ThemeNames, roundTripAndRejectUnknown)
{
    for (CVTheme theme : {CVTheme::light, CVTheme::dark, CVTheme::glass})
        EXPECT_EQ(cvThemeFromName(cvThemeName(theme)), theme);
    EXPECT_EQ(cvThemeName(CVTheme::glass), QStringLiteral("glass"));
    // Names are matched by case, and an unknown or empty one gives no value instead of a default
    // theme.
    EXPECT_EQ(cvThemeFromName(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(cvThemeFromName(QString()), std::nullopt);
}

} // namespace
