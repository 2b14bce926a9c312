// The stand-in for the Google Maps JavaScript API: "/maps/api/js" answers a
// script that defines google.maps with the few calls the app's map page
// makes (a map with options, camera moves, the resize trigger and the
// "tilesloaded" event), draws the demo tiles of "/tiles/", and calls the
// loader's callback. A key other than the demo key is refused the way Google
// refuses one: the map is made and gm_authFailure is called. What the maps
// were last told is kept in google.maps.__standIn for tests.
#include "tools/demo_platform/routes/google_maps_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// %1: {"callback", "keyValid", "stallTiles"}.
const QString kStandInScript = QStringLiteral(R"JS(
(function () {
    'use strict';
    var config = %1;
    var TILE = 256;
    var MAX_LATITUDE = 85.05112878;
    var tileBase = new URL('/tiles/', document.currentScript.src).href;
    var standIn = {maps: []};

    function fire(target, name) {
        var listeners = (target.__listeners && target.__listeners[name]) || [];
        target.__listeners[name] = listeners.filter(function (entry) { return !entry.once; });
        listeners.forEach(function (entry) { entry.handler.call(target); });
    }

    var event = {
        addListener: function (target, name, handler) {
            target.__listeners = target.__listeners || {};
            (target.__listeners[name] = target.__listeners[name] || []).push({handler: handler, once: false});
        },
        addListenerOnce: function (target, name, handler) {
            target.__listeners = target.__listeners || {};
            (target.__listeners[name] = target.__listeners[name] || []).push({handler: handler, once: true});
        },
        trigger: function (target, name) {
            if (name === 'resize') {
                target.resizeCount += 1;
                target.render();
            }
            fire(target, name);
        }
    };

    function Map(element, options) {
        this.element = element;
        this.__listeners = {};
        this.center = options.center;
        this.zoom = options.zoom;
        this.mapTypeId = options.mapTypeId || 'roadmap';
        this.styles = options.styles || null;
        this.resizeCount = 0;
        this.cameraMoves = 0;
        this.renderCount = 0;
        this.pendingTiles = -1;
        this.layer = document.createElement('div');
        this.layer.style.cssText = 'position:absolute;left:0;top:0;right:0;bottom:0;overflow:hidden';
        element.style.position = 'relative';
        element.appendChild(this.layer);
        standIn.maps.push(this);
        var self = this;
        setTimeout(function () { self.render(); }, 0);
    }

    Map.prototype.setOptions = function (options) {
        if ('mapTypeId' in options)
            this.mapTypeId = options.mapTypeId;
        if ('styles' in options)
            this.styles = options.styles;
        this.render();
    };

    Map.prototype.moveCamera = function (camera) {
        if (camera.center)
            this.center = camera.center;
        if (typeof camera.zoom === 'number')
            this.zoom = camera.zoom;
        this.cameraMoves += 1;
        this.render();
    };

    Map.prototype.tileStyle = function () {
        if (this.mapTypeId === 'hybrid' || this.mapTypeId === 'satellite')
            return 'satellite';
        return this.styles && this.styles.length ? 'dark' : 'standard';
    };

    Map.prototype.render = function () {
        var width = this.element.clientWidth;
        var height = this.element.clientHeight;
        var level = Math.max(0, Math.min(20, Math.floor(this.zoom)));
        var scale = Math.pow(2, this.zoom - level);
        var count = Math.pow(2, level);
        var size = TILE * scale;
        var lat = Math.max(-MAX_LATITUDE, Math.min(MAX_LATITUDE, this.center.lat));
        var sin = Math.sin(lat * Math.PI / 180);
        var x = (this.center.lng + 180) / 360 * count * size;
        var y = (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI)) * count * size;
        var left = x - width / 2;
        var top = y - height / 2;
        var style = this.tileStyle();
        var self = this;
        var pending = 0;
        var fragment = document.createDocumentFragment();
        var renderCount = ++this.renderCount;
        function settled() {
            pending -= 1;
            if (renderCount !== self.renderCount)
                return;
            self.pendingTiles = pending;
            if (pending === 0)
                self.loaded();
        }
        for (var row = Math.floor(top / size); row * size < top + height; ++row) {
            if (row < 0 || row >= count)
                continue;
            for (var column = Math.floor(left / size); column * size < left + width; ++column) {
                var image = new Image();
                image.style.cssText = 'position:absolute;left:' + (column * size - left) + 'px;top:'
                    + (row * size - top) + 'px;width:' + size + 'px;height:' + size + 'px';
                image.onload = settled;
                image.onerror = settled;
                pending += 1;
                image.src = tileBase + style + '/' + level + '/' + (((column % count) + count) % count)
                    + '/' + row + '.png';
                fragment.appendChild(image);
            }
        }
        this.layer.replaceChildren(fragment);
        this.pendingTiles = pending;
        if (pending === 0)
            this.loaded();
    };

    Map.prototype.loaded = function () {
        if (!config.stallTiles)
            fire(this, 'tilesloaded');
    };

    window.google = window.google || {};
    window.google.maps = {
        Map: Map,
        event: event,
        RenderingType: {RASTER: 'RASTER', VECTOR: 'VECTOR'},
        __standIn: standIn
    };

    setTimeout(function () {
        var callback = window[config.callback];
        if (typeof callback === 'function')
            callback();
        if (!config.keyValid && typeof window.gm_authFailure === 'function')
            window.gm_authFailure();
    }, 0);
})();
)JS");

// The switches are copied into the script when it is requested. A page therefore keeps the
// behaviour it was loaded with, and changing stallTiles affects the next load but not maps that
// are already open.
DemoResponse loader(DemoState &state, const DemoRequest &request)
{
    DemoGoogleMaps &maps = state.feature<DemoGoogleMaps>();
    // The count rises before the checks, so it includes requests answered with 500 or 400.
    ++maps.loaderRequests;
    if (maps.failLoader)
        return DemoResponse::error(500);
    // The name may have one leading letter, underscore or dollar sign and up to 63 further
    // characters, 64 in all. The script looks it up as a single property of window, so "initMap"
    // is accepted, while a dotted path such as "app.init" could not be found there and is refused
    // with 400.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]{0,63}$"));
    // Percent escapes are undone before the check, so "%24ready" is tested as "$ready". A request
    // without a callback yields an empty text, which the pattern refuses.
    const QString callback
        = request.query.queryItemValue(QStringLiteral("callback"), QUrl::FullyDecoded);
    if (!identifier.match(callback).hasMatch())
        return DemoResponse::error(400, QStringLiteral("callback"));
    // A wrong key does not fail the request. The script is served all the same and, once loaded,
    // runs the callback first and gm_authFailure right after it in the same timeout, so the page
    // has had its chance to make the map by the time it hears of the refusal.
    const QString key = request.query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    // The script reads these members by name, so both sides must be changed together. If keyValid
    // were missing, the script would see undefined and treat any key as refused.
    const QJsonObject config {
        {QStringLiteral("callback"), callback},
        {QStringLiteral("keyValid"), key == DemoMapPage::kGoogleMapsKey},
        {QStringLiteral("stallTiles"), maps.stallTiles},
    };
    DemoResponse response;
    response.setHeader("Content-Type", "text/javascript; charset=utf-8");
    // The script carries the callback and the switches of one request. A cached copy would replay
    // old settings and would not be counted in loaderRequests, so the browser is told not to keep
    // it.
    response.setHeader("Cache-Control", "no-store");
    // Compact JSON is also a valid JavaScript object literal, so it takes the place of the marker
    // without quotes, as in var config = {"callback":"initMap",...}. arg() replaces each
    // occurrence of the lowest numbered marker, so the script must not hold a percent sign
    // directly followed by a digit anywhere else. Its modulo operators have a space after them and
    // are left alone.
    response.body
        = kStandInScript
              .arg(QString::fromUtf8(QJsonDocument(config).toJson(QJsonDocument::Compact)))
              .toUtf8();
    return response;
}

} // namespace

void registerGoogleMapsRoutes(Router &router, DemoState &state)
{
    // The handler keeps a reference to state, which must outlive the router's use of this route.
    // It runs the loader anew for each request, so a switch set between two page loads takes
    // effect without registering again.
    router.add("GET", QStringLiteral("/maps/api/js"),
               [&state](const DemoRequest &request) { return loader(state, request); });
}
