/*
 * Wraps literal members and items into MaintenanceValue objects and puts such data into a record
 * with fixed identity fields.
 */
#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <initializer_list>
#include <utility>

// Record data of the shapes the platform sends, written inline.
inline MaintenanceValue
recordMap(std::initializer_list<std::pair<QString, MaintenanceValue>> members)
{
    // Members keep the order they are written in, and a repeated key is appended, not merged.
    MaintenanceValue::Map map;
    for (const auto &[key, value] : members)
        map.emplace_back(key, value);
    return MaintenanceValue::map(std::move(map));
}

inline MaintenanceValue recordList(std::initializer_list<MaintenanceValue> items)
{
    return MaintenanceValue::list(MaintenanceValue::List(items));
}

// Callers choose the section, data and actions; other fields, such as priority, are set on the
// returned record.
inline MaintenanceRecord record(MaintenanceSection section, MaintenanceValue data,
                                QStringList actions = {})
{
    MaintenanceRecord record;
    record.id = QStringLiteral("17");
    record.section = section;
    record.title = QStringLiteral("Brake service");
    record.revision = QStringLiteral("4");
    record.canEdit = true;
    record.actions = std::move(actions);
    record.data = std::move(data);
    return record;
}
