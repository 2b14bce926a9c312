/*
 * Loads one alert's statistics and pages its event timeline, publishing state changes through
 * changed(). An accepted filter change stores its value and calls reload(); full loads and further
 * pages both run through the load() coroutine. m_generation ties them together: a full load or the
 * closing of the feed raises it, so an answer for an older report is dropped on arrival. Once the
 * active flag is no longer true the feed closes for good, and load() then returns at once.
 */
#include "app/native_hub/screens/native_statistics_feed.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/platform_data/live_map_exception.h"

#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kCouldNotLoad
    = u"Alert statistics could not load. Check your connection and try again."_s;

// An expired sign-in or a refused or missing alert ends the report.
bool endsReport(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        const int status = failure.statusCode().value_or(0);
        // These failures make load() clear the whole report, even when just a further page was
        // asked for. After other failures the pages already loaded stay.
        return failure.sessionExpired() || status == 403 || status == 404 || status == 405;
    } catch (...) {
        return false;
    }
}

} // namespace

NativeStatisticsFeed::NativeStatisticsFeed(Inputs inputs, QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{
    if (m_inputs.active)
        m_inputs.active->addListener(this, [this] { activeChanged(); });
}

NativeStatisticsFeed::~NativeStatisticsFeed() = default;

QString NativeStatisticsFeed::errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        const int status = failure.statusCode().value_or(0);
        // These two are tested before sessionExpired(), so a 404 gets this text whatever the state
        // of the sign-in.
        if (status == 404 || status == 405)
            return u"This alert may no longer be available, or this server needs a statistics "
                   "update."_s;
        if (failure.sessionExpired())
            return u"Your sign-in changed. Reopen Notifications."_s;
        if (status == 403)
            return u"These statistics are no longer available for this account or client."_s;
        if (status == 400)
            return u"This statistics range is unavailable. Choose at most 90 calendar days."_s;
        return kCouldNotLoad;
    } catch (...) {
        return kCouldNotLoad;
    }
}

bool NativeStatisticsFeed::isActive() const
{
    // The flag is held by a QPointer, so a missing or destroyed notifier counts as inactive.
    return m_inputs.active && m_inputs.active->value();
}

void NativeStatisticsFeed::start()
{
    // A flag that is already false gives no change to listen for, so the close is requested from
    // here.
    if (!isActive()) {
        activeChanged();
        return;
    }
    reload();
}

void NativeStatisticsFeed::reload()
{
    detach(load(false));
}

void NativeStatisticsFeed::loadMore()
{
    detach(load(true));
}

void NativeStatisticsFeed::setScope(const QString &scope)
{
    m_scope = scope;
    reload();
}

void NativeStatisticsFeed::setRange(const QString &range)
{
    m_range = range;
    // from() and to() hold the days of a custom range, so a preset drops them.
    m_from.reset();
    m_to.reset();
    reload();
}

std::optional<QString> NativeStatisticsFeed::setCustomRange(QDate from, QDate to)
{
    // daysTo() leaves out the first day: 2023-01-01 to 2023-03-31 gives 89, which is 90 calendar
    // days and passes, while an end of 2023-04-01 gives 90 and is refused. A refusal changes no
    // filter and starts no load.
    if (!from.isValid() || !to.isValid() || to < from || from.daysTo(to) >= 90)
        return u"Choose at most 90 calendar days."_s;
    m_range = u"custom"_s;
    m_from = from.toString(Qt::ISODate);
    m_to = to.toString(Qt::ISODate);
    reload();
    return std::nullopt;
}

void NativeStatisticsFeed::setClock(const QString &clock)
{
    m_clock = clock;
    reload();
}

void NativeStatisticsFeed::setRepeatGap(int minutes)
{
    m_repeatGapMinutes = minutes;
    reload();
}

QDate NativeStatisticsFeed::today() const
{
    const QDate platform = m_today ? QDate::fromString(*m_today, Qt::ISODate) : QDate();
    return platform.isValid() ? platform : QDate::currentDate();
}

bool NativeStatisticsFeed::showsEvent(const QString &eventId) const
{
    for (const NativeStatisticsTimelineItem &entry : m_timeline) {
        if (entry.item.id == eventId)
            return true;
    }
    return false;
}

NativeStatisticsQuery NativeStatisticsFeed::query(const std::optional<QString> &before) const
{
    NativeStatisticsQuery query {.scope = m_scope,
                                 .clientId = m_inputs.clientId,
                                 .range = m_range,
                                 .clock = m_clock,
                                 .timezone = m_timezone,
                                 .timelineBefore = before,
                                 .repeatGapMinutes = m_repeatGapMinutes,
                                 .timelineLimit = 20};
    if (m_range == u"custom"_s) {
        query.from = m_from;
        query.to = m_to;
    }
    // Every page of one report is pinned to the moment of its first.
    if (before && m_statistics)
        query.asOf = m_statistics->asOf();
    return query;
}

void NativeStatisticsFeed::activeChanged()
{
    if (isActive() || m_closed)
        return;
    // m_closed makes repeated flag changes request the close once, and the raised generation makes
    // a running load() drop its answer.
    m_closed = true;
    ++m_generation;
    // After the current frame: the inbox may be mid-change.
    QTimer::singleShot(0, this, [this] { Q_EMIT closeRequested(); });
}

QCoro::Task<> NativeStatisticsFeed::load(bool more)
{
    // The feed may be destroyed while the request is awaited, so after that point self is tested
    // before a member is touched.
    QPointer<NativeStatisticsFeed> self(this);
    if (!isActive() || m_closed)
        co_return;
    // A further page needs a cursor and no other load under way. A full load may start over a
    // running one and supersede it.
    if (more && (m_loading || m_loadingMore || !m_nextBefore))
        co_return;
    const int generation = more ? m_generation : ++m_generation;
    const std::optional<QString> cursor = more ? m_nextBefore : std::nullopt;
    const NativeStatisticsQuery request = query(cursor);
    if (more) {
        m_loadingMore = true;
        m_moreError.reset();
    } else {
        m_loading = true;
        m_loadingMore = false;
        m_moreError.reset();
        m_loadError.reset();
        m_statistics.reset();
        m_timeline.clear();
        m_nextBefore.reset();
        m_usedCursors.clear();
        m_timeLabels.clear();
    }
    Q_EMIT changed();
    std::optional<NativeNotificationStatistics> reply;
    std::exception_ptr failure;
    try {
        reply = co_await m_inputs.api.notificationStatistics(m_inputs.action, request);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer full load owns the state and the loading flags by now, so a superseded answer leaves
    // without touching them.
    if (!self || !isActive() || generation != m_generation)
        co_return;
    // Following a used cursor would page in circles. If cursor A led to B and the answer for B
    // names A again, A is in m_usedCursors and the answer becomes a failure instead of being
    // merged.
    if (reply && more && reply->nextBefore
        && (m_usedCursors.contains(*reply->nextBefore) || reply->nextBefore == cursor)) {
        failure = std::make_exception_ptr(
            LiveMapFormatException(u"Nonadvancing statistics timeline."_s));
        reply.reset();
    }
    if (reply) {
        if (more) {
            for (const NativeStatisticsTimelineItem &entry : reply->timeline) {
                const auto shown
                    = std::find_if(m_timeline.begin(), m_timeline.end(), [&entry](const auto &old) {
                          return old.item.id == entry.item.id;
                      });
                // An event already listed is replaced in place, so overlapping pages neither
                // repeat nor move it.
                if (shown != m_timeline.end())
                    *shown = entry;
                else
                    m_timeline.append(entry);
            }
        } else {
            m_timeline = reply->timeline;
            // The first timezone received is kept and sent with later queries, while today is
            // renewed by each full load.
            if (!m_timezone)
                m_timezone = reply->timezone();
            m_today = reply->today();
        }
        for (auto label = reply->timeLabels.cbegin(); label != reply->timeLabels.cend(); ++label)
            m_timeLabels.insert(label.key(), *label);
        if (cursor)
            m_usedCursors.insert(*cursor);
        m_nextBefore = reply->nextBefore;
        // The reply is moved last, after the fields read from it above.
        if (!more)
            m_statistics = std::move(reply);
    } else if (endsReport(failure)) {
        m_statistics.reset();
        m_timeline.clear();
        m_nextBefore.reset();
        m_timeLabels.clear();
        m_moreError.reset();
        m_loadError = errorText(failure);
    } else if (more) {
        // m_nextBefore still holds the failed cursor, so loadMore() can ask for the same page
        // again.
        m_moreError = errorText(failure);
    } else {
        m_loadError = errorText(failure);
    }
    m_loading = false;
    m_loadingMore = false;
    Q_EMIT changed();
}
