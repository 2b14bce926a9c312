#pragma once

#include "app/history/comparison/history_comparison_selection.h"

#include "app/history/asset_history_screen.h"
#include "app/live_map/history_tab.h"
#include "app/live_map/screen/live_map_tab_builders.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class QLabel;
class QPushButton;
class QStackedWidget;

// What a desktop history view is given.
struct NativeHistoryWorkspaceInputs
{
    // The platform client for the signed-in account; the view owns and
    // closes what it makes.
    std::function<std::unique_ptr<LiveMapApi>()> createApi;
    std::function<void()> onAuthExpired;
    // "Close history"; none: no way out of its own.
    std::function<void()> onBack;
    std::function<QCoro::Task<std::optional<QString>>()> accountNamespace;
    ValueNotifier<QPointer<NativePreferencesSync>> *accountSync = nullptr;
    // Not owned: the application's one bookmarks store.
    HistoryBookmarksStore *bookmarks = nullptr;
    // The Mapbox API origin of the map's tiles; empty: the build's.
    QUrl mapboxOrigin;
    // A pre-start's answers where no pre-start tab can open; none: they
    // cannot open there.
    PrestartPageBuilder prestartPage;
};

// The history view of a desktop history tab. It makes its own platform
// client, checks the session and the client scope, loads the session's map
// configuration and then shows the asset's history screen, keeping the
// tab's title and saved request in step with the window and view shown so
// that a restored workspace reopens the same history.
class NativeHistoryWorkspace : public QWidget
{
    Q_OBJECT

public:
    static const QString kClientUnavailable;
    static const QString kOpenFailed;

    NativeHistoryWorkspace(NativeHistoryTabRequest request, NativeHistoryWorkspaceInputs inputs,
                           QWidget *parent = nullptr);
    ~NativeHistoryWorkspace() override;

    // Whether two requests show the same window (a request's own, else its
    // local day), Bluetooth mode, view and cursor.
    static bool _sameNavigation(const NativeHistoryTabRequest &a, const NativeHistoryTabRequest &b);
    // "Truck 7 · 5/3/2024", or "Truck 7 · 28/2/2024 – 3/3/2024" across days.
    static QString titleFor(const QString &label, const AssetHistoryWindow &window);
    // The basemap a request asks for, none for the Mapbox tile map (also
    // "google" without a Google Maps key).
    static std::optional<HistoryBasemap> basemapFor(const NativeHistoryTabRequest &request,
                                                    const LiveMapBootstrap &bootstrap,
                                                    const QUrl &origin, bool dark);

    const NativeHistoryTabRequest &request() const { return m_request; }
    AssetHistoryScreen *screen() const { return m_screen; }
    LiveMapApi *api() const { return m_api.get(); }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    bool expired() const { return m_expired; }

    // The host shows another request in this view.
    void setRequest(const NativeHistoryTabRequest &request);
    // Opens again ("Retry").
    void reload();

private:
    QCoro::Task<> _load();
    bool _current(quint64 generation) const;
    void _showScreen();
    void _windowChanged(const AssetHistoryWindow &window);
    void _panelChanged(HistoryPanelType view);
    void _reportSessionExpired();
    void _refreshOpening();
    // The history screen's comparison picker: the fleet of this tab's client.
    QCoro::Task<std::optional<HistoryComparisonSelection>>
    _selectComparison(QWidget *over, LiveMapAsset asset, AssetHistoryWindow window);

    NativeHistoryTabRequest m_request;
    NativeHistoryWorkspaceInputs m_inputs;
    NativeHistoryTabRequest m_navigationRequest;
    std::optional<NativeHistoryTabRequest> m_lastReported;
    std::unique_ptr<LiveMapApi> m_api;
    std::optional<LiveMapBootstrap> m_bootstrap;
    std::optional<QString> m_error;
    quint64 m_loadGeneration = 0;
    bool m_loading = true;
    bool m_expired = false;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_opening = nullptr;
    QLabel *m_openingText = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_retry = nullptr;
    QPointer<AssetHistoryScreen> m_screen;
};

// The shell's builder of history tabs: each tab's view with a client of the
// account signed in when it was built, the tab's back action and the map
// tabs' ways out.
struct LiveMapTabContext;
NativeScreenBuilder<NativeHistoryTabRequest>
historyTabBuilder(std::function<LiveMapTabContext()> context);
// The history page a map pushes over the window where no history tab can
// open, with a client of the account of `context` and `back` as its
// "Close history".
HistoryPageBuilder historyPageBuilder(LiveMapTabContext context);
