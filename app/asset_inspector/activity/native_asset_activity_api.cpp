/*
 * Builds an asset's activity feed from three reads, the journal, the tracker history and the trip
 * summaries, and can later renew the trips alone. fetchActivity() pins the session, runs the reads
 * side by side, checks that the replies belong to this user, asset and window, and keeps a
 * snapshot once the feed is built. refreshActivityTrips() reuses that snapshot's journal and
 * history with a new trips read. Both end in withTrips(), which merges the sources. A source that
 * fails usually becomes a notice in the feed, whereas a session failure or a mismatched reply ends
 * the whole call.
 */
#include "app/asset_inspector/activity/native_asset_activity_api.h"

#include "app/asset_inspector/activity/asset_activity_merge.h"
#include "app/asset_inspector/activity/native_asset_activity_journal.h"
#include "app/asset_inspector/activity/native_asset_activity_session.h"
#include "app/history/records/asset_history.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "toolkit/foundation/json_integer.h"

#include <QDateTime>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

const QString kJournalPath = u"/map-view/native-asset-activity/"_s;
const QString kRange = u"Choose an activity range of up to 31 calendar days."_s;
const QString kUnverifiedAsset = u"This asset could not be verified."_s;
const QString kForeignJournal = u"Your account or asset changed. Reopen asset activity."_s;
const QString kForeignTrips
    = u"The trip summary did not match this asset and range. Please retry."_s;
const QString kNothingLoaded = u"Asset activity could not load. Please try again."_s;
const QString kNoSnapshot = u"Reopen asset activity to load its trips."_s;
const QString kSnapshotReplaced = u"Asset activity changed. Please refresh."_s;

// The placeholder is filled with the limit that the journal itself reports.
const QString kJournalTruncated
    = u"Only the latest %1 operational events are shown. Choose a shorter range to see every event."_s;
const QString kJournalUnsupported
    = u"Pre-starts, defects, work orders, service, driver ID and alerts need the asset activity server update."_s;
const QString kJournalFailed
    = u"Operational events could not load. Retry to include pre-starts, defects, work orders, service, driver ID and alerts."_s;
const QString kHistoryFailed
    = u"Tracker history could not load. Retry to include refuels, stops and calculated trips."_s;
const QString kTripsPending = u"Preparing trip summaries…"_s;
// withTrips() picks this text when there is no tracker history, and the preview text when there
// is.
const QString kTripsUnsupportedAlone = u"Detailed trip summaries are unavailable."_s;
const QString kTripsUnsupportedPreview
    = u"Calculated trip preview. Detailed summaries are unavailable."_s;
const QString kTripsFailed = u"Trip summaries could not load. Please refresh activity."_s;
const QString kTripsTruncated
    = u"Only part of the trip summary is shown. Choose a shorter range to review every trip."_s;

constexpr int kMaxCalendarDays = 31;

// The outcome of one read: its value, or what it raised.
template<typename T> struct ActivityRead
{
    // Stays empty when the read raised, so the error decides which notice the source gets.
    std::optional<T> value;
    std::exception_ptr error;
};

// Tells a server without the endpoint from a failed read: 404, 405 and 501 count, while a 500 or
// an error without a status code does not. The answer only selects the wording of a notice.
bool isUnsupported(const std::exception_ptr &error)
{
    if (!error)
        return false;
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    if (!failure || !failure->statusCode())
        return false;
    const int status = *failure->statusCode();
    return status == 404 || status == 405 || status == 501;
}

// A missing error is no failure, so the outcome of a successful read can be passed in unchecked.
bool isSessionFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    const std::optional<LiveMapException> failure = asLiveMapException(error);
    return failure && isAssetActivitySessionFailure(*failure);
}

// End and start as local calendar days: at most 31 of them, whatever the
// daylight-saving changes in between.
bool withinRange(const AssetHistoryWindow &window)
{
    if (window.end() <= window.start())
        return false;
    // Rounding down to milliseconds matters at the end of a day: 23:59:59.999999 becomes .999 and
    // stays on its date, where rounding to nearest would move it to the next.
    const auto localDay = [](HistoryInstant instant) {
        return QDateTime::fromMSecsSinceEpoch(
                   floor<milliseconds>(instant.time_since_epoch()).count())
            .date();
    };
    const QDate first = localDay(window.start());
    // The end is exclusive, so a window that ends at midnight does not count the new day. From 1
    // March 00:00 to 1 April 00:00 the last day is 31 March, 30 days after the first, and the
    // window passes; an end one microsecond later makes it 31 and is refused.
    const QDate last = localDay(window.end() - microseconds(1));
    return first.daysTo(last) < kMaxCalendarDays;
}

} // namespace

// What a successful fetch keeps for refreshTrips().
struct ActivitySnapshot
{
    LiveMapAsset asset;
    AssetHistoryWindow window;
    QString session;
    std::optional<NativeAssetActivityJournal> journal;
    std::optional<AssetHistory> history;
    QStringList notices;
};

// Shared between the API object and its running coroutines, each of which holds its own pointer,
// so the state outlives the object until the last of them ends.
struct NativeAssetActivityApi::State
{
    QPointer<LiveMapApi> api;
    std::function<bool()> isActive;
    // When set, fetchActivity() compares the journal with this user and skips the profile request.
    std::optional<QString> expectedWebsiteUserId;
    std::shared_ptr<const ActivitySnapshot> snapshot;
    bool gone = false;

    AssetActivitySessionGuard guard() const
    {
        // An unset isActive counts as inactive. The captured pointer stays valid because the
        // coroutine that uses the guard also holds the state.
        return AssetActivitySessionGuard(api, [this] { return !gone && isActive && isActive(); });
    }
};

namespace {

using State = NativeAssetActivityApi::State;

// Like the two reads below, it catches what is raised and returns it as a value. One failing
// source therefore does not cut short the wait for the others, and the caller weighs the outcomes
// together. Asset, window and context are taken by value because the coroutine keeps using them
// after its caller has moved on.
QCoro::Task<ActivityRead<QJsonObject>>
readJournal(LiveMapApi &api, LiveMapAsset asset, AssetHistoryWindow window, LiveMapContext context)
{
    ActivityRead<QJsonObject> read;
    try {
        LiveMapQuery query {{u"asset_id"_s, asset.id()}};
        query.append(window.queryParameters());
        // requireOwnJournal() refuses a journal that reports any other timezone.
        query.append({u"selected_timezone"_s, u"UTC"_s});
        query.append({u"limit"_s, u"100"_s});
        read.value = co_await api.getJson(kJournalPath, query, context);
    } catch (...) {
        read.error = std::current_exception();
    }
    co_return read;
}

QCoro::Task<ActivityRead<AssetHistory>>
readHistory(LiveMapApi &api, QString assetId, AssetHistoryWindow window, LiveMapContext context)
{
    ActivityRead<AssetHistory> read;
    try {
        read.value = co_await fetchHistoryRange(api, assetId, window, context);
    } catch (...) {
        read.error = std::current_exception();
    }
    co_return read;
}

QCoro::Task<ActivityRead<QJsonObject>> readTrips(LiveMapApi &api, QString assetId,
                                                 AssetHistoryWindow window, LiveMapContext context)
{
    ActivityRead<QJsonObject> read;
    try {
        // Asks for the trips section alone, the only one withTrips() reads.
        const QStringList sections {u"trips"_s};
        read.value
            = co_await fetchMapAnalysis(api, assetId, window, sections, std::nullopt, context);
    } catch (...) {
        read.error = std::current_exception();
    }
    co_return read;
}

// Compares the exact instants rather than their texts. A reply without a window object is refused
// in the same way as one for another range.
void requireSameWindow(const QJsonValue &value, const AssetHistoryWindow &window)
{
    if (!value.isObject())
        throw LiveMapException(kForeignTrips);
    const QJsonObject echoed = value.toObject();
    const HistoryInstant start = assetActivityTime(echoed.value(u"start"));
    const HistoryInstant end = assetActivityTime(echoed.value(u"end"));
    if (start != window.start() || end != window.end())
        throw LiveMapException(kForeignTrips);
}

// The reply may give the id as a number or as text: 42 and "42" both become "42" and can be
// compared with the asset's id.
QString assetIdText(const QJsonValue &value)
{
    // A fraction or a number beyond 64 bits names no asset.
    if (value.isDouble()) {
        const std::optional<qint64> id = jsoninteger::wholeNumber(value);
        return id ? QString::number(*id) : QString();
    }
    return value.toString();
}

// The feed of a snapshot with a read of the trip summaries.
NativeAssetActivityFeed withTrips(const ActivitySnapshot &snapshot,
                                  const ActivityRead<QJsonObject> &trips)
{
    NativeAssetActivityFeed feed;
    // Starting from a copy of the snapshot's notices keeps trip notices from piling up: a
    // "pending" notice from the first fetch is gone after a refresh that finds the trips ready.
    feed.notices = snapshot.notices;
    const QString &unsupported
        = snapshot.history ? kTripsUnsupportedPreview : kTripsUnsupportedAlone;
    std::optional<QJsonObject> section;
    if (trips.value) {
        const QJsonObject &reply = *trips.value;
        const QJsonValue assetId = reply.value(u"asset_id");
        // A mismatch here throws instead of adding a notice, because trips of another asset must
        // not be merged into this feed.
        if (reply.value(u"version") != QJsonValue(1) || (!assetId.isString() && !assetId.isDouble())
            || assetIdText(assetId) != snapshot.asset.id())
            throw LiveMapException(kForeignTrips);
        requireSameWindow(reply.value(u"window"), snapshot.window);
        if (reply.value(u"trips").isObject())
            section = reply.value(u"trips").toObject();
        // A missing section or state matches none of the known values and so ends as a failed
        // summary.
        const QJsonValue state = section ? section->value(u"state") : QJsonValue();
        if (state == QJsonValue(u"pending"_s))
            feed.notices.append(kTripsPending);
        else if (state == QJsonValue(u"unsupported"_s))
            feed.notices.append(unsupported);
        else if (state != QJsonValue(u"ready"_s))
            feed.notices.append(kTripsFailed);
        // Independent of the state, so this notice can follow one of those above.
        if (section && section->value(u"truncated") == QJsonValue(true))
            feed.notices.append(kTripsTruncated);
    } else {
        feed.notices.append(isUnsupported(trips.error) ? unsupported : kTripsFailed);
    }
    const QJsonValue state = section ? section->value(u"state") : QJsonValue();
    // Ready trips alone are enough for a feed, and so is a journal or a history. With neither of
    // those, even a pending summary leaves nothing to show.
    if (!snapshot.journal && !snapshot.history && state != QJsonValue(u"ready"_s))
        throw LiveMapException(kNothingLoaded);
    const QList<AssetActivityItem> journalItems
        = snapshot.journal ? snapshot.journal->items : QList<AssetActivityItem>();
    feed.items = mergeAssetActivity(snapshot.history, journalItems, section, snapshot.window);
    // Set for the pending state alone; a failed or unsupported summary leaves it false.
    feed.tripSummariesPending = state == QJsonValue(u"pending"_s);
    return feed;
}

// The client is compared only when the asset names one; user, asset, both ends of the window and
// the timezone must match in every case.
void requireOwnJournal(const NativeAssetActivityJournal &journal, const QString &websiteUserId,
                       const LiveMapAsset &asset, const AssetHistoryWindow &window)
{
    const std::optional<QString> clientId = asset.clientId();
    const bool same = journal.websiteUserId == websiteUserId && journal.assetId == asset.id()
        && (!clientId || journal.clientId == clientId) && journal.window.start() == window.start()
        && journal.window.end() == window.end() && journal.timezone == u"UTC"_s;
    if (!same)
        throw LiveMapException(kForeignJournal);
}

QCoro::Task<NativeAssetActivityFeed> fetchActivity(std::shared_ptr<State> state, LiveMapAsset asset,
                                                   AssetHistoryWindow window)
{
    // Dropped before anything can fail, so after an unsuccessful fetch refreshTrips() asks for a
    // new one instead of mixing in older data. The range and id checks come before the first
    // request.
    state->snapshot.reset();
    const AssetActivitySessionGuard guard = state->guard();
    guard.verifyActive();
    if (!withinRange(window))
        throw LiveMapException(kRange);
    if (!isAssetActivityId(asset.id()))
        throw LiveMapException(kUnverifiedAsset);
    const QString session = co_await guard.readSession();
    // Checked again because the caller may have become inactive while the session was read.
    guard.verifyActive();
    QString websiteUserId;
    if (state->expectedWebsiteUserId) {
        websiteUserId = *state->expectedWebsiteUserId;
    } else {
        const qint64 own = co_await fetchOwnProfileId(guard.api());
        websiteUserId = QString::number(own);
    }
    // The user id and the reads below must belong to the same session, so it is checked after the
    // profile request and once more after the reads.
    co_await guard.verifySession(session);

    LiveMapApi &api = guard.api();
    const LiveMapContext context = api.mapClientContext(asset.clientId());
    // QCoro tasks start running when they are created, so the three requests are under way before
    // the first is awaited. The wait is about that of the slowest, not the sum.
    QCoro::Task<ActivityRead<QJsonObject>> journalTask = readJournal(api, asset, window, context);
    QCoro::Task<ActivityRead<AssetHistory>> historyTask
        = readHistory(api, asset.id(), window, context);
    QCoro::Task<ActivityRead<QJsonObject>> tripsTask = readTrips(api, asset.id(), window, context);
    const ActivityRead<QJsonObject> journalRead = co_await std::move(journalTask);
    const ActivityRead<AssetHistory> historyRead = co_await std::move(historyTask);
    const ActivityRead<QJsonObject> tripsRead = co_await std::move(tripsTask);
    co_await guard.verifySession(session);

    // Must come before the notices are built, or a lost session would show as an ordinary load
    // failure.
    for (const std::exception_ptr &error :
         {journalRead.error, historyRead.error, tripsRead.error}) {
        if (isSessionFailure(error))
            std::rethrow_exception(error);
    }

    auto snapshot = std::make_shared<ActivitySnapshot>(
        ActivitySnapshot {asset, window, session, std::nullopt, historyRead.value, {}});
    if (journalRead.value) {
        snapshot->journal = NativeAssetActivityJournal::fromJson(*journalRead.value);
        // A journal of another user, asset or window ends the fetch, unlike a failed read, which
        // only leaves a notice.
        requireOwnJournal(*snapshot->journal, websiteUserId, asset, window);
        if (snapshot->journal->truncated)
            snapshot->notices.append(kJournalTruncated.arg(snapshot->journal->itemLimit));
    } else {
        snapshot->notices.append(isUnsupported(journalRead.error) ? kJournalUnsupported
                                                                  : kJournalFailed);
    }
    if (!snapshot->history)
        snapshot->notices.append(kHistoryFailed);
    // withTrips() may still throw, so the snapshot is stored only afterwards. Pending trips do not
    // throw while a journal or history is there, which leaves a snapshot for refreshTrips() to
    // work with.
    NativeAssetActivityFeed feed = withTrips(*snapshot, tripsRead);
    state->snapshot = std::move(snapshot);
    co_return feed;
}

QCoro::Task<NativeAssetActivityFeed> refreshActivityTrips(std::shared_ptr<State> state)
{
    // This local pointer keeps the snapshot alive during the waits below, even if a new fetch
    // clears the one in the state.
    const std::shared_ptr<const ActivitySnapshot> snapshot = state->snapshot;
    if (!snapshot)
        throw LiveMapException(kNoSnapshot);
    const AssetActivitySessionGuard guard = state->guard();
    co_await guard.verifySession(snapshot->session);
    LiveMapApi &api = guard.api();
    const LiveMapContext context = api.mapClientContext(snapshot->asset.clientId());
    const ActivityRead<QJsonObject> tripsRead
        = co_await readTrips(api, snapshot->asset.id(), snapshot->window, context);
    co_await guard.verifySession(snapshot->session);
    // Compares pointers, not contents: a fetch that started meanwhile has cleared or replaced the
    // snapshot, and its feed must not be overwritten with trips for the earlier one.
    if (state->snapshot != snapshot)
        throw LiveMapException(kSnapshotReplaced);
    if (isSessionFailure(tripsRead.error))
        std::rethrow_exception(tripsRead.error);
    // The snapshot itself is left as it was, so the trips can be refreshed repeatedly while they
    // are pending.
    NativeAssetActivityFeed feed = withTrips(*snapshot, tripsRead);
    co_return feed;
}

} // namespace

NativeAssetActivityApi::NativeAssetActivityApi(LiveMapApi &api, std::function<bool()> isActive,
                                               std::optional<QString> expectedWebsiteUserId)
    : m_state(std::make_shared<State>())
{
    m_state->api = &api;
    m_state->isActive = std::move(isActive);
    m_state->expectedWebsiteUserId = std::move(expectedWebsiteUserId);
}

NativeAssetActivityApi::~NativeAssetActivityApi()
{
    // Coroutines still running keep the state, and through this flag their guard's activity check
    // turns false from here on.
    m_state->gone = true;
}

QCoro::Task<NativeAssetActivityFeed> NativeAssetActivityApi::fetch(LiveMapAsset asset,
                                                                   AssetHistoryWindow window)
{
    // The coroutine receives its own pointer to the state and its own asset and window, so it does
    // not depend on this object while it waits.
    return fetchActivity(m_state, std::move(asset), window);
}

QCoro::Task<NativeAssetActivityFeed> NativeAssetActivityApi::refreshTrips()
{
    return refreshActivityTrips(m_state);
}
