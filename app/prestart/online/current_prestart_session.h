#pragma once

#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/online_prestart_clock.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart/online/online_prestart_live_link.h"
#include "toolkit/foundation/latch.h"

#include <QJsonObject>
#include <QObject>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// The asset session the signed-in user is in now: an asset an online
// pre-start released to them that they have not signed out of. Found with
// "current-session/", followed over the asset's live status while the app
// is in front, asked again every 30 s without a live connection, forgotten
// once its state shows the pre-start ended; it can be signed out of from
// anywhere. One per application; the banner reads it.
class CurrentPrestartSession : public QObject
{
    Q_OBJECT

public:
    using PinSessionReader = OnlinePrestartControllerOptions::PinSessionReader;
    using Connector = OnlinePrestartControllerOptions::Connector;

    static constexpr std::chrono::seconds kPoll {30};
    static constexpr std::chrono::seconds kFreshness {45};

    explicit CurrentPrestartSession(std::shared_ptr<OnlinePrestartClock> clock
                                    = OnlinePrestartClock::system(),
                                    OnlinePrestartRandom random = systemRandom(),
                                    Connector connect = {}, QObject *parent = nullptr);
    ~CurrentPrestartSession() override;

    // `scope` names what the session belongs to (the handset credential, the
    // account); an equal configuration only swaps the PIN-session reader.
    void configure(std::shared_ptr<OnlinePrestartApi> api, QVariant scope, QJsonObject identity,
                   PinSessionReader readPinSession = {});
    void clear();
    // A manual refresh: joins a running one. Never throws.
    QCoro::Task<> refresh();
    void suspend();
    QCoro::Task<> resume();
    QCoro::Task<OnlinePrestartState> signOut(std::optional<QString> pin = std::nullopt);
    void dispose();

    const std::optional<OnlinePrestartCurrentSession> &current() const { return m_current; }
    const std::optional<OnlinePrestartState> &state() const { return m_state; }
    bool connected() const { return m_connected; }
    bool stale() const { return m_stale; }
    bool signOutRunning() const { return m_signOutRunning; }
    bool signOutPending() const { return m_signOutPending; }
    bool signOutUnconfirmed() const { return m_signOutUnconfirmed; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    bool isLive() const { return live(); }
    bool canSignOut() const;
    // Whether the state shows the pre-start over.
    static bool finished(const OnlinePrestartState &state);

Q_SIGNALS:
    void changed();

private:
    bool live() const;
    bool configured() const { return m_api != nullptr; }
    bool matches(const OnlinePrestartState &state) const;
    void notify();
    void reset();
    void forgetCurrent();
    void closeSocket();
    void armPoll();
    void armFreshness();
    void scheduleReconnect();
    void startRefresh(bool manual);
    QCoro::Task<> runDiscovery(int generation, std::shared_ptr<Latch<>> done);
    QCoro::Task<> discover(int generation);
    QCoro::Task<> connectLive(int generation);
    void onMessage(const QJsonObject &message, int generation, int socket);
    void disconnectLive(int generation, int socket);

    struct Ended
    {
        std::optional<QString> clientUuid;
        qint64 historyId = 0;
    };

    std::shared_ptr<OnlinePrestartClock> m_clock;
    OnlinePrestartRandom m_random;
    Connector m_connect;

    std::shared_ptr<OnlinePrestartApi> m_api;
    QJsonObject m_identity;
    QVariant m_scope;
    PinSessionReader m_readPinSession;

    std::optional<OnlinePrestartCurrentSession> m_current;
    std::optional<OnlinePrestartState> m_state;
    bool m_connected = false;
    bool m_stale = true;
    bool m_signOutRunning = false;
    bool m_signOutPending = false;
    bool m_signOutUnconfirmed = false;
    std::optional<QString> m_statusMessage;

    bool m_active = true;
    bool m_disposed = false;
    bool m_unsupported = false;
    bool m_refused = false;
    std::shared_ptr<Latch<>> m_refreshing;
    std::optional<Ended> m_ended;
    std::optional<QDateTime> m_discoveredServerTime;
    std::optional<std::chrono::milliseconds> m_discoveredAt;
    std::optional<QDateTime> m_lastObservedAt;
    std::optional<QDateTime> m_signOutRequestedAt;
    int m_reconnectAttempts = 0;
    int m_generation = 0;
    int m_scopeGeneration = 0;
    int m_sessionGeneration = 0;

    OnlinePrestartLiveLink m_live {this};
    std::unique_ptr<OnlinePrestartTimer> m_pollTimer;
    std::unique_ptr<OnlinePrestartTimer> m_freshnessTimer;
    std::unique_ptr<OnlinePrestartTimer> m_reconnectTimer;
};
