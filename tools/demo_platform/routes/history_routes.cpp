// An asset's history and its analysis, the map context, trips reports and
// protected pre-start images.
#include "tools/demo_platform/routes/history_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/history_fixture.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/map_tools_routes.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// These strings serve as route or route prefix and also as the name under which admission, body
// shaping and the oversize setting know an endpoint. Handlers and registration have to use the
// same constant.
const QString kTrips = QStringLiteral("/map-view/trips/");
const QString kAnalysis = QStringLiteral("/map-view/native-analysis/");
const QString kContext = QStringLiteral("/map-view/native-context/");
const QString kExport = QStringLiteral("/map-view/trips-export/");
const QString kPrestart = QStringLiteral("/map-view/native-prestart/");
// The LL suffix is needed: 92 days are 7,948,800,000 ms, too much for a 32-bit int.
constexpr qint64 kMaxHistoryMs = 92LL * 24 * 3600 * 1000;
// Number of bytes that prestartImage adds behind the picture, 21 MiB.
constexpr qsizetype kOversizeImage = 21 * 1024 * 1024;

// The shape of the refusals written in these handlers: a JSON object whose "error" holds the
// message.
DemoResponse refused(const QString &message, int status)
{
    return DemoResponse::json(QJsonObject {{"error", message}}, status);
}

// Missing, empty and malformed text all come out as nullopt, so callers can't tell them apart. A
// time without a zone is read as local time by Qt.
std::optional<QDateTime> instant(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

struct Window
{
    QDateTime start;
    QDateTime end;
};

// Gives a window only when both times parse, the end isn't before the start and the span is no
// more than 92 days. Equal times and exactly 92 days pass. The single nullopt covers every
// failure, and assetWindowOf answers it with one message.
std::optional<Window> windowOf(const DemoRequest &request)
{
    const auto start = instant(request.queryValue(QStringLiteral("start_date_time")));
    const auto end = instant(request.queryValue(QStringLiteral("end_date_time")));
    if (!start || !end || *end < *start || start->msecsTo(*end) > kMaxHistoryMs)
        return std::nullopt;
    return Window {*start, *end};
}

// An asset's reports over a time window: the request the history routes
// share, admitted, with a valid window and an asset the caller may see.
struct AssetWindow
{
    QString assetId;
    Window window;
};

// Gives either the refusal to send back or the checked request. The order decides which answer
// wins: admission comes first, then the window with 400, then the asset with 403. A bad window
// therefore gets 400 even for an asset the caller can't see.
std::variant<DemoResponse, AssetWindow> assetWindowOf(DemoState &state, const DemoRequest &request,
                                                      const QString &route)
{
    auto admitted = admitMapEndpoint(state, request, route);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // A missing asset_id becomes an empty string and goes through the same visibility check as a
    // real one.
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    const std::optional<Window> window = windowOf(request);
    if (!window)
        return refused(QStringLiteral("start_date_time or end_date_time is not valid."), 400);
    // A denied asset gets the same status and text as one outside the caller's view, so the reply
    // doesn't reveal which case applied.
    if (!callerSeesAsset(state, caller, assetId)
        || state.feature<DemoHistory>().deniedAssets.contains(assetId))
        return refused(QStringLiteral("This asset is not available."), 403);
    return AssetWindow {assetId, *window};
}

// The home of the asset's demo days, placed so that the history reaches the
// asset's live position at the window's end (or now, when that is later):
// a recent trail ends where the map shows the asset.
demohistory::Place homeOf(DemoState &state, const QString &assetId, const Window &window)
{
    const QJsonObject location
        = state.feature<DemoFleet>().asset(assetId).value("location").toObject();
    // A window that reaches into the future is anchored at the current time, since the live
    // position belongs to now and not to the window's end.
    const qint64 end
        = std::min(window.end.toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch());
    // With an empty home placeAt returns the pure displacement at that time, and subtracting it
    // from the live position gives the home. For a window ending at 10:00 UTC the asset is at the
    // depot, about {0.33, 0.27} away, so a live {-27.50, 153.00} gives a home near {-27.83,
    // 152.73}. The home thus depends on the window's end, and coordinates from two routes line up
    // when both use the same window.
    const demohistory::Place away = demohistory::placeAt({}, end);
    return {location.value("latitude").toDouble() - away.latitude,
            location.value("longitude").toDouble() - away.longitude};
}

DemoResponse trips(DemoState &state, const DemoRequest &request)
{
    const auto reading = assetWindowOf(state, request, kTrips);
    if (auto *refusal = std::get_if<DemoResponse>(&reading))
        return *refusal;
    // These names refer into `reading`, which has to stay alive as long as they are used.
    const auto &[assetId, window] = std::get<AssetWindow>(reading);
    // Far more reports than a screen needs: one a second.
    const bool oversize = state.feature<DemoMapEndpoints>().oversize.contains(kTrips);
    const DemoHistory &history = state.feature<DemoHistory>();
    const int perDay = oversize ? 86'400 : history.recordsPerDay;
    // The fixture returns finished JSON text, so the body is replaced as bytes instead of being
    // parsed and written again.
    DemoResponse response = DemoResponse::json(QJsonObject());
    response.body
        = demohistory::tripsReply(homeOf(state, assetId, window), window.start.toMSecsSinceEpoch(),
                                  window.end.toMSecsSinceEpoch(), perDay, assetId,
                                  oversize ? 0 : history.parkedHeartbeatSeconds);
    return shapedBody(state, kTrips, response);
}

// Works through the states in a fixed order: pending, unsupported, truncated, ready. Pending comes
// first, so an unsupported setting shows only after the pending answers are used up.
QJsonObject tripsSection(DemoState &state, const QString &assetId, const Window &window)
{
    DemoHistory &history = state.feature<DemoHistory>();
    // The counter lives in the shared state and rises with each call, whatever the answer. With
    // pendingTrips at 2 and the counter at 0, the first two calls are pending and the third goes
    // on.
    if (history.tripsRequests++ < history.pendingTrips)
        return {{"state", "pending"}, {"message", "The trip summary is being prepared."}};
    if (history.unsupportedTrips)
        return {{"state", "unsupported"}, {"message", "Trip summaries are not enabled."}};
    const QJsonArray items = demohistory::tripSummaries(homeOf(state, assetId, window),
                                                        window.start.toMSecsSinceEpoch(),
                                                        window.end.toMSecsSinceEpoch());
    if (history.truncatedTrips)
        return {{"state", "ready"},
                {"truncated", true},
                {"total_items", items.size() + 40},
                {"items", QJsonArray(items)}};
    return {{"state", "ready"},
            {"truncated", false},
            {"total_items", history.reportedTotalTrips.value_or(int(items.size()))},
            {"items", items}};
}

QJsonObject speedingSection(DemoState &state, const QString &assetId, const Window &window,
                            const std::optional<QString> &limitText)
{
    // Stays false when no limit was sent, so a missing limit and one that isn't a whole number end
    // in the same error state. The section reports this itself, and the reply as a whole still
    // succeeds.
    bool whole = false;
    const int limit = limitText ? limitText->toInt(&whole) : 0;
    if (!whole)
        return {{"state", "error"}, {"message", "Choose a speed limit to review speeding."}};
    const QJsonArray trips = demohistory::speedingTrips(homeOf(state, assetId, window),
                                                        window.start.toMSecsSinceEpoch(),
                                                        window.end.toMSecsSinceEpoch(), limit);
    // Counts ignition and movement trips together, so a full day has five. A speeding trip is also
    // one of these movement trips, so there is at least one assessed trip whenever there is a
    // speeding one.
    const qsizetype assessed = demohistory::tripSummaries(homeOf(state, assetId, window),
                                                          window.start.toMSecsSinceEpoch(),
                                                          window.end.toMSecsSinceEpoch())
                                   .size();
    const qsizetype speeding = trips.size();
    return {{"state", "ready"},
            {"status_label", "Assessed against the asset's speed rule"},
            {"limit_kmh", limit},
            {"rule_name", "Urban fleet limit"},
            {"limit_source", "asset_rule"},
            {"dead_band_kmh", 2},
            {"summary",
             QJsonObject {
                 {"trips_total", assessed},
                 {"speeding_trips", speeding},
                 {"time_over_s", speeding * 240},
                 {"peak_speed", speeding ? 115 : 0},
                 {"peak_over", speeding ? 115 - limit : 0},
                 {"speeding_pct",
                  assessed ? std::round(double(speeding) / double(assessed) * 1000) / 10 : 0}}},
            {"band_order", QJsonArray {"Up to 10 km/h", "10-20 km/h", "Over 20 km/h"}},
            {"band_colours",
             QJsonObject {{"Up to 10 km/h", "#f9a825"},
                          {"10-20 km/h", "#ef6c00"},
                          {"Over 20 km/h", "#d32f2f"}}},
            {"trips", trips}};
}

DemoResponse analysis(DemoState &state, const DemoRequest &request)
{
    // Tested before admission, so the route answers 404 to a request that would otherwise be
    // refused.
    if (state.feature<DemoHistory>().analysisMissing)
        return DemoResponse::error(404);
    const auto reading = assetWindowOf(state, request, kAnalysis);
    if (auto *refusal = std::get_if<DemoResponse>(&reading))
        return *refusal;
    const auto &[assetId, window] = std::get<AssetWindow>(reading);
    const auto limit = request.queryValue(QStringLiteral("speed_limit"));
    // An object keyed by section, each with its "state", beside the echo of
    // what was asked.
    QJsonObject sections {
        {"version", 1},
        {"asset_id", assetId},
        {"window",
         QJsonObject {{"start", window.start.toUTC().toString(Qt::ISODateWithMs)},
                      {"end", window.end.toUTC().toString(Qt::ISODateWithMs)}}},
    };
    const QString asked = request.queryValue(QStringLiteral("sections")).value_or(QString());
    // Sections are computed in the order asked. Empty names between commas are skipped and no list
    // at all leaves only the echo. Names aren't trimmed, so one with a leading space counts as
    // unknown. Asking for "trips" twice runs tripsSection twice and moves its counter by two,
    // though the object keeps one entry.
    for (const QString &name : asked.split(u',', Qt::SkipEmptyParts)) {
        QJsonObject section;
        if (name == u"trips")
            section = tripsSection(state, assetId, window);
        else if (name == u"speeding")
            section = speedingSection(state, assetId, window, limit);
        else if (name == u"driver_behaviour")
            section = demohistory::driverBehaviour(window.start.toMSecsSinceEpoch(),
                                                   window.end.toMSecsSinceEpoch());
        else if (name == u"stops" || name == u"refuels")
            section = {{"state", "ready"}, {"truncated", false}, {"items", QJsonArray()}};
        else
            section = {{"state", "unavailable"}, {"message", "This analysis is not available."}};
        // An unknown name still gets an entry with its own state, so one unsupported section
        // doesn't spoil the others.
        sections.insert(name, section);
    }
    return shapedBody(state, kAnalysis, DemoResponse::json(sections));
}

// Answers two questions on one route: the map tools' context without an asset_id, and one asset's
// context with it. An asset_id that is present but empty takes the second path and must pass the
// visibility check. Unlike assetWindowOf, this doesn't consult deniedAssets.
DemoResponse mapContext(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kContext);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // Without an asset, the map tools' context of the caller's scope.
    if (!request.queryValue(QStringLiteral("asset_id")))
        return demoMapToolsContext(state, caller);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This asset is not available."), 403);
    const QJsonObject asset = state.feature<DemoFleet>().asset(assetId);
    const DemoHistory &history = state.feature<DemoHistory>();
    // Stays an empty object when no default limit is set, so the key itself is present in either
    // case.
    QJsonObject speeding;
    if (history.defaultSpeedLimit)
        speeding.insert(QStringLiteral("default_limit_kmh"), *history.defaultSpeedLimit);
    QJsonObject capabilities;
    for (const char *view : {"speeding", "driver_behaviour"}) {
        const QString name = QString::fromLatin1(view);
        // A view is allowed unless it is listed as denied; both names appear in the reply with
        // true or false.
        capabilities.insert(name, !history.deniedViews.contains(name));
    }
    return withClientScope(
        shapedBody(state, kContext,
                   DemoResponse::json(QJsonObject {
                       {"asset_id", assetId},
                       {"client_id", asset.value("client_id")},
                       {"name", asset.value("name")},
                       {"address", asset.value("location").toObject().value("address")},
                       {"geofences", QJsonArray()},
                       {"speeding", speeding},
                       {"capabilities", capabilities}})),
        caller);
}

// The usual reflected CRC-32 that zip uses, worked out bit by bit without a table. The ASCII text
// 123456789 gives 0xCBF43926, and empty input gives 0.
quint32 crc32Of(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // The cast to quint8 matters where char is signed: a byte of 0x80 would otherwise widen to
        // 0xFFFFFF80 and disturb the upper bits.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Lowest byte first, as zip requires: 0xCBF43926 in 4 bytes becomes 26 39 F4 CB. Bits beyond
// `bytes` are dropped, so a two-byte field holds at most 65,535.
void appendLittle(QByteArray &out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A zip of stored (uncompressed) entries: what a spreadsheet container needs
// at the least.
QByteArray storedZip(const QList<QPair<QByteArray, QByteArray>> &entries)
{
    // The body collects local headers with their data while the directory grows beside it; the
    // directory has to follow the last entry, so it is kept apart until the end.
    QByteArray body;
    QByteArray directory;
    for (const auto &[name, data] : entries) {
        const quint32 crc = crc32Of(data);
        // Taken before anything of this entry is added, because the directory must point at the
        // start of its local header.
        const quint32 offset = quint32(body.size());
        // These 26 bytes are the same in the local header and the directory record. With the
        // 4-byte signature the local header reaches its fixed 30 bytes.
        QByteArray common;
        appendLittle(common, 20, 2); // version needed
        appendLittle(common, 0, 2); // flags
        appendLittle(common, 0, 2); // stored
        appendLittle(common, 0, 2); // time
        // Day 1 fills the low five bits and month 1 the next four, which makes 32 + 1 = 0x21; year
        // 0 stands for 1980. With a fixed date the same input gives the same bytes.
        appendLittle(common, 0x21, 2); // date: 1980-01-01
        appendLittle(common, crc, 4);
        // Written twice, as compressed and as uncompressed size; the two are equal because the
        // data is only stored.
        appendLittle(common, quint32(data.size()), 4);
        appendLittle(common, quint32(data.size()), 4);
        appendLittle(common, quint32(name.size()), 2);
        appendLittle(common, 0, 2); // extra
        body.append("PK\x03\x04", 4);
        body.append(common);
        body.append(name);
        body.append(data);
        directory.append("PK\x01\x02", 4);
        appendLittle(directory, 20, 2); // made by
        directory.append(common);
        appendLittle(directory, 0, 2); // comment
        appendLittle(directory, 0, 2); // disk
        appendLittle(directory, 0, 2); // internal attributes
        appendLittle(directory, 0, 4); // external attributes
        appendLittle(directory, offset, 4);
        directory.append(name);
    }
    // The closing record of 22 bytes. The entry count appears once for this disk and once for the
    // whole archive, and the directory's offset equals the body's size because the directory
    // follows directly.
    QByteArray end("PK\x05\x06", 4);
    appendLittle(end, 0, 2);
    appendLittle(end, 0, 2);
    appendLittle(end, quint32(entries.size()), 2);
    appendLittle(end, quint32(entries.size()), 2);
    appendLittle(end, quint32(directory.size()), 4);
    appendLittle(end, quint32(body.size()), 4);
    appendLittle(end, 0, 2);
    return body + directory + end;
}

// One sheet with a title cell and the asset id.
QByteArray xlsxReport(const QString &assetId)
{
    // The id goes into XML text, so its special characters are escaped first; an ampersand in it
    // would otherwise make the sheet malformed.
    const QByteArray asset = assetId.toHtmlEscaped().toUtf8();
    // The parts refer to each other by name: the root relationship leads to the workbook, and rId1
    // in the workbook leads through its own relationships to sheet1.xml. Renaming a part means
    // changing its relationship target and its content type entry too. The cells hold their text
    // inline, so no shared string part is needed.
    return storedZip({
        {"[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats."
         "org/package/2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
         "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType="
         "\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd."
         "openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
         "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http:/"
         "/schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target="
         "\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas."
         "openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"http://schemas.openxmlformats."
         "org/officeDocument/2006/relationships\"><sheets><sheet name=\"Trips\" sheetId=\"1\" "
         "r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
         "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http:/"
         "/schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target="
         "\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas."
         "openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" "
         "t=\"inlineStr\"><is><t>Trips report</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>"
             + asset + "</t></is></c></row></sheetData></worksheet>"},
    });
}

// Whatever isn't "pdf" becomes a workbook. exportReport has narrowed the format to the two known
// values before it calls this.
QByteArray reportFile(const QString &format, const QString &assetId)
{
    if (format == u"pdf")
        return QByteArrayLiteral("%PDF-1.4\n% Trips report for asset ") + assetId.toLatin1()
            + QByteArrayLiteral("\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n"
                                "%%EOF\n");
    return xlsxReport(assetId);
}

// One to ten comma-separated addresses of a plain form, as the platform
// checks them before it sends a report.
bool validRecipients(const QJsonValue &value)
{
    static const QRegularExpression address(QStringLiteral("^[^@\\s,]+@[^@\\s,]+\\.[^@\\s,]+$"));
    if (!value.isString())
        return false;
    // Empty parts are kept, so an empty text or a trailing comma leaves a part that fails the
    // pattern. That is also why an empty list can't slip through the test below.
    const QStringList parts = value.toString().split(u',');
    if (parts.size() > 10)
        return false;
    return std::all_of(parts.begin(), parts.end(), [](const QString &part) {
        return address.match(part.trimmed()).hasMatch();
    });
}

// Checks in a fixed order: admission, format, action, asset, and recipients for an email. The
// first failure decides the answer, so a wrong format gives 400 even for an asset the caller can't
// see.
DemoResponse exportReport(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kExport);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    const auto json = request.json();
    // A body that is missing, malformed or no object is treated as an empty object and then fails
    // on the format with 400.
    const QJsonObject body = json && json->isObject() ? json->object() : QJsonObject();
    // Going through QVariant accepts the id as number or text: 12 and "12" both give "12". Reading
    // the JSON value directly as a string would turn a number into an empty id.
    const QString assetId = body.value("asset_id").toVariant().toString();
    // The request says "excel", but from here on the value doubles as file extension, so it is
    // rewritten to "xlsx". Sending "xlsx" works as well.
    QString format = body.value("format").toString();
    if (format == u"excel")
        format = QStringLiteral("xlsx");
    if (format != u"pdf" && format != u"xlsx")
        return refused(QStringLiteral("format must be pdf or excel."), 400);
    // The default applies when action is absent and also when it isn't a string; an unknown string
    // is refused below.
    const QString action = body.value("action").toString(QStringLiteral("download"));
    if (action != u"download" && action != u"email")
        return refused(QStringLiteral("action must be download or email."), 400);
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This asset is not available."), 403);
    // Only the recipients are checked and success reported; no report is built and nothing is
    // mailed from here.
    if (action == u"email") {
        if (!validRecipients(body.value("email_to")))
            return refused(QStringLiteral("Enter up to 10 valid email addresses."), 400);
        return shapedBody(state, kExport,
                          DemoResponse::json(QJsonObject {{"status", "sent"}}, 200));
    }
    DemoResponse response;
    response.setHeader("Content-Type",
                       format == u"pdf"
                           ? QByteArray("application/pdf")
                           : QByteArray("application/"
                                        "vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    response.setHeader("Content-Disposition",
                       "attachment; filename=\"trips." + format.toLatin1() + '"');
    response.body = reportFile(format, assetId);
    return shapedBody(state, kExport, response);
}

// Serves photos and signatures alike. The ids in the path aren't read, so a given kind of picture
// looks the same for any pre-start; access depends on the asset_id in the query.
DemoResponse prestartImage(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kPrestart);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // Without an asset, the map tools' context of the caller's scope.
    if (!request.queryValue(QStringLiteral("asset_id")))
        return demoMapToolsContext(state, caller);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return refused(QStringLiteral("This pre-start is not available."), 403);
    QImage image(64, 48, QImage::Format_RGB32);
    // The end of the path tells the two kinds apart: white for a signature, dark green for a
    // photo.
    image.fill(request.path.endsWith(u"/signature/") ? Qt::white : Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The padding follows the finished PNG, so the picture at the front is unchanged while the
    // reply grows beyond 21 MiB.
    if (state.feature<DemoMapEndpoints>().oversize.contains(kPrestart))
        png.append(QByteArray(kOversizeImage, '\0'));
    return shapedBody(state, kPrestart, DemoResponse::image(png, "image/png", "private, no-store"));
}

} // namespace

// Connects the handlers to their paths. `state` is handed on by reference with each route, and the
// handlers read and change it, so it should outlive the router's use of them.
void registerHistoryRoutes(Router &router, DemoState &state)
{
    addMapEndpoint(router, state, "GET", kTrips, kTrips, trips);
    addMapEndpoint(router, state, "GET", kAnalysis, kAnalysis, analysis);
    addMapEndpoint(router, state, "GET", kContext, kContext, mapContext);
    addMapEndpoint(router, state, "POST", kExport, kExport, exportReport);
    // Both pre-start patterns use the name kPrestart, the same one prestartImage passes on, so the
    // oversize setting for it covers photos and signatures together.
    addMapEndpoint(router, state, "GET", kPrestart + QStringLiteral("<prestart>/photos/<photo>/"),
                   kPrestart, prestartImage);
    addMapEndpoint(router, state, "GET", kPrestart + QStringLiteral("<prestart>/signature/"),
                   kPrestart, prestartImage);
}
