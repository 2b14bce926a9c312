/*
 * Decides how a saved map view is applied, working only from the view, the context and the outcome
 * passed in. refusal() tells whether applying can begin, clientStep() picks the change of client
 * the view needs, and clientRefusal() checks what that change reached. appliedState() then turns
 * the saved fields into the filters, sorting, provider and camera to show. The name tables serve
 * both directions, from saved text to value and back.
 */
#include "app/map_preferences/map_view_application.h"

#include "app/platform_data/live_map_status.h"

#include <array>

namespace {

// The first entry is also the fallback of both lookups, so "all" must stay in front.
const std::array<std::pair<MapPowerFilter, const char16_t *>, 4> kPowerNames {{
    {MapPowerFilter::all, u"all"},
    {MapPowerFilter::disconnected, u"disconnected"},
    {MapPowerFilter::externalLow, u"externalLow"},
    {MapPowerFilter::internalLow, u"internalLow"},
}};

// As above, the first entry, "reference", stands in for an unknown name.
const std::array<std::pair<MapAssetSort, const char16_t *>, 5> kSortNames {{
    {MapAssetSort::reference, u"reference"},
    {MapAssetSort::name, u"name"},
    {MapAssetSort::updated, u"updated"},
    {MapAssetSort::status, u"status"},
    {MapAssetSort::site, u"site"},
}};

template<class Value, std::size_t N>
Value fromName(const std::array<std::pair<Value, const char16_t *>, N> &names, const QString &name)
{
    for (const auto &[value, text] : names) {
        if (name == QStringView(text))
            return value;
    }
    // An unknown name is no error: a power filter saved as "other" gives MapPowerFilter::all.
    return names.front().first;
}

template<class Value, std::size_t N>
QString nameOf(const std::array<std::pair<Value, const char16_t *>, N> &names, Value value)
{
    for (const auto &[candidate, text] : names) {
        if (candidate == value)
            return QString::fromUtf16(text);
    }
    return QString::fromUtf16(names.front().second);
}

} // namespace

const QString MapViewApplication::kWaitForMap
    = QStringLiteral("Wait for the map to finish loading.");
const QString MapViewApplication::kClientUnavailable
    = QStringLiteral("This saved view's client is no longer available.");
const QString MapViewApplication::kClientFailed
    = QStringLiteral("Could not open the saved view\u2019s client.");
const QString MapViewApplication::kProviderFallback
    = QStringLiteral("That map provider is unavailable here. Using Mapbox.");

std::optional<QString> MapViewApplication::refusal(const MapViewPreferences &view,
                                                   const MapViewApplyContext &context)
{
    if (!context.bootstrapLoaded || context.switchingClient)
        return kWaitForMap;
    const std::optional<QString> &client = view.clientId();
    // The client is checked only for users who can choose one; a view that names no client passes.
    if (context.canChooseClient && client && !context.clientChoiceIds.contains(*client))
        return kClientUnavailable;
    return std::nullopt;
}

MapViewClientStep MapViewApplication::clientStep(const MapViewPreferences &view,
                                                 const MapViewApplyContext &context)
{
    const std::optional<QString> &client = view.clientId();
    // For a user who can choose, a view without a client keeps the current selection: there is no
    // step that clears it.
    if (context.canChooseClient)
        return client && client != context.selectedClientId ? MapViewClientStep::chooseClient
                                                            : MapViewClientStep::none;
    // Nothing to do either when the search client already equals the view's.
    if (context.superuser || context.assetSet || context.focusedAsset
        || context.searchClientId == client)
        return MapViewClientStep::none;
    return client ? MapViewClientStep::showSearchClient : MapViewClientStep::clearSearchClient;
}

std::optional<QString> MapViewApplication::clientRefusal(MapViewClientStep step,
                                                         const MapViewPreferences &view,
                                                         const MapViewClientOutcome &outcome)
{
    // With no step taken the outcome is not looked at, so an error or an expired session in it
    // does not refuse the view.
    if (step == MapViewClientStep::none)
        return std::nullopt;
    // Each step is judged by the client it was meant to change. After clearSearchClient the view
    // has no client, so the one reached must be empty too.
    const std::optional<QString> reached = step == MapViewClientStep::chooseClient
        ? outcome.selectedClientId
        : outcome.searchClientId;
    if (outcome.sessionExpired || outcome.hasError || reached != view.clientId())
        return kClientFailed;
    return std::nullopt;
}

MapViewAppliedState MapViewApplication::appliedState(const MapViewPreferences &view,
                                                     const MapViewApplyContext &context)
{
    const MapViewPreferences::Fields &fields = view.fields();
    MapViewAppliedState state;
    state.fields = fields;
    // Only "google" without a configured key falls back. `state.fields` keeps the provider as
    // saved, so it may say "google" while `state.provider` says "mapbox".
    state.providerFellBack = fields.provider == u"google" && !context.googleKeyConfigured;
    state.provider = state.providerFellBack ? QStringLiteral("mapbox") : fields.provider;
    for (const QString &code : fields.statuses)
        state.statusFilters.insert(liveMapStatusFromCode(code));
    state.powerFilter = powerFilterFromName(fields.power);
    state.assetSort = assetSortFromName(fields.sort);
    state.grouping = mapAssetGroupingFromWire(fields.grouping);
    // Being a superuser counts as having several clients, however many choices are listed.
    const bool severalClients = context.superuser || context.clientChoiceIds.size() >= 2;
    // Favourites can be switched on even when the view saved them as off: a user with three client
    // choices, no focused asset and no asset set gets them for a view without a client, but not
    // for one that names a client.
    if (fields.favouritesOnly)
        state.favouritesOnly = true;
    else
        state.favouritesOnly
            = severalClients && !context.focusedAsset && !context.assetSet && !fields.clientId;
    // The dereferences below need all three camera fields, so they must stay behind hasCamera().
    // Without a camera, the state's pending camera is left untouched.
    if (view.hasCamera()) {
        state.pendingCamera = MapCamera {{*fields.centerLat, *fields.centerLng}, *fields.zoom};
        state.cameraPlaced = true;
    }
    return state;
}

MapPowerFilter MapViewApplication::powerFilterFromName(const QString &name)
{
    return fromName(kPowerNames, name);
}

QString MapViewApplication::powerFilterName(MapPowerFilter filter)
{
    return nameOf(kPowerNames, filter);
}

MapAssetSort MapViewApplication::assetSortFromName(const QString &name)
{
    return fromName(kSortNames, name);
}

QString MapViewApplication::assetSortName(MapAssetSort sort)
{
    return nameOf(kSortNames, sort);
}
