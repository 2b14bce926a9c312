/*
 * Creates the three toolbar states without a parent and deletes them in a fixed order. dispose()
 * and the destructor share that teardown: the members are QPointers, which turn null when their
 * object dies, so the second run deletes nothing.
 */
#include "app/express/express_session_controller.h"

#include "app/express/history_toolbar_controller.h"
#include "app/express/native_inbox_controller.h"
#include "app/express/prestart_home_toolbar_controller.h"

ExpressSessionController::ExpressSessionController(QObject *parent)
    : ChangeNotifier(parent)
    , m_inbox(new NativeInboxController)
    , m_prestartHome(new PrestartHomeToolbarController)
    , m_history(new HistoryToolbarController)
{ }

ExpressSessionController::~ExpressSessionController()
{
    disposeControllers();
}

void ExpressSessionController::dispose()
{
    disposeControllers();
    // Deletion waits for the event loop, so the controller outlives this call while its getters
    // already return null.
    deleteLater();
}

void ExpressSessionController::disposeControllers()
{
    // Unparented on purpose: QObject would delete children in no order the
    // session could promise.
    delete m_inbox.data();
    delete m_prestartHome.data();
    delete m_history.data();
}
