#include "app/webview/webview_popup_windows.h"

#include <QCoreApplication>
#include <QWebEnginePage>

namespace {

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
    delete m_pages.take(windowId).data();
}

bool WebviewPopupWindows::contains(int windowId) const
{
    const QPointer<QWebEnginePage> page = m_pages.value(windowId);
    return !page.isNull();
}
