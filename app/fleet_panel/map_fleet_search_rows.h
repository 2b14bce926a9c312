#pragma once

#include "app/fleet_panel/map_fleet_search_filter.h"
#include "app/native_hub/native_search_result.h"
#include "app/platform_data/live_map_asset.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// What the fleet panel's account search shows, as plain rows that its view
// draws: the account line, progress, the error with its retry, the groups
// of remote hits (or, while the search is loading or unsupported, the local
// ones), the categories, the tagged assets the search did not return, and
// the screen's own list of matching loaded assets.
struct MapFleetSearchRow
{
    enum class Kind {
        accountLine,
        progress,
        error,
        unsupportedNote,
        retry,
        empty,
        header,
        remote,
        local,
        category,
        extraAsset,
        localList,
    };

    Kind kind = Kind::header;
    // The widget's key ("fleet-search-client-12").
    QString key;
    // The text, the title, the label or the header.
    QString text;
    // The detail line (empty for none).
    QString detail;
    // "client", "customer", "site", "asset" or "category": the icon.
    QString type;
    // What a tap chooses.
    std::optional<MapFleetSearchFilter> filter;
    // A remote hit's "history" and "pre-start" actions, in reply order.
    QList<NativeHubAction> menuActions;
    // The tagged loaded asset of a remote asset hit or of an extra row.
    std::optional<LiveMapAsset> asset;
};

// The search's own state and what the screen hands it.
struct MapFleetSearchRowsInput
{
    bool active = false;
    QString query;
    bool loading = false;
    bool unsupported = false;
    std::optional<QString> errorText;
    QList<NativeSearchResult> results;
    QList<MapFleetSearchFilter> categoryHits;
    QList<MapFleetLocalEntity> localHits;
    // How many loaded assets a filter keeps; none when unknown or absent.
    std::function<std::optional<int>(const MapFleetSearchFilter &)> counter;
    bool hasLocalList = false;
    // The matching loaded assets that carry Bluetooth tags, in list order.
    QList<LiveMapAsset> taggedAssets;
};

// The account search's texts and rows.
class MapFleetSearchRows
{
public:
    static const QString kAccountLine;
    static const QString kNoMatches;
    static const QString kShowingLocal;
    static const QString kRetry;
    static const QString kLocalListHeader;

    // Nothing while inactive or for a query under two characters (the
    // screen then shows its local list alone).
    static QList<MapFleetSearchRow> rows(const MapFleetSearchRowsInput &input);

    // "1 asset", otherwise "<n> assets" ("0 assets" too).
    static QString countLabel(int count);
    // The detail parts of a remote hit joined by " · ", without repeats of
    // the title or of each other; identifiers already in the title or
    // subtitle are left out.
    static QString metadata(const NativeSearchResult &hit, const std::optional<int> &count);
    // The hit's count: none for an asset, else its own "asset_count", else
    // the counter's answer.
    static std::optional<int> remoteCount(const NativeSearchResult &hit,
                                          const MapFleetSearchRowsInput &input);
};

// How a failed account search reads to the user.
struct MapFleetSearchError
{
    QString text;
    bool unsupported = false;

    bool operator==(const MapFleetSearchError &) const = default;

    static const QString kNeedsUpdate;
    static const QString kSignIn;
    static const QString kForbidden;
    static const QString kFailed;

    // None for a cancelled request, which is never shown. `requestSent`:
    // the search itself (not the account lookup) had gone out.
    static std::optional<MapFleetSearchError> of(const std::exception_ptr &error, bool requestSent);
};
