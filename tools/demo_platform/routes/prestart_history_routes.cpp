#include "tools/demo_platform/routes/prestart_history_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kiosk_pin_routes.h"
#include "tools/demo_platform/routes/map_endpoint_support.h"
#include "tools/demo_platform/routes/online_prestart_routes.h"
#include "tools/demo_platform/routes/online_prestart_support.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

const QString kRoot = QStringLiteral("/api/v1/prestart/online/");
const QString kRecord = QStringLiteral("/map-view/native-prestart/");
constexpr int kRows = 60;

QString zoned(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(Qt::ISODate);
}

// The fixture's clock: the start of the current hour, so that pages asked
// for moments apart agree.
QDateTime fixtureNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime(now.date(), QTime(now.time().hour(), 0), QTimeZone::utc());
}

QString outcomeOf(qint64 id)
{
    if (id % 5 == 0)
        return QStringLiteral("failed");
    if (id % 3 == 0)
        return QStringLiteral("success-no");
    return QStringLiteral("success");
}

// A pre-start the platform received from one of the account's handsets or
// online: what its lists and its detail show.
struct Received
{
    qint64 id = 0;
    qint64 assetId = 0;
    // The account whose handset or session sent it, and who did the check.
    qint64 senderId = 0;
    qint64 operatorId = 0;
    QString clientUuid;
    QDateTime at;
    QJsonObject payload;
};

qint64 operatorOfPayload(const QJsonObject &payload, qint64 sender)
{
    const QJsonObject identity = payload.value(u"identity").toObject();
    return identity.value(u"mode").toString() == u"pin" ? identity.value(u"operator_id").toInteger()
                                                        : sender;
}

// Every pre-start the platform received, newest first.
QList<Received> receivedPrestarts(DemoState &state)
{
    QList<Received> received;
    const DemoHandsetApi &handsets = state.feature<DemoHandsetApi>();
    for (auto it = handsets.submissions.cbegin(); it != handsets.submissions.cend(); ++it) {
        if (it->receivedAt.isValid())
            received.append({it->id, it->assetId, it->websiteUserId,
                             operatorOfPayload(it->payload, it->websiteUserId), it.key(),
                             it->receivedAt, it->payload});
    }
    const DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    for (auto it = online.submissions.cbegin(); it != online.submissions.cend(); ++it)
        received.append({it->id, it->assetId, handsets.tokens.value(it->token), it->operatorId,
                         it.key(), it->receivedAt, it->body});
    std::sort(received.begin(), received.end(),
              [](const Received &a, const Received &b) { return a.at > b.at; });
    return received;
}

QString templateTitleOf(DemoState &state, const QJsonValue &templateId)
{
    for (const QJsonValue &guide : demoHandsetGuides(state, QString())) {
        if (guide[u"id"] == templateId)
            return guide[u"title"].toString();
    }
    return QStringLiteral("Pre-start");
}

QJsonObject receivedRow(DemoState &state, const DemoAccount &account, const Received &prestart)
{
    const std::optional<QJsonObject> asset = demoHandsetAsset(state, account, prestart.assetId);
    const DemoAccount *person = state.account(prestart.operatorId);
    return {{QStringLiteral("id"), prestart.id},
            {QStringLiteral("asset_id"), prestart.assetId},
            {QStringLiteral("asset_name"), asset ? asset->value(u"asset_name") : QJsonValue()},
            {QStringLiteral("asset_reference"),
             asset ? asset->value(u"asset_reference") : QJsonValue()},
            {QStringLiteral("operator_website_user_id"), prestart.operatorId},
            {QStringLiteral("operator_name"),
             person
                 ? person->name
                 : demoKioskOperatorName(prestart.operatorId).value_or(QStringLiteral("Operator"))},
            {QStringLiteral("operator_source"), QStringLiteral("user")},
            {QStringLiteral("pre_start_status"), QStringLiteral("3")},
            {QStringLiteral("split_from"), QJsonValue::Null},
            {QStringLiteral("in_use"), false},
            {QStringLiteral("outcome"),
             prestart.payload.value(u"outcome").toString(QStringLiteral("success"))},
            {QStringLiteral("client_uuid"), prestart.clientUuid},
            {QStringLiteral("template_title"),
             templateTitleOf(state, prestart.payload.value(u"template_id"))},
            {QStringLiteral("start_datetime"), zoned(prestart.at)},
            {QStringLiteral("end_datetime"), zoned(prestart.at)}};
}

// Newest first: what the account sent, then the fixture's pairs, which
// share a start time, the higher id first.
QList<QJsonObject> completedRows(DemoState &state, const DemoAccount &account)
{
    const QJsonArray assets = demoHandsetAssets(state, account);
    const QDateTime now = fixtureNow();
    QList<QJsonObject> rows;
    for (const Received &prestart : receivedPrestarts(state)) {
        if (prestart.senderId == account.websiteUserId)
            rows.append(receivedRow(state, account, prestart));
    }
    for (int index = 0; index < kRows; ++index) {
        const int pair = index / 2;
        const qint64 id = 9000 + (pair * 2) + (index % 2 == 0 ? 2 : 1);
        const QDateTime start = now.addSecs(-qint64(pair) * 36 * 3600 - 3600);
        const QJsonObject asset
            = assets.isEmpty() ? QJsonObject() : assets.at(index % assets.size()).toObject();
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

// Newest first: what the platform received for the asset, then the
// fixture's.
QList<QJsonObject> assetRows(DemoState &state, const DemoAccount &account, qint64 assetId,
                             const QJsonObject &asset)
{
    const QDateTime now = fixtureNow();
    QList<QJsonObject> rows;
    for (const Received &prestart : receivedPrestarts(state)) {
        if (prestart.assetId == assetId)
            rows.append(receivedRow(state, account, prestart));
    }
    for (int index = 0; index < 8; ++index) {
        const qint64 id = assetId * 100 + 8 - index;
        // Odd assets reported issues twice this week.
        const bool issues = assetId % 2 == 1 && index < 2;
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

// The asset's meters when the pre-start began: each reads now less what the
// asset's days of driving added since (three engine hours and about sixty
// kilometres a day).
double daysSince(const QDateTime &start)
{
    return std::max(0.0, double(start.secsTo(QDateTime::currentDateTimeUtc())) / 86400);
}

QJsonValue hoursAt(qint64 assetId, const QDateTime &start)
{
    const std::optional<double> now
        = demoFleetMeters(int(assetId) - DemoFleet::kFirstAssetId).engineHours;
    if (!now)
        return QJsonValue::Null;
    return std::round((*now - daysSince(start) * 3) * 10) / 10;
}

QJsonValue kilometresAt(qint64 assetId, const QDateTime &start)
{
    const std::optional<double> now
        = demoFleetMeters(int(assetId) - DemoFleet::kFirstAssetId).odometerKm;
    if (!now)
        return QJsonValue::Null;
    return std::round((*now - daysSince(start) * 60) * 10) / 10;
}

// A fixture pre-start's answers, photos and signature: "success" answers
// every question yes, "success-no" reports a defect the machine still works
// with, "failed" one it does not.
QJsonObject detailOf(QJsonObject row, const QString &mediaBase)
{
    const QString outcome = row.value(u"outcome").toString();
    QJsonArray answers;
    for (int index = 0; index < 3; ++index) {
        const bool yes = index != 1 || outcome == u"success";
        QJsonArray photos;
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
            {QStringLiteral("answer_no_operates"), !yes && outcome == u"success-no"},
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
    const qint64 assetId = row.value(u"asset_id").toInteger();
    const QDateTime start
        = QDateTime::fromString(row.value(u"start_datetime").toString(), Qt::ISODate);
    row.insert(QStringLiteral("hours"), hoursAt(assetId, start));
    row.insert(QStringLiteral("kilometres"), kilometresAt(assetId, start));
    row.insert(QStringLiteral("observer_name"), QJsonValue::Null);
    return row;
}

// A received pre-start's detail: the answers, readings and signature it
// was sent with.
// The titles of the guides' documents by id, as the handsets were given them.
QHash<qint64, QString> documentTitles(DemoState &state)
{
    QHash<qint64, QString> titles;
    for (const QJsonValue &guide : demoHandsetGuides(state, QString())) {
        for (const QJsonValue &document : guide[u"documents"].toArray())
            titles.insert(document[u"id"].toInteger(), document[u"document_title"].toString());
    }
    return titles;
}

QJsonObject receivedDetailOf(QJsonObject row, const QJsonObject &payload, const QString &mediaBase,
                             const QHash<qint64, QString> &documentTitles)
{
    QJsonArray answers;
    for (const QJsonValue &sent : payload.value(u"answers").toArray()) {
        const QJsonObject answer = sent.toObject();
        answers.append(QJsonObject {
            {QStringLiteral("question_id"), answer.value(u"question_id")},
            {QStringLiteral("question_title"), answer.value(u"question_title")},
            {QStringLiteral("question_context"), answer.value(u"question_context")},
            {QStringLiteral("answer"), answer.value(u"answer")},
            {QStringLiteral("answer_no_operates"), answer.value(u"answer_no_operates")},
            {QStringLiteral("answer_no_description"), answer.value(u"answer_no_description")},
            {QStringLiteral("photos"), QJsonArray()}});
    }
    row.insert(QStringLiteral("answers"), answers);
    QJsonArray documents;
    for (const QJsonValue &sent : payload.value(u"documents").toArray()) {
        const qint64 id = sent[u"document_id"].toInteger();
        documents.append(
            QJsonObject {{QStringLiteral("title"),
                          documentTitles.value(id, QStringLiteral("Document %1").arg(id))},
                         {QStringLiteral("is_signed"), sent[u"is_signed"]}});
    }
    row.insert(QStringLiteral("documents"), documents);
    const bool signature = payload.value(u"signature").isString();
    row.insert(QStringLiteral("has_signature"), signature);
    row.insert(QStringLiteral("signature_url"),
               signature ? QJsonValue(mediaBase + QStringLiteral("signature/")) : QJsonValue());
    row.insert(QStringLiteral("hours"), payload.value(u"reported_asset_hours"));
    row.insert(QStringLiteral("kilometres"), payload.value(u"reported_asset_kms"));
    row.insert(QStringLiteral("observer_name"), QJsonValue::Null);
    return row;
}

// The detail of the account's pre-start `id`, received or fixture.
std::optional<QJsonObject> detailFor(DemoState &state, const DemoAccount &account,
                                     const QList<QJsonObject> &rows, qint64 id,
                                     const QString &mediaBase)
{
    for (const Received &prestart : receivedPrestarts(state)) {
        if (prestart.id == id)
            return receivedDetailOf(receivedRow(state, account, prestart), prestart.payload,
                                    mediaBase, documentTitles(state));
    }
    for (const QJsonObject &row : rows) {
        if (row.value(u"id").toInteger() == id)
            return detailOf(row, mediaBase);
    }
    return std::nullopt;
}

DemoResponse png(const DemoRequest &request)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(request.path.endsWith(u"/signature/") ? Qt::white : QColor(0x2e, 0x7d, 0x32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return DemoResponse::image(bytes, "image/png", "private, no-store");
}

std::optional<QDateTime> momentOf(const DemoRequest &request, const QString &key)
{
    const std::optional<QString> text = request.queryValue(key);
    if (!text)
        return std::nullopt;
    return QDateTime::fromString(*text, Qt::ISODateWithMs);
}

DemoResponse completedPage(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    DemoPrestartHistory &history = state.feature<DemoPrestartHistory>();
    ++history.pageRequests;
    const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
    if (cursor && history.expireLaterPages)
        return onlinePrestartRefusal(400, QStringLiteral("This history page has expired."),
                                     QStringLiteral("cursor_expired"));
    const int limit
        = qBound(1, request.queryValue(QStringLiteral("limit")).value_or(u"25"_qs).toInt(), 50);
    const std::optional<QDateTime> start = momentOf(request, QStringLiteral("start"));
    const std::optional<QDateTime> end = momentOf(request, QStringLiteral("end"));
    QList<QJsonObject> rows;
    for (const QJsonObject &row : completedRows(state, *caller.account)) {
        const QDateTime at
            = QDateTime::fromString(row.value(u"start_datetime").toString(), Qt::ISODate);
        if ((!start || at >= *start) && (!end || at < *end))
            rows.append(row);
    }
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
    if (!history.badPages)
        reply.insert(QStringLiteral("has_more"), more);
    return DemoResponse::json(reply);
}

DemoResponse completedDetail(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 id = request.pathParameter(QStringLiteral("id")).toLongLong();
    std::optional<QJsonObject> detail
        = detailFor(state, *caller.account, completedRows(state, *caller.account), id,
                    kRoot + QStringLiteral("history/%1/").arg(id));
    if (!detail)
        return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
    detail->insert(QStringLiteral("version"), 1);
    detail->insert(QStringLiteral("website_user_id"), caller.account->websiteUserId);
    return DemoResponse::json(*detail);
}

DemoResponse media(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    return png(request);
}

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
    const std::optional<QString> operatorId = request.queryValue(QStringLiteral("operator_id"));
    if (!operatorId)
        return admitOnlinePrestartUser(state, request);
    DemoOnlinePrestartCaller caller = admitOnlinePrestartHandset(state, request);
    if (!caller.refused)
        caller.refused = demoKioskPassRefusal(
            state, request.pathParameter(QStringLiteral("asset")).toLongLong(),
            operatorId->toLongLong(), QString::fromUtf8(request.header("x-prestart-pin-session")));
    return caller;
}

DemoResponse assetPage(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitAssetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 assetId = request.pathParameter(QStringLiteral("asset")).toLongLong();
    const std::optional<QJsonObject> asset = handsetAsset(state, *caller.account, assetId);
    if (!asset)
        return onlinePrestartRefusal(404, QStringLiteral("No such asset."));
    const QList<QJsonObject> rows = assetRows(state, *caller.account, assetId, *asset);
    const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
    const int limit
        = qBound(1, request.queryValue(QStringLiteral("limit")).value_or(u"25"_qs).toInt(), 50);
    const int offset = cursor ? cursor->mid(1).toInt() : 0;
    QJsonArray results;
    for (int index = offset; index < rows.size() && index < offset + limit; ++index)
        results.append(rows.at(index));
    const bool more = offset + limit < rows.size();
    QJsonArray issues;
    for (const QJsonObject &row : rows) {
        if (row.value(u"has_reported_issues").toBool())
            issues.append(row);
    }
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
    std::optional<QJsonObject> detail;
    if (asset)
        detail
            = detailFor(state, *caller.account, assetRows(state, *caller.account, assetId, *asset),
                        id, kRoot + QStringLiteral("assets/%1/history/%2/").arg(assetId).arg(id));
    if (!detail || detail->value(u"asset_id").toInteger() != assetId)
        return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
    detail->insert(QStringLiteral("version"), 1);
    detail->insert(QStringLiteral("requesting_website_user_id"), caller.account->websiteUserId);
    return DemoResponse::json(*detail);
}

// A recorded pre-start as the workspace tab reads it.
DemoResponse record(DemoState &state, const DemoRequest &request)
{
    auto admitted = admitMapEndpoint(state, request, kRecord);
    if (auto *refusal = std::get_if<DemoResponse>(&admitted))
        return *refusal;
    const DemoCaller caller = std::get<DemoCaller>(admitted);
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
    const QDateTime start = fixtureNow().addSecs(-7200);
    const QJsonObject asset = state.feature<DemoFleet>().asset(assetId);
    QJsonObject row = detailOf({{QStringLiteral("outcome"), QStringLiteral("success-no")},
                                {QStringLiteral("asset_id"), assetId.toLongLong()},
                                {QStringLiteral("start_datetime"), zoned(start)}},
                               base);
    QJsonArray answers;
    for (const QJsonValue &value : row.value(u"answers").toArray()) {
        QJsonObject answer = value.toObject();
        QJsonArray photos;
        for (const QJsonValue &photo : answer.value(u"photos").toArray()) {
            QJsonObject shown = photo.toObject();
            shown.insert(QStringLiteral("url"),
                         shown.value(u"url").toString() + QStringLiteral("?asset_id=") + assetId);
            photos.append(shown);
        }
        answer.insert(QStringLiteral("photos"), photos);
        answers.append(answer);
    }
    const QJsonObject recorded {
        {QStringLiteral("id"), prestartId.toLongLong()},
        {QStringLiteral("asset_id"), assetId.toLongLong()},
        {QStringLiteral("pre_start_status"), QStringLiteral("3")},
        {QStringLiteral("in_use"), false},
        {QStringLiteral("outcome"), QStringLiteral("success-no")},
        {QStringLiteral("answers"), answers},
        {QStringLiteral("documents"), row.value(u"documents")},
        {QStringLiteral("hours"), row.value(u"hours")},
        {QStringLiteral("asset_name"), asset.value(u"name")},
        {QStringLiteral("asset_reference"), asset.value(u"reference")},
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
    DemoState *platform = &state;
    const auto add
        = [&router, platform](const QString &pattern,
                              DemoResponse (*handler)(DemoState &, const DemoRequest &)) {
              router.add("GET", kRoot + pattern, [platform, handler](const DemoRequest &request) {
                  return handler(*platform, request);
              });
          };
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
