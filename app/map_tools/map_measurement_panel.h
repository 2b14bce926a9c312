#pragma once

#include "app/map_tools/map_panel.h"

class MapMeasurementController;
class QLabel;
class QPushButton;
class QToolButton;

// The measurement's readout: the Distance and Area choices, the distance
// (or the area and the perimeter), the point count, a hint for the next
// step, and Undo, Clear and Done. Shown only while a measurement is under
// way or finished; at most 320 wide. Embedded in a floating panel it
// leaves the surface and the title with its close button to the panel.
class MapMeasurementPanel : public MapPanel
{
    Q_OBJECT

public:
    explicit MapMeasurementPanel(MapMeasurementController &controller, QWidget *parent = nullptr);

protected:
    void framelessChanged() override;

private:
    QWidget *makeContent();
    QToolButton *makeChip(const QString &name, const QString &label, const QString &icon, int mode);
    void refresh();

    MapMeasurementController &m_controller;
    QWidget *m_header = nullptr;
    QToolButton *m_distance = nullptr;
    QToolButton *m_area = nullptr;
    QLabel *m_value = nullptr;
    QLabel *m_perimeter = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_done = nullptr;
};
