#pragma once

#include "app/map_engines/google_map_camera_state.h"
#include "app/map_engines/google_map_web_view.h"
#include "toolkit/map/map_widget_layer.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QWebEngineProfile;

struct GoogleMapLayerOptions
{
    // The platform's Google Maps key; it goes into the page's loader address
    // and nowhere else (never a log or a file).
    QString apiKey;
    // The page's own address is this origin's "/map/".
    QUrl platformOrigin;
    // Host (and port) of the Maps JavaScript API: the configuration's
    // googleMapsScriptHost().
    QString scriptHost;
    bool satellite = false;
    bool darkMap = false;
    // Logical pixels kept free at the bottom of the map area.
    double bottomInset = 0;
    // Once per page, after it drew its first tiles.
    std::function<void()> onReady;
    // Once per page, on its first failure (also after a ready).
    std::function<void()> onFailure;
    // How long a page may take to become ready once its web view exists.
    std::chrono::milliseconds readinessLimit = std::chrono::seconds(25);
};

// A Google basemap under the tiled map view's other layers: a page of our own
// that runs the Google Maps JavaScript API in a display-only web view and
// follows the tiled map view's camera: add it with TileMapWidget::addWidgetLayer().
// Pointers pass through it to the map view.
//
// Each page is one generation: a new key, origin or script host throws the
// page away and starts a new one with its own readiness limit; reports of an
// older page are dropped. Camera changes are coalesced: at most one scheduled
// and one running update, each sending only the latest camera and only when
// it differs from the last one the page took; none are sent before the page
// is ready.
class GoogleMapLayer : public MapWidgetLayer
{
    Q_OBJECT

public:
    explicit GoogleMapLayer(GoogleMapLayerOptions options, QWidget *parent = nullptr);
    ~GoogleMapLayer() override;

    // Flags and inset go to the page as a camera; a new key, origin or
    // script host starts a new page.
    void setOptions(GoogleMapLayerOptions options);
    const GoogleMapLayerOptions &options() const { return m_options; }

    bool isReady() const { return m_ready; }
    bool hasFailed() const { return m_failed; }
    int generation() const { return m_generation; }
    // The current page's web view; none for a blank key.
    QWebEngineView *webView() const { return m_view; }
    // The camera last taken by the page, as JSON.
    const QString &lastCameraSent() const { return m_lastCameraSent; }

protected:
    void followMap(const MapTransform &transform) override;

private:
    void build();
    void createPage(const GoogleMapCameraState &camera);
    void dropPage();
    void notifyReady(int generation);
    void notifyFailure(int generation);
    void scheduleCamera();
    void flushCamera();
    void flushStep(int generation);

    GoogleMapLayerOptions m_options;
    // The map's camera and size; none until the map view gave them.
    std::optional<MapTransform> m_transform;
    GoogleMapWebViewSettings m_settings;
    QWebEngineProfile *m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
    QPointer<GoogleMapEnginePage> m_page;
    std::optional<QString> m_pageText;
    QString m_pendingCamera;
    QString m_lastCameraSent;
    QTimer m_readinessTimer;
    bool m_ready = false;
    bool m_failed = false;
    bool m_flushScheduled = false;
    bool m_flushing = false;
    bool m_blankKeyReported = false;
    int m_generation = 0;
};
