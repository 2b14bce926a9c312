/*
 * Builds the title, the JSON form and the screen of a maintenance tab, and registers the tab kind.
 * A request goes from fromJson or openNativeMaintenanceTab to the builder, which copies it into
 * the workspace's inputs; later moves inside the workspace come back through onDestinationChanged
 * as the tab's new request. Back steps and close guards are wired only when the parent lies in a
 * tab as the screen is built. The callbacks watch the host through a QPointer and look its scope
 * up on each call, so they do nothing once the host is gone.
 */
#include "app/maintenance/maintenance_tab.h"

#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/maintenance_record_editor_screens.h"
#include "app/maintenance/maintenance_record_inspector_screens.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/records/maintenance_inventory_screen.h"
#include "app/maintenance/records/maintenance_record_tool_screens.h"
#include "app/maintenance/service/maintenance_planning_screens.h"
#include "app/workspace/native_tab_scopes.h"

#include "app/workspace/native_request_json.h"
#include "app/workspace/native_tab_registry.h"
#include "app/workspace/native_tabs_scope.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_exception.h"

QString NativeMaintenanceTabRequest::title() const
{
    return nativeTabTitle(QStringLiteral("Maintenance"), maintenanceSectionLabel(section));
}

QJsonObject NativeMaintenanceTabRequest::toJson() const
{
    // Only the section is always written. An absent id leaves its key out instead of storing null,
    // so a request without ids becomes an object with the one key "section".
    QJsonObject json {{QStringLiteral("section"), maintenanceSectionName(section)}};
    if (recordId)
        json.insert(QStringLiteral("record_id"), *recordId);
    if (clientId)
        json.insert(QStringLiteral("client_id"), *clientId);
    return json;
}

NativeMaintenanceTabRequest NativeMaintenanceTabRequest::fromJson(const QJsonObject &json)
{
    // A missing key gives an undefined value whose toString() is empty, and so does a number. The
    // isString() test below refuses both, whatever the name lookup makes of an empty string.
    const QJsonValue sectionName = json.value(QStringLiteral("section"));
    const auto section = maintenanceSectionFromName(sectionName.toString());
    if (!sectionName.isString() || !section)
        throw WorkspaceFormatException(QStringLiteral("Invalid maintenance section."));
    const QString invalidRecord = QStringLiteral("Invalid maintenance record.");
    NativeMaintenanceTabRequest request;
    request.section = *section;
    request.recordId = optionalRecordId(json, QStringLiteral("record_id"), invalidRecord);
    request.clientId = optionalRecordId(json, QStringLiteral("client_id"), invalidRecord);
    return request;
}

void registerMaintenanceTabs(NativeTabRegistry &registry,
                             NativeScreenBuilder<NativeMaintenanceTabRequest> builder)
{
    NativeTabKind kind = nativeTabKind<NativeMaintenanceTabRequest>(QStringLiteral("service"));
    kind.menuPath = QStringLiteral("/service-reminders/");
    kind.canonicalOnOpen = true;
    kind.reuses = &reusesTabWithSameRequest;
    kind.update = &canonicalNativeTabUpdate<NativeMaintenanceTabRequest>;
    kind.updateRetitles = true;
    kind.closeGuards = true;
    kind.dropsWhenUnavailable = true;
    kind.builder = nativeTabBuilder(std::move(builder));
    kind.attachScope = nativeTabsScope<NativeMaintenanceTabRequest>({.updateRequest = true});
    // The action passes no request, so it opens the work orders with no record or client chosen.
    kind.headerAction = NativeTabHeaderAction {
        .icon = QStringLiteral("home_repair_service"),
        .label = QStringLiteral("Open native maintenance"),
        .open = [](WebviewShellState &state) { openNativeMaintenanceTab(state); },
    };
    registry.add(std::move(kind));
}

bool openNativeMaintenanceTab(WebviewShellState &state,
                              const std::optional<NativeMaintenanceTabRequest> &request)
{
    return state.openNativeTab(
        NativeTabRequest::of(request.value_or(NativeMaintenanceTabRequest {})));
}

NativeScreenBuilder<NativeMaintenanceTabRequest>
maintenanceTabBuilder(std::function<MaintenanceTabContext()> context)
{
    // An empty context gives an empty builder, not one that would throw when called.
    if (!context)
        return {};
    return [context](QWidget *parent, const NativeMaintenanceTabRequest &request) -> QWidget * {
        MaintenanceTabContext made = context();
        QPointer<QWidget> host(parent);
        NativeWorkspaceTabScope *tab = NativeWorkspaceTabScope::maybeOf(parent);
        MaintenanceWorkspaceInputs inputs;
        inputs.createRepository = made.createRepository;
        inputs.initialSection = request.section;
        inputs.initialRecordId = request.recordId;
        inputs.initialClientId = request.clientId;
        inputs.onSessionExpired = made.onSessionExpired;
        inputs.platformOrigin = made.platformOrigin;
        inputs.supportDirectory = made.supportDirectory;
        // The screens are moved out of this call's own context, and the features below then add
        // theirs to the same set. All of them must be in before the inputs go to the workspace.
        inputs.screens = std::move(made.screens);
        addMaintenanceServiceScreens(inputs.screens);
        addMaintenanceRecordEditorScreens(inputs.screens, host);
        addMaintenanceRecordInspectorScreens(inputs.screens);
        addMaintenanceInventoryScreens(inputs.screens, host);
        addMaintenancePlanningScreens(inputs.screens, host);
        addMaintenanceRecordToolScreens(inputs.screens, host);
        if (tab) {
            inputs.onBack = [host] {
                if (NativeWorkspaceTabScope *scope
                    = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
                    scope->back();
            };
            // The tab knows a guard by its pointer: a readiness test or a
            // withdrawal names the guard registered last.
            auto registered = std::make_shared<NativeCloseGuard>();
            // An empty function withdraws the guard: the shared slot becomes null and the scope is
            // handed that null. Otherwise each call wraps the function in a new pointer, which the
            // readiness callback reads from the same slot.
            inputs.registerCloseGuard
                = [host, registered](std::function<QCoro::Task<bool>()> guard) {
                      *registered = guard
                          ? std::make_shared<const std::function<QCoro::Task<bool>()>>(guard)
                          : nullptr;
                      if (NativeWorkspaceTabScope *scope
                          = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
                          scope->registerCloseGuard(*registered);
                  };
            inputs.registerCloseGuardReadiness
                = [host, registered](std::function<QCoro::Task<bool>()> guard,
                                     std::function<bool()> ready) {
                      // A guard is wrapped here only if none is registered. With one in the slot,
                      // the function passed in is ignored and the registered pointer is used,
                      // since a new wrapper would be a different guard to the tab.
                      if (guard && !*registered)
                          *registered
                              = std::make_shared<const std::function<QCoro::Task<bool>()>>(guard);
                      // Copied before the slot is cleared: on a withdrawal, with no readiness
                      // test, the scope still receives the pointer of the guard it is to forget,
                      // while the slot is already empty for the next one.
                      const NativeCloseGuard current = *registered;
                      if (!ready)
                          registered->reset();
                      if (NativeWorkspaceTabScope *scope
                          = host ? NativeWorkspaceTabScope::maybeOf(host) : nullptr)
                          scope->registerCloseGuardReadiness(current, ready);
                  };
        }
        inputs.onDestinationChanged
            = [host](MaintenanceSection section, std::optional<QString> recordId,
                     std::optional<QString> clientId) {
                  // The braces fill the request in the order of its fields: section, record id,
                  // client id.
                  if (NativeMaintenanceTabsScope *scope
                      = host ? NativeMaintenanceTabsScope::maybeOf(host) : nullptr)
                      scope->updateRequest({section, std::move(recordId), std::move(clientId)});
              };
        return new MaintenanceWorkspace(std::move(inputs), parent);
    };
}
