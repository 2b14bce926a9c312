/*
 * Builds three texts: the loader address, the whole HTML page and the script that moves its
 * camera. In the page, the loader calls the init function, which creates the map from the newest
 * camera; a camera that arrives earlier is only stored. apply() sets the style only when its key
 * changes and triggers a resize only when the size changes, but moves the camera on each call.
 * notify() needs both a result and the bridge, in either order, so it is tried on a result and
 * again on the bridge event. A failure after a ready clears the notified flag, so a second report
 * goes out.
 */
#include "app/map_engines/google_map_page.h"

#include <QUrlQuery>

namespace {

// The ampersand must be replaced first: "a<b" becomes "a&lt;b", whereas replacing it last would
// turn that into "a&amp;lt;b". Single quotes are left as they are, so the result fits only a
// double-quoted attribute.
QString escapeAttribute(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"))
        .replace(u'"', QStringLiteral("&quot;"));
}

QString escapeForScript(QString json)
{
    return json.replace(u'<', QStringLiteral("\\u003c"))
        .replace(u'>', QStringLiteral("\\u003e"))
        .replace(u'&', QStringLiteral("\\u0026"));
}

// The page's own script: %1 is the initial camera state.
const QString kPageScript = QStringLiteral(R"JS(
(function () {
    'use strict';
    var map = null;
    var camera = %1;
    var lastWidth = 0;
    var lastHeight = 0;
    var appliedStyle = null;
    var ready = false;
    var failed = false;
    var notified = false;
    var darkStyles = [
        {elementType: 'geometry', stylers: [{color: '#242f3e'}]},
        {elementType: 'labels.text.stroke', stylers: [{color: '#242f3e'}]},
        {elementType: 'labels.text.fill', stylers: [{color: '#d4dae2'}]},
        {featureType: 'road', elementType: 'geometry', stylers: [{color: '#38475c'}]},
        {featureType: 'water', elementType: 'geometry', stylers: [{color: '#17263c'}]},
        {featureType: 'poi.park', elementType: 'geometry', stylers: [{color: '#263d34'}]}
    ];

    ['debug', 'info', 'log', 'warn', 'error'].forEach(function (name) {
        console[name] = function () {};
    });

    function notify() {
        if (notified || (!ready && !failed))
            return;
        var bridge = window.__corvessenBridge;
        if (!bridge || typeof bridge.call !== 'function')
            return;
        notified = true;
        bridge.call(failed ? 'corvessenGoogleMapFailure' : 'corvessenGoogleMapReady')
            .catch(function () {});
    }
    window.addEventListener('corvessenbridgeready', notify);

    function fail() {
        if (failed)
            return;
        failed = true;
        notified = false;
        notify();
    }
    window.corvessenGoogleFailure = fail;
    window.gm_authFailure = fail;
    window.onerror = function () {
        fail();
        return true;
    };

    function styleKey(state) {
        return (state.satellite ? 'satellite' : 'road') + (state.darkMode ? '-dark' : '-light');
    }
    function mapTypeOf(state) {
        return state.satellite ? 'hybrid' : 'roadmap';
    }
    function stylesOf(state) {
        return state.darkMode && !state.satellite ? darkStyles : null;
    }

    function apply() {
        if (!map || failed)
            return;
        try {
            var key = styleKey(camera);
            if (key !== appliedStyle) {
                map.setOptions({mapTypeId: mapTypeOf(camera), styles: stylesOf(camera),
                                tilt: 0, heading: 0});
                appliedStyle = key;
            }
            if (camera.width !== lastWidth || camera.height !== lastHeight) {
                google.maps.event.trigger(map, 'resize');
                lastWidth = camera.width;
                lastHeight = camera.height;
            }
            map.moveCamera({center: camera.center, zoom: camera.zoom, tilt: 0, heading: 0});
        } catch (error) {
            fail();
        }
    }

    window.corvessenGoogleCamera = function (state) {
        camera = state;
        apply();
    };

    window.corvessenInitGoogleMap = function () {
        try {
            var element = document.getElementById('map');
            map = new google.maps.Map(element, {
                center: camera.center,
                zoom: camera.zoom,
                mapTypeId: mapTypeOf(camera),
                renderingType: google.maps.RenderingType.RASTER,
                styles: stylesOf(camera),
                gestureHandling: 'none',
                disableDefaultUI: true,
                keyboardShortcuts: false,
                clickableIcons: false,
                isFractionalZoomEnabled: true,
                tilt: 0,
                heading: 0
            });
            appliedStyle = styleKey(camera);
            google.maps.event.addListenerOnce(map, 'tilesloaded', function () {
                if (failed)
                    return;
                ready = true;
                notify();
            });
            apply();
            if (window.ResizeObserver)
                new ResizeObserver(apply).observe(element);
            else
                window.addEventListener('resize', apply);
        } catch (error) {
            fail();
        }
    };
})();
)JS");

} // namespace

QUrl googleMapsLoaderUrl(const QString &scriptHost, const QString &apiKey)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // setAuthority() takes a host with an optional port, such as "host:8443"; setHost() would not
    // split off the port.
    url.setAuthority(scriptHost);
    url.setPath(QStringLiteral("/maps/api/js"));
    QUrlQuery query;
    // QUrlQuery expects values that are already percent-encoded, and a bare plus sign or ampersand
    // would change the key's meaning. A key "a+b&c" goes in as "a%2Bb%26c", which is plain ASCII,
    // so fromLatin1() loses nothing.
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    // The page script spells this function's name, the failure function, the handlers and the
    // bridge event out as literals, so a renamed GoogleMapProtocol constant must be changed there
    // too.
    query.addQueryItem(QStringLiteral("callback"), GoogleMapProtocol::kInitFunction);
    query.addQueryItem(QStringLiteral("loading"), QStringLiteral("async"));
    query.addQueryItem(QStringLiteral("v"), QStringLiteral("quarterly"));
    query.addQueryItem(QStringLiteral("language"), QStringLiteral("en"));
    query.addQueryItem(QStringLiteral("region"), QStringLiteral("AU"));
    url.setQuery(query);
    return url;
}

QString googleMapLayerHtml(const QString &apiKey, const GoogleMapCameraState &camera,
                           const QString &scriptHost)
{
    // FullyEncoded keeps the key's percent escapes intact. The ampersands between the query items
    // are then escaped for the attribute, and the HTML parser turns them back.
    const QString loader = googleMapsLoaderUrl(scriptHost, apiKey).toString(QUrl::FullyEncoded);
    // The inline script stands before the loader's element so that the init and failure functions
    // exist when the loader calls back or its onerror fires. Both texts go in through one arg()
    // call, which does not search inserted text for markers; an encoded key can contain "%2B",
    // which would look like %2.
    return QStringLiteral(
               "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1, "
               "maximum-scale=1, user-scalable=no\">\n"
               "<meta name=\"referrer\" content=\"no-referrer-when-downgrade\">\n"
               "<style>html, body, #map { width: 100%; height: 100%; margin: 0; padding: 0; "
               "overflow: hidden; } body { background: #e8edf0; }</style>\n"
               "</head>\n<body>\n<div id=\"map\"></div>\n<script>%1</script>\n"
               "<script async src=\"%2\" onerror=\"corvessenGoogleFailure()\"></script>\n"
               "</body>\n</html>\n")
        .arg(kPageScript.arg(escapeForScript(camera.toJson())), escapeAttribute(loader));
}

// The result is true when the page's camera function returned without throwing. Errors inside
// apply() are caught there and reach the layer through the failure handler instead, so the script
// still yields true for them. If the function does not exist, the call throws and there is no true
// result.
QString googleMapCameraScript(const QString &cameraJson)
{
    // The JSON is placed in the script as an object literal, unescaped, so the argument must be
    // complete JSON. flushStep() stops on an empty camera before it gets here.
    return QStringLiteral("(function () { window.%1(%2); return true; })();")
        .arg(GoogleMapProtocol::kCameraFunction, cameraJson);
}
