#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the favourites of every client say above the fleet list: that they
// are refreshing or failed, how many saved favourites the platform could not
// show, and the ways out of a failure; or the favourites' own load error
// with its retry.
struct LiveMapFavouritesStatus
{
    struct Input
    {
        // The favourites of every client are shown.
        bool allClientList = false;
        // "Could not load your favourites.", in any mode.
        std::optional<QString> favouritesError;
        // Their source is loading (or the references are) and has no asset yet.
        bool refreshing = false;
        std::optional<QString> sourceError;
        int unavailable = 0;
        // A client is selected, or the view to go back to has one.
        bool clientFleetToReturnTo = false;
    };

    static const QString kRefreshing;
    static const QString kRetry;
    static const QString kReturnToClientFleet;
    static const QString kAllAssets;

    QStringList lines;
    bool retry = false;
    // The second button, when there is an error to leave.
    std::optional<QString> leave;

    bool operator==(const LiveMapFavouritesStatus &) const = default;

    // None when there is nothing to say.
    static std::optional<LiveMapFavouritesStatus> of(const Input &input);
    // "1 saved favourite is unavailable. Your stars are kept.", or the plural.
    static QString unavailableText(int count);
};
