/*
 * Serves generated pre-start history over GET and stores no rows: each request builds them again
 * from the account or asset and the current hour. The page and detail handlers admit the caller
 * first, hand back a refusal if there is one, and only then compute an answer. A list and its
 * detail route draw on the same row builder, so an id taken from a page is found again later.
 * Photos and signatures are drawn on request, and the URLs in the replies are built from the same
 * prefix the routes are registered under. Test switches and the page counter live in
 * DemoPrestartHistory, reached through DemoState.
 */
#include "tools/demo_platform/routes/prestart_history_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kiosk_pin_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/online_prestart_support.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QTimeZone>

namespace {

// Prefix for the registered routes and for the media URLs written into replies. Both must keep
// using it, or the URLs handed out would no longer lead back to media().
const QString kRoot = QStringLiteral("/api/v1/prestart/online/");
const QString kRecord = QStringLiteral("/map-view/native-prestart/");
// Even, because completedRows() builds rows in pairs, and above the largest page of 50, so an
// unfiltered list needs a second page whatever limit is asked for.
constexpr int kRows = 60;

// The text states its offset from UTC, so reading it back gives the same moment whatever the local
// time zone. Qt::ISODate drops milliseconds, which loses nothing here because the fixture's times
// are whole seconds.
QString zoned(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(Qt::ISODate);
}

// The fixture's clock: the start of the current hour, so that pages asked
// for moments apart agree.
QDateTime fixtureNow()
{
    // At 14:37:20 UTC this gives 14:00:00 UTC. The clock is read once, so date and hour belong to
    // the same moment even around midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime(now.date(), QTime(now.time().hour(), 0), QTimeZone::utc());
}

// The outcome depends on the id alone, so list and detail agree. Five is tested before three: 9015
// divides by both and is "failed", 9003 is "success-no", 9002 is "success".
QString outcomeOf(qint64 id)
{
    if (id % 5 == 0)
        return QStringLiteral("failed");
    if (id % 3 == 0)
        return QStringLiteral("success-no");
    return QStringLiteral("success");
}

// Newest first: pairs share a start time, the higher id first.
QList<QJsonObject> completedRows(DemoState &state, const DemoAccount &account)
{
    // Rows take the account's assets in turn, starting again after the last one.
    const QJsonArray assets = demoHandsetAssets(state, account);
    const QDateTime now = fixtureNow();
    QList<QJsonObject> rows;
    for (int index = 0; index < kRows; ++index) {
        const int pair = index / 2;
        // Ids grow while start times go back: indexes 0 and 1 give 9002 and 9001, indexes 2 and 3
        // give 9004 and 9003, and the last pair gives 9060 and 9059. A client that sorts by id
        // alone therefore gets another order than this list.
        const qint64 id = 9000 + (pair * 2) + (index % 2 == 0 ? 2 : 1);
        // The first pair starts one hour before the fixture's clock, the second 37 hours before
        // and the thirtieth 1045 hours before, about 43.5 days. The multiplication is done in
        // qint64.
        const QDateTime start = now.addSecs(-qint64(pair) * 36 * 3600 - 3600);
        const QJsonObject asset
            = assets.isEmpty() ? QJsonObject() : assets.at(index % assets.size()).toObject();
        // Without assets the object is empty: "asset_id" is then undefined, which QJsonObject
        // leaves out, and the name and reference become empty strings. The id fills the last
        // twelve digits of "client_uuid", so 9002 ends in 000000009002. Only the first row is
        // marked as in use.
        rows.append(
            {{QStringLiteral("id"), id},
             {QStringLiteral("asset_id"), asset.value(u"id")},
             {QStringLiteral("asset_name"), asset.value(u"asset_name").toString()},
             {QStringLiteral("asset_reference"), asset.value(u"asset_reference").toString()},
             {QStringLiteral("operator_website_user_id"), account.websiteUserId},
             {QStringLiteral("operator_name"), account.name},
             {QStringLiteral("operator_source"), QStringLiteral("user")},
             {QStringLiteral("pre_start_status"), QStringLiteral("3")},
             {QStringLiteral("split_from"), QJsonValue::Null},
             {QStringLiteral("in_use"), index == 0},
             {QStringLiteral("outcome"), outcomeOf(id)},
             {QStringLiteral("client_uuid"),
              QStringLiteral("00000000-0000-4000-8000-%1").arg(id, 12, 10, QLatin1Char('0'))},
             {QStringLiteral("template_title"), QStringLiteral("Daily plant check")},
             {QStringLiteral("start_datetime"), zoned(start)},
             {QStringLiteral("end_datetime"), zoned(start.addSecs(600))}});
    }
    return rows;
}

// Builds the eight rows of one asset, newest first and two days apart. assetPage() relies on that
// order when it takes the first row with issues as the latest one.
QList<QJsonObject> assetRows(qint64 assetId, const QJsonObject &asset)
{
    const QDateTime now = fixtureNow();
    QList<QJsonObject> rows;
    for (int index = 0; index < 8; ++index) {
        // Asset 12 gets the ids 1208 down to 1201. Each asset uses 1 to 8 within its own hundred,
        // so rows of different assets do not share an id.
        const qint64 id = assetId * 100 + 8 - index;
        // Odd assets reported issues twice this week.
        const bool issues = assetId % 2 == 1 && index < 2;
        // Operators repeat in threes: 7000, 7001, then a guest, who has a name but a null user id.
        // Rows start half an hour before the fixture's clock, less two days per index, so the two
        // possible issue rows are at most a little over two days old. Only the oldest row is an
        // on-hire checklist.
        rows.append(
            {{QStringLiteral("id"), id},
             {QStringLiteral("asset_id"), assetId},
             {QStringLiteral("asset_name"), asset.value(u"asset_name").toString()},
             {QStringLiteral("asset_reference"), asset.value(u"asset_reference").toString()},
             {QStringLiteral("operator_website_user_id"),
              index % 3 == 2 ? QJsonValue(QJsonValue::Null) : QJsonValue(7000 + index % 3)},
             {QStringLiteral("operator_name"),
              index % 3 == 2 ? QStringLiteral("Visiting contractor")
                             : QStringLiteral("Operator %1").arg(index % 3 + 1)},
             {QStringLiteral("operator_source"),
              index % 3 == 2 ? QStringLiteral("guest") : QStringLiteral("user")},
             {QStringLiteral("pre_start_status"), QStringLiteral("3")},
             {QStringLiteral("split_from"), QJsonValue::Null},
             {QStringLiteral("in_use"), false},
             {QStringLiteral("has_reported_issues"), issues},
             {QStringLiteral("is_on_hire_checklist"), index == 7},
             {QStringLiteral("outcome"),
              issues ? QStringLiteral("success-no") : QStringLiteral("success")},
             {QStringLiteral("start_datetime"), zoned(now.addDays(-index * 2).addSecs(-1800))},
             {QStringLiteral("end_datetime"), zoned(now.addDays(-index * 2).addSecs(-1200))}});
    }
    return rows;
}

// Takes the row by value and adds the detail fields to that copy; record() passes an empty row to
// get just those fields. The mediaBase must end with a slash, because the photo and signature
// paths are appended to it directly.
QJsonObject detailOf(QJsonObject row, const QString &mediaBase)
{
    QJsonArray answers;
    for (int index = 0; index < 3; ++index) {
        const bool yes = index != 1;
        QJsonArray photos;
        // The "no" answer at index 1 and the "yes" answer at index 2 carry two photos each, with
        // ids 11, 12, 21 and 22. Index 0 keeps an empty array, so a client meets answers with and
        // without photos.
        if (!yes || index == 2) {
            for (int photo = 1; photo <= 2; ++photo) {
                const int photoId = index * 10 + photo;
                photos.append(
                    QJsonObject {{QStringLiteral("id"), photoId},
                                 {QStringLiteral("url"),
                                  mediaBase + QStringLiteral("photos/%1/").arg(photoId)}});
            }
        }
        answers.append(QJsonObject {
            {QStringLiteral("question_id"), 100 + index},
            {QStringLiteral("question_title"),
             QStringList {QStringLiteral("Tyres and wheels"), QStringLiteral("Hydraulic hoses"),
                          QStringLiteral("Lights and beacons")}
                 .at(index)},
            {QStringLiteral("question_context"),
             QStringLiteral("Check before starting the engine.")},
            {QStringLiteral("answer"), yes},
            {QStringLiteral("answer_no_operates"), !yes},
            {QStringLiteral("answer_no_description"),
             yes ? QString() : QStringLiteral("Weeping fitting on the boom hose.")},
            {QStringLiteral("photos"), photos}});
    }
    row.insert(QStringLiteral("answers"), answers);
    row.insert(
        QStringLiteral("documents"),
        QJsonArray {QJsonObject {{QStringLiteral("title"), QStringLiteral("Operator manual")},
                                 {QStringLiteral("is_signed"), true}}});
    row.insert(QStringLiteral("has_signature"), true);
    row.insert(QStringLiteral("signature_url"), mediaBase + QStringLiteral("signature/"));
    row.insert(QStringLiteral("hours"), 1234567);
    row.insert(QStringLiteral("kilometres"), 123456.7);
    row.insert(QStringLiteral("observer_name"), QJsonValue::Null);
    return row;
}

// Draws the picture from the request path alone: white for a signature, green for anything else.
// The photo id plays no part, so the photos look alike.
DemoResponse png(const DemoRequest &request)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(request.path.endsWith(u"/signature/") ? Qt::white : QColor(0x2e, 0x7d, 0x32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save() writes into a device that is already open; the buffer puts the encoded PNG
    // into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return DemoResponse::image(bytes, "image/png", "private, no-store");
}

// No value means that the parameter was not sent, which completedPage() takes as no limit on that
// side.
std::optional<QDateTime> momentOf(const DemoRequest &request, const QString &key)
{
    const std::optional<QString> text = request.queryValue(key);
    if (!text)
        return std::nullopt;
    // Reading with ISODateWithMs accepts text with or without milliseconds, so the times written
    // by zoned() can be sent back as they are.
    return QDateTime::fromString(*text, Qt::ISODateWithMs);
}

DemoResponse completedPage(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    DemoPrestartHistory &history = state.feature<DemoPrestartHistory>();
    // Counted after admission and before the expiry check: a refused caller does not count, a page
    // answered as expired does.
    ++history.pageRequests;
    const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
    // The first page comes without a cursor and still succeeds, so a test sees the history break
    // off part way through.
    if (cursor && history.expireLaterPages)
        return onlinePrestartRefusal(400, QStringLiteral("This history page has expired."),
                                     QStringLiteral("cursor_expired"));
    // 25 when not given, otherwise held between 1 and 50: 500 becomes 50, and text that is no
    // number reads as 0 and becomes 1.
    const int limit
        = qBound(1, request.queryValue(QStringLiteral("limit")).value_or(u"25"_qs).toInt(), 50);
    const std::optional<QDateTime> start = momentOf(request, QStringLiteral("start"));
    const std::optional<QDateTime> end = momentOf(request, QStringLiteral("end"));
    QList<QJsonObject> rows;
    for (const QJsonObject &row : completedRows(state, *caller.account)) {
        const QDateTime at
            = QDateTime::fromString(row.value(u"start_datetime").toString(), Qt::ISODate);
        // The start is included and the end is not, so two ranges that meet at one moment share no
        // row. Filtering comes before paging, so a cursor counts filtered rows and has to be sent
        // with the same start and end.
        if ((!start || at >= *start) && (!end || at < *end))
            rows.append(row);
    }
    // A cursor is the letter "o" and an offset. With 60 rows and a limit of 25 the pages begin at
    // 0, "o25" and "o50", and the last holds ten rows and a null "next_cursor". The first page
    // ends at id 9026 and the next begins with 9025, which has the same start time, so time alone
    // cannot tell a client where to go on.
    const int offset = cursor ? cursor->mid(1).toInt() : 0;
    QJsonArray results;
    for (int index = offset; index < rows.size() && index < offset + limit; ++index)
        results.append(rows.at(index));
    const bool more = offset + limit < rows.size();
    QJsonObject reply {{QStringLiteral("version"), 1},
                       {QStringLiteral("website_user_id"), caller.account->websiteUserId},
                       {QStringLiteral("results"), results},
                       {QStringLiteral("next_cursor"),
                        more ? QJsonValue(QStringLiteral("o%1").arg(offset + limit))
                             : QJsonValue(QJsonValue::Null)}};
    // Only the flag is left out; "next_cursor" is still sent, so the reply is incomplete in just
    // this one field.
    if (!history.badPages)
        reply.insert(QStringLiteral("has_more"), more);
    return DemoResponse::json(reply);
}

// Builds the caller's whole list again and searches it, so it finds the ids 9001 to 9060 and
// answers 404 for others, whatever dates the list was filtered by.
DemoResponse completedDetail(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 id = request.pathParameter(QStringLiteral("id")).toLongLong();
    for (const QJsonObject &row : completedRows(state, *caller.account)) {
        if (row.value(u"id").toInteger() != id)
            continue;
        QJsonObject detail = detailOf(row, kRoot + QStringLiteral("history/%1/").arg(id));
        detail.insert(QStringLiteral("version"), 1);
        detail.insert(QStringLiteral("website_user_id"), caller.account->websiteUserId);
        return DemoResponse::json(detail);
    }
    return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
}

// Shared by the four photo and signature routes. It checks the caller but looks up neither the
// pre-start nor the photo, so it answers with a picture for ids that are in no list too.
DemoResponse media(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    return png(request);
}

// Searches the assets the account gets on a handset. No value covers both an unknown asset and one
// that is not among them, and the caller's 404 does not tell the two apart.
std::optional<QJsonObject> handsetAsset(DemoState &state, const DemoAccount &account, qint64 id)
{
    for (const QJsonValue &asset : demoHandsetAssets(state, account)) {
        if (asset.toObject().value(u"id").toInteger() == id)
            return asset.toObject();
    }
    return std::nullopt;
}

// The signed-in user, or a PIN-signed-in operator with a pass for the asset.
DemoOnlinePrestartCaller admitAssetCaller(DemoState &state, const DemoRequest &request)
{
    // The presence of the parameter chooses the path: an empty "operator_id" still goes through
    // the handset and pass checks.
    const std::optional<QString> operatorId = request.queryValue(QStringLiteral("operator_id"));
    if (!operatorId)
        return admitOnlinePrestartUser(state, request);
    DemoOnlinePrestartCaller caller = admitOnlinePrestartHandset(state, request);
    // The pass is checked only once the handset is admitted, so an earlier refusal is kept. The
    // pass check's result then becomes the caller's refusal, which the handlers test.
    if (!caller.refused)
        caller.refused = demoKioskPassRefusal(
            state, request.pathParameter(QStringLiteral("asset")).toLongLong(),
            operatorId->toLongLong(), QString::fromUtf8(request.header("x-prestart-pin-session")));
    return caller;
}

// Pages like completedPage(), with the same limits and cursors, but without date filters. The
// switches and the counter of DemoPrestartHistory are not used here.
DemoResponse assetPage(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitAssetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 assetId = request.pathParameter(QStringLiteral("asset")).toLongLong();
    const std::optional<QJsonObject> asset = handsetAsset(state, *caller.account, assetId);
    if (!asset)
        return onlinePrestartRefusal(404, QStringLiteral("No such asset."));
    const QList<QJsonObject> rows = assetRows(assetId, *asset);
    const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
    const int limit
        = qBound(1, request.queryValue(QStringLiteral("limit")).value_or(u"25"_qs).toInt(), 50);
    const int offset = cursor ? cursor->mid(1).toInt() : 0;
    QJsonArray results;
    for (int index = offset; index < rows.size() && index < offset + limit; ++index)
        results.append(rows.at(index));
    const bool more = offset + limit < rows.size();
    // Collected from all eight rows, not from the page, so "recent_issues" is the same on each
    // page.
    QJsonArray issues;
    for (const QJsonObject &row : rows) {
        if (row.value(u"has_reported_issues").toBool())
            issues.append(row);
    }
    // For asset 7 the count is 2 and the latest issue is row 708; for asset 8 the count is 0 and
    // the latest is null. The count comes from the rows' flags: "window_days" and "minimum_count"
    // are only reported, not applied.
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("version"), 1},
        {QStringLiteral("website_user_id"), caller.account->websiteUserId},
        {QStringLiteral("asset_id"), assetId},
        {QStringLiteral("results"), results},
        {QStringLiteral("has_more"), more},
        {QStringLiteral("next_cursor"),
         more ? QJsonValue(QStringLiteral("o%1").arg(offset + limit))
              : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("recent_issues"),
         QJsonObject {{QStringLiteral("checked_at"), zoned(fixtureNow())},
                      {QStringLiteral("window_days"), 7},
                      {QStringLiteral("minimum_count"), 5},
                      {QStringLiteral("count"), issues.size()},
                      {QStringLiteral("latest"),
                       issues.isEmpty() ? QJsonValue(QJsonValue::Null) : issues.first()}}}});
}

DemoResponse assetDetail(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitAssetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 assetId = request.pathParameter(QStringLiteral("asset")).toLongLong();
    const qint64 id = request.pathParameter(QStringLiteral("id")).toLongLong();
    const std::optional<QJsonObject> asset = handsetAsset(state, *caller.account, assetId);
    // An asset the account does not have gives an empty list, so the loop is skipped and the
    // answer is the same 404 as for an unknown id.
    for (const QJsonObject &row : asset ? assetRows(assetId, *asset) : QList<QJsonObject>()) {
        if (row.value(u"id").toInteger() != id)
            continue;
        QJsonObject detail
            = detailOf(row, kRoot + QStringLiteral("assets/%1/history/%2/").arg(assetId).arg(id));
        detail.insert(QStringLiteral("version"), 1);
        detail.insert(QStringLiteral("requesting_website_user_id"), caller.account->websiteUserId);
        return DemoResponse::json(detail);
    }
    return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
}

// A recorded pre-start as the workspace tab reads it.
DemoResponse record(DemoState &state, const DemoRequest &request)
{
    // Holds either a finished refusal or the admitted caller, so the refusal has to be returned
    // before the caller is taken out.
    auto admitted = admitMapEndpoint(state, request, kRecord);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
    // Comes after admission and before the asset check: a caller who is not admitted still gets
    // the real refusal, and an admitted one gets the chosen status for any asset.
    if (const std::optional<int> status = state.feature<DemoPrestartHistory>().recordStatus)
        return DemoResponse::json(
            QJsonObject {{QStringLiteral("detail"), QStringLiteral("Refused.")}}, *status);
    const QString assetId = request.queryValue(QStringLiteral("asset_id")).value_or(QString());
    const QString prestartId
        = request.queryValue(QStringLiteral("prestart_id")).value_or(QString());
    if (!callerSeesAsset(state, caller, assetId))
        return DemoResponse::json(
            QJsonObject {{QStringLiteral("detail"), QStringLiteral("Refused.")}}, 403);
    const QString base = kRecord + prestartId + u'/';
    // From an empty row, detailOf() gives the answers, documents and readings that are copied
    // below. The pre-start id is not looked up, so any id yields a record.
    QJsonObject row = detailOf({}, base);
    QJsonArray answers;
    for (const QJsonValue &value : row.value(u"answers").toArray()) {
        QJsonObject answer = value.toObject();
        QJsonArray photos;
        for (const QJsonValue &photo : answer.value(u"photos").toArray()) {
            QJsonObject shown = photo.toObject();
            // Photo URLs here also name the asset, as in
            // "/map-view/native-prestart/55/photos/11/?asset_id=7". QJsonValue::toObject() and
            // toArray() return copies, so each changed photo and answer has to be put into a new
            // array.
            shown.insert(QStringLiteral("url"),
                         shown.value(u"url").toString() + QStringLiteral("?asset_id=") + assetId);
            photos.append(shown);
        }
        answer.insert(QStringLiteral("photos"), photos);
        answers.append(answer);
    }
    const QDateTime start = fixtureNow().addSecs(-7200);
    // Ids are numbers inside the record, while the reply around it carries the asset and user ids
    // as strings. The outcome is fixed to "success-no", which fits the one "no" answer from
    // detailOf().
    const QJsonObject recorded {
        {QStringLiteral("id"), prestartId.toLongLong()},
        {QStringLiteral("asset_id"), assetId.toLongLong()},
        {QStringLiteral("pre_start_status"), QStringLiteral("3")},
        {QStringLiteral("in_use"), false},
        {QStringLiteral("outcome"), QStringLiteral("success-no")},
        {QStringLiteral("answers"), answers},
        {QStringLiteral("documents"), row.value(u"documents")},
        {QStringLiteral("asset_name"), QStringLiteral("Asset ") + assetId},
        {QStringLiteral("asset_reference"), QStringLiteral("A-") + assetId},
        {QStringLiteral("operator_name"), caller.account->name},
        {QStringLiteral("template_title"), QStringLiteral("Daily plant check")},
        {QStringLiteral("operator_source"), QStringLiteral("user")},
        {QStringLiteral("start_datetime"), zoned(start)},
        {QStringLiteral("end_datetime"), zoned(start.addSecs(900))},
        {QStringLiteral("has_signature"), true},
        {QStringLiteral("hours"), row.value(u"hours")},
        {QStringLiteral("kilometres"), row.value(u"kilometres")},
        {QStringLiteral("signature_url"), base + QStringLiteral("signature/?asset_id=") + assetId}};
    return withClientScope(
        DemoResponse::json(QJsonObject {
            {QStringLiteral("version"), 1},
            {QStringLiteral("website_user_id"), QString::number(caller.account->websiteUserId)},
            {QStringLiteral("asset_id"), assetId},
            {QStringLiteral("client_id"), state.feature<DemoFleet>().clientOf(assetId)},
            {QStringLiteral("record"), recorded}}),
        caller);
}

} // namespace

void registerPrestartHistoryRoutes(Router &router, DemoState &state)
{
    // The stored handlers keep this pointer, so the state must outlive the router's use of them.
    DemoState *platform = &state;
    const auto add
        = [&router, platform](const QString &pattern,
                              DemoResponse (*handler)(DemoState &, const DemoRequest &)) {
              // The inner lambda outlives this function and therefore copies the pointer and the
              // handler; the router is captured by reference only for the registrations below.
              router.add("GET", kRoot + pattern, [platform, handler](const DemoRequest &request) {
                  return handler(*platform, request);
              });
          };
    // The names in angle brackets are the ones the handlers pass to pathParameter(), so "id" and
    // "asset" must be renamed in both places.
    add(QStringLiteral("history/"), completedPage);
    add(QStringLiteral("history/<id>/"), completedDetail);
    add(QStringLiteral("history/<id>/photos/<photo>/"), media);
    add(QStringLiteral("history/<id>/signature/"), media);
    add(QStringLiteral("assets/<asset>/history/"), assetPage);
    add(QStringLiteral("assets/<asset>/history/<id>/"), assetDetail);
    add(QStringLiteral("assets/<asset>/history/<id>/photos/<photo>/"), media);
    add(QStringLiteral("assets/<asset>/history/<id>/signature/"), media);
    addMapEndpoint(router, state, "GET", kRecord, kRecord, record);
}

// Returns ready HTML in which the three links share one base. For asset 7 the first leads to
// "/pre-start/?asset_id=7&pre_start_template_id=2"; the ampersand is written as an entity because
// it stands in an attribute.
QString demoPrestartLinkExtras(const QString &assetId)
{
    const QString base = QStringLiteral("/pre-start/?asset_id=") + assetId;
    return QStringLiteral(
               "<p class=\"links\"><a id=\"prestart-template\" href=\"%1&amp;"
               "pre_start_template_id=2\">Vehicle checklist</a> · "
               "<a id=\"prestart-take-over\" href=\"%1&amp;action=take_over\">Take over</a> · "
               "<a id=\"prestart-no-login\" href=\"%1&amp;no_login=true\">Without signing "
               "in</a></p>")
        .arg(base);
}
