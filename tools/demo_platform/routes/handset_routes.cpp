/*
 * Plays the platform's handset API and the pre-start media, with all state kept in DemoHandsetApi.
 * The API routes are registered through add, so answerInTime applies the delay before the handler
 * runs. A handler takes a queued failure before it looks at credentials, apart from the sync
 * probe. enrol turns a website session into a token, which handsetCaller accepts afterwards.
 * submit must come before photo and signOut, since both look the submission up by its client UUID.
 * The snapshot and the eligibility answers are built by the same asset and guide functions and so
 * agree with each other.
 */
#include "tools/demo_platform/routes/handset_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/kiosk_pin_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// add puts this in front of its paths; the media routes are registered without it.
const QString kApi = QStringLiteral("/api/v1/");

QJsonObject detail(const QString &text)
{
    return {{QStringLiteral("detail"), text}};
}

DemoResponse refusal(int status, const QString &text)
{
    // A 204 must not carry a body, so it is built without the detail object. Through the failure
    // queue a test can thus ask for an empty success as well as for an error.
    if (status == 204)
        return DemoResponse {204, {}, {}, {}, false, std::nullopt};
    return DemoResponse::json(detail(text), status);
}

std::optional<DemoResponse> injectedFailure(DemoHandsetApi &api, const QString &route)
{
    // The queue is named by the route's short name, not by its path. With 500 and 204 queued for
    // "submit", the first request gets 500, the second an empty 204, and the third reaches the
    // handler. The reference matters: takeFirst has to shorten the stored list.
    QList<int> &queue = api.failNext[route];
    if (queue.isEmpty())
        return std::nullopt;
    const int status = queue.takeFirst();
    return refusal(status, QStringLiteral("Demo failure %1").arg(status));
}

// The enrolled account of the request's "Authorization: Handset <token>",
// or the refusal.
struct Caller
{
    // Null whenever refused is set, so a handler has to test refused before it dereferences this.
    const DemoAccount *account = nullptr;
    std::optional<DemoResponse> refused;
};

Caller handsetCaller(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    const QByteArray header = request.header("authorization");
    Caller caller;
    if (!header.startsWith("Handset ")) {
        caller.refused
            = refusal(401, QStringLiteral("Authentication credentials were not provided."));
        return caller;
    }
    // Eight is the length of "Handset " with its space.
    const QString token = QString::fromUtf8(header.mid(8));
    // Revocation is tested before the token lookup, so a token that is still listed in tokens is
    // refused with 403 once it is revoked. A token that was never issued gets 401 below.
    if (api.revokedTokens.contains(token)) {
        caller.refused = refusal(403, api.revokedDetail);
        return caller;
    }
    const auto found = api.tokens.constFind(token);
    // The comparison with the end comes first, so found is not dereferenced for an unknown token.
    // A known token whose account cannot be found is refused in the same way.
    if (found == api.tokens.constEnd() || !(caller.account = state.account(*found)))
        caller.refused = refusal(401, QStringLiteral("Invalid token."));
    return caller;
}

QString isoUtc(const QDateTime &time)
{
    return time.toTimeZone(QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

QString snapshotServerTime(int revision)
{
    // The time depends on the revision alone, so equal revisions report equal times. Revision 7
    // gives minute 07, and revision 60 wraps round to minute 00.
    return QStringLiteral("2026-12-01T00:%1:00.000Z").arg(revision % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject question(qint64 id, int order, const QString &title, bool mustBeYes,
                     const QString &image = QString())
{
    // One flag drives three members: a question that must be Yes also generates a work order on
    // failure and does not allow "still operates". The photo rule hangs on the id instead, so
    // question 12 wants a photo for Yes and question 13 does not.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("question_title"), title},
            {QStringLiteral("order"), order},
            {QStringLiteral("question_context"), QJsonValue::Null},
            {QStringLiteral("question_image_url"),
             image.isEmpty() ? QJsonValue(QJsonValue::Null)
                             : QJsonValue(QStringLiteral("/media/prestart/questions/") + image)},
            {QStringLiteral("required_to_be_yes"), mustBeYes},
            {QStringLiteral("no_still_operates"), !mustBeYes},
            {QStringLiteral("image_required_for_yes_response"), id % 2 == 0},
            {QStringLiteral("generate_work_order_on_failure"), mustBeYes},
            {QStringLiteral("updated_at"), QStringLiteral("2026-11-20T08:30:00Z")}};
}

QJsonObject document(qint64 id, const QString &url, const QString &title, bool required)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("document_url"), url},
            {QStringLiteral("document_title"), title},
            {QStringLiteral("required_to_be_yes"), required}};
}

// The plant guide's first question as the guide revision has it.
QJsonObject brakesQuestion(int revision)
{
    QJsonObject brakes = question(11, 1, QStringLiteral("Brakes work correctly"), true,
                                  QStringLiteral("good.png"));
    // A later revision keeps id 11 and changes the title and updated_at, so a client meets an edit
    // of a question it already knows rather than a new one.
    if (revision > 1) {
        brakes.insert(QStringLiteral("question_title"),
                      QStringLiteral("Service and park brakes work correctly"));
        brakes.insert(
            QStringLiteral("updated_at"),
            QStringLiteral("2026-12-01T07:%1:00Z").arg(revision % 60, 2, 10, QLatin1Char('0')));
    }
    return brakes;
}

// Guides 1 and 2 for every asset (plant: critical, "still operational",
// photo-on-Yes and work-order questions with reference images good,
// missing and damaged, two documents of which one must be read, signature,
// observer and hours; vehicle: kilometres), 3 shuffled and 4 with 200
// questions for the assets that say so.
QJsonArray guides(const QString &origin, const DemoHandsetApi &api)
{
    // This document has an absolute URL on the caller's host, while 402 and 403 have relative
    // ones, so the client has to cope with both.
    QJsonObject manual = document(401, origin + QStringLiteral("/media/prestart/documents/401.pdf"),
                                  QStringLiteral("Operator manual"), true);
    manual.insert(QStringLiteral("document_context"), QStringLiteral("Read before the first use."));
    // Questions 12 and 13 share order 2, so the order member alone does not settle their sequence.
    const QJsonObject plant {
        {QStringLiteral("id"), 1},
        {QStringLiteral("title"), QStringLiteral("Daily plant pre-start")},
        {QStringLiteral("signature_required"), true},
        {QStringLiteral("nominate_observer"), true},
        {QStringLiteral("allow_hours_update"), true},
        {QStringLiteral("require_hours_update"), true},
        {QStringLiteral("meter_type_to_update_kms"), QStringLiteral("odometer")},
        {QStringLiteral("questions"),
         QJsonArray {
             brakesQuestion(api.guideRevision),
             question(12, 2, QStringLiteral("Lights and beacons work"), true,
                      QStringLiteral("missing.png")),
             question(13, 2, QStringLiteral("No fluid leaks under the machine"), false,
                      QStringLiteral("damaged.png")),
             question(14, 3, QStringLiteral("Fire extinguisher present and charged"), true)}},
        {QStringLiteral("documents"),
         QJsonArray {manual,
                     document(403, QStringLiteral("/media/prestart/documents/403.pdf"),
                              QStringLiteral("Hazard register"), false)}}};
    // Several members of the plant guide are left out here, signature_required among them, and its
    // document has no required_to_be_yes. A client has to supply its own defaults for them.
    const QJsonObject vehicle {
        {QStringLiteral("id"), 2},
        {QStringLiteral("title"), QStringLiteral("Vehicle pre-start")},
        {QStringLiteral("require_kilometers_update"), true},
        {QStringLiteral("is_on_hire_checklist"), false},
        {QStringLiteral("questions"),
         QJsonArray {question(21, 1, QStringLiteral("Tyres inflated and undamaged"), true),
                     question(22, 2, QStringLiteral("Windscreen clean and intact"), false)}},
        {QStringLiteral("documents"),
         QJsonArray {QJsonObject {
             {QStringLiteral("id"), 402},
             {QStringLiteral("document_url"), QStringLiteral("/media/prestart/documents/402.pdf")},
             {QStringLiteral("document_title"), QStringLiteral("Load restraint guide")}}}}};
    // The questions have ids 31 to 36 and are sent in rising order; randomise_questions leaves the
    // shuffling to the client.
    QJsonArray walkAround;
    for (int i = 1; i <= 6; ++i)
        walkAround.append(
            question(30 + i, i, QStringLiteral("Walk-around point %1 checked").arg(i), false));
    const QJsonObject shuffled {{QStringLiteral("id"), 3},
                                {QStringLiteral("title"), QStringLiteral("Walk-around (shuffled)")},
                                {QStringLiteral("randomise_questions"), true},
                                {QStringLiteral("questions"), walkAround}};
    // The ids run from 1001 to 1200. Questions 50, 100, 150 and 200 must be answered Yes.
    QJsonArray many;
    for (int i = 1; i <= 200; ++i)
        many.append(question(1000 + i, i, QStringLiteral("Inspection point %1 in order").arg(i),
                             i % 50 == 0));
    const QJsonObject inspection {{QStringLiteral("id"), 4},
                                  {QStringLiteral("title"), QStringLiteral("Full inspection")},
                                  {QStringLiteral("questions"), many}};
    return {plant, vehicle, shuffled, inspection};
}

QJsonObject snapshotAsset(const QJsonObject &fleetAsset, int index)
{
    // The traits below hang on index, the position in the account's list, and not on the asset's
    // id. Index 12 gets the sticker CPS40012, guides 1 and 2, a photo, no qualification, 1212.5
    // hours and a meters value of 15120.
    const qint64 id = fleetAsset.value(QStringLiteral("id")).toInteger();
    const qint64 clientId = fleetAsset.value(QStringLiteral("client_id")).toInteger();
    QJsonArray serials;
    // Every fourth asset wears a sticker with the "CPS" prefix.
    if (index % 4 == 0)
        serials.append(QStringLiteral("CPS%1").arg(40000 + index));
    else
        serials.append(QStringLiteral("SN %1").arg(id));
    // An asset without a tracker sends an empty list, not a list with an empty text.
    QJsonArray trackers;
    const QString tracker = fleetAsset.value(QStringLiteral("serial_number")).toString();
    if (!tracker.isEmpty())
        trackers.append(tracker);
    // Each asset starts with the plant guide, and indexes 0, 3, 6 and so on add the vehicle guide.
    // The special cases below replace the whole list.
    QJsonArray guideIds {1};
    if (index % 3 == 0)
        guideIds.append(2);
    // A few assets for the other branches: no guides, the shuffled guide,
    // the 200 questions.
    if (index == 2)
        guideIds = {};
    else if (index == 5)
        guideIds = {3};
    else if (index == 7)
        guideIds = {4};
    // Indexes 6, 13 and 20 are not eligible offline. Linked qualifications are included at each
    // tenth index, which is also a multiple of five, so such an asset does name qualification 301.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("asset_reference"), fleetAsset.value(QStringLiteral("reference"))},
        {QStringLiteral("asset_name"), fleetAsset.value(QStringLiteral("name"))},
        // Two assets in three have a photo.
        {QStringLiteral("image_main_url"),
         index % 3 == 2 ? QJsonValue(QJsonValue::Null)
                        : QJsonValue(QStringLiteral("/asset-photos/%1.png").arg(id))},
        {QStringLiteral("site_name"), fleetAsset.value(QStringLiteral("site_name"))},
        {QStringLiteral("customer_name"), fleetAsset.value(QStringLiteral("customer_name"))},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("site_id"), fleetAsset.value(QStringLiteral("site_id"))},
        {QStringLiteral("customer_id"), clientId * 100 + 1},
        {QStringLiteral("guide_ids"), guideIds},
        {QStringLiteral("serials"), serials},
        {QStringLiteral("tracker_serials"), trackers},
        {QStringLiteral("qualification_ids"), index % 5 == 0 ? QJsonArray {301} : QJsonArray {}},
        {QStringLiteral("include_linked_qualifications"), index % 10 == 0},
        {QStringLiteral("offline_eligible"), index % 7 != 6},
        // Asset 8's pre-start is already under way elsewhere.
        {QStringLiteral("pre_start_status"),
         index == 8 ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("hour_meter"), 1200.5 + index},
        {QStringLiteral("meters"), 15000 + index * 10}};
}

QJsonArray accountAssets(DemoState &state, const DemoAccount &account)
{
    DemoFleet &fleet = state.feature<DemoFleet>();
    // Without a value the whole fleet is sent, and 0 sends none. The limit cuts from the end, so
    // the assets that remain keep their index and with it their traits.
    const std::optional<int> limit = state.feature<DemoHandsetApi>().fleetSize;
    QJsonArray assets;
    int index = 0;
    for (const QString &id : fleet.assetsOf(fleet.homeClients(account))) {
        if (limit && index >= *limit)
            break;
        // The index rises with each asset sent, so a change in the order of the fleet list moves
        // the traits to other assets.
        assets.append(snapshotAsset(fleet.asset(id), index++));
    }
    return assets;
}

QJsonObject snapshotFor(DemoState &state, const DemoAccount &account, const QString &origin)
{
    const DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    // The expiry and due dates are counted from this one reading, whereas server_time follows the
    // revision and does not move with the clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QJsonArray observers;
    for (const DemoAccount &person : state.accounts())
        observers.append(QJsonObject {{QStringLiteral("id"), person.websiteUserId},
                                      {QStringLiteral("full_name"), person.name}});
    // One observer has no name, so the client has to handle null in this list.
    observers.append(QJsonObject {{QStringLiteral("id"), 9001},
                                  {QStringLiteral("full_name"), QJsonValue::Null}});
    // Qualification 301 is the one snapshotAsset asks for. It lists 302 beneath it, and the
    // account holds 301 itself for another 200 days.
    const QJsonObject forklift {{QStringLiteral("id"), 301},
                                {QStringLiteral("name"), QStringLiteral("Forklift licence")},
                                {QStringLiteral("sub_qualification_ids"), QJsonArray {302}},
                                {QStringLiteral("direct_sub_qualification_ids"), QJsonArray {302}}};
    const QJsonObject counterbalance {
        {QStringLiteral("id"), 302},
        {QStringLiteral("name"), QStringLiteral("Counterbalance forklift")}};
    const QJsonObject held {{QStringLiteral("website_user_id"), account.websiteUserId},
                            {QStringLiteral("qualification_id"), 301},
                            {QStringLiteral("expiry"), isoUtc(now.addDays(200))}};
    const QJsonObject qualifications {
        {QStringLiteral("available"), QJsonArray {forklift, counterbalance}},
        {QStringLiteral("held"), QJsonArray {held}}};
    // At the North depot the site induction is current and confined space
    // entry has lapsed; hot works at the South depot was never done.
    QJsonArray available;
    QJsonArray required;
    // Each call adds one entry to both lists, tied together by the induction id.
    const auto induction = [&](qint64 id, const QString &name, std::optional<int> dueInDays,
                               qint64 siteId) {
        available.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
        QJsonObject requirement {{QStringLiteral("website_user_id"), account.websiteUserId},
                                 {QStringLiteral("induction_id"), id},
                                 {QStringLiteral("site_ids"), QJsonArray {siteId}}};
        // A negative number of days gives a date in the past, which is how 502 has lapsed. Without
        // a number the member is left out altogether, as for 503, which was never done.
        if (dueInDays)
            requirement.insert(QStringLiteral("next_due"), isoUtc(now.addDays(*dueInDays)));
        required.append(requirement);
    };
    induction(501, QStringLiteral("Site induction"), 30, 111);
    induction(502, QStringLiteral("Confined space entry"), -5, 111);
    induction(503, QStringLiteral("Hot works"), std::nullopt, 112);
    // The object takes copies of both arrays, so it has to be built after the last call of
    // induction.
    const QJsonObject inductions {{QStringLiteral("available"), available},
                                  {QStringLiteral("required"), required}};
    QJsonObject snapshot;
    snapshot.insert(QStringLiteral("server_time"), snapshotServerTime(api.snapshotRevision));
    snapshot.insert(QStringLiteral("stale_sync_warning_days"), 3);
    snapshot.insert(QStringLiteral("assets"), accountAssets(state, account));
    snapshot.insert(QStringLiteral("guides"), guides(origin, api));
    snapshot.insert(QStringLiteral("qualifications"), qualifications);
    snapshot.insert(QStringLiteral("observers"), observers);
    snapshot.insert(QStringLiteral("operators"), demoKioskOperators(state, account));
    snapshot.insert(QStringLiteral("online_operators"), demoOnlineOperators(state, account));
    snapshot.insert(QStringLiteral("inductions"), inductions);
    snapshot.insert(QStringLiteral("user"),
                    QJsonObject {{QStringLiteral("website_user_id"), account.websiteUserId}});
    // "No kiosk asset" can be told in two ways, by a null member or by leaving the member out, and
    // the switch picks which one the client sees.
    snapshot.insert(QStringLiteral("handset"),
                    api.namesKioskAsset
                        ? QJsonObject {{QStringLiteral("kiosk_asset_id"), QJsonValue::Null}}
                        : QJsonObject {});
    snapshot.insert(
        QStringLiteral("capabilities"),
        QJsonObject {{QStringLiteral("native_live_prestarts"), api.nativeLivePrestarts}});
    return snapshot;
}

QString originOf(const DemoRequest &request)
{
    // The host is taken from the request, so absolute document URLs lead back to the address under
    // which the client reached the platform.
    return QStringLiteral("https://") + QString::fromUtf8(request.header("host"));
}

QByteArray entityTag(const DemoHandsetApi &api, const DemoAccount &account)
{
    // The quotes belong to the tag, as HTTP requires. User 101 at snapshot revision 1, without a
    // fleet limit and at guide revision 1, gets "snapshot-101-1--1-1". Other switches, such as
    // nativeLivePrestarts, are not part of it, so a client holding a tag sees their change only
    // after one of these values has changed too.
    return QStringLiteral("\"snapshot-%1-%2-%3-%4\"")
        .arg(account.websiteUserId)
        .arg(api.snapshotRevision)
        .arg(api.fleetSize.value_or(-1))
        .arg(api.guideRevision)
        .toUtf8();
}

DemoResponse sync(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    // A request without credentials is treated as a connectivity probe. It is counted apart, uses
    // up no queued failure and never reaches the snapshot. Answering 200 with HTML imitates a
    // network that puts its own sign-in page in the way.
    if (!request.hasHeader("authorization")) {
        ++api.probes;
        if (api.probeAnswers200)
            return DemoResponse::html(
                QStringLiteral("<html><body>Sign in to the hotel Wi-Fi</body></html>"));
        return refusal(401, QStringLiteral("Authentication credentials were not provided."));
    }
    if (auto failure = injectedFailure(api, QStringLiteral("sync")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    // Both values are recorded before the tag is compared, so syncs that end in 304 are included.
    // A missing header adds an empty entry, and a missing or unreadable count adds 0, which keeps
    // the two lists in step.
    api.syncEntityTags.append(request.header("if-none-match"));
    api.syncPendingCounts.append(
        request.queryValue(QStringLiteral("pending_upload_count")).value_or(QString()).toInt());
    const QByteArray tag = entityTag(api, *caller.account);
    // The header must equal the tag exactly; a list of tags or a weak tag gets the full snapshot.
    // The 304 repeats the tag and has no body.
    if (request.header("if-none-match") == tag) {
        DemoResponse unchanged {304, {}, {}, {}, false, std::nullopt};
        unchanged.setHeader("ETag", tag);
        return unchanged;
    }
    DemoResponse response
        = DemoResponse::json(snapshotFor(state, *caller.account, originOf(request)));
    response.setHeader("ETag", tag);
    return response;
}

DemoResponse enrol(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    if (auto failure = injectedFailure(api, QStringLiteral("enrol")))
        return *failure;
    // Enrolment is authorised by the website session, because the handset has no token yet.
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return refusal(401, QStringLiteral("Authentication credentials were not provided."));
    // The CSRF token must be the session's own, in the cookie and the header.
    const std::optional<DemoState::Session> session
        = state.session(request.cookie(QStringLiteral("sessionid")).value_or(QString()));
    if (!DemoState::csrfMatches(request) || !session
        || request.header("x-csrftoken") != session->csrfToken.toUtf8())
        return refusal(403, QStringLiteral("CSRF Failed: CSRF token missing or incorrect."));
    const auto body = request.json();
    // A body that is not JSON, is not an object or holds no text under handset_id leaves this
    // empty, so all of them share the 400 below.
    const QString handsetId = body && body->isObject()
        ? body->object().value(QStringLiteral("handset_id")).toString()
        : QString();
    if (handsetId.isEmpty())
        return refusal(400, QStringLiteral("handset_id is required."));
    // Only enrolments that receive a token are counted. Enrolling the same handset again issues a
    // further token and leaves the earlier one in force.
    ++api.enrolments;
    const QString token = api.issueToken(account->websiteUserId, handsetId);
    return DemoResponse::json(
        QJsonObject {{QStringLiteral("token"), token}, {QStringLiteral("handset_id"), handsetId}},
        201);
}

QJsonArray answersFor(DemoHandsetApi &api, const QJsonObject &payload)
{
    QJsonArray answers;
    const QJsonArray sent = payload.value(QStringLiteral("answers")).toArray();
    // One reply is made for each answer sent, in the same order, with ids drawn from a counter
    // that all submissions share.
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const QJsonValue question = sent[i].toObject().value(QStringLiteral("question_id"));
        // Storing an undefined value in a QJsonObject would drop the member, so a missing
        // question_id is turned into null.
        QJsonObject answer {
            {QStringLiteral("question_id"), question.isUndefined() ? QJsonValue::Null : question},
            {QStringLiteral("answer_id"), api.nextAnswerId++}};
        // In the byQuestion style the client gets no index and has to match replies by
        // question_id.
        if (api.answerStyle != DemoHandsetApi::AnswerStyle::byQuestion)
            answer.insert(QStringLiteral("answer_index"), i);
        answers.append(answer);
    }
    // The first answer is repeated with another id. If two answers took ids 50 and 51, a third
    // entry with id 52 names the same question and index as 50.
    if (api.answerStyle == DemoHandsetApi::AnswerStyle::conflicting && !answers.isEmpty()) {
        QJsonObject twin = answers.first().toObject();
        twin.insert(QStringLiteral("answer_id"), api.nextAnswerId++);
        answers.append(twin);
    }
    return answers;
}

QJsonObject submissionReply(const DemoHandsetApi &api, const QString &clientUuid,
                            const DemoHandsetSubmission &stored)
{
    // An id set by the test comes first, then the text form, then the plain number: submission 7
    // is sent as "S-7" or as 7. The stored id stays a number in each case.
    return {{QStringLiteral("id"),
             !api.replyId.isUndefined() ? api.replyId
                 : api.textIds          ? QJsonValue(QStringLiteral("S-%1").arg(stored.id))
                                        : QJsonValue(stored.id)},
            {QStringLiteral("client_uuid"), clientUuid},
            {QStringLiteral("answers"), stored.answers}};
}

DemoResponse submit(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    if (auto failure = injectedFailure(api, QStringLiteral("submit")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    // The raw body is kept before it is parsed, so malformed submissions can be inspected too.
    // Requests ended by a queued failure or a bad token leave no trace here.
    api.submissionTexts.append(request.body);
    const auto body = request.json();
    if (!body || !body->isObject())
        return refusal(400, QStringLiteral("The submission is not a JSON object."));
    const QJsonObject payload = body->object();
    const QString clientUuid = payload.value(QStringLiteral("client_uuid")).toString();
    if (clientUuid.isEmpty())
        return refusal(400, QStringLiteral("client_uuid is required."));
    // Repeats are counted here, so a test can see how often the client posted the same submission.
    ++api.submissionPosts[clientUuid];
    const auto known = api.submissions.constFind(clientUuid);
    // The client UUID makes the post repeatable. A second post gets 200 with the ids of the first,
    // and its payload is ignored even if it differs, so a client that lost the first answer can
    // send again without creating a double.
    if (known != api.submissions.constEnd())
        return DemoResponse::json(submissionReply(api, clientUuid, *known), 200);
    DemoHandsetSubmission stored;
    stored.id = api.nextSubmissionId++;
    // toInteger() gives 0 for an asset id sent as text, and history would then not find the
    // submission under its asset.
    stored.assetId = payload.value(QStringLiteral("asset_id")).toInteger();
    stored.payload = payload;
    stored.answers = answersFor(api, payload);
    api.submissions.insert(clientUuid, stored);
    return DemoResponse::json(submissionReply(api, clientUuid, stored), 201);
}

DemoResponse photo(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    if (auto failure = injectedFailure(api, QStringLiteral("photo")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const QString clientUuid = request.pathParameter(QStringLiteral("uuid"));
    // The submission has to exist already, so photos can only follow a submit that got through.
    const auto submission = api.submissions.constFind(clientUuid);
    if (submission == api.submissions.constEnd())
        return refusal(404, QStringLiteral("No such submission."));
    QString photoUuid;
    qint64 answerId = 0;
    QByteArray image;
    // The parts may come in any order and unknown ones are skipped. If a name occurs twice, the
    // last one counts.
    for (const DemoFormPart &part : multipartParts(request)) {
        if (part.name == "photo_uuid")
            photoUuid = QString::fromUtf8(part.body);
        else if (part.name == "answer_id")
            answerId = part.body.toLongLong();
        else if (part.name == "image")
            image = part.body;
    }
    if (photoUuid.isEmpty() || image.isEmpty())
        return refusal(400, QStringLiteral("photo_uuid and image are required."));
    bool known = false;
    // The answer has to be one of the ids handed out in the reply to this very submission; an id
    // from another submission is refused with 400.
    for (const QJsonValue &answer : submission->answers)
        known
            = known || answer.toObject().value(QStringLiteral("answer_id")).toInteger() == answerId;
    if (!known)
        return refusal(400, QStringLiteral("answer_id does not belong to this submission."));
    ++api.photoPosts[photoUuid];
    auto stored = api.photos.find(photoUuid);
    // Only the first upload of a photo UUID is stored. A repeat gets the stored id and answer id,
    // whatever it sent itself, and the status is 201 both times, unlike the 200 of a repeated
    // submission.
    if (stored == api.photos.end())
        stored = api.photos.insert(photoUuid, {api.nextPhotoId++, clientUuid, answerId, image});
    return DemoResponse::json(QJsonObject {{QStringLiteral("id"), stored->id},
                                           {QStringLiteral("photo_uuid"), photoUuid},
                                           {QStringLiteral("answer_id"), stored->answerId}},
                              201);
}

DemoResponse signOut(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    if (auto failure = injectedFailure(api, QStringLiteral("signout")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const QString clientUuid = request.pathParameter(QStringLiteral("uuid"));
    if (!api.submissions.contains(clientUuid))
        return refusal(404, QStringLiteral("No such submission."));
    const auto body = request.json();
    // The time is taken as text and not parsed, so anything but an empty text is accepted.
    const QString at = body && body->isObject()
        ? body->object().value(QStringLiteral("signed_out_at")).toString()
        : QString();
    if (at.isEmpty())
        return refusal(400, QStringLiteral("signed_out_at is required."));
    // insert() replaces an earlier value, so the last sign-out of a submission stands.
    api.signOuts.insert(clientUuid, at);
    return DemoResponse::json(QJsonObject {{QStringLiteral("signed_out_at"), at}});
}

std::optional<QJsonObject> assetOf(DemoState &state, const DemoAccount &account,
                                   const std::function<bool(const QJsonObject &)> &matches)
{
    // The search runs over the account's own list, fleet limit included, so an asset cut off by
    // the limit is not found even though the fleet has it. The first match wins.
    for (const QJsonValue &asset : accountAssets(state, account)) {
        if (matches(asset.toObject()))
            return asset.toObject();
    }
    return std::nullopt;
}

QString normalSerial(QString serial)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Case and blanks do not count: " sn 12 " becomes "SN12". The serial asked for and the asset's
    // own serials both pass through here before they are compared.
    return serial.trimmed().toUpper().remove(blanks);
}

DemoResponse eligibilityOf(DemoState &state, const DemoRequest &request,
                           const std::function<bool(const QJsonObject &)> &matches)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    // Counted ahead of the failure queue and the token check, so refused requests are included.
    ++api.eligibilityRequests;
    if (auto failure = injectedFailure(api, QStringLiteral("eligibility")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const std::optional<QJsonObject> asset = assetOf(state, *caller.account, matches);
    if (!asset)
        return refusal(404, QStringLiteral("This asset is not available for pre-starts."));
    QJsonArray chosen;
    const QJsonArray ids = asset->value(QStringLiteral("guide_ids")).toArray();
    // The guides come out in the order of the full list, not in that of guide_ids. The asset at
    // index 3 gets the plant and the vehicle guide, and the one at index 2 an empty list.
    for (const QJsonValue &guide : guides(originOf(request), api)) {
        if (ids.contains(guide.toObject().value(QStringLiteral("id"))))
            chosen.append(guide);
    }
    // An asset that is not eligible offline is still answered in full; the member just tells the
    // client so.
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("id"), asset->value(QStringLiteral("id"))},
        {QStringLiteral("asset"), *asset},
        {QStringLiteral("guides"), chosen},
        {QStringLiteral("offline_eligible"), asset->value(QStringLiteral("offline_eligible"))},
        {QStringLiteral("server_time"), snapshotServerTime(api.snapshotRevision)}});
}

DemoResponse history(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    if (auto failure = injectedFailure(api, QStringLiteral("history")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const qint64 assetId
        = request.queryValue(QStringLiteral("asset_id")).value_or(QString()).toLongLong();
    // A missing limit means 5, while an unreadable one becomes 0 and gives an empty list.
    const int limit
        = request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("5")).toInt();
    QJsonArray results;
    // The limit counts matches, not the submissions looked at. The ids here are the stored
    // numbers, so textIds and replyId do not affect them.
    for (auto it = api.submissions.begin(); it != api.submissions.end() && results.size() < limit;
         ++it) {
        if (it->assetId == assetId)
            results.append(QJsonObject {{QStringLiteral("id"), it->id},
                                        {QStringLiteral("client_uuid"), it.key()},
                                        {QStringLiteral("asset_id"), assetId}});
    }
    return DemoResponse::json(QJsonObject {{QStringLiteral("results"), results}});
}

DemoResponse pinFailures(DemoState &state, const DemoRequest &request)
{
    DemoHandsetApi &api = state.feature<DemoHandsetApi>();
    if (auto failure = injectedFailure(api, QStringLiteral("pin")))
        return *failure;
    const Caller caller = handsetCaller(state, request);
    if (caller.refused)
        return *caller.refused;
    const auto body = request.json();
    // A report without a usable number is recorded as 0 instead of being refused, so the list has
    // one entry for each report accepted.
    api.pinFailureReports.append(
        body && body->isObject() ? body->object().value(QStringLiteral("failures")).toInt() : 0);
    return DemoResponse::json(QJsonObject {{QStringLiteral("recorded"), true}});
}

using Handler = DemoResponse (*)(DemoState &, const DemoRequest &);

// The request, route and handler are taken by value, because the coroutine goes on after its
// caller has returned and references to them could dangle by then.
QCoro::Task<DemoResponse> answerInTime(DemoState *state, DemoRequest request, QString route,
                                       Handler handler)
{
    DemoHandsetApi &api = state->feature<DemoHandsetApi>();
    std::chrono::milliseconds wait {0};
    // A stalled route waits the full stallFor, and the random delay is not added to it.
    if (api.stalled.contains(route))
        wait = api.stallFor;
    else if (api.randomDelayUpTo.count() > 0)
        wait = std::chrono::milliseconds(
            std::uniform_int_distribution<qint64>(0, api.randomDelayUpTo.count())(api.random));
    // A wait that does not run to its end reports false, and the request is then answered with 503
    // without reaching the handler.
    const bool waited = co_await state->delays().wait(wait);
    if (!waited)
        co_return DemoResponse::error(503);
    // The handler starts after the wait, so it sees the switches and queued failures of that
    // moment, and its counters rise only then.
    co_return handler(*state, request);
}

void add(Router &router, DemoState &state, const QByteArray &method, const QString &path,
         const QString &route, Handler handler)
{
    DemoState *platform = &state;
    // The pointer is copied into the handler, so the state must outlive the routes. The short
    // route name travels along because stalled routes are looked up by it.
    router.addAsync(method, kApi + path, [platform, route, handler](DemoRequest request) {
        return answerInTime(platform, std::move(request), route, handler);
    });
}

DemoResponse documentReply(DemoHandsetApi &, const QString &name)
{
    // The number in front of ".pdf" becomes the document id, so "401.pdf" gives the text of
    // document 401. There is no list of known documents, and any such name is answered.
    if (!name.endsWith(QStringLiteral(".pdf")))
        return DemoResponse::error(404);
    return DemoResponse {200,   {{"Content-Type", "application/pdf"}},
                         {},    demoGuideDocument(name.chopped(4).toLongLong()),
                         false, std::nullopt};
}

DemoResponse questionImageReply(DemoHandsetApi &api, const QString &)
{
    // A redirect needs a Location header, which the plain response below would lack, so this
    // status is handled apart.
    if (api.imageStatus == 302)
        return DemoResponse::redirect(QStringLiteral("/media/prestart/questions/moved.png"));
    // The file name plays no part: each question gets the same picture, and a missing or damaged
    // one comes from mediaFaults instead. With imageSize set, the body is that many filler bytes
    // and no longer an image, which serves to test size limits.
    QByteArray body = demoQuestionImage();
    if (api.imageSize)
        body = QByteArray(*api.imageSize, 'i');
    DemoResponse response {api.imageStatus, {}, {}, body, false, std::nullopt};
    // An empty type leaves the header out, so the client can also be tried without one.
    if (!api.imageContentType.isEmpty())
        response.setHeader("Content-Type", api.imageContentType);
    return response;
}

using MediaReply = DemoResponse (*)(DemoHandsetApi &, const QString &name);

// A guide document or question image, failing as the test asks.
QCoro::Task<DemoResponse> answerMedia(DemoState *state, DemoRequest request, MediaReply reply)
{
    DemoHandsetApi &api = state->feature<DemoHandsetApi>();
    // Counted by full path before any fault applies, so failed fetches are included. The faults
    // below are looked up by the bare file name.
    ++api.mediaRequests[request.path];
    const QString name = request.pathParameter(QStringLiteral("name"));
    const auto fault = api.mediaFaults.constFind(name);
    if (fault == api.mediaFaults.cend())
        co_return reply(api, name);
    switch (*fault) {
    case DemoHandsetApi::MediaFault::notFound:
        co_return DemoResponse::error(404);
    case DemoHandsetApi::MediaFault::damaged: {
        // The normal answer is cut to its first half and its line breaks become blanks, while the
        // status and headers still promise a whole file. The client can only notice this from the
        // content.
        DemoResponse damaged = reply(api, name);
        damaged.body = damaged.body.left(damaged.body.size() / 2).replace('\n', ' ');
        co_return damaged;
    }
    // A readable PDF whose single page has no text, as opposed to a damaged one. It is sent as a
    // PDF even when the name belongs to a question image.
    case DemoHandsetApi::MediaFault::blank:
        co_return DemoResponse {200,   {{"Content-Type", "application/pdf"}},
                                {},    pdfOfPages({QString()}),
                                false, std::nullopt};
    // Leaves the switch for the wait below, after which the file is answered as usual.
    case DemoHandsetApi::MediaFault::stalled:
        break;
    }
    const bool waited = co_await state->delays().wait(api.stallFor);
    if (!waited)
        co_return DemoResponse::error(503);
    co_return reply(state->feature<DemoHandsetApi>(), name);
}

} // namespace

QString DemoHandsetApi::issueToken(qint64 websiteUserId, const QString &handsetId)
{
    QString token;
    // The 40 letters from a to z come from the global generator and not from api.random, so the
    // random delays of a test do not depend on how many tokens were issued.
    for (int i = 0; i < 40; ++i)
        token.append(QChar(u'a' + int(QRandomGenerator::global()->bounded(26))));
    // Both tables are keyed by the token: this one leads to the account and is what handsetCaller
    // reads, the other remembers which handset it was issued to.
    tokens.insert(token, websiteUserId);
    handsetOfToken.insert(token, handsetId);
    return token;
}

QByteArray demoQuestionImage()
{
    // A 1 x 1 PNG.
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQ"
                                  "DwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
}

QByteArray demoGuideDocument(qint64 documentId)
{
    // Two pages that differ in their text, so a viewer's page change can be seen.
    return pdfOfPages({QStringLiteral("Guide document %1").arg(documentId),
                       QStringLiteral("Guide document %1 - page 2").arg(documentId)});
}

std::optional<QJsonObject> demoHandsetAsset(DemoState &state, const DemoAccount &account,
                                            qint64 assetId)
{
    // The list is the one the snapshot sends, so an asset found here carries the same traits as on
    // the handset.
    for (const QJsonValue &asset : accountAssets(state, account)) {
        if (asset.toObject().value(QStringLiteral("id")).toInteger() == assetId)
            return asset.toObject();
    }
    return std::nullopt;
}

QJsonArray demoHandsetGuides(DemoState &state, const QString &origin)
{
    // The origin ends up in the absolute document URL, so it has to be the one the client will
    // fetch from.
    return guides(origin, state.feature<DemoHandsetApi>());
}

QJsonArray demoHandsetAssets(DemoState &state, const DemoAccount &account)
{
    return accountAssets(state, account);
}

void registerHandsetRoutes(Router &router, DemoState &state)
{
    // The short names given here are the keys for failNext and stalled, so renaming one silently
    // disconnects the tests that use it.
    add(router, state, "POST", QStringLiteral("handsets/enrol/"), QStringLiteral("enrol"), enrol);
    add(router, state, "POST", QStringLiteral("handsets/pin-failures/"), QStringLiteral("pin"),
        pinFailures);
    add(router, state, "GET", QStringLiteral("prestart/sync/"), QStringLiteral("sync"), sync);
    add(router, state, "POST", QStringLiteral("prestart/submissions/"), QStringLiteral("submit"),
        submit);
    add(router, state, "POST", QStringLiteral("prestart/submissions/<uuid>/photos/"),
        QStringLiteral("photo"), photo);
    add(router, state, "POST", QStringLiteral("prestart/submissions/<uuid>/signout/"),
        QStringLiteral("signout"), signOut);
    add(router, state, "GET", QStringLiteral("prestart/history/"), QStringLiteral("history"),
        history);
    // Both eligibility routes share one short name, so a failure queued for "eligibility" goes to
    // whichever of them is asked first.
    add(router, state, "GET", QStringLiteral("prestart/assets/<id>/eligibility/"),
        QStringLiteral("eligibility"), [](DemoState &s, const DemoRequest &request) {
            const qint64 id = request.pathParameter(QStringLiteral("id")).toLongLong();
            // The id is captured by value. Text that is not a number becomes 0 and so matches no
            // asset with a positive id.
            return eligibilityOf(s, request, [id](const QJsonObject &asset) {
                return asset.value(QStringLiteral("id")).toInteger() == id;
            });
        });
    add(router, state, "GET", QStringLiteral("prestart/serials/<serial>/eligibility/"),
        QStringLiteral("eligibility"), [](DemoState &s, const DemoRequest &request) {
            const QString serial = normalSerial(request.pathParameter(QStringLiteral("serial")));
            return eligibilityOf(s, request, [serial](const QJsonObject &asset) {
                // Only the serials on the machine are compared; a tracker's serial does not find
                // the asset here.
                for (const QJsonValue &own : asset.value(QStringLiteral("serials")).toArray()) {
                    if (normalSerial(own.toString()) == serial)
                        return true;
                }
                return false;
            });
        });
    DemoState *platform = &state;
    // The media routes bypass add, so they need no token and take neither queued failures nor the
    // random delay. Their faults come from mediaFaults alone or, for question images, from the
    // image switches as well.
    router.addAsync("GET", QStringLiteral("/media/prestart/documents/<name>"),
                    [platform](DemoRequest request) {
                        return answerMedia(platform, std::move(request), documentReply);
                    });
    router.addAsync("GET", QStringLiteral("/media/prestart/questions/<name>"),
                    [platform](DemoRequest request) {
                        return answerMedia(platform, std::move(request), questionImageReply);
                    });
}
