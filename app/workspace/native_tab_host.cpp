/*
 * Builds the content of one native tab and links it to the shell state. The constructor fills the
 * tab scope with operations, lets the registered kinds attach theirs, and then pushes the first
 * page onto the tab's navigator. From there, each revision of the state runs refreshScopes(),
 * while page changes and reports from screens ask the state for a rebuild. The tab is looked up by
 * its id whenever it is needed, so a call that comes after the tab has closed does nothing.
 */
#include "app/workspace/native_tab_host.h"

#include "app/desktop/macos_window_content.h"
#include "app/widgets/cv_theme_host.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tab_scopes.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/navigator_observer.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"

#include <QVBoxLayout>

namespace {

using StateRef = QPointer<WebviewShellState>;

// The tab while it is open and listed in a state that still exists.
WebviewTab *openTabOf(const StateRef &state, const QString &id)
{
    return state ? state->tab(id) : nullptr;
}

void registerBackAction(const StateRef &state, const QString &id,
                        const std::optional<NativeWorkspaceBackAction> &action)
{
    WebviewTab *tab = openTabOf(state, id);
    // An equal action ends here without a setState(), so a screen may register the same one
    // repeatedly.
    if (!tab || tab->backAction == action)
        return;
    state->setState([tab, &action] { tab->backAction = action; });
}

void registerCloseGuard(const StateRef &state, const QString &id, const NativeCloseGuard &guard)
{
    WebviewTab *tab = openTabOf(state, id);
    if (!tab)
        return;
    // Readiness belongs to the guard it was registered with. Another guard, or none, must not
    // inherit it, while registering the same guard again keeps it.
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
    // The guard has to be registered first: readiness for a guard that is not the tab's current
    // one is ignored. This also keeps a late call from a replaced screen from touching its
    // successor's guard.
    if (!tab || guard != tab->closeGuard)
        return;
    // Without a readiness function the guard itself goes too, not just its readiness.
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

// Turns every change of the navigator's routes into a rebuild request, whichever routes took part.
// It holds a plain pointer to the host, which owns it.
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
    , m_navigator(new Navigator)
{
    // The operations below capture this weak reference and a copy of the id, never the host or the
    // tab. They can be kept by a screen and still be called after the tab or the state is gone.
    const StateRef ref(state);
    WebviewTab *tab = openTabOf(ref, tabId);

    NativeWorkspaceTabScopeData scope;
    scope.closeTab = nativeScopeAction<void()>([ref, tabId] {
        if (ref)
            ref->closeTab(tabId);
    });
    scope.onBack = nativeScopeAction<void()>([ref, tabId] {
        WebviewTab *selected = ref ? ref->selectedTab() : nullptr;
        // handleBack() is given no tab, so a back request from a tab that is not selected is
        // dropped here.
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
    // A tab that was found implies a state that exists, so the state needs no test of its own
    // here.
    const NativeTabKind *kind
        = tab && tab->native ? state->nativeTabKind(tab->native->kind()) : nullptr;
    // For other kinds both operations stay unset, and the scope's register calls then do nothing.
    if (kind && kind->closeGuards) {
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

    // Attached before buildRootPage(), because a builder may look for its scopes while it makes
    // the screen.
    attachScopes();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MacosWindowContent(new CVThemeHost(m_navigator, false)));
    // Gives the shell's record of the tab access to the navigator that holds its pages.
    if (tab)
        tab->navigator = m_navigator;

    QWidget *page = buildRootPage(m_navigator);
    // The navigator gets a first route in any case; an empty widget stands in when the builder
    // gives no page.
    m_navigator->push(new Route(QStringLiteral("/native-tab"), page ? page : new QWidget));
    // Observed from here on: the first page is no change of the tab's pages.
    m_routeObserver = std::make_unique<RouteObserver>(this);
    m_navigator->addObserver(m_routeObserver.get());

    // Fills in the back and sidebar fields at once, as the connection below acts on later
    // revisions only.
    refreshScopes();
    if (state)
        connect(state, &WebviewShellState::revisionChanged, this, &NativeTabHost::refreshScopes);
}

// Defined here because the unique_ptr member needs the complete RouteObserver type to delete it.
NativeTabHost::~NativeTabHost() = default;

void NativeTabHost::attachScopes()
{
    // Each kind attaches its scope to every tab, not just to its own; ownKind tells it which case
    // it has. With a map tab and two registered kinds, both are called and only the map kind sees
    // true.
    const WebviewTab *tab = openTabOf(m_state, m_tabId);
    const std::shared_ptr<const NativeTabRegistry> registry
        = m_state ? m_state->options().nativeTabs : nullptr;
    if (!tab || !registry)
        return;
    for (const NativeTabKind *kind : registry->kinds()) {
        if (!kind->attachScope)
            continue;
        kind->attachScope(this,
                          {.state = m_state,
                           .tabId = m_tabId,
                           .ownKind = tab->native && tab->native->kind() == kind->name,
                           .primaryProfile = tab->profile.isPrimary});
    }
}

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
    const WorkspaceBackPresentation back = m_state->backPresentation(tab);
    // Starts from a copy of the current data so that the operations keep their identity. setData()
    // compares the result and stays silent when nothing changed.
    NativeWorkspaceTabScopeData data = m_tabScope->data();
    data.backLabel = back.label;
    data.backEnabled = back.enabled;
    data.backGoesHome = back.goesHome;
    const StateRef ref(m_state);
    // Made once while AI may be offered, so that an unchanged scope stays
    // equal across rebuilds; it asks for the tab's window when pressed.
    if (!m_state->_canUseNativeAi()) {
        // Clearing the operation also means that a new one is made if the sidebar is offered again
        // later.
        data.onToggleAiSidebar = {};
    } else if (!data.onToggleAiSidebar) {
        const QString tabId = m_tabId;
        data.onToggleAiSidebar = nativeScopeAction<void()>([ref, tabId] {
            if (const WebviewTab *own = openTabOf(ref, tabId))
                ref->_toggleNativeAiSidebar(own->viewId);
        });
    }
    data.aiSidebarVisible = m_state->_aiSidebarVisibleIn(tab->viewId, tab);
    m_tabScope->setData(std::move(data));
}

void NativeTabHost::canGoBackReported(bool canGoBack)
{
    WebviewTab *tab = openTabOf(m_state, m_tabId);
    // A repeated report stops here, so a screen may report on each of its own updates without
    // causing rebuilds.
    if (!tab || tab->canGoBack == canGoBack)
        return;
    tab->canGoBack = canGoBack;
    scheduleRebuild();
}

void NativeTabHost::scheduleRebuild()
{
    if (m_state)
        m_state->rebuildAfterFrame(m_tabId);
}

QWidget *NativeTabHost::buildRootPage(QWidget *parent)
{
    WebviewTab *tab = openTabOf(m_state, m_tabId);
    if (!tab)
        return nullptr;
    const NativeTabKind *kind = tab->native ? m_state->nativeTabKind(tab->native->kind()) : nullptr;
    // None of a missing request, an unknown kind or a kind without a builder is an error; each
    // gives null, which the constructor replaces with an empty page.
    return kind && kind->builder ? kind->builder(parent, *tab->native) : nullptr;
}
