/*
 * Turns the texts of a geofence editor into a save request, and a geofence into the sentences
 * shown about it. start() fills the texts from a centre or an existing circle, check() says what
 * keeps them from being saved, and body() reads them again into the JSON to send. body() reports
 * no errors, so check() has to pass first. The free functions at the end only read a geofence and
 * keep nothing.
 */
#include "app/map_tools/map_geofence_form.h"

#include <QRegularExpression>

#include <cmath>

const QString MapGeofenceForm::kNameMissing = QStringLiteral("Enter a geofence name.");
const QString MapGeofenceForm::kRadiusInvalid
    = QStringLiteral("Enter a whole number from 1 to 500,000.");
const QString MapGeofenceForm::kLatitudeInvalid
    = QStringLiteral("Enter a latitude from \u221290 to 90.");
const QString MapGeofenceForm::kCoordinatesInvalid
    = QStringLiteral("Enter valid coordinates; 0, 0 is not a usable location.");
const QString MapGeofenceForm::kClientMissing
    = QStringLiteral("Choose the client for this geofence.");

namespace {

constexpr qint64 kMaxRadius = 500000;

// The pattern takes plain digits with blanks around them, so "12.5", "-3" and "1e3" fail. The
// limit of seven digits also means toLongLong cannot overflow. "500001" matches the pattern and is
// then refused by the range.
std::optional<qint64> wholeRadius(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral(R"(^\s*\d{1,7}\s*$)"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 radius = text.trimmed().toLongLong();
    if (radius < 1 || radius > kMaxRadius)
        return std::nullopt;
    return radius;
}

} // namespace

MapGeofenceForm MapGeofenceForm::start(const LatLng &centre, std::optional<QString> mapClientId,
                                       double radiusMetres, std::optional<MapGeofence> zone)
{
    MapGeofenceForm form;
    form.latitude = QString::number(centre.latitude, 'f', 6);
    form.longitude = QString::number(centre.longitude, 'f', 6);
    // Rounding here means an edited circle of 150.6 m opens as "151", and a save sends 151 even if
    // the user leaves the field alone.
    form.radius = QString::number(std::llround(radiusMetres));
    if (zone) {
        form.name = zone->name;
        form.notificationId = zone->notificationId();
        const QString client = mapText(zone->raw.value(u"client_id"));
        if (!client.isEmpty())
            form.clientId = client;
    }
    // Client "0" is the map's "no client chosen".
    if (!form.clientId && mapClientId && *mapClientId != u"0" && !mapClientId->isEmpty())
        form.clientId = mapClientId;
    form.zone = std::move(zone);
    return form;
}

MapGeofenceForm::Errors MapGeofenceForm::check(bool canManage) const
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = kNameMissing;
    if (!wholeRadius(radius))
        errors.radius = kRadiusInvalid;
    const std::optional<double> lat = mapNumber(QJsonValue(latitude));
    if (!lat || std::abs(*lat) > 90)
        errors.latitude = kLatitudeInvalid;
    if (!mapPoint(QJsonValue(latitude), QJsonValue(longitude)))
        errors.longitude = kCoordinatesInvalid;
    // An existing circle needs no owner here, because body() sends none for it.
    if (canManage && !zone && !notificationId && !clientId)
        errors.client = kClientMissing;
    return errors;
}

QJsonObject MapGeofenceForm::body() const
{
    // A number that cannot be read falls back to 0 here without any sign of it.
    QJsonObject body {{QStringLiteral("name"), name.trimmed()},
                      {QStringLiteral("latitude"), mapNumber(QJsonValue(latitude)).value_or(0)},
                      {QStringLiteral("longitude"), mapNumber(QJsonValue(longitude)).value_or(0)},
                      {QStringLiteral("radius"), double(wholeRadius(radius).value_or(0))}};
    if (zone)
        return body;
    // The alert wins when both are set, so one request never names two owners.
    if (notificationId)
        body.insert(QStringLiteral("set_notification_id"), *notificationId);
    else if (clientId)
        body.insert(QStringLiteral("client_id"), *clientId);
    return body;
}

QString mapGeofenceSummary(const MapGeofence &geofence)
{
    return QString::number(std::llround(geofence.radius)) + QStringLiteral(" m radius · ")
        + (geofence.standalone() ? QStringLiteral("Standalone") : QStringLiteral("Alert-owned"));
}

std::optional<QString> mapGeofenceWatchers(const MapGeofence &geofence)
{
    if (geofence.linkedCount() <= 0)
        return std::nullopt;
    return QStringLiteral("Watched by %1 linked alerts").arg(geofence.linkedCount());
}

QString mapGeofenceDeleteMessage(const MapGeofence &geofence)
{
    QString message = QStringLiteral("Delete \u201c") + geofence.name + QStringLiteral("\u201d? ");
    // The count is tested before the owner: a circle with an owning alert and 3 linked alerts gets
    // the sentence about the 3.
    if (geofence.linkedCount() >= 1)
        return message + QString::number(geofence.linkedCount())
            + QStringLiteral(" linked alerts will stop watching this circle.");
    if (geofence.notificationId())
        return message + QStringLiteral("Its alert will no longer watch this circle.");
    return message + QStringLiteral("This removes the circle from the map and geofence reports.");
}

bool mapGeofenceMatches(const MapGeofence &geofence, const QString &query)
{
    // An empty or blank query trims to an empty string, which every name contains, so the whole
    // list stays.
    return geofence.name.toLower().contains(query.trimmed().toLower());
}
