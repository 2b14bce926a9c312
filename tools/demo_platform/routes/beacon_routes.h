#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class Router;
class DemoState;

// Switches of the Bluetooth tag endpoints, reached as
// DemoState::feature<DemoBeacons>(). A failing status (500) or a delay (a
// page that never comes) of one route is the DemoMapEndpoints knob of its
// path.
//
// The fixture: every tag's sighting history holds ten readings of two
// receivers, a visit each; the histories of even tag ids carry no fixes,
// which the asset's Bluetooth history holds a minute before each reading.
// Each receiver detects 60 unregistered tags, half of them by MAC address.
// Every client has two sites: "North depot" may create assets, "South
// depot" may not.
struct DemoBeacons
{
    // Discovery pages name another receiver than the one asked about.
    bool wrongEcho = false;
    // Pages name the offset or cursor they were asked for as the next one.
    bool stuckPages = false;
    // The tag endpoints answer as for an expired session.
    bool expired = false;
    // Site options never say whether a site may create assets.
    bool noCanCreate = false;
    // The enrolment reply lists one asset fewer than the tags sent.
    bool shortAssets = false;
    // The enrolment is refused with this error text.
    std::optional<QString> enrollError;
    // Accounts (website user ids) that may view but not register tags.
    QSet<qint64> viewOnly;

    // What the platform was sent.
    QList<QJsonObject> enrollBodies;
    QList<DemoRequest> optionsRequests;
    QList<DemoRequest> historyRequests;
    QList<DemoRequest> discoveryRequests;
    // "protocol:identifier" of the tags registered so far.
    QStringList registered;
};

// A tag's sighting history: "/map-view/beacons/" with "tool_id", for the
// fleet route of that path, which answers the other forms itself.
DemoResponse beaconToolHistory(DemoState &state, const QStringList &clients, const QString &toolId);

// "/map-view/beacon-history/", "/map-view/beacon-discoveries/",
// "/beacons/onboarding/options/" and "/beacons/onboarding/enroll/".
void registerBeaconRoutes(Router &router, DemoState &state);
