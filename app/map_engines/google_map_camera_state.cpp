/*
 * Derives the page's camera from the tiled map's transform, and writes it as JSON for the page
 * text and for later camera calls.
 */
#include "app/map_engines/google_map_camera_state.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// JSON has no NaN or infinity; a camera never holds them, but the text must
// stay valid whatever the view reports.
QString number(double value)
{
    if (!std::isfinite(value))
        value = 0;
    // QString::number ignores the user's locale, so the decimal separator is a dot, as JSON
    // requires.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString GoogleMapCameraState::toJson() const
{
    return QStringLiteral(R"({"center":{"lat":%1,"lng":%2},"zoom":%3,"width":%4,"height":%5,)"
                          R"("satellite":%6,"darkMode":%7})")
        .arg(number(latitude), number(longitude), number(zoom), number(width), number(height),
             flag(satellite), flag(darkMode));
}

GoogleMapCameraState googleMapCameraState(const MapTransform &transform, bool darkMap,
                                          bool satellite, double bottomInset)
{
    const double width = transform.viewSize().width();
    const double height = transform.viewSize().height();
    // The height test comes first because std::clamp needs its lower bound not above its upper
    // one, and height - 1 would be negative here.
    const double inset
        = height < 1 || !std::isfinite(bottomInset) ? 0 : std::clamp(bottomInset, 0.0, height - 1);
    // For a view of 800 x 600 with an inset of 100, the centre is read at (400, 250) and the page
    // height becomes 500.
    const LatLng centre = transform.toLatLng(QPointF(width / 2, (height - inset) / 2));
    return {
        .latitude = centre.latitude,
        .longitude = centre.longitude,
        .zoom = transform.camera().zoom,
        .width = width,
        .height = height - inset,
        .satellite = satellite,
        .darkMode = darkMap,
    };
}
