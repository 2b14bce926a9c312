#include "app/workspace/native_tab_host.h"

#include "app/desktop/macos_window_content.h"
#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/webview_shell_state.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/navigator_observer.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"

#include <QJsonDocument>
#include <QVBoxLayout>

namespace {

using StateRef = QPointer<WebviewShellState>;

constexpr int kHistoryTitleLimit = 180;

QString jsonText(const QJsonObject &json)
{
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact));
}

// The tab while it is open and listed in a state that still exists.
WebviewTab *openTabOf(const StateRef &state, const QString &id)
{
    return state ? state->_tab(id) : nullptr;
}

bool isControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

// Control characters become spaces, the text is trimmed and cut to its first
// code points.
QString historyTitle(const QString &title)
{
    QList<uint> codePoints = title.toUcs4();
    for (uint &codePoint : codePoints) {
        if (isControl(codePoint))
            codePoint = ' ';
    }
    const QString trimmed = QString::fromUcs4(reinterpret_cast<const char32_t *>(codePoints.data()),
                                              codePoints.size())
                                .trimmed();
    const QList<uint> kept = trimmed.toUcs4().mid(0, kHistoryTitleLimit);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.data()), kept.size());
}

void registerBackAction(const StateRef &state, const QString &id,
                        const std::optional<NativeWorkspaceBackAction> &action)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab || tab->backAction == action)
        return;
    state->setState([tab, &action] { tab->backAction = action; });
}

// An update never moves a tab that focuses an asset to another asset: it
// keeps the focus and takes only the new view.
NativeMapTabRequest narrowedMapRequest(const std::optional<NativeMapTabRequest> &current,
                                       const NativeMapTabRequest &update)
{
    if (!current || !current->assetId || !update.assetId)
        return update;
    NativeMapTabRequest narrowed;
    narrowed.assetId = current->assetId;
    narrowed.clientId = current->clientId;
    narrowed.assetLabel = current->assetLabel;
    narrowed.view = update.view;
    return narrowed;
}

// The state change stands in for scheduling a save of the workspace, which
// every state change does.
void updateMapRequest(const StateRef &state, const QString &id, const NativeMapTabRequest &request)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab)
        return;
    const NativeMapTabRequest next = narrowedMapRequest(tab->nativeMapRequest, request);
    if (tab->nativeMapRequest
        && jsonText(tab->nativeMapRequest->toJson()) == jsonText(next.toJson()))
        return;
    state->setState([tab, &next] { tab->nativeMapRequest = next; });
}

void updateMaintenanceRequest(const StateRef &state, const QString &id,
                              const NativeMaintenanceTabRequest &request)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab || !tab->nativeMaintenance)
        return;
    const auto next = NativeMaintenanceTabRequest::fromJson(request.toJson());
    if (jsonText(next.toJson()) == jsonText(tab->nativeMaintenance->toJson()))
        return;
    state->setState([tab, &next] {
        tab->nativeMaintenance = next;
        tab->status.title = next.title();
    });
}

void updateAssetControlRequest(const StateRef &state, const QString &id,
                               const NativeAssetControlTabRequest &request)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab || !tab->nativeAssetControl)
        return;
    const auto next = NativeAssetControlTabRequest::fromJson(request.toJson());
    if (jsonText(next.toJson()) == jsonText(tab->nativeAssetControl->toJson()))
        return;
    state->setState([tab, &next] {
        tab->nativeAssetControl = next;
        tab->status.title = next.title();
    });
}

void updateHistoryRequest(const StateRef &state, const QString &id,
                          const NativeHistoryTabRequest &request)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab || !tab->nativeHistory || request.assetId() != tab->nativeHistory->assetId()
        || request.clientId() != tab->nativeHistory->clientId())
        return;
    state->setState([tab, &request] { tab->nativeHistory = request; });
}

void updateHistoryTitle(const StateRef &state, const QString &id, const QString &title)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab || !tab->nativeHistory)
        return;
    const QString cut = historyTitle(title);
    if (cut.isEmpty())
        return;
    WebviewPageStatus status;
    status.title = cut;
    status.loading = false;
    state->_onPageChanged(id, status);
}

void registerCloseGuard(const StateRef &state, const QString &id, const NativeCloseGuard &guard)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab)
        return;
    if (guard != tab->closeGuard) {
        tab->guardReadinessOwner.reset();
        tab->guardReadiness = nullptr;
    }
    tab->closeGuard = guard;
}

void registerCloseGuardReadiness(const StateRef &state, const QString &id,
                                 const NativeCloseGuard &guard,
                                 const NativeCloseGuardReadiness &ready)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab || guard != tab->closeGuard)
        return;
    if (!ready) {
        tab->closeGuard.reset();
        tab->guardReadinessOwner.reset();
        tab->guardReadiness = nullptr;
        return;
    }
    tab->guardReadinessOwner = guard;
    tab->guardReadiness = ready;
}

} // namespace

class NativeTabHost::RouteObserver : public NavigatorObserver
{
public:
    explicit RouteObserver(NativeTabHost *host)
        : m_host(host)
    { }

    void didPush(Route *, Route *) override { m_host->scheduleRebuild(); }
    void didPop(Route *, Route *) override { m_host->scheduleRebuild(); }
    void didReplace(Route *, Route *) override { m_host->scheduleRebuild(); }
    void didRemove(Route *, Route *) override { m_host->scheduleRebuild(); }

private:
    NativeTabHost *m_host;
};

NativeTabHost::NativeTabHost(WebviewShellState *state, const QString &tabId, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_tabId(tabId)
    , m_tabScope(new NativeWorkspaceTabScope({}, this))
    , m_historyScope(new NativeHistoryTabsScope({}, this))
    , m_prestartScope(new NativePrestartTabsScope({}, this))
    , m_navigator(new Navigator)
{
    const StateRef ref(state);
    WebviewTab *tab = openTabOf(ref, tabId);

    NativeWorkspaceTabScopeData scope;
    scope.closeTab = nativeScopeAction<void()>([ref, tabId] {
        if (ref)
            ref->_closeTab(tabId);
    });
    scope.onBack = nativeScopeAction<void()>([ref, tabId] {
        WebviewTab *selected = ref ? ref->_selected() : nullptr;
        if (selected && selected->id == tabId)
            ref->handleBack();
    });
    scope.onRegisterBackAction
        = nativeScopeAction<void(const std::optional<NativeWorkspaceBackAction> &)>(
            [ref, tabId](const std::optional<NativeWorkspaceBackAction> &action) {
                registerBackAction(ref, tabId, action);
            });
    // The desktop workspace always shows its header's back control and never
    // a bottom bar.
    scope.navigationProvided = true;
    scope.bottomNavigationProvided = false;
    if (tab && (tab->isNativeMap || tab->nativeMapRequest)) {
        scope.onUpdateMapRequest = nativeScopeAction<void(const NativeMapTabRequest &)>(
            [ref, tabId](const NativeMapTabRequest &request) {
                updateMapRequest(ref, tabId, request);
            });
    }
    if (tab && tab->nativeMaintenance) {
        scope.onUpdateMaintenanceRequest
            = nativeScopeAction<void(const NativeMaintenanceTabRequest &)>(
                [ref, tabId](const NativeMaintenanceTabRequest &request) {
                    updateMaintenanceRequest(ref, tabId, request);
                });
    }
    if (tab && tab->nativeAssetControl) {
        scope.onUpdateAssetControlRequest
            = nativeScopeAction<void(const NativeAssetControlTabRequest &)>(
                [ref, tabId](const NativeAssetControlTabRequest &request) {
                    updateAssetControlRequest(ref, tabId, request);
                });
    }
    if (tab && (tab->nativeMaintenance || tab->nativeAssetControl)) {
        scope.onRegisterCloseGuard = nativeScopeAction<void(const NativeCloseGuard &)>(
            [ref, tabId](const NativeCloseGuard &guard) { registerCloseGuard(ref, tabId, guard); });
        scope.onRegisterCloseGuardReadiness
            = nativeScopeAction<void(const NativeCloseGuard &, const NativeCloseGuardReadiness &)>(
                [ref, tabId](const NativeCloseGuard &guard,
                             const NativeCloseGuardReadiness &ready) {
                    registerCloseGuardReadiness(ref, tabId, guard, ready);
                });
    }
    m_tabScope->setData(std::move(scope));

    NativeHistoryTabsScopeData history;
    history.open = nativeScopeAction<bool(const NativeHistoryTabRequest &)>(
        [ref](const NativeHistoryTabRequest &request) {
            return ref && ref->openNativeHistoryTab(request);
        });
    if (tab && tab->nativeHistory) {
        history.onUpdateTitle = nativeScopeAction<void(const QString &)>(
            [ref, tabId](const QString &title) { updateHistoryTitle(ref, tabId, title); });
        history.onUpdateRequest = nativeScopeAction<void(const NativeHistoryTabRequest &)>(
            [ref, tabId](const NativeHistoryTabRequest &request) {
                updateHistoryRequest(ref, tabId, request);
            });
    }
    m_historyScope->setData(std::move(history));

    // A tab of an isolated user never opens pre-starts: they belong to the
    // signed-in user's own account.
    const bool primary = tab && tab->profile.isPrimary;
    m_prestartScope->setData({.open = nativeScopeAction<bool(const NativePrestartTabRequest &)>(
                                  [ref, primary](const NativePrestartTabRequest &request) {
                                      return primary && ref && ref->openNativePrestartTab(request);
                                  })});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MacosWindowContent(new CVThemeHost(m_navigator, false)));
    if (tab)
        tab->navigator = m_navigator;

    QWidget *page = buildRootPage(m_navigator);
    m_navigator->push(new Route(QStringLiteral("/native-tab"), page ? page : new QWidget));
    // Observed from here on: the first page is no change of the tab's pages.
    m_routeObserver = std::make_unique<RouteObserver>(this);
    m_navigator->addObserver(m_routeObserver.get());

    refreshScopes();
    if (state)
        connect(state, &WebviewShellState::revisionChanged, this, &NativeTabHost::refreshScopes);
}

NativeTabHost::~NativeTabHost() = default;

void NativeTabHost::reportCanGoBack(const QWidget *from, bool canGoBack)
{
    if (auto *host = findScope<NativeTabHost>(from))
        host->canGoBackReported(canGoBack);
}

void NativeTabHost::refreshScopes()
{
    WebviewTab *tab = openTabOf(m_state, m_tabId);
    if (!tab)
        return;
    const WorkspaceBackPresentation back = m_state->_backPresentation(tab);
    NativeWorkspaceTabScopeData data = m_tabScope->data();
    data.backLabel = back.label;
    data.backEnabled = back.enabled;
    data.backGoesHome = back.goesHome;
    m_tabScope->setData(std::move(data));
}

void NativeTabHost::canGoBackReported(bool canGoBack)
{
    WebviewTab *tab = openTabOf(m_state, m_tabId);
    if (!tab || tab->canGoBack == canGoBack)
        return;
    tab->canGoBack = canGoBack;
    scheduleRebuild();
}

void NativeTabHost::scheduleRebuild()
{
    if (m_state)
        m_state->_rebuildAfterFrame(m_tabId);
}

QWidget *NativeTabHost::buildRootPage(QWidget *parent)
{
    WebviewTab *tab = openTabOf(m_state, m_tabId);
    if (!tab)
        return nullptr;
    const WebviewShellOptions &options = m_state->options();
    if (tab->isNativeMap || tab->nativeMapRequest) {
        if (tab->nativeMapRequest && options.nativeMapBuilder)
            return options.nativeMapBuilder(parent, *tab->nativeMapRequest);
        if (options.liveMapBuilder) {
            if (QWidget *page = options.liveMapBuilder(parent))
                return page;
        }
        return options.nativeMapBuilder ? options.nativeMapBuilder(parent, NativeMapTabRequest {})
                                        : nullptr;
    }
    if (tab->nativeMaintenance && options.maintenanceBuilder)
        return options.maintenanceBuilder(parent, *tab->nativeMaintenance);
    if (tab->nativeAssetControl && options.assetControlBuilder)
        return options.assetControlBuilder(parent, *tab->nativeAssetControl);
    if (tab->nativePrestart && options.prestartBuilder)
        return options.prestartBuilder(parent, *tab->nativePrestart);
    if (tab->nativeHistory && options.historyBuilder)
        return options.historyBuilder(parent, *tab->nativeHistory);
    return nullptr;
}
