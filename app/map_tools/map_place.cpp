/*
 * Turns typed text and geocoding replies into places, and screens a query and a token before a
 * search uses them. parseMapCoordinates tells coordinates from address text, and
 * mapAddressQueryError then judges the address. mapGeocodingPlaces hands each feature of a reply
 * to placeOf, so that a malformed feature is dropped without failing the rest.
 */
#include "app/map_tools/map_place.h"

#include "app/map_tools/map_place_search_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr qsizetype kMaxQueryLength = 256;
constexpr qsizetype kMaxQueryWords = 20;

// A number sent as text, such as "12.5" in quotes, is not a double here and gives none; mapNumber
// is the lenient counterpart.
std::optional<double> finiteNumber(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<MapPlace> placeOf(const QJsonObject &feature)
{
    const QJsonValue geometry = feature.value(u"geometry");
    const QJsonValue properties = feature.value(u"properties");
    if (!geometry.isObject() || !properties.isObject())
        return std::nullopt;
    const QJsonArray coordinates = geometry.toObject().value(u"coordinates").toArray();
    if (coordinates.size() < 2)
        return std::nullopt;
    // The array holds longitude first while LatLng takes latitude first: [151.2, -33.9] becomes
    // {-33.9, 151.2}.
    const std::optional<double> longitude = finiteNumber(coordinates.at(0));
    const std::optional<double> latitude = finiteNumber(coordinates.at(1));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return std::nullopt;
    const QJsonObject names = properties.toObject();
    // Chosen by presence, not content: a null or blank "full_address" drops the feature even when
    // it has a "name".
    const QJsonValue address
        = names.contains(u"full_address") ? names.value(u"full_address") : names.value(u"name");
    if (!address.isString())
        return std::nullopt;
    const QString label = address.toString().trimmed();
    if (label.isEmpty())
        return std::nullopt;
    return MapPlace {label, {*latitude, *longitude}};
}

} // namespace

std::optional<LatLng> parseMapCoordinates(const QString &text)
{
    // "1,2", "1 , 2" and "1 2" match; ".5,2" and "1e3,2" do not, and are left to be treated as an
    // address.
    static const QRegularExpression pair(
        QStringLiteral(R"(^\s*([+-]?\d+(?:\.\d+)?)\s*[, ]\s*([+-]?\d+(?:\.\d+)?)\s*$)"));
    const QRegularExpressionMatch match = pair.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const double latitude = match.captured(1).toDouble();
    const double longitude = match.captured(2).toDouble();
    // Throwing instead of returning none keeps "95, 10" from being looked up as an address.
    if (std::abs(latitude) > 90 || std::abs(longitude) > 180)
        throw MapPlaceSearchException(
            QStringLiteral("Latitude must be \u221290 to 90 and longitude \u2212180 to 180."));
    return LatLng {latitude, longitude};
}

QList<MapPlace> mapGeocodingPlaces(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw MapPlaceSearchException(QStringLiteral("Address search could not load. Try again."));
    QList<MapPlace> places;
    // Valid JSON without a "features" array gives an empty list, not an error.
    const QJsonValue features = document.object().value(u"features");
    for (const QJsonValue &feature : features.toArray()) {
        if (const std::optional<MapPlace> place = placeOf(feature.toObject()))
            places.append(*place);
    }
    return places;
}

std::optional<QString> mapAddressQueryError(const QString &query)
{
    static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
    if (query.isEmpty() || query.size() > kMaxQueryLength || query.contains(u';')
        || query.split(blanks, Qt::SkipEmptyParts).size() > kMaxQueryWords)
        return QStringLiteral("Enter coordinates or an address of up to 20 words.");
    return std::nullopt;
}

bool mapPublicTokenUsable(const QString &token)
{
    // Checks the form only; whether the provider accepts the token shows in its reply.
    static const QRegularExpression form(QStringLiteral(R"(^pk\.[A-Za-z0-9._-]+$)"));
    return form.match(token).hasMatch();
}
