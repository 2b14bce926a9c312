/*
 * Opens one asset's location history in a tab or page: it checks the session, fetches the
 * bootstrap, settles the client scope and then swaps an opening page for the history screen. Loads
 * are coroutines stamped with a generation number, so a superseded one stops at its next check
 * after an await. The screen reports panel and window changes back here, and they pass on to the
 * surrounding tabs as an updated request; when that request returns through setRequest() it is
 * recognised and changes nothing on screen. The builders near the end wire the workspace to a live
 * map context, and the comparison picker checks client and session before it opens.
 */
#include "app/history/native_history_workspace.h"

#include "app/desktop/macos_app_bar.h"
#include "app/history/comparison/history_comparison_picker.h"
#include "app/history/history_log.h"
#include "app/history/history_range.h"
#include "app/live_map/screen/live_map_tab_builders.h"
#include "app/map_preferences/native_preferences_sync_indicator.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_fleet_endpoints.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/native_tabs_scope.h"
#include "toolkit/foundation/app_exception.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString NativeHistoryWorkspace::kClientUnavailable
    = u"This history’s client is no longer available."_s;
// Also the fallback for failures that carry no message of their own.
const QString NativeHistoryWorkspace::kOpenFailed
    = u"Could not open this history. Please try again."_s;

namespace {

// A task that finishes at once with no choice, for a picker request that arrives after the
// workspace is gone.
QCoro::Task<std::optional<HistoryComparisonSelection>> noComparison()
{
    co_return std::nullopt;
}

// An explicit window wins over the day, so callers can compare or title requests of either form by
// their resolved window.
AssetHistoryWindow windowOf(const NativeHistoryTabRequest &request)
{
    return request.initialWindow() ? *request.initialWindow()
                                   : AssetHistoryWindow::forDay(request.day());
}

// Day, month and year without zero padding: 5 March 2024 becomes "5/3/2024".
QString slashDate(QDate date)
{
    return u"%1/%2/%3"_s.arg(date.day()).arg(date.month()).arg(date.year());
}

// Empty when no tab scope surrounds the parent, and the workspace then shows no back button. The
// scope is looked up again at each call, because the guarded parent may have gone or moved by
// then.
std::function<void()> tabBack(QWidget *parent)
{
    if (!NativeWorkspaceTabScope::maybeOf(parent))
        return {};
    QPointer<QWidget> host(parent);
    return [host] {
        if (NativeWorkspaceTabScope *scope
            = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
            scope->back();
    };
}

// No verifier gives no namespace; a failure inside the verifier passes through to whoever awaits
// this task.
QCoro::Task<std::optional<QString>> verifiedNamespace(MapAccountVerifier verify)
{
    if (!verify)
        co_return std::nullopt;
    const MapViewScope scope = co_await verify();
    std::optional<QString> space = scope.accountNamespace();
    co_return space;
}

} // namespace

// m_request holds the latest request from the host, while m_navigationRequest holds the one whose
// day, window, panel and cursor a new screen starts from. They start equal and part when the host
// hands back a request this workspace reported itself.
NativeHistoryWorkspace::NativeHistoryWorkspace(NativeHistoryTabRequest request,
                                               NativeHistoryWorkspaceInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_request(request)
    , m_inputs(std::move(inputs))
    , m_navigationRequest(std::move(request))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_opening = new QWidget(m_stack);
    m_opening->setObjectName(u"history-opening"_s);
    auto *openingColumn = new QVBoxLayout(m_opening);
    openingColumn->setContentsMargins(0, 0, 0, 0);
    auto *bar = new MacosAppBar(u"Location history"_s, m_opening);
    if (m_inputs.onBack)
        bar->setLeading(new NativeWorkspaceBackButton(m_inputs.onBack, u"Close history"_s));
    if (m_inputs.accountSync && !NativePreferencesSyncIndicatorScope::presentOf(this))
        bar->setActions({new NativePreferencesSyncIndicator(m_inputs.accountSync, std::nullopt,
                                                            CV::ink(this))});
    openingColumn->addWidget(bar);
    auto *centre = new QWidget(m_opening);
    centre->setMaximumWidth(440);
    auto *centreColumn = new QVBoxLayout(centre);
    centreColumn->addStretch();
    m_spinner = new CVProgressIndicator(32, 3, CV::accent(this), centre);
    centreColumn->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_openingText = new QLabel(centre);
    m_openingText->setObjectName(u"history-opening-text"_s);
    m_openingText->setTextFormat(Qt::PlainText);
    m_openingText->setAlignment(Qt::AlignCenter);
    m_openingText->setWordWrap(true);
    centreColumn->addWidget(m_openingText);
    m_retry = new QPushButton(QIcon::fromTheme(u"view-refresh"_s), u"Retry"_s, centre);
    m_retry->setObjectName(u"history-opening-retry"_s);
    connect(m_retry, &QPushButton::clicked, this, &NativeHistoryWorkspace::reload);
    centreColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    centreColumn->addStretch();
    openingColumn->addWidget(centre, 1, Qt::AlignHCenter);
    m_stack->addWidget(m_opening);
    // The load runs synchronously up to its first suspension and touches the stack, spinner, label
    // and retry button, so it must come after all of them are built.
    _load();
}

// The screen holds a raw pointer to the API, so it is deleted here by hand, before the API closes.
// Left to QWidget's child clean-up, it would outlive m_api, since members are destroyed before the
// base class.
NativeHistoryWorkspace::~NativeHistoryWorkspace()
{
    // QPointers to this object are not yet null while this body runs, so the raised generation is
    // what stops a load that resumes during it.
    ++m_loadGeneration;
    delete m_screen.data();
    if (m_api)
        m_api->close();
}

// Compares resolved windows, so a request for a day equals one whose explicit window spans exactly
// that day. Asset and client are left out because setRequest() compares them first; map style and
// satellite are not compared either, so a change in those alone does not rebuild the screen.
bool NativeHistoryWorkspace::_sameNavigation(const NativeHistoryTabRequest &a,
                                             const NativeHistoryTabRequest &b)
{
    const AssetHistoryWindow left = windowOf(a);
    const AssetHistoryWindow right = windowOf(b);
    return left.start() == right.start() && left.end() == right.end()
        && a.bluetoothHistory() == b.bluetoothHistory() && a.initialPanel() == b.initialPanel()
        && a.initialCursor() == b.initialCursor();
}

// A window within one local day gives "Truck 7 · 5/3/2024"; one that ends on a later date gives
// "Truck 7 · 5/3/2024 – 7/3/2024".
QString NativeHistoryWorkspace::titleFor(const QString &label, const AssetHistoryWindow &window)
{
    const QDate start = HistoryRange::localDateOf(window.start());
    const QDate end = HistoryRange::localDateOf(window.end());
    if (start == end)
        return label + u" · "_s + slashDate(start);
    return label + u" · "_s + slashDate(start) + u" – "_s + slashDate(end);
}

// Apple needs no key, while Google needs a non-empty one from the bootstrap. Any other provider,
// or Google without a key, yields none.
std::optional<HistoryBasemap>
NativeHistoryWorkspace::basemapFor(const NativeHistoryTabRequest &request,
                                   const LiveMapBootstrap &bootstrap, const QUrl &origin, bool dark)
{
    HistoryBasemap basemap {request.provider(), request.satellite(), dark, {}, origin};
    if (request.provider() == u"apple"_s)
        return basemap;
    const std::optional<QString> &key = bootstrap.googleMapsKey;
    if (request.provider() == u"google"_s && key && !key->isEmpty()) {
        basemap.googleMapsKey = *key;
        return basemap;
    }
    return std::nullopt;
}

// True while no later load has begun. It reads a member, so after an await the caller must check
// its QPointer to the workspace first.
bool NativeHistoryWorkspace::_current(quint64 generation) const
{
    return generation == m_loadGeneration;
}

void NativeHistoryWorkspace::reload()
{
    _load();
}

// Retry stays hidden once the session has expired, as well as during a load. Call this after each
// change to m_loading, m_error or m_expired, since nothing else updates the opening page.
void NativeHistoryWorkspace::_refreshOpening()
{
    m_spinner->setVisible(m_loading);
    m_retry->setVisible(!m_loading && !m_expired);
    if (m_loading)
        m_openingText->setText(u"Opening location history…"_s);
    else
        m_openingText->setText(m_error.value_or(u"Could not open this history."_s));
}

// Returns to the opening page, then verifies the session, fetches the bootstrap, verifies again
// and sets the client scope before it shows the screen. Starting a second load is allowed at any
// time: the raised generation makes the earlier one return without touching the page.
QCoro::Task<> NativeHistoryWorkspace::_load()
{
    const quint64 generation = ++m_loadGeneration;
    m_loading = true;
    m_bootstrap.reset();
    m_error.reset();
    // The old screen goes first, so that it does not keep working on the API while the scope is
    // settled anew.
    delete m_screen.data();
    m_stack->setCurrentWidget(m_opening);
    _refreshOpening();
    // A retry reuses the existing API; a new one is made on the first load and after setRequest()
    // has dropped the old one.
    if (!m_api && m_inputs.createApi)
        m_api = m_inputs.createApi();
    const QPointer<NativeHistoryWorkspace> self(this);
    // setRequest() can replace m_api during an await. This pointer then turns null, so the load
    // does not carry on with a destroyed API.
    const QPointer<LiveMapApi> api = m_api.get();
    const std::optional<QString> clientId = m_request.clientId();
    std::exception_ptr failure;
    LiveMapBootstrap bootstrap;
    try {
        // Thrown rather than returned, so that a missing API takes the same path as other failures
        // and ends in a message with Retry.
        if (!api)
            throw LiveMapStateException(kOpenFailed);
        co_await api->verifySession();
        // The order matters: the workspace must exist before its generation is read, and the same
        // check follows each await below.
        if (!self || !_current(generation) || !api)
            co_return;
        bootstrap = co_await api->bootstrap(true);
        if (!self || !_current(generation) || !api)
            co_return;
        co_await api->verifySession();
        if (!self || !_current(generation) || !api)
            co_return;
        // A superuser's request must name a client that the bootstrap lists; one with no client id
        // is refused as well. For other accounts the scope is cleared and the requested client is
        // not looked at.
        if (bootstrap.superuser) {
            const bool offered = clientId
                && std::any_of(bootstrap.clients.cbegin(), bootstrap.clients.cend(),
                               [&](const LiveMapClient &client) { return client.id == *clientId; });
            if (!offered)
                throw LiveMapStateException(kClientUnavailable);
            api->setMapClientScope(clientId);
        } else {
            api->setMapClientScope(std::nullopt);
        }
    } catch (...) {
        // Kept for later, because the workspace may be gone or reloaded by now and the check below
        // must come before its members are touched.
        failure = std::current_exception();
    }
    if (!self || !_current(generation))
        co_return;
    m_loading = false;
    if (failure) {
        // A platform error shows its own message, and so does a LiveMapStateException thrown
        // above; anything else shows kOpenFailed.
        const std::optional<LiveMapException> platform = asLiveMapException(failure);
        QString text = kOpenFailed;
        if (platform) {
            text = platform->message();
        } else {
            try {
                // Rethrowing is how the stored exception's type is found out; the empty handler
                // leaves the fallback text in place.
                std::rethrow_exception(failure);
            } catch (const LiveMapStateException &state) {
                text = state.message();
            } catch (...) { }
        }
        m_error = text;
        qCInfo(lcHistory) << "history tab did not open";
        _refreshOpening();
        // Comes last because it calls out to the host; no member is used after it.
        if (platform && platform->sessionExpired())
            _reportSessionExpired();
        co_return;
    }
    m_bootstrap = bootstrap;
    _showScreen();
}

// Needs both m_bootstrap and m_api, which it dereferences unchecked. It runs at the end of a
// successful load, or from setRequest() while a bootstrap is held, and replaces any screen already
// shown.
void NativeHistoryWorkspace::_showScreen()
{
    delete m_screen.data();
    const QString label = m_request.assetLabel();
    // The request carries just an id and a label, so the label stands in for both reference and
    // name.
    AssetHistoryScreenInputs inputs(LiveMapAsset::fromJson(
        m_request.assetId(), QJsonObject {{u"reference"_s, label}, {u"name"_s, label}}));
    inputs.api = m_api.get();
    inputs.preparedBootstrap = m_bootstrap;
    const QPointer<NativeHistoryWorkspace> self(this);
    inputs.onAuthExpired = [self] {
        if (self)
            self->_reportSessionExpired();
    };
    inputs.bluetoothHistory = m_request.bluetoothHistory();
    inputs.satellite = m_request.satellite();
    const CVThemeScope *theme = CVThemeScope::of(this);
    // The theme around the workspace decides when there is one, and any theme but light counts as
    // dark. The request's own flag matters only without a theme.
    inputs.darkMap = theme ? theme->theme() != CVTheme::light : m_request.darkMap();
    inputs.basemap = basemapFor(m_request, *m_bootstrap, m_api->origin(), inputs.darkMap);
    // A requested style outside this list is dropped, and the screen's inputs keep their default.
    static const QStringList styles {u"streets-v12"_s, u"dark-v11"_s, u"outdoors-v12"_s};
    if (m_request.mapboxStyle() && styles.contains(*m_request.mapboxStyle()))
        inputs.mapboxStyle = m_request.mapboxStyle();
    // The start comes from m_navigationRequest, because m_request may since have been overwritten
    // by a request that was merely echoed back.
    inputs.start.requestedDay = m_navigationRequest.day();
    inputs.start.initialCursor = m_navigationRequest.initialCursor();
    inputs.start.initialWindow = m_navigationRequest.initialWindow();
    inputs.start.initialPanel = m_navigationRequest.initialPanel();
    inputs.onViewChanged = [self](HistoryPanelType view) {
        if (self)
            self->_panelChanged(view);
    };
    inputs.onWindowChanged = [self](const AssetHistoryWindow &window) {
        if (self)
            self->_windowChanged(window);
    };
    inputs.onBack = m_inputs.onBack;
    inputs.accountNamespace = m_inputs.accountNamespace;
    inputs.clientId = m_request.clientId();
    inputs.accountSync = m_inputs.accountSync;
    inputs.bookmarks = m_inputs.bookmarks;
    inputs.mapboxOrigin = m_inputs.mapboxOrigin;
    if (const PrestartPageBuilder build = m_inputs.prestartPage)
        inputs.prestartPage
            = [build, self](const NativePrestartTabRequest &request, std::function<void()> back) {
                  // An expired session noticed on the prestart page is reported through the same
                  // one-time path as one noticed here.
                  return build(request, std::move(back), [self] {
                      if (self)
                          self->_reportSessionExpired();
                  });
              };
    // This lambda passes on a task and is not itself a coroutine, so its captures need not outlive
    // the call.
    inputs.comparisonPicker = [self](QWidget *over, LiveMapAsset asset, AssetHistoryWindow window)
        -> QCoro::Task<std::optional<HistoryComparisonSelection>> {
        if (!self)
            return noComparison();
        return self->_selectComparison(over, std::move(asset), window);
    };
    m_screen = new AssetHistoryScreen(std::move(inputs), m_stack);
    m_stack->addWidget(m_screen);
    m_stack->setCurrentWidget(m_screen);
}

// Starts from the host's latest request and carries over the last known panel, so a window change
// does not undo an earlier panel change.
void NativeHistoryWorkspace::_windowChanged(const AssetHistoryWindow &window)
{
    const NativeHistoryTabRequest &base = m_lastReported ? *m_lastReported : m_navigationRequest;
    const NativeHistoryTabRequest updated
        = m_request.withPanel(base.initialPanel()).withWindow(window);
    // Stored before the tabs are told, so that setRequest() recognises the request if they send it
    // straight back; otherwise the screen would be rebuilt under the user.
    m_lastReported = updated;
    if (const NativeHistoryTabsScope *tabs = NativeHistoryTabsScope::maybeOf(this)) {
        tabs->updateTitle(titleFor(m_request.assetLabel(), window));
        tabs->updateRequest(updated);
    }
}

// The counterpart for panels: it carries over the last known window, if there is one. The tab
// title depends on label and window alone, so it is left as it is.
void NativeHistoryWorkspace::_panelChanged(HistoryPanelType view)
{
    const NativeHistoryTabRequest &base = m_lastReported ? *m_lastReported : m_navigationRequest;
    NativeHistoryTabRequest updated = m_request.withPanel(view);
    if (base.initialWindow())
        updated = updated.withWindow(*base.initialWindow());
    m_lastReported = updated;
    if (const NativeHistoryTabsScope *tabs = NativeHistoryTabsScope::maybeOf(this))
        tabs->updateRequest(updated);
}

// Tells the host once, however many of the screen, the load, the prestart page and the picker
// notice the expiry. The flag is set before the callback, so a nested call returns at once, and it
// is cleared when setRequest() moves to another asset or client.
void NativeHistoryWorkspace::_reportSessionExpired()
{
    if (m_expired)
        return;
    m_expired = true;
    _refreshOpening();
    if (m_inputs.onAuthExpired)
        m_inputs.onAuthExpired();
}

// Three outcomes: a request with the same navigation, or an echo of the last report, is just
// stored; new navigation for the same asset and client rebuilds the screen; another asset or
// client starts over with a new API.
void NativeHistoryWorkspace::setRequest(const NativeHistoryTabRequest &request)
{
    const NativeHistoryTabRequest old = m_request;
    m_request = request;
    if (request.assetId() == old.assetId() && request.clientId() == old.clientId()) {
        if (_sameNavigation(request, old)
            || (m_lastReported && _sameNavigation(request, *m_lastReported)))
            return;
        m_navigationRequest = request;
        m_lastReported.reset();
        // Without a bootstrap a load is still running or has failed. The new navigation is then
        // picked up when that load, or a retry, reaches _showScreen().
        if (m_bootstrap)
            _showScreen();
        return;
    }
    // Clearing the expiry flag lets Retry show again and lets a later expiry be reported for the
    // new asset or client.
    m_navigationRequest = request;
    m_lastReported.reset();
    m_expired = false;
    if (m_api)
        m_api->close();
    m_api.reset();
    _load();
}

namespace {

// Captures the context by value where a callback needs it later, so each API made for this
// workspace comes from the same context.
NativeHistoryWorkspaceInputs historyInputs(const LiveMapTabContext &made,
                                           std::function<void()> back)
{
    NativeHistoryWorkspaceInputs inputs;
    inputs.createApi = [made] { return createPinnedLiveMapApi(made); };
    inputs.onAuthExpired = made.onAuthExpired;
    inputs.onBack = std::move(back);
    inputs.accountNamespace = [verify = made.verifyAccount] { return verifiedNamespace(verify); };
    inputs.accountSync = made.accountSync;
    inputs.bookmarks = made.bookmarks;
    // An empty host leaves the origin as the inputs were constructed with it.
    if (!made.screen.mapboxApiHost.isEmpty())
        inputs.mapboxOrigin = QUrl(u"https://"_s + made.screen.mapboxApiHost);
    inputs.prestartPage = made.prestartPage;
    return inputs;
}

} // namespace

// Asks for the context anew for each tab it builds, so a tab gets the one current at that moment.
// Without a context function there is no builder.
NativeScreenBuilder<NativeHistoryTabRequest>
historyTabBuilder(std::function<LiveMapTabContext()> context)
{
    if (!context)
        return {};
    return [context](QWidget *parent, const NativeHistoryTabRequest &request) -> QWidget * {
        return new NativeHistoryWorkspace(request, historyInputs(context(), tabBack(parent)),
                                          parent);
    };
}

// Unlike the tab builder, this fixes the context once, takes the way back from its caller and
// wraps the workspace in a theme host of its own.
HistoryPageBuilder historyPageBuilder(LiveMapTabContext context)
{
    return [context](const NativeHistoryTabRequest &request, std::function<void()> back) {
        return new CVThemeHost(
            new NativeHistoryWorkspace(request, historyInputs(context, std::move(back))));
    };
}

// Offers the fleet's assets for comparison only if the live map stayed on this history's client
// while they were fetched. When the list can't be used, the picker still opens, with an empty list
// and a message, so another date of the same asset can be compared. An expired session or a reload
// ends it with no choice.
QCoro::Task<std::optional<HistoryComparisonSelection>>
NativeHistoryWorkspace::_selectComparison(QWidget *over, LiveMapAsset asset,
                                          AssetHistoryWindow window)
{
    const quint64 generation = m_loadGeneration;
    const QPointer<NativeHistoryWorkspace> self(this);
    const QPointer<QWidget> context(over);
    const std::optional<QString> clientId = m_request.clientId();
    LiveMapApi *api = m_api.get();
    QList<LiveMapAsset> assets;
    std::optional<QString> message;
    try {
        const LiveMapBootstrap before = co_await api->bootstrap(true);
        // Checked before the fetch, so that a superuser's live map on another client does not cost
        // a fleet request.
        if (before.superuser && before.selectedClientId != clientId) {
            message = u"The live map is on another client. Compare another date for this asset, "
                      "or return to its client to choose another asset."_s;
        } else {
            QList<LiveMapAsset> fetched = co_await fetchAssets(*api);
            // A second bootstrap brackets the fetch: if the client was A before and B after, the
            // list may belong to either, so it is discarded and a message is shown instead.
            const LiveMapBootstrap after = co_await api->bootstrap(true);
            if ((after.superuser && after.selectedClientId != clientId)
                || after.selectedClientId != before.selectedClientId)
                message = u"The live map changed clients. Compare another date for this asset, "
                          "or return to its client to choose another asset."_s;
            else
                assets = std::move(fetched);
        }
    } catch (const LiveMapException &error) {
        // Expiry ends the comparison, since nothing further could load; other platform errors only
        // cost the fleet list.
        if (error.sessionExpired()) {
            if (self)
                _reportSessionExpired();
            co_return std::nullopt;
        }
        message = u"The fleet list could not load. You can still compare another date for "
                  "this asset."_s;
    } catch (...) {
        message = u"The fleet list could not load. You can still compare another date for "
                  "this asset."_s;
    }
    // Besides the workspace, the widget the picker opens over must still exist, and no reload may
    // have begun since the request.
    if (!self || !context || !_current(generation))
        co_return std::nullopt;
    bool expired = false;
    bool failed = false;
    try {
        // Checked once more right before the picker opens, because the fetches above may have
        // taken a while or failed. The outcome is kept in flags so that the checks for a destroyed
        // or reloaded workspace run before it is acted on.
        co_await m_api->verifySession();
    } catch (const LiveMapException &error) {
        failed = true;
        expired = error.sessionExpired();
    } catch (...) {
        failed = true;
    }
    if (!self || !context || !_current(generation))
        co_return std::nullopt;
    // Here any failure stops the picker: an expired session goes to the host, and anything else
    // shows a message on the screen for four seconds.
    if (failed) {
        if (expired)
            _reportSessionExpired();
        else if (m_screen)
            m_screen->_historyMessage(u"Your account changed. Reopen this history tab."_s,
                                      std::chrono::seconds(4));
        co_return std::nullopt;
    }
    std::optional<HistoryComparisonSelection> chosen = co_await showHistoryComparisonPicker(
        context, assets, asset, QDateTime::currentDateTime(), window, message);
    co_return chosen;
}
