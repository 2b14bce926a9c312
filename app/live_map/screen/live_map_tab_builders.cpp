/*
 * Builds live map tabs from a context that the workspace supplies. The builders ask for a new
 * context at each build, turn it and an optional tab request into workspace inputs, and create the
 * widget. API clients read their session through the context and can be pinned to one session, so
 * that a change of account raises an error. The account check uses such a pinned client to fetch
 * the profile id, then reads the session again before it trusts the answer.
 */
#include "app/live_map/screen/live_map_tab_builders.h"

#include "app/platform_data/native_history_session.h"

#include "app/live_map/toolbar/map_toolbar_dock.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/platform_data/live_map_log.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/foundation/app_exception.h"

#include <QPointer>

namespace {

const QString kTabAccountChanged = QStringLiteral("Your account changed. Reopen the map.");

// The boot screen's reader for a client that must speak for one particular
// session.
QCoro::Task<std::optional<QString>> readExpected(SessionReader read, QString expected)
{
    // The reader is a by-value parameter, so it stays alive in this coroutine's frame until its
    // task has finished.
    std::optional<QString> value = co_await read();
    // A missing session also differs from the expected one, so signing out throws just as changing
    // account does.
    if (value != expected)
        throw LiveMapException(kTabAccountChanged);
    co_return value;
}

// Returns an empty function when the parent is not in a workspace tab. Otherwise the scope is
// looked up again at each call, and a widget that has gone or left its tab makes the call do
// nothing.
std::function<void()> tabBack(QWidget *parent)
{
    QPointer<QWidget> host(parent);
    if (!NativeWorkspaceTabScope::maybeOf(parent))
        return {};
    return [host] {
        if (NativeWorkspaceTabScope *scope
            = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
            scope->back();
    };
}

// Returns null when there is no context factory or when building throws an AppException; other
// exceptions pass through. The try block covers the inputs as well as the workspace, because the
// asset reference is made in liveMapInputs.
QWidget *buildLiveMap(const std::function<LiveMapTabContext()> &makeContext, QWidget *parent,
                      const std::optional<NativeMapTabRequest> &request)
{
    if (!makeContext)
        return nullptr;
    const LiveMapTabContext context = makeContext();
    try {
        auto *workspace = new LiveMapWorkspace(liveMapInputs(context, request, tabBack(parent)),
                                               context.screen, parent);
        // On the desktop the toolbar sits in the tab's chip when it can.
        if (workspace->screen())
            MapToolbarDock::attach(workspace->screen());
        return workspace;
    } catch (const AppException &error) {
        // A restored request with a malformed asset reference builds nothing.
        qCWarning(lcLiveMap) << "map tab:" << error.message();
        return nullptr;
    }
}

} // namespace

// Without an expected session the client uses the context's reader as it is. With one, say "s1",
// each read is compared first, and a read that gives "s2" throws.
std::unique_ptr<LiveMapApi> createPinnedLiveMapApi(const LiveMapTabContext &context,
                                                   std::optional<QString> expectedSession)
{
    SessionReader read = context.readSession;
    if (expectedSession) {
        read = [inner = context.readSession, expected = *expectedSession] {
            return readExpected(inner, expected);
        };
    }
    auto session = std::make_shared<NativeHistorySession>(std::move(read), context.current);
    return std::make_unique<LiveMapApi>(context.platformOrigin, session->reader());
}

// Fills in what is common to each tab first, then what the request adds. Without a request the
// result has no initial view, site or asset.
LiveMapWorkspaceInputs liveMapInputs(const LiveMapTabContext &context,
                                     const std::optional<NativeMapTabRequest> &request,
                                     std::function<void()> onExit)
{
    LiveMapWorkspaceInputs inputs;
    // The context is captured by value, since the factory can be called after the caller's context
    // has gone.
    inputs.createApi = [context] { return createPinnedLiveMapApi(context); };
    LiveMapScreenInputs &screen = inputs.screen;
    const QUrl origin = context.platformOrigin;
    const auto openWeb = context.openWeb;
    screen.openAssetControlPage = [origin, openWeb](const QString &assetId) {
        if (!openWeb)
            return;
        // The leading slash replaces whatever path the origin has.
        QUrl page = origin.resolved(QUrl(QStringLiteral("/asset-control-2/")));
        // The id is encoded so that it stays a single value: "A&1" becomes "A%261", where a bare
        // "&" would start another query field.
        page.setQuery(QStringLiteral("asset_id=")
                      + QString::fromLatin1(QUrl::toPercentEncoding(assetId)));
        openWeb(page);
    };
    screen.onAuthExpired = context.onAuthExpired;
    screen.onExit = std::move(onExit);
    screen.verifyAccount = context.verifyAccount;
    screen.viewStore = context.viewStore;
    screen.accountSync = context.accountSync;
    screen.assetControl = context.assetControl;
    screen.openSearchAction = context.openSearchAction;
    screen.openAssetSettings = context.openAssetSettings;
    screen.historyPage = context.historyPage;
    screen.prestartPage = context.prestartPage;
    if (!request)
        return inputs;
    screen.initialView = request->view;
    // A site without a saved view opens on a default view of its client.
    if (!screen.initialView && request->siteId)
        screen.initialView = MapViewPreferences(request->clientId);
    screen.initialSiteId = request->siteId;
    screen.assetIds = request->assetIds;
    // A label without an asset set is dropped.
    if (request->assetIds)
        screen.assetSetLabel = request->assetLabel;
    // This can throw for a malformed reference, which buildLiveMap turns into a null widget.
    if (request->assetId)
        screen.focusedAsset = MapFavouriteRef(*request->assetId, request->clientId);
    return inputs;
}

// Ties the profile id to one session by reading the session before and after the request. The
// context is taken by value because it must outlast the waits.
QCoro::Task<MapViewScope> verifyMapAccountByProfile(LiveMapTabContext context)
{
    const std::optional<QString> session = co_await context.readSession();
    if (!session || session->isEmpty())
        throw LiveMapStateException(QStringLiteral("Sign in to sync your map settings."));
    std::unique_ptr<LiveMapApi> api = createPinnedLiveMapApi(context, session);
    std::optional<qint64> id;
    std::exception_ptr failure;
    // The exception is kept and not thrown on at once, so that the client is closed on both paths;
    // it is rethrown just after.
    try {
        id = co_await fetchOwnProfileId(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed whether or not the profile answered.
    api->close();
    if (failure)
        std::rethrow_exception(failure);
    const std::optional<MapViewScope> scope
        = AccountScope::make(context.platformOrigin, *id, context.platformOrigin);
    if (!scope)
        throw LiveMapFormatException(QStringLiteral("Invalid map preferences account."));
    // The profile answer counts only if the account is still the same. If the session was "s1" and
    // now reads "s2" or is missing, the id is discarded with an exception. The context's own check
    // is consulted only when it is set.
    const std::optional<QString> after = co_await context.readSession();
    if (after != session || (context.current && !context.current()))
        throw LiveMapStateException(kTabAccountChanged);
    MapViewScope verified = *scope;
    co_return verified;
}

// Both builders keep the factory and not a context, so a tab opened later is built from the
// context of that moment.
NativeMapTabBuilders liveMapTabBuilders(std::function<LiveMapTabContext()> context)
{
    NativeMapTabBuilders builders;
    builders.liveMap
        = [context](QWidget *parent) { return buildLiveMap(context, parent, std::nullopt); };
    builders.requested = [context](QWidget *parent, const NativeMapTabRequest &request) {
        return buildLiveMap(context, parent, request);
    };
    return builders;
}
