/*
 * Keeps a status block above the fleet list in step with the screen's state, and routes the
 * actions chosen in the panel's account search. A change of state runs update(), which rebinds the
 * account sync when the verified account differs, hands the panel its search context and favourite
 * ids, and redraws the block only when the computed status differs. The sync reports by a path of
 * its own: on reaching Synced it makes the state read the stars back. Search actions go to the
 * workspace's opener if there is one, and otherwise to a pre-start, a map tab or the history.
 */
#include "app/live_map/screen/live_map_favourites_and_search.h"

#include "app/fleet_panel/fleet_panel.h"
#include "app/fleet_panel/fleet_panel_header.h"
#include "app/fleet_panel/fleet_panel_layout.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_screen.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/native_hub/native_hub_action.h"
#include "app/platform_data/map_favourites_controller.h"
#include "app/widgets/cv.h"
#include "app/workspace/native_tabs_scope.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kNoPrestart = u"Pre-starts cannot be opened from the map yet."_s;

} // namespace

LiveMapFavouritesAndSearch::LiveMapFavouritesAndSearch(LiveMapScreen &screen, FleetPanel &panel)
    : QObject(&screen)
    , m_screen(screen)
    , m_panel(&panel)
    , m_block(new QWidget)
    , m_lines(new QLabel)
    , m_retry(new QPushButton(LiveMapFavouritesStatus::kRetry))
    , m_leave(new QPushButton)
{
    m_block->setObjectName(u"map-favourites-status"_s);
    m_lines->setObjectName(u"map-favourites-status-text"_s);
    // The lines can carry error text handed in by the state, so markup in it is shown as written
    // and not interpreted.
    m_lines->setTextFormat(Qt::PlainText);
    m_lines->setWordWrap(true);
    m_retry->setObjectName(u"map-favourites-retry"_s);
    m_leave->setObjectName(u"map-favourites-leave"_s);
    auto *layout = new QVBoxLayout(m_block);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->addWidget(m_lines);
    // The two buttons get m_block as their parent only when this row joins the outer layout, which
    // takes over the widgets already in it.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_retry);
    buttons->addWidget(m_leave);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    m_block->hide();
    panel.setNotice(m_block);

    LiveMapScreenState &state = screen.state();
    // The state is captured by reference and is also the context object, so the connection goes
    // away together with it.
    connect(m_retry, &QPushButton::clicked, &state, [&state] {
        // In the favourites of every client a retry is the screen's refresh.
        if (state.favouritesError())
            state._retryFavourites();
        else
            state._refresh();
    });
    connect(m_leave, &QPushButton::clicked, &state, [&state] { state._setFavouritesOnly(false); });
    connect(&state, &LiveMapScreenState::changed, this, &LiveMapFavouritesAndSearch::update);
    connect(&panel, &FleetPanel::searchActionChosen, this, &LiveMapFavouritesAndSearch::openAction);
    // The notifier is optional. A change of its value binds again even when the account is the
    // same, since the sync object may be another one.
    if (ValueNotifier<QPointer<NativePreferencesSync>> *sync = state.inputs().accountSync)
        sync->addListener(this, [this] { followAccountSync(); });
    // Signals report later changes only, so the first binding and the first status are made by
    // hand. Binding comes first and records m_syncNamespace, which spares update() a second
    // binding for the same account.
    followAccountSync();
    update();
}

void LiveMapFavouritesAndSearch::update()
{
    LiveMapScreenState &state = m_screen.state();
    // The account is verified after the screen starts: its sync then binds.
    const std::optional<MapViewScope> &scope = state.accountScope();
    // Both sides are optional, so gaining an account, losing it and moving to another each count
    // as a difference.
    if (m_syncNamespace != (scope ? std::optional(scope->accountNamespace()) : std::nullopt))
        followAccountSync();
    if (m_panel) {
        std::optional<QString> account;
        if (const std::optional<MapViewScope> &scope = state.accountScope())
            account = QString::number(scope->websiteUserId());
        m_panel->setAccountSearchContext(state.active(), account);
        // A re-read that waited for the screen to come back runs now.
        if (state.active())
            state._readSyncedFavourites();
        updateScopeFavourites();
    }
    const MapFavouritesController &favourites = state.allFavourites();
    LiveMapFavouritesStatus::Input input;
    input.allClientList = state.allClientFavourites();
    input.favouritesError = state.favouritesError();
    // Loading counts as refreshing only while no favourite asset is held; a re-read behind a
    // filled list does not bring the line up.
    input.refreshing
        = (favourites.loading() || state.favouriteRefsLoading()) && favourites.assets().isEmpty();
    input.sourceError = favourites.error();
    input.unavailable = int(favourites.unavailable().size());
    const std::optional<MapViewPreferences> &base = state.favouritesBaseView();
    input.clientFleetToReturnTo
        = state.data().selectedClientId().has_value() || (base && base->clientId().has_value());
    const std::optional<LiveMapFavouritesStatus> status = LiveMapFavouritesStatus::of(input);
    // The state also changes for reasons that leave the status alone, and those end here. m_status
    // starts empty and the block starts hidden, so a first result of none needs no drawing either.
    if (status == m_status)
        return;
    m_status = status;
    showStatus();
}

void LiveMapFavouritesAndSearch::followAccountSync()
{
    // On the first call m_syncStatus is a default connection, for which disconnect() does nothing.
    // Clearing m_synced lets a newly bound sync that is already Synced count as a fresh arrival.
    disconnect(m_syncStatus);
    m_synced = false;
    const LiveMapScreenState &state = m_screen.state();
    ValueNotifier<QPointer<NativePreferencesSync>> *notifier = state.inputs().accountSync;
    NativePreferencesSync *sync = notifier ? notifier->value().data() : nullptr;
    const std::optional<MapViewScope> &scope = state.accountScope();
    // Recorded before the early return below. Otherwise an account whose sync is absent or closed
    // would be bound anew on each change of state.
    m_syncNamespace = scope ? std::optional(scope->accountNamespace()) : std::nullopt;
    // Only the verified account's own sync, while it is open, is listened to.
    if (!sync || !scope
        || !MapViewSession::acceptsSync(sync->accountNamespace(), sync->isClosed(),
                                        scope->accountNamespace()))
        return;
    // Each time the account's items arrive from the platform, the stars
    // read them back from the store.
    const auto check = [this, guarded = QPointer<NativePreferencesSync>(sync)] {
        const bool synced
            = guarded && guarded->status().state == NativePreferencesSyncState::Synced;
        // Only the step into Synced counts: two Synced reports in a row read the stars once, while
        // Synced, another state and Synced again read them twice.
        if (synced && !m_synced)
            m_screen.state()._favouritesSynced();
        m_synced = synced;
    };
    m_syncStatus = connect(sync, &NativePreferencesSync::statusChanged, this, check);
    // The sync may have reached Synced before it was bound, and no signal would then tell of it.
    check();
}

void LiveMapFavouritesAndSearch::updateScopeFavourites()
{
    const LiveMapScreenState &state = m_screen.state();
    // Only a user without the favourites of every client narrows the live
    // fleet to the stars itself.
    const bool narrowing = state.favouritesOnly() && !state.accountFavouritesAvailable();
    // The two revisions and the mode decide whether the walk over the fleet is needed. With (4, 9,
    // true) seen twice the second call returns at once; a step to (5, 9, true) builds the set
    // again.
    const std::tuple<quint64, quint64, bool> of {state.starsRevision(), state.shownRevision(),
                                                 narrowing};
    if (m_scopeFavouritesOf == of)
        return;
    m_scopeFavouritesOf = of;
    QSet<QString> ids;
    if (narrowing) {
        for (const LiveMapAsset &asset : state.data().assets()) {
            if (state.isFavourite(asset))
                ids.insert(asset.id());
        }
    }
    // An empty set is passed on as well, which is how the ids of an earlier narrowing are given
    // up.
    m_panel->setScopeFavouriteIds(std::move(ids));
}

void LiveMapFavouritesAndSearch::showStatus()
{
    if (!m_status) {
        m_block->hide();
        return;
    }
    m_lines->setText(m_status->lines.join(u'\n'));
    m_retry->setVisible(m_status->retry);
    m_leave->setVisible(m_status->leave.has_value());
    m_leave->setText(m_status->leave.value_or(QString()));
    m_lines->setStyleSheet(u"color: %1;"_s.arg(CV::ink(m_block).name()));
    m_block->show();
}

void LiveMapFavouritesAndSearch::openAction(const NativeHubAction &action, const QString &title)
{
    // Past this check the action has an asset id, which the branches below dereference without
    // asking again.
    if (!action.assetId()
        || !FleetPanelLayout::opensSearchAction(action.kind(), m_screen.state().active()))
        return;
    if (m_panel)
        m_panel->header()->searchField()->edit()->clearFocus();
    // In the workspace its opener checks the account and opens the action
    // as the notifications hub does.
    if (const MapSearchActionOpener &open = m_screen.state().inputs().openSearchAction) {
        open(action, title);
        return;
    }
    if (action.kind() == NativeHubAction::Kind::prestart) {
        if (m_openPrestart)
            m_openPrestart(*action.assetId(), action.clientId(), title);
        else
            m_screen._mapMessage(kNoPrestart);
        return;
    }
    if (action.kind() == NativeHubAction::Kind::map) {
        // An asset this map cannot show opens in a map tab of its own.
        NativeMapTabRequest request;
        request.assetId = action.assetId();
        request.clientId = action.clientId();
        if (const NativeMapTabsScope *tabs = NativeMapTabsScope::maybeOf(&m_screen))
            tabs->open(request);
        return;
    }
    if (action.kind() != NativeHubAction::Kind::history)
        return;
    // An asset of another client is not in the loaded fleet: its hit names it.
    std::optional<LiveMapAsset> asset = m_screen.state().data().assetById(*action.assetId());
    if (!asset) {
        // The record holds just what the hit tells: asset 812 of client 7 titled "Ute 3" becomes
        // id 812, name "Ute 3" and client_id 7, and without a client the last key is left out.
        QJsonObject json {{u"id"_s, action.assetId()->toLongLong()}, {u"name"_s, title}};
        if (action.clientId())
            json.insert(u"client_id"_s, action.clientId()->toLongLong());
        asset = LiveMapAsset::fromJson(*action.assetId(), json);
    }
    m_screen._openHistory(*asset);
}
