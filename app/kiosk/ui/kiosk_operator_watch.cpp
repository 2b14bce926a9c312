/*
 * Compares the kiosk session with the operator and asset a page was opened for; without an
 * operator it adds no listener and the page counts as served.
 */
#include "app/kiosk/ui/kiosk_operator_watch.h"

#include "app/kiosk/pin/kiosk_session.h"

KioskOperatorWatch::KioskOperatorWatch(std::optional<KioskOperator> kioskOperator, qint64 assetId,
                                       KioskSession *session, QObject *parent)
    : QObject(parent)
    , m_operator(std::move(kioskOperator))
    , m_assetId(assetId)
    , m_session(session ? session : &KioskSession::current())
{
    if (m_operator)
        m_session->addListener(this, [this] { Q_EMIT sessionChanged(); });
}

bool KioskOperatorWatch::signedIn() const
{
    return !m_operator || (m_session && m_session->signedInOperator() == m_operator);
}

bool KioskOperatorWatch::movedOff() const
{
    if (!m_operator || !m_session)
        return false;
    const std::optional<qint64> bound = m_session->boundAsset();
    // A screen bound to no asset has not moved: only a binding to 7 ends a page for 5.
    return bound && *bound != m_assetId;
}

PrestartExit KioskOperatorWatch::exitWhenGone() const
{
    return movedOff() ? PrestartExit::machineMoved : PrestartExit::handedOver;
}
