/*
 * Supplies the function that opens the record editor, keeping one already set. It holds the host
 * as a QPointer, which turns null when the tab is destroyed instead of dangling.
 */
#include "app/maintenance/maintenance_record_editor_screens.h"

#include "app/maintenance/records/maintenance_record_editor.h"

void addMaintenanceRecordEditorScreens(MaintenanceScreens &screens, QPointer<QWidget> host)
{
    if (screens.recordEditor)
        return;
    screens.recordEditor = [host](QWidget *context, MaintenanceScreenContext screen,
                                  MaintenanceEditorRequest request) {
        return showMaintenanceRecordEditor(context ? context : host.data(), std::move(screen),
                                           std::move(request));
    };
}
