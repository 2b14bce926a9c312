#include "toolkit/engine/ui_engine.h"

#include "toolkit/engine/binary_messenger.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/platform_view_registry.h"

#include <utility>

namespace {

// Engines alive, oldest first: instance() is the last one.
QList<UiEngine *> &liveEngines()
{
    static QList<UiEngine *> engines;
    return engines;
}

} // namespace

UiEngine::UiEngine(QObject *parent)
    : QObject(parent)
    , m_messenger(std::make_unique<BinaryMessenger>())
    , m_platformViews(std::make_unique<PlatformViewRegistry>())
{
    liveEngines().append(this);
}

UiEngine::~UiEngine()
{
    // Plug-ins and views go first: their channels unplug themselves from the
    // messenger, which must still be there.
    const QList<QObject *> plugins = std::exchange(m_plugins, {});
    qDeleteAll(plugins);
    const auto views = std::exchange(m_views, {});
    for (const QPointer<EngineView> &view : views) {
        if (view && !view->parentWidget())
            delete view.data();
    }
    liveEngines().removeOne(this);
}

UiEngine *UiEngine::instance()
{
    const QList<UiEngine *> &engines = liveEngines();
    return engines.isEmpty() ? nullptr : engines.last();
}

EngineView *UiEngine::createView(QWidget *parent)
{
    const ViewId id = m_nextViewId++;
    auto *view = new EngineView(id, parent);
    m_views.insert(id, view);
    connect(view, &QObject::destroyed, this, [this, id] { forgetView(id); });
    Q_EMIT viewCreated(id);
    return view;
}

EngineView *UiEngine::view(ViewId id) const
{
    return m_views.value(id).data();
}

QList<EngineView *> UiEngine::views() const
{
    QList<EngineView *> result;
    for (const QPointer<EngineView> &view : m_views) {
        if (view)
            result.append(view.data());
    }
    return result;
}

void UiEngine::registerPlugin(QObject *plugin)
{
    if (!plugin || m_plugins.contains(plugin))
        return;
    plugin->setParent(this);
    m_plugins.append(plugin);
    connect(plugin, &QObject::destroyed, this,
            [this](QObject *gone) { m_plugins.removeOne(gone); });
}

BinaryMessenger &UiEngine::messenger() const
{
    return *m_messenger;
}

PlatformViewRegistry &UiEngine::platformViews() const
{
    return *m_platformViews;
}

void UiEngine::forgetView(ViewId id)
{
    if (m_views.remove(id) > 0)
        Q_EMIT viewDestroyed(id);
}
