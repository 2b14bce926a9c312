/*
 * Links a map tab's screen, the shared toolbar controller and the tab strip's data. A scope
 * attached to the tab's host carries the controller down to the screen and remembers the dock made
 * there; later the strip's tab list is checked against those docks to find which tab owns the
 * placement.
 */
#include "app/workspace/native_map_tab_toolbar_scope.h"

#include "app/workspace/native_map_tab_toolbar_controller.h"
#include "app/workspace/webview_shell_state.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/scope.h"

NativeMapTabToolbarScope::NativeMapTabToolbarScope(NativeMapTabToolbarController *controller,
                                                   QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{ }

NativeMapTabToolbarScope *NativeMapTabToolbarScope::scopeOf(const QWidget *context)
{
    return findScope<NativeMapTabToolbarScope>(context);
}

// Null once the controller is destroyed, since the pointer held is a weak one.
NativeMapTabToolbarController *NativeMapTabToolbarScope::controller() const
{
    return m_controller.data();
}

NativeMapTabToolbarController *NativeMapTabToolbarScope::maybeOf(const QWidget *context)
{
    const NativeMapTabToolbarScope *scope = scopeOf(context);
    return scope ? scope->controller() : nullptr;
}

void attachNativeMapTabToolbarScope(QWidget *host, const NativeTabScopeContext &context)
{
    if (!context.ownKind || !context.state)
        return;
    attachScope(host, new NativeMapTabToolbarScope(&context.state->nativeMapToolbar()));
}

void dockNativeMapTabToolbar(QList<WebviewTabInfo> &tabs, const WebviewShellState &state,
                             const QString &selectedId)
{
    NativeMapTabToolbarController &controller = state.nativeMapToolbar();
    if (!controller.owner())
        return;
    for (WebviewTabInfo &info : tabs) {
        const WebviewTab *tab = state.tab(info.id);
        // A native tab's navigator stands inside the host its scopes hang on.
        const NativeMapTabToolbarScope *scope
            = tab && tab->navigator ? NativeMapTabToolbarScope::scopeOf(tab->navigator) : nullptr;
        // A destroyed dock matches nothing, even while the controller still keeps its address as
        // owner.
        if (!scope || !scope->holds(controller.owner()))
            continue;
        // Another map tab's label is not this tab's.
        if (controller.label())
            info.subtitle = *controller.label() + QStringLiteral(" · ") + info.profileLabel;
        // An owner that is unselected or not visible keeps only the label: with label "North" and
        // profile "Work" its subtitle reads "North · Work".
        if (info.id == selectedId && controller.visible()) {
            info.toolbarDocked = true;
            info.toolbarTarget = &controller;
        }
        return;
    }
}
