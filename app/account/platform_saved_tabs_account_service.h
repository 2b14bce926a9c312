#pragma once

#include "app/account/saved_tabs_account.h"
#include "app/auth/session_reader.h"
#include "app/platform_request/platform_http_client.h"

#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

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
    bool isClosed() const { return m_client.isClosed(); }

private:
    QCoro::Task<PlatformReply> fetch(QString session);

    PlatformHttpClient m_client;
    std::chrono::milliseconds m_timeout;
};
