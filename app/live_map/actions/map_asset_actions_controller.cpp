/*
 * Runs the asset context menu and the category and site edits that start from the map, the fleet
 * list and the selection bar. Menu and edit each have a generation counter and a `current` test
 * made from it; after a wait the coroutines ask that test before they touch the screen, as the
 * account, client, assets or controller itself may have changed. The menu ends in act(), which may
 * start an edit. An edit runs from beginCategoryWork to finishCategoryWork, one at a time, and
 * _syncCategoryContext carries state changes to the pickers, the drop targets and the selection
 * buttons.
 */
#include "app/live_map/actions/map_asset_actions_controller.h"

#include "app/fleet_panel/fleet_metadata_load.h"
#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/fleet_panel/fleet_sidebar_list.h"
#include "app/live_map/actions/asset_context_menu.h"
#include "app/live_map/actions/map_asset_settings.h"
#include "app/live_map/actions/map_category_picker.h"
#include "app/live_map/actions/map_selected_asset_actions.h"
#include "app/live_map/actions/map_site_assignment.h"
#include "app/live_map/actions/map_site_picker.h"
#include "app/live_map/canvas/live_map_canvas.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/platform_data/map_favourites_controller.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

using CurrentTest = std::function<bool()>;

// Runs one write of a category or site dialog while its context holds: a
// stale context refuses with `stale` instead of writing. A session or
// account failure ends the context and is reported; every failure is passed
// on for the dialog to show.
QCoro::Task<> guardedWrite(QPointer<MapAssetActionsController> controller, CurrentTest current,
                           std::shared_ptr<bool> changed, QString stale,
                           std::function<QCoro::Task<>()> write)
{
    // Once past this test the changed flag is raised before the request starts, so a write that
    // fails with, say, a server error still leads to a refresh when the work ends. Only a session
    // or account failure lowers it again.
    if (!current())
        throw AssetControlException(stale);
    *changed = true;
    try {
        co_await write();
    } catch (const AssetControlException &error) {
        if (error.sessionExpired() || error.accountChanged()) {
            *changed = false;
            // The controller can be destroyed while the write is waiting, so it is held weakly and
            // tested here. The rethrow below happens either way, because the caller still needs
            // the failure.
            if (controller) {
                controller->categoryContextValid().setValue(false);
                controller->_categoryRequestFailed(std::current_exception());
            }
        }
        throw;
    }
}

// The writes hold their session: a dialog that closed mid-save leaves the
// request to finish on a session still there.
QCoro::Task<> replaceCategories(std::shared_ptr<MapCategoryAssignmentSession> session,
                                QStringList ids)
{
    co_await session->replaceCategories(ids);
}

QCoro::Task<> addCategory(std::shared_ptr<MapCategoryAssignmentSession> session, QString id)
{
    co_await session->addCategory(id);
}

QCoro::Task<> replaceSite(std::shared_ptr<MapSiteAssignmentSession> session, QString id)
{
    co_await session->replaceSite(id);
}

} // namespace

MapAssetActionsController::MapAssetActionsController(LiveMapScreen *screen,
                                                     MapCategoryRepositoryFactory assetControl)
    : QObject(screen)
    , m_screen(screen)
    , m_state(&screen->state())
    , m_assetControl(std::move(assetControl))
{
    setObjectName(u"map-asset-actions"_s);
    // This is the default way to open history; act() calls whatever the member holds and does
    // nothing when it is empty.
    openHistory = [this](const LiveMapAsset &asset, NativeHistoryTabOptions options) {
        if (m_screen)
            m_screen->_openHistory(asset, std::move(options));
    };
    m_state->hooks().closeAssetMenu = [this] { _invalidateAssetMenu(); };
    screen->canvas().callbacks().assetContextMenu
        = [this](const LiveMapAsset &asset, const QPoint &position) {
              _assetContextMenu(asset, position);
          };
    FleetPanel *fleet = panel();
    connect(fleet, &FleetPanel::assetMenuRequested, this,
            [this](const LiveMapAsset &asset, const QPoint &position) {
                _assetContextMenu(asset, position);
            });
    connect(fleet->list(), &FleetSidebarList::categoryDropped, this,
            [this](const QString &assetId, const QString &categoryId, const QString &name) {
                _setAssetCategories({assetId}, categoryId, name);
            });
    // Rows open the menu from a button of their own with asset control; a
    // secondary click opens it on every row.
    fleet->list()->setAssetActions(bool(m_assetControl));
    // Without a repository factory m_selectedActions stays null and no category or site buttons
    // are made, which is why updateSelectionActions() tests the pointer.
    if (m_assetControl) {
        fleet->setCategoryDrops(true);
        m_selectedActions = new MapSelectedAssetActions;
        connect(m_selectedActions, &MapSelectedAssetActions::categoriesRequested, this,
                [this] { _setAssetCategories(selectedIds()); });
        connect(m_selectedActions, &MapSelectedAssetActions::siteRequested, this,
                [this] { _setAssetSite(selectedIds()); });
        fleet->header()->selectionBar()->setSelectionActions(m_selectedActions);
        connect(fleet->list(), &FleetSidebarList::selectionChanged, this,
                &MapAssetActionsController::updateSelectionActions);
    }
    connect(m_state, &LiveMapScreenState::changed, this,
            &MapAssetActionsController::_syncCategoryContext);
    // The signal reports later changes only, so the first drop context and button state are set by
    // hand.
    _syncCategoryContext();
}

MapAssetActionsController::~MapAssetActionsController()
{
    _invalidateAssetMenu();
}

MapAssetActionsController *MapAssetActionsController::of(const LiveMapScreen *screen)
{
    // The constructor makes the screen the parent, so a search of its direct children is enough. A
    // null screen, or one without a controller, gives null.
    return screen
        ? screen->findChild<MapAssetActionsController *>(QString(), Qt::FindDirectChildrenOnly)
        : nullptr;
}

AssetContextMenu *MapAssetActionsController::openMenu() const
{
    return m_menu;
}

FleetPanel *MapAssetActionsController::panel() const
{
    return static_cast<FleetPanel *>(m_screen->fleetPanel());
}

std::optional<LiveMapAsset> MapAssetActionsController::_assetById(const QString &id) const
{
    // The view of all clients' favourites has its own collection. Looking in the other one could
    // miss an asset that is on screen and make its menu or edit look stale.
    if (m_state->allClientFavourites())
        return m_state->allFavourites().assetById(id);
    return m_state->data().assetById(id);
}

std::optional<QString> MapAssetActionsController::_assetClient(const LiveMapAsset &asset) const
{
    // The client known to the panel's scope wins; the asset's own client is used only when the
    // scope has none.
    const std::optional<QString> client = panel()->scope().assetClient(asset);
    return client ? client : asset.clientId();
}

QString MapAssetActionsController::_categoryScopeKey() const
{
    // Two equal keys mean the same account, client and view. Account "a1" with client "c7" in the
    // ordinary view gives "a1|c7|0|0", and switching to all clients' favourites makes it
    // "a1|c7|1|0". A missing account or client leaves its place empty, so the other parts keep
    // their positions.
    const std::optional<MapViewScope> &account = m_state->accountScope();
    return QStringList {account ? account->accountNamespace() : QString(),
                        m_state->data().selectedClientId().value_or(QString()),
                        m_state->allClientFavourites() ? u"1"_s : u"0"_s,
                        m_state->data().allClients() ? u"1"_s : u"0"_s}
        .join(u'|');
}

bool MapAssetActionsController::_categoryActionsAvailable() const
{
    if (!m_assetControl || !m_state->active() || m_state->data().switchingClient()
        || m_state->data().sessionExpired())
        return false;
    // The favourites collection tracks session expiry separately, and that counts only while its
    // view is the one shown.
    return !m_state->allClientFavourites() || !m_state->allFavourites().sessionExpired();
}

bool MapAssetActionsController::_categoryContextCurrent() const
{
    // A key that was reset compares unequal to any scope key, so this test also fails for work
    // that _syncCategoryContext has already marked stale.
    if (!m_screen || !m_categoryContextOpen || !_categoryActionsAvailable()
        || m_categoryContextKey != _categoryScopeKey())
        return false;
    // One missing asset is enough to end the work: with three assets chosen and one gone after a
    // refresh, the whole edit becomes stale instead of going on with two.
    return std::all_of(m_categoryContextAssetIds.begin(), m_categoryContextAssetIds.end(),
                       [this](const QString &id) { return _assetById(id).has_value(); });
}

void MapAssetActionsController::_syncCategoryContext()
{
    // Resetting the key makes staleness permanent for this work. If the user goes from client A to
    // B and back to A, the scope key matches again, but the edit begun before the switch must not
    // come back to life.
    if (m_categoryContextOpen && !_categoryContextCurrent())
        m_categoryContextKey.reset();
    m_categoryContextValid.setValue(_categoryContextCurrent());
    // The menu is tested on each state change as well, so it closes as soon as its asset or scope
    // is gone, not only when the user picks an entry.
    if (m_assetMenuOpen && (!m_assetMenuCurrent || !m_assetMenuCurrent()))
        _invalidateAssetMenu();
    // Availability, progress and scope key are snapshots, so the context is built again on each
    // sync. The lookup is a callback and reads the collection that is current when it is called.
    FleetCategoryDropContext drops;
    drops.actionsAvailable = _categoryActionsAvailable();
    drops.writeInProgress = m_categoryContextOpen;
    drops.owner = this;
    drops.scopeKey = _categoryScopeKey();
    drops.findAsset = [this](const QString &id) { return _assetById(id); };
    panel()->list()->setCategoryDrops(std::move(drops));
    updateSelectionActions();
}

QStringList MapAssetActionsController::selectedIds() const
{
    const QSet<QString> &selected = panel()->list()->selection().selectedAssetIds();
    QStringList ids;
    // Shown assets follow the panel's order, not the order of selection. With C, A, B on screen,
    // and A, C and a filtered-out Z selected, the result is C, A, Z.
    for (const LiveMapAsset &asset : panel()->shownOrder()) {
        if (selected.contains(asset.id()))
            ids.append(asset.id());
    }
    // Selected assets the filters hide come last, in a fixed order.
    QStringList hidden;
    for (const QString &id : selected) {
        if (!ids.contains(id))
            hidden.append(id);
    }
    // A QSet has no stable iteration order, so without sorting the hidden part could differ
    // between calls.
    hidden.sort();
    return ids + hidden;
}

void MapAssetActionsController::updateSelectionActions()
{
    if (!m_selectedActions)
        return;
    m_selectedActions->setState(panel()->list()->selection().selectedAssetIds().size(),
                                _categoryActionsAvailable(), m_categoryContextOpen);
}

void MapAssetActionsController::_invalidateAssetMenu()
{
    // Raising the generation first makes the running menu's `current` test fail before anything
    // below takes effect. The coroutine waiting on the menu then resumes, finds itself stale and
    // leaves without acting, while the cleared open flag already lets a new menu start.
    ++m_assetMenuGeneration;
    m_assetMenuOpen = false;
    m_assetMenuCurrent = nullptr;
    setAssetMenuLoadingId(std::nullopt);
    // Hidden now, gone after the current event: never while the menu itself
    // is busy. Its choice then finds the menu's generation passed.
    if (AssetContextMenu *menu = m_menu) {
        m_menu = nullptr;
        menu->hide();
        menu->deleteLater();
    }
}

QCoro::Task<> MapAssetActionsController::_assetContextMenu(LiveMapAsset asset,
                                                           QPoint globalPosition)
{
    // The open flag covers the permission check as well as the visible menu, so a second request
    // during either is ignored and does not replace the first.
    if (!m_screen || !m_state->active() || m_state->data().switchingClient() || m_assetMenuOpen)
        co_return;
    const QPointer<MapAssetActionsController> self(this);
    const quint64 generation = ++m_assetMenuGeneration;
    const QString scopeKey = _categoryScopeKey();
    const std::optional<QString> client = _assetClient(asset);
    const QString assetId = asset.id();
    // The test captures copies and a weak pointer, so it can be called after the controller is
    // gone and then answers false. The client is compared too, because an asset can keep its id
    // while it moves to another client.
    const CurrentTest current = [self, generation, scopeKey, client, assetId] {
        if (!self || !self->m_screen || self->m_assetMenuGeneration != generation)
            return false;
        const LiveMapScreenState &state = *self->m_state;
        if (!state.active() || state.data().switchingClient() || state.data().sessionExpired()
            || (state.allClientFavourites() && state.allFavourites().sessionExpired())
            || self->_categoryScopeKey() != scopeKey)
            return false;
        const std::optional<LiveMapAsset> held = self->_assetById(assetId);
        return held && self->_assetClient(*held) == client;
    };
    m_assetMenuOpen = true;
    m_assetMenuCurrent = current;
    co_await runAssetMenu(std::move(asset), globalPosition, current);
    // A different generation means the menu was invalidated, and perhaps a newer one opened. The
    // fields then belong to that newer state, and clearing them would let a further menu open
    // beside it.
    if (!self || generation != m_assetMenuGeneration)
        co_return;
    m_assetMenuOpen = false;
    m_assetMenuCurrent = nullptr;
    setAssetMenuLoadingId(std::nullopt);
}

QCoro::Task<> MapAssetActionsController::runAssetMenu(LiveMapAsset asset, QPoint globalPosition,
                                                      CurrentTest current)
{
    const QPointer<MapAssetActionsController> self(this);
    const QString assetId = asset.id();
    bool settings = false;
    // Whether the settings entry appears depends on a request, so the menu waits for it while the
    // row shows as loading. When settings are not offered, the menu opens without that wait.
    if (settingsOffered()) {
        setAssetMenuLoadingId(assetId);
        std::optional<AssetControlAction> action;
        std::exception_ptr failure;
        try {
            action = co_await MapAssetSettings::loadAction(assetId, m_assetControl, current);
        } catch (...) {
            failure = std::current_exception();
        }
        // The order matters: menuOpensAfter() is a member and may show a message, so the
        // controller must be known to exist first. After a tolerated failure the action is empty
        // and the menu opens without its settings entry.
        if (!self || (failure && !menuOpensAfter(failure, current)) || !current())
            co_return;
        settings = action.has_value();
        setAssetMenuLoadingId(std::nullopt);
    }

    AssetContextMenuInputs inputs;
    inputs.followed = m_state->followedId() == assetId;
    inputs.hasPosition = asset.mapPosition().has_value();
    inputs.favourite = m_state->isFavourite(asset);
    inputs.canEditFavourite = m_state->canEditFavourite(asset);
    inputs.assetControl = bool(m_assetControl);
    // While another category or site edit is open these entries are listed but disabled, since
    // beginCategoryWork would refuse a second one.
    inputs.categoryActions = _categoryActionsAvailable() && !m_categoryContextOpen;
    inputs.settings = settings;
    inputs.share = shareAsset && canShare && canShare(asset);
    m_menu = new AssetContextMenu(AssetContextMenu::entries(inputs), m_screen);
    // The latch is shared and held apart from the menu, so the wait below stays valid when the
    // menu is deleted first.
    const std::shared_ptr<Latch<QString>> result = m_menu->result();
    m_menu->popup(globalPosition);
    const QString value = co_await Latch<QString>::wait(result);
    // Comparing latches shows whether m_menu is still the menu waited for; by now it may be null
    // or a newer one, which must not be deleted here.
    if (self && m_menu && m_menu->result() == result) {
        m_menu->deleteLater();
        m_menu = nullptr;
    }
    if (!current() || value.isEmpty())
        co_return;
    // The asset is looked up again because its data may have been refreshed while the menu was
    // open. The `current` test has just found it, so the optional holds a value.
    const std::optional<LiveMapAsset> now = _assetById(assetId);
    std::exception_ptr failure;
    try {
        co_await act(value, *now, current);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && current())
        _categoryRequestFailed(failure, u"Could not open asset settings. Please try again."_s);
}

bool MapAssetActionsController::settingsOffered() const
{
    return m_assetControl && m_state->inputs().openAssetSettings;
}

// Decides whether the menu still opens after a failed settings check, and reports the failure
// where needed. A 403 opens it silently, a 500 shows its message and opens it, and an expired
// session or changed account keeps it closed.
bool MapAssetActionsController::menuOpensAfter(std::exception_ptr failure,
                                               const CurrentTest &current)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AssetControlException &error) {
        if (!current())
            return false;
        if (error.sessionExpired() || error.accountChanged()) {
            _categoryRequestFailed(failure);
            return false;
        }
        // Settings the account may not see, or a platform without them:
        // the menu opens without the entry and says nothing.
        if (error.statusCode() != 403 && !error.updateRequired())
            _categoryRequestFailed(failure);
    } catch (...) {
        if (current())
            _categoryRequestFailed(failure,
                                   u"Could not check asset settings permissions. Try again."_s);
    }
    return true;
}

void MapAssetActionsController::setAssetMenuLoadingId(std::optional<QString> assetId)
{
    // The list hears only about real changes, so clearing an id that is already clear costs
    // nothing.
    if (m_assetMenuLoadingId == assetId)
        return;
    m_assetMenuLoadingId = assetId;
    if (FleetPanel *fleet = panel())
        fleet->list()->setActionsLoading(std::move(assetId));
}

QCoro::Task<> MapAssetActionsController::openAssetSettings(QString assetId, CurrentTest current)
{
    if (!settingsOffered())
        co_return;
    const QPointer<MapAssetActionsController> self(this);
    // The callback is copied before the wait, so a change to the screen's inputs meanwhile cannot
    // remove it.
    const auto open = m_state->inputs().openAssetSettings;
    setAssetMenuLoadingId(assetId);
    // The action is loaded again instead of being kept from the menu's check: the permission may
    // have changed while the menu was open, and the page's address comes from this answer. The
    // loading mark is cleared by _assetContextMenu once the menu's run returns.
    const std::optional<AssetControlAction> action
        = co_await MapAssetSettings::loadAction(assetId, m_assetControl, current);
    if (!self || !current())
        co_return;
    if (!action) {
        m_screen->_mapMessage(u"You do not have permission to open asset settings."_s);
        co_return;
    }
    const QUrl settings(action->path);
    QCoro::Task<> opening = open(settings, current);
    co_await std::move(opening);
}

QCoro::Task<> MapAssetActionsController::act(QString value, LiveMapAsset asset, CurrentTest current)
{
    // Both values open the same history and differ only in the first panel. Plain history, and
    // trips for a Bluetooth-only asset, leave the panel at its default.
    if (value == u"history" || value == u"tripsAndStops") {
        NativeHistoryTabOptions options;
        // A Bluetooth-only asset has no trips: its Bluetooth history opens.
        if (value == u"tripsAndStops" && !asset.bluetoothOnly())
            options.initialPanel = HistoryPanelType::tripsAndStops;
        if (openHistory)
            openHistory(asset, std::move(options));
    } else if (value == u"follow") {
        m_state->_toggleFollow(asset);
    } else if (value == u"favourite") {
        co_await m_state->_toggleFavourite(asset);
    } else if (value == u"details") {
        if (const auto &open = m_state->inputs().openAssetControlPage)
            open(asset.id());
    } else if (value == u"share") {
        if (shareAsset)
            shareAsset(asset);
    } else if (value == u"categories") {
        const QStringList ids {asset.id()};
        co_await _setAssetCategories(ids);
    } else if (value == u"site") {
        const QStringList ids {asset.id()};
        co_await _setAssetSite(ids);
    } else if (value == u"settings") {
        co_await openAssetSettings(asset.id(), std::move(current));
    } else if (value == u"copy") {
        // The entry was enabled from an earlier copy of the asset, so the position is tested again
        // on this one. Without a position the clipboard keeps its content and no message shows.
        const std::optional<MapPosition> position = asset.mapPosition();
        if (!position)
            co_return;
        QGuiApplication::clipboard()->setText(
            AssetContextMenu::locationText(position->latitude, position->longitude));
        if (m_screen)
            m_screen->_mapMessage(u"Location copied."_s);
    }
}

void MapAssetActionsController::_categoryRequestFailed(std::exception_ptr error,
                                                       const QString &fallback)
{
    if (!m_screen)
        return;
    // Rethrowing is how the stored failure is sorted by type. A changed account is passed over
    // silently, an expired session goes to the screen state in place of a message, and other asset
    // control failures show their own text. The fallback serves every other exception type.
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException &failure) {
        if (failure.accountChanged())
            return;
        if (failure.sessionExpired()) {
            m_state->reportSessionExpiry();
            return;
        }
        m_screen->_mapMessage(failure.message());
    } catch (...) {
        m_screen->_mapMessage(fallback);
    }
}

std::optional<MapAssetActionsController::CategoryWork>
MapAssetActionsController::beginCategoryWork(const QStringList &assetIds)
{
    // A refusal is silent, and callers just return. The open flag allows one edit at a time,
    // whether for categories or for a site.
    if (!m_assetControl || !_categoryActionsAvailable() || m_categoryContextOpen)
        return std::nullopt;
    const QPointer<MapAssetActionsController> self(this);
    const quint64 generation = ++m_categoryGeneration;
    const QString scopeKey = _categoryScopeKey();
    m_categoryContextOpen = true;
    m_categoryContextKey = scopeKey;
    m_categoryContextAssetIds = assetIds;
    // The sync reads the open flag, key and asset ids, so all three must be set before it. It
    // marks the context valid and disables further drops and selection actions. An id that cannot
    // be found makes the work stale at once.
    _syncCategoryContext();
    const CurrentTest current = [self, generation] {
        return self && self->m_categoryGeneration == generation && self->_categoryContextCurrent();
    };
    return CategoryWork {generation, scopeKey, current};
}

QCoro::Task<> MapAssetActionsController::finishCategoryWork(CategoryWork work, bool changed)
{
    // Work that is no longer the latest must not close the context of its successor.
    if (work.generation != m_categoryGeneration)
        co_return;
    // The context closes before the refresh, so the menu entries and selection buttons need not
    // wait for the reload. The refresh is skipped when no write was tried or when the view now
    // shows another scope.
    endCategoryWork(work.generation);
    if (changed && m_state->active() && _categoryScopeKey() == work.scopeKey)
        co_await _refreshCategoryAssets();
}

void MapAssetActionsController::endCategoryWork(quint64 generation)
{
    if (generation != m_categoryGeneration)
        return;
    // The value the pickers were given goes false before the fields are cleared; the sync at the
    // end then frees the drop targets and selection buttons for the next edit.
    m_categoryContextValid.setValue(false);
    m_categoryContextOpen = false;
    m_categoryContextKey.reset();
    m_categoryContextAssetIds.clear();
    _syncCategoryContext();
}

QCoro::Task<> MapAssetActionsController::_setAssetCategories(QStringList assetIds,
                                                             std::optional<QString> addCategoryId,
                                                             std::optional<QString> categoryName)
{
    // One path serves two uses. Without a category id the picker opens on the assets' common
    // categories; with one, as when a row is dropped on a category, that category is added
    // directly and no dialog shows.
    const std::optional<CategoryWork> work = beginCategoryWork(assetIds);
    if (!work)
        co_return;
    const QPointer<MapAssetActionsController> self(this);
    const CurrentTest current = work->current;
    // The flag is shared because the apply callback may run several times, and each write marks it
    // for the refresh at the end.
    auto changed = std::make_shared<bool>(false);
    const QString stale = u"The map changed. Open categories again."_s;
    std::shared_ptr<MapCategoryAssignmentSession> session;
    try {
        session = co_await MapCategoryAssignmentSession::open(assetIds, m_assetControl, current);
        if (current()) {
            // Categories new to the map are named in its groups at once.
            QList<QPair<QString, QString>> names;
            for (const AssetControlCategory &category : session->categories())
                names.append({category.id, category.name});
            panel()->metadata().nameCategories(names);
        }
        if (current() && !addCategoryId) {
            // The picker calls this for each save. guardedWrite tests the context again at that
            // moment, since the map can change while the dialog is open, and passes failures back
            // for the dialog to show.
            const MapCategoryApply apply = [self, current, changed, stale,
                                            session](QStringList ids) {
                return guardedWrite(self, current, changed, stale,
                                    [session, ids] { return replaceCategories(session, ids); });
            };
            const std::optional<QStringList> chosen = co_await showMapCategoryPicker(
                m_screen, &m_categoryContextValid, int(assetIds.size()), session->categories(),
                apply, session->commonCategoryIds());
            if (chosen && current())
                m_screen->_mapMessage(u"Categories updated."_s);
        } else if (current()) {
            const QString id = *addCategoryId;
            const std::function<QCoro::Task<>()> write
                = [session, id] { return addCategory(session, id); };
            // With no dialog to show it, a failed write lands in the handler below and appears as
            // a map message.
            co_await guardedWrite(self, current, changed, stale, write);
            if (current())
                m_screen->_mapMessage(u"Added to "_s + categoryName.value_or(u"category"_s)
                                      + u"."_s);
        }
    } catch (...) {
        if (current())
            _categoryRequestFailed(std::current_exception());
    }
    // The session is closed after success, failure and cancellation alike, and does not need the
    // controller. Only the step after it does, hence the separate test.
    if (session)
        session->close();
    if (self)
        co_await finishCategoryWork(*work, *changed);
}

QCoro::Task<> MapAssetActionsController::_setAssetSite(QStringList assetIds)
{
    // Site edits share the context, generation and stale rules of category edits, so either kind
    // blocks the other. The picker always opens here, and one chosen site is applied to all the
    // assets.
    const std::optional<CategoryWork> work = beginCategoryWork(assetIds);
    if (!work)
        co_return;
    const QPointer<MapAssetActionsController> self(this);
    const CurrentTest current = work->current;
    auto changed = std::make_shared<bool>(false);
    const QString stale = u"The map changed. Open site editing again."_s;
    std::shared_ptr<MapSiteAssignmentSession> session;
    try {
        session = co_await MapSiteAssignmentSession::open(assetIds, m_assetControl, current);
        if (current()) {
            const MapSiteApply apply = [self, current, changed, stale, session](QString siteId) {
                return guardedWrite(self, current, changed, stale,
                                    [session, siteId] { return replaceSite(session, siteId); });
            };
            const std::optional<QString> chosen = co_await showMapSitePicker(
                m_screen, &m_categoryContextValid, int(assetIds.size()), apply,
                session->currentSiteId(), session->sites());
            if (chosen && current())
                m_screen->_mapMessage(u"Site updated."_s);
        }
    } catch (...) {
        // A failure that arrives after the context went stale is dropped, so no message about the
        // former client or account appears over the new view.
        if (current())
            _categoryRequestFailed(std::current_exception(),
                                   u"Could not load sites. Please try again."_s);
    }
    if (session)
        session->close();
    if (self)
        co_await finishCategoryWork(*work, *changed);
}

QCoro::Task<> MapAssetActionsController::_refreshCategoryAssets()
{
    const QPointer<MapAssetActionsController> self(this);
    if (m_state->allClientFavourites())
        co_await m_state->allFavourites().refresh();
    else
        co_await m_state->data().refresh();
    // The signal follows the reload, so receivers see the new data. It is not sent when the
    // controller went away during the wait or the refresh threw.
    if (self)
        Q_EMIT assetsRefreshed();
}
