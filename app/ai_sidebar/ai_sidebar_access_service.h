#pragma once

#include "app/auth/session_reader.h"
#include "app/platform_request/platform_http_client.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

// Whether the signed-in account may use the AI assistant.
enum class AiSidebarAccess {
    yes,
    no,
    // No answer (the request failed, timed out, or no longer belongs to the
    // current session): ask again later.
    none,
};

// Judges a 200 answer of "/aichat/sessions/": yes for a JSON object whose
// "sessions" member is a list, no for anything else (a body that is not
// text in its declared character set, not JSON, or another shape).
AiSidebarAccess aiSidebarSessionsReplyAccess(const QByteArray &body, const QByteArray &contentType);

// Asks the platform once whether the assistant is available to the account
// of a session ("/aichat/sessions/?agent=fleet"). It keeps no answer:
// caching and retrying belong to the caller. Never throws.
class AiSidebarAccessService : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kTimeout = std::chrono::seconds(15);

    AiSidebarAccessService(QUrl platformOrigin, SessionReader sessionReader,
                           std::chrono::milliseconds timeout = kTimeout, QObject *parent = nullptr);
    ~AiSidebarAccessService() override;

    // `expectedSession` is the session the caller verified; a different
    // live session answers no without a request.
    QCoro::Task<AiSidebarAccess> checkAvailable(QString expectedSession);
    // Whether the platform still knows the live session ("/app-session/"):
    // false when there is none or the platform answers that it is signed
    // out (a redirect, 401 or 403), true for a 200, none when it cannot tell.
    QCoro::Task<std::optional<bool>> checkSignedIn();
    // Closes for good; a check under way stops at its next step.
    void dispose();
    bool isClosed() const { return m_client.isClosed(); }

private:
    PlatformHttpClient m_client;
    std::chrono::milliseconds m_timeout;
};
