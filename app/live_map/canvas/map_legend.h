#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_status.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The colour legend of the live map: one row per status present among the
// visible positioned assets, in the statuses' fixed order, then a row per
// switched-on layer, with notes for flashing statuses and empty views.

struct MapLegendLayers
{
    bool arrows = false;
    bool clustering = true;
    bool geofences = false;
    bool sites = false;
    bool deliveries = false;
};

struct MapLegendRow
{
    enum class Symbol { status, note, arrow, geofence, site, route, cluster };
    Symbol symbol = Symbol::note;
    // The status's colour name for status rows.
    QString colourName;
    QString text;
};

// `accountFavourites`: the screen shows account-wide favourites, which
// have no client layers.
QList<MapLegendRow> mapLegendRows(const QList<LiveMapAsset> &visible, const QDateTime &now,
                                  const MapLegendLayers &layers, bool accountFavourites);

// The legend column: the bold title "Colour legend" (with a close button
// "Hide colour legend" when `onClose` is given) and the rows, each symbol
// centred in a 28 px slot, an 8 px gap, then the text in the small style.
// Status dots of flashing statuses follow the blink phase.
class MapLegendView : public QWidget
{
    Q_OBJECT
public:
    explicit MapLegendView(QWidget *parent = nullptr);

    void setRows(QList<MapLegendRow> rows);
    void setFlashOn(bool flashOn);
    void setOnClose(std::function<void()> onClose);
    // A frame that carries its own title hides the legend's.
    void setTitleShown(bool shown);
    const QList<MapLegendRow> &rows() const { return m_rows; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int titleHeight() const;

    QList<MapLegendRow> m_rows;
    bool m_flashOn = true;
    bool m_titleShown = true;
    QWidget *m_close = nullptr;
    std::function<void()> m_onClose;
};
