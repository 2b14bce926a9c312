/*
 * Holds who is signed in at the screen, a PIN pass with its owner and the asset the screen is
 * bound to, and ends the sign-in after kIdleLimit without a touch. signIn and touch stamp both
 * clocks, and idle measures from that stamp. A timer enforces the limit, and signedInOperator
 * checks it as well, so an expired operator is not handed out while the timer is late.
 */
#include "app/kiosk/pin/kiosk_session.h"

#include <algorithm>

KioskSession::KioskSession(std::shared_ptr<KioskClock> clock, QObject *parent)
    : ChangeNotifier(parent)
    , m_clock(std::move(clock))
{ }

KioskSession::~KioskSession() = default;

KioskSession &KioskSession::current()
{
    static KioskSession *session = new KioskSession();
    return *session;
}

std::optional<KioskOperator> KioskSession::signedInOperator() const
{
    if (!m_operator || idle() >= kIdleLimit)
        return std::nullopt;
    return m_operator;
}

void KioskSession::signIn(KioskOperator kioskOperator)
{
    // A pass kept before the sign-in survives if it is this person's; another owner's goes.
    if (m_passOwner != kioskOperator.websiteUserId)
        dropPinPass();
    m_operator = std::move(kioskOperator);
    ++m_generation;
    stamp();
    schedule();
    notifyListeners();
}

void KioskSession::lock()
{
    dropPinPass();
    if (m_operator)
        end();
}

void KioskSession::touch()
{
    if (!m_operator)
        return;
    // A touch that comes too late ends the session instead of reviving it.
    if (idle() >= kIdleLimit) {
        end();
        return;
    }
    stamp();
    if (!m_idleTimer)
        schedule();
}

void KioskSession::checkIdle()
{
    if (m_operator && idle() >= kIdleLimit)
        end();
}

bool KioskSession::moveTo(std::optional<qint64> assetId)
{
    if (m_bound && m_boundAsset == assetId)
        return false;
    // The first binding is not a move: it returns false and keeps operator and pass. A later
    // change, say from asset 5 to none, returns true and signs the operator out.
    const bool wasBound = m_bound;
    m_bound = true;
    m_boundAsset = assetId;
    if (wasBound) {
        dropPinPass();
        if (m_operator) {
            // Done here rather than through end, so that listeners are called once for the whole
            // move.
            m_operator.reset();
            ++m_generation;
            m_idleTimer.reset();
        }
    }
    notifyListeners();
    return wasBound;
}

void KioskSession::keepPinPass(const KioskOperator &kioskOperator, QString pass)
{
    m_pinPass = std::move(pass);
    m_passOwner = kioskOperator.websiteUserId;
}

std::optional<QString> KioskSession::pinPassFor(const KioskOperator &kioskOperator) const
{
    const std::optional<KioskOperator> signedIn = signedInOperator();
    if (!signedIn || *signedIn != kioskOperator || m_passOwner != kioskOperator.websiteUserId)
        return std::nullopt;
    return m_pinPass;
}

std::chrono::milliseconds KioskSession::idle() const
{
    const std::chrono::milliseconds byStopwatch = m_clock->elapsed() - m_stampedElapsed;
    const std::chrono::milliseconds byWallClock(m_stampedWall.msecsTo(m_clock->now()));
    // After a sleep the stopwatch may say 20 s and the wall clock 600 s, and 600 s counts. A wall
    // clock set back gives a smaller or negative span, and the stopwatch wins.
    return std::max(byStopwatch, byWallClock);
}

void KioskSession::stamp()
{
    m_stampedElapsed = m_clock->elapsed();
    m_stampedWall = m_clock->now();
}

void KioskSession::schedule()
{
    const std::chrono::milliseconds remaining
        = std::max(std::chrono::milliseconds(kIdleLimit) - idle(), std::chrono::milliseconds(0));
    m_idleTimer = m_clock->start(remaining, [this] { onTimer(); });
}

void KioskSession::onTimer()
{
    // The timer is done: keep it until this call ends, which may start the next.
    const std::unique_ptr<KioskTimer> fired = std::move(m_idleTimer);
    if (!m_operator)
        return;
    // touch moves the stamp but not a running timer: a touch 10 s after the timer started leaves
    // about 10 s here, and the timer is set again for them.
    if (idle() < kIdleLimit) {
        schedule();
        return;
    }
    end();
}

void KioskSession::end()
{
    m_operator.reset();
    ++m_generation;
    dropPinPass();
    m_idleTimer.reset();
    notifyListeners();
}

void KioskSession::dropPinPass()
{
    if (m_pinPass)
        m_pinPass->fill(QChar(u'\0'));
    m_pinPass.reset();
    m_passOwner.reset();
}
