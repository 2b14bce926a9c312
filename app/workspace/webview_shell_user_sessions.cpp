#include "app/webview/platform_web_session_service.h"
#include "app/webview/web_session_exception.h"
#include "app/workspace/webview_shell_state.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

// Isolated user sessions: a switch link of an administrator's page opens the
// platform as another user in tabs of that user's own web session, beside
// the signed-in user's, once the user agrees. Keeping a cookie store per
// session is the host's work; where it cannot, the request ends with the
// service's message.

namespace {

constexpr qsizetype kLabelLimit = 160;

QString questionFor(qint64 userId, const std::optional<QString> &label)
{
    QString name = label ? label->trimmed() : QString();
    if (name.size() > kLabelLimit)
        name = name.left(kLabelLimit) + QStringLiteral("…");
    const QString who = name.isEmpty()
        ? QStringLiteral("website user #") + QString::number(userId)
        : name + QStringLiteral(" (website user #") + QString::number(userId) + u')';
    return QStringLiteral("Open ") + who
        + QStringLiteral(" in a separate web session? Your existing sessions will stay signed in. "
                         "This user will only use web tabs.");
}

// The workspace's share of its session service: the service lives on
// while a request of the workspace that has gone still runs.
class SessionServiceShare : public QObject
{
public:
    SessionServiceShare(std::shared_ptr<PlatformWebSessionService> service, QObject *owner)
        : QObject(owner)
        , m_service(std::move(service))
    { }

private:
    std::shared_ptr<PlatformWebSessionService> m_service;
};

QCoro::Task<> releaseSession(std::shared_ptr<PlatformWebSessionService> sessions,
                             WebSessionProfile profile)
{
    QCoro::Task<> releasing = sessions->release(std::move(profile));
    co_await std::move(releasing);
}

} // namespace

PlatformWebSessionService &WebviewShellState::_sessions()
{
    if (!m_sessions) {
        // Gone on a later turn of the event loop: the last share may drop
        // while one of the service's own replies is being delivered.
        const std::shared_ptr<PlatformWebSessionService> service(
            new PlatformWebSessionService(m_options.config),
            [](PlatformWebSessionService *gone) { gone->deleteLater(); });
        m_sessions = service.get();
        new SessionServiceShare(service, this);
    }
    return *m_sessions;
}

void WebviewShellState::_requestUserSession(const QUrl &url, const std::optional<QString> &label)
{
    const std::optional<qint64> userId = isolatedSwitchUserId(m_options.config, url);
    if (!userId || m_pendingUserSessions.contains(*userId))
        return;
    m_pendingUserSessions.insert(*userId);
    _openUserSession(this, *userId, label);
}

QCoro::Task<> WebviewShellState::_openUserSession(QPointer<WebviewShellState> self, qint64 userId,
                                                  std::optional<QString> label)
{
    // A session of that user already signed in here takes one more tab.
    for (const auto &tab : std::as_const(self->m_tabs)) {
        const WebSessionProfile &profile = tab->profile;
        if (!tab->alive || profile.websiteUserId != userId
            || self->m_endedSessions.contains(profile.id)) {
            continue;
        }
        WebviewTabOptions options;
        options.targetUrl = QUrl(self->m_options.config.platformOrigin());
        options.offerNative = false;
        options.profile = profile;
        const auto added = self->_makeTab(std::move(options));
        self->setState([&] { self->_addExpressDestination(added); });
        self->m_pendingUserSessions.remove(userId);
        co_return;
    }
    const CVAsk ask = self->m_userSessionAsk;
    const CVConfirmation question {
        .title = QStringLiteral("Open isolated user session?"),
        .message = questionFor(userId, label),
        .confirmLabel = QStringLiteral("Open user tab"),
    };
    bool confirmed = false;
    if (ask)
        confirmed = co_await ask(question);
    if (!self)
        co_return;
    if (!confirmed) {
        self->m_pendingUserSessions.remove(userId);
        co_return;
    }
    const std::shared_ptr<PlatformWebSessionService> sessions
        = self->_sessions().shared_from_this();
    std::optional<QString> failure;
    try {
        QCoro::Task<WebSessionLaunch> creating = sessions->createSession(userId);
        const WebSessionLaunch launch = co_await std::move(creating);
        if (!self) {
            // The host keeps a store for the session: no tab will use it.
            QCoro::Task<> releasing = sessions->release(launch.profile);
            co_await std::move(releasing);
            co_return;
        }
        WebviewTabOptions options;
        options.targetUrl = self->m_options.config.homeUrl();
        options.offerNative = false;
        options.profile = launch.profile;
        options.initialRequest = launch.exchange;
        const auto added = self->_makeTab(std::move(options));
        self->setState([&] { self->_addExpressDestination(added); });
    } catch (const WebSessionException &error) {
        failure = error.message();
    }
    if (!self)
        co_return;
    self->m_pendingUserSessions.remove(userId);
    if (failure) {
        QString reason = *failure;
        if (reason.startsWith(QLatin1String("Bad state: ")))
            reason.remove(0, 11);
        Q_EMIT self->workspaceMessageFor(
            QStringLiteral("Could not open an isolated user session. ") + reason, 8000);
    }
}

void WebviewShellState::_releaseUserSessionSoon(const WebSessionProfile &profile)
{
    QPointer<WebviewShellState> self(this);
    QTimer::singleShot(0, this, [self, profile] {
        const bool back = std::any_of(self->m_tabs.begin(), self->m_tabs.end(),
                                      [&](const auto &tab) { return tab->profile == profile; });
        if (!back)
            releaseSession(self->_sessions().shared_from_this(), profile);
    });
}
