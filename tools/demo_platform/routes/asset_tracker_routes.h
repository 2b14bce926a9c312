#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// A share link the demo platform made for an asset's history.
struct DemoShareLink
{
    QString assetId;
    QString token;
    QString label;
    QString windowStart;
    QString windowEnd;
    QString expiresAt;
    bool revoked = false;
    int viewCount = 0;
};

// The asset inspector's platform side: tracker identity, share links.
// Failures of each route are DemoMapEndpoints knobs keyed by its path.
// Reached as DemoState::feature<DemoAssetTracker>().
struct DemoAssetTracker
{
    // Assets whose page offers no share action.
    QSet<QString> unshareable;
    // Share links in creation order.
    QList<DemoShareLink> links;
    // Bodies of the create requests, in order.
    QList<QByteArray> createdBodies;
    // Reverse geocoding: the status it answers (0: a place), and the paths
    // asked for, in order.
    int geocodingFailure = 0;
    QStringList geocodingPaths;
    // Assets with a supported camera; none: every asset whose id divides
    // by four.
    std::optional<QSet<QString>> cameraAssets;
    // Assets whose camera media the user may not review.
    QSet<QString> restrictedCameras;
    // "/map-view/native-dashcam/" answers 400 to "mode=capabilities", as
    // older platforms do.
    bool refuseCapabilitiesMode = false;
};

class DemoState;
class Router;

// "/asset-control-2/asset-detail/", "/asset-control-2/copy-list/" and
// "/share-link/list/", "create/" and "revoke/"; the map service's reverse
// geocoding "/geocoding/v5/mapbox.places/<lng>,<lat>.json" and asset photos
// "/asset-photos/<id>.png"; and the camera routes of dashcam_routes.h.
void registerAssetTrackerRoutes(Router &router, DemoState &state);
