/*
 * Reads and writes maintenance data for one website user and refuses replies that do not fit the
 * user, client or record asked for. A read checks its arguments, builds a Call and gives _request
 * a reader, which runs between two session checks. A write is first put in canonical form and
 * hashed off the UI thread; _write then adds the CSRF token and a request id and ends in the same
 * _request. The calls share the pinned session, the CSRF token with its running load, and the ids
 * of unconfirmed writes. The object may die during an await, hence the QPointer checks.
 */
#include "app/maintenance/data/native_maintenance_api.h"

#include "app/storage/ordered_json.h"
#include "toolkit/foundation/latch.h"

#include <QCryptographicHash>
#include <QFuture>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>

namespace {

const QString kInvalidData
    = QStringLiteral("The server returned invalid maintenance data. Refresh and try again.");
const QString kSessionChanged
    = QStringLiteral("Your session changed or expired. Reopen Maintenance.");
const QString kServerUpdate
    = QStringLiteral("A server update is required to use native maintenance.");
// Bounds the writes whose outcome is open, those still running included; see _write.
constexpr int kPendingWriteLimit = 32;

// The names resource() accepts. The name becomes part of the request path, so this list also keeps
// other text out of it.
const QStringList kResources {
    QStringLiteral("suppliers"),  QStringLiteral("locations"),
    QStringLiteral("kits"),       QStringLiteral("purchase_orders"),
    QStringLiteral("catalogue"),  QStringLiteral("billing"),
    QStringLiteral("evidence"),   QStringLiteral("documents"),
    QStringLiteral("comments"),   QStringLiteral("guide_tools"),
    QStringLiteral("schedule"),   QStringLiteral("service_history"),
    QStringLiteral("rule_tools"), QStringLiteral("service_technicians"),
};

// For checks inside a reader: _request turns the exception into the general invalid-data message,
// so the text given here does not reach the user.
[[noreturn]] void invalidReply(const char *message)
{
    throw MaintenanceFormatException(QString::fromLatin1(message));
}

// Returns the id so that it can be checked right where a path or query is built. Called before
// _request, its exception reaches the caller as it is, unlike one thrown by a reader.
QString checkedId(const QString &id)
{
    if (!isMaintenanceId(id))
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance identifier."));
    return id;
}

QString checkedAction(const QString &action)
{
    if (!isMaintenanceToken(action) || !isMaintenanceAction(action))
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance action."));
    return action;
}

void checkToken(const std::optional<QString> &token)
{
    if (token && !isMaintenanceToken(*token))
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance response text."));
}

// 1 to 200 lower-case ASCII letters, digits, underscores, commas or hyphens: "due,overdue" passes,
// "Due" and an empty value do not.
bool filterValue(QStringView value)
{
    if (value.isEmpty() || value.size() > 200)
        return false;
    return std::all_of(value.begin(), value.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u','
            || c == u'-';
    });
}

// Up to 64 characters, the first a lower-case letter: "document_id" passes, "_id" and "2nd" do
// not.
bool resourceKey(QStringView key)
{
    if (key.isEmpty() || key.size() > 64 || key.front() < u'a' || key.front() > u'z')
        return false;
    return std::all_of(key.begin(), key.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
}

// The extra query keys list() lets through. A section without an entry has none, so one extra key
// is enough for list() to throw there.
QStringList allowedFilters(MaintenanceSection section)
{
    switch (section) {
    case MaintenanceSection::rules:
        return {QStringLiteral("types"), QStringLiteral("kinds"), QStringLiteral("scope"),
                QStringLiteral("sort")};
    case MaintenanceSection::service:
        return {QStringLiteral("types"), QStringLiteral("scope"), QStringLiteral("sort")};
    default:
        return {};
    }
}

QString sectionPath(MaintenanceSection section)
{
    // Ends in a slash, so a record's path is this plus its id and another slash.
    return QStringLiteral("/native-maintenance/") + maintenanceSectionName(section) + u'/';
}

// Null for an absent text keeps the later parts of a write's key in their places, and keeps "no
// revision" apart from an empty one.
MaintenanceValue optionalText(const std::optional<QString> &text)
{
    return text ? MaintenanceValue(*text) : MaintenanceValue();
}

// Encodes a write away from the UI thread: a completion's photos make
// hundreds of megabytes of JSON to write and hash.
QCoro::Task<MaintenanceWriteEncoding> encodedOffThread(MaintenanceValue::List parts,
                                                       MaintenanceValue canonicalData)
{
    // The lambda owns its copies of the parts and the data and encodeWrite uses no object, so the
    // worker can finish even if the API object is destroyed meanwhile.
    QFuture<MaintenanceWriteEncoding> encoding
        = QtConcurrent::run([parts = std::move(parts), data = std::move(canonicalData)] {
              return NativeMaintenanceApi::encodeWrite(parts, data);
          });
    const MaintenanceWriteEncoding encoded = co_await std::move(encoding);
    co_return encoded;
}

bool nonEmptyText(const MaintenanceValue &value)
{
    return value.isText() && !value.toText().isEmpty();
}

// The checks of "billing" replies beyond the resource data rules.
void checkBilling(const MaintenanceValue &reply, const MaintenanceResourceCall &call)
{
    // The first value of that name in the caller's query, nothing when it has none.
    const auto queryValue = [&](QStringView key) -> std::optional<QString> {
        for (const auto &[name, value] : call.query) {
            if (name == key)
                return value;
        }
        return std::nullopt;
    };
    // A read with a query asks for a page of quotes or invoices; a write, or a read without a
    // query, must answer with the work order itself and is checked at the end.
    if (!call.action && !call.query.isEmpty()) {
        const std::optional<QString> kind = queryValue(u"kind");
        const MaintenanceValue &replyKind = reply[u"kind"];
        // The page must name the order and kind asked for and carry a revision. A query without
        // "kind", or with one other than quote or invoice, fails here too, after the request has
        // been made.
        const bool page = call.id && reply[u"order_id"] == MaintenanceValue(*call.id) && kind
            && replyKind == MaintenanceValue(*kind) && (*kind == u"quote" || *kind == u"invoice")
            && nonEmptyText(reply[u"revision"]);
        if (!page)
            invalidReply("Invalid billing page response.");
        // When one document was asked for, the reply must hold that very document, of the same
        // kind and with its own revision.
        if (const std::optional<QString> documentId = queryValue(u"document_id")) {
            const MaintenanceValue &document = reply[u"document"];
            if (!document.isMap() || document[u"id"] != MaintenanceValue(*documentId)
                || document[u"kind"] != MaintenanceValue(*kind)
                || !nonEmptyText(document[u"revision"]))
                invalidReply("Invalid billing document response.");
        }
        return;
    }
    const MaintenanceValue &item = reply[u"item"];
    if (!item.isMap() || !call.id || item[u"id"] != MaintenanceValue(*call.id)
        || !nonEmptyText(item[u"revision"]))
        invalidReply("Invalid work order billing response.");
}

} // namespace

// Throws on an invalid user id, so an existing object has one that _verified can compare replies
// with.
NativeMaintenanceApi::NativeMaintenanceApi(std::unique_ptr<LiveMapApi> api, QString websiteUserId)
    : m_api(std::move(api))
    , m_websiteUserId(checkedId(websiteUserId))
{ }

NativeMaintenanceApi::~NativeMaintenanceApi()
{
    // Callers may still be waiting for the CSRF token; failing the latch wakes them with an error
    // instead of leaving them suspended.
    if (m_csrfLoad)
        m_csrfLoad->fail(std::make_exception_ptr(
            LiveMapStateException(QStringLiteral("Live map API is closed."))));
}

// Forgets the ids of unconfirmed writes as well, so the same write made later counts as a new one.
// A token load under way holds its own reference to the latch and still settles it.
void NativeMaintenanceApi::close()
{
    m_pendingRequestIds.clear();
    m_csrfToken.reset();
    m_csrfLoad.reset();
    m_api->close();
}

// Gives equal data equal JSON whatever the order of its map keys, at every depth, since the JSON
// becomes part of a write's key: {"b":1,"a":2} becomes {"a":2,"b":1}. Lists keep their order, as
// it is part of their meaning. Integers and reals stay apart, so 3 and 3.0 give different keys.
MaintenanceValue NativeMaintenanceApi::canonical(const MaintenanceValue &data)
{
    switch (data.type()) {
    case MaintenanceValue::Type::real:
        // toJson() can write only finite reals and leaves this check to its callers.
        if (!std::isfinite(data.toReal()))
            throw MaintenanceFormatException(QStringLiteral("Invalid maintenance mutation data."));
        return data;
    case MaintenanceValue::Type::list: {
        MaintenanceValue::List items;
        items.reserve(data.items().size());
        for (const MaintenanceValue &item : data.items())
            items.push_back(canonical(item));
        return MaintenanceValue::list(std::move(items));
    }
    case MaintenanceValue::Type::map: {
        MaintenanceValue::Map members;
        members.reserve(data.members().size());
        for (const auto &[key, value] : data.members())
            members.emplace_back(key, canonical(value));
        std::stable_sort(members.begin(), members.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        // Finds repeated keys only because the sort has put equal ones side by side. A map with
        // one key twice has no single meaning, so it is refused rather than reduced to one value.
        const auto repeated
            = std::adjacent_find(members.begin(), members.end(),
                                 [](const auto &a, const auto &b) { return a.first == b.first; });
        if (repeated != members.end())
            throw MaintenanceFormatException(QStringLiteral("Invalid maintenance mutation data."));
        return MaintenanceValue::map(std::move(members));
    }
    default:
        return data;
    }
}

// The first successful check pins the session; later ones must find the same one. A session that
// cannot be read, is missing or is empty counts as expired.
QCoro::Task<void> NativeMaintenanceApi::_verifySession()
{
    QPointer<NativeMaintenanceApi> self(this);
    std::optional<QString> session;
    try {
        session = co_await m_api->readSession();
    } catch (const LiveMapException &) {
        throw MaintenanceException(kSessionChanged, {.sessionExpired = true});
    }
    // The await may outlive the object, so this must come before the members are touched.
    if (!self)
        throw LiveMapStateException(QStringLiteral("Live map API is closed."));
    if (!session || session->isEmpty() || (m_session && *m_session != *session))
        throw MaintenanceException(kSessionChanged, {.sessionExpired = true});
    m_session = session;
}

// Runs before the reader, so that no data is taken from a reply of another version, user or
// client. The version comes first, because the other fields can be relied on only in a known
// format.
void NativeMaintenanceApi::_verified(const MaintenanceReply &reply,
                                     const std::optional<QString> &clientId, bool bootstrap) const
{
    if (!reply.isVersion1())
        throw MaintenanceException(kServerUpdate, {.serverUpdateRequired = true});
    if (reply.text("website_user_id") != m_websiteUserId)
        throw MaintenanceException(QStringLiteral("Your account changed. Reopen Maintenance."),
                                   {.sessionExpired = true});
    // Bootstrap replies name the client in a field of their own. A bootstrap without a client id
    // lets the server choose, so there is nothing to compare.
    if (clientId && reply.text(bootstrap ? "selected_client_id" : "client_id") != *clientId)
        throw MaintenanceException(
            QStringLiteral("Your maintenance client changed. Reopen Maintenance."));
}

// Turns a failed request into the message and flags a screen acts on. The order matters: an
// expired session wins over its status code, and a 404 is tested for a missing endpoint before it
// can mean a missing record.
MaintenanceException NativeMaintenanceApi::_mapped(const LiveMapException &error,
                                                   const Call &call) const
{
    const std::optional<int> status = error.statusCode();
    if (error.sessionExpired())
        return MaintenanceException(kSessionChanged,
                                    {.sessionExpired = true, .statusCode = status});
    const int code = status.value_or(0);
    // For a call marked `endpoint`, a 404 means the server does not know the route: on a section's
    // list it asks for a server update, on a record's detail it says that the record is gone.
    if (code == 405 || code == 501 || (code == 404 && call.endpoint))
        return MaintenanceException(kServerUpdate,
                                    {.serverUpdateRequired = true, .statusCode = status});
    if (code == 400 || code == 422)
        return MaintenanceException(error.serverError().value_or(QStringLiteral(
                                        "Check the maintenance details and try again.")),
                                    {.statusCode = status});
    if (code == 403)
        return MaintenanceException(
            QStringLiteral("You do not have permission for this maintenance action."),
            {.statusCode = 403});
    if (code == 404)
        return MaintenanceException(
            QStringLiteral("This maintenance record is no longer available."), {.statusCode = 404});
    if (code == 409)
        return MaintenanceException(error.serverError().value_or(QStringLiteral(
                                        "This record changed. Refresh it before saving again.")),
                                    {.conflict = true, .statusCode = 409});
    // Reached for other codes and for failures without one, such as a lost connection. The server
    // may have stored the write, so the message does not claim that it failed.
    if (call.mutation)
        return MaintenanceException(
            QStringLiteral(
                "The save could not be confirmed. Refresh the record before trying again."),
            {.statusCode = status});
    return MaintenanceException(
        QStringLiteral("Could not load maintenance. Check your connection and try again."),
        {.statusCode = status});
}

// The one way out to the server for reads and writes alike. `call` and `read` are taken by value
// because the coroutine goes on after its caller's expression has ended.
QCoro::Task<void> NativeMaintenanceApi::_request(Call call, std::optional<QString> clientId,
                                                 bool bootstrap, Reader read)
{
    QPointer<NativeMaintenanceApi> self(this);
    co_await _verifySession();
    // Keeps the failure for after the try block: the session must be checked again first, and C++
    // allows no co_await inside a catch handler.
    std::optional<LiveMapException> failure;
    try {
        LiveMapRequestOptions options;
        options.query = call.query;
        options.encodedBody = call.body;
        options.csrf = call.csrf;
        const LiveMapResponse response
            = co_await m_api->request(call.method, call.path, std::move(options));
        // _verified reads members, so the object must still exist before the reply is looked at.
        if (!self)
            throw LiveMapStateException(QStringLiteral("Live map API is closed."));
        const MaintenanceReply reply(response.body);
        _verified(reply, clientId, bootstrap);
        read(reply);
    } catch (const MaintenanceFormatException &) {
        // Covers the reply's parsing and the reader's own checks. The exception has no status
        // code, so _write keeps the request id of a write whose reply could not be read.
        throw MaintenanceException(kInvalidData);
    } catch (const LiveMapException &error) {
        failure = error;
    }
    if (!self)
        throw LiveMapStateException(QStringLiteral("Live map API is closed."));
    // A changed session wins over the failure it caused.
    co_await _verifySession();
    if (failure)
        throw _mapped(*failure, call);
}

// Besides its result it refreshes the CSRF token for later writes; _loadToken calls it for that
// alone.
QCoro::Task<MaintenanceBootstrap> NativeMaintenanceApi::bootstrap(std::optional<QString> clientId)
{
    QPointer<NativeMaintenanceApi> self(this);
    Call call {.path = QStringLiteral("/native-maintenance/bootstrap/"), .endpoint = true};
    if (clientId)
        call.query.append({QStringLiteral("client_id"), checkedId(*clientId)});
    MaintenanceBootstrap read;
    QString token;
    const Reader reader = [&](const MaintenanceReply &reply) {
        read = readMaintenanceBootstrap(reply);
        token = readMaintenanceCsrfToken(reply);
    };
    co_await _request(call, clientId, true, reader);
    // Stored only once _request has returned, so a token that came with a changed session is not
    // kept.
    if (self)
        m_csrfToken = token;
    co_return read;
}

// Arguments are taken by value because the coroutine may be suspended after the caller's own are
// gone. Invalid ones throw before a request is made, and the caller sees the exception when it
// awaits the task.
QCoro::Task<MaintenancePage> NativeMaintenanceApi::list(MaintenanceSection section,
                                                        QString clientId,
                                                        std::optional<QString> cursor,
                                                        QString filter, MaintenanceQuery extra,
                                                        QString search)
{
    Call call {.path = sectionPath(section), .endpoint = true};
    call.query.append({QStringLiteral("client_id"), checkedId(clientId)});
    if (search.size() > 200 || filter.size() > 100)
        throw MaintenanceArgumentException(QStringLiteral("The maintenance search is too long."));
    const QStringList allowed = allowedFilters(section);
    for (const auto &[key, value] : extra) {
        // Extra keys are limited to the section's own, so they cannot repeat client_id, q, filter
        // or cursor, which are added here.
        if (!allowed.contains(key) || !filterValue(value))
            throw MaintenanceArgumentException(QStringLiteral("Invalid maintenance filters."));
    }
    checkToken(cursor);
    if (!search.isEmpty())
        call.query.append({QStringLiteral("q"), search});
    if (!filter.isEmpty())
        call.query.append({QStringLiteral("filter"), filter});
    if (cursor)
        call.query.append({QStringLiteral("cursor"), *cursor});
    call.query.append(extra);
    MaintenancePage page;
    // The reader fills locals by reference; they live in this coroutine's frame, which stays
    // suspended until _request is done.
    const Reader reader = [&](const MaintenanceReply &reply) {
        page = readMaintenancePage(reply);
        QSet<QString> ids;
        for (const MaintenanceRecord &item : page.items) {
            if (item.section != section)
                invalidReply("The maintenance response does not match.");
            // Ids must be unique within a page. Two pages are not compared, so a record may come
            // again on the next one.
            if (ids.contains(item.id))
                invalidReply("Duplicate maintenance records.");
            ids.insert(item.id);
        }
    };
    co_await _request(call, clientId, false, reader);
    co_return page;
}

QCoro::Task<MaintenanceRecord> NativeMaintenanceApi::detail(MaintenanceSection section,
                                                            QString recordId, QString clientId)
{
    // Not marked `endpoint`: a 404 here means that the record is gone, not that the server is too
    // old.
    Call call {.path = sectionPath(section) + checkedId(recordId) + u'/'};
    call.query.append({QStringLiteral("client_id"), checkedId(clientId)});
    MaintenanceRecord record;
    const Reader reader = [&](const MaintenanceReply &reply) {
        record = readMaintenanceItem(reply);
        if (record.section != section || record.id != recordId)
            invalidReply("The maintenance response does not match.");
    };
    co_await _request(call, clientId, false, reader);
    co_return record;
}

// Creates a record when `recordId` is absent and acts on that record otherwise. The checks run
// before the data is encoded, so a bad argument costs neither the hashing nor a pending request
// id.
QCoro::Task<MaintenanceMutationResult>
NativeMaintenanceApi::mutate(MaintenanceSection section, QString action, QString clientId,
                             MaintenanceValue data, std::optional<QString> recordId,
                             std::optional<QString> revision)
{
    checkedId(clientId);
    if (recordId)
        checkedId(*recordId);
    checkedAction(action);
    checkToken(revision);
    if (!data.isMap())
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance mutation data."));
    const MaintenanceValue canonicalData = canonical(data);
    Call call {.method = "POST", .path = sectionPath(section), .mutation = true};
    if (recordId)
        call.path += *recordId + u'/';
    call.query.append({QStringLiteral("client_id"), clientId});
    QPointer<NativeMaintenanceApi> self(this);
    // Together with the data these make the write's identity: the same action with the same data
    // on another record or revision is another write and gets its own request id.
    MaintenanceValue::List keyParts {maintenanceSectionName(section), clientId,
                                     optionalText(recordId), action, optionalText(revision)};
    QCoro::Task<MaintenanceWriteEncoding> encoding
        = encodedOffThread(std::move(keyParts), canonicalData);
    const MaintenanceWriteEncoding encoded = co_await std::move(encoding);
    // The object may have been closed and destroyed while the worker was encoding; _write needs
    // its members.
    if (!self)
        throw MaintenanceException(QStringLiteral("Maintenance is closed."));
    MaintenanceMutationResult result;
    const Reader reader = [&](const MaintenanceReply &reply) {
        result = readMaintenanceMutationResult(reply);
        // A new record's id is chosen by the server, so without `recordId` only the section can be
        // compared.
        if (result.item.section != section || (recordId && result.item.id != *recordId))
            invalidReply("The maintenance response does not match.");
    };
    co_await _write(encoded, call, action, revision, clientId, reader);
    co_return result;
}

QCoro::Task<MaintenanceRuleMeters> NativeMaintenanceApi::ruleMeters(QString assetId,
                                                                    QString clientId)
{
    // Marked `endpoint` although the path holds an id, so a 404 is reported as a server update,
    // not as a missing record.
    Call call {.path
               = QStringLiteral("/native-maintenance/rule-meters/") + checkedId(assetId) + u'/',
               .endpoint = true};
    call.query.append({QStringLiteral("client_id"), checkedId(clientId)});
    MaintenanceRuleMeters meters;
    const Reader reader = [&](const MaintenanceReply &reply) {
        // The reply repeats the asset it is for; one for another asset is refused before its
        // meters are read.
        if (reply.text("asset_id") != assetId)
            invalidReply("Meters for another asset.");
        meters = readMaintenanceRuleMeters(reply);
    };
    co_await _request(call, clientId, false, reader);
    co_return meters;
}

QCoro::Task<MaintenanceRuleTimelines> NativeMaintenanceApi::ruleTimeline(QString ruleId,
                                                                         QString clientId)
{
    Call call {.path
               = QStringLiteral("/native-maintenance/rule-timeline/") + checkedId(ruleId) + u'/',
               .endpoint = true};
    call.query.append({QStringLiteral("client_id"), checkedId(clientId)});
    MaintenanceRuleTimelines timelines;
    const Reader reader = [&](const MaintenanceReply &reply) {
        // As for the meters: the reply must be for the rule asked for.
        if (reply.text("rule_id") != ruleId)
            invalidReply("Timeline for another rule.");
        timelines = readMaintenanceRuleTimelines(reply);
    };
    co_await _request(call, clientId, false, reader);
    co_return timelines;
}

// Reads a resource when `call` has no action and writes it otherwise. Both ways share the argument
// checks and the reader, so a write's reply is checked as strictly as a read's.
QCoro::Task<MaintenanceValue> NativeMaintenanceApi::resource(QString name, QString clientId,
                                                             MaintenanceResourceCall call)
{
    if (!kResources.contains(name))
        throw MaintenanceArgumentException(QStringLiteral("Unknown maintenance resource."));
    checkedId(clientId);
    const QString invalidQuery = QStringLiteral("Invalid maintenance resource query.");
    if (call.query.size() > 20)
        throw MaintenanceArgumentException(invalidQuery);
    for (const auto &[key, value] : call.query) {
        // "client_id" is refused because the checked one is added below; a second could name
        // another client.
        if (key == u"client_id" || !resourceKey(key) || value.size() > 4000)
            throw MaintenanceArgumentException(invalidQuery);
    }
    if (call.id)
        checkedId(*call.id);
    if (call.action)
        checkedAction(*call.action);
    checkToken(call.revision);
    // Without an id the path is the resource's own, so a 404 means that the server lacks it; with
    // one it means a missing record.
    Call request {.path = QStringLiteral("/native-maintenance/resources/") + name + u'/',
                  .endpoint = !call.id,
                  .mutation = bool(call.action)};
    if (call.id)
        request.path += *call.id + u'/';
    request.query.append({QStringLiteral("client_id"), clientId});
    MaintenanceValue checked;
    const Reader reader = [&](const MaintenanceReply &reply) {
        checked = readMaintenanceResource(reply);
        if (name == u"billing")
            checkBilling(checked, call);
    };
    if (!call.action) {
        request.query.append(call.query);
        co_await _request(request, clientId, false, reader);
        co_return checked;
    }
    if (!call.data.isMap())
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance mutation data."));
    request.method = "POST";
    const MaintenanceValue canonicalData = canonical(call.data);
    QPointer<NativeMaintenanceApi> self(this);
    // The leading "resource" and the name keep these keys apart from those of mutate(), whose
    // lists start with a section and have one part fewer.
    MaintenanceValue::List keyParts {
        QStringLiteral("resource"), name,         clientId,
        optionalText(call.id),      *call.action, optionalText(call.revision)};
    QCoro::Task<MaintenanceWriteEncoding> encoding
        = encodedOffThread(std::move(keyParts), canonicalData);
    const MaintenanceWriteEncoding encoded = co_await std::move(encoding);
    if (!self)
        throw MaintenanceException(QStringLiteral("Maintenance is closed."));
    co_await _write(encoded, request, *call.action, call.revision, clientId, reader);
    co_return checked;
}

// Static work on its arguments alone, which lets it run on a worker thread. `canonicalData` must
// have come through canonical(), or equal writes could get different keys.
MaintenanceWriteEncoding NativeMaintenanceApi::encodeWrite(const MaintenanceValue::List &keyParts,
                                                           const MaintenanceValue &canonicalData)
{
    MaintenanceWriteEncoding encoded;
    encoded.data = canonicalData.toJson();
    // The key is the hash of the JSON list of the parts and the data,
    // hashed in pieces so that the data is written once.
    QByteArray head = MaintenanceValue::list(keyParts).toJson();
    // Reopens the list so that the data can follow as its last entry: ["a",null] becomes
    // ["a",null, and then takes the data and the closing bracket. Without parts only [ is left,
    // and no comma may follow it.
    head.chop(1);
    head += keyParts.empty() ? "" : ",";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(head);
    hash.addData(encoded.data);
    hash.addData(QByteArrayView("]"));
    encoded.key = hash.result().toHex();
    return encoded;
}

// Gives {"action":…,"data":…,"revision":…,"request_id":…}, with the revision left out when there
// is none. `data` goes in as it stands and must be finished JSON; these are the same bytes the key
// was hashed from. The texts are escaped by appendJsonString.
QByteArray NativeMaintenanceApi::writeBody(const QString &action, const QByteArray &data,
                                           const std::optional<QString> &revision,
                                           const QString &requestId)
{
    QByteArray body;
    // Room for the data and the short fields around it in one allocation; it is no limit, longer
    // texts make the array grow.
    body.reserve(data.size() + 160);
    body += "{\"action\":";
    appendJsonString(action, body);
    body += ",\"data\":";
    body += data;
    if (revision) {
        body += ",\"revision\":";
        appendJsonString(*revision, body);
    }
    body += ",\"request_id\":";
    appendJsonString(requestId, body);
    body += '}';
    return body;
}

// Sends a write under a request id that stays the same until its outcome is known. If the
// connection drops after the server has stored the change, the same write made again carries the
// same request_id, by which the server can recognise it.
QCoro::Task<void> NativeMaintenanceApi::_write(MaintenanceWriteEncoding encoded, Call call,
                                               QString action, std::optional<QString> revision,
                                               QString clientId, Reader read)
{
    const QByteArray key = encoded.key;
    QPointer<NativeMaintenanceApi> self(this);
    // With 32 writes open a new one is refused, but repeating one of the 32 still goes through,
    // since that is how it gets settled.
    if (!m_pendingRequestIds.contains(key) && m_pendingRequestIds.size() >= kPendingWriteLimit)
        throw MaintenanceException(QStringLiteral("Several saves could not be confirmed. Reopen "
                                                  "Maintenance before making more changes."));
    QString requestId = m_pendingRequestIds.value(key);
    if (requestId.isEmpty()) {
        requestId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Stored before the first await, so the same write started again while this one runs finds
        // the id and shares it.
        m_pendingRequestIds.insert(key, requestId);
    }
    try {
        call.csrf = co_await _maintenanceCsrf(clientId);
        call.body = writeBody(action, encoded.data, revision, requestId);
        co_await _request(call, clientId, false, read);
    } catch (const MaintenanceException &error) {
        const int status = error.statusCode().value_or(0);
        // With these codes the server has answered and refused, so a later attempt is a new write
        // and gets a new id. Others, such as 500 or no code at all, leave the outcome open and the
        // id is kept.
        const bool decided
            = status == 400 || status == 403 || status == 404 || status == 409 || status == 422;
        if (self && decided)
            m_pendingRequestIds.remove(key);
        throw;
    }
    // Once confirmed, the same change made again is meant as a second one and must not reuse the
    // id.
    if (self)
        m_pendingRequestIds.remove(key);
}

// Gives the stored token or waits for the one load under way: three writes started together cause
// a single bootstrap request.
QCoro::Task<QString> NativeMaintenanceApi::_maintenanceCsrf(QString clientId)
{
    if (m_csrfToken) {
        const QString token = *m_csrfToken;
        co_return token;
    }
    if (!m_csrfLoad) {
        m_csrfLoad = Latch<QString>::create();
        _loadToken(QPointer<NativeMaintenanceApi>(this), m_csrfLoad, clientId);
    }
    // A reference of its own keeps the latch alive for this waiter after m_csrfLoad has been
    // reset.
    const std::shared_ptr<Latch<QString>> load = m_csrfLoad;
    const QString token = co_await Latch<QString>::wait(load);
    co_return token;
}

// Runs on its own, with nobody awaiting it, so it must hand its errors to the latch. It therefore
// takes the object as a QPointer and shares ownership of the latch.
QCoro::Task<void> NativeMaintenanceApi::_loadToken(QPointer<NativeMaintenanceApi> self,
                                                   std::shared_ptr<Latch<QString>> latch,
                                                   QString clientId)
{
    try {
        co_await self->bootstrap(clientId);
    } catch (...) {
        // Cleared before the waiters wake, so one that tries again at once starts a new load
        // instead of joining the failed one. The comparison spares a newer load begun after
        // close().
        if (self && self->m_csrfLoad == latch)
            self->m_csrfLoad.reset();
        latch->fail(std::current_exception());
        co_return;
    }
    // The token arrives through the member that bootstrap() sets, so it can be read only while the
    // object exists and still has it.
    if (!self || !self->m_csrfToken) {
        latch->fail(std::make_exception_ptr(
            LiveMapStateException(QStringLiteral("Live map API is closed."))));
        co_return;
    }
    // Again cleared before the waiters wake; from here on callers find the stored token.
    if (self->m_csrfLoad == latch)
        self->m_csrfLoad.reset();
    latch->complete(*self->m_csrfToken);
}
