/*
 * Registers one show function under several tool names. Names already present keep their screen,
 * so specific screens must be added before this call.
 */
#include "app/maintenance/data/maintenance_screens.h"

#include <QWidget>

void addMaintenanceToolScreens(MaintenanceScreens &screens, const QStringList &names,
                               QPointer<QWidget> host, MaintenanceToolShow show)
{
    for (const QString &name : names) {
        if (screens.toolScreens.contains(name))
            continue;
        screens.toolScreens.insert(name,
                                   [host, show](QWidget *context, MaintenanceScreenContext screen,
                                                MaintenanceToolRequest request) {
                                       // The host is held weakly: once it is destroyed, a call
                                       // without a context passes null.
                                       return show(context ? context : host.data(),
                                                   std::move(screen), std::move(request));
                                   });
    }
}
