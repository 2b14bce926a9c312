/*
 * Fetches pre-start history, either one website user's completed checklists or one asset's, and
 * passes a reply on only if it has the agreed shape. Each request runs the same path: check that
 * the account is still current and the arguments are in range, await the API, check the account
 * again, then validate the JSON. Media bytes skip the last step. Validation is all or nothing: the
 * first broken rule throws an OnlinePrestartException, and a reply that passes is returned
 * unchanged. Both client classes are thin fronts that copy their state into free coroutines.
 */
#include "app/prestart/online/prestart_history_clients.h"

#include "app/prestart/online/online_prestart_api.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace prestart_history {
namespace {

// The kind of history a reply belongs to; it picks the error texts and decides which owner, asset
// and issue checks apply.
enum class Kind { completed, asset };

// What a reply is held against. assetId stays 0 for completed history, where no check reads it.
struct Rules
{
    Kind kind;
    qint64 websiteUserId;
    qint64 assetId = 0;
};

[[noreturn]] void incomplete(Kind kind)
{
    throw OnlinePrestartException(kind == Kind::completed ? kCompletedIncomplete
                                                          : kAssetIncomplete);
}

// Unlike incomplete(), this carries the account_changed code, so a caller can tell a switched
// account from a malformed reply.
[[noreturn]] void changed(Kind kind)
{
    throw OnlinePrestartException(kind == Kind::completed ? kCompletedChanged : kAssetChanged,
                                  std::nullopt, QStringLiteral("account_changed"));
}

// The condition is evaluated before the call, so a caller that dereferences an optional in it must
// test the optional first, with && in the same expression.
void require(bool condition, Kind kind)
{
    if (!condition)
        incomplete(kind);
}

// JSON numbers arrive as doubles, so an id must be whole and fit a positive 32-bit integer: 5
// passes, while 0, 5.5 and the string "5" give no value. The range is tested before the cast,
// because converting a double that qint64 cannot hold is undefined.
std::optional<qint64> idOf(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 1 || number > 2147483647.0 || number != double(qint64(number)))
        return std::nullopt;
    return qint64(number);
}

std::optional<QDateTime> timeOf(const QJsonValue &value)
{
    // Qt reads a time without a zone as local time, which would shift it by the device's offset.
    // So 08:00:00Z and 08:00:00+10:00 are accepted at the end of the text, and a bare 08:00:00 is
    // not.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}:\\d{2})$"));
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    // The length is tested first, so an overlong text reaches neither the pattern nor the date
    // parser.
    if (text.size() > 64 || !zone.match(text).hasMatch())
        return std::nullopt;
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    return at;
}

// QJsonObject gives Undefined for a missing key and Null for an explicit null; this takes both,
// where several checks below accept only null.
bool absentOrNull(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The row checks shared by pages, details and the latest issue.
QDateTime checkRow(const QJsonObject &row, const Rules &rules)
{
    // The start time is returned so that checkPage can test the order and the range without
    // parsing it again.
    const Kind kind = rules.kind;
    require(idOf(row.value(u"id")).has_value(), kind);
    const std::optional<qint64> asset = idOf(row.value(u"asset_id"));
    // Completed history may span assets, so there any valid id will do; asset history must stay on
    // the one asked for.
    require(asset && (kind == Kind::completed || *asset == rules.assetId), kind);
    const QJsonValue owner = row.value(u"operator_website_user_id");
    // In completed history each row must belong to the account itself. Asset history also holds
    // other people's rows, so any valid id or an explicit null passes, but a missing key does not.
    if (kind == Kind::completed)
        require(idOf(owner) == rules.websiteUserId, kind);
    else
        require(owner.isNull() || idOf(owner), kind);
    // The status is text, not a number: "2" passes and 2 fails.
    const QString status = row.value(u"pre_start_status").toString();
    require(row.value(u"pre_start_status").isString()
                && (status == u"1" || status == u"2" || status == u"3"),
            kind);
    require(absentOrNull(row.value(u"split_from")), kind);
    require(row.value(u"in_use").isBool(), kind);
    require(row.value(u"asset_name").isString() && row.value(u"asset_reference").isString(), kind);
    if (kind == Kind::asset) {
        require(row.value(u"operator_name").isString(), kind);
        require(row.value(u"has_reported_issues").isBool(), kind);
        require(row.value(u"is_on_hire_checklist").isBool(), kind);
    }
    const std::optional<QDateTime> start = timeOf(row.value(u"start_datetime"));
    require(start.has_value(), kind);
    const QJsonValue end = row.value(u"end_datetime");
    // The key must be there even when the checklist has no end, which is told by null. An end
    // equal to the start is accepted.
    require(!end.isUndefined(), kind);
    if (!end.isNull()) {
        const std::optional<QDateTime> finished = timeOf(end);
        require(finished && *finished >= *start, kind);
    }
    return *start;
}

QJsonObject checkPage(const QJsonObject &reply, const Rules &rules,
                      const std::optional<QDateTime> &start, const std::optional<QDateTime> &end,
                      int limit)
{
    const Kind kind = rules.kind;
    // Checked before anything else, so that a reply for another account or format version is told
    // as a change and not as an incomplete reply.
    if (idOf(reply.value(u"website_user_id")) != rules.websiteUserId
        || reply.value(u"version") != QJsonValue(1))
        changed(kind);
    const QJsonValue results = reply.value(u"results");
    require(results.isArray() && results.toArray().size() <= limit, kind);
    const QJsonValue hasMore = reply.value(u"has_more");
    const QJsonValue cursor = reply.value(u"next_cursor");
    require(hasMore.isBool(), kind);
    require(cursor.isNull() || (cursor.isString() && cursor.toString().size() <= 4096), kind);
    // The flag and the cursor must agree. True needs a non-empty cursor; false needs null or an
    // empty string. True with null, or false with "abc", is refused, so a caller can page on
    // either one.
    require(hasMore.toBool() == (cursor.isString() && !cursor.toString().isEmpty()), kind);
    if (kind == Kind::asset)
        require(idOf(reply.value(u"asset_id")) == rules.assetId, kind);
    QSet<qint64> seen;
    std::optional<QDateTime> previous;
    qint64 previousId = 0;
    for (const QJsonValue &value : results.toArray()) {
        require(value.isObject(), kind);
        const QJsonObject row = value.toObject();
        const QDateTime at = checkRow(row, rules);
        const qint64 id = *idOf(row.value(u"id"));
        // The order check below would let the same id through twice if its start times differed,
        // so ids are tracked on their own.
        require(!seen.contains(id), kind);
        seen.insert(id);
        if (kind == Kind::completed) {
            // The range includes its start and leaves out its end: for 08:00 to 09:00, a row at
            // 08:00 belongs and one at 09:00 does not. Two adjoining ranges therefore never share
            // a row.
            require(!start || at >= *start, kind);
            require(!end || at < *end, kind);
        }
        // Rows run from newest to oldest, and equal times by falling id: 10:00 with id 7 and then
        // 10:00 with id 5 passes, the reverse fails. Only rows within this page are compared.
        require(!previous || at < *previous || (at == *previous && id < previousId), kind);
        previous = at;
        previousId = id;
    }
    if (kind == Kind::asset) {
        const QJsonValue recent = reply.value(u"recent_issues");
        require(recent.isObject(), kind);
        const QJsonObject issues = recent.toObject();
        require(timeOf(issues.value(u"checked_at")).has_value(), kind);
        // The summary is accepted only for a window of 7 days and a minimum count of 5; a reply
        // with other values is refused whole.
        require(issues.value(u"window_days") == QJsonValue(7)
                    && issues.value(u"minimum_count") == QJsonValue(5),
                kind);
        const QJsonValue count = issues.value(u"count");
        // toInteger() gives 0 for a number that is not whole, so 2.5 is compared with 0 and
        // refused.
        require(count.isDouble() && count.toDouble() >= 0
                    && count.toDouble() == double(count.toInteger()),
                kind);
        const QJsonValue latest = issues.value(u"latest");
        // The count and the latest issue must agree: none means an explicit null, and any other
        // count needs a row. That row meets the same rules as a listed one and must report issues,
        // but it need not be on this page.
        if (count.toInteger() == 0) {
            require(latest.isNull(), kind);
        } else {
            require(latest.isObject(), kind);
            checkRow(latest.toObject(), rules);
            require(latest.toObject().value(u"has_reported_issues") == QJsonValue(true), kind);
        }
    }
    return reply;
}

QJsonObject checkDetail(const QJsonObject &reply, const Rules &rules, qint64 id,
                        const QString &photoPrefix, const QString &signature)
{
    const Kind kind = rules.kind;
    // An asset reply names the account that asked under its own key, because the operator of the
    // checklist may be someone else.
    const char *ownerKey
        = kind == Kind::completed ? "website_user_id" : "requesting_website_user_id";
    if (reply.value(u"version") != QJsonValue(1)
        || idOf(reply.value(QLatin1StringView(ownerKey))) != rules.websiteUserId)
        changed(kind);
    checkRow(reply, rules);
    // checkRow only proves that the id is valid; this ties the reply to the entry that was
    // requested.
    require(idOf(reply.value(u"id")) == id, kind);
    const QJsonValue answers = reply.value(u"answers");
    require(answers.isArray() && answers.toArray().size() <= 2000, kind);
    require(reply.value(u"documents").isArray(), kind);
    for (const QJsonValue &value : answers.toArray()) {
        require(value.isObject(), kind);
        const QJsonObject answer = value.toObject();
        require(answer.value(u"answer").isBool() && answer.value(u"photos").isArray(), kind);
        for (const QJsonValue &photo : answer.value(u"photos").toArray()) {
            require(photo.isObject(), kind);
            const std::optional<qint64> photoId = idOf(photo.toObject().value(u"id"));
            require(photoId.has_value(), kind);
            // The address must be exactly the one built from the photo's own id. For history 5 and
            // photo 9 of a completed checklist that is
            // /api/v1/prestart/online/history/5/photos/9/; another host, entry or missing slash is
            // refused.
            require(photo.toObject().value(u"url")
                        == QJsonValue(photoPrefix + QString::number(*photoId) + u'/'),
                    kind);
        }
    }
    const QJsonValue url = reply.value(u"signature_url");
    // A checklist may have no signature, given as null or a missing key; otherwise the address
    // must match in full.
    require(url.isNull() || url.isUndefined() || url == QJsonValue(signature), kind);
    return reply;
}

} // namespace

void checkFilters(int limit, const std::optional<QString> &cursor,
                  const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
{
    // No cursor asks for the first page, but an empty one is refused. Equal start and end are
    // refused too, since a range without its end would hold no row.
    if (limit < 1 || limit > 50 || (cursor && (cursor->isEmpty() || cursor->size() > 4096))
        || (start && end && *end <= *start))
        throw OnlinePrestartException(kInvalidFilters);
}

QJsonObject checkCompletedPage(const QJsonObject &reply, qint64 websiteUserId,
                               const std::optional<QDateTime> &start,
                               const std::optional<QDateTime> &end, int limit)
{
    return checkPage(reply, {Kind::completed, websiteUserId}, start, end, limit);
}

QJsonObject checkAssetPage(const QJsonObject &reply, qint64 assetId, qint64 websiteUserId,
                           int limit)
{
    // Asset pages take no time filter, so the range checks get no bounds.
    return checkPage(reply, {Kind::asset, websiteUserId, assetId}, std::nullopt, std::nullopt,
                     limit);
}

QJsonObject checkCompletedDetail(const QJsonObject &reply, qint64 websiteUserId, qint64 id)
{
    const QString base = QStringLiteral("/api/v1/prestart/online/history/") + QString::number(id);
    return checkDetail(reply, {Kind::completed, websiteUserId}, id,
                       base + QStringLiteral("/photos/"), base + QStringLiteral("/signature/"));
}

QJsonObject checkAssetDetail(const QJsonObject &reply, qint64 assetId, qint64 websiteUserId,
                             qint64 historyId)
{
    const QString base = QStringLiteral("/api/v1/prestart/online/assets/")
        + QString::number(assetId) + QStringLiteral("/history/") + QString::number(historyId);
    return checkDetail(reply, {Kind::asset, websiteUserId, assetId}, historyId,
                       base + QStringLiteral("/photos/"), base + QStringLiteral("/signature/"));
}

} // namespace prestart_history

namespace {

using namespace prestart_history;

// The same range as idOf(), for ids that come from the caller and not from JSON.
bool isId(qint64 value)
{
    return value >= 1 && value <= 2147483647LL;
}

// An empty function counts as current, so a client built without one is never stopped here.
void activeCompleted(const std::function<bool()> &isCurrent)
{
    if (isCurrent && !isCurrent())
        throw OnlinePrestartException(kCompletedChanged, std::nullopt,
                                      QStringLiteral("account_changed"));
}

void activeAsset(qint64 assetId, qint64 websiteUserId, const std::function<bool()> &isCurrent)
{
    // Ids are tested before the account, so a bad id is told as incomplete even when the account
    // has changed as well.
    if (!isId(assetId) || !isId(websiteUserId))
        throw OnlinePrestartException(kAssetIncomplete);
    if (isCurrent && !isCurrent())
        throw OnlinePrestartException(kAssetChanged, std::nullopt,
                                      QStringLiteral("account_changed"));
}

// Parameters are taken by value because the coroutine keeps them across its suspension. Only api
// is a plain pointer, and it must stay valid until the task ends. A throw in here, even before the
// request, reaches the caller when the task is awaited.
QCoro::Task<QJsonObject> completedList(const OnlinePrestartApi *api, qint64 websiteUserId,
                                       std::function<bool()> isCurrent,
                                       std::optional<QDateTime> start, std::optional<QDateTime> end,
                                       std::optional<QString> cursor, int limit)
{
    activeCompleted(isCurrent);
    checkFilters(limit, cursor, start, end);
    const QJsonObject reply = co_await api->completedHistory(start, end, cursor, limit);
    // The account may have changed while the request was under way; its reply is then dropped
    // before it is examined.
    activeCompleted(isCurrent);
    co_return checkCompletedPage(reply, websiteUserId, start, end, limit);
}

QCoro::Task<QJsonObject> completedDetail(const OnlinePrestartApi *api, qint64 websiteUserId,
                                         std::function<bool()> isCurrent, qint64 id)
{
    activeCompleted(isCurrent);
    // Refused before the request, so an id out of range never reaches the API.
    if (!isId(id))
        throw OnlinePrestartException(kCompletedIncomplete);
    const QJsonObject reply = co_await api->completedHistoryDetail(id);
    activeCompleted(isCurrent);
    co_return checkCompletedDetail(reply, websiteUserId, id);
}

QCoro::Task<QByteArray> completedMedia(const OnlinePrestartApi *api,
                                       std::function<bool()> isCurrent, QString path)
{
    activeCompleted(isCurrent);
    const QByteArray bytes = co_await api->completedHistoryMedia(path);
    // Bytes that arrive after a change of account are thrown away, not returned.
    activeCompleted(isCurrent);
    co_return bytes;
}

QCoro::Task<QJsonObject> assetList(const OnlinePrestartApi *api, qint64 assetId,
                                   qint64 websiteUserId, QJsonObject identity,
                                   std::function<bool()> isCurrent, int limit,
                                   std::optional<QString> cursor)
{
    activeAsset(assetId, websiteUserId, isCurrent);
    checkFilters(limit, cursor);
    const QJsonObject reply = co_await api->assetHistory(assetId, identity, cursor, limit);
    // Asked again after the wait for the account's sake; the ids are this coroutine's own copies
    // and cannot have changed.
    activeAsset(assetId, websiteUserId, isCurrent);
    co_return checkAssetPage(reply, assetId, websiteUserId, limit);
}

QCoro::Task<QJsonObject> assetDetail(const OnlinePrestartApi *api, qint64 assetId,
                                     qint64 websiteUserId, QJsonObject identity,
                                     std::function<bool()> isCurrent, qint64 historyId)
{
    activeAsset(assetId, websiteUserId, isCurrent);
    if (!isId(historyId))
        throw OnlinePrestartException(kAssetIncomplete);
    const QJsonObject reply = co_await api->assetHistoryDetail(assetId, historyId, identity);
    activeAsset(assetId, websiteUserId, isCurrent);
    co_return checkAssetDetail(reply, assetId, websiteUserId, historyId);
}

QCoro::Task<QByteArray> assetMedia(const OnlinePrestartApi *api, qint64 assetId,
                                   qint64 websiteUserId, QJsonObject identity,
                                   std::function<bool()> isCurrent, QString path)
{
    activeAsset(assetId, websiteUserId, isCurrent);
    const QByteArray bytes = co_await api->assetHistoryMedia(assetId, path, identity);
    activeAsset(assetId, websiteUserId, isCurrent);
    co_return bytes;
}

} // namespace

CompletedPrestartsApi::CompletedPrestartsApi(const OnlinePrestartApi &api, qint64 websiteUserId,
                                             std::function<bool()> isCurrent)
    : m_api(&api)
    , m_websiteUserId(websiteUserId)
    , m_isCurrent(std::move(isCurrent))
{ }

QCoro::Task<QJsonObject> CompletedPrestartsApi::list(std::optional<QDateTime> start,
                                                     std::optional<QDateTime> end,
                                                     std::optional<QString> cursor, int limit) const
{
    // The members are copied into the coroutine, so the task goes on correctly even if this client
    // is destroyed meanwhile.
    return completedList(m_api, m_websiteUserId, m_isCurrent, start, end, std::move(cursor), limit);
}

QCoro::Task<QJsonObject> CompletedPrestartsApi::detail(qint64 id) const
{
    return completedDetail(m_api, m_websiteUserId, m_isCurrent, id);
}

QCoro::Task<QByteArray> CompletedPrestartsApi::media(QString path) const
{
    return completedMedia(m_api, m_isCurrent, std::move(path));
}

AssetPrestartHistoryApi::AssetPrestartHistoryApi(const OnlinePrestartApi &api, qint64 assetId,
                                                 qint64 websiteUserId, QJsonObject identity,
                                                 std::function<bool()> isCurrent)
    : m_api(&api)
    , m_assetId(assetId)
    , m_websiteUserId(websiteUserId)
    , m_identity(std::move(identity))
    , m_isCurrent(std::move(isCurrent))
{ }

QCoro::Task<QJsonObject> AssetPrestartHistoryApi::list(int limit,
                                                       std::optional<QString> cursor) const
{
    // The identity is copied along with the ids, so a running request keeps the one it began with.
    return assetList(m_api, m_assetId, m_websiteUserId, m_identity, m_isCurrent, limit,
                     std::move(cursor));
}

QCoro::Task<QJsonObject> AssetPrestartHistoryApi::detail(qint64 historyId) const
{
    return assetDetail(m_api, m_assetId, m_websiteUserId, m_identity, m_isCurrent, historyId);
}

QCoro::Task<QByteArray> AssetPrestartHistoryApi::media(QString path) const
{
    return assetMedia(m_api, m_assetId, m_websiteUserId, m_identity, m_isCurrent, std::move(path));
}
