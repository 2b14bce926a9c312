/*
 * Talks to the platform's Asset Control endpoints for one website account and turns the replies
 * into checked records. A typical call checks its arguments, compares the web session with the one
 * pinned first, sends the request under that session, compares the reply with what was asked, and
 * lets _settle check the session again before a result or a user's sentence goes out. Bootstrap
 * also fills the shared state: the feature flags and the CSRF token that writes fetch through
 * _managementCsrf. Reads with a narrowed hierarchy visibility need a bootstrap first, since it
 * tells whether the platform can filter. Coroutines that use the client after a wait hold a copy
 * of its alive flag.
 */
#include "app/asset_control/data/native_asset_control_api.h"

#include "app/asset_control/data/asset_control_bootstrap_reply.h"
#include "app/asset_control/data/asset_control_page_reply.h"

#include "app/asset_control/records/asset_stats_tiles.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString kSessionChanged
    = QStringLiteral("Your session changed or expired. Reopen Asset Control.");
const QString kAccountChanged = QStringLiteral("Your account changed. Reopen Asset Control.");
const QString kUpdateRequired
    = QStringLiteral("A server update is required to use native Asset Control.");
const QString kVisibilityUpdate
    = QStringLiteral("A server update is required to filter client, customer and site statuses.");
// Used for writes whose outcome is unknown: the exchange failed or the reply broke a rule, so the
// server may or may not have applied the change. That is why it asks for a reload before another
// try.
const QString kUnconfirmedSave = QStringLiteral(
    "The save could not be confirmed. Reload the asset before trying again. Your changes have "
    "been kept.");
const QString kInvalidData
    = QStringLiteral("The server returned invalid asset data. Refresh and try again.");
const QString kListNotFound = QStringLiteral(
    "This client, customer or site is no longer available. Refresh and choose another scope.");
const QString kStatsNotFound = QStringLiteral("This asset or its stats are no longer available.");
// Ends in a slash, so callers append the id and then their own closing slash or subpath.
const QString kAssets = QStringLiteral("/native-asset-control/assets/");
const QString kClosed = QStringLiteral("Live map API is closed.");

[[noreturn]] void fail(const char *message)
{
    AssetControlJson::fail(message);
}

// After every wait: the client may have been deleted meanwhile, and then
// nothing of it may be touched.
void ensureAlive(const std::shared_ptr<bool> &alive)
{
    if (!*alive)
        throw LiveMapStateException(kClosed);
}

AssetControlException accountChanged()
{
    // Both flags are set, so code that only looks for an ended session reacts to a changed account
    // as well.
    return AssetControlException(kAccountChanged, {.sessionExpired = true, .accountChanged = true});
}

// What a failed exchange means to the user, by the first matching row.
AssetControlException mapped(const LiveMapException &error, bool endpoint, bool mutation,
                             const QString &notFound)
{
    const std::optional<int> status = error.statusCode();
    // An exchange that failed without any HTTP status counts as 0, which matches none of the codes
    // below and falls through to the general sentence at the end.
    const int code = status.value_or(0);
    if (error.sessionExpired())
        return AssetControlException(kSessionChanged,
                                     {.sessionExpired = true, .statusCode = status});
    // The meaning of 404 depends on the caller. With `endpoint` set, the path itself is taken to
    // be missing on an older platform; without it, the 404 falls to the later row and gives the
    // caller's `notFound` sentence.
    if (code == 405 || code == 501 || (code == 404 && endpoint))
        return AssetControlException(kUpdateRequired,
                                     {.updateRequired = true, .statusCode = status});
    // The conflict flag tells the editor that its revision is out of date, so the same save would
    // be refused again until the asset is reloaded.
    if (code == 409)
        return AssetControlException(
            QStringLiteral(
                "These asset details changed. Reload the latest details before saving again."),
            {.conflict = true, .statusCode = 409});
    if (code == 400 || code == 422)
        return AssetControlException(
            mutation ? QStringLiteral(
                "Check the asset details and try again. Your changes have been kept.")
                     : QStringLiteral("Check the Asset Control search and try again."),
            {.statusCode = status});
    if (code == 403)
        return AssetControlException(
            mutation ? QStringLiteral("You do not have permission for this asset action. Your "
                                      "changes have been kept.")
                     : QStringLiteral("You do not have permission to view these assets."),
            {.statusCode = status});
    if (code == 404)
        return AssetControlException(notFound, {.statusCode = 404});
    return AssetControlException(
        mutation
            ? kUnconfirmedSave
            : QStringLiteral("Could not load Asset Control. Check your connection and try again."),
        {.statusCode = status});
}

QString scopeTypeOf(const AssetControlScope &scope)
{
    // Read back as a reply's scope would be, so that a hand-made scope
    // obeys the same rules.
    return AssetControlScope::of(scope.type, scope.id).type;
}

QJsonArray bulkAssets(const QList<AssetControlRevision> &revisions)
{
    QSet<QString> ids;
    for (const AssetControlRevision &revision : revisions)
        ids.insert(revision.id);
    // Comparing the set with the list finds repeats: revisions for A, A and B make a set of 2
    // against a list of 3 and are refused. An empty selection and one of 101 are refused too.
    if (revisions.isEmpty() || revisions.size() > 100 || ids.size() != revisions.size())
        throw AssetControlArgumentException(
            QStringLiteral("Choose between 1 and 100 distinct assets."));
    QJsonArray assets;
    for (const AssetControlRevision &revision : revisions)
        assets.append(revision.toJson());
    return assets;
}

bool sameIds(const QStringList &list, const QSet<QString> &set)
{
    // Order does not matter and repeats in the list collapse, so B, A, B equals the set of A and
    // B. An id missing from either side makes the two differ.
    const QSet<QString> listed(list.begin(), list.end());
    return listed.size() == set.size() && listed == set;
}

QSet<QString> idsOf(const QList<AssetControlRevision> &revisions)
{
    QSet<QString> ids;
    for (const AssetControlRevision &revision : revisions)
        ids.insert(revision.id);
    return ids;
}

// The status that assets must show after a bulk operation. Operations that set no status, such as
// "edit" and "move", give none, and the caller then skips the status check.
std::optional<AssetControlStatus> statusAfter(const QString &operation)
{
    if (operation == u"activate")
        return AssetControlStatus::active;
    if (operation == u"deactivate")
        return AssetControlStatus::deactivated;
    if (operation == u"activation_ready")
        return AssetControlStatus::activationReady;
    return std::nullopt;
}

bool validCsrf(const QJsonValue &token)
{
    // Exactly 32 or exactly 64 ASCII letters and digits pass; 33 characters, or 32 with a hyphen
    // among them, do not. A token that is not a JSON string is refused before the pattern is
    // tried.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[A-Za-z0-9]{32}|[A-Za-z0-9]{64})$"));
    return token.isString() && pattern.match(token.toString()).hasMatch();
}

LiveMapQuery withVisibility(LiveMapQuery query, const AssetControlHierarchyVisibility &visibility)
{
    // An entry already in the query under the same key is removed before the new one is added, so
    // each visibility key reaches the server once and the given visibility wins. The query is
    // taken by value, which leaves the caller's copy plain for a retry without the filter.
    for (const auto &[key, value] : visibility.query()) {
        query.removeIf(
            [&key = key](const QPair<QString, QString> &item) { return item.first == key; });
        query.append({key, value});
    }
    return query;
}

} // namespace

QString assetControlSearchText(const QString &search)
{
    const QString trimmed = search.trimmed();
    // The length is measured after trimming and the control characters are looked for before it.
    // So 118 letters with five spaces on each side pass, while a control character at the very end
    // is refused even where trimming would have dropped it. The limit counts UTF-16 units, so an
    // emoji outside the basic plane takes two of the 120.
    if (trimmed.size() > 120 || assetControlHasControl(search))
        throw AssetControlArgumentException(
            QStringLiteral("The Asset Control search is invalid or too long."));
    return trimmed;
}

LiveMapQuery assetControlFilterQuery(const QString &search, const AssetControlScope &scope,
                                     AssetControlStatus status,
                                     const std::optional<QString> &category)
{
    // Builds the filter part shared by the summary and category requests. The id, search text and
    // category are left out when absent or empty, not sent as blank values; the scope type and
    // status are always sent.
    LiveMapQuery query {{QStringLiteral("scope"), scopeTypeOf(scope)}};
    const QString text = assetControlSearchText(search);
    // Called for its check alone; the category is added further down as it was given.
    if (category)
        assetControlCategoryFilter(*category);
    if (scope.id)
        query.append({QStringLiteral("id"), *scope.id});
    if (!text.isEmpty())
        query.append({QStringLiteral("q"), text});
    query.append({QStringLiteral("status"), assetControlStatusWire(status)});
    if (category)
        query.append({QStringLiteral("category"), *category});
    return query;
}

// The id goes through the id check once here, and every reply checked by _verified must then carry
// this same value.
NativeAssetControlApi::NativeAssetControlApi(std::unique_ptr<LiveMapApi> api, QString websiteUserId)
    : m_api(std::move(api))
    , m_websiteUserId(assetControlId(websiteUserId))
{ }

// Waiting coroutines own a share of the flag, not of the client, so the flag outlives this object.
// When they resume they read false and throw without touching a member.
NativeAssetControlApi::~NativeAssetControlApi()
{
    *m_alive = false;
}

void NativeAssetControlApi::close()
{
    // Dropping the token makes a later write go through a bootstrap again. Dropping the latch does
    // not strand its waiters, because the coroutine running the bootstrap holds its own share and
    // still completes or fails it.
    m_csrfToken.reset();
    m_pendingBootstrap.reset();
    m_api->close();
}

QCoro::Task<void> NativeAssetControlApi::verifyAccount()
{
    co_await _verifySession();
}

QCoro::Task<void> NativeAssetControlApi::verifySession()
{
    co_await _verifySession();
}

// Reads the current web session and compares it with the pinned one. The first success pins it,
// and the pin is not cleared again, so a client that met another session needs to be replaced by a
// new one. Requests that dereference m_pinnedSession rely on this having succeeded earlier in the
// same call.
QCoro::Task<void> NativeAssetControlApi::_verifySession()
{
    const std::shared_ptr<bool> alive = m_alive;
    QString session;
    try {
        session = co_await m_api->readSession();
    } catch (const LiveMapException &error) {
        ensureAlive(alive);
        throw AssetControlException(
            kSessionChanged, {.sessionExpired = true, .accountChanged = !error.sessionExpired()});
    }
    ensureAlive(alive);
    // An empty session means nobody is signed in. It must be refused before the pin below, or the
    // client would be tied to an empty session.
    if (session.isEmpty())
        throw AssetControlException(kSessionChanged, {.sessionExpired = true});
    if (m_pinnedSession && *m_pinnedSession != session)
        throw accountChanged();
    m_pinnedSession = session;
}

// The common end of a request, given the exception it left or null. The request's flags choose the
// wording: whether a 404 means a missing endpoint, whether something was being written, and what
// to say when the item is gone.
QCoro::Task<void> NativeAssetControlApi::_settle(std::exception_ptr failure, Request request)
{
    if (!failure) {
        // A good reply still counts only if the session is unchanged after it arrived. If another
        // user signed in while the request ran, the caller gets the changed-account error in place
        // of the data.
        co_await _verifySession();
        co_return;
    }
    // Replies that broke a rule and failed exchanges read as the user's
    // sentence, after the session check (whose failure wins); anything
    // else passes as it is.
    std::optional<AssetControlException> meaning;
    try {
        // Thrown again only to sort it by type. The meaning is stored and acted on after the
        // handlers, because C++ does not allow co_await inside a catch block.
        std::rethrow_exception(failure);
    } catch (const AssetControlArgumentException &) {
    } catch (const AssetControlFormatException &) {
        meaning = AssetControlException(request.mutation ? kUnconfirmedSave : kInvalidData);
    } catch (const LiveMapFormatException &) {
        meaning = AssetControlException(request.mutation ? kUnconfirmedSave : kInvalidData);
    } catch (const LiveMapException &error) {
        meaning = mapped(error, request.endpoint, request.mutation, request.notFound);
    } catch (...) { }
    // Argument errors and types not translated above keep their own message, and they leave
    // without a further session read.
    if (!meaning)
        std::rethrow_exception(failure);
    // Comes before the translated error on purpose: if the session ended, this throws first and
    // the user is told to reopen Asset Control, not to check the connection.
    co_await _verifySession();
    throw *meaning;
}

QJsonObject NativeAssetControlApi::_verified(const QJsonObject &reply) const
{
    // The version is tested before the account, so a reply in another format asks for an update
    // and is not taken for a changed account. The comparison is by JSON type as well: the number 1
    // passes, the string "1" does not.
    if (reply.value(u"version") != QJsonValue(1))
        throw AssetControlException(kUpdateRequired, {.updateRequired = true});
    if (reply.value(u"website_user_id") != QJsonValue(m_websiteUserId))
        throw accountChanged();
    return reply;
}

// Needs a pinned session, so callers run _verifySession first. The alive check must come before
// _verified, which reads the account id from this object.
QCoro::Task<QJsonObject> NativeAssetControlApi::_get(QString path, LiveMapQuery query)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QJsonObject reply = co_await m_api->getJsonWithSession(path, *m_pinnedSession, query);
    ensureAlive(alive);
    co_return _verified(reply);
}

QCoro::Task<QJsonObject> NativeAssetControlApi::_post(QString path, QJsonObject body)
{
    const std::shared_ptr<bool> alive = m_alive;
    // This may run a whole bootstrap when no token is held yet, so the client has to be checked
    // again before the request is sent. A platform that offers no management stops the write here,
    // before anything is posted.
    const QString token = co_await _managementCsrf();
    ensureAlive(alive);
    const QJsonObject reply = co_await m_api->postJsonWithCsrf(path, body, token, m_pinnedSession);
    ensureAlive(alive);
    co_return _verified(reply);
}

// Fetches the raw body of a read that takes hierarchy visibility, leaving the parsing and the
// check of the echoed filter to the caller. The body stays bytes so that bootstrap and page
// replies can be read from their text.
QCoro::Task<QByteArray>
NativeAssetControlApi::_hierarchyGet(QString path, AssetControlHierarchyVisibility visibility,
                                     bool bootstrap, LiveMapQuery query)
{
    const bool full = visibility.isFull();
    // A narrowed read is refused without a request unless an earlier bootstrap reported the
    // filter. Bootstrap itself is let through, since it is the call that finds out.
    if (!bootstrap && !full && !m_hierarchyVisibility)
        throw AssetControlException(kVisibilityUpdate, {.updateRequired = true});
    const std::shared_ptr<bool> alive = m_alive;
    LiveMapResponse response;
    bool retry = false;
    try {
        LiveMapRequestOptions filtered {.query = withVisibility(query, visibility),
                                        .session = *m_pinnedSession};
        response = co_await m_api->request("GET", path, std::move(filtered));
    } catch (const LiveMapException &error) {
        // A platform without the filter refuses its keys.
        if (error.statusCode() != 400 || !full)
            throw;
        retry = true;
    }
    ensureAlive(alive);
    if (retry) {
        LiveMapRequestOptions plain {.query = query, .session = *m_pinnedSession};
        response = co_await m_api->request("GET", path, std::move(plain));
    }
    ensureAlive(alive);
    co_return response.body;
}

// Checks that the server applied the visibility asked for. With no echo in the reply, only a full
// visibility on a platform without the filter passes; with an echo, it must equal the request, and
// a narrowed one also needs the platform to report support.
QJsonObject NativeAssetControlApi::_hierarchyChecked(
    const QJsonObject &raw, const AssetControlHierarchyVisibility &visibility, bool bootstrap) const
{
    const bool full = visibility.isFull();
    const QJsonObject reply = _verified(raw);
    const QJsonValue capabilities = reply.value(u"capabilities");
    // Bootstrap reads the support from its own reply, because m_hierarchyVisibility is set only
    // after this check and could still hold the value from before. The other reads use what the
    // last bootstrap stored.
    const bool supported = bootstrap ? capabilities.isObject()
            && capabilities.toObject().value(u"hierarchy_visibility_v1") == QJsonValue(true)
                                     : m_hierarchyVisibility;
    const QJsonValue echo = reply.value(u"hierarchy_visibility");
    if (echo.isUndefined()) {
        if (!full || supported)
            throw AssetControlException(kVisibilityUpdate, {.updateRequired = true});
    } else {
        if (!echo.isObject())
            fail("The hierarchy visibility differs.");
        // An echo that differs means the rows were filtered in another way than the screen shows,
        // so the reply is refused and not displayed under the wrong filter.
        if (AssetControlHierarchyVisibility::fromJson(echo.toObject(), true) != visibility)
            fail("The hierarchy visibility differs.");
    }
    if (!full && !supported)
        throw AssetControlException(kVisibilityUpdate, {.updateRequired = true});
    return reply;
}

QCoro::Task<QJsonObject>
NativeAssetControlApi::_hierarchyRead(QString path, AssetControlHierarchyVisibility visibility,
                                      bool bootstrap, LiveMapQuery query)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QByteArray body = co_await _hierarchyGet(path, visibility, bootstrap, query);
    ensureAlive(alive);
    // The body is put back into a response so that the platform client's own decoder parses it,
    // with the same errors as its other JSON replies.
    LiveMapResponse response;
    response.body = body;
    co_return _hierarchyChecked(LiveMapApi::decodeJson(response), visibility, bootstrap);
}

QCoro::Task<AssetControlBootstrap>
NativeAssetControlApi::_readBootstrap(AssetControlHierarchyVisibility visibility)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QByteArray body = co_await _hierarchyGet(
        QStringLiteral("/native-asset-control/bootstrap/"), visibility, true);
    ensureAlive(alive);
    const AssetControlBootstrapReply text(body);
    // The envelope is checked before the full read, so an outdated platform or another account is
    // reported as such and not as invalid data. The feature flags are stored only after both steps
    // have passed.
    const QJsonObject reply = _hierarchyChecked(text.envelope(), visibility, true);
    AssetControlBootstrap bootstrap = text.read();
    m_hierarchyVisibility = bootstrap.features.hierarchyVisibility;
    m_management = bootstrap.features.management;
    // The token is required only where management is offered. Without it the stored flags still
    // allow reading, and _managementCsrf refuses writes with a request for an update.
    if (bootstrap.features.management) {
        const QJsonValue token = reply.value(u"csrf_token");
        if (!validCsrf(token))
            fail("Invalid asset CSRF token.");
        m_csrfToken = token.toString();
    }
    co_return bootstrap;
}

QCoro::Task<AssetControlBootstrap>
NativeAssetControlApi::bootstrap(AssetControlHierarchyVisibility visibility)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Pins or checks the session first, because the read below dereferences the pin. The other
    // requests in this class open the same way.
    co_await _verifySession();
    AssetControlBootstrap bootstrap;
    std::exception_ptr failure;
    try {
        bootstrap = co_await _readBootstrap(visibility);
    } catch (...) {
        // The exception is kept for use outside the handler, since _settle has to wait and
        // co_await is not allowed in a catch block. A null pointer afterwards means success.
        failure = std::current_exception();
    }
    // _settle is a member and uses the client at once, so a client deleted during the request must
    // be noticed before the call.
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true});
    co_return bootstrap;
}

QCoro::Task<AssetControlSummary>
NativeAssetControlApi::summary(QString category, QString search, AssetControlScope scope,
                               AssetControlStatus status,
                               AssetControlHierarchyVisibility visibility)
{
    // Built before the session check, so a bad search, scope or category is refused without any
    // request.
    const LiveMapQuery query = assetControlFilterQuery(search, scope, status, category);
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlSummary summary;
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await _hierarchyRead(
            QStringLiteral("/native-asset-control/summary/"), visibility, false, query);
        summary = AssetControlSummary::fromJson(reply);
        // The reply repeats the filter it was computed for. The search is compared in trimmed
        // form, as it was sent: a search of " pump " must come back as "pump". Any difference
        // refuses the totals, which would otherwise appear under the wrong filter.
        if (summary.scope != scope || summary.query != assetControlSearchText(search)
            || summary.status != status || summary.category != category)
            fail("The asset summary scope differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true});
    co_return summary;
}

QCoro::Task<AssetControlCategories>
NativeAssetControlApi::categories(AssetControlScope scope, AssetControlStatus status,
                                  AssetControlHierarchyVisibility visibility, QString search)
{
    // No category is passed, so neither the query nor the comparison below mentions one.
    const LiveMapQuery query = assetControlFilterQuery(search, scope, status);
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlCategories categories;
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await _hierarchyRead(
            QStringLiteral("/native-asset-control/categories/"), visibility, false, query);
        categories = AssetControlCategories::fromJson(reply);
        if (categories.scope != scope || categories.query != assetControlSearchText(search)
            || categories.status != status)
            fail("The asset category scope differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true});
    co_return categories;
}

QCoro::Task<AssetControlPage>
NativeAssetControlApi::list(std::optional<QString> cursor, AssetControlScope scope,
                            AssetControlStatus status, AssetControlHierarchyVisibility visibility,
                            int pageSize, QString search)
{
    // "all" and "reference" only satisfy the checks in _list. With `extended` false, neither the
    // category nor the sort is sent to the server or compared with the reply.
    AssetControlPage page
        = co_await _list(cursor, pageSize, search, scope, status, visibility, QStringLiteral("all"),
                         false, QStringLiteral("reference"));
    co_return page;
}

QCoro::Task<AssetControlPage>
NativeAssetControlApi::listFiltered(QString category, std::optional<QString> cursor, QString search,
                                    AssetControlScope scope, QString sort,
                                    AssetControlStatus status,
                                    AssetControlHierarchyVisibility visibility, int pageSize)
{
    AssetControlPage page
        = co_await _list(cursor, pageSize, search, scope, status, visibility, category, true, sort);
    co_return page;
}

// The one path behind both list calls. Arguments are checked in full before the session is read;
// the body is then checked as an envelope, read as a page, and compared row by row with the
// request.
QCoro::Task<AssetControlPage>
NativeAssetControlApi::_list(std::optional<QString> cursor, int pageSize, QString search,
                             AssetControlScope scope, AssetControlStatus status,
                             AssetControlHierarchyVisibility visibility, QString category,
                             bool extended, QString sort)
{
    LiveMapQuery query {{QStringLiteral("scope"), scopeTypeOf(scope)}};
    const QString text = assetControlSearchText(search);
    if (pageSize < 1 || pageSize > 100)
        throw AssetControlArgumentException(QStringLiteral("Must be between 1 and 100."),
                                            QStringLiteral("limit"));
    // The cursor, sort and category are checked here for their own sake and sent later as they
    // were given.
    if (cursor)
        assetControlCursor(*cursor);
    assetControlSort(sort);
    assetControlCategoryFilter(category);
    if (scope.id)
        query.append({QStringLiteral("id"), *scope.id});
    if (!text.isEmpty())
        query.append({QStringLiteral("q"), text});
    query.append({QStringLiteral("status"), assetControlStatusWire(status)});
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    query.append({QStringLiteral("limit"), QString::number(pageSize)});
    if (extended) {
        query.append({QStringLiteral("sort"), sort});
        query.append({QStringLiteral("category"), category});
    }

    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlPage page;
    std::exception_ptr failure;
    try {
        const QByteArray body = co_await _hierarchyGet(kAssets, visibility, false, query);
        ensureAlive(alive);
        const AssetControlPageReply reply(body);
        // Run for its exceptions only. Version, account and visibility are settled on the envelope
        // before the rows are read.
        _hierarchyChecked(reply.envelope(), visibility, false);
        page = reply.read();
        // The count for the requested status is the upper bound for the page and for its total.
        // With a page size of 50, a status count of 40 and 3 items, a total of 7 passes because 3
        // <= 7 <= 40; totals of 2 or 41 do not. A page without a total skips that part.
        const qint64 statusCount = page.counts.of(status);
        // A next cursor is accepted only on a page that has items and only if it differs from the
        // one just sent. Otherwise a caller following cursors could go round without getting any
        // further.
        bool fits = page.scope == scope && page.query == text && page.status == status
            && (!extended || (page.sort == sort && page.category == category))
            && page.items.size() <= pageSize && page.items.size() <= statusCount
            && (!page.totalMatching
                || (*page.totalMatching >= page.items.size() && *page.totalMatching <= statusCount))
            && (!page.nextCursor || (!page.items.isEmpty() && page.nextCursor != cursor));
        for (const AssetControlAsset &asset : page.items) {
            // Each row must belong to the requested scope, status and category by its own fields,
            // so one stray asset refuses the whole page. A scope type other than these three adds
            // no condition on the row.
            if (scope.type == u"client")
                fits = fits && asset.clientId == scope.id;
            else if (scope.type == u"customer")
                fits = fits && asset.customerId == scope.id;
            else if (scope.type == u"site")
                fits = fits && asset.siteId == scope.id;
            fits = fits && (status == AssetControlStatus::all || asset.status == status);
            // "uncategorised" is the reverse of a normal category: the asset must have none. "all"
            // adds no condition, and any other value must be among the asset's category ids.
            if (extended && category == u"uncategorised")
                fits = fits && asset.categories.isEmpty();
            else if (extended && category != u"all")
                fits = fits && asset.categoryIds().contains(category);
        }
        if (!fits)
            fail("The asset response scope differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    // `endpoint` stays unset here, so a 404 is read as a scope that is gone and not as an outdated
    // platform.
    co_await _settle(failure, {.notFound = kListNotFound});
    co_return page;
}

QCoro::Task<AssetControlDetail>
NativeAssetControlApi::detail(QString assetId, AssetControlHierarchyVisibility visibility)
{
    const QString id = assetControlId(assetId);
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlDetail detail;
    std::exception_ptr failure;
    try {
        const QJsonObject reply = co_await _hierarchyRead(kAssets + id + u'/', visibility);
        detail = AssetControlDetail::fromJson(reply);
        // The reply must be about the asset asked for; otherwise the details of one asset would be
        // shown under another.
        if (detail.asset.id != id)
            fail("The asset response identity differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {});
    co_return detail;
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::detail(QString assetId)
{
    AssetControlDetail read = co_await detail(assetId, AssetControlHierarchyVisibility());
    co_return read;
}

// Gives the token for writes, running a bootstrap when none is held. Writers that arrive together
// share one bootstrap through the latch: the first runs it, the rest wait and then read the token
// it stored, or receive its failure.
QCoro::Task<QString> NativeAssetControlApi::_managementCsrf()
{
    // A held token is returned without any wait or request, and so without a session check;
    // callers make that check themselves.
    if (m_csrfToken) {
        const QString token = *m_csrfToken;
        co_return token;
    }
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<Latch<void>> latch = m_pendingBootstrap;
    if (latch) {
        co_await Latch<void>::wait(latch);
    } else {
        // This caller runs the bootstrap; writers that come meanwhile wait
        // for it.
        latch = Latch<void>::create();
        // Published before the first wait, so a writer that comes during the bootstrap finds the
        // latch and does not start a second one.
        m_pendingBootstrap = latch;
        std::exception_ptr failure;
        try {
            co_await bootstrap();
        } catch (...) {
            failure = std::current_exception();
        }
        // The latch is removed before it is completed or failed, so a later writer starts afresh
        // and does not join a finished attempt. The alive test comes first because the comparison
        // reads a member, and the comparison leaves alone a latch that is no longer this one.
        if (*alive && m_pendingBootstrap == latch)
            m_pendingBootstrap.reset();
        if (failure) {
            // The waiters get the same exception as this caller. Without it they would stay
            // suspended after a failed bootstrap.
            latch->fail(failure);
            std::rethrow_exception(failure);
        }
        latch->complete();
    }
    ensureAlive(alive);
    // Reached by the runner and the waiters alike. A bootstrap can succeed on a platform that
    // offers no management, and then there is no token to write with.
    if (!m_management || !m_csrfToken)
        throw AssetControlException(
            QStringLiteral("A server update is required to manage assets natively."),
            {.updateRequired = true});
    const QString token = *m_csrfToken;
    co_return token;
}

QCoro::Task<AssetControlEditorData> NativeAssetControlApi::loadEditor(QString assetId)
{
    const QString id = assetControlId(assetId);
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlEditorData editor;
    std::exception_ptr failure;
    try {
        // Goes through _get and not the hierarchy read, since the editor takes no visibility
        // filter; version and account are still checked.
        const QJsonObject reply = co_await _get(kAssets + id + QStringLiteral("/edit/"), {});
        editor = AssetControlEditorData::fromJson(reply);
        if (editor.assetId != id)
            fail("The asset editor identity differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {});
    co_return editor;
}

QCoro::Task<AssetControlEditorData>
NativeAssetControlApi::saveEditor(QString assetId, QString expectedRevision, QJsonObject values)
{
    const QString id = assetControlId(assetId);
    // The revision the user edited from is sent along with the fields. A 409 in answer becomes the
    // conflict error, which asks for the latest details before saving again.
    assetControlRevision(expectedRevision);
    const QJsonObject fields = assetControlEditorFields(values);
    // Tested on the checked fields, so a save with nothing to change is refused before the session
    // is read or a token fetched.
    if (fields.isEmpty())
        throw AssetControlArgumentException(QStringLiteral("No asset changes were supplied."));
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlEditorData editor;
    std::exception_ptr failure;
    try {
        const QJsonObject body {{QStringLiteral("expected_revision"), expectedRevision},
                                {QStringLiteral("fields"), fields}};
        const QJsonObject reply = co_await _post(kAssets + id + QStringLiteral("/edit/"), body);
        editor = AssetControlEditorData::fromJson(reply);
        // After a write, a reply that fails its checks does not prove that the save failed. With
        // `mutation` set, the user is told that it could not be confirmed and not that the data is
        // invalid.
        if (editor.assetId != id)
            fail("The saved asset identity differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.mutation = true});
    co_return editor;
}

QCoro::Task<AssetControlEditorData>
NativeAssetControlApi::loadNewEditor(std::optional<QString> siteId)
{
    LiveMapQuery query;
    if (siteId)
        query.append({QStringLiteral("site_id"), assetControlId(*siteId)});
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlEditorData editor;
    std::exception_ptr failure;
    try {
        const QJsonObject reply
            = co_await _get(QStringLiteral("/native-asset-control/create/"), query);
        editor = AssetControlEditorData::fromJson(reply);
        const QJsonValue site = editor.fields.value(u"site_id");
        // A form for a new asset must carry no asset id. When a site was asked for, the form must
        // also name that site, or the asset would be started somewhere else; without a requested
        // site, whatever the form holds is accepted.
        if (editor.assetId || (siteId && site != QJsonValue(*siteId)))
            fail("The new asset site differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true});
    co_return editor;
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::createAsset(QJsonObject values,
                                                                   QString siteId)
{
    const QString site = assetControlId(siteId);
    // The separate argument wins: insert replaces a "site_id" already among the values, so the
    // site checked in the reply is the one that was sent.
    values.insert(QStringLiteral("site_id"), site);
    const QJsonObject fields = assetControlEditorFields(values);
    static const QStringList allowed {QStringLiteral("reference"), QStringLiteral("name"),
                                      QStringLiteral("site_id"), QStringLiteral("category_ids")};
    for (auto field = fields.begin(); field != fields.end(); ++field) {
        // Creation takes fewer fields than editing. Values with "name" and "site_id" pass, while a
        // further field outside these four refuses the whole call before any request.
        if (!allowed.contains(field.key()))
            throw AssetControlArgumentException(QStringLiteral("Unsupported new asset fields."));
    }
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlDetail detail;
    std::exception_ptr failure;
    try {
        const QJsonObject body {{QStringLiteral("fields"), fields}};
        const QJsonObject reply
            = co_await _post(QStringLiteral("/native-asset-control/create/"), body);
        detail = AssetControlDetail::fromJson(reply);
        const QJsonValue created = reply.value(u"asset_id");
        // The id is given twice in the reply, on its own and in the details, and both must agree.
        // The asset must also lie in the requested site. A mismatch is reported as an unconfirmed
        // save, since the asset may exist by then.
        if (!created.isString() || assetControlId(created.toString()) != detail.asset.id
            || detail.asset.siteId != site)
            fail("The created asset identity differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true, .mutation = true});
    co_return detail;
}

QCoro::Task<AssetControlBulkOptions>
NativeAssetControlApi::loadBulkOptions(QList<AssetControlRevision> revisions)
{
    const QJsonArray assets = bulkAssets(revisions);
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlBulkOptions options;
    std::exception_ptr failure;
    try {
        const QJsonObject body {{QStringLiteral("assets"), assets}};
        // Sent as a POST, so it needs the CSRF token, but it changes nothing: `mutation` stays
        // unset below and failures use the wording for reading.
        const QJsonObject reply
            = co_await _post(QStringLiteral("/native-asset-control/bulk-options/"), body);
        options = AssetControlBulkOptions::fromJson(reply);
        // The options must cover exactly the chosen assets; options worked out for only some of
        // them could offer an action the others do not allow.
        if (!sameIds(options.assetIds, idsOf(revisions)))
            fail("The bulk asset selection differs.");
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true});
    co_return options;
}

QCoro::Task<AssetControlBulkResult>
NativeAssetControlApi::bulkMutate(QList<AssetControlRevision> revisions, QString operation,
                                  QJsonObject fields, std::optional<QString> siteId)
{
    assetControlBulkOperation(operation);
    const QJsonArray assets = bulkAssets(revisions);
    const QJsonObject values = assetControlEditorFields(fields);
    QJsonObject body {{QStringLiteral("operation"), operation}, {QStringLiteral("assets"), assets}};
    // Each operation has its own shape: a move takes a site and no fields, an edit takes fields
    // and no site, and the others take neither. All of this is settled before the first wait.
    if (operation == u"move") {
        if (!siteId)
            assetControlId(QString());
        body.insert(QStringLiteral("site_id"), assetControlId(*siteId));
        if (!values.isEmpty())
            throw AssetControlArgumentException(QStringLiteral("A move cannot edit other fields."));
    } else if (siteId || (operation == u"edit") == values.isEmpty()) {
        // The two tests are equal in just the wrong cases. An edit without fields gives true ==
        // true and an activation with fields gives false == false, so both are refused; an edit
        // with fields gives true == false and goes on.
        throw AssetControlArgumentException(QStringLiteral("Invalid fields for this bulk action."));
    } else if (operation == u"edit") {
        body.insert(QStringLiteral("fields"), values);
    }
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    AssetControlBulkResult result;
    std::exception_ptr failure;
    try {
        const QJsonObject reply
            = co_await _post(QStringLiteral("/native-asset-control/bulk/"), body);
        result = AssetControlBulkResult::fromJson(reply);
        // The action counts only if it was applied to the whole selection. For assets A, B and C,
        // a reply naming A and B is refused, and the user is told that the save could not be
        // confirmed.
        if (result.operation != operation || !sameIds(result.appliedIds, idsOf(revisions)))
            fail("The bulk asset result differs.");
        const std::optional<AssetControlStatus> status = statusAfter(operation);
        for (const AssetControlAsset &asset : result.items) {
            // The returned assets must already show the effect: the new site after a move, or the
            // new status after a status change. After an edit neither test applies.
            if ((operation == u"move" && asset.siteId != siteId)
                || (status && asset.status != *status))
                fail("The updated assets differ from the action.");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.endpoint = true, .mutation = true});
    co_return result;
}

QCoro::Task<QJsonObject> NativeAssetControlApi::readHistoryJson(QString assetId, QString section,
                                                                LiveMapQuery query)
{
    const QString id = assetControlId(assetId);
    // The section becomes part of the path, so only these two fixed names are let through.
    if (section != u"changes" && section != u"device-log")
        throw AssetControlArgumentException(QStringLiteral("Unsupported asset history."),
                                            QStringLiteral("section"));
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    QJsonObject reply;
    std::exception_ptr failure;
    try {
        // The reply is returned as JSON once its version and account have been checked; reading
        // the history entries is left to the caller.
        reply = co_await _get(kAssets + id + u'/' + section + u'/', query);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(
        failure, {.notFound = QStringLiteral("This asset or its history is no longer available.")});
    co_return reply;
}

QCoro::Task<QString> NativeAssetControlApi::readStatsTiles(QString assetId)
{
    const QString id = assetControlId(assetId);
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    QString html;
    std::exception_ptr failure;
    try {
        const LiveMapQuery query {{QStringLiteral("scope"), QStringLiteral("asset")},
                                  {QStringLiteral("id"), id},
                                  {QStringLiteral("embed"), QStringLiteral("1")}};
        // HTML carries no version or account id to compare, so _verified has no part here. The
        // pinned session sent with the request and the session check in _settle tie the page to
        // the account.
        html = co_await m_api->getHtmlWithSession(QStringLiteral("/asset-control-2/assets/stats/"),
                                                  *m_pinnedSession, query);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.notFound = kStatsNotFound});
    co_return html;
}

QCoro::Task<QString> NativeAssetControlApi::readStatsTile(QString assetId, QString key,
                                                          LiveMapQuery options)
{
    const QString id = assetControlId(assetId);
    static const QRegularExpression tileKey(QStringLiteral("^[a-z_]{1,40}$"));
    // One to 40 lowercase letters or underscores: "daily_use" passes, while "Daily", "use2" and an
    // empty key are refused before any request.
    if (!tileKey.match(key).hasMatch())
        throw AssetControlArgumentException(QStringLiteral("Unsupported stats tile."),
                                            QStringLiteral("key"));
    LiveMapQuery query {{QStringLiteral("tile"), key},
                        {QStringLiteral("scope"), QStringLiteral("asset")},
                        {QStringLiteral("id"), id}};
    // The caller's options go through assetStatsOptions and follow the fixed entries for tile,
    // scope and id.
    query.append(assetStatsOptions(options));
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    QString html;
    std::exception_ptr failure;
    try {
        html = co_await m_api->getHtmlWithSession(
            QStringLiteral("/asset-control-2/assets/stats/tile/"), *m_pinnedSession, query);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    co_await _settle(failure, {.notFound = kStatsNotFound});
    co_return html;
}

QCoro::Task<QString> NativeAssetControlApi::emailStatsReport(QString assetId, AssetStatEmail email)
{
    const QString id = assetControlId(assetId);
    const std::shared_ptr<bool> alive = m_alive;
    // Fetched outside the try block: a failing bootstrap has already been through _settle, so its
    // error goes to the caller without being translated a second time.
    const QString token = co_await _managementCsrf();
    // Needed even with the token in hand, because a held token is returned without looking at the
    // session.
    co_await _verifySession();
    QString html;
    std::exception_ptr failure;
    try {
        LiveMapQuery fields;
        for (const auto &[key, value] : email.values)
            fields.append({key, value});
        const LiveMapQuery query {{QStringLiteral("scope"), QStringLiteral("asset")},
                                  {QStringLiteral("id"), id}};
        // The form fields come from the email record and go in the body, while the asset is named
        // in the query.
        html = co_await m_api->postHtmlFormWithSession(email.path, token, *m_pinnedSession, fields,
                                                       query);
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    // Marked as a mutation, so a lost reply reads as unconfirmed: the report may already have been
    // sent.
    co_await _settle(failure, {.mutation = true});
    co_return html;
}

BeaconEnrollmentApi NativeAssetControlApi::beaconEnrollment()
{
    // Both functions may be kept longer than the client. They capture the flag beside `this` and
    // test it before using the client, so a late call throws at once and no task is started.
    const std::shared_ptr<bool> alive = m_alive;
    return {
        .options =
            [this, alive](LiveMapQuery query) {
                ensureAlive(alive);
                return beaconOptions(std::move(query));
            },
        .enroll =
            [this, alive](QJsonObject body) {
                ensureAlive(alive);
                return beaconEnrol(std::move(body));
            },
    };
}

QCoro::Task<QJsonObject> NativeAssetControlApi::beaconOptions(LiveMapQuery query)
{
    // Tells the shared beacon endpoint which screen is asking. It is added to whatever query the
    // caller gives.
    query.append({QStringLiteral("context"), QStringLiteral("asset_control")});
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    // These replies come from the beacon endpoints and skip _verified and _settle, so the platform
    // client's errors reach the caller untranslated.
    const QJsonObject reply = co_await m_api->getJsonWithSession(
        QStringLiteral("/beacons/onboarding/options/"), *m_pinnedSession, query);
    ensureAlive(alive);
    // Checked again before the reply is handed out, so options fetched while the account changed
    // are not used.
    co_await _verifySession();
    co_return reply;
}

QCoro::Task<QJsonObject> NativeAssetControlApi::beaconEnrol(QJsonObject body)
{
    // Insert replaces any "context" the caller put in the body, so an enrolment from here is
    // marked as coming from Asset Control.
    body.insert(QStringLiteral("context"), QStringLiteral("asset_control"));
    const std::shared_ptr<bool> alive = m_alive;
    co_await _verifySession();
    // Taken after the session check and just before the post. On a client without a token this
    // runs the bootstrap, and a platform without management stops the enrolment here with nothing
    // sent.
    const QString token = co_await _managementCsrf();
    const QJsonObject reply = co_await m_api->postJsonWithCsrf(
        QStringLiteral("/beacons/onboarding/enroll/"), body, token, m_pinnedSession);
    ensureAlive(alive);
    // If the session changed in the meantime, this throws although the enrolment was already
    // posted, so an error from here does not mean that nothing was enrolled.
    co_await _verifySession();
    co_return reply;
}
