#pragma once

#include "app/map_tools/map_layer_settings.h"
#include "app/map_tools/map_layer_status.h"
#include "app/map_tools/map_panel.h"

#include <QCheckBox>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// What the screen hands the layers panel on every change.
struct MapLayersPanelInputs
{
    MapLayerSettings settings;
    // Receives the settings with one switch changed.
    std::function<void(const MapLayerSettings &)> onChanged;
    std::function<void()> onClose;
    MapLayerStatus geofences;
    MapLayerStatus sites;
    MapLayerStatus deliveries;
};

// One layer's switch: its label on the left, the switch on the right; the
// whole row takes the click.
class MapLayerSwitch : public QCheckBox
{
    Q_OBJECT

public:
    explicit MapLayerSwitch(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

// The "Map layers" panel: the basemap picker, the asset switches (names,
// direction arrows, grouping) and the overlay switches (geofences, customer
// sites, delivery routes, colour legend) with the loading, error and
// availability of the three overlays that load from the platform. It keeps
// no state of its own: the screen gives it everything on each change, and
// each switch hands the screen new settings. At most 340 wide; the list
// scrolls when the panel is given less height than it needs.
class MapLayersPanel : public MapPanel
{
    Q_OBJECT

public:
    // The panel takes the basemap picker and the colour legend views.
    MapLayersPanel(QWidget *basemapPicker, QWidget *legend, QWidget *parent = nullptr);

    void setInputs(MapLayersPanelInputs inputs);
    const MapLayersPanelInputs &inputs() const { return m_inputs; }

    QSize sizeHint() const override;

protected:
    void framelessChanged() override;

private:
    struct Row
    {
        QString id;
        bool MapLayerSettings::*field = nullptr;
        MapLayerStatus MapLayersPanelInputs::*status = nullptr;
        MapLayerSwitch *toggle = nullptr;
        QLabel *reason = nullptr;
        QWidget *loading = nullptr;
        QLabel *loadingText = nullptr;
        QLabel *error = nullptr;
        QPushButton *retry = nullptr;
        QLabel *message = nullptr;
    };

    QWidget *makeContent(QWidget *basemapPicker);
    void addRow(QVBoxLayout *column, const QString &id, const QString &label,
                bool MapLayerSettings::*field,
                MapLayerStatus MapLayersPanelInputs::*status = nullptr);
    void showRow(const Row &row);

    MapLayersPanelInputs m_inputs;
    QWidget *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QPointer<QWidget> m_legend;
    QList<Row> m_rows;
};
