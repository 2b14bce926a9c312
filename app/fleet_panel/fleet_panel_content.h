#pragma once

#include "app/fleet_panel/fleet_panel_layout.h"

#include <QMap>
#include <QWidget>

class FleetFreshnessStrip;
class FleetSidebarList;
class QFrame;
class QScrollArea;
class QStackedWidget;

// The fleet panel's content column: the header (scrolling in a bounded
// viewport in the sidebar layout), the quick status filters, the narrow
// layout's filter blocks, the body of the current mode filling the rest,
// and the freshness strip under a divider. The screen hands in the headers
// and bodies it builds; the grouped list and the strip are this column's.
class FleetPanelContent : public QWidget
{
    Q_OBJECT

public:
    explicit FleetPanelContent(QWidget *parent = nullptr);
    ~FleetPanelContent() override;

    // The panel's height is taken from this widget's own.
    void setState(const FleetPanelState &state);
    const FleetPanelState &state() const { return m_state; }

    // The column owns what it is given and deletes what it replaces.
    void setSidebarHeader(QWidget *header);
    void setNarrowHeader(QWidget *header);
    void setNarrowControls(QWidget *controls);
    void setQuickFilters(QWidget *filters);
    // A notice over the body (the favourites' status); it hides itself
    // while it has nothing to say.
    void setNotice(QWidget *notice);
    // The widget shown for a body; the list body is the column's own list
    // unless replaced.
    void setBody(FleetPanelBody body, QWidget *widget);

    FleetSidebarList *list() const { return m_list; }
    FleetFreshnessStrip *freshnessStrip() const { return m_strip; }
    QWidget *currentBody() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A box that holds one widget at a time, hidden while empty.
    static QWidget *slotBox();
    static void fillSlot(QWidget *box, QWidget *widget);
    static bool slotFilled(const QWidget *box);
    void relayout();
    void followHeaderTheme();

    FleetPanelState m_state;
    QWidget *m_narrowHeader;
    QScrollArea *m_headerViewport;
    QWidget *m_narrowControls;
    QWidget *m_quickFilters;
    QWidget *m_notice = slotBox();
    QStackedWidget *m_bodies;
    QMap<FleetPanelBody, QWidget *> m_bodyWidgets;
    FleetSidebarList *m_list;
    QFrame *m_divider;
    FleetFreshnessStrip *m_strip;
};
