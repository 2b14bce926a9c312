/*
 * Turns a snapshot of the screen's state into the flat, ordered list of headings, dividers and
 * items that the options menu shows, and holds the rules for changing the basemap. entries() only
 * reads its inputs and keeps nothing, so a change of state shows up once it is called again. An
 * entry carries an action and a value for the caller to act on; nothing here carries it out.
 * MapBasemapState is the mutable side: its methods keep provider, Google loading, satellite and
 * style consistent, and its choice() has the type that entries() reads as the basemap.
 */
#include "app/live_map/toolbar/map_options.h"

#include "app/live_map/panels/map_panel_arrangement.h"

namespace {

using A = MapOptionAction;

// Filled by position in kStyles and unpacked by position in entries(), so the order of the fields
// matters: all three are strings, and a swap would still compile.
struct StyleEntry
{
    // Compared with the chosen mapboxStyle and passed on as the entry's value, so it has to equal
    // the stored style id exactly.
    QString id;
    QString label;
    QString icon;
};

const StyleEntry kStyles[] = {
    {QStringLiteral("streets-v12"), QStringLiteral("Road · light"), QStringLiteral("map")},
    {QStringLiteral("dark-v11"), QStringLiteral("Road · dark"), QStringLiteral("map")},
    {QStringLiteral("outdoors-v12"), QStringLiteral("Topographic"), QStringLiteral("terrain")},
};

// The empty key and A::none mark an entry that cannot be looked up or acted on; `enabled` stays
// true so that nothing treats the heading as a switched-off item.
MapOptionEntry headingEntry(const QString &text)
{
    return {MapOptionKind::heading, QString(), text, QString(), std::nullopt, true, A::none, {}};
}

MapOptionEntry divider()
{
    return {MapOptionKind::divider, QString(), QString(), QString(),
            std::nullopt,           true,      A::none,   {}};
}

// An item is enabled only if its own condition holds and its action is in `available`. For
// example, with findMe available but a search for the location running, `enabled` comes in false
// and the item is disabled; with findMe missing from the set it is disabled either way. `checked`
// defaults to false, not to none, so an item without a check column has to pass std::nullopt.
MapOptionEntry item(const MapOptionsInputs &in, MapOptionAction action, const QString &key,
                    const QString &text, const QString &icon, std::optional<bool> checked = false,
                    bool enabled = true, const QString &value = {})
{
    return {MapOptionKind::item,
            key,
            text,
            icon,
            checked,
            enabled && in.available.contains(action),
            action,
            value};
}

// A toggle shows its state through this icon name, which is why the entries using it pass
// std::nullopt for `checked`: a check mark would state it twice.
QString checkBox(bool on)
{
    return on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank");
}

} // namespace

QList<MapOptionEntry> MapOptions::entries(const MapOptionsInputs &in)
{
    QList<MapOptionEntry> list;
    list.append(headingEntry(QStringLiteral("Map provider")));
    for (MapProvider provider : {MapProvider::apple, MapProvider::mapbox, MapProvider::google}) {
        // A missing Apple map removes the entry, while a missing Google key below only disables
        // its entry.
        if (provider == MapProvider::apple && !in.hasAppleMap)
            continue;
        const QString name = mapProviderName(provider);
        // The name serves three ends: with "google" the key is "map-provider-google", the icon
        // "provider:google" and the value "google". MenuRow::paintIcon cuts the name back out of
        // the icon, so the prefix has to stay the same in both places.
        list.append(item(in, A::provider, QStringLiteral("map-provider-") + name,
                         mapProviderLabel(provider), QStringLiteral("provider:") + name,
                         in.basemap.provider == provider,
                         provider != MapProvider::google || in.hasGoogleKey, name));
    }
    list.append(divider());
    list.append(headingEntry(QStringLiteral("Map view")));
    // Checked only when neither satellite nor a style is on, so it never shows a check together
    // with one of those.
    list.append(item(in, A::road, QStringLiteral("map-view-road"), QStringLiteral("Map"),
                     QStringLiteral("map"), !in.basemap.satellite && !in.basemap.mapboxStyle));
    list.append(item(in, A::satellite, QStringLiteral("map-view-satellite"),
                     QStringLiteral("Satellite"), QStringLiteral("satellite"),
                     in.basemap.satellite));
    for (const auto &[id, label, icon] : kStyles) {
        // A stored style counts only while Mapbox is the provider and satellite is off, since the
        // style may outlast a change of provider: selectProvider() does not clear it.
        const bool chosen = in.basemap.provider == MapProvider::mapbox
            && in.basemap.mapboxStyle == id && !in.basemap.satellite;
        list.append(
            item(in, A::style, QStringLiteral("map-style-") + id, label, icon, chosen, true, id));
    }
    list.append(divider());
    list.append(headingEntry(QStringLiteral("Map tools")));
    list.append(item(in, A::circleSelection, QStringLiteral("map-circle-select"),
                     QStringLiteral("Select assets in a circle"), QStringLiteral("select_all")));
    list.append(item(in, A::layers, QStringLiteral("map-layers-menu"), QStringLiteral("Map layers"),
                     QStringLiteral("layers")));
    list.append(item(in, A::measurement, QStringLiteral("map-measure-menu"),
                     QStringLiteral("Measure distance or area"), QStringLiteral("straighten")));
    list.append(item(in, A::savedViews, QStringLiteral("map-menu-saved-views"),
                     QStringLiteral("Saved map views"), QStringLiteral("bookmarks"), false,
                     in.savedViewsEnabled));
    // While the search runs, the text changes and the item is disabled, so it cannot be started a
    // second time from the menu; the key stays the same, so it can still be found.
    list.append(item(in, A::findMe, QStringLiteral("map-find-me"),
                     in.findingMe ? QStringLiteral("Finding your location…")
                                  : QStringLiteral("Find my location"),
                     QStringLiteral("my_location"), false, !in.findingMe));
    list.append(item(in, A::goToPlace, QStringLiteral("map-go-to-place"),
                     QStringLiteral("Go to address or coordinates"),
                     QStringLiteral("add_location_alt")));
    list.append(item(in, A::watchlist, QStringLiteral("map-watchlist-menu"),
                     QStringLiteral("Rules-based watchlist"), QStringLiteral("filter_alt")));
    // The whole group, with its divider and heading, goes when there is no sidebar layout;
    // otherwise an empty "Workspace" heading would remain.
    if (in.sidebarLayout) {
        list.append(divider());
        list.append(headingEntry(QStringLiteral("Workspace")));
        for (NativeMapDensity density :
             {NativeMapDensity::compact, NativeMapDensity::comfortable}) {
            const QString name = nativeMapDensityName(density);
            const bool current = in.density == density;
            const QString text = density == NativeMapDensity::compact
                ? QStringLiteral("Compact controls")
                : QStringLiteral("Comfortable controls");
            list.append(item(in, A::density, QStringLiteral("map-density-") + name, text,
                             current ? QStringLiteral("check") : QStringLiteral("density_medium"),
                             current, true, name));
        }
        const std::pair<MapPanelArrangement, QString> arrangements[] {
            {MapPanelArrangement::mapFirst, QStringLiteral("Map first")},
            {MapPanelArrangement::fleetDesk, QStringLiteral("Fleet desk")},
            {MapPanelArrangement::assetInspection, QStringLiteral("Asset inspection")},
        };
        for (const auto &[arrangement, text] : arrangements) {
            const QString name = mapPanelArrangementName(arrangement);
            // Arrangements are never checked: the inputs do not carry a current one, so they act
            // as commands and not as a choice among states.
            list.append(item(in, A::arrangement, QStringLiteral("map-layout-") + name, text,
                             QStringLiteral("dashboard_customize"), false, true, name));
        }
        list.append(item(in, A::edgeSnapping, QStringLiteral("map-edge-snapping"),
                         QStringLiteral("Snap panels to map edges"), checkBox(in.edgeSnapping),
                         std::nullopt));
        list.append(
            item(in, A::mapFocus, QStringLiteral("map-focus-menu"),
                 in.mapFocused ? QStringLiteral("Restore panels") : QStringLiteral("Focus map"),
                 in.mapFocused ? QStringLiteral("dashboard") : QStringLiteral("fullscreen")));
        list.append(item(in, A::resetPanels, QStringLiteral("map-reset-panels"),
                         QStringLiteral("Reset panel layout"),
                         QStringLiteral("dashboard_customize")));
    }
    list.append(item(in, A::streetView, QStringLiteral("map-street-view"),
                     QStringLiteral("Street View"), QStringLiteral("streetview")));
    list.append(item(in, A::fullScreen, QStringLiteral("map-full-screen"),
                     QStringLiteral("Toggle full screen"), QStringLiteral("fullscreen")));
    // Disabled while a change is under way, yet the box still shows the state in keepAwake.
    list.append(item(in, A::keepAwake, QStringLiteral("map-keep-awake"),
                     QStringLiteral("Keep display awake"), checkBox(in.keepAwake), std::nullopt,
                     !in.keepAwakeBusy));
    list.append(divider());
    // From here on, entries that do not apply are left out and not just disabled. Geofences need
    // client layers and a single client, while drawing and notifications depend on
    // canManageGeofences alone.
    if (in.supportsClientLayers && !in.allClients)
        list.append(item(in, A::geofences, QStringLiteral("map-zones"), QStringLiteral("Geofences"),
                         QStringLiteral("radar")));
    if (in.canManageGeofences) {
        list.append(item(in, A::drawGeofence, QStringLiteral("map-draw-geofence"),
                         QStringLiteral("Draw geofence"), QStringLiteral("add_location_alt")));
        list.append(item(in, A::geofenceNotifications, QStringLiteral("map-geofence-alerts"),
                         QStringLiteral("Geofence notifications"),
                         QStringLiteral("notifications")));
    }
    if (in.supportsClientLayers && in.deliveriesCapable)
        list.append(item(in, A::deliveries, QStringLiteral("map-deliveries"),
                         QStringLiteral("Delivery routes"), QStringLiteral("local_shipping")));
    if (in.supportsClientLayers && in.customerSitesCapable)
        list.append(item(in, A::customerSites, QStringLiteral("map-customer-sites"),
                         QStringLiteral("Customers & sites"), QStringLiteral("business")));
    list.append(divider());
    list.append(item(in, A::shortcuts, QStringLiteral("map-keyboard-shortcuts"),
                     QStringLiteral("Keyboard shortcuts"), QStringLiteral("keyboard")));
    list.append(item(in, A::attribution, QStringLiteral("map-attribution"),
                     QStringLiteral("Map attribution"), QString()));
    return list;
}

// Filters the result of entries(), so order, keys and enabled states match the menu exactly;
// disabled items are included in a count.
QList<MapOptionEntry> MapOptions::items(const MapOptionsInputs &inputs)
{
    QList<MapOptionEntry> items;
    for (const MapOptionEntry &entry : entries(inputs)) {
        if (entry.kind == MapOptionKind::item)
            items.append(entry);
    }
    return items;
}

// The style is dropped for both values. With false this leaves the plain road view, for which
// entries() checks "Map".
void MapBasemapState::selectSatellite(bool on)
{
    satellite = on;
    mapboxStyle.reset();
}

// Going from Mapbox to Google stores Mapbox as previousProvider and sets googleLoading, so a
// failure can return to Mapbox. Moving on to Apple before the tiles arrive clears googleLoading,
// and a late googleReady() then returns false. Satellite and style are left as they are.
bool MapBasemapState::selectProvider(MapProvider choice)
{
    // Rejecting the current provider also protects previousProvider: choosing Google twice would
    // otherwise store Google as its own fallback.
    if (choice == provider || (choice == MapProvider::apple && !appleAvailable))
        return false;
    previousProvider = provider;
    provider = choice;
    googleLoading = choice == MapProvider::google;
    return true;
}

void MapBasemapState::selectStyle(const QString &styleId)
{
    provider = MapProvider::mapbox;
    mapboxStyle = styleId;
    satellite = false;
    // The provider may have been Google and still loading; clearing this ends the wait along with
    // it.
    googleLoading = false;
}

// True just once per load: the first call clears googleLoading, so repeated tile reports return
// false.
bool MapBasemapState::googleReady()
{
    if (provider != MapProvider::google || !googleLoading)
        return false;
    googleLoading = false;
    return true;
}

// Does not look at googleLoading, so a failure after googleReady() falls back as well. A second
// call returns false, because the provider is no longer Google.
bool MapBasemapState::googleFailed()
{
    if (provider != MapProvider::google)
        return false;
    // The fields are public and can be set directly, so previousProvider might be Google; Mapbox
    // then stands in, and the result is never Google again.
    provider = previousProvider == MapProvider::google ? MapProvider::mapbox : previousProvider;
    googleLoading = false;
    return true;
}
