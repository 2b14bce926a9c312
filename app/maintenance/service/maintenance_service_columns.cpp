/*
 * Works out which columns of a table fit a given width, how wide they are, and how clicks on a
 * heading step through the sort orders. The layout starts from the full list, takes columns out by
 * a fixed priority and gives the left-over width to Reminder. A sort is held as a string: a key
 * for ascending, the key with a leading minus for descending, empty for the default order.
 * serviceNextSort and serviceSortTooltip read that same string, so their branches have to stay in
 * step.
 */
#include "app/maintenance/service/maintenance_service_columns.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr ServiceColumn kAllColumns[] = {
    ServiceColumn::id,    ServiceColumn::created, ServiceColumn::reminder,
    ServiceColumn::type,  ServiceColumn::asset,   ServiceColumn::workOrder,
    ServiceColumn::notes, ServiceColumn::current, ServiceColumn::notifyAt,
    ServiceColumn::due,   ServiceColumn::status,
};

// Columns are taken from the front, so notes goes first and id last. Reminder, due and status are
// not listed and so survive at any width; the layout relies on that, since Reminder takes up the
// slack.
constexpr ServiceColumn kDropOrder[] = {
    ServiceColumn::notes,     ServiceColumn::current,  ServiceColumn::created, ServiceColumn::type,
    ServiceColumn::workOrder, ServiceColumn::notifyAt, ServiceColumn::asset,   ServiceColumn::id,
};

double total(const QList<ServiceColumnWidth> &columns)
{
    return std::accumulate(columns.cbegin(), columns.cend(), 0.0,
                           [](double sum, const ServiceColumnWidth &c) { return sum + c.width; });
}

} // namespace

QString serviceColumnHeading(ServiceColumn column)
{
    switch (column) {
    case ServiceColumn::id:
        return QStringLiteral("ID");
    case ServiceColumn::created:
        return QStringLiteral("Created");
    case ServiceColumn::reminder:
        return QStringLiteral("Reminder");
    case ServiceColumn::type:
        return QStringLiteral("Type");
    case ServiceColumn::asset:
        return QStringLiteral("Asset");
    case ServiceColumn::workOrder:
        return QStringLiteral("Work order");
    case ServiceColumn::notes:
        return QStringLiteral("Notes");
    case ServiceColumn::current:
        return QStringLiteral("Current meter");
    case ServiceColumn::notifyAt:
        return QStringLiteral("Notification at");
    case ServiceColumn::due:
        return QStringLiteral("Due");
    case ServiceColumn::status:
        return QStringLiteral("Status");
    }
    return {};
}

double serviceColumnWidth(ServiceColumn column)
{
    switch (column) {
    case ServiceColumn::id:
        return 76;
    case ServiceColumn::created:
        return 120;
    case ServiceColumn::reminder:
        return 190;
    case ServiceColumn::type:
        return 96;
    case ServiceColumn::asset:
        return 200;
    case ServiceColumn::workOrder:
        return 150;
    case ServiceColumn::notes:
        return 150;
    case ServiceColumn::current:
        return 110;
    case ServiceColumn::notifyAt:
        return 120;
    case ServiceColumn::due:
        return 150;
    case ServiceColumn::status:
        return 160;
    }
    return 0;
}

// An empty result means the heading cannot be sorted, as for current. Callers have to check for
// that before passing the key on: serviceNextSort would turn an empty key under an empty sort into
// a bare minus.
QString serviceColumnSortKey(ServiceColumn column, bool dueSortable)
{
    switch (column) {
    case ServiceColumn::id:
        return QStringLiteral("id");
    case ServiceColumn::created:
        return QStringLiteral("created");
    case ServiceColumn::reminder:
        return QStringLiteral("reminder");
    case ServiceColumn::type:
        return QStringLiteral("type");
    case ServiceColumn::asset:
        return QStringLiteral("asset");
    case ServiceColumn::workOrder:
        return QStringLiteral("work_order");
    case ServiceColumn::notes:
        return QStringLiteral("notes");
    case ServiceColumn::current:
        return {};
    case ServiceColumn::notifyAt:
        return QStringLiteral("notify_at");
    case ServiceColumn::due:
        return dueSortable ? QStringLiteral("due") : QString();
    case ServiceColumn::status:
        return QStringLiteral("status");
    }
    return {};
}

QList<ServiceColumnWidth> serviceColumnsFor(double available)
{
    QList<ServiceColumnWidth> columns;
    for (ServiceColumn column : kAllColumns)
        columns.append({column, serviceColumnWidth(column)});
    // The width is tested before each drop, so nothing goes once the rest fits. With 1300
    // available the full 1522 is too wide; dropping notes leaves 1372, dropping current leaves
    // 1262, and the loop stops.
    for (ServiceColumn drop : kDropOrder) {
        if (available >= total(columns))
            break;
        columns.removeIf([drop](const ServiceColumnWidth &c) { return c.column == drop; });
    }
    // In the same example the slack is 38 and Reminder grows from 190 to 228. Below 500, the sum
    // of the three columns that stay, the difference is negative; the clamp to zero keeps Reminder
    // from shrinking, and the list is then wider than the space.
    const double slack = std::max(0.0, available - total(columns));
    for (ServiceColumnWidth &c : columns)
        if (c.column == ServiceColumn::reminder)
            c.width += slack;
    return columns;
}

QString serviceNextSort(const QString &current, const QString &key)
{
    if (current == key)
        return u'-' + key;
    if (current == u'-' + key)
        return {};
    return key;
}

// Describes what the next click will do, not the sort in force, so its cases mirror
// serviceNextSort: under "due" the next sort is "-due", announced as furthest off first.
QString serviceSortTooltip(const QString &current, const QString &key, const QString &heading)
{
    const bool due = key == u"due";
    if (current == key)
        return due ? QStringLiteral("Sort furthest off first")
                   : QStringLiteral("Sort the other way");
    if (current == u'-' + key)
        return QStringLiteral("Back to newest first");
    return due ? QStringLiteral("Sort by due, most overdue first")
               : QStringLiteral("Sort by ") + heading.toLower();
}
