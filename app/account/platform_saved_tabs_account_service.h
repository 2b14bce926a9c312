#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/auth/session_reader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Asks the platform which account the web session belongs to
// ("/app-session/"), one request per call, nothing cached. The session is
// read before and after the request, so that an answer for a session that
// changed meanwhile is never returned. Redirects are not followed: a
// redirect means the session is not signed in.
class PlatformSavedTabsAccountService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(15);

    // `platformOrigin` is the configuration's; `timeout` bounds sending the
    // request and reading the whole reply together.
    PlatformSavedTabsAccountService(QUrl platformOrigin, SessionReader sessionReader,
                                    std::chrono::milliseconds timeout = kDefaultTimeout,
                                    QObject *parent = nullptr);
    ~PlatformSavedTabsAccountService() override;

    // Throws SavedTabsAccountException with the sentence for the user.
    QCoro::Task<SavedTabsAccount> resolve();
    // Closes for good; a request in flight is cut.
    void dispose();
    bool isClosed() const { return m_closed; }

private:
    struct Reply
    {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    QCoro::Task<Reply> fetch(QString session);

    QUrl m_origin;
    SessionReader m_sessionReader;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<QNetworkAccessManager> m_network;
    QList<QPointer<QNetworkReply>> m_inFlight;
    bool m_closed = false;
};
