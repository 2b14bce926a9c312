#pragma once

#include "app/asset_inspector/asset_inspector_page_context.h"
#include "app/asset_inspector/asset_tracker_support.h"
#include "app/asset_inspector/cameras/native_camera_support.h"
#include "app/asset_inspector/cameras/native_cameras_panel.h"
#include "app/asset_inspector/native_asset_inspector.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_immobilisation.h"
#include "toolkit/widgets/notifier.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

class AssetAddress;
class AssetInspectorPageState;
class NativeAssetActivityPanel;
class AssetPhoto;
class AssetTrackerDetailsView;
class LiveGaugesPanel;
class LiveMapException;
class LiveMapScreen;
class MapAssetDetailsPanel;
struct MapAssetDetailsContent;

// What the selected asset's details load beside the live stream: the
// tracker identity (its details on the overview and whether the header
// offers a share link) and the share-link sheet the header opens. The
// loaders are keyed by account, client and asset, run only while the
// details are shown on an active screen, and report an expired session to
// the screen once.
class MapAssetInspectorSupports : public QObject
{
    Q_OBJECT

public:
    // `mapboxHost`: where addresses are looked up.
    MapAssetInspectorSupports(LiveMapScreen &screen, MapAssetDetailsPanel &panel,
                              QString mapboxHost);
    ~MapAssetInspectorSupports() override;

    // Keys the loaders to the asset and fills in what the header and pages
    // take from them.
    void fill(MapAssetDetailsContent &content, const LiveMapAsset &asset);

    AssetTrackerSupport *tracker() const { return m_tracker; }
    AssetPhoto *photo() const { return m_photo; }
    AssetAddress *address() const { return m_address; }
    NativeCameraSupport *cameras() const { return m_cameras; }
    NativeCamerasPanel *camerasPanel() const { return m_camerasPanel; }
    // The cameras page shows where a capture was taken: the searched place
    // becomes the capture point while the same asset stays selected.
    void _showCapturePoint(const LiveMapAsset &asset, double latitude, double longitude);
    bool shareSheetOpen() const { return m_shareSheetOpen; }
    // The tracker of the asset whose details are open allows sharing.
    bool canShare(const LiveMapAsset &asset) const;
    // The open share sheet's asset and client still apply.
    bool _shareContextCurrent() const;
    // Opens the immobilisation sheet of the selected asset with its state
    // (once at a time) in the asset's client.
    QCoro::Task<> _openImmobilisation(LiveMapAsset asset, LiveMapImmobilisation state);
    // Opens the share-link sheet of `asset` (once at a time, while active).
    QCoro::Task<> _shareAsset(LiveMapAsset asset);

Q_SIGNALS:
    // What the details show from these loaders changed.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _assetRequestError(const LiveMapException &error);
    // What a page of the selected asset is built with (once filled).
    AssetInspectorPageContext pageContext(AssetInspectorPageState *state);
    std::optional<QString> websiteUserId() const;
    bool superuser() const;
    void syncActivity();
    // The pages that need the platform, built on their tab's first visit.
    QWidget *buildPage(NativeAssetInspectorTab tab, AssetInspectorPageState *state);
    QWidget *buildActivityPage(AssetInspectorPageState *state);
    // A recorded pre-start of the activity opens in its own tab.
    void openPrestart(const QString &prestartId);
    QWidget *buildCamerasPage(AssetInspectorPageState *state);
    // The built pages of the details' key take the asset's live record.
    void refreshPages(const QString &inspectorKey);
    void fillOverview(const LiveMapAsset &asset);
    void fillCameras(MapAssetDetailsContent &content, const LiveMapAsset &asset);
    // The asset's live gauges, keyed by its id: another asset gets a new
    // panel.
    void fillGauges(const LiveMapAsset &asset);
    void scheduleChanged();

    LiveMapScreen &m_screen;
    MapAssetDetailsPanel &m_panel;
    QString m_trackerKey;
    // The asset the details were last filled with.
    std::optional<LiveMapAsset> m_asset;
    QPointer<AssetTrackerSupport> m_tracker;
    AssetTrackerDetailsView *m_trackerView = nullptr;
    AssetPhoto *m_photo = nullptr;
    AssetAddress *m_address = nullptr;
    QString m_camerasKey;
    QPointer<NativeCameraSupport> m_cameras;
    QPointer<NativeCamerasPanel> m_camerasPanel;
    QPointer<NativeAssetActivityPanel> m_activityPanel;
    QPointer<LiveGaugesPanel> m_gauges;
    std::optional<LiveMapAsset> m_gaugesAsset;
    QString m_mapboxHost;
    bool m_changeQueued = false;
    bool m_shareSheetOpen = false;
    bool m_immobilisationOpen = false;
    std::optional<std::pair<QString, std::optional<QString>>> m_shareContext;
    ValueNotifier<bool> m_shareContextValid {false};
};
