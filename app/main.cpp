/*
 * Builds the root widget, a messenger wrapped around a navigator that starts with the home route,
 * and hands it to the engine's main view. main() looks that view up first, so no widget is created
 * when there is none to show it.
 */
#include "app/main.h"

#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/debug_print.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QVBoxLayout>

namespace {

const ViewId kPrimaryViewId = 0;

} // namespace

CorvessenApp::CorvessenApp(QWidget *parent)
    : QWidget(parent)
    , m_messenger(new SnackBarMessenger(this))
    , m_navigator(new Navigator)
{
    setObjectName(QStringLiteral("CorvessenApp"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_messenger);
    m_messenger->setChild(m_navigator);
    m_navigator->push(new Route(QStringLiteral("/")));
}

QCoro::Task<> corvessen::main()
{
    UiEngine *engine = UiEngine::instance();
    // A null engine and a missing view end alike: a log line and a normal return, with nothing
    // thrown.
    EngineView *primary = engine ? engine->view(kPrimaryViewId) : nullptr;
    if (!primary) {
        debugPrint(QStringLiteral("[CV-BOOT] no main view to show the application in"));
        co_return;
    }
    primary->setContent(new CorvessenApp);
    debugPrint(QStringLiteral("[CV-BOOT] root view shown"));
}
