#pragma once

#include "app/prestart/link/prestart_link.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The pre-start links of one page, handed to the native pre-start flow one at
// a time and only once the page's web session is ready. A link the native
// flow declines (or fails on) loads in the page instead; when the queue runs
// dry, the page gets the chance to leave its blank placeholder.
class PrestartNavigationRouter : public QObject
{
    Q_OBJECT
public:
    // Whether the native flow took the link. Kept by copy while it runs, so
    // a lambda coroutine's captures live as long as its call.
    using Opener = std::function<QCoro::Task<bool>(const PrestartLink &link)>;
    // Loads the address in the page (with the entry rewrite when asked).
    using Loader = std::function<void(const QUrl &url, bool rewriteEntry)>;
    // Ends the page's placeholder, if it still has one.
    using Restorer = std::function<void()>;

    // `opener` is empty when this page may not offer links (not the signed-in
    // user's page, or no native pre-start flow): then nothing is accepted.
    PrestartNavigationRouter(QString linkHost, Opener opener, Loader load, Restorer restore,
                             QObject *parent = nullptr);

    // Links on another port than the platform's are not pre-start links.
    void setLinkPort(int port) { m_linkPort = port; }

    bool accepts(const QUrl &url) const;
    // Whether the router took the link; the navigation is then cancelled.
    bool offer(const QUrl &url);
    void sessionReady();
    void dispose();

    bool isReady() const { return m_ready; }
    bool isDisposed() const { return m_disposed; }

    // The queue's identity of a link: a link that is being handed over is not
    // queued again.
    static QString keyOf(const PrestartLink &link);

private:
    void start();
    QCoro::Task<> drain();

    QString m_linkHost;
    int m_linkPort = 443;
    Opener m_opener;
    Loader m_load;
    Restorer m_restore;
    bool m_ready = false;
    bool m_disposed = false;
    std::optional<QUrl> m_pendingUrl;
    std::optional<QString> m_currentKey;
    bool m_running = false;
};
