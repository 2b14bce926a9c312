/*
 * Keeps the state behind the inbox's alert feed and talks to the platform through coroutines. A
 * probe for the client list comes first and opens the way for load(), which fetches the first page
 * and the summary side by side and later pages on request. A new first page raises
 * m_loadGeneration, and a coroutine resuming under an older number leaves the newer feed's
 * contents alone. Single updates, lookups, selection and bulk runs hold one another off through
 * shared flags, while reloads asked for in the meantime wait in m_reloadPending. Views follow
 * along through changed() and selectionChanged().
 */
#include "app/native_hub/screens/native_inbox_feed.h"

#include "app/native_hub/screens/native_hub_theme.h"
#include "app/platform_data/live_map_exception.h"

#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kNeedsUpdate = u"This feature needs the Corvessen server update."_s;
const QString kFilterNeedsUpdate
    = u"Client filtering needs a server update. Showing the available notification feed."_s;
const QString kClientChanged = u"Access to that client changed. Showing All clients."_s;
const QString kUnacknowledgeNeedsUpdate = u"Unacknowledge needs a server update."_s;

QList<NativeInboxMutation> defaultActions()
{
    return {NativeInboxMutation::read, NativeInboxMutation::unread,
            NativeInboxMutation::acknowledge, NativeInboxMutation::snooze};
}

// Rethrows the stored exception to find its type. Both a foreign exception and a platform failure
// without a status give nullopt, which compares unequal to any number, so callers can test for a
// code directly.
std::optional<int> statusOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        return failure.statusCode();
    } catch (...) {
        return std::nullopt;
    }
}

// A later page may repeat an item: it keeps its first place and takes the
// newer copy.
QList<NativeInboxItem> merged(QList<NativeInboxItem> items, const QList<NativeInboxItem> &page)
{
    // Maps each id to its index so that a repeat is found without a scan. Items a, b merged with a
    // page b2, c, where b2 is a newer copy of b, give a, b2, c.
    QHash<QString, qsizetype> positions;
    for (qsizetype index = 0; index < items.size(); ++index)
        positions.insert(items.at(index).id, index);
    for (const NativeInboxItem &item : page) {
        const auto found = positions.constFind(item.id);
        if (found != positions.cend()) {
            items[*found] = item;
            continue;
        }
        // The size before the append is the index the new item gets, so the insert has to come
        // first. Recording it also catches an id that occurs twice within the page.
        positions.insert(item.id, items.size());
        items.append(item);
    }
    return items;
}

// The reply's copy of an item shown: the same alert of the same asset and
// client.
const NativeInboxItem *confirming(const NativeInboxPage &reply, const NativeInboxItem &shown)
{
    for (const NativeInboxItem &item : reply.items) {
        if (item.id == shown.id && item.assetId == shown.assetId && item.clientId == shown.clientId)
            return &item;
    }
    return nullptr;
}

// A reply that does not show the update done; told like any failure
// without a platform status.
std::exception_ptr unconfirmed(const char *what)
{
    return std::make_exception_ptr(std::runtime_error(what));
}

} // namespace

// The tally of one bulk run, kept in the coroutine of runBulk() and read by finishBulk().
// `submitted` counts the ids handed to a request, those of a failed chunk included, while
// `confirmed` holds those a reply showed in the wanted state.
struct NativeInboxFeed::BulkRun
{
    NativeInboxMutation mutation = NativeInboxMutation::acknowledge;
    int generation = 0;
    int loadGeneration = 0;
    int total = 0;
    int submitted = 0;
    QSet<QString> confirmed;
    // Unacknowledge refused by an older platform.
    bool unsupported = false;
    // The client scope was refused.
    bool forbidden = false;
};

NativeInboxFeed::NativeInboxFeed(NativeHubApi api, std::optional<QString> focusId, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_focusId(std::move(focusId))
    , m_supportedActions(defaultActions())
{
    // noteChange() restarts this timer, so a burst of changes ends in one reload, kChangeDebounce
    // after the last of them.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeDebounce);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        // A reload empties the ticks and pending ids, so it must not cut into a selection or an
        // update under way. The flag keeps the request until that work ends.
        if (idle())
            detach(load(false));
        else
            m_reloadPending = true;
    });
}

NativeInboxFeed::~NativeInboxFeed()
{
    invalidateStatistics();
}

// A 404 or 405 is read as a platform without the endpoint. Other platform failures speak for
// themselves, and any other exception yields the fallback, so the text given to unconfirmed() is
// not what the user sees.
QString NativeInboxFeed::errorText(const std::exception_ptr &error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &failure) {
        const int status = failure.statusCode().value_or(0);
        return status == 404 || status == 405 ? kNeedsUpdate : failure.message();
    } catch (...) {
        return fallback;
    }
}

void NativeInboxFeed::start()
{
    detach(probeClients());
}

void NativeInboxFeed::refresh()
{
    // A load now would raise the generation and the running update's reply would be dropped.
    // runUpdate() starts the held reload when it finishes. A bulk run needs no test here because
    // load() makes its own.
    if (m_mutating) {
        m_reloadPending = true;
        return;
    }
    detach(load(false));
}

void NativeInboxFeed::loadMore()
{
    detach(load(true));
}

void NativeInboxFeed::setUnreadOnly(bool unreadOnly)
{
    if (m_bulkRunning || m_unreadOnly == unreadOnly)
        return;
    m_unreadOnly = unreadOnly;
    detach(load(false));
}

void NativeInboxFeed::showAll()
{
    if (m_bulkRunning)
        return;
    // The focus id is what narrows a first page to one alert, so clearing it brings back the whole
    // feed.
    m_focusId.reset();
    detach(load(false));
}

// Points the feed at one alert, or at none for nullopt. The unread and client filters are dropped
// because either could hide the target, and targetApplied() goes out before the load so that
// listeners already find the new filters.
void NativeInboxFeed::focus(std::optional<QString> itemId)
{
    if (m_bulkRunning) {
        // An optional within an optional: the outer one says that a target is waiting, the inner
        // one may itself be empty, meaning no focus. finishBulk() applies it.
        m_deferredFocus = std::move(itemId);
        m_reloadPending = true;
        return;
    }
    m_focusId = std::move(itemId);
    invalidateStatistics();
    m_unreadOnly = false;
    m_client.reset();
    m_sectionCount.reset();
    m_pendingIds.clear();
    Q_EMIT targetApplied();
    detach(load(false));
}

void NativeInboxFeed::chooseClient(std::optional<NativeNotificationClient> client)
{
    if (m_bulkRunning || !m_clientFilterSupported)
        return;
    // The "all" entry is stored as no client, so m_client being set means a real restriction.
    // requestClientId() turns it back into "all" for the request.
    m_client = client && client->id != u"all"_s ? client : std::nullopt;
    m_focusId.reset();
    m_clientNotice.reset();
    clearFeed();
    detach(load(false));
}

void NativeInboxFeed::retryClientFilter()
{
    if (m_bulkRunning || m_clientFilterLoading)
        return;
    detach(probeClients());
}

void NativeInboxFeed::noteChange()
{
    m_changeTimer.start();
}

// The pointer leads into m_items and holds until that list changes. Code that awaits a reply must
// copy the item first, as runUpdate() and runLookup() do.
const NativeInboxItem *NativeInboxFeed::item(const QString &itemId) const
{
    for (const NativeInboxItem &shown : m_items) {
        if (shown.id == itemId)
            return &shown;
    }
    return nullptr;
}

// Whether a reload may start without disturbing the user's work. A load under way does not count,
// since a new first page simply supersedes it.
bool NativeInboxFeed::idle() const
{
    return m_pendingIds.isEmpty() && !m_selecting && !m_bulkRunning;
}

bool NativeInboxFeed::busy() const
{
    return m_mutating || !m_pendingIds.isEmpty() || m_bulkRunning || m_selecting || m_loadingMore
        || m_loading;
}

// Leaves m_selecting out on purpose of the test, because toggleSelection() asks it both on
// entering and on leaving the mode.
bool NativeInboxFeed::maySelect() const
{
    return !m_bulkRunning && !m_mutating && !m_loading && !m_loadingMore && m_pendingIds.isEmpty();
}

bool NativeInboxFeed::mayBulkUpdate(NativeInboxMutation mutation) const
{
    return !m_mutating && !m_bulkRunning && !m_loading && !m_loadingMore && m_pendingIds.isEmpty()
        && !m_selectedIds.isEmpty() && supports(mutation);
}

// Applies the unread filter locally, so that an updated card can leave the list without a reload.
// A snooze counts only while its end lies ahead: one until 10:00 hides the alert at 09:59 and no
// longer at 10:00.
bool NativeInboxFeed::visibleAfterUpdate(const NativeInboxItem &item) const
{
    if (!m_unreadOnly)
        return true;
    const bool snoozed = item.snoozedUntil && *item.snoozedUntil > QDateTime::currentDateTimeUtc();
    return !item.read && !item.acknowledged && !snoozed;
}

bool NativeInboxFeed::showsEmptyText() const
{
    if (m_loading || m_summaryLoading || m_loadError || !m_items.isEmpty())
        return false;
    // With no filter the feed counts as empty only once a summary has arrived and shows no
    // sections. An unread or focused view needs just its own empty list.
    return m_unreadOnly || m_focusId || (m_summary && m_summary->sectionCount() == 0);
}

// Three outcomes: nullopt where the platform has no client filter, "all" where no client is
// chosen, else the client's id.
std::optional<QString> NativeInboxFeed::requestClientId() const
{
    if (!m_clientFilterSupported)
        return std::nullopt;
    return m_client ? m_client->id : u"all"_s;
}

// Forgets what belongs to the previous scope, m_sectionCount included, which load() by itself
// keeps. m_loading stays as it is: probeClients() sets it just before calling this and relies on
// it staying set through the probe.
void NativeInboxFeed::clearFeed()
{
    invalidateStatistics();
    m_selectedIds.clear();
    m_selecting = false;
    m_supportedActions = defaultActions();
    m_items.clear();
    m_summary.reset();
    m_summaryError.reset();
    m_unreadCount.reset();
    m_sectionCount.reset();
    m_nextBefore.reset();
    m_loadError.reset();
    m_summaryUnavailable = false;
    m_summaryLoading = false;
    m_loadingMore = false;
    m_pendingIds.clear();
}

// Turns the notifier false but leaves it and m_statisticsOpen in place. The view holding it still
// has to call endStatistics(), and until then beginStatistics() refuses another.
void NativeInboxFeed::invalidateStatistics()
{
    if (m_statisticsValid)
        m_statisticsValid->setValue(false);
}

// Hands out a notifier that stays true while the alert's statistics still belong to the feed
// shown. Null means refused: the feed is occupied, statistics are already open, or the alert is
// gone or has no statistics action.
ValueNotifier<bool> *NativeInboxFeed::beginStatistics(const QString &itemId)
{
    const NativeInboxItem *shown = item(itemId);
    if (m_statisticsOpen || m_bulkRunning || m_mutating || m_selecting || m_loading || m_loadingMore
        || !m_pendingIds.isEmpty() || !shown || !shown->statsAction)
        return nullptr;
    m_statisticsValid = new ValueNotifier<bool>(true, this);
    m_statisticsOpen = true;
    return m_statisticsValid;
}

void NativeInboxFeed::endStatistics(ValueNotifier<bool> *active)
{
    if (m_statisticsValid == active)
        m_statisticsValid.clear();
    m_statisticsOpen = false;
    // Deletion waits for the event loop, so code still running with the notifier can finish.
    if (active)
        active->deleteLater();
}

void NativeInboxFeed::notifyCount()
{
    // load() resets m_summary but not m_sectionCount, so a page that arrives before its summary
    // can still be counted with the last known sections.
    const std::optional<int> sections
        = m_summary ? std::optional<int>(m_summary->sectionCount()) : m_sectionCount;
    // A chosen client's numbers would not be the total, so they are not reported. Without a
    // section count the report waits, unless the platform turned out to have no summary.
    if (!onCount || m_client || (!sections && !m_summaryUnavailable))
        return;
    // The page's count goes first, with the summary's standing in until a page arrives. Three
    // unread alerts and two sections report 5; with no summary available the same alerts report 3.
    const int unread = m_unreadCount.value_or(m_summary ? m_summary->unreadAlertCount : 0);
    onCount(unread + sections.value_or(0));
}

void NativeInboxFeed::runPendingReload()
{
    // When the feed is not idle the flag stays set, leaving the reload to whichever step ends the
    // work.
    if (!m_reloadPending || !idle())
        return;
    m_reloadPending = false;
    detach(load(false));
}

// Handles a failure caused by the client scope. True means that the scope was dropped and a new
// load begun, so the caller's generation is out of date and it should show no error of its own.
bool NativeInboxFeed::recoverClientFilter(const std::exception_ptr &error, int generation)
{
    if (generation != m_loadGeneration || !m_clientFilterSupported)
        return false;
    const std::optional<int> status = statusOf(error);
    // Needs a chosen client. The retry runs without one, so a second 403 falls through and is
    // shown as an ordinary error instead of looping.
    if (status == 403 && m_client) {
        m_clientNotice = kClientChanged;
    } else if (status == 400) {
        // An older platform: no client parameter from now on.
        m_clientFilterSupported = false;
        m_clientNotice = kFilterNeedsUpdate;
    } else {
        return false;
    }
    // The state is reset before the load because load() reads the scope and focus when it builds
    // its request.
    m_client.reset();
    m_clientsPage.reset();
    m_focusId.reset();
    clearFeed();
    detach(load(false));
    return true;
}

QCoro::Task<> NativeInboxFeed::probeClients()
{
    QPointer<NativeInboxFeed> self(this);
    if (m_bulkRunning)
        co_return;
    // Two counters move: the first outdates an earlier probe, the second any page or summary still
    // on its way for the old scope.
    const int generation = ++m_clientFilterGeneration;
    ++m_loadGeneration;
    // load() returns at once while this is false, so no page is requested before it is known
    // whether requests may name a client.
    m_clientFilterReady = false;
    m_clientFilterLoading = true;
    m_clientFilterSupported = false;
    m_client.reset();
    m_clientsPage.reset();
    m_clientNotice.reset();
    m_loading = true;
    clearFeed();
    Q_EMIT changed();
    std::optional<NativeNotificationClientsPage> page;
    std::exception_ptr failure;
    try {
        page = co_await m_api.notificationClients();
    } catch (...) {
        failure = std::current_exception();
    }
    // The feed may have been destroyed during the wait, so `self` is tested before any member is
    // read.
    if (!self || generation != m_clientFilterGeneration)
        co_return;
    m_clientFilterSupported = page.has_value();
    m_clientsPage = std::move(page);
    if (failure) {
        const std::optional<int> status = statusOf(failure);
        m_clientNotice = status == 404 || status == 405
            ? kFilterNeedsUpdate
            : u"Client filtering could not load. Showing the available notification feed."_s;
    }
    m_clientFilterReady = true;
    m_clientFilterLoading = false;
    // Runs after a failed probe too; requestClientId() then gives nullopt and the feed loads
    // unfiltered.
    co_await load(false);
}

// Fetches a first page, or with `more` the one after m_nextBefore. A first page starts from an
// empty list and ends selection mode; a later page is refused while anything else is loading or
// updating, or when no further page is known.
QCoro::Task<> NativeInboxFeed::load(bool more)
{
    QPointer<NativeInboxFeed> self(this);
    if (m_bulkRunning) {
        m_reloadPending = true;
        co_return;
    }
    if (!m_clientFilterReady)
        co_return;
    if (more
        && (m_loading || m_loadingMore || m_mutating || !m_pendingIds.isEmpty() || !m_nextBefore))
        co_return;
    // A later page shares the number of the feed it extends, so a first page started meanwhile
    // outdates it.
    const int generation = more ? m_loadGeneration : ++m_loadGeneration;
    NativeHubApi::InboxRequest request {.unreadOnly = m_unreadOnly, .clientId = requestClientId()};
    if (more) {
        m_loadingMore = true;
        request.before = m_nextBefore;
    } else {
        m_selectedIds.clear();
        m_selecting = false;
        m_loading = true;
        m_pendingIds.clear();
        m_loadError.reset();
        m_items.clear();
        m_summary.reset();
        m_summaryError.reset();
        m_unreadCount.reset();
        m_nextBefore.reset();
        m_summaryUnavailable = false;
        request.id = m_focusId;
        // The task runs up to its first wait before control returns here, so m_summaryLoading is
        // already set when changed() goes out below.
        detach(loadSummary(generation));
    }
    Q_EMIT changed();
    std::optional<NativeInboxPage> page;
    std::exception_ptr failure;
    try {
        page = co_await m_api.inbox(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load leaves the loading flags alone. They now belong to the newer load, which
    // clears both on finishing, even an m_loadingMore left by the page it overtook.
    if (!self || generation != m_loadGeneration)
        co_return;
    if (page) {
        m_unreadCount = page->unreadCount;
        m_supportedActions = page->supportedActions;
        m_items = more ? merged(m_items, page->items) : page->items;
        m_nextBefore = page->nextBefore;
        notifyCount();
    } else if (recoverClientFilter(failure, generation)) {
        co_return;
    } else {
        m_loadError = errorText(failure, u"Notifications could not load. Try again."_s);
    }
    m_loading = false;
    m_loadingMore = false;
    Q_EMIT changed();
}

QCoro::Task<> NativeInboxFeed::loadSummary(int generation)
{
    QPointer<NativeInboxFeed> self(this);
    m_summaryLoading = true;
    m_summaryError.reset();
    std::optional<NativeNotificationSummary> summary;
    std::exception_ptr failure;
    try {
        summary = co_await m_api.notificationSummary(requestClientId());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    if (summary) {
        m_sectionCount = summary->sectionCount();
        m_summary = std::move(summary);
    } else if (recoverClientFilter(failure, generation)) {
        co_return;
    } else {
        const std::optional<int> status = statusOf(failure);
        // Marks the summary as missing from the platform, which lets notifyCount() report alerts
        // alone. After any other error it goes on using the last known section count, if there is
        // one.
        m_summaryUnavailable = status == 404 || status == 405;
        m_summaryError
            = errorText(failure, u"Additional notifications could not load. Try again."_s);
    }
    notifyCount();
    m_summaryLoading = false;
    Q_EMIT changed();
}

// Starts a single update if the feed is free. The checks are also preconditions of runUpdate(),
// which dereferences the item without testing it. A refusal still calls `done`, with nullopt, so
// the caller is not left waiting.
void NativeInboxFeed::update(const QString &itemId, NativeInboxMutation mutation,
                             std::function<void(std::optional<NativeInboxItem>)> done)
{
    if (m_mutating || m_bulkRunning || m_selecting || m_loading || m_loadingMore
        || !m_pendingIds.isEmpty() || !supports(mutation) || !item(itemId)) {
        if (done)
            done(std::nullopt);
        return;
    }
    detach(runUpdate(itemId, mutation, std::move(done)));
}

// Takes its arguments by value because the coroutine outlives the call that started it.
QCoro::Task<> NativeInboxFeed::runUpdate(QString itemId, NativeInboxMutation mutation,
                                         std::function<void(std::optional<NativeInboxItem>)> done)
{
    QPointer<NativeInboxFeed> self(this);
    const int generation = m_loadGeneration;
    const int mutationGeneration = ++m_mutationGeneration;
    // A copy, since m_items can be replaced during the wait and the reply is compared with the
    // alert as it was shown.
    const NativeInboxItem shown = *item(itemId);
    const std::optional<QString> scope = requestClientId();
    std::optional<QDateTime> snoozedUntil;
    if (mutation == NativeInboxMutation::snooze)
        snoozedUntil = QDateTime::currentDateTimeUtc().addSecs(
            std::chrono::duration_cast<std::chrono::seconds>(kSnooze).count());
    m_mutating = true;
    m_pendingIds.insert(itemId);
    Q_EMIT changed();
    const QStringList ids {itemId};
    std::optional<NativeInboxPage> reply;
    std::exception_ptr failure;
    try {
        reply = co_await m_api.updateInbox(ids, mutation, scope, snoozedUntil);
    } catch (...) {
        failure = std::current_exception();
    }
    // The generation is not tested here: even when the feed has moved on, the flags below must be
    // released and `done` called.
    if (!self)
        co_return;
    std::optional<NativeInboxItem> result;
    if (reply && generation == m_loadGeneration) {
        m_unreadCount = reply->unreadCount;
        m_supportedActions = reply->supportedActions;
        notifyCount();
        const NativeInboxItem *entry = confirming(*reply, shown);
        const bool acknowledging = mutation == NativeInboxMutation::acknowledge;
        const bool flagged = mutation == NativeInboxMutation::unacknowledge || acknowledging;
        // Acknowledging and its reverse must be proved by the reply: the alert has to be in it,
        // with the flag as asked. For read, unread and snooze a missing alert is accepted, and its
        // card is then removed below.
        if (flagged && !entry)
            failure = unconfirmed("This notification update could not be confirmed.");
        else if (flagged && entry->acknowledged != acknowledging)
            failure = unconfirmed("This acknowledgement update could not be confirmed.");
        else if (entry)
            result = *entry;
        if (!failure) {
            // The reply is the platform's word on the item: it replaces
            // the card, or removes it where it no longer belongs.
            for (qsizetype index = 0; index < m_items.size(); ++index) {
                if (m_items.at(index).id != itemId)
                    continue;
                if (result && visibleAfterUpdate(*result))
                    m_items[index] = *result;
                else
                    m_items.removeAt(index);
                break;
            }
        }
    }
    if (failure && generation == m_loadGeneration) {
        std::optional<QString> message;
        // Tested before recoverClientFilter(), which would take the same 400 for a platform
        // without client filtering and throw away the scope.
        if (mutation == NativeInboxMutation::unacknowledge && statusOf(failure) == 400) {
            m_supportedActions.removeAll(NativeInboxMutation::unacknowledge);
            message = kUnacknowledgeNeedsUpdate;
        } else if (!recoverClientFilter(failure, generation)) {
            message = errorText(failure, u"This notification could not be updated."_s);
        }
        if (message)
            Q_EMIT notice(*message);
    }
    // Only the latest update may release the flags, so one that was overtaken cannot free the feed
    // early.
    if (mutationGeneration == m_mutationGeneration) {
        m_mutating = false;
        m_pendingIds.remove(itemId);
        Q_EMIT changed();
        // A feed loaded while the request ran may show the alert as it was before the update, so
        // it is fetched again.
        if (generation != m_loadGeneration || (m_reloadPending && !m_bulkRunning && !m_selecting)) {
            m_reloadPending = false;
            detach(load(false));
        }
    }
    // nullopt does not have to mean failure: it is also passed when the reply lacks the alert or
    // the feed was reloaded during the wait.
    if (done)
        done(failure ? std::nullopt : result);
}

void NativeInboxFeed::editNotification(const QString &itemId,
                                       std::function<void(NativeHubAction)> open)
{
    const NativeInboxItem *shown = item(itemId);
    if (m_mutating || m_bulkRunning || m_selecting || !m_pendingIds.isEmpty() || !shown
        || !shown->editAction)
        return;
    detach(runLookup(itemId, std::move(open)));
}

// Fetches the alert afresh and opens the editor with the action from the reply, since the one on
// the card may have lapsed.
QCoro::Task<> NativeInboxFeed::runLookup(QString itemId, std::function<void(NativeHubAction)> open)
{
    QPointer<NativeInboxFeed> self(this);
    const int generation = m_loadGeneration;
    const NativeInboxItem shown = *item(itemId);
    // Makes idle() false, so a change noted meanwhile waits for runPendingReload() below.
    m_pendingIds.insert(itemId);
    Q_EMIT changed();
    const NativeHubApi::InboxRequest request {
        .limit = 1, .id = itemId, .clientId = requestClientId()};
    std::optional<NativeInboxPage> reply;
    std::exception_ptr failure;
    try {
        reply = co_await m_api.inbox(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    std::optional<NativeHubAction> edit;
    if (reply) {
        const NativeInboxItem *fresh = confirming(*reply, shown);
        if (fresh && fresh->editAction)
            edit = fresh->editAction;
        else
            Q_EMIT notice(u"Editing this notification is no longer available. Refresh "
                          "notifications and try again."_s);
    } else if (!recoverClientFilter(failure, generation)) {
        Q_EMIT notice(errorText(failure, u"The notification editor could not open. Try again."_s));
    }
    // Tested a second time because recoverClientFilter() may just have begun a new load, which has
    // already cleared the pending ids.
    if (generation != m_loadGeneration)
        co_return;
    m_pendingIds.remove(itemId);
    Q_EMIT changed();
    // The reload may empty m_items, which does no harm to `edit`, a copy of the action.
    runPendingReload();
    if (edit && open)
        open(*edit);
}

void NativeInboxFeed::toggleSelection()
{
    if (!maySelect())
        return;
    m_selecting = !m_selecting;
    m_selectedIds.clear();
    Q_EMIT changed();
    // Changes noted during selection were held back, and leaving the mode is the moment to fetch
    // them.
    if (!m_selecting)
        runPendingReload();
}

void NativeInboxFeed::setSelected(const QString &itemId, bool selected)
{
    if (!m_selecting || m_bulkRunning || m_mutating || !item(itemId))
        return;
    if (selected)
        m_selectedIds.insert(itemId);
    else
        m_selectedIds.remove(itemId);
    // A change of ticks has its own signal, so listeners need not treat it as a change of the
    // whole feed.
    Q_EMIT selectionChanged();
}

void NativeInboxFeed::selectAllLoaded()
{
    if (!m_selecting || m_bulkRunning)
        return;
    for (const NativeInboxItem &shown : m_items)
        m_selectedIds.insert(shown.id);
    Q_EMIT selectionChanged();
}

void NativeInboxFeed::clearSelection()
{
    if (!m_selecting || m_bulkRunning)
        return;
    m_selectedIds.clear();
    Q_EMIT selectionChanged();
}

void NativeInboxFeed::bulkUpdate(NativeInboxMutation mutation)
{
    // Bulk runs are limited to these two mutations, whose outcome can be read from each alert's
    // acknowledged flag.
    const bool flagging = mutation == NativeInboxMutation::acknowledge
        || mutation == NativeInboxMutation::unacknowledge;
    if (!flagging || !mayBulkUpdate(mutation))
        return;
    detach(runBulk(mutation));
}

// Sends the ticked alerts in chunks, one after the other, and takes each reply into the list
// before the next goes out.
QCoro::Task<> NativeInboxFeed::runBulk(NativeInboxMutation mutation)
{
    QPointer<NativeInboxFeed> self(this);
    QStringList ids;
    // Walking the list instead of the set sends the ids in the order shown and leaves out ticks
    // whose alert is no longer loaded.
    for (const NativeInboxItem &shown : m_items) {
        if (m_selectedIds.contains(shown.id))
            ids.append(shown.id);
    }
    if (ids.isEmpty())
        co_return;
    BulkRun run {.mutation = mutation,
                 .generation = ++m_bulkGeneration,
                 .loadGeneration = m_loadGeneration,
                 .total = int(ids.size())};
    const std::optional<QString> scope = requestClientId();
    const bool acknowledging = mutation == NativeInboxMutation::acknowledge;
    m_bulkRunning = true;
    m_bulkTotal = run.total;
    m_bulkDone = 0;
    m_bulkStatus.reset();
    Q_EMIT changed();
    // Holds references to locals of this coroutine, which live as long as it does. `self` comes
    // first so that nothing is read from a destroyed feed.
    const auto current = [&self, &run] {
        return self && run.generation == self->m_bulkGeneration
            && run.loadGeneration == self->m_loadGeneration;
    };
    for (qsizetype offset = 0; offset < ids.size(); offset += kBulkChunk) {
        // Whoever moved the feed on also reset the bulk state.
        if (!current())
            co_return;
        // mid() stops at the end of the list, so the last chunk may be shorter: with chunks of 50,
        // 120 ids would go as 50, 50 and 20.
        const QStringList chunk = ids.mid(offset, kBulkChunk);
        // Counted before the reply, so a failing chunk is told as unconfirmed and not as never
        // sent; the platform may have carried it out.
        run.submitted += int(chunk.size());
        std::optional<NativeInboxPage> reply;
        std::exception_ptr failure;
        try {
            reply = co_await m_api.updateInbox(chunk, mutation, scope);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            const std::optional<int> status = statusOf(failure);
            run.unsupported = mutation == NativeInboxMutation::unacknowledge && status == 400;
            run.forbidden = status == 403;
            // The failure branch comes ahead of the general test for a superseded run, so it needs
            // its own before touching a member.
            if (run.unsupported && current())
                m_supportedActions.removeAll(NativeInboxMutation::unacknowledge);
            break;
        }
        if (!current())
            co_return;
        const QSet<QString> sent(chunk.cbegin(), chunk.cend());
        QList<NativeInboxItem> kept;
        kept.reserve(m_items.size());
        // Rebuilds the list with the reply's copies of the alerts just sent and leaves the others
        // as shown. In the unread view, alerts now acknowledged drop out here, yet they have
        // already been counted as confirmed.
        for (const NativeInboxItem &shown : std::as_const(m_items)) {
            const NativeInboxItem *entry
                = sent.contains(shown.id) ? confirming(*reply, shown) : nullptr;
            if (entry && entry->acknowledged == acknowledging)
                run.confirmed.insert(shown.id);
            const NativeInboxItem &now = entry ? *entry : shown;
            if (visibleAfterUpdate(now))
                kept.append(now);
        }
        m_items = std::move(kept);
        m_supportedActions = reply->supportedActions;
        m_unreadCount = reply->unreadCount;
        m_bulkDone = run.submitted;
        Q_EMIT changed();
        notifyCount();
        // The reply may withdraw the action. The remaining ids then go unsent and appear as such
        // in the status.
        if (!supports(mutation))
            break;
    }
    if (current())
        finishBulk(run);
}

void NativeInboxFeed::finishBulk(const BulkRun &run)
{
    const int confirmed = int(run.confirmed.size());
    // Confirmed alerts lose their tick, while the rest keep theirs so the user can try them again.
    for (const QString &id : run.confirmed)
        m_selectedIds.remove(id);
    QString status;
    if (confirmed == run.total) {
        status = (run.mutation == NativeInboxMutation::acknowledge ? u"Acknowledged "_s
                                                                   : u"Unacknowledged "_s)
            + QString::number(confirmed) + u" selected notifications."_s;
    } else {
        // With 120 ticked, a first chunk of 50 confirmed and a second of 50 failing, this reads:
        // confirmed 50 of 120, 100 - 50 = 50 could not be confirmed, 120 - 100 = 20 were not
        // submitted.
        status = u"Confirmed %1 of %2 selected notifications. %3 could not be confirmed; %4 were "
                 "not submitted. Refresh to check their current state."_s.arg(confirmed)
                     .arg(run.total)
                     .arg(run.submitted - confirmed)
                     .arg(run.total - run.submitted);
    }
    if (run.unsupported)
        status += u" Unacknowledge requires a server that supports this action."_s;
    m_bulkStatus = status;
    // Must be cleared before the load at the end, which would otherwise only set m_reloadPending
    // again and return.
    m_bulkRunning = false;
    // Both requests are taken and emptied in one step, so they are carried out once and do not
    // leak into the next run.
    const std::optional<std::optional<QString>> deferred = std::exchange(m_deferredFocus, {});
    bool reload = std::exchange(m_reloadPending, false);
    // runBulk() does not call recoverClientFilter(), so a refused client scope is dropped here.
    // clearFeed() leaves m_bulkStatus alone, and the user still learns how far the run got.
    if (run.forbidden && m_client) {
        m_client.reset();
        m_clientsPage.reset();
        m_focusId.reset();
        m_clientNotice = kClientChanged;
        clearFeed();
        reload = true;
    }
    // Comes after the scope reset, which clears m_focusId, so that the waiting target wins.
    // focus() set m_reloadPending along with it, so the load below follows.
    if (deferred) {
        m_focusId = *deferred;
        invalidateStatistics();
        m_unreadOnly = false;
        m_client.reset();
        m_sectionCount.reset();
        m_pendingIds.clear();
        Q_EMIT targetApplied();
    }
    Q_EMIT changed();
    if (reload)
        detach(load(false));
}
