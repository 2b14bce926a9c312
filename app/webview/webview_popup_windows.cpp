#include "app/webview/webview_popup_windows.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWebEnginePage>

namespace {

constexpr int kReleaseBackstop = 5000;

QPointer<WebviewPopupWindows> &registrySlot()
{
    static QPointer<WebviewPopupWindows> registry;
    return registry;
}

// Waiting pages go before their profiles, which go in earlier post routines.
void releaseRegistry()
{
    delete registrySlot().data();
}

} // namespace

WebviewPopupWindows &WebviewPopupWindows::instance()
{
    QPointer<WebviewPopupWindows> &registry = registrySlot();
    if (!registry) {
        registry = new WebviewPopupWindows;
        qAddPostRoutine(releaseRegistry);
    }
    return *registry;
}

int WebviewPopupWindows::add(QWebEnginePage *page)
{
    const int id = ++m_lastId;
    page->setParent(this);
    m_pages.insert(id, page);
    return id;
}

QWebEnginePage *WebviewPopupWindows::adopt(int windowId)
{
    QPointer<QWebEnginePage> page = m_pages.take(windowId);
    if (!page)
        return nullptr;
    page->setParent(nullptr);
    return page;
}

void WebviewPopupWindows::discard(int windowId)
{
    const QPointer<QWebEnginePage> page = m_pages.take(windowId);
    if (!page)
        return;
    m_discarded.insert(page);
    // The engine finishes setting a new window up some turns of the event
    // loop after the opener's request, and deleting the page before that
    // crashes it. Its first load event or render process says it is done; the
    // timer is the backstop for a window that never shows either.
    connect(page, &QWebEnginePage::loadingChanged, this, [this, page] { release(page); });
    connect(page, &QWebEnginePage::renderProcessPidChanged, this, [this, page] { release(page); });
    QTimer::singleShot(kReleaseBackstop, this, [this, page] { release(page); });
}

void WebviewPopupWindows::release(QPointer<QWebEnginePage> page)
{
    if (!page || !m_discarded.remove(page))
        return;
    page->disconnect(this);
    page->deleteLater();
}

bool WebviewPopupWindows::isDiscarded(const QWebEnginePage *page) const
{
    return m_discarded.contains(page);
}

bool WebviewPopupWindows::contains(int windowId) const
{
    const QPointer<QWebEnginePage> page = m_pages.value(windowId);
    return !page.isNull();
}
