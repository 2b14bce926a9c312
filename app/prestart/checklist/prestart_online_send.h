#pragma once

#include "app/prestart/checklist/prestart_draft.h"
#include "app/prestart/online/online_prestart_clock.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart_data/store/cache_rows.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AssetCache;
class OutboundQueue;
class PrestartChecklist;

// Whether a preparation asks exactly what a checklist of `bundle` asks
// (none: the two standard questions, for a repeat use or on-hire checklists).
bool onlinePreparationAsksTheSame(const OnlinePrestartPreparation &preparation,
                                  const std::optional<GuideBundle> &bundle);

// The scope an online checklist keeps its draft under: only while the
// preparation it was opened with is still a not-started checklist of this
// asset for the synced account, asking what the checklist asks. None for a
// take-over.
QCoro::Task<std::optional<PrestartDraftScope>> onlineDraftScope(
    std::shared_ptr<AssetCache> cache, std::shared_ptr<const PrestartChecklist> checklist,
    QPointer<OnlinePrestartController> controller, QString platformOrigin, bool takingOver);

// The live state says the asset's pre-start is no longer "0" (not started).
bool onlinePrestartStarted(const OnlinePrestartController &controller);

struct PrestartOnlineSendInputs
{
    QPointer<OnlinePrestartController> controller;
    std::shared_ptr<OutboundQueue> queue;
    std::shared_ptr<const PrestartChecklist> checklist;
    // The preparation's, as the checklist was opened with them.
    std::optional<QString> captureToken;
    std::optional<QString> guideSyncedAt;
    bool takingOver = false;
    // A kiosk operator's: the payload's identity, and the platform's PIN
    // request answered by asking them (true once a PIN was accepted).
    std::optional<qint64> operatorId;
    std::function<QCoro::Task<bool>()> askForPin;
    // Who the submission is recorded for on this device.
    std::optional<QString> historyOrigin;
    std::optional<qint64> historyOperatorId;
    // Resumed from a draft: whether it still holds for the pre-start as the
    // platform prepares it now (asked before the first send), and whether
    // it lapsed since (asked before each send).
    std::function<QCoro::Task<bool>()> draftHolds;
    std::function<QCoro::Task<bool>()> draftLapsed;
    // The retries' timers and their spread.
    std::shared_ptr<OnlinePrestartClock> clock = OnlinePrestartClock::system();
    OnlinePrestartRandom random = systemRandom();
};

// The live send of an online checklist. The payload is built once and
// frozen; it is staged in the upload queue as awaiting online confirmation
// before it goes, so that nothing is lost when the reply is, and every later
// attempt sends (or checks, after a lost reply, by its client UUID) that same
// payload. Failures are told apart: a lost reply or an unreachable platform
// is retried with back-off, a missing live connection waits for it, a
// refusal that the operator can put right is shown with "Try again", and a
// refusal for good marks the staged row rejected and blocks the checklist.
// The checklist screen shows its state and listens to changed() and done().
class PrestartOnlineSend : public QObject
{
    Q_OBJECT

public:
    static inline const QString kWaiting = QStringLiteral(
        "Waiting for the live connection. Your answers are kept and go as soon as it is back.");
    static inline const QString kGuideChanged = QStringLiteral(
        "The guide changed while you were answering, so this checklist can't be sent. Close it "
        "and open the asset again.");
    static inline const QString kNotStored = QStringLiteral(
        "Could not save the pre-start on this device. Your answers are still on this screen. "
        "Retry before closing it.");

    explicit PrestartOnlineSend(PrestartOnlineSendInputs inputs, QObject *parent = nullptr);
    ~PrestartOnlineSend() override;

    // The footer's button: freezes the payload under `clientUuid` on the
    // first press, then sends it. Nothing while busy. A kept draft's UUID
    // already in the queue was completed before: nothing goes.
    void submit(const QString &clientUuid, bool draftKept = false);
    // The controller changed: a send waiting for it goes on when it can.
    void controllerChanged();

    bool busy() const { return m_busy; }
    bool waitingForConnection() const { return m_waiting; }
    bool messageIsError() const { return m_messageIsError; }
    bool blocked() const { return m_blocked; }
    bool frozen() const { return m_payload.has_value(); }
    bool staged() const { return m_staged; }
    bool sending() const { return m_sending; }
    const std::optional<QString> &message() const { return m_message; }
    std::optional<QString> clientUuid() const;
    // The footer's submit button may be pressed, as far as the live side is
    // concerned.
    bool allowsSubmit() const;
    // The footer shows "Check submission".
    bool checksSubmission() const;
    // Blocked from outside, with what the notice says.
    void block(const QString &message);

    static inline const QString kDraftInvalid = QStringLiteral(
        "This saved draft is no longer valid for the current asset or checklist. Close it and "
        "start again.");
    static inline const QString kDraftLapsed = QStringLiteral(
        "This saved draft no longer has a not-started status. Close it and start again.");

Q_SIGNALS:
    void changed();
    // The platform's receipt is stored on this device.
    void done();

private:
    struct Payload
    {
        QByteArray text;
        QString clientUuid;
        QDateTime completedAt;
        std::optional<QString> guideSyncedAt;
    };
    enum class Mode { reuse, check, send };

    bool freeze(const QString &clientUuid, bool draftKept);
    void settle(bool busy, std::optional<QString> message, bool isError = false);
    static QCoro::Task<> firstSubmit(QPointer<PrestartOnlineSend> self, QString clientUuid,
                                     bool draftKept);
    static QCoro::Task<> send(QPointer<PrestartOnlineSend> self);
    static QCoro::Task<bool> checksBeforeSending(QPointer<PrestartOnlineSend> self);
    void failed(std::exception_ptr error, bool checking);
    void retrySoon(const QString &message, bool now = false, bool refresh = false);
    static QCoro::Task<> askForPinThenRetry(QPointer<PrestartOnlineSend> self);
    static QCoro::Task<> retry(QPointer<PrestartOnlineSend> self, bool refresh);
    void stage();
    void rejectStaged(const QString &reason);

    PrestartOnlineSendInputs m_inputs;
    std::optional<Payload> m_payload;
    bool m_busy = false;
    bool m_waiting = false;
    bool m_messageIsError = false;
    bool m_blocked = false;
    bool m_staged = false;
    bool m_sending = false;
    bool m_closedUuid = false;
    std::optional<QString> m_message;
    std::unique_ptr<OnlinePrestartTimer> m_retryTimer;
    int m_retryCount = 0;
    bool m_lastRetryImmediate = false;
};
