// The notifications hub of the signed-in account: one hub client per
// verified account and session, the inbox count the header's bell and the
// home's Inbox show, and the inbox and the account search as full-window
// pages over the window in use, one at a time. Without a push service on this computer the count is
// polled: every minute, on resuming and on reconnection.
#include "app/boot/boot_screen.h"
#include "app/desktop/app_lifecycle.h"
#include "app/live_map/map_tab.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/map_preferences/map_view_preferences_store.h"
#include "app/native_hub/native_hub_api.h"
#include "app/native_hub/native_hub_records.h"
#include "app/native_hub/screens/native_inbox_screen.h"
#include "app/native_hub/screens/native_search_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/webview_shell.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/notifier.h"
#include "toolkit/widgets/route.h"

#include <QCryptographicHash>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kInboxCountInterval = std::chrono::seconds(60);
const QString kNotificationsChannel = u"corvessen/native_notifications"_s;

QCoro::Task<QVariant> noAnswer()
{
    co_return QVariant();
}

// A host without the channel (tests, other hosts) answers nothing useful.
QCoro::Task<QVariant> hostAnswer(QCoro::Task<QVariant> call)
{
    try {
        QVariant answer = co_await std::move(call);
        co_return answer;
    } catch (const std::exception &) {
        co_return QVariant();
    }
}

// One hub client serves one account under one session.
QString hubKey(const AccountScope &account, const QString &session)
{
    const QByteArray sessionHash
        = QCryptographicHash::hash(session.toUtf8(), QCryptographicHash::Sha256).toHex();
    return account.originText() + u'|' + QString::number(account.websiteUserId()) + u'|'
        + QString::fromLatin1(sessionHash);
}

} // namespace

void BootScreen::_bindNativeHub(const AccountScope &account, const QString &session)
{
    const QString key = hubKey(account, session);
    if (_nativeHub && key == _hubAccountKey)
        return;
    _clearNativeHub();
    _hubAccountKey = key;
    _hubPlatform = createPinnedLiveMapApi(_liveMapTabContextBase(), session);
    _nativeHub
        = std::make_unique<NativeHubApi>(*_hubPlatform, QString::number(account.websiteUserId()));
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
    _inboxCountTimer->start();
    _refreshInboxCount();
    _hubAccount = account;
    _bindNotificationsHost(account);
}

void BootScreen::_bindNotificationsHost(const AccountScope &account)
{
    if (!_notificationsChannel) {
        _notificationsChannel = std::make_unique<MethodChannel>(kNotificationsChannel);
        _notificationsChannel->setMethodCallHandler(
            [self = QPointer<BootScreen>(this)](MethodCall call) -> QCoro::Task<QVariant> {
                if (self && call.method == u"notificationOpened"_s)
                    self->_onNotificationOpened(call.arguments);
                return noAnswer();
            });
    }
    const QVariantMap binding {{u"websiteUserId"_s, QString::number(account.websiteUserId())},
                               {u"origin"_s, account.originText()}};
    [](QPointer<BootScreen> self, QVariantMap binding, int generation) -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await hostAnswer(self->_notificationsChannel->invokeMethod(u"setAccount"_s, binding));
        if (!self || self->_hubGeneration != generation)
            co_return;
        // A notification that opened the app before the account was bound.
        const QVariant initial = co_await hostAnswer(
            self->_notificationsChannel->invokeMethod(u"getInitialNotification"_s));
        if (self && self->_hubGeneration == generation && initial.isValid())
            self->_onNotificationOpened(initial);
    }(QPointer<BootScreen>(this), binding, _hubGeneration);
}

void BootScreen::_onNotificationOpened(const QVariant &payload)
{
    const std::optional<NativeNotificationTarget> target = NativeNotificationTarget::parse(payload);
    // Only a notification of the account the hub serves opens it.
    if (!target || !_hubAccount || target->websiteUserId != _hubAccount->websiteUserId()
        || target->origin.toString() != _hubAccount->originText())
        return;
    _openNativeInbox(target->inboxItemId());
}

void BootScreen::_clearNativeHub()
{
    ++_hubGeneration;
    if (_inboxCountTimer)
        _inboxCountTimer->stop();
    _closeHubRoute();
    _nativeHub.reset();
    if (_hubPlatform)
        _hubPlatform->close();
    // Later: a request of the old client may still be unwinding.
    if (_hubPlatform)
        _hubPlatform.release()->deleteLater();
    _hubAccountKey.clear();
    if (_hubAccount && _notificationsChannel) {
        [[maybe_unused]] QCoro::Task<QVariant> cleared
            = hostAnswer(_notificationsChannel->invokeMethod(u"clearAccount"_s));
    }
    _hubAccount.reset();
    _setInboxCount(0);
}

void BootScreen::_setInboxCount(int count)
{
    if (!_inboxCount)
        _inboxCount = new ValueNotifier<int>(0, this);
    if (_inboxCount->value() == count)
        return;
    _inboxCount->setValue(count);
    setState([] {});
}

QCoro::Task<> BootScreen::_refreshInboxCount()
{
    if (!_nativeHub)
        co_return;
    QPointer<BootScreen> self(this);
    const int generation = _hubGeneration;
    const int before = _inboxCount ? _inboxCount->value() : 0;
    NativeHubApi hub = *_nativeHub;
    const NativeHubApi::InboxRequest countOnly {.limit = 1};
    std::optional<int> count;
    try {
        const NativeInboxPage page = co_await hub.inbox(countOnly);
        count = page.unreadCount;
    } catch (const std::exception &) {
        // The next poll tries again; the badge keeps what it showed.
    }
    if (!self || generation != self->_hubGeneration || !count)
        co_return;
    // The other sources count too, where the platform has the summary.
    try {
        const NativeNotificationSummary summary = co_await hub.notificationSummaryForAllClients();
        *count += summary.sectionCount();
    } catch (const std::exception &) {
        // An older platform without the summary: the alerts alone count.
    }
    if (!self || generation != self->_hubGeneration || !count)
        co_return;
    self->_setInboxCount(*count);
    // Standing in for pushed changes: an open inbox reloads when the count
    // moved.
    if (*count != before && self->_hubRoute) {
        if (auto *screen = self->_hubRoute->findChild<NativeInboxScreen *>())
            screen->feed().noteChange();
    }
}

void BootScreen::_openNativeInbox(std::optional<QString> itemId)
{
    QPointer<BootScreen> self(this);
    if (!_nativeHub) {
        // Not verified yet: the account is checked first, which binds the hub.
        [](QPointer<BootScreen> boot, std::optional<QString> item) -> QCoro::Task<> {
            if (!boot)
                co_return;
            const bool verified = co_await boot->_refreshNativeWorkspaceAccess();
            if (boot && verified && boot->_nativeHub)
                boot->_openNativeInbox(std::move(item));
        }(self, std::move(itemId));
        return;
    }
    if (_hubRouteGuard.held()) {
        if (auto *shown = _hubRoute ? _hubRoute->findChild<NativeInboxScreen *>() : nullptr) {
            shown->feed().focus(itemId);
            return;
        }
        // The search, or a page still opening: the inbox follows once it went.
        _pendingInboxTarget = std::move(itemId);
        _closeHubRoute();
        return;
    }
    NativeInboxScreen::Inputs inputs {.api = *_nativeHub, .initialItemId = std::move(itemId)};
    const int generation = _hubGeneration;
    inputs.onCount = [self, generation](int count) {
        if (self && self->_hubGeneration == generation)
            self->_setInboxCount(count);
    };
    inputs.onSelect = [self](const NativeHubSelection &selection) {
        if (self)
            self->_closeHubRouteFor(selection);
    };
    _pushHubRoute(u"/native-hub/inbox"_s, new NativeInboxScreen(std::move(inputs)));
}

void BootScreen::_openNativeSearch()
{
    QPointer<BootScreen> self(this);
    if (_hubRouteGuard.held())
        return;
    if (!_nativeHub) {
        [](QPointer<BootScreen> boot) -> QCoro::Task<> {
            if (!boot)
                co_return;
            const bool verified = co_await boot->_refreshNativeWorkspaceAccess();
            if (boot && verified && boot->_nativeHub)
                boot->_openNativeSearch();
        }(self);
        return;
    }
    [[maybe_unused]] QCoro::Task<> opening = _openNativeSearchWithLocalResults();
}

QCoro::Task<> BootScreen::_openNativeSearchWithLocalResults()
{
    QPointer<BootScreen> self(this);
    const int generation = _hubGeneration;
    QList<NativeHubLocalResult> local;
    const QPointer<WebviewShellState> shell = m_shell ? m_shell->state() : nullptr;
    if (shell) {
        for (const WebviewTabInfo &tab : shell->searchableTabs()) {
            local.append({tab.title, u"Open tab · "_s + tab.profileLabel,
                          tab.icon.value_or(u"tab"_s), [self, id = tab.id] {
                              if (!self)
                                  return;
                              self->_resumeWebWorkspace();
                              if (self->m_shell && self->m_shell->state())
                                  self->m_shell->state()->selectTab(id);
                          }});
        }
    }
    if (_hubAccount) {
        // A view list that cannot be read ends the list; the search opens.
        try {
            const MapViewDocument views = co_await _mapPreferencesStore().loadCached(*_hubAccount);
            for (const MapSavedView &view : views.views()) {
                NativeMapTabRequest request {.assetLabel = view.name, .view = view.preferences};
                local.append({view.name, u"Saved map view"_s, u"map"_s, [self, request] {
                                  if (!self)
                                      return;
                                  [[maybe_unused]] QCoro::Task<> opened
                                      = self->_openNativeMapRequest(request);
                              }});
            }
        } catch (const std::exception &) { }
    }
    if (!self || generation != self->_hubGeneration || !self->_nativeHub
        || self->_hubRouteGuard.held())
        co_return;
    NativeSearchScreen::Inputs inputs {.api = *self->_nativeHub, .localResults = std::move(local)};
    inputs.onSelect = [self](const NativeHubSelection &selection) {
        if (self)
            self->_closeHubRouteFor(selection);
    };
    inputs.onSelectLocal = [self](const NativeHubLocalResult &entry) {
        if (!self)
            return;
        self->_closeHubRoute();
        if (entry.open)
            entry.open();
    };
    self->_pushHubRoute(u"/native-hub/search"_s, new NativeSearchScreen(std::move(inputs)));
}

void BootScreen::_pushHubRoute(const QString &name, QWidget *screen)
{
    Navigator *navigator = Navigator::of(this, true);
    if (!navigator) {
        delete screen;
        return;
    }
    _noteUserNavigation();
    auto *route = new Route(name, new CVThemeHost(screen));
    _hubRoute = route;
    // Held until the page has gone: one hub page is opening or open at a time.
    [](QPointer<BootScreen> self, NativeHubRouteGuard::Token token,
       QCoro::Task<QVariant> shown) -> QCoro::Task<> {
        co_await std::move(shown);
        if (!self || !self->_hubRouteGuard.release(token))
            co_return;
        const std::optional<std::optional<QString>> waiting
            = std::exchange(self->_pendingInboxTarget, std::nullopt);
        if (waiting)
            self->_openNativeInbox(*waiting);
    }(QPointer<BootScreen>(this), _hubRouteGuard.acquire(), navigator->push(route));
    navigator->window()->raise();
    navigator->window()->activateWindow();
}

void BootScreen::_closeHubRoute()
{
    const QPointer<Route> route = std::exchange(_hubRoute, nullptr);
    Navigator *navigator = route ? route->navigator() : nullptr;
    if (!navigator)
        return;
    navigator->popUntil([shown = route.data()](const Route *top) { return top == shown; });
    navigator->pop();
}

void BootScreen::_closeHubRouteFor(const NativeHubSelection &selection)
{
    _closeHubRoute();
    _openNativeHubAction(selection.action, selection.label, selection.time);
}
