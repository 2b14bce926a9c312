#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// Where the fleet panel's assets come from, as the freshness texts tell it.
enum class FleetSourceMode {
    // One client's live fleet (or a focused asset or asset set).
    client,
    // A client the user searched for, shown in place of their own fleet.
    searchClient,
    // Every client at once, refreshed by polling.
    allClients,
    // The account's favourites across clients.
    allClientsFavourites,
};

// What the freshness strip reads of the screen; plain values so that the
// texts can be tested without a screen.
struct FleetFreshnessInputs
{
    FleetSourceMode mode = FleetSourceMode::client;
    // The fleet controller's last update, or the favourites' last refresh
    // in the all-clients favourites list.
    std::optional<QDateTime> updatedAt;
    bool connected = false;
    bool loading = false;
    // The asset source's error (the favourites' in their list).
    bool hasError = false;
    // The theme's accent, used for the all-clients fleet.
    QColor accent;
};

struct FleetFreshnessStripContent
{
    QColor dot;
    QString text;

    bool operator==(const FleetFreshnessStripContent &) const = default;
};

// The device location of distance grouping.
struct FleetDistanceLocation
{
    bool locating = false;
    // When the device location is known.
    std::optional<QDateTime> time;
    std::optional<double> accuracyMeters;
    QString error;
};

struct FleetDistanceErrorContent
{
    QString error;
    // Empty without a previous location.
    QString previousLocationNote;
    bool retryEnabled = true;

    bool operator==(const FleetDistanceErrorContent &) const = default;
};

// What the empty fleet list shows instead of rows.
struct FleetEmptyMessage
{
    // The favourites welcome, with its two buttons; else `text` alone.
    bool favouritesWelcome = false;
    QString heading;
    QString text;
    bool buttonsEnabled = true;

    bool operator==(const FleetEmptyMessage &) const = default;
};

// The small, often rebuilt texts of the fleet panel: how current the fleet
// is, how long ago something happened, the distance tooltip and error, and
// the empty list's message. Pure functions of their inputs and `now`.
class FleetFreshness
{
public:
    FleetFreshness() = delete;

    // "just now", "42s ago", "5m ago", "3h ago", "2d ago".
    static QString relativeAge(const QDateTime &time, const QDateTime &now);
    // "not reported", "just now", "5 min ago", "3 h ago", "2 d ago".
    static QString age(const std::optional<QDateTime> &time, const QDateTime &now);

    static FleetFreshnessStripContent strip(const FleetFreshnessInputs &inputs,
                                            const QDateTime &now);
    static QString distanceLocationTooltip(const FleetDistanceLocation &location,
                                           const QDateTime &now);
    // None while there is no location error.
    static std::optional<FleetDistanceErrorContent>
    distanceError(const FleetDistanceLocation &location);
    // `emptyFavourites`: the favourites list has nothing yet to show;
    // `assetSetWithoutAssets`: an Asset Control view whose assets are all
    // unavailable; `clientChanging` disables the welcome's buttons.
    static FleetEmptyMessage emptyFleetMessage(bool emptyFavourites, bool assetSetWithoutAssets,
                                               bool clientChanging);

    static const QColor &liveColour();
    static const QColor &favouritesColour();
    static const QColor &staleColour();
};
