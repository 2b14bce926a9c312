#pragma once

#include "app/maintenance/data/maintenance_screens.h"
#include "app/maintenance/data/maintenance_section.h"
#include "app/storage/account_json_file.h"
#include "app/workspace/native_tab_kind.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MaintenanceRepository;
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

// What the boot screen lends a maintenance tab: a server client for the
// account signed in when the tab was built, the way out when its session
// ends, where its preference files lie, and the screens of the features
// that fill the workspace.
struct MaintenanceTabContext
{
    std::function<QCoro::Task<std::unique_ptr<MaintenanceRepository>>()> createRepository;
    std::function<void()> onSessionExpired;
    QUrl platformOrigin;
    SupportDirectoryProvider supportDirectory;
    MaintenanceScreens screens;
};

// The screen of a maintenance tab for `request`, inside its tab: its back
// action, close guards and request follow the tab. The context is taken
// afresh for every tab.
NativeScreenBuilder<NativeMaintenanceTabRequest>
maintenanceTabBuilder(std::function<MaintenanceTabContext()> context);

// The builder is present only while maintenance is available to the account.
void registerMaintenanceTabs(NativeTabRegistry &registry,
                             NativeScreenBuilder<NativeMaintenanceTabRequest> builder = {});

// Normalises the request (work orders when none; a format error passes to
// the caller), selects an open tab with the same request or opens one; false
// while maintenance is unavailable.
bool openNativeMaintenanceTab(WebviewShellState &state,
                              const std::optional<NativeMaintenanceTabRequest> &request = {});
