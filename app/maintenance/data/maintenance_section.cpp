/*
 * Maps each section to its stored name and its heading through one constant table. Lookup by
 * section indexes the table directly, while lookup by name scans it and may find nothing.
 */
#include "app/maintenance/data/maintenance_section.h"

#include <array>

namespace {

struct SectionText
{
    MaintenanceSection section;
    const char *name;
    const char *label;
};

// Entries must stand in the order of the enum, because textOf uses the enum value as the index;
// service, value 3, is the fourth row.
constexpr std::array<SectionText, 5> kSections {{
    {MaintenanceSection::orders, "orders", "Work orders"},
    {MaintenanceSection::guides, "guides", "Work order guides"},
    {MaintenanceSection::parts, "parts", "Parts"},
    {MaintenanceSection::service, "service", "Service notifications"},
    {MaintenanceSection::rules, "rules", "Maintenance rules"},
}};

const SectionText &textOf(MaintenanceSection section)
{
    return kSections.at(static_cast<std::size_t>(section));
}

} // namespace

QString maintenanceSectionName(MaintenanceSection section)
{
    return QLatin1String(textOf(section).name);
}

std::optional<MaintenanceSection> maintenanceSectionFromName(const QString &name)
{
    for (const SectionText &text : kSections) {
        if (name == QLatin1String(text.name))
            return text.section;
    }
    return std::nullopt;
}

QString maintenanceSectionLabel(MaintenanceSection section)
{
    return QLatin1String(textOf(section).label);
}
