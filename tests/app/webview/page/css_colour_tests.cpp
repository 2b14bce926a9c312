// The colours pages report for their top bar, as the page scripts send them.
#include "app/webview/webview_page_scripts.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

struct ColourCase
{
    const char *text;
    std::optional<QRgb> expected;
};

void PrintTo(const ColourCase &c, std::ostream *out)
{
    *out << '"' << c.text << '"';
}

class CssColourTest : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(CssColourTest, ParsesOnlyOpaqueRgbAndSixDigitHex)
{
    const std::optional<QColor> colour = parseCssColour(QString::fromUtf8(GetParam().text));
    ASSERT_EQ(colour.has_value(), GetParam().expected.has_value());
    if (colour) {
        EXPECT_EQ(colour->rgba(), *GetParam().expected);
        EXPECT_EQ(colour->alpha(), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CssColourTest,
    ::testing::Values(
        ColourCase {"rgba(10, 20, 30, 0.5)", qRgb(10, 20, 30)},
        ColourCase {"rgb(1,2,3)", qRgb(1, 2, 3)},
        ColourCase {"  rgb(18, 52, 86)\n", qRgb(18, 52, 86)},
        // The pattern may sit anywhere in the text, and only three channels count.
        ColourCase {"linear-gradient(rgb(5, 6, 7) 0%, red)", qRgb(5, 6, 7)},
        // A channel above 255 is clamped, however many digits it has.
        ColourCase {"rgb(300, 20, 30)", qRgb(255, 20, 30)},
        ColourCase {"rgb(10, 99999999999999999999999, 256)", qRgb(10, 255, 255)},
        ColourCase {"#A1b2C3", qRgb(0xa1, 0xb2, 0xc3)}, ColourCase {" #000000 ", qRgb(0, 0, 0)},
        ColourCase {"#abc", std::nullopt}, ColourCase {"#a1b2c3d4", std::nullopt},
        ColourCase {"x#a1b2c3", std::nullopt}, ColourCase {"red", std::nullopt},
        ColourCase {"transparent", std::nullopt}, ColourCase {"hsl(120, 50%, 50%)", std::nullopt},
        ColourCase {"rgb(10.5, 20, 30)", std::nullopt},
        ColourCase {"rgb(10%, 20%, 30%)", std::nullopt}, ColourCase {"RGB(1, 2, 3)", std::nullopt},
        // Digits of other scripts are not channel digits.
        ColourCase {"rgb(\xd9\xa1, 2, 3)", std::nullopt}, ColourCase {"", std::nullopt}));

} // namespace
