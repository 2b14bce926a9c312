#include "app/webview/prestart_navigation_router.h"

#include "app/webview/webview_log.h"
#include "toolkit/foundation/app_exception.h"

#include <QPointer>

namespace {

QString textOf(const std::optional<QString> &value)
{
    return value.value_or(QStringLiteral("null"));
}

QString textOf(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

QString describe(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

} // namespace

PrestartNavigationRouter::PrestartNavigationRouter(QString linkHost, Opener opener, Loader load,
                                                   Restorer restore, QObject *parent)
    : QObject(parent)
    , m_linkHost(std::move(linkHost))
    , m_opener(std::move(opener))
    , m_load(std::move(load))
    , m_restore(std::move(restore))
{ }

QString PrestartNavigationRouter::keyOf(const PrestartLink &link)
{
    return QStringList {textOf(link.prestartId), textOf(link.assetId), textOf(link.templateId),
                        link.takeOver ? QStringLiteral("true") : QStringLiteral("false")}
        .join(QLatin1Char('|'));
}

bool PrestartNavigationRouter::accepts(const QUrl &url) const
{
    return m_opener && PrestartLink::fromUri(url, m_linkHost, m_linkPort).has_value();
}

bool PrestartNavigationRouter::offer(const QUrl &url)
{
    if (m_disposed || !m_opener)
        return false;
    const auto link = PrestartLink::fromUri(url, m_linkHost, m_linkPort);
    if (!link)
        return false;
    if (m_currentKey == keyOf(*link))
        return true;
    m_pendingUrl = url;
    start();
    return true;
}

void PrestartNavigationRouter::sessionReady()
{
    if (m_disposed)
        return;
    m_ready = true;
    start();
}

void PrestartNavigationRouter::dispose()
{
    m_disposed = true;
    m_pendingUrl.reset();
}

void PrestartNavigationRouter::start()
{
    if (m_disposed || !m_ready || !m_pendingUrl || m_running)
        return;
    drain();
}

QCoro::Task<> PrestartNavigationRouter::drain()
{
    QPointer<PrestartNavigationRouter> self(this);
    m_running = true;
    while (!m_disposed && m_ready && m_pendingUrl) {
        const QUrl url = *m_pendingUrl;
        m_pendingUrl.reset();
        const auto link = PrestartLink::fromUri(url, m_linkHost, m_linkPort);
        if (!link)
            continue;
        m_currentKey = keyOf(*link);
        bool handled = false;
        try {
            // A copy in this frame: the router may go while the flow opens.
            const Opener opener = m_opener;
            QCoro::Task<bool> opening = opener(*link);
            handled = co_await std::move(opening);
        } catch (const std::exception &error) {
            debugPrint(lcWebView(),
                       QStringLiteral("[CV-PRESTART] native navigation declined: ")
                           + describe(error));
        }
        if (!self)
            co_return;
        if (!m_disposed && !handled && m_load)
            m_load(url, true);
        if (!self)
            co_return;
        m_currentKey.reset();
    }
    if (!m_disposed && m_restore)
        m_restore();
    if (!self)
        co_return;
    m_running = false;
    start();
}
