#pragma once

#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/online_prestart_clock.h"
#include "app/prestart/online/online_prestart_live_link.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// What an OnlinePrestartController is given beside its asset and identity.
struct OnlinePrestartControllerOptions
{
    using PinSessionReader = std::function<std::optional<QString>()>;
    using PinSessionStore = std::function<void(const QString &)>;
    using Connector = OnlinePrestartConnector;

    // In PIN mode: the kept PIN session, and where a new one goes.
    PinSessionReader readPinSession;
    PinSessionStore storePinSession;
    std::shared_ptr<OnlinePrestartClock> clock = OnlinePrestartClock::system();
    OnlinePrestartRandom random = systemRandom();
    // The live status connection; the client's by default.
    Connector connect;
};

// One asset's online pre-start from preparation to sign-out: prepares the
// checklist, follows the asset's live status with a freshness deadline and
// reconnection with back-off, submits the checklist once per client UUID,
// reconciles a submission whose reply was lost, signs out, sends the start
// again, and pauses while its screen is covered.
//
// The asset counts as usable only on fresh live confirmation: a state that
// came over the connected socket within the last 45 s and belongs to the
// session this controller is bound to. States that arrived another way (the
// preparation's, a receipt's, a reply's) are kept for display but leave the
// controller stale. The screens listen to changed() and read the getters;
// those whose names begin with "can" enable their buttons.
class OnlinePrestartController : public QObject
{
    Q_OBJECT

public:
    enum class PendingCommand { submit, signOut };

    using Options = OnlinePrestartControllerOptions;
    using PinSessionStore = Options::PinSessionStore;
    using Connector = Options::Connector;

    static constexpr std::chrono::seconds kFreshness {45};
    static constexpr std::chrono::seconds kCommandPatience {20};

    OnlinePrestartController(std::shared_ptr<OnlinePrestartApi> api, qint64 assetId,
                             QJsonObject identity, Options options = {});
    ~OnlinePrestartController() override;

    QCoro::Task<OnlinePrestartPreparation> prepare(bool takingOver,
                                                   std::optional<qint64> templateId,
                                                   std::optional<QString> pin = std::nullopt);
    QCoro::Task<OnlinePrestartPreparation> refresh(std::optional<QString> pin = std::nullopt);
    // Reopens the live status, preparing first when needed. Never throws.
    QCoro::Task<> reconnect();
    // After a refusal: prepares again and reconnects. Never throws.
    QCoro::Task<> askAgain();
    // `payload` is the checklist's stored payload text with its
    // "client_uuid"; it goes out as stored, with this session's asset,
    // identity and capture token set in it.
    QCoro::Task<OnlinePrestartSubmission> submit(QByteArray payload);
    QCoro::Task<OnlinePrestartSubmission> reconcile(QString clientUuid);
    QCoro::Task<OnlinePrestartState> signOut(std::optional<QString> pin = std::nullopt);
    QCoro::Task<OnlinePrestartState> resendStart(std::optional<QString> pin = std::nullopt);
    void suspend();
    QCoro::Task<> resume();
    void dispose();

    qint64 assetId() const { return m_assetId; }
    const QJsonObject &identity() const { return m_identity; }
    const std::optional<OnlinePrestartPreparation> &preparation() const { return m_preparation; }
    const std::optional<OnlinePrestartState> &state() const { return m_state; }
    const std::optional<OnlinePrestartSubmission> &receipt() const { return m_receipt; }
    std::optional<PendingCommand> pendingCommand() const { return m_pendingCommand; }
    bool busy() const { return m_busy; }
    bool connected() const { return m_connected; }
    bool stale() const { return m_stale; }
    bool commandSlow() const { return m_commandSlow; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    const std::optional<OnlinePrestartException> &refusal() const { return m_refusal; }
    const std::optional<QString> &unconfirmedUuid() const { return m_unconfirmedUuid; }
    bool signOutUnconfirmed() const { return m_signOutUnconfirmed; }
    bool wasReadyToUse() const { return m_wasReadyToUse; }
    bool sessionChanged() const { return m_sessionChanged; }
    bool isSuspended() const { return m_suspended; }
    bool isDisposed() const { return m_disposed; }

    bool readyToUse() const;
    bool canSubmit() const;
    bool canSubmitAfterRefresh() const;
    bool captureExpired() const;
    bool canPrepareAgain() const;
    bool canTakeOver() const;
    bool canSignOut() const;
    bool canResendStart() const;

Q_SIGNALS:
    void changed();

private:
    struct Session
    {
        std::optional<QString> clientUuid;
        std::optional<qint64> historyId;
    };

    bool live() const;
    bool current(int generation) const;
    bool submitReady() const;
    std::optional<QString> signOutReceiptUuid() const;
    QJsonObject identityFor(const std::optional<QString> &pin) const;
    bool matchesSession(const OnlinePrestartState &state) const;
    void checkSession(const OnlinePrestartState &state);
    void storeInformationalState(const OnlinePrestartState &state);
    bool hasConfirmedSignOut(const Session &session) const;
    void notify();
    [[noreturn]] void inactive() const;

    QCoro::Task<> connectLive(int generation);
    void onMessage(const QJsonObject &message, int generation, int connection);
    void onDisconnected(int generation, int connection);
    void invalidateConnection();
    void armFreshness();
    void scheduleReconnect();

    void startCommand(PendingCommand command);
    void endCommand();
    // A request of a command goes out, and `command` waits for its live
    // confirmation; and the request is over, which the screen hears of
    // unless the controller moved on meanwhile.
    void beginRequest(std::optional<PendingCommand> command);
    void endRequest(int generation);
    void completeCommandIfConfirmed();
    void acceptReceipt(const OnlinePrestartSubmission &receipt, const QString &sent);
    void keepLateReceipt(const OnlinePrestartSubmission &receipt, const QString &sent);

    std::shared_ptr<OnlinePrestartApi> m_api;
    qint64 m_assetId;
    QJsonObject m_identity;
    Options m_options;

    std::optional<OnlinePrestartPreparation> m_preparation;
    std::optional<OnlinePrestartState> m_state;
    std::optional<OnlinePrestartSubmission> m_receipt;
    std::optional<PendingCommand> m_pendingCommand;
    bool m_busy = false;
    bool m_connected = false;
    bool m_stale = true;
    bool m_commandSlow = false;
    std::optional<QString> m_statusMessage;
    std::optional<OnlinePrestartException> m_refusal;
    std::optional<QString> m_unconfirmedUuid;
    bool m_signOutUnconfirmed = false;
    bool m_wasReadyToUse = false;
    bool m_sessionChanged = false;

    bool m_disposed = false;
    bool m_suspended = false;
    bool m_commandInFlight = false;
    bool m_credentialsRefused = false;
    bool m_takingOver = false;
    std::optional<qint64> m_templateId;
    int m_generation = 0;
    int m_reconnectAttempts = 0;
    std::optional<QString> m_attemptUuid;
    QSet<QString> m_sentUuids;
    std::optional<QDateTime> m_commandStartedAt;
    std::optional<Session> m_commandSession;
    std::optional<Session> m_boundSession;
    std::optional<QDateTime> m_captureDeadline;
    std::optional<QDateTime> m_lastObservedAt;
    std::optional<QDateTime> m_lastLiveAt;
    std::optional<std::chrono::milliseconds> m_preparedAt;

    OnlinePrestartLiveLink m_live {this};
    std::unique_ptr<OnlinePrestartTimer> m_freshnessTimer;
    std::unique_ptr<OnlinePrestartTimer> m_patienceTimer;
    std::unique_ptr<OnlinePrestartTimer> m_reconnectTimer;
};
