#include "app/live_map/view/map_view_capture.h"

#include <cmath>

namespace {

void clearFilters(MapViewPreferences::Fields &fields)
{
    fields.search.clear();
    fields.statuses.clear();
    fields.watchlistRules.clear();
    fields.collapsedAssetGroups.clear();
    fields.power = QStringLiteral("all");
    fields.statsMode = false;
    fields.centerLat.reset();
    fields.centerLng.reset();
    fields.zoom.reset();
}

} // namespace

QString MapViewCapture::sanitisedSearch(const QString &text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        if (kept.size() + width > kMaxSearch)
            break;
        const char16_t unit = text.at(i).unicode();
        if (!pair && (unit < 0x20 || unit == 0x7f))
            kept.append(u' ');
        else
            kept.append(QStringView(text).mid(i, width));
        i += width;
    }
    return kept;
}

double MapViewCapture::normalLongitude(double degrees)
{
    double shifted = std::fmod(degrees + 180, 360);
    if (shifted < 0)
        shifted += 360;
    // fmod of a tiny negative number plus 360 can round up to 360 itself.
    if (shifted >= 360)
        shifted = 0;
    return shifted - 180;
}

QJsonObject MapViewCapture::fleetPresentation(const MapViewPreferences::Fields &state)
{
    const QJsonObject all = MapViewPreferences(state).toJson();
    QJsonObject presentation;
    for (const char16_t *key :
         {u"asset_labels", u"direction_arrows", u"clustering", u"show_legend",
          u"fleet_columns_version", u"fleet_table", u"fleet_tree", u"fleet_columns", u"fleet_sort",
          u"fleet_sort_ascending", u"fleet_column_widths", u"map_density", u"panel_edge_snapping",
          u"watchlist_rules"}) {
        const QString name = QString::fromUtf16(key);
        presentation.insert(name, all.value(name));
    }
    return presentation;
}

MapViewPreferences MapViewCapture::capture(const MapViewCaptureInput &input)
{
    MapViewPreferences::Fields fields = input.state;
    fields.search = sanitisedSearch(fields.search);
    fields.centerLat.reset();
    fields.centerLng.reset();
    fields.zoom.reset();
    if (input.camera) {
        fields.centerLat = input.camera->center.latitude;
        fields.centerLng = normalLongitude(input.camera->center.longitude);
        fields.zoom = input.camera->zoom;
    }
    if (!input.allClientFavourites || !input.favouritesBaseView)
        return MapViewPreferences(fields);
    QJsonObject json = input.favouritesBaseView->toJson();
    json.insert(QStringLiteral("favourites_only"), true);
    const QJsonObject presentation = fleetPresentation(fields);
    for (auto it = presentation.begin(); it != presentation.end(); ++it)
        json.insert(it.key(), it.value());
    return MapViewPreferences::fromJson(json);
}

MapViewPreferences MapViewCapture::initialMapView(const MapViewPreferences &view, bool focusedAsset,
                                                  bool assetSet,
                                                  const std::optional<QString> &focusedClientId)
{
    if (!focusedAsset && !assetSet)
        return view;
    MapViewPreferences::Fields fields = view.fields();
    clearFilters(fields);
    fields.clientId = assetSet ? std::nullopt : focusedClientId;
    fields.favouritesOnly = false;
    for (auto &[name, layout] : fields.panelLayouts) {
        if (name == u"details")
            layout = layout.withCollapsed(false);
    }
    return MapViewPreferences(fields);
}

MapViewPreferences MapViewCapture::rememberedStart(const MapViewPreferences &view,
                                                   bool accountFavouritesAvailable)
{
    MapViewPreferences::Fields fields = view.fields();
    clearFilters(fields);
    fields.clientId.reset();
    fields.favouritesOnly = accountFavouritesAvailable;
    return MapViewPreferences(fields);
}
