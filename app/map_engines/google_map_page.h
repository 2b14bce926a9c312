#pragma once

#include "app/map_engines/google_map_camera_state.h"

#include <QString>
#include <QUrl>

// The page a Google map layer writes for itself and the script protocol it
// speaks. The layer calls CAMERA_FUNCTION(state) to move the map; the page
// answers through the web view's bridge with the handler READY_HANDLER once
// its first tiles are drawn, or FAILURE_HANDLER on the first failure (a
// failure may follow a ready).
namespace GoogleMapProtocol {
inline const QString kReadyHandler = QStringLiteral("corvessenGoogleMapReady");
inline const QString kFailureHandler = QStringLiteral("corvessenGoogleMapFailure");
inline const QString kCameraFunction = QStringLiteral("corvessenGoogleCamera");
inline const QString kInitFunction = QStringLiteral("corvessenInitGoogleMap");
inline const QString kFailureFunction = QStringLiteral("corvessenGoogleFailure");
// The event the bridge fires on window once it can take calls.
inline const QString kBridgeReadyEvent = QStringLiteral("corvessenbridgeready");
} // namespace GoogleMapProtocol

// The address of the Google Maps JavaScript API loader on `scriptHost`
// ("maps.googleapis.com", or "127.0.0.1:port" for the demo platform):
// https, "/maps/api/js", then key, callback, loading, v, language and region
// in that order.
QUrl googleMapsLoaderUrl(const QString &scriptHost, const QString &apiKey);

// The whole page, built once per page with the camera of that moment. The
// camera is embedded with "<", ">" and "&" escaped, so that nothing in it can
// end the script element.
QString googleMapLayerHtml(const QString &apiKey, const GoogleMapCameraState &camera,
                           const QString &scriptHost);

// The script text that moves the page's camera; it evaluates to true once the
// page took the camera, so that an error of the page is seen by the caller.
QString googleMapCameraScript(const QString &cameraJson);
