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
    // Places the panels it holds and lets clicks elsewhere reach the map;
    // again after a floating frame gave one back.
    void place();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *makeLayers();
    QWidget *makeMeasurement();
    QWidget *makeBanner();
    QCheckBox *layerSwitch(const QString &layer, const QString &label);

    LiveMapTools &m_tools;
    QWidget *m_layers = nullptr;
    QWidget *m_layersHead = nullptr;
    QVBoxLayout *m_layerRows = nullptr;
    QWidget *m_layerBody = nullptr;
    QWidget *m_measurement = nullptr;
    QWidget *m_measurementHead = nullptr;
    QLabel *m_measureTotal = nullptr;
    QLabel *m_measureHint = nullptr;
    QPushButton *m_measureMode = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_bannerAgain = nullptr;
};
