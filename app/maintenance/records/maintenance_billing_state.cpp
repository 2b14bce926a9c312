/*
 * Reads the billing object of one work order, pages further documents and lines into it, and
 * raises drafts from it, emitting changed() after each step so that a view can redraw. Reads are
 * coroutines that note m_loadGeneration, and for lines m_lineGeneration too, before they wait, and
 * drop their reply if the number has moved on. Whoever raises a number must also clear the loading
 * flags of the reads it abandons, because those return without touching them. A raise goes through
 * confirmCreate(), which stores the action and revision, and then attemptCreation(), which can be
 * called again while that pair is still held.
 */
#include "app/maintenance/records/maintenance_billing_state.h"

#include "app/maintenance/records/maintenance_billing_pages.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/native_maintenance_api.h"

#include <QPointer>

namespace {

const QString kBilling = QStringLiteral("billing");
// These two name the lists inside the billing object's data. documents() spells the same keys out
// as literals, so a change here has to be made there as well.
const QString kQuotes = QStringLiteral("quotes");
const QString kInvoices = QStringLiteral("invoices");
// The singular words serve as the noun in the confirmation texts; the kind sent to the server is
// passed in by the caller.
const QString kQuote = QStringLiteral("quote");
const QString kInvoice = QStringLiteral("invoice");

MaintenanceValue listOf(const QList<MaintenanceValue> &items)
{
    return MaintenanceValue::list(MaintenanceValue::List(items.cbegin(), items.cend()));
}

// `map` with `key` set to `value`, or without it for none.
MaintenanceValue withMember(const MaintenanceValue &map, const QString &key,
                            std::optional<MaintenanceValue> value)
{
    // Members are copied in order, so a replaced key keeps its place and a new one goes to the
    // end. Should the key occur twice, the first takes the value and later ones are dropped: {a:1,
    // b:2, a:3} with a set to 9 gives {a:9, b:2}.
    MaintenanceValue::Map members;
    bool placed = false;
    for (const auto &member : map.members()) {
        if (member.first != key) {
            members.push_back(member);
        } else if (value && !placed) {
            members.emplace_back(key, *value);
            placed = true;
        }
    }
    if (value && !placed)
        members.emplace_back(key, *value);
    return MaintenanceValue::map(std::move(members));
}

QString failureText(const std::exception_ptr &error)
{
    return maintenanceErrorMessage(error);
}

// Only an explicit false asks for a separate read of the lines. A document without lines_loaded,
// or with something other than a boolean there, is taken as complete.
bool lazyLines(const MaintenanceValue &document)
{
    const MaintenanceValue &loaded = document[u"lines_loaded"];
    return loaded.isBool() && !loaded.isTrue();
}

} // namespace

// No read starts here; the owner has to call load(). Since m_loading starts out true, reading()
// holds and canRaise() refuses until the first load has settled.
MaintenanceBillingState::MaintenanceBillingState(MaintenanceScreenContext screen,
                                                 MaintenanceRecord order, QObject *parent)
    : QObject(parent)
    , m_screen(std::move(screen))
    , m_order(std::move(order))
{ }

MaintenanceBillingState::~MaintenanceBillingState()
{
    ++m_loadGeneration;
}

std::optional<QString> MaintenanceBillingState::moreError(const QString &kind) const
{
    const auto found = m_moreErrors.constFind(kind);
    if (found == m_moreErrors.cend())
        return std::nullopt;
    return *found;
}

// Falls back to an empty map before the first load or when data is not a map, so callers can look
// members up without testing for it.
MaintenanceValue MaintenanceBillingState::data() const
{
    const MaintenanceValue &data = m_billing ? (*m_billing)[u"data"] : MaintenanceValue();
    return data.isMap() ? data : MaintenanceValue::map({});
}

QStringList MaintenanceBillingState::actions() const
{
    QStringList names;
    if (!m_billing)
        return names;
    for (const MaintenanceValue &action : (*m_billing)[u"actions"].items()) {
        if (action.isText())
            names.append(action.toText());
    }
    return names;
}

QList<MaintenanceValue> MaintenanceBillingState::documents() const
{
    const MaintenanceValue held = data();
    return maintenanceBillingObjects(held[u"quotes"])
        + maintenanceBillingObjects(held[u"invoices"]);
}

// The key is built from the singular kind: "quote" looks up "quote_next_cursor", although the list
// itself is under "quotes". None means there is no further page to ask for.
std::optional<QString> MaintenanceBillingState::nextCursor(const QString &kind) const
{
    const MaintenanceValue &cursor = data()[QString(kind + QStringLiteral("_next_cursor"))];
    if (!cursor.isText())
        return std::nullopt;
    return cursor.toText();
}

bool MaintenanceBillingState::reading() const
{
    return m_loading || m_loadingLines || !m_loadingMore.isEmpty();
}

// A raise that is still pending blocks a new one even when nothing is running, so its stored
// action and revision can't be overwritten before it is settled.
bool MaintenanceBillingState::canRaise() const
{
    return !m_creating && !reading() && !m_stale && !m_pendingAction;
}

void MaintenanceBillingState::setFilter(const QString &filter)
{
    if (m_creating)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

QCoro::Task<MaintenanceValue> MaintenanceBillingState::read(MaintenanceQuery query)
{
    // The cast also gives null for a null repository. The exception surfaces at the caller's
    // co_await, which the reading methods keep inside their try blocks, so it ends up as an
    // ordinary error text.
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.id = m_order.id;
    call.query = std::move(query);
    const MaintenanceValue reply
        = co_await api->resource(kBilling, m_screen.bootstrap.selectedClientId, call);
    co_return reply;
}

// For load() and attemptCreation(), which report through m_error. A conflict does not mark the
// state stale here; attemptCreation() does that itself before it calls this.
void MaintenanceBillingState::failed(const std::exception_ptr &error)
{
    const std::optional<MaintenanceException> known = asMaintenanceException(error);
    if (known && known->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    if (known && (known->statusCode() == 403 || known->statusCode() == 404))
        m_stale = true;
    m_error = failureText(error);
}

// For page reads. The error text is left to the caller, which keeps it beside the list or document
// concerned, so m_error stays as it was. An exception of another type changes nothing here.
void MaintenanceBillingState::pageFailed(const std::exception_ptr &error)
{
    const std::optional<MaintenanceException> known = asMaintenanceException(error);
    if (!known)
        return;
    if (known->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    if (known->conflict() || known->statusCode() == 403 || known->statusCode() == 404)
        m_stale = true;
}

QCoro::Task<void> MaintenanceBillingState::load()
{
    if (m_creating)
        co_return;
    // Raising both numbers makes running page and line reads drop their replies, as well as an
    // earlier load. Their flags are cleared just below since those reads will no longer do it.
    const int generation = ++m_loadGeneration;
    ++m_lineGeneration;
    m_loadingMore.clear();
    m_loadingLines = false;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<MaintenanceBillingState> self(this);
    bool applied = false;
    try {
        const MaintenanceQuery none;
        const MaintenanceValue reply = co_await read(none);
        // The test for self must come first: the object may have been destroyed during the wait,
        // and m_loadGeneration is then gone too.
        if (!self || generation != m_loadGeneration)
            co_return;
        // Parsed into a local first, so that an exception here leaves the billing object and
        // selection held so far untouched.
        const MaintenanceValue item = maintenanceBillingItem(reply, m_order.id);
        m_billing = item;
        m_stale = false;
        m_moreErrors.clear();
        m_documentCache.clear();
        m_linesError.reset();
        ++m_lineGeneration;
        // The selection is a copy, so it is looked up again in the new data. Both id and kind must
        // match, because quotes and invoices are separate lists. A document the fresh reply does
        // not contain, such as one that came with a later page, loses its selection.
        if (m_selected) {
            const MaintenanceValue shown = *m_selected;
            m_selected.reset();
            for (const MaintenanceValue &document : documents()) {
                if (document[u"id"] == shown[u"id"] && document[u"kind"] == shown[u"kind"]) {
                    m_selected = document;
                    break;
                }
            }
        }
        applied = true;
    } catch (...) {
        if (!self || generation != m_loadGeneration)
            co_return;
        failed(std::current_exception());
    }
    m_loading = false;
    Q_EMIT changed();
    // Has to wait until m_loading is false, as loadLines() returns at once while it is set. This
    // also fetches the lines of a document picked during the load.
    if (applied && m_selected && lazyLines(*m_selected))
        co_await loadLines();
}

void MaintenanceBillingState::selectDocument(const MaintenanceValue &document)
{
    if (m_creating)
        return;
    // A line read for the previously selected document now drops its reply, so it can't replace
    // the new selection.
    ++m_lineGeneration;
    // The cached copy holds the lines read so far, further pages included, whereas the entry in
    // the list may still lack them. load() and a successful raise empty the cache.
    const auto cached = m_documentCache.constFind(maintenanceBillingKey(document));
    m_selected = cached != m_documentCache.cend() ? *cached : document;
    m_linesError.reset();
    // The abandoned read won't reset this, and loadLines() would refuse to start if it stayed set.
    m_loadingLines = false;
    Q_EMIT changed();
    // The task is not awaited: a QCoro task starts running when called and carries on by itself,
    // and loadLines() turns its own read errors into m_linesError.
    if (lazyLines(*m_selected))
        loadLines();
}

void MaintenanceBillingState::clearSelection()
{
    if (m_creating)
        return;
    ++m_lineGeneration;
    m_selected.reset();
    m_loadingLines = false;
    m_linesError.reset();
    Q_EMIT changed();
}

QCoro::Task<void> MaintenanceBillingState::loadLines(bool more)
{
    if (!m_selected || m_creating || m_loading || m_loadingLines || m_stale)
        co_return;
    const MaintenanceValue document = *m_selected;
    std::optional<QString> cursor;
    // Without a text next_cursor there is nothing more to fetch, and the call ends before any flag
    // is set or signal sent.
    if (more) {
        const MaintenanceValue &next = document[u"next_cursor"];
        if (!next.isText())
            co_return;
        cursor = next.toText();
    }
    const int loadGeneration = m_loadGeneration;
    const int lineGeneration = m_lineGeneration;
    const QString key = maintenanceBillingKey(document);
    const QString kind = maintenanceText(document[u"kind"]);
    m_loadingLines = true;
    m_linesError.reset();
    Q_EMIT changed();
    MaintenanceQuery query {{QStringLiteral("kind"), kind},
                            {QStringLiteral("document_id"), maintenanceText(document[u"id"])}};
    if (cursor)
        query.append({QStringLiteral("lines_cursor"), *cursor});
    QPointer<MaintenanceBillingState> self(this);
    const auto current = [&] {
        return self && loadGeneration == m_loadGeneration && lineGeneration == m_lineGeneration;
    };
    try {
        const MaintenanceValue reply = co_await read(query);
        if (!current())
            co_return;
        const MaintenanceBillingPageRequest request {
            m_order.id, kind, m_billing ? (*m_billing)[u"revision"] : MaintenanceValue(), cursor};
        const MaintenanceValue page = maintenanceBillingLines(reply, request, key);
        // A further page is added to the lines in the snapshot taken before the wait, while a
        // first read starts from an empty list and so replaces them.
        const QList<MaintenanceValue> shown
            = more ? maintenanceBillingObjects(document[u"lines"]) : QList<MaintenanceValue>();
        const QList<MaintenanceValue> lines = maintenanceBillingAppend(
            shown, maintenanceBillingObjects(page[u"lines"]), &maintenanceBillingLineKey);
        // The page replaces the whole document, not just its lines, so the next call with more set
        // takes its cursor from this page instead of asking for the same one again.
        m_selected = withMember(page, QStringLiteral("lines"), listOf(lines));
        m_documentCache.insert(key, *m_selected);
    } catch (...) {
        if (!current())
            co_return;
        pageFailed(std::current_exception());
        m_linesError = failureText(std::current_exception());
    }
    m_loadingLines = false;
    Q_EMIT changed();
}

QCoro::Task<void> MaintenanceBillingState::moreDocuments(QString kind)
{
    const std::optional<QString> cursor = nextCursor(kind);
    // The check is per kind, so a page of quotes and a page of invoices may load at the same time,
    // but not two pages of one kind.
    if (!cursor || m_loadingMore.contains(kind) || m_creating || m_loading || m_stale)
        co_return;
    const int generation = m_loadGeneration;
    m_loadingMore.insert(kind);
    m_moreErrors.remove(kind);
    Q_EMIT changed();
    QPointer<MaintenanceBillingState> self(this);
    try {
        const MaintenanceQuery query {{QStringLiteral("kind"), kind},
                                      {QStringLiteral("cursor"), *cursor}};
        const MaintenanceValue reply = co_await read(query);
        if (!self || generation != m_loadGeneration)
            co_return;
        const MaintenanceBillingPageRequest request {
            m_order.id, kind, m_billing ? (*m_billing)[u"revision"] : MaintenanceValue(), cursor};
        const MaintenanceBillingDocuments page = maintenanceBillingDocuments(reply, request);
        const QString listKey = kind == u"quote" ? kQuotes : kInvoices;
        // Read after the wait, not before it: a page of the other kind may have arrived meanwhile,
        // and writing back an older copy would lose it.
        MaintenanceValue held = data();
        const QList<MaintenanceValue> listed = maintenanceBillingAppend(
            maintenanceBillingObjects(held[listKey]), page.documents, &maintenanceBillingKey);
        held = withMember(held, listKey, listOf(listed));
        std::optional<MaintenanceValue> next;
        if (page.nextCursor)
            next = *page.nextCursor;
        // With no further cursor the member is removed. After the last page of quotes
        // "quote_next_cursor" is gone, nextCursor() returns none and later calls stop at the
        // guard.
        held = withMember(held, kind + QStringLiteral("_next_cursor"), next);
        m_billing = withMember(*m_billing, QStringLiteral("data"), held);
    } catch (...) {
        if (!self || generation != m_loadGeneration)
            co_return;
        pageFailed(std::current_exception());
        m_moreErrors.insert(kind, failureText(std::current_exception()));
    }
    m_loadingMore.remove(kind);
    Q_EMIT changed();
}

QCoro::Task<void> MaintenanceBillingState::confirmCreate(QString action, Ask ask)
{
    if (!canRaise() || !actions().contains(action) || !m_billing || !ask)
        co_return;
    // Taken before the question is shown, together with the total quoted in it, so the raise
    // carries the revision the user was asked about even if a load replaces m_billing in the
    // meantime.
    const QString revision = maintenanceText((*m_billing)[u"revision"]);
    const QString noun = action == u"raise_quote" ? kQuote : kInvoice;
    const MaintenanceValue held = data();
    const QStringList lines {
        maintenanceDisplayId(MaintenanceSection::orders, m_order.id) + QStringLiteral(" · ")
            + m_order.title,
        QStringLiteral("Customer: ") + maintenanceText(held[u"customer"]),
        QStringLiteral("Chargeable work-order total: ") + maintenanceCurrency(held[u"total"]),
        QStringLiteral("Create a draft ") + noun
            + QStringLiteral(" from the current chargeable parts and labour. The billing service "
                             "applies the client\u2019s tax and document settings. Review the "
                             "draft in Billing before sending it."),
    };
    QPointer<MaintenanceBillingState> self(this);
    QCoro::Task<bool> asked = ask(QStringLiteral("Create draft ") + noun + u'?', lines,
                                  QStringLiteral("Create draft ") + noun);
    const bool yes = co_await std::move(asked);
    // The question may stay open for long, so the object's life and a raise started meanwhile are
    // checked again.
    if (!self || !yes || m_creating)
        co_return;
    m_pendingAction = action;
    m_pendingRevision = revision;
    co_await attemptCreation();
}

QCoro::Task<void> MaintenanceBillingState::attemptCreation()
{
    // Needs the stored action and revision, which confirmCreate() sets and an unsettled attempt
    // leaves in place, so a retry sends the same two values.
    if (m_creating || !m_pendingAction || !m_pendingRevision)
        co_return;
    // Reads still running would otherwise overwrite the result of the raise with older data. Their
    // flags, m_loading included, are cleared here for the same reason as in load().
    ++m_loadGeneration;
    ++m_lineGeneration;
    m_loadingMore.clear();
    m_loadingLines = false;
    m_creating = true;
    m_loading = false;
    m_error.reset();
    Q_EMIT changed();
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    MaintenanceResourceCall call;
    call.action = *m_pendingAction;
    call.id = m_order.id;
    call.revision = *m_pendingRevision;
    call.data = MaintenanceValue::map({{QStringLiteral("confirm"), true}});
    QPointer<MaintenanceBillingState> self(this);
    try {
        // Thrown inside the try rather than checked earlier, so that m_creating is reset and the
        // error shown by the common path below.
        if (!api)
            throw MaintenanceException(maintenanceFallbackMessage());
        const MaintenanceValue reply
            = co_await api->resource(kBilling, m_screen.bootstrap.selectedClientId, call);
        if (!self)
            co_return;
        // Comes before any member changes: if parsing throws, the raise is still pending and the
        // old billing object is kept.
        const MaintenanceValue item = maintenanceBillingItem(reply, m_order.id);
        const MaintenanceValue created
            = reply[u"created"].isMap() ? reply[u"created"] : MaintenanceValue::map({});
        // A reply without a created map still counts as success. It then leaves no document
        // selected and gives the general message instead of one with a number.
        const bool made = !created.members().empty();
        m_billing = item;
        m_documentCache.clear();
        m_moreErrors.clear();
        m_linesError.reset();
        m_selected.reset();
        if (made) {
            m_selected = created;
            m_documentCache.insert(maintenanceBillingKey(created), created);
        }
        m_filter = QStringLiteral("all");
        m_pendingAction.reset();
        m_pendingRevision.reset();
        m_stale = false;
        QString done = QStringLiteral("Billing draft created.");
        if (made)
            done = QStringLiteral("Created ") + maintenanceText(created[u"number"]) + u'.';
        // Sent while m_creating is still true, so a slot that calls load() or selectDocument()
        // directly from here has no effect.
        Q_EMIT message(done);
    } catch (...) {
        if (!self)
            co_return;
        const std::optional<MaintenanceException> known
            = asMaintenanceException(std::current_exception());
        const std::optional<int> status = known ? known->statusCode() : std::nullopt;
        // These answers settle the raise as refused, so the pending pair is dropped. After a 422,
        // for instance, a new draft can be asked for; after a 500 or a lost connection the draft
        // may exist, so the pair stays and canRaise() remains false until a retry settles it.
        const bool definite = known
            && (known->conflict() || known->sessionExpired() || status == 400 || status == 403
                || status == 404 || status == 422);
        if (definite) {
            m_pendingAction.reset();
            m_pendingRevision.reset();
            if (known->conflict() || status == 403 || status == 404)
                m_stale = true;
        }
        failed(std::current_exception());
    }
    // Reached after success and failure alike, and reset before the signal so that slots see
    // canClose() true again.
    m_creating = false;
    Q_EMIT changed();
}
