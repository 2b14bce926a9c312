#pragma once

#include "app/map_tools/map_layer_settings.h"
#include "app/map_tools/map_layer_status.h"

#include <QWidget>

class LiveMapTools;
class MapLayersPanel;
class MapLegendView;
class MapMeasurementPanel;
class QLabel;
class QPushButton;

// The map tools' panels over the map: the layers panel, the measuring
// panel and the banner of the tool that takes map taps (geofence drawing,
// circle selection). Clicks outside the panels reach the map. On the
// sidebar layout the screen's floating frames take the layers and
// measuring panels; here they have their own title and close button, and
// scroll what the map's height cannot hold.
class MapToolPanels : public QWidget
{
    Q_OBJECT

public:
    explicit MapToolPanels(LiveMapTools &tools, QWidget *parent = nullptr);

    MapLayersPanel *layersPanel() const { return m_layers; }
    MapMeasurementPanel *measurementPanel() const { return m_measurement; }
    QWidget *banner() const { return m_banner; }
    // Places the panels it holds and lets clicks elsewhere reach the map;
    // again after a floating frame gave one back.
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void showLayers();
    QWidget *makeBanner();
    MapLayerSettings layerSettings() const;
    void setLayers(const MapLayerSettings &settings);
    MapLayerStatus layerStatus(const QString &layer) const;

    LiveMapTools &m_tools;
    MapLegendView *m_legend = nullptr;
    MapLayersPanel *m_layers = nullptr;
    MapMeasurementPanel *m_measurement = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_bannerAgain = nullptr;
    // "Cancel" while a circle or geofence is drawn, "Done" once a circle is.
    QPushButton *m_bannerEnd = nullptr;
};
