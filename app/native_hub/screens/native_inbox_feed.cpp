#include "app/native_hub/screens/native_inbox_feed.h"

#include "app/platform_data/live_map_exception.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString kNeedsUpdate = u"This feature needs the Corvessen server update."_s;
const QString kFilterNeedsUpdate
    = u"Client filtering needs a server update. Showing the available notification feed."_s;

QList<NativeInboxMutation> defaultActions()
{
    return {NativeInboxMutation::read, NativeInboxMutation::unread,
            NativeInboxMutation::acknowledge, NativeInboxMutation::snooze};
}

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
    QHash<QString, qsizetype> positions;
    for (qsizetype index = 0; index < items.size(); ++index)
        positions.insert(items.at(index).id, index);
    for (const NativeInboxItem &item : page) {
        const auto found = positions.constFind(item.id);
        if (found != positions.cend()) {
            items[*found] = item;
            continue;
        }
        positions.insert(item.id, items.size());
        items.append(item);
    }
    return items;
}

// What an update does to the item shown, before (or without) the reply's copy.
void applyLocally(NativeInboxItem &item, NativeInboxMutation mutation)
{
    switch (mutation) {
    case NativeInboxMutation::read:
        item.read = true;
        break;
    case NativeInboxMutation::unread:
        item.read = false;
        break;
    case NativeInboxMutation::acknowledge:
        item.acknowledged = true;
        item.read = true;
        break;
    case NativeInboxMutation::unacknowledge:
        item.acknowledged = false;
        break;
    case NativeInboxMutation::snooze:
        break;
    }
}

void detach(QCoro::Task<> task)
{
    [[maybe_unused]] QCoro::Task<> running = std::move(task);
}

} // namespace

NativeInboxFeed::NativeInboxFeed(NativeHubApi api, std::optional<QString> focusId, QObject *parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_focusId(std::move(focusId))
    , m_supportedActions(defaultActions())
{
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeDebounce);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        if (idle())
            detach(load(false));
        else
            m_reloadPending = true;
    });
}

NativeInboxFeed::~NativeInboxFeed() = default;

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
    if (m_unreadOnly == unreadOnly)
        return;
    m_unreadOnly = unreadOnly;
    detach(load(false));
}

void NativeInboxFeed::showAll()
{
    focus(std::nullopt);
}

void NativeInboxFeed::focus(std::optional<QString> itemId)
{
    m_focusId = std::move(itemId);
    m_unreadOnly = false;
    m_sectionCount.reset();
    m_pendingIds.clear();
    detach(load(false));
}

void NativeInboxFeed::update(const QString &itemId, NativeInboxMutation mutation)
{
    if (m_mutating || m_loading || !supports(mutation))
        return;
    detach(runUpdate(itemId, mutation));
}

void NativeInboxFeed::noteChange()
{
    m_changeTimer.start();
}

bool NativeInboxFeed::idle() const
{
    return m_pendingIds.isEmpty() && !m_mutating;
}

bool NativeInboxFeed::showsEmptyText() const
{
    if (m_loading || m_summaryLoading || m_loadError || !m_items.isEmpty())
        return false;
    return m_unreadOnly || m_focusId || (m_summary && m_summary->sectionCount() == 0);
}

std::optional<QString> NativeInboxFeed::requestClientId() const
{
    if (!m_clientFilterSupported)
        return std::nullopt;
    return u"all"_s;
}

void NativeInboxFeed::clearFeed()
{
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

void NativeInboxFeed::notifyCount()
{
    const std::optional<int> sections
        = m_summary ? std::optional<int>(m_summary->sectionCount()) : m_sectionCount;
    if (!onCount || (!sections && !m_summaryUnavailable))
        return;
    const int unread = m_unreadCount.value_or(m_summary ? m_summary->unreadAlertCount : 0);
    onCount(unread + sections.value_or(0));
}

void NativeInboxFeed::runPendingReload()
{
    if (!m_reloadPending || !idle())
        return;
    m_reloadPending = false;
    detach(load(false));
}

bool NativeInboxFeed::recoverClientFilter(const std::exception_ptr &error, int generation)
{
    if (generation != m_loadGeneration || !m_clientFilterSupported || statusOf(error) != 400)
        return false;
    // An older platform: no client parameter from now on.
    m_clientFilterSupported = false;
    m_focusId.reset();
    m_clientNotice = kFilterNeedsUpdate;
    clearFeed();
    detach(load(false));
    return true;
}

QCoro::Task<> NativeInboxFeed::probeClients()
{
    QPointer<NativeInboxFeed> self(this);
    const int generation = ++m_clientFilterGeneration;
    ++m_loadGeneration;
    m_clientFilterReady = false;
    m_clientFilterSupported = false;
    m_clientNotice.reset();
    m_loading = true;
    clearFeed();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        co_await m_api.notificationClients();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || generation != m_clientFilterGeneration)
        co_return;
    m_clientFilterSupported = !failure;
    if (failure) {
        const std::optional<int> status = statusOf(failure);
        m_clientNotice = status == 404 || status == 405
            ? kFilterNeedsUpdate
            : u"Client filtering could not load. Showing the available notification feed."_s;
    }
    m_clientFilterReady = true;
    co_await load(false);
}

QCoro::Task<> NativeInboxFeed::load(bool more)
{
    QPointer<NativeInboxFeed> self(this);
    if (!m_clientFilterReady)
        co_return;
    if (more
        && (m_loading || m_loadingMore || m_mutating || !m_pendingIds.isEmpty() || !m_nextBefore))
        co_return;
    const int generation = more ? m_loadGeneration : ++m_loadGeneration;
    NativeHubApi::InboxRequest request {.unreadOnly = m_unreadOnly, .clientId = requestClientId()};
    if (more) {
        m_loadingMore = true;
        request.before = m_nextBefore;
    } else {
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
        m_summaryUnavailable = status == 404 || status == 405;
        m_summaryError
            = errorText(failure, u"Additional notifications could not load. Try again."_s);
    }
    notifyCount();
    m_summaryLoading = false;
    Q_EMIT changed();
}

QCoro::Task<> NativeInboxFeed::runUpdate(QString itemId, NativeInboxMutation mutation)
{
    QPointer<NativeInboxFeed> self(this);
    const int generation = m_loadGeneration;
    m_mutating = true;
    m_updateError.reset();
    m_pendingIds.insert(itemId);
    Q_EMIT changed();
    const QStringList ids {itemId};
    const std::optional<QString> scope = requestClientId();
    std::optional<NativeInboxPage> after;
    std::exception_ptr failure;
    try {
        after = co_await m_api.updateInbox(ids, mutation, scope);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_mutating = false;
    m_pendingIds.remove(itemId);
    if (generation == m_loadGeneration && after) {
        // The reply is the inbox after the change: its copy of the item, and
        // the count, replace what is shown.
        m_unreadCount = after->unreadCount;
        m_supportedActions = after->supportedActions;
        for (NativeInboxItem &shown : m_items) {
            if (shown.id != itemId)
                continue;
            applyLocally(shown, mutation);
            for (const NativeInboxItem &item : after->items) {
                if (item.id == itemId)
                    shown = item;
            }
        }
        notifyCount();
    } else if (failure) {
        m_updateError = errorText(failure, u"The notification could not be updated. Try again."_s);
    }
    Q_EMIT changed();
    runPendingReload();
}
