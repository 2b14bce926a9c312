#pragma once

#include "app/fleet_panel/map_category_assignment.h"
#include "app/live_map/history_tab.h"
#include "app/platform_data/live_map_asset.h"
#include "toolkit/widgets/notifier.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class AssetContextMenu;
class FleetPanel;
class LiveMapScreen;
class LiveMapScreenState;
class MapSelectedAssetActions;

// What the live map lets the user do to one asset or to the selected ones
// outside the map canvas: the asset context menu (rows, table, markers),
// the multi-selection's "Set…" menu, and setting categories or a site for
// 1 to 100 assets (dropping an asset on a category header adds one). With
// asset control the menu first asks whether the asset's settings page is
// offered, and "Asset settings" asks again before opening it. A menu
// or a category or site dialog is tied to the fleet view it was opened for:
// once that changes (client, account, favourites mode, the assets gone, the
// screen paused) the menu closes without acting and the dialog refuses to
// save. Made by the screen, as its child; find it with of().
class MapAssetActionsController : public QObject
{
    Q_OBJECT

public:
    // `assetControl`: makes the asset-control client of one category or
    // site session; none offers no category or site actions.
    MapAssetActionsController(LiveMapScreen *screen, MapCategoryRepositoryFactory assetControl);
    ~MapAssetActionsController() override;

    static MapAssetActionsController *of(const LiveMapScreen *screen);

    // Where "Location history" and "Trips & stops" lead; the screen's own
    // history opening unless replaced.
    std::function<void(const LiveMapAsset &asset, NativeHistoryTabOptions options)> openHistory;
    // Whether the menu offers "Share link" for the asset, and what it opens;
    // none offers no share link.
    std::function<bool(const LiveMapAsset &asset)> canShare;
    std::function<void(const LiveMapAsset &asset)> shareAsset;

    // The asset's menu at a global position; completes when it is done.
    QCoro::Task<> _assetContextMenu(LiveMapAsset asset, QPoint globalPosition);
    // Closes an open menu without acting.
    void _invalidateAssetMenu();
    QCoro::Task<> _setAssetCategories(QStringList assetIds,
                                      std::optional<QString> addCategoryId = std::nullopt,
                                      std::optional<QString> categoryName = std::nullopt);
    QCoro::Task<> _setAssetSite(QStringList assetIds);
    // Says what went wrong: the fallback for anything but an asset-control
    // failure, nothing for an account change, the session expiry once.
    void _categoryRequestFailed(std::exception_ptr error,
                                const QString &fallback
                                = QStringLiteral("Could not load categories. Please try again."));

    bool _categoryActionsAvailable() const;
    QString _categoryScopeKey() const;
    bool assetMenuOpen() const { return m_assetMenuOpen; }
    // The asset whose menu is asking asset control for its settings, if any;
    // its row's actions button waits meanwhile.
    const std::optional<QString> &assetMenuLoadingId() const { return m_assetMenuLoadingId; }
    AssetContextMenu *openMenu() const;
    bool categoryContextOpen() const { return m_categoryContextOpen; }
    ValueNotifier<bool> &categoryContextValid() { return m_categoryContextValid; }
    // The selected ids in the order the panel shows them.
    QStringList selectedIds() const;

Q_SIGNALS:
    // A category or site write ended and the fleet was reloaded.
    void assetsRefreshed();

private:
    FleetPanel *panel() const;
    std::optional<LiveMapAsset> _assetById(const QString &id) const;
    std::optional<QString> _assetClient(const LiveMapAsset &asset) const;
    bool _categoryContextCurrent() const;
    void _syncCategoryContext();
    void updateSelectionActions();
    QCoro::Task<> _refreshCategoryAssets();
    using CurrentTest = std::function<bool()>;
    // The menu from the settings check to its choice, acted on while
    // `current` holds.
    QCoro::Task<> runAssetMenu(LiveMapAsset asset, QPoint globalPosition, CurrentTest current);
    QCoro::Task<> act(QString value, LiveMapAsset asset, CurrentTest current);
    // With asset control and an opener of settings pages.
    bool settingsOffered() const;
    // Reports a failed settings check as its kind asks; whether the menu
    // still opens (without "Asset settings").
    bool menuOpensAfter(std::exception_ptr failure, const CurrentTest &current);
    void setAssetMenuLoadingId(std::optional<QString> assetId);
    QCoro::Task<> openAssetSettings(QString assetId, CurrentTest current);
    // One category or site dialog's hold on the category context.
    struct CategoryWork
    {
        quint64 generation;
        QString scopeKey;
        std::function<bool()> current;
    };
    // Opens the context for `assetIds`; none while asset control, the
    // actions or another open context forbid it.
    std::optional<CategoryWork> beginCategoryWork(const QStringList &assetIds);
    // Ends the work's context unless a newer one began, then reloads the
    // assets when a write went through and the scope is still the work's.
    QCoro::Task<> finishCategoryWork(CategoryWork work, bool changed);
    void endCategoryWork(quint64 generation);

    QPointer<LiveMapScreen> m_screen;
    LiveMapScreenState *m_state;
    MapCategoryRepositoryFactory m_assetControl;

    quint64 m_assetMenuGeneration = 0;
    bool m_assetMenuOpen = false;
    std::function<bool()> m_assetMenuCurrent;
    std::optional<QString> m_assetMenuLoadingId;
    QPointer<AssetContextMenu> m_menu;

    quint64 m_categoryGeneration = 0;
    bool m_categoryContextOpen = false;
    std::optional<QString> m_categoryContextKey;
    QStringList m_categoryContextAssetIds;
    ValueNotifier<bool> m_categoryContextValid {false};
    QPointer<MapSelectedAssetActions> m_selectedActions;
};
