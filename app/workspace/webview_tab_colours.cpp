/*
 * Mixes translucent colours, picks a tab's accent and builds the menu palette, without keeping any
 * state. popupPalette uses blend itself, so its highlight is the text colour laid thinly over
 * whichever surface the theme chose.
 */
#include "app/workspace/webview_tab_colours.h"

#include "app/widgets/cv.h"

namespace detail {

QColor blend(const QColor &under, const QColor &over)
{
    const qreal a = over.alphaF();
    const qreal outA = a + under.alphaF() * (1 - a);
    // Two fully transparent inputs leave no coverage, and channel below would divide by zero.
    if (outA <= 0)
        return Qt::transparent;
    // Each side counts by the share of it that shows. Black at alpha 0.5 over opaque white gives
    // outA 0.5 + 1 * 0.5 = 1 and a channel of (0 * 0.5 + 1 * 0.5) / 1 = 0.5, a mid grey.
    const auto channel
        = [&](qreal o, qreal u) { return (o * a + u * under.alphaF() * (1 - a)) / outA; };
    return QColor::fromRgbF(float(channel(over.redF(), under.redF())),
                            float(channel(over.greenF(), under.greenF())),
                            float(channel(over.blueF(), under.blueF())), float(outA));
}

QColor accentOf(const WebviewTabInfo &tab)
{
    return tab.profileColor.isValid() ? tab.profileColor : CV::brandAccent();
}

QPalette popupPalette(CVTheme theme)
{
    const bool light = theme == CVTheme::light;
    const CVMaterialTheme material = CV::materialTheme(light ? CVTheme::light : CVTheme::dark);
    QPalette palette = material.palette();
    const QColor surface = light ? QColor(Qt::white) : QColor(0x2B, 0x2D, 0x31);
    const QColor text = light ? QColor(0x1F, 0x21, 0x24) : QColor(0xF1, 0xF3, 0xF4);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        palette.setColor(role, surface);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
        palette.setColor(role, text);
        palette.setColor(QPalette::Disabled, role, CV::withAlpha(text, 0.38));
    }
    palette.setColor(QPalette::Highlight, blend(surface, CV::withAlpha(text, 0.08)));
    return palette;
}

} // namespace detail
