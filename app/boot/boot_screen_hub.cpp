// The notifications hub of the signed-in account: one hub client per
// verified account and session, the inbox count the header's bell and the
// home's Inbox show, and the inbox and the account search as full-window
// pages over the window in use, one at a time. Without a push service on
// this computer the count is polled: every minute, on resuming and on
// reconnection. Where the platform has no native inbox the workspace keeps
// the platform's own notifications page.
#include "app/boot/boot_screen.h"
#include "app/desktop/app_lifecycle.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/native_hub/native_device_alerts.h"
#include "app/native_hub/native_hub_api.h"
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/native_hub/screens/native_search_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/notifier.h"
#include "toolkit/widgets/route.h"

#include <QCryptographicHash>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kInboxCountInterval = std::chrono::seconds(60);
// The platform's own notifications page, where its pages' bells lead.
const QString kNotificationsPage = u"/native-hub/notifications/"_s;

// One hub client serves one account under one session.
QString hubKey(const AccountScope &account, const QString &session)
{
    // Hashing keeps the session text itself out of the stored key, while a new session of the same
    // account still gives a different key.
    const QByteArray sessionHash
        = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex();
    return account.originText() + u'|' + QString::number(account.websiteUserId()) + u'|'
        + QString::fromLatin1(sessionHash);
}

// The platform has no such endpoint (an older one without the native hub).
bool missingEndpoint(const LiveMapException &error)
{
    // Only these two answers count as a missing endpoint. A 500, say, is a failure like any other
    // and does not change whether the inbox is offered.
    return error.statusCode() == 404 || error.statusCode() == 405;
}

// Binding failures leave the hub working without device alerts.
QCoro::Task<> bindDeviceAlerts(QPointer<NativeDeviceAlerts> alerts, AccountScope account,
                               NativeHubApi hub)
{
    // The account and the hub came in by value, since the caller does not wait for this task and
    // may replace its own hub meanwhile.
    if (!alerts)
        co_return;
    try {
        co_await alerts->bindAccount(std::move(account), std::move(hub));
    } catch (const std::exception &) { }
}

} // namespace

// What the hub page handed back when it closed: an action of the hub, or
// one of the search's local results.
struct BootScreen::HubResult
{
    // Both stay empty when the page is closed without a choice.
    std::optional<NativeHubSelection> selection;
    std::function<void()> local;
};

NativeDeviceAlerts &BootScreen::_nativeDeviceAlerts()
{
    // Created on first need, so the two connections are made once and serve the accounts bound
    // later too.
    if (!_deviceAlerts) {
        _deviceAlerts = std::make_unique<NativeDeviceAlerts>();
        connect(_deviceAlerts.get(), &NativeDeviceAlerts::opened, this,
                [this](const NativeNotificationTarget &target) { _openNativeInbox(target); });
        connect(_deviceAlerts.get(), &NativeDeviceAlerts::inboxChanged, this, [this] {
            // The screen sits inside the route's theme host, so it is looked up among the route's
            // children. An open inbox hears of the change, and the count is refreshed either way.
            if (_hubRoute && _hubRouteIsInbox) {
                if (auto *screen = _hubRoute->findChild<NativeInboxScreen *>())
                    screen->feed().noteChange();
            }
            _refreshInboxCount();
        });
    }
    return *_deviceAlerts;
}

void BootScreen::_bindNativeHub(const AccountScope &account, const QString &session)
{
    // Binding the same account and session again changes nothing. Any other key replaces the
    // client, the hub and the count.
    const QString key = hubKey(account, session);
    if (_nativeHub && key == _hubAccountKey)
        return;
    // Has to come before the new values are stored, because it also empties the key and the
    // account.
    _clearNativeHub();
    _hubAccountKey = key;
    _hubPlatform = createPinnedLiveMapApi(_liveMapTabContextBase(), session);
    _nativeHub
        = std::make_unique<NativeHubApi>(*_hubPlatform, QString::number(account.websiteUserId()));
    _hubAccount = account;
    [[maybe_unused]] QCoro::Task<> binding
        = bindDeviceAlerts(&_nativeDeviceAlerts(), account, *_nativeHub);
    // The timer and the resume connection are made once. Clearing only stops the timer, so a
    // second binding does not lead to two refreshes per resume.
    if (!_inboxCountTimer) {
        _inboxCountTimer = new QTimer(this);
        _inboxCountTimer->setInterval(kInboxCountInterval);
        connect(_inboxCountTimer, &QTimer::timeout, this, [this] { _refreshInboxCount(); });
        connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
                [this](bool resumed) {
                    if (resumed)
                        _refreshInboxCount();
                });
    }
    // The first tick comes a full interval later, so the refresh below supplies the first count.
    _inboxCountTimer->start();
    syncShellAccount();
    _refreshInboxCount();
}

void BootScreen::_clearNativeHub()
{
    // A refresh still under way finds another generation or another client when it returns, and
    // leaves the new state alone.
    ++_hubGeneration;
    // A refresh whose client has been replaced returns without clearing this flag. Left set, it
    // would block the refreshes of the next binding.
    _inboxCountRefreshing = false;
    _pendingInboxTarget.reset();
    _hubRouteIsInbox = false;
    if (_inboxCountTimer)
        _inboxCountTimer->stop();
    if (_deviceAlerts)
        _deviceAlerts->clearAccount();
    // The page goes before the hub it was built with.
    _closeHubRoute();
    _nativeHub.reset();
    // Closed first, then released below, which empties the member at once. A coroutine that
    // compares the member with its own client therefore sees the change even while the old client
    // still exists.
    if (_hubPlatform)
        _hubPlatform->close();
    // Later: a request of the old client may still be unwinding.
    if (_hubPlatform)
        _hubPlatform.release()->deleteLater();
    _hubAccountKey.clear();
    _hubAccount.reset();
    // From here on the home's Inbox leads to the platform's own notifications page.
    _setNativeInboxAvailable(false);
    _setInboxCount(0);
    syncShellAccount();
}

void BootScreen::_setInboxCount(int count)
{
    // On the very first call with 0 the notifier is created and nothing else happens, since it
    // already holds that value.
    if (!_inboxCount)
        _inboxCount = new ValueNotifier<int>(0, this);
    if (_inboxCount->value() == count)
        return;
    _inboxCount->setValue(count);
    // Changes nothing itself, but asks for a rebuild: the home's inputs carry the count as a plain
    // number.
    setState([] {});
}

void BootScreen::_setNativeInboxAvailable(bool available)
{
    if (available == _nativeInboxAvailable)
        return;
    setState([&] { _nativeInboxAvailable = available; });
    syncShellAccount();
}

bool BootScreen::nativeInboxAvailable() const
{
    return _nativeInboxAvailable;
}

QCoro::Task<> BootScreen::_refreshInboxCount()
{
    // Nothing is fetched while the application is not resumed, so timer ticks then pass without a
    // request. The last test keeps two refreshes from overlapping.
    if (!AppLifecycle::instance().resumed() || !_savedTabsAvailable() || !_nativeHub
        || _inboxCountRefreshing)
        co_return;
    QPointer<BootScreen> self(this);
    _inboxCountRefreshing = true;
    // The client and the generation are remembered to tell two events apart: a new binding changes
    // both, while a count from the open inbox changes only the generation.
    const QPointer<LiveMapApi> client = _hubPlatform.get();
    const int generation = _hubGeneration;
    // A copy in the coroutine's frame, because clearing the hub may destroy the member while a
    // request is waiting.
    NativeHubApi hub = *_nativeHub;
    std::optional<int> count;
    bool summaryMissing = false;
    bool inboxMissing = false;
    // The summary counts every source; an older platform without it has the
    // inbox's unread alerts alone.
    try {
        const NativeNotificationSummary summary = co_await hub.notificationSummaryForAllClients();
        count = summary.totalCount;
    } catch (const LiveMapException &error) {
        summaryMissing = missingEndpoint(error);
    } catch (const std::exception &) { }
    if (summaryMissing && self) {
        try {
            // Only the page's unread count is used, so one entry is enough.
            const NativeHubApi::InboxRequest countOnly {.limit = 1};
            const NativeInboxPage page = co_await hub.inbox(countOnly);
            count = page.unreadCount;
        } catch (const LiveMapException &error) {
            inboxMissing = missingEndpoint(error);
        } catch (const std::exception &) { }
    }
    // With another client in place, the refreshing flag was reset by the clearing and may by now
    // belong to a newer refresh, so it must not be touched.
    if (!self || !client || self->_hubPlatform.get() != client)
        co_return;
    // Has to happen before the generation test. A count from the open inbox raises the generation
    // without clearing this flag, and leaving early would stop all later refreshes for this
    // binding.
    self->_inboxCountRefreshing = false;
    // Another binding, or the inbox's own count, came meanwhile.
    if (generation != self->_hubGeneration)
        co_return;
    // Reached when both endpoints are missing: a 404 for the summary and then for the inbox. If
    // the inbox answers with 3 unread, the count is 3 and the inbox stays available.
    if (inboxMissing) {
        self->_setNativeInboxAvailable(false);
        co_return;
    }
    // Any other failure keeps the count shown.
    if (!count)
        co_return;
    // Read before the new value is stored: going from 2 to 3 reloads an open inbox, and 3 again
    // does not.
    const int before = self->_inboxCount ? self->_inboxCount->value() : 0;
    self->_setInboxCount(*count);
    self->_setNativeInboxAvailable(true);
    // Standing in for pushed changes: an open inbox reloads when the count
    // moved.
    if (*count != before && self->_hubRoute && self->_hubRouteIsInbox) {
        if (auto *screen = self->_hubRoute->findChild<NativeInboxScreen *>())
            screen->feed().noteChange();
    }
}

void BootScreen::_openNativeInbox(std::optional<NativeNotificationTarget> target)
{
    [[maybe_unused]] QCoro::Task<> opening = _openNativeHub(true, std::move(target));
}

void BootScreen::_openPlatformNotifications()
{
    _openWebWorkspace(QUrl(m_config.platformOrigin() + kNotificationsPage));
}

void BootScreen::_openNativeSearch()
{
    [[maybe_unused]] QCoro::Task<> opening = _openNativeHub(false);
}

// Leads a notification to its item while a hub page holds the guard. An open inbox moves to the
// item, an open search is closed for the inbox, and a page that is not on screen yet leaves the
// target waiting.
void BootScreen::_turnHubRouteTo(const NativeNotificationTarget &target)
{
    Navigator *navigator = _hubRoute ? _hubRoute->navigator() : nullptr;
    if (!navigator) {
        // Picked up by _openNativeHub before it builds its screen, or else by _releaseHubRoute.
        _pendingInboxTarget = target;
        return;
    }
    // What was opened over the hub page (an alert's statistics) goes first.
    navigator->popUntil([shown = _hubRoute.data()](const Route *top) { return top == shown; });
    auto *inbox = _hubRouteIsInbox ? _hubRoute->findChild<NativeInboxScreen *>() : nullptr;
    if (inbox) {
        inbox->feed().focus(target.inboxItemId());
        return;
    }
    // The search gives way to the inbox, which opens once it has gone.
    _pendingInboxTarget = target;
    // Comes after the target is stored: closing the page lets _openNativeHub go on, and its
    // release of the guard opens the waiting target.
    _closeHubRoute();
}

// Takes the guard, verifies the account, gathers the search's local results, shows the page and
// waits until it closes, then carries out what was chosen. The screen, the account and the hub are
// checked again after the waits that come before the page is built.
QCoro::Task<> BootScreen::_openNativeHub(bool inbox, std::optional<NativeNotificationTarget> target)
{
    _noteUserNavigation();
    if (!_savedTabsAvailable())
        co_return;
    if (_hubRouteGuard.held()) {
        // Only a notification turns a hub page that is opening or open.
        if (target)
            _turnHubRouteTo(*target);
        co_return;
    }
    QPointer<BootScreen> self(this);
    // From here on each way out has to release this token while the screen exists, or no hub page
    // could be opened again.
    const NativeHubRouteGuard::Token token = _hubRouteGuard.acquire();
    const int epoch = _accountEpoch;
    QString accountNamespace;
    try {
        const SavedTabsAccount account = co_await _verifySavedTabsAccount(epoch);
        accountNamespace = account.accountNamespace();
    } catch (const std::exception &error) {
        // The message is for the account that asked. After a change of account the failure is
        // dropped, but the guard is still released.
        if (self && self->_accountEpoch == epoch)
            self->_savedTabsMessage(QString::fromUtf8(error.what()));
        if (self)
            self->_releaseHubRoute(token);
        co_return;
    }
    if (!self || self->_accountEpoch != epoch || !self->_nativeHub) {
        if (self)
            self->_releaseHubRoute(token);
        co_return;
    }
    // Gathering the local results is another wait, in which a new session may bring a new client.
    // The page is then given up rather than built on a client it did not start with.
    const QPointer<LiveMapApi> client = self->_hubPlatform.get();
    QList<NativeHubLocalResult> local;
    if (!inbox)
        local = co_await self->_hubLocalResults();
    if (!self || self->_accountEpoch != epoch || !self->_nativeHub
        || self->_hubPlatform.get() != client) {
        if (self)
            self->_releaseHubRoute(token);
        co_return;
    }
    // A notification that came while the page was opening wins.
    if (std::optional<NativeNotificationTarget> waiting
        = std::exchange(self->_pendingInboxTarget, std::nullopt)) {
        // This turns even a search into the inbox. The exchange has emptied the waiting target, so
        // the release at the end does not open it a second time.
        target = std::move(waiting);
        inbox = true;
    }
    // Shared between the page's callbacks, which write it, and this coroutine, which reads it
    // after the page has closed.
    auto result = std::make_shared<HubResult>();
    QWidget *screen = inbox ? self->_inboxScreen(target, result)
                            : self->_searchScreen(std::move(local), result);
    Navigator *navigator = Navigator::of(self, true);
    if (!navigator) {
        // The screen has no parent yet, so nothing else would delete it.
        delete screen;
        self->_releaseHubRoute(token);
        co_return;
    }
    auto *route = new Route(inbox ? u"/native-hub/inbox"_s : u"/native-hub/search"_s,
                            new CVThemeHost(screen));
    self->_hubRoute = route;
    self->_hubRouteIsInbox = inbox;
    // The task is kept and awaited only after the window is raised, since it finishes when the
    // page closes.
    QCoro::Task<QVariant> shown = navigator->push(route);
    navigator->window()->raise();
    navigator->window()->activateWindow();
    co_await std::move(shown);
    if (!self)
        co_return;
    // _closeHubRoute may have emptied the member already, so it is cleared only while it still
    // names this page.
    if (self->_hubRoute == route) {
        self->_hubRoute = nullptr;
        self->_hubRouteIsInbox = false;
    }
    // Has to come before the result is carried out, which stops when it finds the guard held. If a
    // target is waiting, the release opens the inbox and takes the guard again, and the choice
    // made here gives way to it.
    self->_releaseHubRoute(token);
    if (result->selection || result->local)
        co_await self->_carryOutHubResult(*result, epoch, accountNamespace);
}

void BootScreen::_releaseHubRoute(const NativeHubRouteGuard::Token &token)
{
    // A token that no longer holds the guard has no effect, and the waiting target is left for the
    // holder.
    if (!_hubRouteGuard.release(token))
        return;
    // Taken out before the test below, so a target that cannot be opened now is dropped and does
    // not turn up later.
    const std::optional<NativeNotificationTarget> waiting
        = std::exchange(_pendingInboxTarget, std::nullopt);
    if (waiting && _savedTabsAvailable())
        _openNativeInbox(*waiting);
}

QCoro::Task<> BootScreen::_carryOutHubResult(HubResult result, int epoch, QString accountNamespace)
{
    QPointer<BootScreen> self(this);
    if (_accountEpoch != epoch)
        co_return;
    // The account is checked again: the choice was made for the one the page
    // opened for.
    QString failure;
    try {
        const SavedTabsAccount account = co_await _verifySavedTabsAccount(epoch);
        // Another account ends this without a message, as the choice does not belong to it.
        if (account.accountNamespace() != accountNamespace)
            co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || self->_accountEpoch != epoch)
        co_return;
    if (!failure.isEmpty()) {
        self->_savedTabsMessage(failure);
        co_return;
    }
    // A hub page opened meanwhile (a notification's inbox) is the user's
    // now.
    if (self->_hubRouteGuard.held())
        co_return;
    // The caller passes a result only when one of the two is set, so without a local one the
    // selection below can be read.
    if (result.local) {
        result.local();
        co_return;
    }
    try {
        co_await self->_openNativeHubAction(result.selection->action, result.selection->label,
                                            result.selection->time);
    } catch (const AppException &error) {
        if (self && self->_accountEpoch == epoch)
            self->_savedTabsMessage(error.message());
    }
}

QWidget *BootScreen::_inboxScreen(const std::optional<NativeNotificationTarget> &target,
                                  const std::shared_ptr<HubResult> &result)
{
    QPointer<BootScreen> self(this);
    const QPointer<LiveMapApi> client = _hubPlatform.get();
    NativeInboxScreen::Inputs inputs {
        .api = *_nativeHub, .initialItemId = target ? target->inboxItemId() : std::nullopt};
    // The inbox's own count wins over a poll that started before it.
    inputs.onCount = [self, client](int count) {
        if (!self || !client || self->_hubPlatform.get() != client)
            return;
        // A poll that began at generation 7 finds 8 when it returns and drops its older number.
        ++self->_hubGeneration;
        self->_setInboxCount(count);
        self->_setNativeInboxAvailable(true);
    };
    inputs.onSelect = [self, result](const NativeHubSelection &selection) {
        // Stored before the page is closed, because closing it lets the waiting coroutine go on
        // and read the result.
        result->selection = selection;
        if (self)
            self->_closeHubRoute();
    };
    return new NativeInboxScreen(std::move(inputs));
}

QWidget *BootScreen::_searchScreen(QList<NativeHubLocalResult> local,
                                   const std::shared_ptr<HubResult> &result)
{
    QPointer<BootScreen> self(this);
    NativeSearchScreen::Inputs inputs {.api = *_nativeHub, .localResults = std::move(local)};
    inputs.onSelect = [self, result](const NativeHubSelection &selection) {
        result->selection = selection;
        if (self)
            self->_closeHubRoute();
    };
    inputs.onSelectLocal = [self, result](const NativeHubLocalResult &entry) {
        // Only stored here. It runs after the page has closed and the account has been verified
        // again.
        result->local = entry.open;
        if (self)
            self->_closeHubRoute();
    };
    return new NativeSearchScreen(std::move(inputs));
}

QCoro::Task<QList<NativeHubLocalResult>> BootScreen::_hubLocalResults()
{
    QPointer<BootScreen> self(this);
    QList<NativeHubLocalResult> local;
    // Without a shell there are no open tabs to offer, and the list starts with the saved views.
    const QPointer<WebviewShellState> shell = m_shell ? m_shell->state() : nullptr;
    if (shell) {
        for (const WebviewTabInfo &tab : shell->searchableTabs()) {
            local.append({tab.title, u"Open tab · "_s + tab.profileLabel,
                          tab.icon.value_or(u"tab"_s), [self, id = tab.id] {
                              // Runs long after the list was made, so it keeps the tab's id and
                              // looks up the screen and the shell anew.
                              if (!self)
                                  return;
                              self->_resumeWebWorkspace();
                              if (self->m_shell && self->m_shell->state())
                                  self->m_shell->state()->selectTab(id);
                          }});
        }
    }
    // Saved views belong to an account, so without one the open tabs are the whole list.
    if (!_hubAccount)
        co_return local;
    // A view list that cannot be read ends the list; the search opens.
    try {
        const MapViewDocument views = co_await _mapPreferencesStore().loadCached(*_hubAccount);
        for (const MapSavedView &view : views.views()) {
            // The request holds its own copy of the view's name and preferences, since the
            // document is gone by the time an entry is chosen.
            NativeMapTabRequest request {.assetLabel = view.name, .view = view.preferences};
            local.append({view.name, u"Saved map view"_s, u"map"_s, [self, request] {
                              if (!self)
                                  return;
                              [[maybe_unused]] QCoro::Task<> opened
                                  = self->_openNativeMapRequest(request);
                          }});
        }
    } catch (const std::exception &) { }
    co_return local;
}

void BootScreen::_closeHubRoute()
{
    // The member is emptied before anything is popped, so code that runs during the closing
    // already finds no hub page.
    const QPointer<Route> route = std::exchange(_hubRoute, nullptr);
    _hubRouteIsInbox = false;
    Navigator *navigator = route ? route->navigator() : nullptr;
    // No page, or one that no longer has a navigator, leaves nothing to close, so calling this
    // twice does no harm.
    if (!navigator)
        return;
    // Pages opened over the hub page go first. With an alert's statistics over the inbox, this
    // removes the statistics and the pop below removes the inbox.
    navigator->popUntil([shown = route.data()](const Route *top) { return top == shown; });
    navigator->pop();
}
