/*
 * Looks up the engine's directory service afresh on each call and turns a missing engine, a
 * missing service or an empty path into a PlatformException with the code "unavailable". Nothing
 * is awaited inside, so the tasks finish without suspending.
 */
#include "app/config/environment_storage.h"

#include "platform/directories/app_directories.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

namespace {

AppDirectories &directories()
{
    UiEngine *engine = UiEngine::instance();
    AppDirectories *service = engine ? engine->plugin<AppDirectories>() : nullptr;
    if (!service) {
        throw PlatformException(
            QStringLiteral("unavailable"),
            QStringLiteral("Storage locations are unavailable on this device."));
    }
    return *service;
}

QString reported(QString directory)
{
    if (directory.isEmpty()) {
        throw PlatformException(QStringLiteral("unavailable"),
                                QStringLiteral("This device reports no such storage location."));
    }
    return directory;
}

} // namespace

QCoro::Task<QString> environmentDocumentsDirectory()
{
    // A throw from either helper is kept in the task and reaches the caller when it awaits the
    // result.
    co_return reported(directories().documents());
}

QCoro::Task<QString> environmentSupportDirectory()
{
    co_return reported(directories().applicationSupport());
}
