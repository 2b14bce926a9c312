#pragma once

#include "app/maintenance/maintenance_section.h"
#include "app/workspace/native_tab_kind.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class NativeTabRegistry;
class WebviewShellState;
template<class Request> class NativeTabsScope;

// The maintenance workspace; its ids are checked when read from JSON.
struct NativeMaintenanceTabRequest
{
    static constexpr const char *kind = "maintenance";

    MaintenanceSection section = MaintenanceSection::orders;
    std::optional<QString> recordId;
    std::optional<QString> clientId;

    // "Maintenance · Work orders".
    QString title() const;

    QJsonObject toJson() const;
    // Unknown keys are ignored.
    static NativeMaintenanceTabRequest fromJson(const QJsonObject &json);
};

// Inside a maintenance tab: updateRequest keeps the tab's request and title.
using NativeMaintenanceTabsScope = NativeTabsScope<NativeMaintenanceTabRequest>;

// The builder is present only while maintenance is available to the account.
void registerMaintenanceTabs(NativeTabRegistry &registry,
                             NativeScreenBuilder<NativeMaintenanceTabRequest> builder = {});

// Normalises the request (work orders when none; a format error passes to
// the caller), selects an open tab with the same request or opens one; false
// while maintenance is unavailable.
bool openNativeMaintenanceTab(WebviewShellState &state,
                              const std::optional<NativeMaintenanceTabRequest> &request = {});
