/*
 * Holds the live map's chosen search filter with a flag for one pending map fit, and works out
 * from passed-in state which filter to show, how to apply a result and which message follows. A
 * user's edit of the search text drops the filter, while a replacement made through
 * setFleetSearchText() keeps it. Filter and flag are set and cleared together; takePendingFit()
 * lowers the flag alone and leaves the filter standing. The routing and message functions are
 * static and work from their arguments.
 */
#include "app/fleet_panel/fleet_search_scope.h"

#include "app/platform_data/map_platform_id.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

bool FleetSearchScope::searchTextChanged(const QString &text)
{
    const bool userEdit = text != m_lastSearchText && !m_settingSearchText;
    // Recorded before the early return, so a text set by the screen becomes the baseline: a later
    // notice of that same text is no edit either.
    m_lastSearchText = text;
    if (!userEdit)
        return false;
    // The generation rises for each user edit, also when no filter stood; the return value tells
    // only whether one was dropped.
    ++m_fleetRequestGeneration;
    const bool dropped = m_fleetSearchFilter.has_value();
    m_fleetSearchFilter.reset();
    m_searchFilterFitPending = false;
    return dropped;
}

void FleetSearchScope::setFleetSearchText(const QString &text,
                                          const std::function<void(const QString &)> &replace)
{
    // `replace` has to deliver its change notice before it returns: a notice that comes later
    // finds the flag down and counts as an edit.
    m_settingSearchText = true;
    const auto done = qScopeGuard([this] { m_settingSearchText = false; });
    replace(text);
}

void FleetSearchScope::applyFilter(const MapFleetSearchFilter &filter)
{
    m_fleetSearchFilter = filter;
    m_searchFilterFitPending = true;
}

void FleetSearchScope::clearFilter()
{
    m_fleetSearchFilter.reset();
    m_searchFilterFitPending = false;
}

bool FleetSearchScope::takePendingFit()
{
    const bool pending = m_searchFilterFitPending;
    m_searchFilterFitPending = false;
    return pending;
}

std::optional<MapFleetSearchFilter>
FleetSearchScope::namedSite(const MapFleetSearchFilter &filter,
                            const FleetSearchDisplayContext &context) const
{
    const QJsonValue sites = context.metadata.value("sites"_L1);
    QString name;
    if (const std::optional<QJsonObject> entry = mapMetadataEntry(sites, filter.id()))
        name = mapMetadataName(*entry);
    // Runs only while the metadata gave no name, and stops at the first matching asset whose
    // trimmed site name is not empty.
    for (qsizetype i = 0; name.isEmpty() && i < context.assets.size(); ++i) {
        const LiveMapAsset &asset = context.assets.at(i);
        const QString siteName = asset.siteName().value_or(QString()).trimmed();
        if (!siteName.isEmpty() && filter.matches(asset, context.metadata, context.clientInForce))
            name = siteName;
    }
    if (name.isEmpty())
        return std::nullopt;
    // Only the label differs from the filter in force, which stays as it is: the name is looked up
    // again at each display.
    return MapFleetSearchFilter(filter.type(), filter.id(), name, filter.clientId());
}

std::optional<MapFleetSearchFilter>
FleetSearchScope::displayFilter(const FleetSearchDisplayContext &context) const
{
    if (m_fleetSearchFilter) {
        const MapFleetSearchFilter &filter = *m_fleetSearchFilter;
        // A site with id 42 and label "#42" is still unnamed. If no name turns up, "#42" itself is
        // shown.
        if (filter.type() == u"site" && filter.label() == u"#"_s + filter.id())
            return namedSite(filter, context).value_or(filter);
        return filter;
    }
    if (context.favouritesAcrossClients || context.focusedAssetOrAssetSet)
        return std::nullopt;
    // The search client goes before the selected one, and the selected one counts only for a user
    // who can choose clients.
    std::optional<QString> clientId = context.searchClientId;
    if (!clientId && context.canChooseClient)
        clientId = context.selectedClientId;
    if (!clientId)
        return std::nullopt;
    QString label = context.bootstrapClientNames.value(*clientId);
    if (label.isEmpty()) {
        if (const auto entry = mapMetadataEntry(context.toolsClients, *clientId))
            label = (*entry).value("name"_L1).toString();
    }
    // With no name in either source, client 7 shows as "Client #7".
    if (label.isEmpty())
        label = u"Client #"_s + *clientId;
    return MapFleetSearchFilter(u"client"_s, *clientId, label, *clientId);
}

QString FleetSearchScope::filterRowText(const MapFleetSearchFilter &filter)
{
    return filter.typeLabel() + u": "_s + filter.label();
}

QString FleetSearchScope::assetSetScopeText(const QString &scopeLabel, int available,
                                            int withLocation, int unavailable)
{
    QString text = scopeLabel + u'\n' + QString::number(available) + u" available · "_s
        + QString::number(withLocation) + u" with location"_s;
    // 5, 3 and 2 give "5 available · 3 with location · 2 unavailable"; with 0 unavailable the last
    // part is left out.
    if (unavailable > 0)
        text += u" · "_s + QString::number(unavailable) + u" unavailable"_s;
    return text;
}

FleetSearchApplyRoute FleetSearchScope::applyRoute(const MapFleetSearchFilter &filter,
                                                   const FleetSearchApplyContext &context)
{
    if (!context.active || context.clientChanging)
        return FleetSearchApplyRoute::ignore;
    const bool asset = filter.type() == u"asset";
    const std::optional<QString> &clientId = filter.clientId();
    if (context.canChooseClient && asset && !clientId)
        return FleetSearchApplyRoute::openThroughSearchAction;
    if (context.allClients && context.loaded && !context.loading && !context.failed) {
        // Without a holdsAsset callback an asset counts as not held, which leads to a refresh
        // first.
        const bool held = context.holdsAsset && context.holdsAsset(filter.id());
        return asset && !held ? FleetSearchApplyRoute::refreshThenApply
                              : FleetSearchApplyRoute::apply;
    }
    if (context.canChooseClient && clientId) {
        return context.selectedClientId == clientId ? FleetSearchApplyRoute::resumeClient
                                                    : FleetSearchApplyRoute::chooseClient;
    }
    // An all-clients fleet that is still loading or has failed can also reach this test.
    // holdsClient comes last, so it is asked only when the cheaper checks settle nothing.
    if (context.allClients || context.canChooseClient || context.focusedAsset || !clientId
        || context.clientInForce == clientId
        || (context.holdsClient && context.holdsClient(*clientId)))
        return FleetSearchApplyRoute::apply;
    return FleetSearchApplyRoute::showSearchClient;
}

std::optional<QString>
FleetSearchScope::clientCheckMessage(const MapFleetSearchFilter &filter, bool sessionExpired,
                                     bool hasError, const std::optional<QString> &clientInForce)
{
    // Two empty optionals are equal, so a filter without a client passes only while no client is
    // in force.
    if (!sessionExpired && !hasError && clientInForce == filter.clientId())
        return std::nullopt;
    return u"Could not load this search result’s client. Try again."_s;
}

std::optional<QString> FleetSearchScope::fitMessage(bool visibleEmpty, bool fitted)
{
    // Checked before `fitted`, so that an empty result is put down to the filter and not to
    // missing positions.
    if (visibleEmpty)
        return u"No assets on this map match the selected filter."_s;
    if (!fitted)
        return u"The matching assets have no GPS position."_s;
    return std::nullopt;
}
