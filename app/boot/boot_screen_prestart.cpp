// The boot screen's side of native pre-starts: the pre-start home over the
// window with the offline stores and the handset's state, the gate that a
// platform pre-start link runs, and the sync that sends what they stored.
#include "app/boot/boot_screen.h"
#include "app/config/environment_storage.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/platform_data/map_favourite.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/sync/reachability.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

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

QCoro::Task<> BootScreen::_syncForPrestartLink(QPointer<BootScreen> self)
{
    if (self)
        co_await self->_syncNow(true);
}

QCoro::Task<bool> BootScreen::_hasSignal(QPointer<BootScreen> self)
{
    if (!self)
        co_return false;
    if (!self->_reachability)
        self->_reachability = std::make_shared<Reachability>(self->m_config.platformOrigin());
    const std::shared_ptr<Reachability> reachability = self->_reachability;
    const ReachabilityResult result = co_await reachability->check(true);
    co_return result.reachable == Reachable::yes;
}

QCoro::Task<QSet<qint64>> BootScreen::_favouriteAssetIds(QPointer<BootScreen> self,
                                                         std::function<bool()> current,
                                                         qint64 websiteUserId)
{
    const std::optional<AccountScope> scope
        = AccountScope::make(QUrl(self->m_config.platformOrigin()), websiteUserId,
                             QUrl(self->m_config.platformOrigin()));
    if (!scope)
        throw std::runtime_error("Invalid map preferences account.");
    if (!current() || co_await self->_handsetUse() != HandsetUse::full || !current())
        co_return {};
    const QList<MapFavouriteRef> favourites
        = co_await self->_mapPreferencesStore().loadCachedAllFavourites(*scope);
    if (!current())
        co_return {};
    const OfflineStores stores = co_await self->_offlineStores();
    const std::optional<SyncMetaRow> meta = stores.cache->meta();
    if (!current() || !meta || meta->websiteUserId != websiteUserId)
        co_return {};
    QSet<qint64> ids;
    for (const MapFavouriteRef &favourite : favourites) {
        bool ok = false;
        const qint64 id = favourite.assetId().toLongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    co_return ids;
}

void BootScreen::_openWebPage(const QUrl &url)
{
    if (Navigator *navigator = Navigator::of(this, true))
        navigator->popUntil([](const Route *) { return false; });
    _openWebWorkspace(url);
}

PrestartGateInputs BootScreen::_prestartGate(const OfflineStores &stores,
                                             const QString &supportDirectory,
                                             std::function<bool()> current)
{
    QPointer<BootScreen> self(this);
    PrestartGateInputs gate;
    gate.context = this;
    gate.cache = stores.cache;
    gate.queue = stores.queue;
    gate.hasSignal = [self] { return _hasSignal(self); };
    gate.stillCurrent = std::move(current);
    gate.onRecorded = [self] {
        if (self)
            self->_syncInBackground(QStringLiteral("prestart-queued"));
    };
    gate.supportDirectory = supportDirectory;
    gate.platformOrigin = m_config.platformOrigin();
    return gate;
}

QCoro::Task<bool> BootScreen::_openNativePrestart(PrestartLink link)
{
    QPointer<BootScreen> self(this);
    const int generation = _offlineGeneration;
    const int epoch = _accountEpoch;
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
    const auto lookUp = [&stores, &link]() -> std::optional<CachedAsset> {
        if (link.prestartId)
            return stores.cache->assetBySerial(*link.prestartId);
        if (link.assetId)
            return stores.cache->assetById(*link.assetId);
        return std::nullopt;
    };
    std::optional<CachedAsset> asset = lookUp();
    const bool cached = asset.has_value();
    const bool lacksTemplate = asset && asset->offlineEligible && link.templateId
        && !stores.cache->guideIdsFor(asset->id).contains(*link.templateId);
    if (!asset || lacksTemplate) {
        // The platform may know the asset, or its guides, since the last sync.
        co_await _syncForPrestartLink(self);
        if (!current())
            co_return true;
        asset = lookUp();
    }
    if (!asset
        || (asset->offlineEligible && !cached && stores.cache->requiresQualifications(asset->id)))
        co_return false;
    PrestartGateInputs gate = self->_prestartGate(stores, support, current);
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
    if (check == PrestartCheck::openInductions)
        self->_openWebPage(QUrl(self->m_config.platformOrigin() + QStringLiteral("/inductions/")));
    co_return true;
}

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
    std::optional<qint64> owner = full && meta ? meta->websiteUserId : std::nullopt;
    if (self->_hubAccount && owner && self->_hubAccount->websiteUserId() != *owner)
        owner.reset();
    const QString origin = self->m_config.platformOrigin();

    OfflineHomeInputs home;
    home.gate = self->_prestartGate(stores, support, current);
    home.refreshOfflineData = [self]() -> QCoro::Task<std::optional<QString>> {
        return self ? self->_refreshOfflineData()
                    : []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
    };
    home.openWebPrestart = [self, origin](const CachedAsset &asset) {
        if (self)
            self->_openWebPage(
                QUrl(origin + QStringLiteral("/pre-start/?asset_id=") + QString::number(asset.id)));
    };
    home.openWebPrestarts = [self, origin] {
        if (self)
            self->_openWebPage(QUrl(origin + QStringLiteral("/pre-starts/")));
    };
    home.openWebInductions = [self, origin] {
        if (self)
            self->_openWebPage(QUrl(origin + QStringLiteral("/inductions/")));
    };
    home.loadFavouriteAssetIds = [self, current](qint64 websiteUserId) {
        return _favouriteAssetIds(self, current, websiteUserId);
    };
    home.historyAccountId = owner;
    home.historyFilter = [current, owner, origin](const QueuedSubmission &row) {
        return current() && owner && row.ownerWebsiteUserId == owner && row.ownerOrigin == origin;
    };
    auto *route = new Route(OfflineHomeScreen::kRouteName,
                            new CVThemeHost(new OfflineHomeScreen(std::move(home))));
    QCoro::Task<QVariant> shown = navigator->push(route);
    navigator->window()->raise();
    navigator->window()->activateWindow();
    co_await std::move(shown);
    if (!self)
        co_return;
    co_await self->_loadOfflineStatus();
}
