#include "app/prestart/online/online_prestart_records.h"

#include "app/prestart_data/api/sync_snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace online_prestart {

QJsonObject object(const QJsonValue &value)
{
    if (!value.isObject())
        throw OnlinePrestartFormatException(QStringLiteral("Expected a JSON object."));
    return value.toObject();
}

std::optional<qint64> integer(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) != number || std::abs(number) > 9.0e15)
            return std::nullopt;
        return qint64(number);
    }
    if (!value.isString())
        return std::nullopt;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    const QString text = value.toString();
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

std::optional<QDateTime> date(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.endsWith(u'z'))
        text.back() = u'Z';
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

std::optional<QDateTime> awareDate(const QJsonValue &value)
{
    static const QRegularExpression zone(QStringLiteral("(?:[zZ]|[+-]\\d{2}:?\\d{2})$"));
    if (!value.isString() || !zone.match(value.toString().trimmed()).hasMatch())
        return std::nullopt;
    return date(value);
}

} // namespace online_prestart

namespace {

using online_prestart::integer;

[[noreturn]] void refuse(const QString &message)
{
    throw OnlinePrestartFormatException(message);
}

bool flag(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)) == QJsonValue(true);
}

bool flagDefaultTrue(const QJsonObject &json, const char *key)
{
    return json.value(QLatin1String(key)) != QJsonValue(false);
}

std::optional<QString> textOrNull(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        refuse(QStringLiteral("Expected text or null for \"%1\".").arg(QLatin1String(key)));
    return value.toString();
}

std::optional<bool> booleanOrNull(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// Any JSON value but null in its text form: 3 reads as "3".
std::optional<QString> anyText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (const auto whole = integer(value); whole && value.isDouble())
        return QString::number(*whole);
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    const QJsonDocument document
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Null or absent is an empty list; another type than a list throws.
QJsonArray listOrNull(const QJsonObject &json, const char *key)
{
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        refuse(QStringLiteral("Expected a list for \"%1\".").arg(QLatin1String(key)));
    return value.toArray();
}

bool isJsonInteger(const QJsonValue &value)
{
    return value.isDouble() && integer(value).has_value();
}

CachedAsset cachedAsset(const SnapshotAsset &from)
{
    CachedAsset asset;
    asset.id = from.id;
    asset.reference = from.assetReference;
    asset.name = from.assetName;
    asset.imageUrl = from.imageUrl;
    asset.site = from.siteName;
    asset.customer = from.customerName;
    asset.client = from.clientLabel;
    asset.includeLinkedQualifications = from.includeLinkedQualifications;
    asset.offlineEligible = from.offlineEligible;
    asset.preStartStatus = from.preStartStatus;
    asset.hourMeter = from.hourMeter;
    asset.meters = from.meters;
    asset.siteId = from.siteId;
    asset.customerId = from.customerId;
    asset.clientId = from.clientId;
    return asset;
}

GuideBundle guideBundle(const SnapshotGuide &from)
{
    GuideBundle bundle;
    bundle.guide.id = from.id;
    bundle.guide.name = from.title;
    bundle.guide.signatureRequired = from.signatureRequired;
    bundle.guide.nominateObserver = from.nominateObserver;
    bundle.guide.randomiseQuestions = from.randomiseQuestions;
    bundle.guide.allowHoursUpdate = from.allowHoursUpdate;
    bundle.guide.requireHoursUpdate = from.requireHoursUpdate;
    bundle.guide.requireKilometersUpdate = from.requireKilometersUpdate;
    bundle.guide.meterTypeToUpdateKms = from.meterTypeToUpdateKms;
    bundle.guide.isOnHireChecklist = from.isOnHireChecklist;
    for (const SnapshotQuestion &q : from.questions) {
        bundle.questions.append({q.id, from.id, q.order, q.questionTitle, q.questionContext,
                                 q.questionImageUrl, q.requiredToBeYes, q.noStillOperates,
                                 q.imageRequiredForYesResponse, q.generateWorkOrderOnFailure,
                                 q.updatedAt});
    }
    std::stable_sort(bundle.questions.begin(), bundle.questions.end(),
                     [](const CachedQuestion &a, const CachedQuestion &b) {
                         return a.order != b.order ? a.order < b.order : a.id < b.id;
                     });
    for (const SnapshotDocument &d : from.documents)
        bundle.documents.append(
            {d.id, from.id, d.documentTitle, d.documentContext, d.documentUrl, d.requiredToBeYes});
    return bundle;
}

// The asset and guides through the offline cache's own snapshot readers, so
// that an online checklist is read exactly as a cached one.
void readAssetAndGuides(const QJsonObject &json, OnlinePrestartPreparation &preparation)
{
    const QJsonObject asset = online_prestart::object(json.value(QStringLiteral("asset")));
    const QJsonArray guides = listOrNull(json, "guides");
    for (const QJsonValue &guide : guides)
        online_prestart::object(guide);
    const QJsonObject wrapped {{QStringLiteral("id"), 1},
                               {QStringLiteral("asset"), asset},
                               {QStringLiteral("guides"), guides}};
    std::optional<EligibilityResult> read;
    try {
        read = EligibilityResult::fromJson(QJsonDocument(wrapped).toJson(QJsonDocument::Compact));
    } catch (const SnapshotFormatException &error) {
        refuse(QString::fromUtf8(error.what()));
    }
    if (!read || !read->asset)
        refuse(QStringLiteral("Expected a JSON object."));
    preparation.asset = cachedAsset(*read->asset);
    for (const SnapshotGuide &guide : read->guides)
        preparation.guides.append(guideBundle(guide));
}

OnlinePrestartPhase phaseFrom(const QJsonValue &value)
{
    const QString text = value.toString();
    if (value.isString()) {
        if (text == u"checklist")
            return OnlinePrestartPhase::checklist;
        if (text == u"in_use")
            return OnlinePrestartPhase::inUse;
        if (text == u"take_over")
            return OnlinePrestartPhase::takeOver;
        if (text == u"blocked")
            return OnlinePrestartPhase::blocked;
    }
    refuse(QStringLiteral("Unknown pre-start phase."));
}

std::optional<OnlinePrestartCurrentSession> sessionOrNull(const QJsonObject &json)
{
    const QJsonValue value = json.value(QStringLiteral("current_session"));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return OnlinePrestartCurrentSession::fromJson(online_prestart::object(value));
}

bool printableSecret(const QString &text)
{
    if (text.isEmpty() || text.size() > 4096)
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x21 && c.unicode() <= 0x7E; });
}

} // namespace

OnlinePrestartCurrentSession OnlinePrestartCurrentSession::fromJson(const QJsonObject &json)
{
    OnlinePrestartCurrentSession session;
    const auto assetId = integer(json.value(QStringLiteral("asset_id")));
    const auto historyId = integer(json.value(QStringLiteral("history_id")));
    if (!assetId || *assetId < 1 || !historyId || *historyId < 1)
        refuse(QStringLiteral("Missing current asset session."));
    session.assetId = *assetId;
    session.historyId = *historyId;
    session.assetReference = textOrNull(json, "asset_reference").value_or(QString());
    session.assetName = textOrNull(json, "asset_name").value_or(QString());
    session.clientUuid = textOrNull(json, "client_uuid");
    session.canOpen = flag(json, "can_open");
    session.requiresLiveConfirmation = flagDefaultTrue(json, "requires_live_confirmation");
    return session;
}

bool OnlinePrestartState::isError() const
{
    return status == u"ERROR" || status == u"COMMAND_FAILED";
}

OnlinePrestartState OnlinePrestartState::fromJson(const QJsonObject &json)
{
    OnlinePrestartState state;
    const auto assetId = integer(json.value(QStringLiteral("asset_id")));
    const QJsonValue status = json.value(QStringLiteral("status"));
    if (!assetId || !status.isString() || status.toString().isEmpty())
        refuse(QStringLiteral("Missing live pre-start status."));
    state.assetId = *assetId;
    state.status = status.toString();
    const QJsonValue html = json.value(QStringLiteral("asset_html"));
    if (!html.isUndefined() && !html.isNull() && !html.isString())
        refuse(QStringLiteral("Expected text or null for \"asset_html\"."));
    state.historyId = integer(json.value(QStringLiteral("history_id")));
    state.clientUuid = textOrNull(json, "client_uuid");
    state.preStartStatus = anyText(json.value(QStringLiteral("pre_start_status")));
    state.signedOut = flag(json, "signed_out");
    state.ignitionOn = booleanOrNull(json, "ignition_on");
    state.telemetryFresh = booleanOrNull(json, "telemetry_fresh");
    state.immobilisationConfirmedAt
        = online_prestart::awareDate(json.value(QStringLiteral("immobilisation_confirmed_at")));
    state.canSignOut = flag(json, "can_sign_out");
    state.canAbandon = flag(json, "can_abandon");
    state.canResendStart = flag(json, "can_resend_start");
    state.resendStartElsewhere = flag(json, "resend_start_elsewhere");
    state.supportsGuardedSignout = flag(json, "supports_guarded_signout");
    state.canTakeOver = flag(json, "can_take_over");
    state.requiresLiveConfirmation = flagDefaultTrue(json, "requires_live_confirmation");
    state.operatorName = textOrNull(json, "operator_name");
    state.blockReason = textOrNull(json, "block_reason");
    state.blockCode = textOrNull(json, "block_code");
    state.currentSession = sessionOrNull(json);
    state.observedAt = online_prestart::date(json.value(QStringLiteral("observed_at")));
    return state;
}

OnlinePrestartCurrentSessionSnapshot
OnlinePrestartCurrentSessionSnapshot::fromJson(const QJsonObject &json)
{
    OnlinePrestartCurrentSessionSnapshot snapshot;
    const auto serverTime = online_prestart::date(json.value(QStringLiteral("server_time")));
    if (!serverTime)
        refuse(QStringLiteral("Missing current-session time."));
    snapshot.serverTime = *serverTime;
    const QJsonValue session = json.value(QStringLiteral("current_session"));
    const QJsonValue state = json.value(QStringLiteral("state"));
    const auto absent = [](const QJsonValue &v) { return v.isUndefined() || v.isNull(); };
    if (absent(session) && absent(state))
        return snapshot;
    snapshot.session = OnlinePrestartCurrentSession::fromJson(online_prestart::object(session));
    snapshot.state = OnlinePrestartState::fromJson(online_prestart::object(state));
    if (snapshot.session->assetId != snapshot.state->assetId
        || snapshot.state->historyId != snapshot.session->historyId
        || snapshot.state->clientUuid != snapshot.session->clientUuid)
        refuse(QStringLiteral("Current-session identity did not match."));
    return snapshot;
}

OnlinePrestartPreparation OnlinePrestartPreparation::fromJson(const QJsonObject &json)
{
    OnlinePrestartPreparation preparation;
    readAssetAndGuides(json, preparation);
    for (const QJsonValue &item : listOrNull(json, "observers")) {
        const QJsonObject observer = online_prestart::object(item);
        const QJsonValue id = observer.value(QStringLiteral("id"));
        if (!isJsonInteger(id))
            refuse(QStringLiteral("Expected an integer observer id."));
        preparation.observers.append(
            {*integer(id), textOrNull(observer, "full_name").value_or(QString())});
    }
    const QJsonValue serverTime = json.value(QStringLiteral("server_time"));
    if (!serverTime.isString())
        refuse(QStringLiteral("Missing pre-start server time."));
    const auto parsed = online_prestart::date(serverTime);
    if (!parsed)
        refuse(QStringLiteral("Unreadable pre-start server time."));
    preparation.serverTime = *parsed;
    preparation.phase = phaseFrom(json.value(QStringLiteral("phase")));
    preparation.state = OnlinePrestartState::fromJson(
        online_prestart::object(json.value(QStringLiteral("state"))));
    preparation.selectedTemplateId = integer(json.value(QStringLiteral("selected_template_id")));
    preparation.requiresFullQuestions = flagDefaultTrue(json, "requires_full_questions");
    preparation.canSubmit = flag(json, "can_submit");
    preparation.blockReason = textOrNull(json, "block_reason");
    preparation.blockCode = textOrNull(json, "block_code");
    preparation.currentSession = sessionOrNull(json);
    preparation.captureToken = textOrNull(json, "capture_token");
    preparation.expiresAt = online_prestart::date(json.value(QStringLiteral("expires_at")));
    preparation.pinSession = textOrNull(json, "pin_session");
    preparation.accountWebsiteUserId
        = integer(json.value(QStringLiteral("account_website_user_id")));
    return preparation;
}

bool OnlinePrestartSubmission::failed() const
{
    return outcome == u"failed" || computedOutcome == u"failed";
}

OnlinePrestartSubmission OnlinePrestartSubmission::fromJson(const QJsonObject &json)
{
    OnlinePrestartSubmission submission;
    const auto id = integer(json.value(QStringLiteral("id")));
    if (!id)
        refuse(QStringLiteral("Missing pre-start receipt."));
    submission.id = *id;
    const auto clientUuid = textOrNull(json, "client_uuid");
    const auto outcome = textOrNull(json, "outcome");
    if (!clientUuid || !outcome)
        refuse(QStringLiteral("Missing pre-start receipt."));
    submission.clientUuid = *clientUuid;
    submission.outcome = *outcome;
    submission.computedOutcome = textOrNull(json, "computed_outcome").value_or(*outcome);
    submission.state = OnlinePrestartState::fromJson(
        online_prestart::object(json.value(QStringLiteral("state"))));
    for (const QJsonValue &item : listOrNull(json, "answers")) {
        const QJsonObject answer = online_prestart::object(item);
        const auto answerId = integer(answer.value(QStringLiteral("answer_id")));
        if (!answerId)
            refuse(QStringLiteral("Missing answer receipt."));
        submission.answers.append({*answerId, integer(answer.value(QStringLiteral("question_id"))),
                                   integer(answer.value(QStringLiteral("answer_index")))});
    }
    return submission;
}

KioskPinAuthentication KioskPinAuthentication::fromJson(const QJsonObject &json)
{
    const QJsonObject person = online_prestart::object(json.value(QStringLiteral("operator")));
    const QJsonValue id = person.value(QStringLiteral("website_user_id"));
    const QJsonValue name = person.value(QStringLiteral("full_name"));
    const QJsonValue session = json.value(QStringLiteral("pin_session"));
    if (!isJsonInteger(id) || *integer(id) < 1 || !name.isString() || !session.isString()
        || !printableSecret(session.toString()))
        refuse(QStringLiteral("Incomplete kiosk PIN authentication"));
    KioskPinAuthentication authentication;
    authentication.websiteUserId = *integer(id);
    authentication.fullName = name.toString().trimmed().isEmpty()
        ? QStringLiteral("Operator %1").arg(authentication.websiteUserId)
        : name.toString();
    authentication.pinSession = session.toString();
    return authentication;
}

std::optional<OnlinePrestartState> liveStateFrom(const QJsonObject &message)
{
    if (message.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("prestart_state")))
        return std::nullopt;
    const QJsonValue state = message.value(QStringLiteral("state"));
    if (state.isUndefined() || state.isNull())
        return OnlinePrestartState::fromJson(message);
    return OnlinePrestartState::fromJson(online_prestart::object(state));
}

bool signOutWaitOver(const OnlinePrestartState &state, const std::optional<QDateTime> &since,
                     const QDateTime &now)
{
    if (state.canAbandon)
        return true;
    if (!state.canSignOut)
        return false;
    if (state.signedOut && state.status == u"COMMAND_FAILED")
        return true;
    if (since)
        return now >= since->addSecs(30);
    return true;
}
