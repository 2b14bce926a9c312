#pragma once

#include "app/fleet_panel/fleet_show_all.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class FleetPanel;
class LiveMapScreen;

// How a run of "All assets" ended.
enum class LiveMapShowAllOutcome {
    // The whole fleet of the scope shows.
    shown,
    // Not now: the screen is inactive or changing clients.
    ignored,
    // Another request for the fleet started meanwhile, or the screen went:
    // the run ended silently.
    dropped,
    // The fleet could not be loaded (its error shows on the map).
    failed,
};

// "All assets" of the live map: every filter and tool of the fleet goes,
// and the controller leaves a focused asset, an asset set, a search client
// or the favourites for the whole fleet (of every client where the account
// has several). Each run is a fleet request of the screen's
// (LiveMapScreenState::_nextFleetRequest): it stops scope work still
// waiting, such as a search result whose client loads, and a run that finds
// another request after a wait ends silently.
class LiveMapShowAll : public QObject
{
    Q_OBJECT

public:
    explicit LiveMapShowAll(LiveMapScreen &screen);

    QCoro::Task<LiveMapShowAllOutcome> run();
    // Runs without waiting (for the buttons).
    void start();

    // What the controller and the screen hold now.
    static FleetShowAllContext context(const LiveMapScreen &screen, const FleetPanel &panel);

private:
    // The synchronous part of a run: filters, tools and details go.
    void clearLocally(const FleetShowAllPlan &plan);
    // The tab's request follows the whole fleet's view.
    void publishTabView();
    bool current(const QPointer<LiveMapShowAll> &self, quint64 generation) const;
    void settle(quint64 generation);

    QPointer<LiveMapScreen> m_screen;
};
