#pragma once

#include "app/kiosk/pin/kiosk_clock.h"
#include "app/kiosk/pin/kiosk_operator.h"
#include "toolkit/widgets/notifier.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Who is signed in at this screen by PIN, which asset the screen is bound
// to, and the platform's PIN pass ("pin_session") kept for one operator, in
// memory only. An operator idle for 300 s is signed out: idleness is the
// larger of the stopwatch's and the wall clock's time since the last
// activity, so neither a sleeping machine nor a clock set back keeps a
// stale operator signed in. Listeners hear every sign-in, sign-out and
// move; UI thread only.
class KioskSession : public ChangeNotifier
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kIdleLimit {300};

    explicit KioskSession(std::shared_ptr<KioskClock> clock = KioskClock::system(),
                          QObject *parent = nullptr);
    ~KioskSession() override;

    // The process's session, made on first use.
    static KioskSession &current();

    // The signed-in operator, or none when nobody is or the operator has been
    // idle for the limit (reading does not sign out).
    std::optional<KioskOperator> signedInOperator() const;
    // Raised by every sign-in and sign-out: work started for one sign-in
    // compares it to tell that it is stale.
    int generation() const { return m_generation; }
    bool isBound() const { return m_bound; }
    std::optional<qint64> boundAsset() const { return m_boundAsset; }

    // Signs `kioskOperator` in; a PIN pass kept for anybody else goes.
    void signIn(KioskOperator kioskOperator);
    // Drops the PIN pass and signs the operator out, however long idle.
    void lock();
    // Activity at the screen: restarts the idle time of a signed-in operator,
    // or signs out one already idle for the limit.
    void touch();
    // Signs out an operator idle for the limit (after a wake, say).
    void checkIdle();
    // Binds the screen to `assetId` (none binds it to no asset). True when
    // the screen moved away from an earlier binding: the operator and the
    // pass are then gone. Binding to the bound asset changes nothing.
    bool moveTo(std::optional<qint64> assetId);

    // Keeps the platform's PIN pass for `kioskOperator` without signing
    // anybody in.
    void keepPinPass(const KioskOperator &kioskOperator, QString pass);
    // The pass kept for `kioskOperator` while that operator is signed in and
    // not idle; none otherwise.
    std::optional<QString> pinPassFor(const KioskOperator &kioskOperator) const;

private:
    std::chrono::milliseconds idle() const;
    void stamp();
    void schedule();
    void onTimer();
    void end();
    void dropPinPass();

    std::shared_ptr<KioskClock> m_clock;
    std::optional<KioskOperator> m_operator;
    std::optional<QString> m_pinPass;
    std::optional<qint64> m_passOwner;
    int m_generation = 0;
    std::chrono::milliseconds m_stampedElapsed {0};
    QDateTime m_stampedWall = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::unique_ptr<KioskTimer> m_idleTimer;
    bool m_bound = false;
    std::optional<qint64> m_boundAsset;
};
