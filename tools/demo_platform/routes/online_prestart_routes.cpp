/*
 * Plays the server side of online pre-starts: a caller prepares an asset, submits the checklist
 * with the capture token it was given, follows the session's state over a socket, and signs out.
 * HTTP requests pass through `answer`, which applies the test knobs and then runs one plain
 * handler; socket requests pass `streamGate` and then `openStream`. Handlers and sockets share the
 * `DemoOnlinePrestart` feature of the state, where each asset holds one session and one capture at
 * a time. `prepare` must come before `submit`, since only it hands out the token that `submit`
 * checks and uses up. Session changes made by requests or the ignition timer are pushed to the
 * sockets open on that asset.
 */
#include "tools/demo_platform/routes/online_prestart_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kiosk_pin_routes.h"
#include "tools/demo_platform/routes/online_prestart_support.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QTimer>
#include <QUuid>
#include <QWebSocket>

namespace {

const QString kRoot = QStringLiteral("/api/v1/prestart/online/");
constexpr qint64 kCaptureMinutes = 15;

// Writes the instant in UTC with milliseconds, so 10:00 at +02:00 reads as 08:00 and the machine's
// own zone never shows in a reply.
QString zoned(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

// Built from the Host header the client sent, so the guide addresses in a reply lead back to the
// host the client already reaches.
QString originOf(const DemoRequest &request)
{
    return QStringLiteral("https://") + QString::fromUtf8(request.header("host"));
}

using Handler = DemoResponse (*)(DemoState &, const DemoRequest &);

// The platform's own misbehaviour first, then the handler; a dropped reply
// is acted on before the connection goes.
QCoro::Task<DemoResponse> answer(DemoState *state, QString route, Handler handler,
                                 DemoRequest request)
{
    // Counted before any stall or failure, so a test sees requests that never reached their
    // handler too.
    DemoOnlinePrestart &online = state->feature<DemoOnlinePrestart>();
    ++online.requests[route];
    online.lastHeaders[route] = request.headers;
    // The length of the stall is fixed here; changing the knobs during the wait does not shorten
    // or extend it.
    const std::chrono::milliseconds stall
        = online.stalled.contains(route) ? online.stallFor : std::chrono::milliseconds(0);
    const bool waited = co_await state->delays().wait(stall);
    if (!waited)
        co_return DemoResponse::error(503);
    // Read after the wait, so a failure queued while the request was stalled still applies to it.
    QList<int> &failures = state->feature<DemoOnlinePrestart>().failNext[route];
    if (!failures.isEmpty()) {
        // Each request uses up one entry. With {500, 302} queued, the first request gets a 500,
        // the second the redirect, and the third reaches the handler. A failed request changes no
        // session, because the handler is skipped.
        const int status = failures.takeFirst();
        // A redirect is the login page's, with no detail.
        if (status == 302)
            co_return DemoResponse::redirect(QStringLiteral("/login/"));
        co_return onlinePrestartRefusal(status, QStringLiteral("Demo failure %1").arg(status));
    }
    DemoResponse response = handler(*state, request);
    DemoOnlinePrestart &after = state->feature<DemoOnlinePrestart>();
    // The handler has already run, so a dropped submission is stored all the same: sending it
    // again gets the 409 "already_received", and `lookup` can find its receipt. Dropping wins when
    // a route is in both sets.
    if (after.dropReply.contains(route)) {
        response.stream = DemoBodyStream {{QByteArrayLiteral("{")}, {}, 64, true};
        response.body.clear();
    } else if (after.listReply.contains(route) && response.status == 200) {
        // Valid JSON of the wrong shape, an array where the caller expects an object. Only a 200
        // is replaced, so the 201 of a successful submit keeps its receipt.
        response.body = QByteArrayLiteral("[]");
    }
    co_return response;
}

// `route` is the key the knobs, counters and recorded headers go by, not part of the address. The
// route and request are passed to the coroutine by value and so live in its frame across the wait;
// the state is held by pointer and must outlive the router.
void add(Router &router, DemoState &state, const QByteArray &method, const QString &pattern,
         const QString &route, Handler handler)
{
    DemoState *platform = &state;
    router.addAsync(method, kRoot + pattern, [platform, route, handler](DemoRequest request) {
        return answer(platform, route, handler, std::move(request));
    });
}

// The fixture: the account's second online-only asset is in use by the
// demo viewer.
void seed(DemoState &state, const DemoAccount &account)
{
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    if (online.seeded)
        return;
    // Set before the search, so an account with fewer than two online-only assets still counts as
    // seeded and later calls do not search again.
    online.seeded = true;
    int onlineOnly = 0;
    for (const QJsonValue &asset : demoHandsetAssets(state, account)) {
        // An asset that does not say whether it is offline eligible counts as eligible and is
        // passed over. Of four assets marked yes, no, yes, no, the fourth is the one occupied.
        if (asset.toObject().value(QStringLiteral("offline_eligible")).toBool(true))
            continue;
        if (++onlineOnly == 2) {
            const DemoAccount *viewer = state.account(102);
            online.occupy(asset.toObject().value(QStringLiteral("id")).toInteger(), 102,
                          viewer ? viewer->name : QStringLiteral("Another operator"));
            return;
        }
    }
}

// In "user" mode the person is the account itself and any operator_id sent is ignored. In other
// modes operator_id must be a number of at least 1; a missing or non-numeric one reads as 0 and
// gives no operator.
std::optional<qint64> operatorOf(const QJsonObject &identity, const DemoAccount &account)
{
    if (identity.value(QStringLiteral("mode")).toString() == u"user")
        return account.websiteUserId;
    const qint64 id = identity.value(QStringLiteral("operator_id")).toInteger();
    if (id < 1)
        return std::nullopt;
    return id;
}

// Tries the platform's accounts first, then the kiosk operators, and falls back to the number, as
// in "Operator 7", so a session always has a name to show.
QString nameOf(DemoState &state, qint64 operatorId)
{
    const DemoAccount *person = state.account(operatorId);
    if (person)
        return person->name;
    return demoKioskOperatorName(operatorId)
        .value_or(QStringLiteral("Operator %1").arg(operatorId));
}

// The asset the operator is signed in to now, if any.
std::optional<qint64> activeAssetOf(const DemoOnlinePrestart &online, qint64 operatorId)
{
    for (auto it = online.assets.begin(); it != online.assets.end(); ++it) {
        // `active` has to be checked as well, because an ended session leaves its operator's id on
        // the asset.
        if (it->active && it->operatorId == operatorId)
            return it.key();
    }
    return std::nullopt;
}

// A body that is not a JSON object becomes an empty one, so handlers meet it as missing fields and
// need no parse error path of their own.
QJsonObject bodyOf(const DemoRequest &request)
{
    const auto json = request.json();
    return json && json->isObject() ? json->object() : QJsonObject();
}

QJsonObject currentSessionJson(DemoState &state, const DemoAccount &account, qint64 assetId)
{
    const DemoOnlineAsset asset = state.feature<DemoOnlinePrestart>().assets.value(assetId);
    // For an asset the account does not have, the record is empty and the reply leaves out the
    // reference and name rather than failing.
    const QJsonObject record = demoHandsetAsset(state, account, assetId).value_or(QJsonObject());
    return {{QStringLiteral("asset_id"), assetId},
            {QStringLiteral("asset_reference"), record.value(QStringLiteral("asset_reference"))},
            {QStringLiteral("asset_name"), record.value(QStringLiteral("asset_name"))},
            {QStringLiteral("history_id"),
             asset.historyId ? QJsonValue(*asset.historyId) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("client_uuid"),
             asset.clientUuid ? QJsonValue(*asset.clientUuid) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("can_open"), true},
            {QStringLiteral("requires_live_confirmation"), true}};
}

// Checks run from caller to asset to operator to PIN, and only then is a phase chosen. Nothing on
// the asset changes before they pass, apart from the one-time fixture.
DemoResponse prepare(DemoState &state, const DemoRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const QJsonObject identity = body.value(QStringLiteral("identity")).toObject();
    const DemoOnlinePrestartCaller caller = admitOnlinePrestart(state, request, identity);
    if (caller.refused)
        return *caller.refused;
    seed(state, *caller.account);
    const qint64 assetId = request.pathParameter(QStringLiteral("id")).toLongLong();
    const std::optional<QJsonObject> record = demoHandsetAsset(state, *caller.account, assetId);
    const std::optional<qint64> person = operatorOf(identity, *caller.account);
    if (!record)
        return onlinePrestartRefusal(404, QStringLiteral("Asset not found."));
    if (!person)
        return onlinePrestartRefusal(400,
                                     QStringLiteral("A valid pre-start operator is required."));
    QJsonObject pinPass;
    if (std::optional<DemoResponse> refusal
        = demoKioskPinRefusal(state, caller.token, assetId, identity, &pinPass))
        return *refusal;
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    // Creates the entry on first use, since the capture token below needs a place to stay until
    // `submit`.
    DemoOnlineAsset &asset = online.assets[assetId];
    const bool takingOver = body.value(QStringLiteral("taking_over")).toBool();
    QString phase = QStringLiteral("checklist");
    // Both start as JSON null and stay so in every phase but "blocked".
    QJsonValue blockReason;
    QJsonValue blockCode;
    const std::optional<qint64> elsewhere = activeAssetOf(online, *person);
    // The order of the cases matters. Say operator 5 is active on asset 7. Operator 5 gets
    // "in_use"; operator 9, active nowhere, gets "take_over", or "checklist" when sending
    // taking_over. Had operator 9 been active on asset 3, the answer would be "blocked" even with
    // taking_over, which keeps one operator from holding two assets.
    if (asset.active && asset.operatorId == *person) {
        phase = QStringLiteral("in_use");
    } else if (elsewhere && *elsewhere != assetId) {
        phase = QStringLiteral("blocked");
        blockCode = QStringLiteral("active_other_asset");
        blockReason = QStringLiteral("You are signed in to another asset. Sign out of it first.");
    } else if (asset.active && !takingOver) {
        phase = QStringLiteral("take_over");
    }
    const bool capture = phase == u"checklist";
    // Only the checklist phase may submit. A new token replaces the asset's earlier one, whoever
    // held it, so of two people preparing the same asset only the later can submit. Taking over
    // does not end the running session here; that happens when the submission starts a new one.
    if (capture) {
        asset.captureToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
        asset.capturedFor = *person;
        asset.captureExpires = QDateTime::currentDateTimeUtc().addSecs(kCaptureMinutes * 60);
    }
    QJsonObject state_ = online.stateJson(assetId);
    // `stateJson` reports can_take_over as false for everyone, since it does not know who is
    // asking. Here the caller is known, so this copy is corrected.
    if (phase == u"take_over")
        state_.insert(QStringLiteral("can_take_over"), true);
    QJsonObject reply {{QStringLiteral("asset"), *record},
                       {QStringLiteral("guides"), demoHandsetGuides(state, originOf(request))},
                       {QStringLiteral("observers"), QJsonArray {}},
                       {QStringLiteral("server_time"), zoned(QDateTime::currentDateTimeUtc())},
                       {QStringLiteral("phase"), phase},
                       {QStringLiteral("state"), state_},
                       // The guide asked for, else the asset's first.
                       {QStringLiteral("selected_template_id"),
                        body.value(QStringLiteral("template_id")).toInteger(1)},
                       {QStringLiteral("requires_full_questions"), true},
                       {QStringLiteral("can_submit"), capture},
                       {QStringLiteral("block_reason"), blockReason},
                       {QStringLiteral("block_code"), blockCode}};
    if (online.preparationsNameAccount)
        reply.insert(QStringLiteral("account_website_user_id"), caller.account->websiteUserId);
    if (capture) {
        reply.insert(QStringLiteral("capture_token"), asset.captureToken);
        reply.insert(QStringLiteral("expires_at"), zoned(asset.captureExpires));
    }
    if (asset.active && phase == u"in_use")
        reply.insert(QStringLiteral("current_session"),
                     currentSessionJson(state, *caller.account, assetId));
    // Fields from the PIN check go in last, so one of the same name would replace a value set
    // above.
    for (auto it = pinPass.constBegin(); it != pinPass.constEnd(); ++it)
        reply.insert(it.key(), it.value());
    return DemoResponse::json(reply);
}

// Answer ids run on across submissions, while the index restarts at 0. If the next id is 40, two
// answers get ids 40 and 41 with indexes 0 and 1, and the next submission begins at 42.
QJsonArray answerReceipts(DemoOnlinePrestart &online, const QJsonObject &body)
{
    QJsonArray answers;
    int index = 0;
    for (const QJsonValue &answer : body.value(QStringLiteral("answers")).toArray()) {
        const QJsonValue question = answer.toObject().value(QStringLiteral("question_id"));
        answers.append(QJsonObject {{QStringLiteral("answer_id"), online.nextAnswerId++},
                                    {QStringLiteral("question_id"), question},
                                    {QStringLiteral("answer_index"), index++}});
    }
    return answers;
}

// Overwrites whatever session the asset had, which is how a takeover removes the previous
// operator. It does not notify the sockets; `submit` pushes once the receipt is stored.
void startSession(DemoState &state, qint64 assetId, qint64 person, qint64 historyId,
                  const QString &clientUuid)
{
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    DemoOnlineAsset &asset = online.assets[assetId];
    asset.active = true;
    asset.historyId = historyId;
    asset.clientUuid = clientUuid;
    asset.operatorId = person;
    asset.operatorName = nameOf(state, person);
    asset.signedOut = false;
    asset.ignitionOn = false;
    asset.preStartStatus = QStringLiteral("1");
    asset.status = online.commandFails ? QStringLiteral("COMMAND_FAILED")
                                       : QStringLiteral("ENABLED_IGNITION_OFF");
    // One failure per setting of the knob: the next session started gets the normal status again.
    online.commandFails = false;
    if (online.autoIgnition) {
        DemoState *platform = &state;
        // The callback keeps ids rather than the asset reference, and reads the asset afresh when
        // it fires, because by then the entry may hold something else.
        state.delays().after(*online.autoIgnition, [platform, assetId, historyId] {
            const DemoOnlineAsset now
                = platform->feature<DemoOnlinePrestart>().assets.value(assetId);
            // Only the session that set the timer may be switched on. If session 12 was replaced
            // by 13 before the delay ended, 12's timer does nothing. A session still in
            // COMMAND_FAILED is left alone too.
            if (now.active && now.historyId == historyId && now.status == u"ENABLED_IGNITION_OFF")
                platform->feature<DemoOnlinePrestart>().ignitionOn(assetId);
        });
    }
}

DemoResponse submit(DemoState &state, const DemoRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const QJsonObject identity = body.value(QStringLiteral("identity")).toObject();
    const DemoOnlinePrestartCaller caller = admitOnlinePrestart(state, request, identity);
    if (caller.refused)
        return *caller.refused;
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    // Recorded before the checks below, so tests also see bodies that are then refused. The raw
    // text is kept beside the parsed object, as parsing loses the exact bytes sent.
    online.submittedBodies.append(body);
    online.submittedTexts.append(request.body);
    const QString uuid = body.value(QStringLiteral("client_uuid")).toString();
    // Must come before the token check. The first submission cleared the token, so a repeat would
    // otherwise be told "rules_changed" and the client would not learn that its pre-start had
    // arrived.
    if (online.submissions.contains(uuid))
        return onlinePrestartRefusal(409, QStringLiteral("This pre-start was already received."),
                                     QStringLiteral("already_received"));
    const qint64 assetId = body.value(QStringLiteral("asset_id")).toInteger();
    const std::optional<qint64> person = operatorOf(identity, *caller.account);
    if (!demoHandsetAsset(state, *caller.account, assetId) || !person)
        return onlinePrestartRefusal(404, QStringLiteral("Asset not found."));
    DemoOnlineAsset &asset = online.assets[assetId];
    // The empty check is needed because a used token is stored as an empty string, which a body
    // with no capture_token would match. The token is also tied to the operator who prepared, so
    // another person cannot submit with it.
    if (asset.captureToken.isEmpty()
        || body.value(QStringLiteral("capture_token")).toString() != asset.captureToken
        || asset.capturedFor != *person)
        return onlinePrestartRefusal(409,
                                     QStringLiteral("This pre-start has changed. Start again."),
                                     QStringLiteral("rules_changed"));
    // The expiry moment itself is too late: a token issued at 10:00:00 is refused from 10:15:00
    // on.
    if (QDateTime::currentDateTimeUtc() >= asset.captureExpires)
        return onlinePrestartRefusal(409, QStringLiteral("This pre-start has expired."),
                                     QStringLiteral("capture_expired"));
    // Each token serves one submission, a failed outcome included; trying again needs a new
    // `prepare`.
    asset.captureToken.clear();
    const qint64 historyId = online.nextHistoryId++;
    const QString outcome
        = body.value(QStringLiteral("outcome")).toString(QStringLiteral("success"));
    // A failed checklist still takes a history id and gets a receipt, but the asset keeps the
    // session it had. A body without an outcome counts as a success.
    if (outcome != u"failed")
        startSession(state, assetId, *person, historyId, uuid);
    // Built after the session starts, so the state inside already shows the new history id and
    // status.
    const QJsonObject receipt {{QStringLiteral("id"), historyId},
                               {QStringLiteral("client_uuid"), uuid},
                               {QStringLiteral("outcome"), outcome},
                               {QStringLiteral("computed_outcome"), outcome},
                               {QStringLiteral("state"), online.stateJson(assetId)},
                               {QStringLiteral("answers"), answerReceipts(online, body)}};
    // The caller's token is kept so that `lookup` can tell whose submission it is.
    online.submissions.insert(uuid, {historyId, assetId, caller.token, receipt});
    online.push(assetId);
    return DemoResponse::json(receipt, 201);
}

DemoResponse lookup(DemoState &state, const DemoRequest &request)
{
    const DemoOnlinePrestartCaller caller = admitOnlinePrestartHandset(state, request);
    if (caller.refused)
        return *caller.refused;
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    const auto found = online.submissions.constFind(request.pathParameter(QStringLiteral("uuid")));
    // Only the handset's own submissions are found.
    if (found == online.submissions.constEnd() || found->token != caller.token)
        return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
    // The stored receipt is from the time of submission. Only its state is replaced with the
    // present one, so a session that has ended since shows as ended.
    QJsonObject receipt = found->receipt;
    receipt.insert(QStringLiteral("state"), online.stateJson(found->assetId));
    return DemoResponse::json(receipt);
}

// The history id, client uuid and operator stay on the asset, so the state sent out still says
// which session ended. The new status is also what makes `stateJson` report the immobilisation as
// confirmed.
void endSession(DemoState &state, qint64 assetId)
{
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    DemoOnlineAsset &asset = online.assets[assetId];
    asset.active = false;
    asset.signedOut = true;
    asset.ignitionOn = false;
    asset.preStartStatus = QStringLiteral("3");
    asset.status = QStringLiteral("IMMOBILISED_PRE_START_DONE");
    online.push(assetId);
}

DemoResponse stateReply(DemoState &state, qint64 assetId)
{
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("state"), state.feature<DemoOnlinePrestart>().stateJson(assetId)}});
}

DemoResponse signOutSubmission(DemoState &state, const DemoRequest &request)
{
    const QJsonObject identity = bodyOf(request).value(QStringLiteral("identity")).toObject();
    const DemoOnlinePrestartCaller caller = admitOnlinePrestart(state, request, identity);
    if (caller.refused)
        return *caller.refused;
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    const auto found = online.submissions.constFind(request.pathParameter(QStringLiteral("uuid")));
    if (found == online.submissions.constEnd())
        return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
    const qint64 assetId = found->assetId;
    if (std::optional<DemoResponse> refusal
        = demoKioskPinRefusal(state, caller.token, assetId, identity))
        return *refusal;
    const DemoOnlineAsset asset = online.assets.value(assetId);
    // Ends the session only while it is still the one this submission started and the caller is
    // its operator. Otherwise the request succeeds and changes nothing, so repeating a sign-out
    // does no harm, and a late one for a replaced session leaves its successor running.
    if (asset.active && asset.clientUuid == found.key()
        && asset.operatorId == operatorOf(identity, *caller.account))
        endSession(state, assetId);
    return stateReply(state, assetId);
}

DemoResponse signOutAsset(DemoState &state, const DemoRequest &request)
{
    const QJsonObject body = bodyOf(request);
    const QJsonObject identity = body.value(QStringLiteral("identity")).toObject();
    const DemoOnlinePrestartCaller caller = admitOnlinePrestart(state, request, identity);
    if (caller.refused)
        return *caller.refused;
    const qint64 assetId = request.pathParameter(QStringLiteral("id")).toLongLong();
    if (!demoHandsetAsset(state, *caller.account, assetId))
        return onlinePrestartRefusal(404, QStringLiteral("Asset not found."));
    if (std::optional<DemoResponse> refusal
        = demoKioskPinRefusal(state, caller.token, assetId, identity))
        return *refusal;
    const DemoOnlineAsset asset = state.feature<DemoOnlinePrestart>().assets.value(assetId);
    const QJsonValue expected = body.value(QStringLiteral("expected_history_id"));
    // Guards against ending a session the caller has not seen: with 12 expected and the asset now
    // on 13, the answer is a 409. A body without the field skips the comparison.
    if (!expected.isUndefined() && asset.historyId != expected.toInteger())
        return onlinePrestartRefusal(409, QStringLiteral("The asset is in another session now."),
                                     QStringLiteral("phase_changed"));
    if (asset.active)
        endSession(state, assetId);
    return stateReply(state, assetId);
}

DemoResponse resendStart(DemoState &state, const DemoRequest &request)
{
    const QJsonObject identity = bodyOf(request).value(QStringLiteral("identity")).toObject();
    const DemoOnlinePrestartCaller caller = admitOnlinePrestart(state, request, identity);
    if (caller.refused)
        return *caller.refused;
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    const auto found = online.submissions.constFind(request.pathParameter(QStringLiteral("uuid")));
    if (found == online.submissions.constEnd())
        return onlinePrestartRefusal(404, QStringLiteral("No such pre-start."));
    if (std::optional<DemoResponse> refusal
        = demoKioskPinRefusal(state, caller.token, found->assetId, identity))
        return *refusal;
    DemoOnlineAsset &asset = online.assets[found->assetId];
    // In any other status this changes nothing and just reports the state. No ignition timer is
    // started here, but one still pending from `startSession` will find the enabled status and act
    // on it.
    if (asset.active && asset.status == u"COMMAND_FAILED") {
        asset.status = QStringLiteral("ENABLED_IGNITION_OFF");
        online.push(found->assetId);
    }
    return stateReply(state, found->assetId);
}

DemoResponse currentSession(DemoState &state, const DemoRequest &request)
{
    const std::optional<QString> operatorId = request.queryValue(QStringLiteral("operator_id"));
    // An operator_id in the query means a handset asking for one of its operators; without it the
    // signed-in user asks for themselves. The two are admitted by different checks.
    const DemoOnlinePrestartCaller caller = operatorId ? admitOnlinePrestartHandset(state, request)
                                                       : admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return *caller.refused;
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    // Unlike `failNext`, this is not used up by a request: it applies to every admitted one for as
    // long as it is set.
    if (online.currentSessionStatus)
        return onlinePrestartRefusal(
            *online.currentSessionStatus,
            QStringLiteral("Demo failure %1").arg(*online.currentSessionStatus));
    seed(state, *caller.account);
    const qint64 person = operatorId ? operatorId->toLongLong() : caller.account->websiteUserId;
    QJsonObject reply {{QStringLiteral("server_time"), zoned(QDateTime::currentDateTimeUtc())},
                       {QStringLiteral("current_session"), QJsonValue::Null},
                       {QStringLiteral("state"), QJsonValue::Null}};
    // With no active session both fields stay null in a 200 reply, so "not signed in" is an answer
    // and not an error.
    if (const std::optional<qint64> assetId = activeAssetOf(online, person)) {
        reply.insert(QStringLiteral("current_session"),
                     currentSessionJson(state, *caller.account, *assetId));
        reply.insert(QStringLiteral("state"), online.stateJson(*assetId));
    }
    return DemoResponse::json(reply);
}

// Decides before the socket is opened; an empty result lets the upgrade go on. Refused attempts
// are counted too. Only the status of a refusal is passed on, not its detail.
std::optional<DemoResponse> streamGate(DemoState &state, const DemoRequest &request)
{
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    ++online.upgrades;
    online.lastHeaders[QStringLiteral("socket")] = request.headers;
    if (online.refuseUpgrade)
        return DemoResponse::error(*online.refuseUpgrade);
    const DemoOnlinePrestartCaller caller = request.hasHeader("x-prestart-operator")
        ? admitOnlinePrestartHandset(state, request)
        : admitOnlinePrestartUser(state, request);
    if (caller.refused)
        return DemoResponse::error(caller.refused->status);
    return std::nullopt;
}

void sendState(DemoState *state, QPointer<QWebSocket> socket, qint64 assetId)
{
    DemoOnlinePrestart &online = state->feature<DemoOnlinePrestart>();
    // The socket pointer turns null once the socket is destroyed. `silent` is read at each send,
    // so a test can quieten a stream that is already open.
    if (!socket || online.silent)
        return;
    const QJsonObject message {{QStringLiteral("type"), QStringLiteral("prestart_state")},
                               {QStringLiteral("state"), online.stateJson(assetId)}};
    socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void openStream(DemoState &state, QWebSocket *socket, const DemoRequest &request)
{
    DemoOnlinePrestart &online = state.feature<DemoOnlinePrestart>();
    const qint64 assetId = request.pathParameter(QStringLiteral("id")).toLongLong();
    // The socket is open by now, so the client sees a connection that is accepted and then closed,
    // unlike the refusal in `streamGate`. It is never added to the streams.
    if (online.close4403) {
        socket->close(QWebSocketProtocol::CloseCode(4403), QStringLiteral("Refused"));
        return;
    }
    // Entries of destroyed sockets are cleared out here, when a new one arrives; until then `push`
    // skips them.
    online.streams.removeIf([](const DemoOnlinePrestart::Stream &s) { return !s.socket; });
    online.streams.append({assetId, socket});
    if (online.nonJsonFrame)
        socket->sendTextMessage(QStringLiteral("not json"));
    DemoState *platform = &state;
    const QPointer<QWebSocket> held(socket);
    // Waits for the next turn of the event loop, so the first state goes out after this function
    // has returned, and after the non-JSON frame if there is one.
    QTimer::singleShot(0, socket,
                       [platform, held, assetId] { sendState(platform, held, assetId); });
    // A child of the socket, so the timer stops and is freed with it.
    auto *every = new QTimer(socket);
    QObject::connect(every, &QTimer::timeout, socket,
                     [platform, held, assetId] { sendState(platform, held, assetId); });
    // The interval is read once per connection; changing it affects only streams opened later.
    every->start(online.stateInterval);
}

} // namespace

// An unknown asset is described with default values and no entry is made for it.
QJsonObject DemoOnlinePrestart::stateJson(qint64 assetId) const
{
    const DemoOnlineAsset asset = assets.value(assetId);
    const auto orNull = [](const auto &value) {
        return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    };
    // A positive offset makes the state look old: with 30, a state built at 10:00:30 says it was
    // observed at 10:00:00. The immobilisation time shares this value, so the two always agree.
    const QDateTime observed = QDateTime::currentDateTimeUtc().addSecs(-statesOffBy.count());
    std::optional<qint64> historyId = asset.historyId;
    std::optional<QString> clientUuid = asset.clientUuid;
    // Only the reply is altered, not the stored session: history 12 is reported as 1012, and an
    // asset without one as 1000.
    if (otherSession) {
        historyId = historyId.value_or(0) + 1000;
        clientUuid = QStringLiteral("another-session");
    }
    const bool immobilised = asset.status == u"IMMOBILISED_PRE_START_DONE";
    return {{QStringLiteral("asset_id"), assetId},
            {QStringLiteral("status"), asset.status},
            {QStringLiteral("history_id"), orNull(historyId)},
            {QStringLiteral("client_uuid"), orNull(clientUuid)},
            {QStringLiteral("pre_start_status"), asset.preStartStatus},
            {QStringLiteral("signed_out"), asset.signedOut},
            {QStringLiteral("ignition_on"), asset.ignitionOn},
            {QStringLiteral("telemetry_fresh"), true},
            {QStringLiteral("immobilisation_confirmed_at"),
             immobilised ? QJsonValue(zoned(observed)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("can_sign_out"), asset.active},
            {QStringLiteral("can_abandon"), false},
            {QStringLiteral("can_resend_start"), asset.active && asset.status == u"COMMAND_FAILED"},
            {QStringLiteral("resend_start_elsewhere"), false},
            {QStringLiteral("supports_guarded_signout"), true},
            {QStringLiteral("can_take_over"), false},
            {QStringLiteral("requires_live_confirmation"), true},
            {QStringLiteral("operator_name"),
             asset.active ? QJsonValue(asset.operatorName) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("observed_at"), zoned(observed)}};
}

void DemoOnlinePrestart::push(qint64 assetId)
{
    if (silent)
        return;
    const QJsonObject message {{QStringLiteral("type"), QStringLiteral("prestart_state")},
                               {QStringLiteral("state"), stateJson(assetId)}};
    // The text is built once and sent to every open socket on this asset; streams of other assets
    // get nothing.
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    for (const Stream &stream : std::as_const(streams)) {
        if (stream.socket && stream.assetId == assetId)
            stream.socket->sendTextMessage(text);
    }
}

void DemoOnlinePrestart::ignitionOn(qint64 assetId)
{
    DemoOnlineAsset &asset = assets[assetId];
    // Without an active session nothing is switched on and nothing is sent.
    if (!asset.active)
        return;
    asset.ignitionOn = true;
    asset.status = QStringLiteral("READY_TO_USE");
    push(assetId);
}

// Puts the asset straight into a running session, past the capture and the enabled-but-off step.
// It draws from the same history counter as `submit`, so ids do not clash, and it pushes nothing
// to open sockets.
void DemoOnlinePrestart::occupy(qint64 assetId, qint64 operatorId, const QString &operatorName)
{
    DemoOnlineAsset &asset = assets[assetId];
    asset.active = true;
    asset.historyId = nextHistoryId++;
    asset.clientUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    asset.operatorId = operatorId;
    asset.operatorName = operatorName;
    asset.signedOut = false;
    asset.ignitionOn = true;
    asset.preStartStatus = QStringLiteral("1");
    asset.status = QStringLiteral("READY_TO_USE");
}

void registerOnlinePrestartRoutes(Router &router, DemoState &state)
{
    add(router, state, "POST", QStringLiteral("assets/<id>/prepare/"), QStringLiteral("prepare"),
        prepare);
    add(router, state, "POST", QStringLiteral("submissions/"), QStringLiteral("submit"), submit);
    add(router, state, "GET", QStringLiteral("submissions/<uuid>/"), QStringLiteral("lookup"),
        lookup);
    add(router, state, "POST", QStringLiteral("submissions/<uuid>/signout/"),
        QStringLiteral("signout"), signOutSubmission);
    // Shares the "signout" key with the route above, so a queued failure or stall for it hits
    // whichever sign-out comes first, and the count covers both.
    add(router, state, "POST", QStringLiteral("assets/<id>/signout/"), QStringLiteral("signout"),
        signOutAsset);
    add(router, state, "POST", QStringLiteral("submissions/<uuid>/resend-start/"),
        QStringLiteral("resend"), resendStart);
    add(router, state, "GET", QStringLiteral("current-session/"), QStringLiteral("current"),
        currentSession);
    // Sockets do not pass through `answer`, so stalls, queued failures and dropped replies do not
    // affect them; `streamGate` and `openStream` have their own knobs.
    router.addWebSocketRoute(
        QStringLiteral("/ws/prestart/online/asset/<id>/"),
        [&state](QWebSocket *socket, const DemoRequest &request) {
            openStream(state, socket, request);
        },
        [&state](const DemoRequest &request) { return streamGate(state, request); });
}
