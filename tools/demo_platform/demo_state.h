#pragma once

#include "tools/demo_platform/demo_delays.h"
#include "tools/demo_platform/demo_request.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

// A platform account of the fixture data. The password is demo data that
// only this local server knows.
struct DemoAccount
{
    qint64 websiteUserId = 0;
    QString name;
    QString email;
    QString password;
    bool isSuperuser = false;
};

// Switches that tests flip to make the platform misbehave in one way.
struct DemoKnobs
{
    // "/app-exchange/" answers 400 to every token.
    bool refuseExchange = false;
    // How long a one-time sign-in token stays valid; zero expires at once.
    std::chrono::seconds signInTokenLifetime = std::chrono::seconds(120);
    // The dashboard ("/", where a sign-in lands) sends its page in two
    // halves, each this long after what came before: the page is still
    // loading while the exchange's session cookie is already set.
    std::chrono::milliseconds dashboardPause {0};
};

// What the demo platform remembers while it runs: the accounts, one-time
// sign-in tokens, sessions, the test knobs and each feature's own state.
//
// A feature keeps its fixture state in a type of its own, reached with
// feature<T>() from its route file and from its tests; reset() drops it, so
// the next use starts again from T's defaults.
class DemoState
{
public:
    struct Session
    {
        QString key;
        QString csrfToken;
        qint64 websiteUserId = 0;
    };

    static constexpr std::chrono::seconds kSessionLifetime = std::chrono::hours(24 * 14);

    DemoState();
    ~DemoState();
    DemoState(const DemoState &) = delete;
    DemoState &operator=(const DemoState &) = delete;

    const QList<DemoAccount> &accounts() const { return m_accounts; }
    // The live state whose accounts hold `account` (the one a route was
    // handed): how page parts reach their feature's state. Null for a copy.
    static DemoState *owning(const DemoAccount &account);
    const DemoAccount *account(qint64 websiteUserId) const;
    const DemoAccount *accountByEmail(const QString &email) const;
    // The account whose e-mail (any case) and password match, compared in
    // constant time; nullptr otherwise.
    const DemoAccount *authenticate(const QString &email, const QString &password) const;

    // A one-time token for "/app-exchange/": 43 URL-safe characters.
    QString issueSignInToken(qint64 websiteUserId);
    // The token's account when it is known, unexpired and unused; the token
    // is spent either way.
    std::optional<qint64> redeemSignInToken(const QString &token);

    // A new session for the account (32 lower-case letters and digits, as
    // the platform's session keys are) with its CSRF token.
    Session createSession(qint64 websiteUserId);
    const DemoAccount *sessionAccount(const QString &sessionKey) const;
    // The account of the request's "sessionid" cookie.
    const DemoAccount *sessionAccount(const DemoRequest &request) const;
    std::optional<Session> session(const QString &sessionKey) const;
    void endSession(const QString &sessionKey);
    // The live sessions with the time each has left, and one put back: a
    // platform's sessions outlive its restarts.
    QList<QPair<Session, std::chrono::seconds>> liveSessions() const;
    void restoreSession(const Session &session, std::chrono::seconds left);
    // Whether "X-CSRFToken" is present and equals the "csrftoken" cookie.
    static bool csrfMatches(const DemoRequest &request);

    // The account is gone: its sessions end, and neither sign-in nor a
    // session finds it again until reset().
    void deleteAccount(qint64 websiteUserId);
    // A password the user set, which sign-in checks from now on.
    void setPassword(qint64 websiteUserId, const QString &password);

    DemoKnobs knobs;

    template<typename T> T &feature()
    {
        std::shared_ptr<void> &slot = m_features[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T *>(slot.get());
    }

    // What a route sets up once, when it is registered: unlike feature
    // state, it stays through reset().
    template<typename T> T &routeState()
    {
        std::shared_ptr<void> &slot = m_routeState[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T *>(slot.get());
    }

    // Forgets tokens, sessions and feature state and restores the knobs;
    // the accounts and route state stay.
    void reset();

    // Where a route holds its reply back and sets its timers, so that none
    // outlives this state; reset() leaves pending waits alone.
    DemoDelays &delays() { return m_delays; }

private:
    struct PendingToken
    {
        qint64 websiteUserId = 0;
        std::chrono::steady_clock::time_point expires;
    };
    struct StoredSession
    {
        Session session;
        std::chrono::steady_clock::time_point expires;
    };

    QList<DemoAccount> m_accounts;
    QHash<QString, PendingToken> m_tokens;
    QHash<QString, StoredSession> m_sessions;
    QSet<qint64> m_deletedAccounts;
    QHash<qint64, QString> m_passwords;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_features;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_routeState;
    DemoDelays m_delays;
};

// Compares in time that depends on neither input's content.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b);
