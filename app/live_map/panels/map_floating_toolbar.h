#pragma once

#include "app/live_map/panels/map_panel_drag.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

class CVIconButton;
class MapFloatingPanelsController;
class QLabel;
class QMenu;
class QScrollArea;

// The live map's controls in one floating glass bar over the map: a drag
// handle, the controls the screen hands in, a lock button and an options
// menu (dock left or right, reset). It is the controls panel of the panels
// controller, so it moves, docks, locks and resets like a floating panel,
// but its size always follows its content: as wide as the controls need
// within the minimum width and the initial rectangle's width, with its
// right edge and top at the initial rectangle's until the user moves it.
// It never collapses, has no close button and stays shown while the map is
// focused. Controls that do not fit its width wrap onto further rows, and
// rows its height cannot hold scroll.
class MapFloatingToolbar : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kMinimumWidth = 240;

    // `controls` goes into the bar, which owns it from now on.
    MapFloatingToolbar(MapFloatingPanelsController &controller, QWidget *controls,
                       bool touch = false, QWidget *parent = nullptr);

    QWidget *controls() const { return m_controls; }
    // Sizes the bar to its content within `area` and places it where the
    // controller answers; false (and nothing placed) for an area that is not
    // usable.
    bool place(const QRectF &area, const QRectF &initial, double minimumWidth = kMinimumWidth);
    // The content's natural size: every control on one row.
    QSize contentSize() const;
    // The content's height at the bar's `width`: the rows the controls wrap
    // onto, one control high each.
    int contentHeight(int width) const;
    // Opens the options menu under its button; the menu lives until it
    // closes.
    QMenu *openOptionsMenu();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int controlExtent() const;
    int chromeWidth() const;
    void refreshLock();
    void replace();

    MapFloatingPanelsController &m_controller;
    bool m_touch = false;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QLabel *m_handle = nullptr;
    QPointer<QWidget> m_controls;
    CVIconButton *m_lock = nullptr;
    CVIconButton *m_options = nullptr;
    QRectF m_area;
    QRectF m_initial;
    double m_minimumWidth = kMinimumWidth;
    bool m_placed = false;
    bool m_replaceQueued = false;
    MapPanelDrag m_dragging;
};
