/*
 * Holds the data behind an inventory page and talks to the repository for it, reporting through
 * signals instead of touching widgets. Every request goes through one coroutine, and its reply is
 * applied inside a small change function that ends with `changed`. Reading the list also reads the
 * selected item again, and a write or an import finishes with such a list read, so list and detail
 * follow what the server stored. Code that resumes after a wait first checks that the object still
 * exists and is not closed. Reads also compare a generation number, which each list read raises,
 * to drop replies that came too late.
 */
#include "app/maintenance/records/maintenance_inventory_state.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_files.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/records/maintenance_inventory_fields.h"

#include <QPointer>
#include <QSet>

namespace {

const MaintenanceValue &emptyMap()
{
    // One static instance lets mapOf() and item() return a reference that stays valid when there
    // is nothing to refer to.
    static const MaintenanceValue empty = MaintenanceValue::map({});
    return empty;
}

// Anything but a map, such as a missing member, reads as an empty map, so callers can index the
// result without testing it. The reference may point into the argument, which has to outlive it.
const MaintenanceValue &mapOf(const MaintenanceValue &value)
{
    return value.isMap() ? value : emptyMap();
}

// Entries that are not maps are dropped, so the code after this can look up members on each item.
MaintenanceValue::List itemsOf(const MaintenanceValue &value)
{
    MaintenanceValue::List items;
    for (const MaintenanceValue &item : value.items()) {
        if (item.isMap())
            items.push_back(item);
    }
    return items;
}

// `reply` with the items of `shown` before its own; rows already listed
// are not listed twice.
MaintenanceValue appended(const MaintenanceValue &shown, const MaintenanceValue &reply)
{
    MaintenanceValue::List items = itemsOf(shown[u"items"]);
    // Ids are compared as text. With a and b shown and a reply of b and c, b is skipped and the
    // list becomes a, b, c. An id repeated within the reply is also taken once.
    QSet<QString> listed;
    for (const MaintenanceValue &item : items)
        listed.insert(maintenanceText(item[u"id"]));
    for (const MaintenanceValue &item : itemsOf(reply[u"items"])) {
        const QString id = maintenanceText(item[u"id"]);
        if (listed.contains(id))
            continue;
        listed.insert(id);
        items.push_back(item);
    }
    MaintenanceValue::Map members;
    bool replaced = false;
    // Every member but the items comes from the reply, so `next_cursor` is that of the newest page
    // and the next append continues from there.
    for (const auto &[key, value] : reply.members()) {
        if (key == u"items") {
            members.emplace_back(key, MaintenanceValue::list(items));
            replaced = true;
        } else {
            members.emplace_back(key, value);
        }
    }
    // A reply without an items member still has to keep the rows already shown.
    if (!replaced)
        members.emplace_back(QStringLiteral("items"), MaintenanceValue::list(items));
    return MaintenanceValue::map(std::move(members));
}

std::optional<QString> textOf(const MaintenanceValue &value)
{
    if (!value.isText())
        return std::nullopt;
    return value.toText();
}

} // namespace

MaintenanceInventoryState::MaintenanceInventoryState(MaintenanceResourceRepository *api,
                                                     QString clientId, QString resource,
                                                     std::function<void()> onSessionExpired,
                                                     QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clientId(std::move(clientId))
    , m_onSessionExpired(std::move(onSessionExpired))
    , m_resource(isMaintenanceInventoryResource(resource) ? std::move(resource)
                                                          : QStringLiteral("purchase_orders"))
{ }

MaintenanceInventoryState::~MaintenanceInventoryState() = default;

const MaintenanceValue &MaintenanceInventoryState::item() const
{
    return m_detail ? mapOf((*m_detail)[u"item"]) : emptyMap();
}

// Without a detail item() is the empty map and its id is null; the null test keeps that from being
// compared as text with the selected id.
bool MaintenanceInventoryState::showsSelected() const
{
    const MaintenanceValue &id = item()[u"id"];
    return m_selectedId && !id.isNull() && maintenanceText(id) == *m_selectedId;
}

// The change is complete before the signal goes out, so a listener reads the new values. Members
// that belong together are set in one call, which gives one signal and no half-changed state
// between them.
void MaintenanceInventoryState::update(const std::function<void()> &change)
{
    change();
    Q_EMIT changed();
}

// Emits nothing and reads nothing; the text takes effect with the next load().
void MaintenanceInventoryState::setSearch(const QString &text)
{
    m_search = text;
}

void MaintenanceInventoryState::setKitCount(const QString &text)
{
    m_kitCount = text;
}

void MaintenanceInventoryState::changeResource(const QString &resource)
{
    if (resource == m_resource || !isMaintenanceInventoryResource(resource))
        return;
    // The search is emptied before load() builds its query, so the new collection is read
    // unfiltered. load() then raises the generation, which discards replies still due for the old
    // collection.
    update([&] {
        m_resource = resource;
        m_selectedId.reset();
        m_page.reset();
        m_detail.reset();
        m_search.clear();
        m_kitCount = QStringLiteral("1");
    });
    load();
}

void MaintenanceInventoryState::clearSelection()
{
    update([&] {
        m_selectedId.reset();
        m_detail.reset();
    });
}

// m_importing is kept apart from m_busy because the flow also has stretches without a request,
// while a file is picked or confirmed; upload() sets m_busy for the request itself.
bool MaintenanceInventoryState::beginImport()
{
    if (m_busy || m_importing)
        return false;
    update([&] { m_importing = true; });
    return true;
}

void MaintenanceInventoryState::endImport()
{
    update([&] { m_importing = false; });
}

void MaintenanceInventoryState::close()
{
    m_closed = true;
    ++m_generation;
}

// Rethrows to tell the exception types apart: a MaintenanceException shows its own message,
// anything else the fallback text. The session callback runs even after close(), while the banner
// is only set on an open state.
void MaintenanceInventoryState::failed(std::exception_ptr error)
{
    std::optional<QString> text;
    try {
        std::rethrow_exception(error);
    } catch (const MaintenanceException &failure) {
        if (failure.sessionExpired() && m_onSessionExpired)
            m_onSessionExpired();
        text = failure.message();
    } catch (...) {
        text = maintenanceFallbackMessage();
    }
    if (!gone())
        update([&] { m_error = text; });
}

// The arguments are taken by value so that they live in the coroutine frame while the call is
// under way. The exception for a null repository reaches the caller at its co_await, inside the
// same try block as a failed request.
QCoro::Task<MaintenanceValue> MaintenanceInventoryState::request(QString resource,
                                                                 MaintenanceResourceCall call)
{
    // A workspace whose client reads no resources offers no inventory.
    if (!m_api)
        throw MaintenanceException(maintenanceFallbackMessage());
    const MaintenanceValue reply = co_await m_api->resource(resource, m_clientId, call);
    co_return reply;
}

QCoro::Task<void> MaintenanceInventoryState::load(bool append)
{
    // The state may be destroyed during a wait, so `self` has to be tested before any member is
    // read.
    QPointer<MaintenanceInventoryState> self(this);
    // If load 1 still waits when load 2 starts, m_generation is 2 and the reply of load 1, holding
    // 1, is dropped. It must not clear m_loading either, since that flag now belongs to load 2.
    const int generation = ++m_generation;
    update([&] {
        m_loading = true;
        m_error.reset();
    });
    MaintenanceResourceCall call;
    const QString search = m_search.trimmed();
    if (!search.isEmpty())
        call.query.append({QStringLiteral("q"), search});
    // Without a text cursor an append asks for the first page again; appended() then leaves out
    // the rows already listed.
    if (append && m_page && (*m_page)[u"next_cursor"].isText())
        call.query.append({QStringLiteral("cursor"), (*m_page)[u"next_cursor"].toText()});
    MaintenanceValue reply;
    try {
        reply = co_await request(m_resource, call);
    } catch (...) {
        if (!self || gone() || generation != m_generation)
            co_return;
        update([&] { m_loading = false; });
        failed(std::current_exception());
        co_return;
    }
    if (!self || gone() || generation != m_generation)
        co_return;
    update([&] {
        m_page = append && m_page ? appended(*m_page, reply) : reply;
        // List and detail replies both replace the choices as a whole; a reply without them leaves
        // an empty map.
        m_choices = mapOf(reply[u"choices"]);
        m_loading = false;
    });
    // The selected item is read again after its list, and load() ends only when that read does.
    // mutate() relies on this to have the written item's detail before it reports success.
    if (!m_selectedId)
        co_return;
    const QString selected = *m_selectedId;
    co_await select(selected);
}

QCoro::Task<void> MaintenanceInventoryState::select(QString id)
{
    QPointer<MaintenanceInventoryState> self(this);
    // Taken without raising it: a detail read leaves a running list read valid, but a list read
    // started later makes this reply stale.
    const int generation = m_generation;
    const QString resource = m_resource;
    update([&] {
        m_selectedId = id;
        m_selecting = true;
        m_error.reset();
    });
    MaintenanceResourceCall call;
    call.id = id;
    // The kit count goes out as typed apart from outer blanks, so a new count shows only after the
    // kit is selected again.
    if (resource == u"kits")
        call.query.append({QStringLiteral("multiplier"), m_kitCount.trimmed()});
    MaintenanceValue reply;
    try {
        reply = co_await request(resource, call);
    } catch (...) {
        if (!self || gone() || generation != m_generation || m_selectedId != id)
            co_return;
        update([&] { m_selecting = false; });
        failed(std::current_exception());
        co_return;
    }
    // When item b is selected before the reply for a arrives, m_selectedId is b and the reply for
    // a is dropped. It leaves m_selecting alone, because the read of b still needs it.
    if (!self || gone() || generation != m_generation || resource != m_resource
        || m_selectedId != id)
        co_return;
    update([&] {
        m_detail = reply;
        m_choices = mapOf(reply[u"choices"]);
        m_selecting = false;
    });
}

QCoro::Task<bool> MaintenanceInventoryState::mutate(QString action, MaintenanceValue data,
                                                    bool create)
{
    if (m_busy)
        co_return false;
    // A write goes to the item whose detail the user sees, never to one
    // still loading or to another.
    if (!create && (m_selecting || !showsSelected()))
        co_return false;
    QPointer<MaintenanceInventoryState> self(this);
    const MaintenanceValue record = item();
    MaintenanceResourceCall call;
    call.action = action;
    call.data = data;
    // Id and revision both come from the detail on screen. A revision that is not text is left
    // out, and a create sends neither.
    if (!create) {
        call.id = maintenanceText(record[u"id"]);
        call.revision = textOf(record[u"revision"]);
    }
    update([&] {
        m_busy = true;
        m_error.reset();
    });
    MaintenanceValue reply;
    try {
        reply = co_await request(m_resource, call);
    } catch (...) {
        if (!self)
            co_return false;
        failed(std::current_exception());
        if (!gone())
            update([&] { m_busy = false; });
        co_return false;
    }
    if (!self || gone())
        co_return false;
    // The reply may move the page elsewhere. With `open_resource` "purchase_orders" and an item id
    // of "7", the page switches to purchase orders, the search of the old collection goes, and
    // load() lists them and then selects 7. Both must be set before load(), which reads them.
    // Without an item id the selection stays.
    const std::optional<QString> open = textOf(reply[u"open_resource"]);
    const std::optional<QString> written = textOf(mapOf(reply[u"item"])[u"id"]);
    update([&] {
        if (open && isMaintenanceInventoryResource(*open)) {
            m_resource = *open;
            m_search.clear();
        }
        if (written)
            m_selectedId = written;
    });
    // m_busy stays set during the reload, so no second write starts from the old detail. load()
    // handles its own errors: if the reload fails, the banner shows it, but the write still counts
    // as done and the result is true.
    co_await load();
    if (!self || gone())
        co_return false;
    Q_EMIT message(QStringLiteral("Inventory changes saved."));
    update([&] { m_busy = false; });
    co_return true;
}

QCoro::Task<void> MaintenanceInventoryState::exportFile(QString entry)
{
    if (m_busy)
        co_return;
    QPointer<MaintenanceInventoryState> self(this);
    // "export:csv" splits into mode "export" and format "csv". Without a colon the index is -1,
    // left() returns the whole entry as the mode, and the format is empty.
    const qsizetype colon = entry.indexOf(u':');
    MaintenanceResourceCall call;
    call.query.append({QStringLiteral("mode"), entry.left(colon)});
    call.query.append({QStringLiteral("format"), colon < 0 ? QString() : entry.mid(colon + 1)});
    update([&] {
        m_busy = true;
        m_error.reset();
    });
    try {
        // Exports are requested from the catalogue whichever collection is shown.
        const MaintenanceValue reply = co_await request(QStringLiteral("catalogue"), call);
        if (!self || gone())
            co_return;
        const MaintenanceValue &file = reply[u"file"];
        const QString name = file[u"name"].toText();
        // A name that fails the check, like content that does not decode, throws into the catch
        // below and ends in the banner; nothing reaches the save panel.
        if (!isMaintenanceInventoryExportName(name))
            throw MaintenanceFormatException(QStringLiteral("Invalid export filename."));
        // The abort option makes a stray character fail the whole decoding instead of being
        // skipped, which would yield a damaged file.
        const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
            file[u"base64"].toText().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            throw MaintenanceFormatException(QStringLiteral("Invalid export file."));
        const QString mime = file[u"mime_type"].toText();
        // A false result gives neither a message nor an error.
        const bool saved = co_await MaintenanceFiles::save(*bytes, mime, name);
        // The host's panel writes the file itself, so it is saved already.
        if (saved && self && !gone())
            Q_EMIT message(QStringLiteral("File saved."));
    } catch (...) {
        if (self)
            failed(std::current_exception());
    }
    // Reached after success and failure alike, so m_busy is released on both paths.
    if (self && !gone())
        update([&] { m_busy = false; });
}

QCoro::Task<std::optional<MaintenanceValue>>
MaintenanceInventoryState::upload(MaintenanceValue data)
{
    // Sets m_busy without testing it, so beginImport() has to come first; that is where a running
    // request is refused.
    QPointer<MaintenanceInventoryState> self(this);
    MaintenanceResourceCall call;
    call.action = QStringLiteral("import");
    call.data = data;
    update([&] {
        m_busy = true;
        m_error.reset();
    });
    MaintenanceValue reply;
    try {
        reply = co_await request(QStringLiteral("catalogue"), call);
    } catch (...) {
        if (!self)
            co_return std::nullopt;
        failed(std::current_exception());
        if (!gone())
            update([&] { m_busy = false; });
        co_return std::nullopt;
    }
    if (!self || gone())
        co_return std::nullopt;
    co_await load();
    if (!self || gone())
        co_return std::nullopt;
    update([&] { m_busy = false; });
    // A reply without a summary gives an empty map, which the caller can tell from the nullopt of
    // a failed or closed import.
    const MaintenanceValue summary = mapOf(reply[u"summary"]);
    co_return summary;
}
