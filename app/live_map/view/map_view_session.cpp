#include "app/live_map/view/map_view_session.h"

MapViewSession::ViewChange MapViewSession::viewChanged(bool scopeKnown)
{
    if (m_applyingView)
        return ViewChange::ignored;
    ++m_viewChangeGeneration;
    if (m_pendingView) {
        m_pendingView.reset();
        m_viewReady = true;
    }
    if (!m_viewReady || !scopeKnown)
        return ViewChange::counted;
    return ViewChange::publishAndRemember;
}

void MapViewSession::showNormalFleet()
{
    ++m_viewChangeGeneration;
    m_pendingView.reset();
    m_viewReady = true;
}

MapViewSession::Start
MapViewSession::startingView(quint64 loadGeneration,
                             const std::optional<MapViewPreferences> &tabView,
                             const std::optional<MapViewPreferences> &remembered)
{
    const std::optional<MapViewPreferences> &start = tabView ? tabView : remembered;
    const bool changed = loadGeneration != m_viewChangeGeneration;
    if (changed || !start) {
        m_viewReady = true;
        return {std::nullopt, changed};
    }
    return {start, false};
}

void MapViewSession::setPendingView(MapViewPreferences view)
{
    m_pendingView = std::move(view);
}

std::optional<MapViewPreferences> MapViewSession::takePendingView(bool bootstrapLoaded)
{
    if (!m_pendingView || !bootstrapLoaded || m_applyingView)
        return std::nullopt;
    std::optional<MapViewPreferences> taken = std::move(m_pendingView);
    m_pendingView.reset();
    return taken;
}

quint64 MapViewSession::beginApply()
{
    m_applyingView = true;
    return ++m_applyGeneration;
}

void MapViewSession::finishApply(quint64 generation)
{
    if (generation == m_applyGeneration)
        m_applyingView = false;
}

bool MapViewSession::mayRemember(bool launchedFocused, bool hasInitialSite, bool scopeKnown)
{
    return !launchedFocused && !hasInitialSite && scopeKnown;
}

NativeMapTabRequest MapViewSession::workspaceRequest(const MapViewPublishInput &input)
{
    NativeMapTabRequest request;
    request.assetId = input.focusedAssetId;
    request.assetIds = input.assetSetIds;
    if (input.assetSetIds)
        request.assetLabel = input.assetSetLabel;
    const bool siteFilter = input.searchFilter && input.searchFilter->type() == u"site";
    const std::optional<QString> siteClient = siteFilter && input.searchFilter->clientId()
        ? input.searchFilter->clientId()
        : input.selectedClientId;
    if (input.focusedAssetId) {
        request.clientId = input.focusedClientId;
    } else if (siteFilter && siteClient) {
        // A tab's site is always kept with its client.
        request.clientId = siteClient;
        request.siteId = input.searchFilter->id();
    }
    request.view = input.view;
    return request;
}

bool MapViewSession::acceptsSync(const QString &syncNamespace, bool syncClosed,
                                 const QString &scopeNamespace)
{
    return !syncClosed && syncNamespace == scopeNamespace;
}
