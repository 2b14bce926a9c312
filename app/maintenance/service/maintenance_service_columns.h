#pragma once

#include <QList>
#include <QString>

// The columns of the service notifications table, in display order.
enum class ServiceColumn {
    id,
    created,
    reminder,
    type,
    asset,
    workOrder,
    notes,
    current,
    notifyAt,
    due,
    status
};

struct ServiceColumnWidth
{
    ServiceColumn column;
    double width;

    friend bool operator==(const ServiceColumnWidth &, const ServiceColumnWidth &) = default;
};

// The action cell that ends every row, without a heading.
inline constexpr double kServiceActionWidth = 52;

QString serviceColumnHeading(ServiceColumn column);
double serviceColumnWidth(ServiceColumn column);
// The sort key of the heading; empty when it never sorts ("due" only when
// the server sorts by due).
QString serviceColumnSortKey(ServiceColumn column, bool dueSortable);

// The columns that fit `available` (the table's width less the action
// cell): columns drop in a fixed order until the rest fits, and the slack
// widens Reminder. Reminder, Due and Status always stay.
QList<ServiceColumnWidth> serviceColumnsFor(double available);

// The sort a heading click asks for: the key, then the key descending,
// then the default order (empty).
QString serviceNextSort(const QString &current, const QString &key);
// The tooltip of a sortable heading under the current sort.
QString serviceSortTooltip(const QString &current, const QString &key, const QString &heading);
