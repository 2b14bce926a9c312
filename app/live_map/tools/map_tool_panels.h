#pragma once

#include <QWidget>

class LiveMapTools;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The map tools' floating panels over the map: the layers panel, the
// measuring panel and the banner of the tool that takes map taps (geofence
// drawing, circle selection). Clicks outside the panels reach the map.
class MapToolPanels : public QWidget
{
    Q_OBJECT

public:
    explicit MapToolPanels(LiveMapTools &tools, QWidget *parent = nullptr);

    QWidget *layersPanel() const { return m_layers; }
    QWidget *measurementPanel() const { return m_measurement; }
    QWidget *banner() const { return m_banner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void place();
    QWidget *makeLayers();
    QWidget *makeMeasurement();
    QWidget *makeBanner();
    QCheckBox *layerSwitch(const QString &layer, const QString &label);

    LiveMapTools &m_tools;
    QWidget *m_layers = nullptr;
    QVBoxLayout *m_layerRows = nullptr;
    QWidget *m_layerBody = nullptr;
    QWidget *m_measurement = nullptr;
    QLabel *m_measureTotal = nullptr;
    QLabel *m_measureHint = nullptr;
    QPushButton *m_measureMode = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_bannerAgain = nullptr;
};
