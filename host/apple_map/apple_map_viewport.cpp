/*
 * Checks a camera message from the library and turns it into a viewport, or refuses it as a whole.
 * The helpers read single values: required numbers must be present, insets fall back to 0 and
 * flags to false. parse() fills the result only after every check has passed, so no caller sees a
 * half-read viewport.
 */
#include "host/apple_map/apple_map_viewport.h"

#include "toolkit/engine/message_codec.h"
#include "toolkit/map/web_mercator.h"

#include <QVariantMap>

#include <cmath>

namespace {

constexpr double kMaxZoom = 24;

// Tests the type only; parse() checks for finite values and ranges afterwards.
std::optional<double> requiredNumber(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!MessageCodec::isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

// Missing or not a number reads as 0; a number must be finite and not negative.
std::optional<double> inset(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (!MessageCodec::isNumber(value))
        return 0.0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0)
        return std::nullopt;
    return number;
}

// Only a real boolean counts: the number 1 or the text "true" reads as false, as does a missing
// key.
bool flag(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

std::optional<AppleMapViewport> AppleMapViewport::parse(const QVariant &arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const auto latitude = requiredNumber(map, QStringLiteral("latitude"));
    const auto longitude = requiredNumber(map, QStringLiteral("longitude"));
    const auto zoom = requiredNumber(map, QStringLiteral("zoom"));
    const auto width = requiredNumber(map, QStringLiteral("width"));
    const auto height = requiredNumber(map, QStringLiteral("height"));
    if (!latitude || !longitude || !zoom || !width || !height)
        return std::nullopt;
    // Must come before the range tests: every comparison with NaN is false, so a NaN zoom would
    // pass them.
    if (!std::isfinite(*latitude) || !std::isfinite(*longitude) || !std::isfinite(*zoom)
        || !std::isfinite(*width) || !std::isfinite(*height))
        return std::nullopt;
    // Zoom 0 and zoom 24 are both allowed, but an area without width or height is not.
    if (*width <= 0 || *height <= 0 || *zoom < 0 || *zoom > kMaxZoom)
        return std::nullopt;
    // A missing inset gives 0 and is fine; an inset of -5 gives nothing and refuses the whole
    // viewport.
    const auto bottom = inset(map, QStringLiteral("attributionBottomInset"));
    const auto horizontal = inset(map, QStringLiteral("attributionHorizontalInset"));
    const auto left = inset(map, QStringLiteral("attributionLeftInset"));
    if (!bottom || !horizontal || !left)
        return std::nullopt;

    AppleMapViewport viewport;
    // Out-of-range coordinates are brought into range rather than refused: longitude 190 becomes
    // -170.
    viewport.center
        = {WebMercator::clampLatitude(*latitude), WebMercator::wrapLongitude(*longitude)};
    viewport.zoom = *zoom;
    viewport.width = *width;
    viewport.height = *height;
    viewport.satellite = flag(map, QStringLiteral("satellite"));
    viewport.darkMode = flag(map, QStringLiteral("darkMode"));
    viewport.attributionBottomInset = *bottom;
    viewport.attributionHorizontalInset = *horizontal;
    viewport.attributionLeftInset = *left;
    return viewport;
}
