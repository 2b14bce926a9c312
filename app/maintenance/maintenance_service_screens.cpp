/*
 * Connects the service screens and the service table to the maintenance workspace. Screen entries
 * that are still empty get the service dialogs and details; a new table gets callbacks that call
 * the controller. When the list area is shown, the last function decides whether the table can
 * stand in for the plain list and, if so, copies that list's content into it. The plain list
 * therefore has to hold its content first, as no records are fetched here.
 */
#include "app/maintenance/maintenance_service_screens.h"

#include "app/maintenance/maintenance_workspace_controller.h"
#include "app/maintenance/service/maintenance_service_actions.h"
#include "app/maintenance/service/maintenance_service_details.h"
#include "app/maintenance/service/maintenance_service_table.h"

#include <QPointer>

namespace {

// The table is offered from this width of the list area.
constexpr int kServiceTableWidth = 560;

// Wraps the items' actions so that `focus` runs before the item's own action. Both may be empty:
// an item without an action still gets a wrapper, which then only runs `focus`.
QList<MaintenanceMenuItem> focusing(QList<MaintenanceMenuItem> items,
                                    const std::function<void()> &focus)
{
    // The capture moves the old action into the lambda before the lambda is assigned back to the
    // same member, so the wrapper owns it and does not call itself.
    for (MaintenanceMenuItem &item : items)
        item.action = [focus, run = std::move(item.action)] {
            if (focus)
                focus();
            if (run)
                run();
        };
    return items;
}

} // namespace

void addMaintenanceServiceScreens(MaintenanceScreens &screens)
{
    // Only empty entries are filled, so screens set beforehand win and a second call changes
    // nothing. This entry also counts for showMaintenanceServiceTable, which refuses the table
    // while it is empty in the controller's inputs.
    if (!screens.serviceDetails)
        screens.serviceDetails = [](QWidget *parent, const MaintenanceRecord &record,
                                    const MaintenanceBootstrap &bootstrap,
                                    MaintenanceDetailsActions actions) -> QWidget * {
            return new MaintenanceServiceDetails(record, bootstrap, std::move(actions), parent);
        };
    if (!screens.markComplete)
        screens.markComplete = showMaintenanceMarkComplete;
    if (!screens.editNotes)
        screens.editNotes = showMaintenanceEditNotes;
    if (!screens.assignTechnician)
        screens.assignTechnician = showMaintenanceAssign;
    if (!screens.bookService)
        screens.bookService = showMaintenanceBook;
    if (!screens.confirmNotificationDelete)
        screens.confirmNotificationDelete = confirmMaintenanceNotificationDelete;
}

MaintenanceServiceTable *makeMaintenanceServiceTable(MaintenanceWorkspaceController *controller,
                                                     std::function<void()> focus, QWidget *parent)
{
    auto *table = new MaintenanceServiceTable(parent);
    // The callbacks hold a QPointer, which turns null when the controller is destroyed. A table
    // that lives longer then does nothing on a click instead of calling into a deleted object.
    QPointer<MaintenanceWorkspaceController> state(controller);
    table->onSelect = [state, focus](const MaintenanceRecord &record) {
        if (focus)
            focus();
        if (state)
            state->openRecord(record.id);
    };
    table->onSort = [state](std::optional<QString> sort) {
        if (state)
            state->changeServiceSort(sort);
    };
    table->onOpenRule = [state](const QString &id) {
        if (state)
            state->openRule(id);
    };
    table->onOpenOrder = [state](const QString &id) {
        if (state)
            state->openOrder(id);
    };
    table->onAssign = [state](const MaintenanceRecord &record) {
        if (state)
            state->assignService(record);
    };
    table->onLoadMore = [state] {
        if (state)
            state->loadList(true);
    };
    // The menu is built when the table asks for it, so it follows the controller's state at that
    // moment. Without a controller it is empty.
    table->notificationMenu = [state, focus](const MaintenanceRecord &record) {
        return state ? focusing(state->serviceMenu(record), focus) : QList<MaintenanceMenuItem>();
    };
    table->upcomingMenu = [state, focus](const MaintenanceValue &entry) {
        return state ? focusing(state->upcomingMenu(entry), focus) : QList<MaintenanceMenuItem>();
    };
    return table;
}

bool showMaintenanceServiceTable(MaintenanceServiceTable &table,
                                 const MaintenanceWorkspaceController &controller,
                                 const MaintenanceRecordList &list, int width)
{
    const MaintenanceRecordList::Content &shown = list.content();
    // Only with the service screens: a workspace without them keeps the
    // plain list at every width.
    if (shown.section != MaintenanceSection::service || width < kServiceTableWidth
        || !controller.inputs().screens.serviceDetails)
        return false;
    MaintenanceServiceTable::Content content;
    content.notifications = shown.records;
    content.upcoming = shown.upcoming;
    content.bootstrap = shown.bootstrap;
    // The row stays marked only while its details show.
    if (controller.detailsOpen())
        content.selectedId = shown.selectedId;
    content.sort = controller.serviceSort();
    content.sortable = controller.supports(u"service_filters");
    content.dueSortable = controller.supports(u"service_due_sort");
    content.busy = shown.busy;
    content.loading = shown.loading;
    content.footer = shown.footer;
    // The key tells one search and filter from another. Searching " pump " with the filter
    // "overdue" gives "maintenance-service-pump-overdue"; blanks around the search make no new
    // key.
    table.setContent(std::move(content),
                     QStringLiteral("maintenance-service-") + controller.search().trimmed() + u'-'
                         + controller.filter());
    return true;
}
