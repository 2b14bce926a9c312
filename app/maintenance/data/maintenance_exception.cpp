/*
 * Turns a stored exception into the maintenance failure it holds, or into a text to show, by
 * rethrowing it and catching by type.
 */
#include "app/maintenance/data/maintenance_exception.h"

QString maintenanceFallbackMessage()
{
    return QStringLiteral("Maintenance could not load. Try again.");
}

std::optional<MaintenanceException> asMaintenanceException(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined, so null goes straight to the nullopt
        // below.
        if (error)
            std::rethrow_exception(error);
    } catch (const MaintenanceException &maintenance) {
        return maintenance;
    } catch (...) { }
    return std::nullopt;
}

QString maintenanceErrorMessage(const std::exception_ptr &error)
{
    const std::optional<MaintenanceException> maintenance = asMaintenanceException(error);
    return maintenance ? maintenance->message() : maintenanceFallbackMessage();
}
