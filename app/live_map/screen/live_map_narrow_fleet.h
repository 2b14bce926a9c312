#pragma once

#include "app/fleet_panel/map_fleet_view_options.h"
#include "app/fleet_panel/widget_loan.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

class FleetNarrowControls;
class FleetPanel;
class FleetStatusBlink;
class LiveMapScreen;
class LiveMapShowAll;
class MapMobileFleetHeader;

// The fleet panel of the narrow layout (a window too narrow for the
// sidebar), where the fleet list covers the map: its compact header with
// the view options sheet it opens, and its controls block with the scope
// bar. The wide header's search field, chips and selection bar are lent to
// them while the layout is narrow. Also keeps the fleet panel's blink
// phase with the screen's, so that the flashing status dots of the filter
// chips and the table blink.
class LiveMapNarrowFleet : public QObject
{
    Q_OBJECT

public:
    LiveMapNarrowFleet(LiveMapScreen &screen, LiveMapShowAll &showAll);
    ~LiveMapNarrowFleet() override;

    bool narrow() const { return m_narrow; }
    MapMobileFleetHeader *header() const;
    FleetNarrowControls *controls() const;

    // Opens the view options sheet over the screen; completes when it
    // closes.
    QCoro::Task<> openViewOptions();
    // The sheet's values and actions as they stand now.
    MapFleetViewOptionsInputs viewOptionsInputs();
    // Closes the view options sheet when it is the top route.
    void closeViewOptions();

    LiveMapScreen &screen() const { return m_screen; }
    LiveMapShowAll &showAll() const { return m_showAll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectParts();
    void update();
    void setNarrow(bool narrow);
    void placeSearchField(bool inHeader);
    void openMapOptions();
    QString fleetStatusText() const;

    LiveMapScreen &m_screen;
    LiveMapShowAll &m_showAll;
    FleetPanel &m_panel;
    // Owned by the panel's content column.
    QPointer<MapMobileFleetHeader> m_header;
    QPointer<FleetNarrowControls> m_controls;
    FleetStatusBlink *m_blink;
    WidgetLoan m_parts;
    WidgetLoan m_searchField;
    bool m_narrow = false;
};
