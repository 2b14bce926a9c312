#pragma once

#include "app/history/controls/history_look.h"

#include "app/history/comparison/history_comparison_clock.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/map/polyline_layer.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TileMapWidget;

// How a comparison pane's map draws its tiles.
struct HistoryComparisonMapOptions
{
    QUrl mapboxOrigin;
    QString token;
    QUrl platformOrigin;
    bool dark = false;
    bool satellite = false;
    std::optional<QString> style;
};

// One pane's map: the route in the pane's colour, the cursor's record as a
// ringed dot, the fit button and the notices. It fits the route once it is
// shown and again for every new list of records.
class HistoryComparisonMap : public QWidget
{
    Q_OBJECT

public:
    HistoryComparisonMap(QColor colour, QString label, const HistoryComparisonMapOptions &options,
                         QWidget *parent = nullptr);
    ~HistoryComparisonMap() override;

    // A list other than the one shown (by identity) redraws and refits.
    void setRecords(const std::vector<const AssetHistoryRecord *> *records);
    void setCurrent(const AssetHistoryRecord *record);
    const QList<LatLng> &positions() const { return m_positions; }
    const PolylineLayer &route() const { return m_route; }
    TileMapWidget *map() const { return m_map; }
    void _fit();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Marker;

    void placeChrome();

    QColor m_colour;
    QString m_label;
    TileMapWidget *m_map = nullptr;
    PolylineLayer m_route;
    std::unique_ptr<Marker> m_marker;
    const std::vector<const AssetHistoryRecord *> *m_records = nullptr;
    QList<LatLng> m_positions;
    bool m_fitPending = true;
    QToolButton *m_fit = nullptr;
    QLabel *m_noGps = nullptr;
    QLabel *m_tilesFailed = nullptr;
    QLabel *m_attribution = nullptr;
};

// One side of the comparison: its asset and window, the cursor, the record
// at or before it, then the map, or the loading or failed state.
class HistoryComparisonPane : public QWidget
{
    Q_OBJECT

public:
    HistoryComparisonPane(QString key, QString label, QColor colour, LiveMapAsset asset,
                          AssetHistoryWindow window, const HistoryComparisonMapOptions &options,
                          QWidget *parent = nullptr);

    void setRecords(const std::vector<const AssetHistoryRecord *> *records);
    void setCursor(HistoryInstant cursor);
    // `error` with `retry` (none: no retry offered).
    void setState(bool loading, const std::optional<QString> &error, std::function<void()> retry);
    HistoryComparisonMap *map() const { return m_map; }
    // The label in the pane's colour, made darker where it must read on a
    // light page.
    void setLook(const HistoryLook &look);

private:
    QString m_label;
    QColor m_colour;
    QLabel *m_title = nullptr;
    const std::vector<const AssetHistoryRecord *> *m_records = nullptr;
    QLabel *m_cursor = nullptr;
    QLabel *m_record = nullptr;
    QLabel *m_reading = nullptr;
    QLabel *m_noFix = nullptr;
    QLabel *m_none = nullptr;
    QStackedWidget *m_states = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_retry = nullptr;
    std::function<void()> m_onRetry;
    HistoryComparisonMap *m_map = nullptr;
};
