/*
 * Derives one layer's availability, loading flag, error and message purely from the inputs,
 * keeping nothing between calls. Outside a client's fleet it returns early with a fixed message;
 * otherwise the flags are set independently and one message is picked by priority.
 */
#include "app/live_map/canvas/map_layer_status.h"

using namespace Qt::StringLiterals;

namespace {

QString day(const QDate &date)
{
    return date.toString(u"yyyy-MM-dd"_s);
}

// "3 geofences", "1 customer sites", "2 delivery routes · 2026-03-02": the
// platform's own wording, one item or more.
QString loadedText(const MapLayerStatusInputs &in)
{
    const QString n = QString::number(in.itemCount);
    if (in.layer == u"geofences"_s)
        return n + u" geofences"_s;
    if (in.layer == u"sites"_s)
        return n + u" customer sites"_s;
    // Any layer name other than the two above is worded as deliveries, here and in `emptyText`.
    return n + u" delivery routes · "_s + day(in.deliveriesDate);
}

QString emptyText(const MapLayerStatusInputs &in)
{
    QString what;
    if (in.layer == u"geofences"_s)
        what = u"geofences"_s;
    else if (in.layer == u"sites"_s)
        what = u"located customer sites"_s;
    else
        what = u"delivery routes for "_s + day(in.deliveriesDate);
    return u"No "_s + what + u" in this scope."_s;
}

} // namespace

MapLayerStatus mapLayerStatus(const MapLayerStatusInputs &in)
{
    MapLayerStatus status;
    if (in.outsideClientFleet) {
        status.available = false;
        status.message = u"Open a client’s fleet to use this layer."_s;
        status.unavailableMessage = status.message;
        return status;
    }
    // Geofences skip the capability check; other layers need `capable`.
    const bool capable = in.layer == u"geofences"_s || in.capable;
    status.available = capable && in.clientLayersSupported && !in.controllerBusy;
    // Switched on but not yet loaded already counts as loading. Once an error is set, only
    // `beingLoaded` keeps this true.
    status.loading = in.beingLoaded || (in.switchedOn && !in.loaded && !in.error);
    // Order matters: a search view or pending check hides the item count even when the layer is
    // loaded.
    if (in.searchClientShown)
        status.message = u"Client layers are unavailable in this search view."_s;
    else if (in.toolsLoadingContext)
        status.message = u"Checking available layers…"_s;
    else if (in.loaded)
        status.message = in.itemCount > 0 ? loadedText(in) : emptyText(in);
    status.error = in.error;
    if (!status.available)
        status.unavailableMessage = status.message;
    return status;
}
