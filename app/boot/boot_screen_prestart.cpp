// The boot screen's side of native pre-starts: the pre-start home over the
// window with the offline stores and the handset's state, the gate that a
// platform pre-start link runs, the sync that sends what they stored, and
// the online pre-start: its client, the receipts settled after a sync, and
// the current pre-start the banner shows.
#include "app/auth/auth_gate.h"
#include "app/boot/boot_log.h"
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/desktop/app_lifecycle.h"
#include "app/kiosk/pin/kiosk_session.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/map_favourite.h"
#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/live/online_checklist_opener.h"
#include "app/prestart/live/online_prestart_entry_screen.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/online_receipts.h"
#include "app/prestart/online/prestart_exit.h"
#include "app/prestart/online/prestart_history_clients.h"
#include "app/prestart_data/api/corvessen_api.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/sync/reachability.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/notifier.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QJsonArray>
#include <QTimer>

namespace {

using CompletedClient = std::function<QCoro::Task<CompletedPrestartsApi>()>;

// The client is asked for anew on every call, so the account checks behind it run each time and a
// changed account surfaces as an exception here rather than as a page. Parameters are taken by
// value because the coroutine frame must own them across the waits.
QCoro::Task<QJsonObject> completedPage(CompletedClient client, CompletedPageQuery query)
{
    const CompletedPrestartsApi made = co_await client();
    co_return co_await made.list(query.start, query.end, query.cursor, query.limit);
}

QCoro::Task<QJsonObject> completedDetail(CompletedClient client, qint64 id)
{
    const CompletedPrestartsApi made = co_await client();
    co_return co_await made.detail(id);
}

QCoro::Task<QByteArray> completedMedia(CompletedClient client, QString path)
{
    const CompletedPrestartsApi made = co_await client();
    co_return co_await made.media(std::move(path));
}

// The history of an asset asked for by the signed-in user.
QCoro::Task<AssetHistorySource> assetHistorySource(std::shared_ptr<OnlinePrestartApi> api,
                                                   qint64 assetId, qint64 personId,
                                                   std::function<bool()> isCurrent)
{
    // The extra JSON marks the requests as made in user mode, and isCurrent moves into the client,
    // which all three loaders then share.
    auto client = std::make_shared<AssetPrestartHistoryApi>(
        *api, assetId, personId, QJsonObject {{QStringLiteral("mode"), QStringLiteral("user")}},
        std::move(isCurrent));
    AssetHistorySource source;
    // Each loader holds api as well as the client built from it, so both outlive this coroutine
    // for as long as the source is kept.
    source.list = [api, client](int limit, std::optional<QString> cursor) {
        return client->list(limit, std::move(cursor));
    };
    source.detail = [api, client](qint64 id) { return client->detail(id); };
    source.media = [api, client](QString path) { return client->media(std::move(path)); };
    co_return source;
}

using LiveClient = std::function<QCoro::Task<std::shared_ptr<OnlinePrestartApi>>()>;

// The same, with the online client looked up when the history is asked
// for: a home opened before the device's first sync learns then that the
// platform runs native pre-starts.
QCoro::Task<AssetHistorySource> liveHistorySource(LiveClient live, qint64 assetId, qint64 personId,
                                                  std::function<bool()> isCurrent)
{
    const std::shared_ptr<OnlinePrestartApi> api = co_await live();
    // With no client there is nothing to list, so this throws with a message for the user instead
    // of handing back a source whose loaders are empty.
    if (!api)
        throw OnlinePrestartException(
            QStringLiteral("Connect to the platform to view this asset’s pre-start history."));
    co_return co_await assetHistorySource(api, assetId, personId, std::move(isCurrent));
}

// An asset's short history as the handset API keeps it; none when it
// gave no usable reply.
QCoro::Task<std::optional<QJsonObject>> handsetHistoryOf(std::shared_ptr<CorvessenApi> api,
                                                         qint64 assetId)
{
    // The API pointer is null while the handset has none; that gives the same empty answer as a
    // reply that was not accepted, so a caller has one case to handle.
    if (!api)
        co_return std::nullopt;
    const ApiResult reply = co_await api->history(assetId);
    if (reply.outcome != UploadOutcome::accepted)
        co_return std::nullopt;
    co_return reply.json();
}

// Turns the result of the entry page into the gate's own terms. No value means the page went away
// without a result, which counts as closed. The switch has no default so that a compiler can warn
// when a new exit is added; a value without a case ends up as machineMoved.
OnlineEntryExit entryExitOf(std::optional<PrestartExit> exit)
{
    if (!exit)
        return OnlineEntryExit::closed;
    switch (*exit) {
    case PrestartExit::openOnline:
        return OnlineEntryExit::openOnline;
    case PrestartExit::onlineRecorded:
        return OnlineEntryExit::recorded;
    case PrestartExit::handedOver:
        return OnlineEntryExit::handedOver;
    case PrestartExit::machineMoved:
        break;
    }
    return OnlineEntryExit::machineMoved;
}

// Shows the online entry on the navigator above the given widget and waits for its result. The
// widget is used before the first wait and not after it, so it may be destroyed while the page is
// open. Context, asset and options are held by value for that whole time.
QCoro::Task<OnlineEntryExit> openOnlineEntry(OnlinePrestartEntryContext context, QWidget *over,
                                             CachedAsset asset, OnlinePrestartEntryOptions options)
{
    Navigator *navigator = over ? Navigator::of(over, true) : nullptr;
    // No widget or no navigator reads as closed, the same result as a page left without an
    // outcome.
    if (!navigator)
        co_return OnlineEntryExit::closed;
    const std::optional<PrestartExit> exit
        = co_await openOnlinePrestartEntry(*navigator, context, asset, options);
    co_return entryExitOf(exit);
}

// Raised when the account or the screen moved on during a wait. Its code, account_changed, differs
// from the web_session code below, so the two cases can be told apart without comparing messages.
OnlinePrestartException accountChanged()
{
    return OnlinePrestartException(prestart_history::kCompletedChanged, std::nullopt,
                                   QStringLiteral("account_changed"));
}

OnlinePrestartException signInFirst()
{
    return OnlinePrestartException(
        QStringLiteral("Sign in and refresh the asset list to view your completed pre-starts."),
        std::nullopt, QStringLiteral("web_session"));
}

} // namespace

// Finds or makes the client for the user's completed pre-starts. The slot in made is shared by the
// list, detail and media loaders of one home, so the first success serves them all. current is
// tested after the waits and before self is used again: it checks that the screen still exists,
// which is what makes the plain self-> calls valid.
QCoro::Task<CompletedPrestartsApi>
BootScreen::_completedHistoryClient(QPointer<BootScreen> self, std::function<bool()> current,
                                    std::shared_ptr<std::optional<CompletedPrestartsApi>> made,
                                    std::optional<qint64> hubUser)
{
    // Tested ahead of the kept client too, so a client made for an earlier account is not handed
    // out after a change.
    if (!current())
        throw accountChanged();
    if (*made) {
        // A copy: co_return of the kept client would move it away.
        const CompletedPrestartsApi kept = **made;
        co_return kept;
    }
    std::optional<SyncMetaRow> meta = (co_await self->_offlineStores()).cache->meta();
    if (!current())
        throw accountChanged();
    const bool full = co_await self->_handsetUse() == HandsetUse::full;
    if (!current())
        throw accountChanged();
    // The stored sync data must name a website user and the handset must have full use. If either
    // is lacking, one refresh is tried; a message from it is passed on to the user as the error.
    if (!full || !meta || !meta->websiteUserId) {
        const std::optional<QString> message = co_await self->_refreshOfflineData();
        if (!current())
            throw accountChanged();
        if (message)
            throw OnlinePrestartException(*message);
        // Read again, because the row fetched above predates the refresh and may lack the user id
        // that the refresh stored.
        meta = (co_await self->_offlineStores()).cache->meta();
        if (!current())
            throw accountChanged();
    }
    if (!meta || !meta->websiteUserId)
        throw signInFirst();
    // The hub and the offline data must name the same user. With hub user 44 and stored user 31
    // the history would belong to someone else, so this asks for a sign-in. With no hub user the
    // stored one is accepted.
    if (hubUser && *hubUser != *meta->websiteUserId)
        throw signInFirst();
    // Asked again because the refresh and the waits can have changed the credential since the
    // first look.
    if (co_await self->_handsetUse() != HandsetUse::full)
        throw signInFirst();
    if (!current())
        throw accountChanged();
    const std::shared_ptr<OnlinePrestartApi> online = self->onlinePrestartApi();
    if (!online)
        throw signInFirst();
    // Another loader may have filled the slot while this one was waiting. The first client stays,
    // so all loaders keep using the same one.
    if (!*made)
        made->emplace(*online, *meta->websiteUserId, current);
    const CompletedPrestartsApi kept = **made;
    co_return kept;
}

// Whether the handset may run native pre-starts. Full use passes at once and drain-only is refused
// without a refresh. With no use yet, one refresh is tried and the use is read again; the
// refresh's message is ignored, since the second reading already decides the answer.
QCoro::Task<bool> BootScreen::_prestartHandsetReady(QPointer<BootScreen> self)
{
    if (!self)
        co_return false;
    HandsetUse use = co_await self->_handsetUse();
    if (!self || use == HandsetUse::drainOnly)
        co_return false;
    if (use == HandsetUse::none) {
        co_await self->_refreshOfflineData();
        if (!self)
            co_return false;
        use = co_await self->_handsetUse();
    }
    co_return use == HandsetUse::full;
}

// Asks the platform about one asset, stores the answer in the cache and returns it as the cache
// now holds it. A serial takes precedence over an id. Every failure gives no value: no API,
// neither key given, a refused or empty reply, a body that does not parse, or a change of account
// data meanwhile.
QCoro::Task<std::optional<CachedAsset>>
BootScreen::_repairFromEligibility(QPointer<BootScreen> self, std::shared_ptr<AssetCache> cache,
                                   std::optional<qint64> assetId, std::optional<QString> serial)
{
    if (!self || !self->_handsetApi)
        co_return std::nullopt;
    // The generation and the API are taken before the request, so the reply can be matched to the
    // state it was asked under, and the API object stays alive through the wait.
    const int generation = self->_offlineGeneration;
    const std::shared_ptr<CorvessenApi> api = self->_handsetApi;
    ApiResult reply;
    if (serial)
        reply = co_await api->eligibilityBySerial(*serial);
    else if (assetId)
        reply = co_await api->eligibility(*assetId);
    else
        co_return std::nullopt;
    if (reply.outcome != UploadOutcome::accepted || reply.body.isEmpty())
        co_return std::nullopt;
    std::optional<EligibilityResult> result;
    try {
        result = EligibilityResult::fromJson(reply.body);
    } catch (const SnapshotFormatException &) {
        co_return std::nullopt;
    }
    // When asked by id, the reply must be about that id: a question about 12 answered with 15 is
    // dropped. When asked by serial there is no id to compare with, so the reply's own id is used.
    if (!result || !result->asset || (assetId && !serial && result->id != *assetId))
        co_return std::nullopt;
    // Must come before the write below. If the generation rose from 4 to 5 during the request, the
    // reply belongs to the former state and must not enter the cache.
    if (!self || self->_offlineGeneration != generation)
        co_return std::nullopt;
    cache->upsertAsset(*result->asset, result->guides);
    co_return cache->assetById(result->id);
}

QCoro::Task<bool> BootScreen::_hasSignal(QPointer<BootScreen> self)
{
    if (!self)
        co_return false;
    // Made on first use and kept for later checks. The local copy below keeps the object alive if
    // the screen goes away during the check.
    if (!self->_reachability)
        self->_reachability = std::make_shared<Reachability>(self->m_config.platformOrigin());
    const std::shared_ptr<Reachability> reachability = self->_reachability;
    const ReachabilityResult result = co_await reachability->check(true);
    // Anything other than a definite yes counts as no signal.
    co_return result.reachable == Reachable::yes;
}

// Collects the user's starred asset ids from the cached map preferences. An account that cannot
// form a valid scope throws; a changed account, a handset without full use or offline data of
// another user gives an empty set. The account is tested again after the waits, since each of them
// can let it change.
QCoro::Task<QSet<qint64>> BootScreen::_favouriteAssetIds(QPointer<BootScreen> self,
                                                         std::function<bool()> current,
                                                         qint64 websiteUserId)
{
    const std::optional<AccountScope> scope
        = AccountScope::make(QUrl(self->m_config.platformOrigin()), websiteUserId,
                             QUrl(self->m_config.platformOrigin()));
    if (!scope)
        throw std::runtime_error("Invalid map preferences account.");
    // Only the signed-in account's own stars: after an account change the
    // cache may still name the one before.
    const auto favouritesCurrent = [self, current, scope] {
        if (!current() || !self)
            return false;
        // The verified workspace account overrides the hub's when both are known. With neither
        // known nothing contradicts the requested scope, so the stars may be read.
        std::optional<AccountScope> known = self->_hubAccount;
        if (self->_verifiedWorkspaceAccount)
            known = self->_verifiedWorkspaceAccount->scope();
        return !known || *known == *scope;
    };
    if (!favouritesCurrent())
        co_return {};
    const HandsetUse use = co_await self->_handsetUse();
    if (use != HandsetUse::full || !favouritesCurrent())
        co_return {};
    const QList<MapFavouriteRef> favourites
        = co_await self->_mapPreferencesStore().loadCachedAllFavourites(*scope);
    if (!favouritesCurrent())
        co_return {};
    const OfflineStores stores = co_await self->_offlineStores();
    const std::optional<SyncMetaRow> meta = stores.cache->meta();
    if (!favouritesCurrent() || !meta || meta->websiteUserId != websiteUserId)
        co_return {};
    QSet<qint64> ids;
    for (const MapFavouriteRef &favourite : favourites) {
        bool ok = false;
        // Favourite ids are text while the cache uses numbers. An id such as "42" becomes 42; one
        // that is not a whole number is skipped without failing the rest.
        const qint64 id = favourite.assetId().toLongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    co_return ids;
}

// The online client, or null when the screen is gone, the platform does not offer native live
// pre-starts, or no client could be made. Callers treat null as "no online route", not as an
// error.
QCoro::Task<std::shared_ptr<OnlinePrestartApi>>
BootScreen::_nativeLiveApi(QPointer<BootScreen> self)
{
    if (!self)
        co_return {};
    co_await self->_offlineStores();
    if (!self)
        co_return {};
    const bool offered = co_await ServerCapabilities::current().nativeLivePrestarts();
    if (!self || !offered)
        co_return {};
    co_return self->onlinePrestartApi();
}

// Builds the inputs shared by the platform link and the pre-start home. The callbacks hold the
// screen through a QPointer, since a gate's pages may outlast it. liveApi serves as a switch: when
// null, openOnlineEntry stays unset.
PrestartGateInputs BootScreen::_prestartGate(const OfflineStores &stores,
                                             const QString &supportDirectory,
                                             std::function<bool()> current,
                                             std::shared_ptr<OnlinePrestartApi> liveApi)
{
    QPointer<BootScreen> self(this);
    PrestartGateInputs gate;
    gate.context = this;
    gate.cache = stores.cache;
    gate.queue = stores.queue;
    gate.hasSignal = [self] { return _hasSignal(self); };
    // The cache is captured by value and the time is read at each call, so an induction that
    // expires while the gate is open is judged by the moment of asking.
    gate.inductionsDue = [cache = stores.cache](qint64 assetId) {
        return inductionsDueFor(*cache, assetId, std::nullopt, QDateTime::currentDateTimeUtc());
    };
    // current is moved from here and is empty afterwards; later code has to read gate.stillCurrent
    // instead.
    gate.stillCurrent = std::move(current);
    gate.accessChanges = _offlineRevision;
    gate.onRecorded = [self] {
        if (self)
            self->_syncInBackground(QStringLiteral("prestart-queued"));
    };
    // The handset API is captured as it is now, so this gate keeps using it even if the screen
    // later replaces its own. The history source below does the opposite and looks its client up
    // on each call.
    gate.handsetHistory
        = [api = _handsetApi](qint64 assetId) { return handsetHistoryOf(api, assetId); };
    const LiveClient live = [self] { return _nativeLiveApi(self); };
    gate.historySource = [live](qint64 assetId, qint64 personId, std::function<bool()> isCurrent) {
        return liveHistorySource(live, assetId, personId, std::move(isCurrent));
    };
    if (const std::shared_ptr<OnlinePrestartApi> online = liveApi) {
        // The native checklist, sent live: once the platform recorded it, its
        // photos go up with the next drain and the banner learns the session.
        OnlineChecklistOpenerInputs checklist;
        checklist.cache = stores.cache;
        checklist.queue = stores.queue;
        checklist.supportDirectory = supportDirectory;
        checklist.platformOrigin = m_config.platformOrigin();
        checklist.routeObserver = _prestartRoutes;
        checklist.handsetHistory = gate.handsetHistory;
        // This wraps the gate's own onRecorded, and the checklist also copies handsetHistory, so
        // both must be set before this block. The sync is started first; the banner refresh
        // follows without being awaited, so recording does not wait for it.
        checklist.onRecorded = [self, recorded = gate.onRecorded] {
            recorded();
            if (!self || !self->_currentPrestart)
                return;
            [[maybe_unused]] QCoro::Task<> refreshing = self->_currentPrestart->refresh();
        };
        OnlinePrestartEntryContext context = onlinePrestartContext();
        context.openChecklist = onlineChecklistOpener(std::move(checklist));
        const std::function<bool()> entryCurrent = gate.stillCurrent;
        gate.openOnlineEntry
            = [context, entryCurrent](QWidget *over, CachedAsset asset,
                                      std::function<QCoro::Task<bool>(CachedAsset)> inductionCheck,
                                      std::optional<qint64> templateId, bool takingOver) {
                  OnlinePrestartEntryOptions options;
                  options.initialTemplateId = templateId;
                  options.takingOver = takingOver;
                  options.stillCurrent = entryCurrent;
                  options.inductionCheck = std::move(inductionCheck);
                  // Read when the entry opens and not when the gate is built, so an operator who
                  // signed in meanwhile is the one used.
                  options.kioskOperator = KioskSession::current().signedInOperator();
                  return openOnlineEntry(context, over, std::move(asset), std::move(options));
              };
    }
    gate.supportDirectory = supportDirectory;
    gate.platformOrigin = m_config.platformOrigin();
    return gate;
}

// Runs a pre-start link natively. True means nothing more is to be done for the link: it ran, or
// the screen or account it was meant for is gone. False means the native gate did not take it,
// including when the gate itself asks for the online route.
QCoro::Task<bool> BootScreen::_openNativePrestart(PrestartLink link)
{
    QPointer<BootScreen> self(this);
    const int generation = _offlineGeneration;
    const int epoch = _accountEpoch;
    // Both counters are fixed at the start. The link stays current while neither has moved, the
    // account is not deleted and the screen exists; self is tested first because the rest reads
    // through it.
    const std::function<bool()> current = [self, generation, epoch] {
        return self && self->_offlineGeneration == generation && self->_accountEpoch == epoch
            && !self->_accountDeleted;
    };
    const bool ready = co_await _prestartHandsetReady(self);
    if (!current())
        co_return true;
    if (!ready)
        co_return false;
    const OfflineStores stores = co_await self->_offlineStores();
    const QString support = co_await environmentSupportDirectory();
    if (!current())
        co_return true;
    // A pre-start id is looked up as a serial and wins over an asset id when the link carries
    // both. A link with neither finds nothing.
    const auto lookUp = [&stores, &link]() -> std::optional<CachedAsset> {
        if (link.prestartId)
            return stores.cache->assetBySerial(*link.prestartId);
        if (link.assetId)
            return stores.cache->assetById(*link.assetId);
        return std::nullopt;
    };
    std::optional<CachedAsset> asset = lookUp();
    // Noted before the repair overwrites asset, because the qualification test further down
    // depends on whether the asset was already in the cache.
    const bool cached = asset.has_value();
    // True when the link names a checklist the cached asset does not have, such as template 7
    // where the stored guides are 3 and 5. Assets that are not offline eligible skip this, as does
    // a link without a template.
    const bool lacksTemplate = asset && asset->offlineEligible && link.templateId
        && !stores.cache->guideIdsFor(asset->id).contains(*link.templateId);
    if (!asset || lacksTemplate) {
        // The platform may know the asset, or its guides, since the last sync.
        asset = co_await _repairFromEligibility(
            self, stores.cache, link.prestartId ? std::nullopt : link.assetId, link.prestartId);
        if (!current())
            co_return true;
    }
    // An offline-eligible asset that the repair has only just brought in is turned away when it
    // requires qualifications; one that was cached beforehand goes on to the gate.
    if (!asset
        || (asset->offlineEligible && !cached && stores.cache->requiresQualifications(asset->id)))
        co_return false;
    // The repair may have taken long enough for the credential to change.
    const HandsetUse use = co_await self->_handsetUse();
    if (!current())
        co_return true;
    if (use != HandsetUse::full)
        co_return false;
    const std::shared_ptr<OnlinePrestartApi> live = co_await _nativeLiveApi(self);
    if (!current())
        co_return true;
    PrestartGateInputs gate = self->_prestartGate(stores, support, current, live);
    // Set here and not for the home, because this caller acts on the openInductions result below.
    gate.canOpenInductions = true;
    PrestartGateRequest request;
    request.asset = *asset;
    request.initialTemplateId = link.templateId;
    request.takingOver = link.takeOver;
    const PrestartCheck check = co_await runNativePrestart(gate, request);
    if (!self)
        co_return true;
    if (check == PrestartCheck::openOnline)
        co_return false;
    // After the gate's own pages have gone, and only while this screen
    // stands.
    if (check == PrestartCheck::openInductions)
        QTimer::singleShot(0, self, [self] { self->_openWeb(self->m_config.inductionsUrl()); });
    if (check == PrestartCheck::machineMoved)
        QTimer::singleShot(0, self, [self] { self->_openKioskLockScreen(); });
    co_return true;
}

// Opens the pre-start home and stays suspended until it is left. The screen must exist at the
// call, as self is used before any check. After each wait the account is tested again, so a home
// is not shown for an account that has since changed.
QCoro::Task<> BootScreen::_openPrestartHome(QPointer<BootScreen> self)
{
    self->_noteUserNavigation();
    const int generation = self->_offlineGeneration;
    const int epoch = self->_accountEpoch;
    const std::function<bool()> current = [self, generation, epoch] {
        return self && self->_offlineGeneration == generation && self->_accountEpoch == epoch
            && !self->_accountDeleted;
    };
    const OfflineStores stores = co_await self->_offlineStores();
    const QString support = co_await environmentSupportDirectory();
    Navigator *navigator = self ? Navigator::of(self, true) : nullptr;
    if (!current() || !navigator)
        co_return;
    const std::optional<SyncMetaRow> meta = stores.cache->meta();
    const bool full = co_await self->_handsetUse() == HandsetUse::full;
    if (!current())
        co_return;
    // Whose history the home may show. It needs full use and a stored user, and is dropped when
    // the hub names another one: stored 31 with hub 44 leaves no owner, and the filter below then
    // rejects every queued row.
    std::optional<qint64> owner = full && meta ? meta->websiteUserId : std::nullopt;
    if (self->_hubAccount && owner && self->_hubAccount->websiteUserId() != *owner)
        owner.reset();
    const std::shared_ptr<OnlinePrestartApi> live = co_await _nativeLiveApi(self);
    if (!current())
        co_return;
    const QString origin = self->m_config.platformOrigin();

    OfflineHomeInputs home;
    home.gate = self->_prestartGate(stores, support, current, live);
    // Both branches must yield the same task type, so a vanished screen answers with a small
    // coroutine that finishes at once with no message.
    home.refreshOfflineData = [self]() -> QCoro::Task<std::optional<QString>> {
        return self ? self->_refreshOfflineData()
                    : []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    };
    home.openWebPrestart = [self](const CachedAsset &asset) {
        if (self)
            self->_openWeb(self->m_config.webPrestartUrlFor(asset.id));
    };
    home.openWebPrestarts = [self, origin] {
        // The leading slash makes the path absolute, so any path in the origin is replaced and not
        // extended.
        if (self)
            self->_openWeb(QUrl(origin).resolved(QUrl(QStringLiteral("/pre-starts/"))));
    };
    home.openWebInductions = [self] {
        if (self)
            self->_openWeb(self->m_config.inductionsUrl());
    };
    home.loadFavouriteAssetIds = [self, current](qint64 websiteUserId) {
        return _favouriteAssetIds(self, current, websiteUserId);
    };
    home.accountSync = &self->_mapAccountSyncs().current();
    home.historyAccountId = owner;
    home.revision = self->_offlineRevision;
    // The hub user is fixed at opening; the history client later compares the stored user with it.
    const std::optional<qint64> hubUser = self->_hubAccount
        ? std::optional<qint64>(self->_hubAccount->websiteUserId())
        : std::nullopt;
    // One slot for the three loaders below. It starts empty and is filled by whichever asks first,
    // so opening the home needs no history client yet.
    const auto made = std::make_shared<std::optional<CompletedPrestartsApi>>();
    const CompletedClient client = [self, current, made, hubUser] {
        return _completedHistoryClient(self, current, made, hubUser);
    };
    home.loadHistory
        = [client](CompletedPageQuery query) { return completedPage(client, std::move(query)); };
    home.loadDetail = [client](qint64 id) { return completedDetail(client, id); };
    home.loadMedia = [client](QString path) { return completedMedia(client, std::move(path)); };
    // A queued row is shown when it belongs to both the same user and the same platform, since a
    // user id alone could match an account on another origin. Once the account changes, no row
    // passes.
    home.historyFilter = [current, owner, origin](const QueuedSubmission &row) {
        return current() && owner && row.ownerWebsiteUserId == owner && row.ownerOrigin == origin;
    };
    auto *route = new Route(OfflineHomeScreen::kRouteName,
                            new CVThemeHost(new OfflineHomeScreen(std::move(home))));
    // A QCoro task starts running when it is called, so the page is pushed before the window is
    // raised. Awaiting it straight away would hold back the raising until the page had closed.
    QCoro::Task<QVariant> shown = navigator->push(route);
    navigator->window()->raise();
    navigator->window()->activateWindow();
    co_await std::move(shown);
    if (!self)
        co_return;
    // Submissions may have been queued or sent while the home was open, so the status is loaded
    // again, then the banner's session.
    co_await self->_loadOfflineStatus();
    if (self)
        co_await self->_configureCurrentPrestart();
}

// The newest entry the platform lists for an asset, asked for with a page size of one. Gives no
// value for a non-numeric id, without a verified account or client, or when the list is empty.
// Errors from the request itself pass to the caller.
QCoro::Task<std::optional<QJsonObject>> BootScreen::_latestAssetPrestart(QPointer<BootScreen> self,
                                                                         QString assetId)
{
    bool numeric = false;
    const qint64 id = assetId.toLongLong(&numeric);
    if (!self || !self->_verifiedWorkspaceAccount || !numeric)
        co_return std::nullopt;
    const qint64 person = self->_verifiedWorkspaceAccount->websiteUserId;
    co_await self->_offlineStores();
    if (!self)
        co_return std::nullopt;
    const std::shared_ptr<OnlinePrestartApi> online = self->onlinePrestartApi();
    if (!online)
        co_return std::nullopt;
    const AssetPrestartHistoryApi history(*online, id, person);
    const QJsonObject page = co_await history.list(1);
    const QJsonArray results = page.value(u"results").toArray();
    if (results.isEmpty())
        co_return std::nullopt;
    co_return results.first().toObject();
}

// Takes the session and the observer from outside and ties the session to the window's state.
// Until this is called the pointers are unset, which the methods here accept by doing nothing.
void BootScreen::setCurrentPrestart(CurrentPrestartSession *session,
                                    CurrentPrestartRouteObserver *routeObserver)
{
    _currentPrestart = session;
    _prestartRoutes = routeObserver;
    // Resumed is a visible, unminimised window: focus moving to another
    // application suspends nothing.
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this, [this](bool resumed) {
        if (resumed) {
            _configureCurrentPrestart();
            return;
        }
        // A configure still waiting compares its number with this one, so raising it stops that
        // run from resuming a session that is being suspended.
        ++_currentPrestartGeneration;
        if (_currentPrestart)
            _currentPrestart->suspend();
    });
}

// Made on first use and then shared, so every page works with the same client. If the origin is
// refused, null is returned and nothing is kept, so a later call tries again.
std::shared_ptr<OnlinePrestartApi> BootScreen::onlinePrestartApi()
{
    if (_onlinePrestartApi)
        return _onlinePrestartApi;
    try {
        _onlinePrestartApi = std::make_shared<OnlinePrestartApi>(
            QUrl(m_config.platformOrigin()), _identity(), gate().sessionReader());
    } catch (const std::invalid_argument &) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] no online pre-starts: the platform "
                                  "origin is not https"));
    }
    return _onlinePrestartApi;
}

// The inputs of an online entry page. api may be null, in which case historySource is left unset
// too; a caller that needs the page must test api first.
OnlinePrestartEntryContext BootScreen::onlinePrestartContext()
{
    OnlinePrestartEntryContext context;
    context.api = onlinePrestartApi();
    context.routeObserver = _prestartRoutes;
    context.accessChanges = _offlineRevision;
    context.cache = _assetCache;
    if (const std::shared_ptr<OnlinePrestartApi> online = context.api)
        context.historySource
            = [online](qint64 assetId, qint64 personId, std::function<bool()> isCurrent) {
                  return assetHistorySource(online, assetId, personId, std::move(isCurrent));
              };
    return context;
}

QCoro::Task<> BootScreen::_settleOnlineReceipts(std::shared_ptr<OutboundQueue> queue)
{
    // Reads the member directly, so no client is created just for this: when none exists there is
    // nothing to settle with. The local copy keeps it alive during the run.
    const std::shared_ptr<OnlinePrestartApi> api = _onlinePrestartApi;
    if (!api)
        co_return;
    try {
        co_await OnlineReceiptReconciler(api, std::move(queue)).run();
    } catch (const std::exception &error) {
        // Logged and not passed on, so receipts left unsettled do not make the sync that came
        // before them fail.
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-SYNC] online receipts not settled: ")
                       + QString::fromUtf8(error.what()));
    }
}

// The tracker follows the signed-in user under a handset credential of
// full use only: a kiosk screen's or a retiring one may only drain. A new
// token starts the session over.
QCoro::Task<> BootScreen::_configureCurrentPrestart()
{
    if (!_currentPrestart)
        co_return;
    // Raised before any early return, so the latest call wins. If run 5 is waiting when run 6
    // starts, run 5 sees the mismatch after its wait and leaves the session alone.
    const int generation = ++_currentPrestartGeneration;
    if (!_signedIn || !_webSessionReady || !_ready || _accountDeleted) {
        _currentPrestart->clear();
        co_return;
    }
    // A hidden window suspends the session and does not clear it; the resumed signal brings this
    // method back.
    if (!AppLifecycle::instance().resumed()) {
        _currentPrestart->suspend();
        co_return;
    }
    QPointer<BootScreen> self(this);
    // Tested after each wait, before any member is touched: the screen may be gone, a newer run
    // may have started, or the session may have been destroyed.
    const auto moved = [self, generation] {
        return !self || generation != self->_currentPrestartGeneration || !self->_currentPrestart;
    };
    try {
        const HandsetUse use = co_await _handsetUse();
        if (moved())
            co_return;
        if (use != HandsetUse::full) {
            _currentPrestart->clear();
            co_return;
        }
        co_await _offlineStores();
        if (moved())
            co_return;
        const std::shared_ptr<OnlinePrestartApi> api = onlinePrestartApi();
        const std::optional<QString> token = co_await _identity().token();
        if (moved())
            co_return;
        if (!api) {
            _currentPrestart->clear();
            co_return;
        }
        // A changed token counts as a new account even if the offline generation stayed the same.
        // The scope then goes from, say, {3, 1} to {3, 2}, and the session can tell that it has to
        // start over.
        if (token != _lastHandsetToken) {
            _lastHandsetToken = token;
            ++_currentPrestartAccountGeneration;
        }
        const QVariant scope = QVariantList {_offlineGeneration, _currentPrestartAccountGeneration};
        _currentPrestart->configure(api, scope, {{QStringLiteral("mode"), QStringLiteral("user")}});
        // Held in a local QPointer so that the call does not go through the screen's member while
        // waiting.
        const QPointer<CurrentPrestartSession> session = _currentPrestart;
        co_await session->resume();
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-BOOT] current pre-start not configured: ")
                       + QString::fromUtf8(error.what()));
        // A run that has been overtaken must not clear here, because the session then belongs to
        // the newer one.
        if (!moved())
            _currentPrestart->clear();
    }
}

// The flags go down first, so any later configure clears as well; the raised number stops one
// already waiting. Forgetting the token makes the next sign-in count as new even when it brings
// the same token back.
void BootScreen::_disableCurrentPrestart()
{
    _signedIn = false;
    _webSessionReady = false;
    ++_currentPrestartGeneration;
    _lastHandsetToken.reset();
    if (_currentPrestart)
        _currentPrestart->clear();
}

// The gates, the home and the online entry share this one value. Its number means nothing by
// itself; the change is what tells them to look again.
void BootScreen::_raiseOfflineRevision()
{
    _offlineRevision->setValue(_offlineRevision->value() + 1);
}

// Closes the lowest pre-start page together with everything above it. For root, /prestart/a, a
// dialog and /prestart/b, it pops back to root and removes three routes, the dialog included.
// Routes beneath the lowest pre-start page stay.
void BootScreen::_closePrestartRoutes()
{
    Navigator *navigator = Navigator::of(this, true);
    if (!navigator)
        return;
    const QList<Route *> &routes = navigator->routes();
    // Starts at 1 because the page below is needed as the place to stop, and the first route has
    // none.
    for (qsizetype i = 1; i < routes.size(); ++i) {
        if (!routes[i]->name().startsWith(QStringLiteral("/prestart/")))
            continue;
        const Route *below = routes[i - 1];
        // routes refers to the navigator's own list, which popping changes, so the loop must end
        // right after this.
        navigator->popUntil([below](const Route *route) { return route == below; });
        return;
    }
}

QCoro::Task<> BootScreen::viewCurrentPrestart()
{
    // The opening flag makes a second tap do nothing while the first is still preparing or showing
    // the page.
    if (!_currentPrestart || _openingCurrentPrestart || !_signedIn)
        co_return;
    const std::optional<OnlinePrestartCurrentSession> session = _currentPrestart->current();
    if (!session || !session->canOpen)
        co_return;
    QPointer<BootScreen> self(this);
    _openingCurrentPrestart = true;
    // The banner may have moved on during the wait. Opening needs the same asset and the same
    // history entry as at the tap; otherwise no page is shown, without a message, and the refresh
    // at the end updates the banner.
    const auto stillOpenable = [self, session] {
        if (!self || !self->_signedIn || !AppLifecycle::instance().resumed()
            || !self->_currentPrestart)
            return false;
        const std::optional<OnlinePrestartCurrentSession> &now = self->_currentPrestart->current();
        return now && now->canOpen && now->assetId == session->assetId
            && now->historyId == session->historyId;
    };
    bool failed = false;
    try {
        co_await _offlineStores();
        Navigator *navigator = self ? Navigator::of(self, true) : nullptr;
        if (stillOpenable()) {
            const OnlinePrestartEntryContext context = onlinePrestartContext();
            if (!navigator || !context.api)
                throw std::runtime_error("No page to show the asset status on.");
            // Built from the session and not looked up, so the page opens even for an asset the
            // cache does not hold. Offline eligibility is the reverse of the session's need for
            // live confirmation.
            CachedAsset asset;
            asset.id = session->assetId;
            asset.reference = session->assetReference;
            asset.name = session->assetName;
            asset.offlineEligible = !session->requiresLiveConfirmation;
            OnlinePrestartEntryOptions options;
            options.reviewing = true;
            co_await openOnlinePrestartEntry(*navigator, context, asset, options);
        }
    } catch (const std::exception &error) {
        debugPrint(lcBoot(),
                   QStringLiteral("[CV-PRESTART] asset status not opened: ")
                       + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!self)
        co_return;
    // Reached after success and after a caught failure alike; if it stayed set, the banner could
    // not open the page again.
    _openingCurrentPrestart = false;
    if (failed && _signedIn) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(
                {QStringLiteral("Could not open the asset status. Please try again."),
                 {},
                 {},
                 std::chrono::seconds(4)});
    }
    // Runs whether or not the page opened, because the session may have ended or changed while it
    // was showing.
    if (_signedIn && _currentPrestart)
        co_await _currentPrestart->refresh();
}

// Does nothing unless the session itself allows signing out. The local QPointer keeps the call
// independent of the screen, which may go away during the wait.
QCoro::Task<> BootScreen::signOutCurrentPrestart()
{
    if (!_signedIn || !_currentPrestart || !_currentPrestart->canSignOut())
        co_return;
    const QPointer<CurrentPrestartSession> session = _currentPrestart;
    co_await session->signOut();
}
