/*
 * Maps a package group's key to a foreground and a tint from a fixed palette, with one pair for
 * light themes and one for dark.
 */
#include "app/navigation/package_accent.h"

using namespace Qt::StringLiterals;

namespace {

struct AccentColours
{
    QRgb lightForeground;
    QRgb lightTint;
    QRgb darkForeground;
    QRgb darkTint;
};

// Values are 0xAARRGGBB. Each tint repeats its foreground's colour at low opacity: 0x1F is 31 of
// 255, about 12 percent, and 0x29 is 41, about 16 percent.
constexpr AccentColours kAmber {0xFFD97706, 0x1FD97706, 0xFFFBBF24, 0x29FBBF24};
constexpr AccentColours kBlue {0xFF2563EB, 0x1A2563EB, 0xFF93C5FD, 0x2993C5FD};
constexpr AccentColours kTeal {0xFF0D9488, 0x1A0D9488, 0xFF5EEAD4, 0x265EEAD4};
constexpr AccentColours kViolet {0xFF7C3AED, 0x1A7C3AED, 0xFFC4B5FD, 0x29C4B5FD};
constexpr AccentColours kPink {0xFFDB2777, 0x1ADB2777, 0xFFF9A8D4, 0x29F9A8D4};
constexpr AccentColours kSlate {0xFF64748B, 0x1A64748B, 0xFFCBD5E1, 0x24CBD5E1};

// Comparison is exact, so "Telematics" would get slate; keys must come already lower-cased.
const AccentColours &coloursOf(const QString &key)
{
    if (key == "favourites"_L1 || key == "quil_mark"_L1)
        return kAmber;
    if (key == "telematics"_L1)
        return kBlue;
    if (key == "workforce"_L1)
        return kTeal;
    if (key == "customer_hub"_L1)
        return kViolet;
    if (key == "scheduling"_L1)
        return kPink;
    return kSlate;
}

} // namespace

PackageAccent PackageAccent::forKey(const QString &key, bool dark)
{
    const AccentColours &colours = coloursOf(key);
    // fromRgba() keeps the alpha byte. The QColor constructor taking a QRgb ignores it and would
    // make the tints opaque.
    return dark ? PackageAccent {QColor::fromRgba(colours.darkForeground),
                                 QColor::fromRgba(colours.darkTint)}
                : PackageAccent {QColor::fromRgba(colours.lightForeground),
                                 QColor::fromRgba(colours.lightTint)};
}
