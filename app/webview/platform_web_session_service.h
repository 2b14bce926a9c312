#pragma once

#include "app/config/config.h"
#include "app/webview/web_session_profile.h"
#include "toolkit/engine/method_channel.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QUrl>
#include <QWebEngineHttpRequest>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
struct WebviewCredentials;

// A new isolated session: its profile, and its first page's request, a form
// post of the platform's one-time ticket to its exchange address, made in
// the session's own web view.
struct WebSessionLaunch
{
    WebSessionProfile profile;
    QWebEngineHttpRequest exchange;
};

// The id of the platform user a switch link of `config`'s platform opens
// ("/super_user_switch_login/" with one "website_user_id" in decimal, no
// leading zero, above 0); none for any other address.
std::optional<qint64> isolatedSwitchUserId(const CorvessenConfig &config, const QUrl &url);

// Opens platform users in sessions of their own, beside the signed-in
// user's: the host keeps a cookie store per session ("corvessen/web_sessions")
// and the platform hands out a one-time ticket for the other user. A host
// without that channel cannot, so every attempt there ends before a ticket
// is asked for.
//
// A workspace shares its service with the requests it starts
// (shared_from_this()), so that a session granted after the workspace went
// can still be released.
class PlatformWebSessionService : public QObject,
                                  public std::enable_shared_from_this<PlatformWebSessionService>
{
    Q_OBJECT
public:
    static const QString kChannel;
    static constexpr std::chrono::seconds kTicketLimit {15};
    // A ticket reply is a few hundred bytes.
    static constexpr qint64 kTicketReplyLimit = 64 * 1024;

    using CredentialsReader = std::function<QCoro::Task<std::optional<WebviewCredentials>>()>;

    // `credentials`: the signed-in user's web cookies (the primary web
    // profile's by default).
    explicit PlatformWebSessionService(CorvessenConfig config, CredentialsReader credentials = {},
                                       QObject *parent = nullptr);
    ~PlatformWebSessionService() override;

    // A profile and the first request of its first tab, for website user
    // `userId`. Throws WebSessionException with the user's message.
    QCoro::Task<WebSessionLaunch> createSession(qint64 userId);
    // Tells the host the profile's store may go; nothing for the primary.
    QCoro::Task<> release(WebSessionProfile profile);
    // The user's colour: six fixed ones in order of first use, then hues
    // 137.508 degrees apart.
    QColor _accentFor(qint64 userId);
    void dispose();
    bool disposed() const { return m_disposed; }

private:
    QCoro::Task<QByteArray> requestTicket(qint64 userId, WebviewCredentials credentials,
                                          QString *contentType, int *status);

    CorvessenConfig m_config;
    CredentialsReader m_credentials;
    MethodChannel m_channel;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QHash<qint64, QColor> m_accents;
    bool m_disposed = false;
};
