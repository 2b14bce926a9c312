#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QWebEnginePage;

// Windows that pages opened and the workspace has not placed yet. The web
// engine makes a popup's page inside the opener's request, before any tab
// exists for it; the page waits here under a window id until the popup tab's
// page adopts it, or the workspace discards it.
class WebviewPopupWindows : public QObject
{
    Q_OBJECT
public:
    // The one registry of the application, made on first use.
    static WebviewPopupWindows &instance();

    // Keeps `page` (taking ownership) under a fresh window id.
    int add(QWebEnginePage *page);
    // Hands the page over (the caller owns it from now on); null when no
    // window has that id.
    QWebEnginePage *adopt(int windowId);
    // Closes the window: it loads nothing more and goes once the engine has
    // finished setting it up. Unknown ids are ignored.
    void discard(int windowId);
    bool contains(int windowId) const;
    // Whether `page` was discarded and only waits to go.
    bool isDiscarded(const QWebEnginePage *page) const;

private:
    using QObject::QObject;

    void release(QPointer<QWebEnginePage> page);

    QHash<int, QPointer<QWebEnginePage>> m_pages;
    QSet<const QWebEnginePage *> m_discarded;
    int m_lastId = 0;
};
