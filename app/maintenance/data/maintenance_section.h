#pragma once

#include <QString>

#include <array>
#include <optional>

// The sections of the maintenance workspace; tab requests store the name.
enum class MaintenanceSection { orders, guides, parts, service, rules };

// In their fixed order, the order of every navigation control.
inline constexpr std::array<MaintenanceSection, 5> kMaintenanceSections {
    MaintenanceSection::orders, MaintenanceSection::guides, MaintenanceSection::parts,
    MaintenanceSection::service, MaintenanceSection::rules};

QString maintenanceSectionName(MaintenanceSection section);
// None for a text that names no section (names are case-sensitive).
std::optional<MaintenanceSection> maintenanceSectionFromName(const QString &name);
// The heading of the section as tab titles show it ("Work orders", ...).
QString maintenanceSectionLabel(MaintenanceSection section);
