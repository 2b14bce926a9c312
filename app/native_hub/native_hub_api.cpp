/*
 * Sends the hub's requests and checks the replies against what was asked before handing back a
 * result. Arguments are checked before anything is sent, and replies are checked for the user and,
 * where one was requested, the client scope. Coroutines hold the shared block themselves, so a
 * running call does not depend on the object that started it, and copies of the object share what
 * was learned about the platform. Reading a page of clients resets that knowledge, which summary
 * calls in progress notice through the scope epoch.
 */
#include "app/native_hub/native_hub_api.h"

#include "app/native_hub/native_hub_json.h"
#include "app/native_hub/native_hub_reply.h"
#include "app/platform_data/live_map_api.h"

#include <QJsonArray>
#include <QSet>

using namespace Qt::StringLiterals;

const QString NativeHubApi::kSearchPath = u"/native-hub/search/"_s;
const QString NativeHubApi::kInboxPath = u"/native-hub/inbox/"_s;
const QString NativeHubApi::kSummaryPath = u"/native-hub/summary/"_s;
const QString NativeHubApi::kClientsPath = u"/native-hub/notification-clients/"_s;
const QString NativeHubApi::kStatisticsPath = u"/native-hub/alert-statistics/"_s;

namespace {

const QString kAll = u"all"_s;

LiveMapApi &apiOf(const QPointer<LiveMapApi> &api)
{
    // The guarded pointer turns null when the client is destroyed. It is tested anew for each
    // request, so a second request after an await can fail here although the first went out.
    if (!api)
        throw LiveMapStateException(u"Live map API is closed."_s);
    return *api;
}

std::optional<QString> checkedClientId(const std::optional<QString> &clientId)
{
    // No client means an unscoped request and "all" is a scope of its own; anything else must be
    // an identifier.
    if (clientId && *clientId != kAll && !NativeHubJson::isIdentifier(*clientId))
        NativeHubJson::fail(u"Invalid notification client."_s);
    return clientId;
}

// A reply for a client scope echoes it: null for "all".
void verifyScope(const QJsonObject &reply, const std::optional<QString> &clientId)
{
    if (!clientId)
        return;
    // A missing member reads as Undefined, which is not null, so it fails for "all" too. For a
    // scope of "7" the reply must hold the text "7"; the number 7 is refused.
    const QJsonValue echoed = reply.value("client_id"_L1);
    const bool same
        = *clientId == kAll ? echoed.isNull() : echoed.isString() && echoed.toString() == *clientId;
    if (!reply.contains("client_id"_L1) || !same)
        NativeHubJson::fail(u"Notification client scope changed."_s);
}

LiveMapQuery searchQuery(const QString &query, bool withTypes)
{
    LiveMapQuery items {{u"q"_s, query}, {u"limit"_s, u"30"_s}};
    if (withTypes)
        items.append({u"types"_s, u"asset,client,customer,site"_s});
    return items;
}

bool isStatus(const std::exception_ptr &failure, int status)
{
    // Rethrowing is the way to look inside an exception_ptr. A cancelled request never matches, so
    // it does not set off a fallback request.
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException &error) {
        return error.statusCode() == status && !error.cancelled();
    } catch (...) {
        return false;
    }
}

void checkInboxIds(const QStringList &ids)
{
    // The set drops repeats, so a list holding the same id twice has one distinct entry against a
    // size of two and is refused.
    const QSet<QString> distinct(ids.cbegin(), ids.cend());
    bool valid = !ids.isEmpty() && ids.size() <= 100 && distinct.size() == ids.size();
    for (const QString &id : ids)
        valid = valid && NativeHubJson::isIdentifier(id);
    if (!valid)
        NativeHubJson::fail(u"Choose between 1 and 100 distinct notifications."_s);
}

} // namespace

NativeHubApi::NativeHubApi(LiveMapApi &api, QString websiteUserId)
    : m_shared(
        std::make_shared<Shared>(Shared {.api = &api, .websiteUserId = std::move(websiteUserId)}))
{ }

LiveMapApi *NativeHubApi::platform() const
{
    return m_shared->api;
}

QCoro::Task<NativeInboxPage> NativeHubApi::inbox(InboxRequest request, LiveMapContext context)
{
    // Copied before the first await, so the user id and client pointer stay reachable if this
    // object goes while the request runs.
    const std::shared_ptr<Shared> shared = m_shared;
    const std::optional<QString> clientId = checkedClientId(request.clientId);
    LiveMapQuery query {{u"limit"_s, QString::number(request.limit)},
                        {u"filter"_s, request.unreadOnly ? u"unread"_s : kAll}};
    if (request.before)
        query.append({u"before"_s, *request.before});
    if (request.id)
        query.append({u"id"_s, *request.id});
    if (clientId)
        query.append({u"client_id"_s, *clientId});
    LiveMapRequestOptions options {.query = std::move(query), .context = std::move(context)};
    const LiveMapResponse response
        = co_await apiOf(shared->api).request("GET", kInboxPath, std::move(options));
    // The reader may hand the items over separately; otherwise they are read from the object. The
    // user and scope checks come first, so a page for another user or client is never built.
    const NativeHubItemsReply reply = readNativeInboxReply(response.body);
    verifyNativeHubReply(reply.object, shared->websiteUserId);
    verifyScope(reply.object, clientId);
    co_return reply.items ? NativeInboxPage::fromJson(reply.object, *reply.items)
                          : NativeInboxPage::fromJson(reply.object);
}

QCoro::Task<NativeInboxPage> NativeHubApi::updateInbox(QStringList ids,
                                                       NativeInboxMutation mutation,
                                                       std::optional<QString> clientId,
                                                       std::optional<QDateTime> snoozedUntil,
                                                       LiveMapContext context)
{
    const std::shared_ptr<Shared> shared = m_shared;
    // Checked before the body is built, so an empty, repeated or oversized choice sends nothing.
    checkInboxIds(ids);
    const std::optional<QString> scope = checkedClientId(clientId);
    QJsonObject body {{u"ids"_s, QJsonArray::fromStringList(ids)},
                      {u"action"_s, nativeInboxMutationName(mutation)}};
    if (scope)
        body.insert(u"client_id"_s, *scope);
    // Converted to UTC so the text does not depend on the device's zone: 10:00 at two hours ahead
    // of UTC is sent as 08:00:00.000Z.
    if (snoozedUntil)
        body.insert(u"snoozed_until"_s, snoozedUntil->toUTC().toString(Qt::ISODateWithMs));
    const QJsonObject reply = co_await apiOf(shared->api).postJson(kInboxPath, body, context);
    verifyNativeHubReply(reply, shared->websiteUserId);
    verifyScope(reply, scope);
    co_return NativeInboxPage::fromJson(reply);
}

QCoro::Task<NativeNotificationSummary> NativeHubApi::summaryOf(std::shared_ptr<Shared> shared,
                                                               std::optional<QString> clientId,
                                                               LiveMapContext context)
{
    // The shared block comes as an argument, so callers can run this again after an await without
    // relying on the object.
    const std::optional<QString> scope = checkedClientId(clientId);
    // Stays empty without a scope, so the request then carries no client_id at all.
    std::optional<LiveMapQuery> query;
    if (scope)
        query = LiveMapQuery {{u"client_id"_s, *scope}};
    LiveMapRequestOptions options {.query = std::move(query), .context = std::move(context)};
    const LiveMapResponse response
        = co_await apiOf(shared->api).request("GET", kSummaryPath, std::move(options));
    const QJsonObject reply = readNativeHubReply(response.body);
    verifyNativeHubReply(reply, shared->websiteUserId);
    verifyScope(reply, scope);
    co_return NativeNotificationSummary::fromJson(reply);
}

QCoro::Task<NativeNotificationSummary>
NativeHubApi::notificationSummary(std::optional<QString> clientId, LiveMapContext context)
{
    return summaryOf(m_shared, std::move(clientId), std::move(context));
}

QCoro::Task<NativeNotificationSummary>
NativeHubApi::notificationSummaryForAllClients(LiveMapContext context)
{
    const std::shared_ptr<Shared> shared = m_shared;
    // Taken before any request. If it differs later, a page of clients was read meanwhile and an
    // unscoped answer no longer stands for "all".
    const int epoch = shared->scopeEpoch;
    const std::optional<QString> all = kAll;
    // An earlier call found that "all" is refused, so the request that would fail is skipped. If
    // the epoch moved during the await, the answer is dropped and "all" is asked for after all.
    if (shared->unscopedSummary) {
        NativeNotificationSummary unscoped = co_await summaryOf(shared, std::nullopt, context);
        if (shared->scopeEpoch == epoch)
            co_return unscoped;
        NativeNotificationSummary fresh = co_await summaryOf(shared, all, context);
        co_return fresh;
    }
    std::exception_ptr failure;
    try {
        NativeNotificationSummary scoped = co_await summaryOf(shared, all, context);
        co_return scoped;
    } catch (...) {
        // A coroutine cannot await inside a catch block, so the failure is kept and dealt with
        // below.
        failure = std::current_exception();
    }
    // An older platform knows no "all": it sums every client unscoped.
    if (!isStatus(failure, 400))
        std::rethrow_exception(failure);
    NativeNotificationSummary unscoped = co_await summaryOf(shared, std::nullopt, context);
    // The fallback is remembered only if no page of clients came in between. For example, the
    // epoch is 0 at the start, "all" gets status 400, and a clients page raises the epoch to 1
    // during the unscoped request: the flag stays off and "all" is asked for again.
    if (shared->scopeEpoch == epoch) {
        shared->unscopedSummary = true;
        co_return unscoped;
    }
    // A failure of this last request goes to the caller, so there is no further round.
    NativeNotificationSummary fresh = co_await summaryOf(shared, all, context);
    co_return fresh;
}

QCoro::Task<NativeNotificationClientsPage>
NativeHubApi::notificationClients(QString query, int offset, LiveMapContext context)
{
    const std::shared_ptr<Shared> shared = m_shared;
    // The length is counted in UTF-16 units before trimming, so surrounding spaces count towards
    // the 120.
    bool valid = query.size() <= 120 && offset >= 0 && offset <= 1'000'000;
    for (const QChar c : query)
        valid = valid && c.unicode() >= 0x20;
    if (!valid)
        NativeHubJson::fail(u"Invalid notification client search."_s);
    const LiveMapQuery parameters {
        {u"q"_s, query.trimmed()}, {u"offset"_s, QString::number(offset)}, {u"limit"_s, u"50"_s}};
    LiveMapRequestOptions options {.query = parameters, .context = std::move(context)};
    const LiveMapResponse response
        = co_await apiOf(shared->api).request("GET", kClientsPath, std::move(options));
    const QJsonObject reply = readNativeHubReply(response.body);
    verifyNativeHubReply(reply, shared->websiteUserId);
    NativeNotificationClientsPage page = NativeNotificationClientsPage::fromJson(reply);
    // The next offset must lie exactly behind the clients received: from offset 50 with 50 clients
    // only 100 is accepted. An empty page that names a next offset is refused, so a caller that
    // follows the offsets always moves forward.
    if (page.nextOffset
        && (*page.nextOffset <= offset || *page.nextOffset != offset + page.clients.size()))
        NativeHubJson::fail(u"Invalid notification client pagination."_s);
    // Reached only after the whole page has passed its checks. Clearing the flag makes the next
    // summary try "all" again, and the raised epoch makes calls already under way discard their
    // unscoped answers.
    shared->unscopedSummary = false;
    ++shared->scopeEpoch;
    co_return page;
}

QCoro::Task<NativeNotificationStatistics>
NativeHubApi::notificationStatistics(NativeNotificationStatisticsAction action,
                                     NativeStatisticsQuery query, LiveMapContext context)
{
    const std::shared_ptr<Shared> shared = m_shared;
    LiveMapQuery parameters;
    // The query itself is kept as well, because the reply is compared with it at the end.
    for (const auto &[key, value] : query.parameters(action))
        parameters.append({key, value});
    LiveMapRequestOptions options {.query = std::move(parameters), .context = std::move(context)};
    const LiveMapResponse response
        = co_await apiOf(shared->api).request("GET", kStatisticsPath, std::move(options));
    const NativeStatisticsReply reply = readNativeStatisticsReply(response.body);
    verifyNativeHubReply(reply.object, shared->websiteUserId);
    const NativeNotificationStatistics statistics = reply.values
        ? NativeNotificationStatistics::fromJson(reply.object, *reply.values)
        : NativeNotificationStatistics::fromJson(reply.object);
    // Parsing alone does not show that the figures belong to this request, so they are checked
    // against the action and query before they are returned.
    statistics.verify(action, query);
    co_return statistics;
}

QCoro::Task<NativeSearchPage> NativeHubApi::search(QString query, LiveMapContext context)
{
    const std::shared_ptr<Shared> shared = m_shared;
    QJsonObject reply;
    std::exception_ptr failure;
    // The failure is carried out of the catch block because the second request must be awaited
    // outside it.
    try {
        reply = co_await apiOf(shared->api).getJson(kSearchPath, searchQuery(query, true), context);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // An older platform knows no type list: it is asked once without.
        if (!isStatus(failure, 400))
            std::rethrow_exception(failure);
        // Sent only after status 400; a failure here reaches the caller.
        reply
            = co_await apiOf(shared->api).getJson(kSearchPath, searchQuery(query, false), context);
    }
    // The user id goes along because this method, unlike the others, makes no separate call to
    // verify the reply.
    co_return readNativeSearchPage(reply, shared->websiteUserId);
}
