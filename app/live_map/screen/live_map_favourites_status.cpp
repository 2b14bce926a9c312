/*
 * Works out the text lines and buttons of the favourites' status from one Input, keeping nothing
 * between calls. The order of the checks is the precedence: the favourites' own load error wins
 * and stands alone, then the list of every client must be showing, then there must be something to
 * report.
 */
#include "app/live_map/screen/live_map_favourites_status.h"

using namespace Qt::StringLiterals;

const QString LiveMapFavouritesStatus::kRefreshing = u"Refreshing favourites…"_s;
const QString LiveMapFavouritesStatus::kRetry = u"Retry favourites"_s;
const QString LiveMapFavouritesStatus::kReturnToClientFleet = u"Return to client fleet"_s;
const QString LiveMapFavouritesStatus::kAllAssets = u"All assets"_s;

QString LiveMapFavouritesStatus::unavailableText(int count)
{
    if (count == 1)
        return u"1 saved favourite is unavailable. Your stars are kept."_s;
    return QString::number(count) + u" saved favourites are unavailable. Your stars are kept."_s;
}

std::optional<LiveMapFavouritesStatus> LiveMapFavouritesStatus::of(const Input &input)
{
    if (input.favouritesError)
        return LiveMapFavouritesStatus {{*input.favouritesError}, true, std::nullopt};
    if (!input.allClientList)
        return std::nullopt;
    if (!input.refreshing && !input.sourceError && input.unavailable < 1)
        return std::nullopt;
    LiveMapFavouritesStatus status;
    if (input.refreshing)
        status.lines.append(kRefreshing);
    else if (input.sourceError)
        status.lines.append(*input.sourceError);
    // Adds to the line above and does not replace it: a failed source with 3 unavailable
    // favourites gives two lines and both buttons.
    if (input.unavailable >= 1)
        status.lines.append(unavailableText(input.unavailable));
    if (input.sourceError) {
        status.retry = true;
        status.leave = input.clientFleetToReturnTo ? kReturnToClientFleet : kAllAssets;
    }
    return status;
}
