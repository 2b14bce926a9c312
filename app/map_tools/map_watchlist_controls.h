#pragma once

#include <QWidget>

#include <functional>

class LiveMapAsset;
class LiveMapWatchlist;
class QLabel;
class QPushButton;
class QToolButton;

// The watchlist's row in the fleet header and filters: the editor button
// ("Watchlist · 2 rules"), and while rules exist the readings' state
// (loading, the error, or how many assets are unknown), a forced refresh and
// a clear button. Follows the watchlist by itself.
class MapWatchlistControls : public QWidget
{
    Q_OBJECT

public:
    // `assets`: every asset of the screen's source, counted for "unknown".
    MapWatchlistControls(LiveMapWatchlist &watchlist, std::function<QList<LiveMapAsset>()> assets,
                         QWidget *parent = nullptr);

    void rebuild();

Q_SIGNALS:
    void editRequested();
    void refreshRequested();
    void clearRequested();

private:
    LiveMapWatchlist &m_watchlist;
    std::function<QList<LiveMapAsset>()> m_assets;
    QPushButton *m_edit;
    QLabel *m_spinner;
    QLabel *m_state;
    QToolButton *m_refresh;
    QToolButton *m_clear;
};
