/*
 * Small builders shared by the service tests: a map value from key and value pairs, an editable
 * service record around such a map, and a date relative to today.
 */
#pragma once

#include "app/maintenance/data/maintenance_records.h"
#include "app/maintenance/data/maintenance_value.h"

#include <QDate>

#include <initializer_list>
#include <utility>

// Maps and records of the shapes the platform's service list sends.
inline MaintenanceValue
serviceMap(std::initializer_list<std::pair<QString, MaintenanceValue>> members)
{
    MaintenanceValue::Map map;
    // Members are appended in the order written, with no check for a repeated key.
    for (const auto &[key, value] : members)
        map.emplace_back(key, value);
    return MaintenanceValue::map(std::move(map));
}

// The defaults describe an open, editable record that can be saved. Tests that need other rights
// change the returned copy. The title is built from the id, so id "5" gives "Service 5".
inline MaintenanceRecord serviceRecord(const QString &id, MaintenanceValue data,
                                       const QString &subtitle = QStringLiteral("TRK-01"))
{
    MaintenanceRecord record;
    record.id = id;
    record.section = MaintenanceSection::service;
    record.title = QStringLiteral("Service ") + id;
    record.subtitle = subtitle;
    record.status = QStringLiteral("Open");
    record.canEdit = true;
    record.actions = {QStringLiteral("save")};
    record.data = std::move(data);
    return record;
}

// Relative dates keep texts such as "4 days overdue" true on later days; negative numbers lie in
// the past.
inline QString isoDay(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(Qt::ISODate);
}
