/*
 * Works out the size, padding, centre and style a native Google map would be given, while
 * reporting that no such map can be had. The constructor queues the failure report, and
 * followMap() turns each transform into a camera position and leaves it pending in the sync
 * object. The calculations are static and build on one another: mapSize() feeds padding(), and
 * both feed cameraPosition(), so a change to the first moves the camera too.
 */
#include "app/map_engines/native_google_map_layer.h"

#include "toolkit/map/map_transform.h"
#include "toolkit/map/web_mercator.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace {

struct StyleRule
{
    // Null for a rule that covers all features; darkStyle() then leaves the key out.
    const char *featureType;
    const char *elementType;
    const char *color;
};

constexpr StyleRule kDarkStyle[] = {
    {nullptr, "geometry", "#232323"},           {nullptr, "labels.text.fill", "#c9d1d7"},
    {nullptr, "labels.text.stroke", "#232323"}, {"road", "geometry", "#3b4149"},
    {"road.highway", "geometry", "#665943"},    {"water", "geometry", "#122d3b"},
    {"poi.park", "geometry", "#26392e"},
};

} // namespace

const QString NativeGoogleMapLayer::kUnavailableMessage
    = QStringLiteral("Google Maps is unavailable on this device.");
const QString NativeGoogleMapLayer::kCameraFailedMessage
    = QStringLiteral("Google Maps could not update its camera.");

NativeGoogleMapLayer::NativeGoogleMapLayer(Options options, QWidget *parent)
    : MapWidgetLayer(parent)
    , m_options(std::move(options))
    , m_sync(new CoalescedCameraSync(this))
{
    // Making the native map fails at once: there is no such view here.
    QTimer::singleShot(0, this, [self = QPointer(this)] {
        // Runs from the event loop once the constructor has returned, so the creator already has
        // the layer when the callback comes. A layer deleted before then reports nothing.
        if (self && self->m_options.onFailure)
            self->m_options.onFailure(kUnavailableMessage);
    });
}

QSizeF NativeGoogleMapLayer::mapSize(const QSizeF &viewSize, const Options &options)
{
    // An inset of 700 in a view 600 high would give -100. The floor of 1 also serves padding(),
    // whose upper bound of height less 1 must not fall below 0, as std::clamp needs its bounds in
    // order.
    return {viewSize.width(), std::max(1.0, viewSize.height() - options.bottomInset)};
}

QMarginsF NativeGoogleMapLayer::padding(const QSizeF &viewSize, const Options &options)
{
    const QSizeF size = mapSize(viewSize, options);
    const double bottom = std::clamp(options.mapPaddingBottom, 0.0, size.height() - 1);
    // The width has no floor, so a view of width 0 would make the upper bound -0.5; the inner max
    // lifts it to 0. A width of 401 allows 200 on each side, which leaves one pixel between them.
    const double side
        = std::clamp(options.mapPaddingHorizontal, 0.0, std::max(0.0, (size.width() - 1) / 2));
    return {side, 0, side, bottom};
}

NativeGoogleMapLayer::CameraPosition
NativeGoogleMapLayer::cameraPosition(const MapTransform &transform, const Options &options)
{
    const QSizeF size = mapSize(transform.viewSize(), options);
    const double bottom = padding(transform.viewSize(), options).bottom();
    // The side paddings are equal and so do not shift the centre, but the bottom one does: a map
    // 600 high with 100 of padding is centred at y = 250, not 300.
    const LatLng point = transform.toLatLng({size.width() / 2, (size.height() - bottom) / 2});
    // Longitude runs round the globe and is wrapped, while latitude ends at the poles and is
    // clamped. Bearing and tilt keep their zero defaults.
    return {{std::clamp(point.latitude, -90.0, 90.0), WebMercator::wrapLongitude(point.longitude)},
            transform.camera().zoom};
}

// The JSON is put together as plain text with no escaping, so the strings in the rule table must
// contain no quotes or backslashes.
QString NativeGoogleMapLayer::darkStyle()
{
    QStringList rules;
    for (const StyleRule &rule : kDarkStyle) {
        QString text = QStringLiteral("{");
        if (rule.featureType)
            text += QStringLiteral("\"featureType\":\"%1\",").arg(QLatin1String(rule.featureType));
        text += QStringLiteral("\"elementType\":\"%1\",\"stylers\":[{\"color\":\"%2\"}]}")
                    .arg(QLatin1String(rule.elementType), QLatin1String(rule.color));
        rules.append(text);
    }
    return u'[' + rules.join(u',') + u']';
}

void NativeGoogleMapLayer::followMap(const MapTransform &transform)
{
    const CameraPosition position = cameraPosition(transform, m_options);
    // Kept for a native map that never comes: without one nothing is sent.
    m_sync->setPending(QVariantMap {{QStringLiteral("latitude"), position.target.latitude},
                                    {QStringLiteral("longitude"), position.target.longitude},
                                    {QStringLiteral("zoom"), position.zoom},
                                    {QStringLiteral("bearing"), position.bearing},
                                    {QStringLiteral("tilt"), position.tilt}});
}
