#pragma once

#include "app/platform_data/live_map_asset.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class LiveMapApi;
class MarkerLayer;
class QLabel;
class QStackedWidget;
class TileMapWidget;

// The asset page's small map of where an asset last reported: a Mapbox
// raster map at zoom 14 with one pin, on the token the platform hands out
// with its map configuration. Without a position, a platform client or the
// token it shows the coordinates, or "No reported position", instead.
class AssetControlLocationMap : public QWidget
{
    Q_OBJECT

public:
    AssetControlLocationMap(LiveMapAsset asset, LiveMapApi *api, QColor markerColour,
                            QWidget *parent = nullptr);
    ~AssetControlLocationMap() override;

    // A new snapshot of the same asset: no new token load. Another `api`
    // forgets the token and loads it again.
    void setAsset(LiveMapAsset asset);
    void setApi(LiveMapApi *api);
    bool showsMap() const;
    QString fallbackText() const;

private:
    static QCoro::Task<void> _loadToken(QPointer<AssetControlLocationMap> self);
    void refresh();

    LiveMapAsset m_asset;
    QPointer<LiveMapApi> m_api;
    QColor m_markerColour;
    std::optional<QString> m_token;
    bool m_failed = false;
    QString m_style;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    TileMapWidget *m_map = nullptr;
    std::unique_ptr<MarkerLayer> m_marker;
    QLabel *m_fallback = nullptr;
};
