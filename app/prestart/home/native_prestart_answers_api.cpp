/*
 * Fetches one recorded pre-start, accepts the reply only when its ids and field types fit the
 * request, and serves media only for paths gathered from an accepted reply. fetch empties the
 * allowed paths, runs verify, sends the request, runs verify again and passes the reply to
 * readNativePrestartReply; media relies on the paths this leaves in State, so a fetch has to
 * succeed first. The coroutines work on a shared State and local copies, so they do not touch the
 * object once they have waited.
 */
#include "app/prestart/home/native_prestart_answers_api.h"

#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_history_endpoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

namespace {

const QString kPrefix = QStringLiteral("/map-view/native-prestart/");
constexpr qsizetype kMaxText = 100000;
constexpr qsizetype kMaxItems = 2000;

[[noreturn]] void incomplete()
{
    throw LiveMapException(NativePrestartAnswersApi::kIncomplete);
}

void require(bool condition)
{
    if (!condition)
        incomplete();
}

// Accepts 1 to 2147483647 without leading zeros. The pattern's ten digits keep toLongLong far from
// overflow, and the comparison then stops values such as 2147483648, which the pattern alone lets
// through.
bool isId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[1-9]\\d{0,9}$"));
    return pattern.match(text).hasMatch() && text.toLongLong() <= 2147483647LL;
}

bool isText(const QJsonValue &value)
{
    return value.isString() && value.toString().size() <= kMaxText;
}

bool isOptionalText(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || isText(value);
}

// A number in quotes fails. Ids up to 2147483647 are exact as doubles, so comparing with == is
// enough.
bool hasNumber(const QJsonValue &value, qint64 expected)
{
    return value.isDouble() && value.toDouble() == double(expected);
}

// Reads an ISO time only with Z or an offset such as +01:00 at its end; without one Qt would take
// it as the device's local time, and start and end could not be compared reliably.
std::optional<QDateTime> timeOf(const QJsonValue &value)
{
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}:\\d{2})$"));
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() > 64 || !zone.match(text).hasMatch())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// The title and the description may each come from one of two keys.
QJsonValue eitherOf(const QJsonObject &object, QStringView first, QStringView second)
{
    const QJsonValue value = object.value(first);
    return value.isUndefined() || value.isNull() ? object.value(second) : value;
}

// Adds the photo paths to media while it checks. A throw can leave media half filled, which does
// not matter because the caller's record is dropped with it.
void checkAnswer(const QJsonValue &value, const QString &photoPrefix, const QString &assetId,
                 QSet<QString> &media)
{
    require(value.isObject());
    const QJsonObject answer = value.toObject();
    require(answer.value(u"answer").isBool() && answer.value(u"answer_no_operates").isBool());
    require(isText(eitherOf(answer, u"title", u"question_title")));
    require(isText(answer.value(u"question_context")));
    require(isText(eitherOf(answer, u"answer_no_description", u"description")));
    const QJsonValue photos = answer.value(u"photos");
    require(photos.isArray() && photos.toArray().size() <= 100);
    for (const QJsonValue &item : photos.toArray()) {
        require(item.isObject());
        const QJsonObject photo = item.toObject();
        const QJsonValue id = photo.value(u"id");
        // toInteger gives 0 for a fraction, so 12.5 fails the equality, while a real 0 fails the
        // lower bound.
        require(id.isDouble() && id.toDouble() == double(id.toInteger()) && id.toInteger() >= 1
                && id.toInteger() <= 2147483647LL);
        // The path is built from the ids and then compared with the reply's: pre-start 7, photo 31
        // and asset 12 give /map-view/native-prestart/7/photos/31/?asset_id=12, and a photo with
        // another url is refused.
        const QString url = photoPrefix + QString::number(id.toInteger())
            + QStringLiteral("/?asset_id=") + assetId;
        require(photo.value(u"url").toString() == url);
        media.insert(url);
    }
}

} // namespace

NativePrestartAccountChangedException::NativePrestartAccountChangedException()
    : LiveMapException(QStringLiteral("Your account changed. Reopen this pre-start tab."))
{ }

NativePrestartRecord readNativePrestartReply(const QJsonObject &reply, const QString &websiteUserId,
                                             const QString &assetId,
                                             const std::optional<QString> &clientId,
                                             const QString &prestartId)
{
    require(hasNumber(reply.value(u"version"), 1));
    // Tested before the other ids, so that a reply for another user is reported as an account
    // change and not as incomplete. The ids at this level are strings, while those in the record
    // are numbers.
    if (reply.value(u"website_user_id") != QJsonValue(websiteUserId))
        throw NativePrestartAccountChangedException();
    require(reply.value(u"asset_id") == QJsonValue(assetId));
    const QJsonValue client = reply.value(u"client_id");
    require(client.isUndefined() || client.isNull() || client.isString());
    if (client.isString())
        require(isId(client.toString()));
    // A requested client has to come back unchanged; without a request the reply may name one,
    // which is kept for the media calls.
    if (clientId)
        require(client.isString() && client.toString() == *clientId);
    require(reply.value(u"record").isObject());
    const QJsonObject record = reply.value(u"record").toObject();
    require(hasNumber(record.value(u"id"), prestartId.toLongLong()));
    require(hasNumber(record.value(u"asset_id"), assetId.toLongLong()));
    // toString gives an empty text for a number, so a status of 1 without quotes is refused.
    const QString status = record.value(u"pre_start_status").toString();
    require(status == u"1" || status == u"2" || status == u"3");
    require(record.value(u"in_use").isBool());
    const QString outcome = record.value(u"outcome").toString();
    require(outcome == u"failed" || outcome == u"success-no" || outcome == u"success");
    for (const char *key : {"asset_name", "asset_reference", "operator_name", "template_title"})
        require(isText(record.value(QLatin1StringView(key))));
    for (const char *key : {"observer_name", "operator_source"})
        require(isOptionalText(record.value(QLatin1StringView(key))));
    const std::optional<QDateTime> start = timeOf(record.value(u"start_datetime"));
    require(start.has_value());
    const QJsonValue end = record.value(u"end_datetime");
    if (!end.isUndefined() && !end.isNull()) {
        const std::optional<QDateTime> finished = timeOf(end);
        // Compares instants: an end of 10:00+02:00 is 08:00Z and is refused after a start of
        // 08:30Z. An end equal to the start passes.
        require(finished && *finished >= *start);
    }
    NativePrestartRecord read;
    const QJsonValue signature = record.value(u"signature_url");
    if (!signature.isUndefined() && !signature.isNull()) {
        const QString expected
            = kPrefix + prestartId + QStringLiteral("/signature/?asset_id=") + assetId;
        require(signature.toString() == expected
                && record.value(u"has_signature") == QJsonValue(true));
        read.media.insert(expected);
    }
    const QJsonValue answers = record.value(u"answers");
    const QJsonValue documents = record.value(u"documents");
    require(answers.isArray() && answers.toArray().size() <= kMaxItems);
    require(documents.isArray() && documents.toArray().size() <= kMaxItems);
    const QString photoPrefix = kPrefix + prestartId + QStringLiteral("/photos/");
    for (const QJsonValue &answer : answers.toArray())
        checkAnswer(answer, photoPrefix, assetId, read.media);
    for (const QJsonValue &value : documents.toArray()) {
        require(value.isObject());
        const QJsonObject document = value.toObject();
        require(isText(document.value(u"title")) && document.value(u"is_signed").isBool());
    }
    read.record = record;
    if (client.isString())
        read.clientId = client.toString();
    return read;
}

NativePrestartAnswersApi::NativePrestartAnswersApi(LiveMapApi &api, QString websiteUserId,
                                                   std::function<bool()> isCurrent)
    : m_api(&api)
    , m_websiteUserId(std::move(websiteUserId))
    , m_isCurrent(std::move(isCurrent))
    , m_state(std::make_shared<State>())
{
    if (!isId(m_websiteUserId))
        incomplete();
}

QCoro::Task<QString> NativePrestartAnswersApi::verify(LiveMapApi *api,
                                                      std::function<bool()> isCurrent,
                                                      std::shared_ptr<State> state)
{
    // Comes before api is used: the workspace destroys its client on a reload, and a coroutine
    // still holding the pointer has to stop here.
    if (isCurrent && !isCurrent())
        throw NativePrestartAccountChangedException();
    QString session;
    try {
        session = co_await api->readSession();
    } catch (const NativePrestartAccountChangedException &) {
        throw;
    } catch (const LiveMapException &error) {
        // Expiry keeps its own meaning for the caller; another failure to read the session counts
        // as a changed account.
        if (error.sessionExpired())
            throw;
        throw NativePrestartAccountChangedException();
    }
    if (isCurrent && !isCurrent())
        throw NativePrestartAccountChangedException();
    if (session.isEmpty())
        throw LiveMapException(QStringLiteral("Your session has expired. Sign in again."),
                               {.sessionExpired = true});
    // The first session read becomes the pinned one, and a different one later is refused for as
    // long as this State lives.
    if (state->pinned && *state->pinned != session)
        throw NativePrestartAccountChangedException();
    state->pinned = session;
    co_return session;
}

QCoro::Task<QJsonObject> NativePrestartAnswersApi::fetch(QString assetId,
                                                         std::optional<QString> clientId,
                                                         QString prestartId)
{
    if (!isId(prestartId) || !isId(assetId) || (clientId && !isId(*clientId)))
        incomplete();
    // Copied before the first wait, because this object may be gone when the coroutine goes on.
    LiveMapApi *api = m_api;
    const std::function<bool()> isCurrent = m_isCurrent;
    const std::shared_ptr<State> state = m_state;
    const QString websiteUserId = m_websiteUserId;
    // Emptied at the start, so a failed fetch leaves no path to serve and a media call still
    // waiting is refused when it wakes up.
    state->allowed.clear();
    const QString session = co_await verify(api, isCurrent, state);
    QJsonObject reply;
    std::exception_ptr failure;
    try {
        const LiveMapQuery query {{QStringLiteral("asset_id"), assetId},
                                  {QStringLiteral("prestart_id"), prestartId}};
        reply = co_await api->getJsonWithSession(kPrefix, session, query,
                                                 api->mapClientContext(clientId));
    } catch (...) {
        // Kept until verify has run: co_await is not allowed in a handler, and an account change
        // takes precedence over the request's own error.
        failure = std::current_exception();
    }
    co_await verify(api, isCurrent, state);
    if (failure)
        std::rethrow_exception(failure);
    NativePrestartRecord read
        = readNativePrestartReply(reply, websiteUserId, assetId, clientId, prestartId);
    state->clientId = read.clientId;
    state->allowed = read.media;
    co_return read.record;
}

QCoro::Task<QByteArray> NativePrestartAnswersApi::media(QString path)
{
    LiveMapApi *api = m_api;
    const std::function<bool()> isCurrent = m_isCurrent;
    const std::shared_ptr<State> state = m_state;
    const QString session = co_await verify(api, isCurrent, state);
    if (!state->allowed.contains(path))
        throw LiveMapException(QStringLiteral("This image does not belong to the pre-start."));
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        bytes = co_await nativePrestartMedia(*api, path, session,
                                             api->mapClientContext(state->clientId));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await verify(api, isCurrent, state);
    if (failure)
        std::rethrow_exception(failure);
    // A fetch that began during the download has emptied the set, so these bytes are dropped
    // unless the new reply allowed the path too.
    if (!state->allowed.contains(path))
        throw NativePrestartAccountChangedException();
    co_return bytes;
}
