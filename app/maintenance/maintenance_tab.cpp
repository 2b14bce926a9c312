#include "app/maintenance/maintenance_tab.h"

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
    QJsonObject json {{QStringLiteral("section"), maintenanceSectionName(section)}};
    if (recordId)
        json.insert(QStringLiteral("record_id"), *recordId);
    if (clientId)
        json.insert(QStringLiteral("client_id"), *clientId);
    return json;
}

NativeMaintenanceTabRequest NativeMaintenanceTabRequest::fromJson(const QJsonObject &json)
{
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
