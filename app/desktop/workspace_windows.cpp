#include "app/desktop/workspace_windows.h"

#include "app/desktop/desktop_log.h"
#include "toolkit/engine/method_channel.h"

#include <qcoro/qcorosignal.h>

namespace {

const QString kChannel = QStringLiteral("corvessen/workspace_windows");
const QString kDefaultTitle = QStringLiteral("Corvessen");

// The host's window events. Nothing is restored into additional windows yet,
// so there is nothing to flush before quitting and nothing to dock.
QCoro::Task<QVariant> answerHost(MethodCall call)
{
    static const QStringList known
        = {QStringLiteral("closeRequested"), QStringLiteral("closed"), QStringLiteral("activated"),
           QStringLiteral("pointerDown"), QStringLiteral("willTerminate")};
    if (!known.contains(call.method))
        throw MissingPluginException(kChannel, call.method);
    co_return QVariant();
}

} // namespace

WorkspaceWindows &WorkspaceWindows::instance()
{
    static WorkspaceWindows *windows = new WorkspaceWindows;
    return *windows;
}

WorkspaceWindows::WorkspaceWindows() = default;

WorkspaceWindows::~WorkspaceWindows() = default;

QCoro::Task<> WorkspaceWindows::initialize()
{
    if (m_initialized)
        co_return;
    if (m_initializing) {
        co_await qCoro(this, &WorkspaceWindows::initialized);
        co_return;
    }
    m_initializing = true;
    m_channel = std::make_unique<MethodChannel>(kChannel);
    m_channel->setMethodCallHandler(&answerHost);
    co_await fetchState();
    m_initializing = false;
    m_initialized = true;
    Q_EMIT initialized();
    notifyListeners();
}

QCoro::Task<> WorkspaceWindows::fetchState()
{
    QVariant state;
    try {
        state = co_await m_channel->invokeMethod(QStringLiteral("getState"));
    } catch (const MissingPluginException &) {
        co_return;
    } catch (const PlatformException &error) {
        debugPrint(lcDesktop(),
                   QStringLiteral("[CV-WORKSPACE] windows unavailable: ") + error.code());
        co_return;
    }
    const QVariantMap map = state.toMap();
    if (map.isEmpty())
        co_return;
    m_supported = map.value(QStringLiteral("supported")).userType() == QMetaType::Bool
        && map.value(QStringLiteral("supported")).toBool();
    m_primaryViewId = map.value(QStringLiteral("primaryViewId")).toLongLong();
    for (const QVariant &entry : map.value(QStringLiteral("windows")).toList()) {
        if (entry.userType() != QMetaType::QVariantMap)
            continue;
        const QVariantMap window = entry.toMap();
        WorkspaceWindowInfo info;
        info.viewId = window.value(QStringLiteral("viewId")).toLongLong();
        info.title = window.value(QStringLiteral("title")).toString();
        if (info.title.isEmpty())
            info.title = kDefaultTitle;
        m_windows.insert(info.viewId, info);
    }
}
