/*
 * Turns the history screen's size, text scale and current view into layout choices, and gives each
 * view its title, icon and place in the order. The functions keep no changing state, so equal
 * inputs give equal answers.
 */
#include "app/history/history_layout.h"

#include <QList>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace HistoryLayout {

bool wideWorkspace(int width)
{
    return width >= kWideFrom;
}

bool railShown(int width)
{
    return width >= kRailFrom;
}

int inspectorWidth(int width, HistoryPanelType view)
{
    const bool rail = railShown(width);
    // This view takes what is left after the rail and 360 px set aside: at 1400 px wide, 1400 -
    // 176 - 360 = 864. The upper limit of 960 applies from 1496 px.
    if (view == HistoryPanelType::tripsAndStops)
        return std::clamp(width - (rail ? kRailWidth : 0) - 360, 280, 960);
    // With the rail, 1210 px gives 338, while 1100 px would give 308 and is raised to 320. Without
    // it, 810 px gives 307.
    if (rail)
        return std::clamp(int(width * 0.28), 320, 420);
    return std::clamp(int(width * 0.38), 280, 360);
}

Body body(int width, int height, bool canPlay, double textScale)
{
    if (wideWorkspace(width))
        return Body::desktop;
    // Width has already ruled out the desktop body. A playable replay needs 100 px more height, so
    // a body 600 px high splits only without one. Text above 1.5 times normal scrolls at any
    // height.
    const int least = canPlay ? 620 : 520;
    if (height >= least && 14 * textScale <= 21)
        return Body::compactSplit;
    return Body::compactScroll;
}

int scaled(int pixels, double textScale, double most)
{
    // Rounds up so that scaled text is not cut short: 10 px at 1.25 gives 13. `most` must be at
    // least 1, the lower bound of the clamp.
    return int(std::ceil(pixels * std::clamp(textScale, 1.0, most)));
}

bool toolbarOneRow(int width, double textScale)
{
    // At a text scale of 1.5 the single row needs 1575 px; smaller text does not lower the 1050.
    return width >= kToolbarOneRowFrom * std::max(textScale, 1.0);
}

QString viewTitle(HistoryPanelType view)
{
    // There is no default case, so compilers that check enum switches can point out a new view
    // without a title. viewIcon() does the same.
    switch (view) {
    case HistoryPanelType::assetDetails:
        return u"Asset details"_s;
    case HistoryPanelType::gauges:
        return u"Gauges"_s;
    case HistoryPanelType::usageGraph:
        return u"Usage graph"_s;
    case HistoryPanelType::trips:
        return u"Trips"_s;
    case HistoryPanelType::tripsAndStops:
        return u"Trips & stops"_s;
    case HistoryPanelType::driverBehaviour:
        return u"Driver behaviour"_s;
    case HistoryPanelType::speeding:
        return u"Speeding"_s;
    case HistoryPanelType::dataList:
        return u"Data list"_s;
    case HistoryPanelType::canbusLogs:
        return u"CANBUS logs"_s;
    case HistoryPanelType::dataPoint:
        return u"Data point"_s;
    }
    return {};
}

QString viewIcon(HistoryPanelType view)
{
    switch (view) {
    case HistoryPanelType::assetDetails:
        return u"info"_s;
    case HistoryPanelType::gauges:
        return u"speed"_s;
    case HistoryPanelType::usageGraph:
        return u"show_chart"_s;
    case HistoryPanelType::trips:
        return u"directions_car"_s;
    case HistoryPanelType::tripsAndStops:
        return u"timeline"_s;
    case HistoryPanelType::driverBehaviour:
        return u"person"_s;
    case HistoryPanelType::speeding:
        return u"warning"_s;
    case HistoryPanelType::dataList:
        return u"list"_s;
    case HistoryPanelType::canbusLogs:
        return u"memory"_s;
    case HistoryPanelType::dataPoint:
        return u"place"_s;
    }
    return {};
}

const QList<HistoryPanelType> &views()
{
    // Built once on first use and shared by reference. A new view must be added here as well as to
    // both switches.
    static const QList<HistoryPanelType> all {
        HistoryPanelType::assetDetails,  HistoryPanelType::gauges,
        HistoryPanelType::usageGraph,    HistoryPanelType::trips,
        HistoryPanelType::tripsAndStops, HistoryPanelType::driverBehaviour,
        HistoryPanelType::speeding,      HistoryPanelType::dataList,
        HistoryPanelType::canbusLogs,    HistoryPanelType::dataPoint};
    return all;
}

} // namespace HistoryLayout
