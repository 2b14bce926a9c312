#include "app/workspace/webview_tab_colours.h"

#include "app/widgets/cv.h"

namespace detail {

QColor blend(const QColor &under, const QColor &over)
{
    const qreal a = over.alphaF();
    const qreal outA = a + under.alphaF() * (1 - a);
    if (outA <= 0)
        return Qt::transparent;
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

} // namespace detail
