// The asset inspector's platform side: the asset-control detail page and
// copy list the tracker identity is read from, and the share links of an
// asset's history.
#include "tools/demo_platform/routes/asset_tracker_routes.h"

#include "tools/demo_platform/routes/dashcam_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include "tools/demo_platform/routes/map_routes.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// Each of these paths is used twice: at registration and again in the handler's call to
// admitMapEndpoint. Sharing one constant keeps the two from drifting apart.
const QString kDetail = QStringLiteral("/asset-control-2/asset-detail/");
const QString kCopyList = QStringLiteral("/asset-control-2/copy-list/");
const QString kShareList = QStringLiteral("/share-link/list/");
const QString kShareCreate = QStringLiteral("/share-link/create/");
const QString kShareRevoke = QStringLiteral("/share-link/revoke/");

// The demo tracker's IMEI, derived from its serial number.
QString imeiOf(const QString &serial)
{
    // Takes the last eight characters of the serial, pads them on the left with zeros to 13 and
    // puts "35" in front, giving the 15 characters of an IMEI. Serial "1234567890" becomes
    // "34567890", then "350000034567890". Serials that share their last eight characters share an
    // IMEI.
    return QStringLiteral("35%1").arg(serial.right(8).rightJustified(13, u'0'));
}

// Builds the detail page from the fleet fixture. The tracker's values are carried by spans that
// are told apart by their title texts, so those titles are part of the format.
DemoResponse detailPage(DemoState &state, const DemoRequest &request)
{
    // Admission yields either a ready refusal or the caller. The refusal has to be returned first,
    // because std::get for the caller would throw if the variant held a response.
    const DemoAdmission admitted = admitMapEndpoint(state, request, kDetail);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return DemoResponse::error(404, QStringLiteral("No such asset."));
    const QJsonObject asset = state.feature<DemoFleet>().asset(assetId);
    const QString serial = asset.value("serial_number").toString();
    const QString id = escapeHtml(assetId);
    QString serials;
    // An empty serial number is the sign that the asset has no tracker; the model is not consulted
    // for that.
    if (!serial.isEmpty()) {
        // The SIM values are computed from the asset id, so they stay the same between requests.
        // Asset 12 gets an ICCID ending in 1000000444 (12 * 37 = 444) and a phone number ending in
        // 10000156 (12 * 13 = 156). An id that is not a number counts as 0.
        const int number = assetId.toInt();
        serials = QStringLiteral("<span title=\"Tracker serial number\">%1</span>\n"
                                 "<span title=\"Tracker type\">%2</span>\n"
                                 "<span title=\"SIM ICCID\">89610%3</span>\n"
                                 "<span title=\"SIM phone number\">+61 4%4</span>\n")
                      .arg(escapeHtml(serial), escapeHtml(asset.value("model").toString()))
                      .arg(1000000000LL + number * 37)
                      .arg(10000000 + number * 13);
    } else {
        // Without a tracker only the type is present, as "N/A"; the serial number and SIM spans
        // are left out, not sent empty.
        serials = QStringLiteral("<span title=\"Tracker type\">N/A</span>\n");
    }
    QString hotbar = QStringLiteral("<button class=\"ac2-hot\" onclick=\"ac2OpenHistory('%1')\">"
                                    "History</button>\n")
                         .arg(id);
    // Assets listed in unshareable get the page without its Share button, while History is there
    // for each asset.
    if (!state.feature<DemoAssetTracker>().unshareable.contains(assetId))
        hotbar += QStringLiteral("<button class=\"ac2-hot\" onclick=\"ac2OpenShare('%1', this)\">"
                                 "Share</button>\n")
                      .arg(id);
    // serials and hotbar are finished markup and go in as they are; the texts inside them were
    // dealt with when they were built.
    const QString body
        = QStringLiteral("<div class=\"ac2-asset\" data-asset-id=\"%1\">\n<h1>%2</h1>\n"
                         "<div class=\"ac2-asset__serial\">\n%3</div>\n"
                         "<div class=\"ac2-asset__hotbar\">\n%4</div>\n</div>\n")
              .arg(id, escapeHtml(asset.value("name").toString()), serials, hotbar);
    return DemoResponse::html(htmlPage(QStringLiteral("Asset"), body));
}

DemoResponse copyList(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kCopyList);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller &caller = std::get<DemoCaller>(admitted);
    const QString assetId = request.queryValue(QStringLiteral("id")).value_or(QString());
    // An absent parameter is an empty optional, which compares unequal to the text, so a missing
    // scope or field is refused just like a wrong one. The asset is named by "id" here, not by
    // "asset_id" as on the detail page.
    if (request.queryValue(QStringLiteral("scope")) != u"asset"
        || request.queryValue(QStringLiteral("field")) != u"imei"
        || !callerSeesAsset(state, caller, assetId))
        return DemoResponse::error(404, QStringLiteral("No such list."));
    const QString serial
        = state.feature<DemoFleet>().asset(assetId).value("serial_number").toString();
    QJsonArray values;
    if (!serial.isEmpty())
        values.append(imeiOf(serial));
    // The list covers one asset, so total is always 1 and missing is what the values lack: 0 with
    // a serial number, 1 with an empty values array without one.
    return DemoResponse::json(QJsonObject {
        {"field", "imei"}, {"total", 1}, {"missing", 1 - values.size()}, {"values", values}});
}

// 32 random bytes from the system generator, written as 43 characters of URL-safe Base64 without
// padding, so the token fits into a path without further encoding.
QString shareToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills the buffer as eight 32-bit words, 8 * 4 = 32 bytes. The buffer starts uninitialised,
    // so its size and this count must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 8);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds the address from the Host header of the current request. It is not stored with the link,
// so a list shows URLs for the host it was asked through.
QString shareUrl(const DemoRequest &request, const QString &token)
{
    return QStringLiteral("https://%1/share/%2/")
        .arg(QString::fromLatin1(request.header("host")), token);
}

QJsonObject linkJson(const DemoRequest &request, const DemoShareLink &link)
{
    // Expiry is worked out each time a link is listed, and the stored link does not change. An
    // expired link thus reports is_valid false while revoked stays false.
    const bool expired
        = QDateTime::fromString(link.expiresAt, Qt::ISODate) < QDateTime::currentDateTimeUtc();
    return {{"token", link.token},
            {"url", shareUrl(request, link.token)},
            {"label", link.label},
            {"revoked", link.revoked},
            {"is_valid", !link.revoked && !expired},
            {"view_count", link.viewCount},
            {"window_start", link.windowStart},
            {"window_end", link.windowEnd},
            {"expires_at", link.expiresAt}};
}

DemoResponse shareList(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kShareList);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (!callerSeesAsset(state, std::get<DemoCaller>(admitted), assetId))
        return DemoResponse::json(QJsonObject {{"error", "No such asset."}}, 404);
    QJsonArray links;
    // Links are appended on creation, so they come back oldest first. Revoked and expired ones are
    // included, with their flags telling them apart.
    for (const DemoShareLink &link : state.feature<DemoAssetTracker>().links) {
        if (link.assetId == assetId)
            links.append(linkJson(request, link));
    }
    return DemoResponse::json(QJsonObject {{"ok", true}, {"links", links}});
}

DemoResponse shareCreate(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kShareCreate);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    // A body that is absent or not JSON turns into an empty object, so the fields below read as
    // empty strings and zero instead of needing checks of their own.
    const QJsonObject body = request.json().value_or(QJsonDocument()).object();
    const QString assetId = body.value("asset_id").toString();
    if (!callerSeesAsset(state, std::get<DemoCaller>(admitted), assetId))
        return DemoResponse::json(QJsonObject {{"error", "No such asset."}}, 404);
    const QDateTime start
        = QDateTime::fromString(body.value("window_start").toString(), Qt::ISODateWithMs);
    const QDateTime end
        = QDateTime::fromString(body.value("window_end").toString(), Qt::ISODateWithMs);
    const int days = body.value("expiry_days").toInt();
    const QString label = body.value("label").toString();
    // A missing or non-numeric expiry_days reads as 0 and fails the lower bound. The limits are
    // inclusive: 365 days and a label of 120 characters pass, while a window whose end equals its
    // start does not.
    if (!start.isValid() || !end.isValid() || end <= start || days < 1 || days > 365
        || label.size() > 120)
        return DemoResponse::json(QJsonObject {{"error", "Invalid share link."}}, 400);
    DemoAssetTracker &tracker = state.feature<DemoAssetTracker>();
    // The raw body is recorded only after validation, so each entry in createdBodies belongs to a
    // link that was created.
    tracker.createdBodies.append(request.body);
    // The values are assigned by position and must follow the field order of DemoShareLink. Times
    // are stored as UTC text in whole seconds, so 10:00:00.500+10:00 becomes 00:00:00Z. The expiry
    // counts from now, not from the end of the window.
    DemoShareLink link {assetId,
                        shareToken(),
                        label,
                        start.toUTC().toString(Qt::ISODate),
                        end.toUTC().toString(Qt::ISODate),
                        QDateTime::currentDateTimeUtc().addDays(days).toString(Qt::ISODate)};
    tracker.links.append(link);
    return DemoResponse::json(
        QJsonObject {{"ok", true}, {"token", link.token}, {"url", shareUrl(request, link.token)}});
}

DemoResponse shareRevoke(DemoState &state, const DemoRequest &request)
{
    const DemoAdmission admitted = admitMapEndpoint(state, request, kShareRevoke);
    if (const auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const QString token
        = request.json().value_or(QJsonDocument()).object().value("token").toString();
    // Iterates by reference so that the flag is set on the stored link. The link is kept, and
    // revoking it a second time succeeds too.
    for (DemoShareLink &link : state.feature<DemoAssetTracker>().links) {
        // A token whose asset the caller cannot see is passed over and ends in the same 404 as an
        // unknown token.
        if (link.token == token
            && callerSeesAsset(state, std::get<DemoCaller>(admitted), link.assetId)) {
            link.revoked = true;
            return DemoResponse::json(QJsonObject {{"ok", true}});
        }
    }
    return DemoResponse::json(QJsonObject {{"error", "No such link."}}, 404);
}

// The map service's reverse geocoding, as far as the app reads it: the
// first feature's place name, for the platform's public token only.
DemoResponse reverseGeocode(DemoState &state, const DemoRequest &request)
{
    DemoAssetTracker &tracker = state.feature<DemoAssetTracker>();
    // Recorded before any check, so requests that are then refused are in the list as well.
    tracker.geocodingPaths.append(request.path);
    // Zero means no failure; any other value is used as the HTTP status of the reply.
    if (tracker.geocodingFailure)
        return DemoResponse::json(QJsonObject {{"message", "Demo failure"}},
                                  tracker.geocodingFailure);
    if (request.queryValue(QStringLiteral("access_token")) != DemoMapPage::kMapboxToken)
        return DemoResponse::json(QJsonObject {{"message", "Not Authorized - Invalid Token"}}, 401);
    QString place = request.pathParameter(QStringLiteral("place"));
    if (!place.endsWith(QLatin1String(".json")))
        return DemoResponse::error(404);
    place.chop(5);
    const QStringList parts = place.split(u',');
    bool longitudeOk = false;
    bool latitudeOk = false;
    // The place is written longitude first. value() returns an empty string for a part that is not
    // there, so a place without a comma fails the conversion and gets the 422 instead of reading
    // past the list.
    const double longitude = parts.value(0).toDouble(&longitudeOk);
    const double latitude = parts.value(1).toDouble(&latitudeOk);
    if (parts.size() != 2 || !longitudeOk || !latitudeOk)
        return DemoResponse::json(QJsonObject {{"message", "Invalid query"}}, 422);
    // The house number follows from the coordinates, so the same point gets the same address each
    // time. Latitude -27.5 and longitude 153 give |-27500 + 15300| = 12200, then 12200 % 400 + 1 =
    // 201.
    const QString name = QStringLiteral("%1 Survey Lane, Demo Flats QLD 4000, Australia")
                             .arg(int(std::abs(latitude * 1000 + longitude * 100)) % 400 + 1);
    return DemoResponse::json(
        QJsonObject {{"type", "FeatureCollection"},
                     {"features", QJsonArray {QJsonObject {{"place_name", name}}}}});
}

// A made-up photo: a sky, a ground and the asset's number.
DemoResponse assetPhoto(const DemoRequest &request)
{
    QString name = request.pathParameter(QStringLiteral("name"));
    if (!name.endsWith(QLatin1String(".png")))
        return DemoResponse::error(404);
    name.chop(4);
    QImage image(240, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage holds undefined pixels. The two bands, 150 and 90 rows high, cover all 240
    // rows, so a change to one has to be matched in the other.
    painter.fillRect(QRect(0, 0, 240, 150), QColor(0x7d, 0xb4, 0xe6));
    painter.fillRect(QRect(0, 150, 240, 90), QColor(0x6b, 0x8e, 0x4e));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xa9, 0x00));
    painter.drawRoundedRect(QRect(40, 110, 150, 70), 10, 10);
    painter.setBrush(QColor(0x30, 0x30, 0x30));
    painter.drawEllipse(QRect(55, 160, 40, 40));
    painter.drawEllipse(QRect(140, 160, 40, 40));
    // The shapes are drawn with NoPen to have no outline. Text is drawn with the pen, so it needs
    // one again or nothing would appear.
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    // The text box takes the upper 50 rows of the vehicle's body and ends at row 160, where the
    // wheels begin. Names are cut to eight characters to suit its width.
    painter.drawText(QRect(40, 110, 150, 50), Qt::AlignCenter, name.left(8));
    // Painting must be finished before the image is saved.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return DemoResponse::image(bytes, "image/png", "no-store");
}

} // namespace

// The handlers registered through addMapEndpoint each start with admitMapEndpoint. The geocoding
// and photo routes go straight to the router: the first checks its own access token, the second
// needs no state.
void registerAssetTrackerRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kDetail, kDetail, detailPage);
    addMapEndpoint(router, state, "GET", kCopyList, kCopyList, copyList);
    addMapEndpoint(router, state, "GET", kShareList, kShareList, shareList);
    addMapEndpoint(router, state, "POST", kShareCreate, kShareCreate, shareCreate);
    addMapEndpoint(router, state, "POST", kShareRevoke, kShareRevoke, shareRevoke);
    // The lambda copies this pointer, so the state must outlive the router.
    DemoState *platform = &state;
    router.add(
        "GET", QStringLiteral("/geocoding/v5/mapbox.places/<place>"),
        [platform](const DemoRequest &request) { return reverseGeocode(*platform, request); });
    router.add("GET", QStringLiteral("/asset-photos/<name>"), assetPhoto);
    registerDashcamRoutes(router, state);
}
