/*
 * Turns timestamps and plain state into the fleet panel's short texts and the strip's dot colour.
 * The caller passes `now` in, so equal inputs give equal results and nothing here reads a clock.
 * The strip words its age with relativeAge(), while the distance tooltip uses age(), which has no
 * seconds step and also accepts a missing time. The strip, tooltip, error and empty message are
 * each built afresh per call and returned by value.
 */
#include "app/fleet_panel/fleet_freshness.h"

#include "app/platform_data/map_asset_grouping.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

} // namespace

const QColor &FleetFreshness::liveColour()
{
    // fromRgba() reads 0xAARRGGBB, so the leading FF makes the colour opaque. The static is built
    // at the first call and lives on, which keeps the returned reference valid.
    static const QColor colour = QColor::fromRgba(0xFF1E8449);
    return colour;
}

const QColor &FleetFreshness::favouritesColour()
{
    static const QColor colour = QColor::fromRgba(0xFFFFCF56);
    return colour;
}

const QColor &FleetFreshness::staleColour()
{
    static const QColor colour = QColor::fromRgba(0xFFB9770E);
    return colour;
}

QString FleetFreshness::relativeAge(const QDateTime &time, const QDateTime &now)
{
    const qint64 seconds = time.secsTo(now);
    // A time later than `now` gives negative seconds and also lands here, so a clock running
    // slightly behind never shows a negative age.
    if (seconds < 15)
        return u"just now"_s;
    if (seconds < kMinute)
        return QString::number(seconds) + u"s ago"_s;
    if (seconds < kHour)
        return QString::number(seconds / kMinute) + u"m ago"_s;
    // Whole hours decide the step to days: 86399 seconds is 23 hours and reads "23h ago", 86400 is
    // 24 and reads "1d ago".
    if (seconds / kHour > 23)
        return QString::number(seconds / kDay) + u"d ago"_s;
    return QString::number(seconds / kHour) + u"h ago"_s;
}

QString FleetFreshness::age(const std::optional<QDateTime> &time, const QDateTime &now)
{
    // secsTo() gives 0 for an invalid time, which would read as "just now"; hence the check comes
    // first.
    if (!time || !time->isValid())
        return u"not reported"_s;
    const qint64 seconds = time->secsTo(now);
    if (seconds < kMinute)
        return u"just now"_s;
    if (seconds < kHour)
        return QString::number(seconds / kMinute) + u" min ago"_s;
    if (seconds / kHour > 23)
        return QString::number(seconds / kDay) + u" d ago"_s;
    return QString::number(seconds / kHour) + u" h ago"_s;
}

FleetFreshnessStripContent FleetFreshness::strip(const FleetFreshnessInputs &inputs,
                                                 const QDateTime &now)
{
    const bool favourites = inputs.mode == FleetSourceMode::allClientsFavourites;
    // The favourites list is judged by its own error and loading state, the other modes by the
    // connection.
    const bool healthy = favourites ? !inputs.hasError && !inputs.loading : inputs.connected;
    // An invalid time counts as none, so it neither hides "Syncing" nor adds an "Updated" part.
    const std::optional<QDateTime> time
        = inputs.updatedAt && inputs.updatedAt->isValid() ? inputs.updatedAt : std::nullopt;

    FleetFreshnessStripContent content;
    if (inputs.hasError || !healthy)
        content.dot = staleColour();
    else if (inputs.mode == FleetSourceMode::allClients)
        content.dot = inputs.accent;
    else
        content.dot = favourites ? favouritesColour() : liveColour();

    // The first match wins. An error outranks all else, and loading shows just until a first
    // update time exists; a later reload keeps the mode's name. For example, a connected client
    // updated 42 seconds ago reads "Live · Updated 42s ago".
    if (inputs.hasError)
        content.text = u"Reconnecting"_s;
    else if (inputs.loading && !time)
        content.text = u"Syncing"_s;
    else if (favourites)
        content.text = u"Favourites"_s;
    else if (inputs.mode == FleetSourceMode::allClients)
        content.text = u"All clients"_s;
    else if (inputs.mode == FleetSourceMode::searchClient)
        content.text = u"Filtered fleet"_s;
    else
        content.text = inputs.connected ? u"Live"_s : u"Reconnecting"_s;

    if (time)
        content.text += u" · Updated "_s + relativeAge(*time, now);
    return content;
}

QString FleetFreshness::distanceLocationTooltip(const FleetDistanceLocation &location,
                                                const QDateTime &now)
{
    QStringList lines {location.locating ? u"Finding your location…"_s : u"Refresh my location"_s,
                       u"Straight-line distance to each asset’s last known GPS position."_s};
    // The accuracy belongs to a known fix, so it is left out when there is no time.
    if (location.time) {
        QString line = u"My location updated "_s + age(location.time, now);
        if (location.accuracyMeters)
            line += u" · accuracy ±"_s + formatMapAssetDistance(*location.accuracyMeters);
        lines.append(line);
    }
    return lines.join(u'\n');
}

std::optional<FleetDistanceErrorContent>
FleetFreshness::distanceError(const FleetDistanceLocation &location)
{
    if (location.error.isEmpty())
        return std::nullopt;
    FleetDistanceErrorContent content;
    content.error = location.error;
    if (location.time)
        content.previousLocationNote = u"Distances still use your previous location."_s;
    // While a new location is being sought the error stays up, but retry is disabled.
    content.retryEnabled = !location.locating;
    return content;
}

FleetEmptyMessage FleetFreshness::emptyFleetMessage(bool emptyFavourites,
                                                    bool assetSetWithoutAssets, bool clientChanging)
{
    FleetEmptyMessage message;
    // The favourites welcome takes precedence over the asset set's message. The other messages
    // leave `heading` empty and `buttonsEnabled` at its default.
    if (emptyFavourites) {
        message.favouritesWelcome = true;
        message.heading = u"Your favourite assets appear here"_s;
        message.text
            = u"Search for a client, site or asset. Star assets to add them to your starting map."_s;
        message.buttonsEnabled = !clientChanging;
        return message;
    }
    message.text = assetSetWithoutAssets ? u"No available assets from this Asset Control view."_s
                                         : u"No assets match your filters."_s;
    return message;
}
