#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/live_map/map_tab.h"
#include "app/map_preferences/map_view_preferences.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the screen's view of the moment is published with.
struct MapViewPublishInput
{
    // The tab's one asset and its client, or the tab's asset set and label.
    std::optional<QString> focusedAssetId;
    std::optional<QString> focusedClientId;
    std::optional<QStringList> assetSetIds;
    std::optional<QString> assetSetLabel;
    // The fleet search filter in force and the controller's client.
    std::optional<MapFleetSearchFilter> searchFilter;
    std::optional<QString> selectedClientId;
    MapViewPreferences view;
};

// The bookkeeping of a live map screen's views: whether the first view has
// been decided, the view waiting for the fleet bootstrap, the views being
// applied, and the generations that let a user's change win over a view
// still loading. The screen keeps one and asks it at each step:
//   - beginLoad() when the account's preferences start to load, and
//     startingView() with what they gave;
//   - viewChanged() from every control that changes the view: on
//     publishAndRemember, publish to the tab now and (re)start the 500 ms
//     remember timer;
//   - beginApply() / isCurrentApply() / finishApply() around each view
//     application.
class MapViewSession
{
public:
    enum class ViewChange {
        // A view is being applied: the change is its own.
        ignored,
        // Counted, but nothing is published before the first view is decided
        // and the account is known.
        counted,
        publishAndRemember,
    };

    bool viewReady() const { return m_viewReady; }
    bool applyingView() const { return m_applyingView; }
    quint64 viewChangeGeneration() const { return m_viewChangeGeneration; }
    const std::optional<MapViewPreferences> &pendingView() const { return m_pendingView; }

    ViewChange viewChanged(bool scopeKnown);
    // A return to the normal fleet: forgets the pending view and decides.
    void showNormalFleet();

    // The generation a preferences load started at.
    quint64 beginLoad() const { return m_viewChangeGeneration; }
    // The view to start from: the tab's own view, else the remembered one.
    // None when a change was made while loading (it wins) or there is
    // nothing to start from; the view is then decided and, after a change,
    // published and remembered (`publishNow`, as for viewChanged()).
    // Otherwise the screen makes it the pending view, through
    // MapViewCapture::initialMapView.
    struct Start
    {
        std::optional<MapViewPreferences> view;
        bool publishNow = false;
    };
    Start startingView(quint64 loadGeneration, const std::optional<MapViewPreferences> &tabView,
                       const std::optional<MapViewPreferences> &remembered);
    void setPendingView(MapViewPreferences view);
    // Takes the pending view once the bootstrap is loaded and no view is
    // being applied.
    std::optional<MapViewPreferences> takePendingView(bool bootstrapLoaded);
    void setViewReady() { m_viewReady = true; }

    // Starts an application; returns its generation.
    quint64 beginApply();
    bool isCurrentApply(quint64 generation) const { return generation == m_applyGeneration; }
    // Only the newest application clears the flag.
    void finishApply(quint64 generation);

    // The remembered view is this device's plain map: never a tab for one
    // asset, an asset set or a site.
    static bool mayRemember(bool launchedFocused, bool hasInitialSite, bool scopeKnown);
    // The request the tab keeps for the view (asset, asset set, site and
    // client as the tab shows them).
    static NativeMapTabRequest workspaceRequest(const MapViewPublishInput &input);
    // The account sync the screen may listen to: the same account's, open.
    static bool acceptsSync(const QString &syncNamespace, bool syncClosed,
                            const QString &scopeNamespace);

private:
    bool m_viewReady = false;
    bool m_applyingView = false;
    quint64 m_applyGeneration = 0;
    quint64 m_viewChangeGeneration = 0;
    std::optional<MapViewPreferences> m_pendingView;
};
