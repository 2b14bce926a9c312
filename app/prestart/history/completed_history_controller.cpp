/*
 * Joins completed pre-starts saved on the device with pages fetched from the server into one list
 * for a chosen period. refresh() starts both reads under a new generation; each reports through
 * changed() on its own, so one can fail while the other shows rows. Server replies end in
 * acceptPage or failPage. m_signInRequired links the two sides: failPage sets it and empties both
 * lists, and saved rows stay hidden until a page is accepted again.
 */
#include "app/prestart/history/completed_history_controller.h"

#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "toolkit/foundation/background_task.h"

#include <QJsonArray>

namespace {

struct InvalidCompletedHistory : std::runtime_error
{
    InvalidCompletedHistory()
        : std::runtime_error("Invalid completed history response.")
    { }
};

// Thrown when a reply belongs to another account than expected. failPage recognises it by type and
// treats it as a need to sign in.
struct AccountChanged : std::runtime_error
{
    AccountChanged()
        : std::runtime_error("The signed-in account changed.")
    { }
};

} // namespace

CompletedHistoryController::CompletedHistoryController(CompletedHistoryInputs inputs,
                                                       QObject *parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{
    // Only sets the range; loading begins with choose() or refresh().
    m_range = rangeOfPeriod(m_period, today());
}

CompletedHistoryController::~CompletedHistoryController() = default;

QDate CompletedHistoryController::today() const
{
    return m_inputs.today ? m_inputs.today() : QDate::currentDate();
}

void CompletedHistoryController::choose(HistoryPeriod period,
                                        std::optional<HistoryRange> customRange)
{
    m_period = period;
    // customRange counts only for the custom period and is ignored for the others.
    m_range = period == HistoryPeriod::custom ? customRange : rangeOfPeriod(period, today());
    refresh();
}

// Server rows are emptied at once, but saved rows stay listed until the new read replaces them.
void CompletedHistoryController::refresh()
{
    const int generation = ++m_generation;
    m_serverRows.clear();
    m_nextCursor.reset();
    m_seenCursors.clear();
    m_serverLoading = true;
    m_localLoading = true;
    m_loadingMore = false;
    m_serverMessage.reset();
    Q_EMIT changed();
    loadLocal(this, generation);
    fetchPage(this, generation, std::nullopt);
}

void CompletedHistoryController::loadMore()
{
    if (!m_nextCursor || m_serverLoading || m_loadingMore)
        return;
    m_loadingMore = true;
    m_serverMessage.reset();
    Q_EMIT changed();
    // Uses the current generation, so the page is added to the present rows, and a refresh() in
    // the meantime discards it.
    fetchPage(this, m_generation, m_nextCursor);
}

void CompletedHistoryController::retry()
{
    // After a failed further page the cursor is still there and the same page is asked for again.
    // An expired page or a failed first load leaves none, so everything starts over.
    if (m_nextCursor)
        loadMore();
    else
        refresh();
}

QCoro::Task<> CompletedHistoryController::loadLocal(QPointer<CompletedHistoryController> self,
                                                    int generation)
{
    const SubmissionFilter filter = self->m_inputs.historyFilter;
    QList<QueuedSubmission> all;
    try {
        // Without a filter nothing is read, and the saved list ends up empty without an error.
        if (filter) {
            const QString path = self->m_inputs.queue->databasePath();
            // The worker gets just the database path, so it does not touch the queue object from
            // another thread.
            QCoro::Task<QList<QueuedSubmission>> reading = runInBackground(
                backgroundWorkers(), [path] { return OutboundQueue::completedSummaries(path); });
            all = co_await std::move(reading);
        }
    } catch (const std::exception &) {
        if (self)
            self->localFailed(generation);
        co_return;
    }
    if (!self || generation != self->m_generation || self->m_signInRequired)
        co_return;
    QList<QueuedSubmission> shown;
    QList<qint64> assetIds;
    for (const QueuedSubmission &row : std::as_const(all)) {
        if (!filter(row))
            continue;
        shown.append(row);
        assetIds.append(row.assetId);
    }
    QHash<qint64, CachedAsset> assets;
    try {
        // Rows and assets are stored only after this lookup succeeds, so they are replaced
        // together or not at all.
        assets = self->m_inputs.cache->assetsById(assetIds);
    } catch (const std::exception &) {
        self->localFailed(generation);
        co_return;
    }
    self->m_local = shown;
    self->m_assets = assets;
    self->m_localLoading = false;
    self->m_localMessage.reset();
    Q_EMIT self->changed();
}

void CompletedHistoryController::localFailed(int generation)
{
    // Tests the generation itself because the first catch in loadLocal calls it before any such
    // test.
    if (generation != m_generation || m_signInRequired)
        return;
    m_localLoading = false;
    m_localMessage = QStringLiteral("Could not read saved pre-starts on this device.");
    Q_EMIT changed();
}

QCoro::Task<> CompletedHistoryController::fetchPage(QPointer<CompletedHistoryController> self,
                                                    int generation, std::optional<QString> cursor)
{
    CompletedPageQuery query = pageQueryFor(self->m_range);
    query.cursor = cursor;
    query.limit = 25;
    const CompletedPageLoader loader = self->m_inputs.loadHistory;
    QJsonObject reply;
    std::exception_ptr failure;
    try {
        // Thrown inside the try so that a missing loader takes the same path as a failed request.
        if (!loader)
            throw InvalidCompletedHistory();
        reply = co_await loader(query);
    } catch (...) {
        // Kept for later so that the stale test below covers failures as well as replies.
        failure = std::current_exception();
    }
    if (!self || generation != self->m_generation)
        co_return;
    if (!failure) {
        try {
            self->acceptPage(reply, cursor);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    self->failPage(failure, cursor);
}

// The checks that throw come before any member is changed, so a refused reply leaves half a page
// nowhere.
void CompletedHistoryController::acceptPage(const QJsonObject &reply,
                                            const std::optional<QString> &cursor)
{
    const std::optional<qint64> owner = historyRowId(reply.value(u"website_user_id"));
    // Tested before the shape of the reply: when an account is expected, a missing owner also
    // counts as a changed account.
    if (m_inputs.historyAccountId && owner != m_inputs.historyAccountId)
        throw AccountChanged();
    if (!owner || !reply.value(u"results").isArray())
        throw InvalidCompletedHistory();
    QList<QJsonObject> rows = m_serverRows;
    for (const QJsonValue &value : reply.value(u"results").toArray()) {
        const QJsonObject row = value.toObject();
        // Rows by another operator are skipped without failing the page. For owner 7, a row marked
        // 8 is left out.
        if (value.isObject() && historyRowId(row.value(u"operator_website_user_id")) == owner)
            rows.append(row);
    }
    const QJsonValue next = reply.value(u"next_cursor");
    const bool hadSignIn = std::exchange(m_signInRequired, false);
    m_serverRows = uniqueHistoryRows(rows);
    // Recorded before the next cursor is judged. If the request sent "b" and the reply names "b"
    // again, or an earlier "a", paging ends instead of looping.
    if (cursor)
        m_seenCursors.insert(*cursor);
    m_nextCursor.reset();
    if (reply.value(u"has_more").toBool() && next.isString() && !next.toString().isEmpty()
        && !m_seenCursors.contains(next.toString()))
        m_nextCursor = next.toString();
    m_serverMessage.reset();
    m_serverLoading = false;
    m_loadingMore = false;
    Q_EMIT changed();
    // loadLocal gives up while sign-in is required, so the saved rows have to be read again now
    // that the flag is cleared.
    if (hadSignIn)
        loadLocal(this, m_generation);
}

void CompletedHistoryController::failPage(const std::exception_ptr &error,
                                          const std::optional<QString> &cursor)
{
    HistoryFailure failure = historyFailureOf(error);
    // AccountChanged is local to this file, so it is rethrown here to be told apart by type and
    // given its code.
    try {
        std::rethrow_exception(error);
    } catch (const AccountChanged &) {
        failure.fromPlatformClient = true;
        failure.code = QStringLiteral("account_changed");
    } catch (...) { }
    const bool signIn = failure.fromPlatformClient
        && (failure.code == u"web_session" || failure.code == u"account_changed"
            || failure.statusCode == 401 || failure.statusCode == 403);
    // The rows belong to an account that is no longer confirmed, so both sources are emptied, not
    // just the server's.
    if (signIn) {
        m_signInRequired = true;
        m_local.clear();
        m_serverRows.clear();
        m_assets.clear();
        m_nextCursor.reset();
        m_seenCursors.clear();
        m_localLoading = false;
        m_localMessage.reset();
    }
    // Status 400 means an expired page only when a cursor was sent; on a first page it falls
    // through to kServerUnavailable.
    const bool expired = cursor && failure.fromPlatformClient && failure.statusCode == 400;
    if (expired)
        m_nextCursor.reset();
    // Reads the member, not signIn: after a 401, a plain network failure on the next try still
    // asks the user to sign in.
    if (m_signInRequired)
        m_serverMessage = kSignInAgain;
    else if (expired)
        m_serverMessage = kExpiredPage;
    else if (!cursor)
        m_serverMessage = kServerUnavailable;
    else
        m_serverMessage = kMoreFailed;
    m_serverLoading = false;
    m_loadingMore = false;
    Q_EMIT changed();
}

// Merged afresh at each call, so the result follows the present rows and range without a stored
// copy to keep in step.
QList<CompletedHistoryEntry> CompletedHistoryController::entries() const
{
    return mergeCompletedHistory(m_local, m_serverRows, m_range);
}
