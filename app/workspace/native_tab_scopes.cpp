/*
 * Connects a native screen with the tab that hosts it. The scope holds a set of fields and
 * optional operations; its methods forward to an operation if there is one, and setData()
 * announces real changes. The back button finds the nearest scope and route through its parents,
 * listens to that scope, and derives its label, icon and enabled state from them in refresh().
 */
#include "app/workspace/native_tab_scopes.h"

#include "app/widgets/cv.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"

#include <QEvent>

namespace {

template<class Action, class... Args> void runIfSet(const Action &action, Args &&...args)
{
    // Either level may be empty: no shared operation at all, or one that wraps an empty function.
    if (action && *action)
        (*action)(std::forward<Args>(args)...);
}

} // namespace

NativeWorkspaceTabScope::NativeWorkspaceTabScope(NativeWorkspaceTabScopeData data, QObject *parent)
    : QObject(parent)
    , m_data(std::move(data))
{ }

NativeWorkspaceTabScope *NativeWorkspaceTabScope::maybeOf(const QWidget *context)
{
    return findScope<NativeWorkspaceTabScope>(context);
}

void NativeWorkspaceTabScope::setData(NativeWorkspaceTabScopeData data)
{
    // Operations compare by pointer here, so a newly made one counts as a change even if it does
    // the same as the old.
    if (data == m_data)
        return;
    // Stored before the signal, so that listeners read the new fields.
    m_data = std::move(data);
    Q_EMIT changed();
}

void NativeWorkspaceTabScope::closeTab() const
{
    runIfSet(m_data.closeTab);
}

void NativeWorkspaceTabScope::back() const
{
    runIfSet(m_data.onBack);
}

void NativeWorkspaceTabScope::registerBackAction(
    const std::optional<NativeWorkspaceBackAction> &action) const
{
    runIfSet(m_data.onRegisterBackAction, action);
}

void NativeWorkspaceTabScope::registerCloseGuard(const NativeCloseGuard &guard) const
{
    runIfSet(m_data.onRegisterCloseGuard, guard);
}

void NativeWorkspaceTabScope::registerCloseGuardReadiness(
    const NativeCloseGuard &guard, const NativeCloseGuardReadiness &ready) const
{
    runIfSet(m_data.onRegisterCloseGuardReadiness, guard, ready);
}

void NativeWorkspaceTabScope::toggleAiSidebar() const
{
    runIfSet(m_data.onToggleAiSidebar);
}

void NativeWorkspaceTabScope::fleetPanelVisibilityChanged(bool visible) const
{
    runIfSet(m_data.onFleetPanelVisibilityChanged, visible);
}

void NativeWorkspaceTabScope::bottomActionsChanged(
    const QList<NativeWorkspaceBottomAction> &actions) const
{
    runIfSet(m_data.onBottomActionsChanged, actions);
}

void NativeWorkspaceTabScope::bottomBarHiddenChanged(bool hidden) const
{
    runIfSet(m_data.onBottomBarHiddenChanged, hidden);
}

NativeWorkspaceBackButton::NativeWorkspaceBackButton(std::function<void()> onPressed,
                                                     QString tooltip, QWidget *parent)
    : CVIconButton(QStringLiteral("arrow_back"), tooltip, QSize(40, 40), 22, parent)
    , m_onPressed(std::move(onPressed))
    , m_tooltip(std::move(tooltip))
{
    // The handler is read at the time of the click, so setOnPressed() needs no new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    followScope();
}

NativeWorkspaceBackButton::~NativeWorkspaceBackButton() = default;

void NativeWorkspaceBackButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    // Whether a handler exists decides if the button is enabled.
    refresh();
}

bool NativeWorkspaceBackButton::event(QEvent *event)
{
    // The scope and the enclosing route are found through the parents, which
    // a screen may set after making the button.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScope();
    return CVIconButton::event(event);
}

QColor NativeWorkspaceBackButton::iconColour() const
{
    return CV::ink(this);
}

void NativeWorkspaceBackButton::followScope()
{
    NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(parentWidget());
    if (scope != m_scope) {
        // Without this the button would go on refreshing for a scope it has left.
        disconnect(m_scopeConnection);
        m_scope = scope;
        if (scope)
            m_scopeConnection = connect(scope, &NativeWorkspaceTabScope::changed, this,
                                        &NativeWorkspaceBackButton::refresh);
    }
    // Needed even for the same scope, since the button may now stand on another route.
    refresh();
}

const Route *NativeWorkspaceBackButton::enclosingRoute(const QObject *scopeHost) const
{
    // The search ends at the scope's host, so a route that encloses the whole tab is not taken for
    // one of its pages.
    for (const QWidget *widget = parentWidget(); widget && widget != scopeHost;
         widget = widget->parentWidget()) {
        if (auto *route = qobject_cast<const Route *>(widget))
            return route;
    }
    return nullptr;
}

void NativeWorkspaceBackButton::refresh()
{
    QString tooltip = m_tooltip;
    m_atTabRoot = false;
    if (m_scope) {
        const Route *route = enclosingRoute(m_scope->parent());
        const Navigator *navigator = route ? route->navigator() : nullptr;
        // No route in between means the button sits above the tab's pages. With routes A and B, a
        // button on A is at the root and takes the workspace's label, while one on B shows "Back".
        m_atTabRoot = !route
            || (navigator && !navigator->routes().isEmpty()
                && navigator->routes().first() == route);
        tooltip = m_atTabRoot ? m_scope->backLabel() : QStringLiteral("Back");
    }
    // m_atTabRoot is true only when there is a scope, so the test also guards the pointer.
    const bool home = m_atTabRoot && m_scope->backGoesHome();
    setIconName(home ? QStringLiteral("home") : QStringLiteral("arrow_back"));
    setLabel(tooltip);
    // A handler is required everywhere. At the root the workspace must allow going back as well;
    // on a pushed page the handler is enough.
    setEnabled(m_onPressed && (!m_atTabRoot || m_scope->backEnabled()));
    update();
}
