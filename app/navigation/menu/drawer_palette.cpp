/*
 * Builds the navigation menu's colours as one complete DrawerPalette per theme. DrawerPalette::of
 * picks the builder and hands back a fresh value, so a theme change means asking again. The
 * builders fill in each colour themselves and share no defaults, so a new colour field has to be
 * set in all three or it stays an invalid QColor.
 */
#include "app/navigation/menu/drawer_palette.h"

namespace {

QColor argb(QRgb value)
{
    // Values read 0xAARRGGBB. fromRgba keeps the alpha byte, which the QColor constructor taking a
    // QRgb ignores; with that one the separators and hover fills would turn opaque.
    return QColor::fromRgba(value);
}

DrawerPalette lightPalette()
{
    DrawerPalette palette;
    palette.surface = argb(0xFFFFFFFF);
    // 0x14 is 20 of 255, so this is black at about 8% over the surface.
    palette.separator = argb(0x14000000);
    palette.edge = argb(0x1A000000);
    palette.guide = argb(0x1F000000);
    palette.primaryText = argb(0xFF212529);
    palette.subpageText = argb(0xFF343A40);
    palette.secondaryText = argb(0xFF6C757D);
    palette.closeButton = argb(0xFF495057);
    palette.field = argb(0xFFF5F6F8);
    palette.fieldOutline = argb(0x24000000);
    palette.fieldFocused = argb(0xFFFFFFFF);
    palette.fieldOutlineFocused = argb(0xFF86B7FE);
    palette.hint = argb(0xFF6C757D);
    palette.hover = argb(0x0D000000);
    palette.activeRow = argb(0x1A0D6EFD);
    palette.activeSubpage = argb(0x1A0D6EFD);
    palette.marker = argb(0xFF0D6EFD);
    palette.activeText = argb(0xFF0D6EFD);
    palette.accentOverviews = true;
    return palette;
}

DrawerPalette darkPalette()
{
    DrawerPalette palette;
    palette.surface = argb(0xFF222222);
    palette.separator = argb(0x1AFFFFFF);
    palette.edge = argb(0xFF3C3C3C);
    palette.guide = argb(0x1FFFFFFF);
    palette.primaryText = argb(0xFFE9ECEF);
    palette.subpageText = argb(0xFFD8DEE4);
    palette.secondaryText = argb(0xFFADB5BD);
    palette.closeButton = argb(0xFFADB5BD);
    palette.field = argb(0xFF181818);
    palette.fieldOutline = argb(0xFF444444);
    palette.fieldFocused = argb(0xFF141414);
    palette.fieldOutlineFocused = argb(0xFF6EA8FE);
    palette.hint = argb(0xFF8C959F);
    palette.hover = argb(0x14FFFFFF);
    palette.activeRow = argb(0x296EA8FE);
    palette.activeSubpage = argb(0x2E6EA8FE);
    palette.marker = argb(0xFF6EA8FE);
    palette.activeText = argb(0xFFFFFFFF);
    palette.dark = true;
    return palette;
}

DrawerPalette glassPalette()
{
    DrawerPalette palette;
    // The fill itself lets about 10% through: 0xE6 is 230 of 255.
    palette.surface = argb(0xE6121626);
    palette.separator = argb(0x29FFFFFF);
    palette.edge = argb(0x38FFFFFF);
    palette.guide = argb(0x2EFFFFFF);
    palette.primaryText = argb(0xF0FFFFFF);
    palette.subpageText = argb(0xE0FFFFFF);
    palette.secondaryText = argb(0xB8FFFFFF);
    palette.closeButton = argb(0xCCFFFFFF);
    palette.field = argb(0x1CFFFFFF);
    palette.fieldOutline = argb(0x40FFFFFF);
    palette.fieldFocused = argb(0x2BFFFFFF);
    palette.fieldOutlineFocused = argb(0xBF93C5FD);
    palette.hint = argb(0x99FFFFFF);
    palette.hover = argb(0x1FFFFFFF);
    palette.activeRow = argb(0x33FFFFFF);
    palette.activeSubpage = argb(0x33FFFFFF);
    palette.marker = argb(0xFFFFFFFF);
    palette.activeText = argb(0xFFFFFFFF);
    palette.dark = true;
    return palette;
}

} // namespace

DrawerPalette DrawerPalette::of(CVTheme theme)
{
    switch (theme) {
    case CVTheme::light:
        return lightPalette();
    case CVTheme::dark:
        return darkPalette();
    case CVTheme::glass:
        // Glass leaves the switch for the return below, which also catches a value outside the
        // enum, so the function returns on every path.
        break;
    }
    return glassPalette();
}
