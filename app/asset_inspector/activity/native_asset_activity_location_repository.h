#pragma once

#include "app/asset_inspector/activity/asset_activity_item.h"
#include "app/asset_inspector/activity/asset_activity_location_reply.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;

// What one place of a row resolved to.
struct ResolvedAssetActivityLocation
{
    std::optional<QString> address;
    std::optional<AssetActivityStation> station;

    friend bool operator==(const ResolvedAssetActivityLocation &,
                           const ResolvedAssetActivityLocation &)
        = default;
};

// How a location repository reaches the map service, and its clock.
struct NativeAssetActivityLocationOptions
{
    // The map service's https origin (a setting).
    QUrl mapServiceOrigin = QUrl(QStringLiteral("https://api.mapbox.com"));
    std::chrono::milliseconds requestTimeout = std::chrono::seconds(15);
    // The clock of the pacing and its wait; tests replace both.
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep;
};

// Turns the places of activity rows into addresses and, for refuels, the
// nearest open fuel station, straight from the map service with the public
// token the platform's map page hands out. Gentle with the service: one
// request at a time, starts at least 125 ms apart, 15 s per request, replies
// up to 1 MiB, answers kept per position (5 decimals) for the repository's
// life. Before and after every wait it checks that the same session is
// signed in and that the view still wants the answer.
//
// The service failing is never an error: the place has no address or no
// station. resolve() fails with LiveMapException when the view went away
// ("Asset activity is no longer visible."), the account changed ("Your
// account changed. Reopen asset activity.") or the session expired ("Sign in
// again to view asset activity.", session expired), or with what the
// session reader raises.
//
// The access token travels in the request URL: never log those URLs.
class NativeAssetActivityLocationRepository
{
public:
    using Options = NativeAssetActivityLocationOptions;

    // `isActive` answers false once the requesting view is gone. With
    // `expectedWebsiteUserId`, the account's own id must be that one before
    // the token is used. Nothing is requested until the first resolve().
    NativeAssetActivityLocationRepository(LiveMapApi &api, std::function<bool()> isActive,
                                          std::optional<QString> expectedWebsiteUserId
                                          = std::nullopt,
                                          Options options = {});
    // Disposes.
    ~NativeAssetActivityLocationRepository();

    NativeAssetActivityLocationRepository(const NativeAssetActivityLocationRepository &) = delete;
    NativeAssetActivityLocationRepository &operator=(const NativeAssetActivityLocationRepository &)
        = delete;

    // One answer per entry of item.locations(), in order. Stations are
    // looked up only for refuel rows, at places that allow it.
    QCoro::Task<QList<ResolvedAssetActivityLocation>> resolve(AssetActivityItem item);
    // Aborts the request in flight, forgets every answer, and makes every
    // later step fail with "Asset activity is no longer visible.".
    void dispose();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
