#include "app/kiosk/ui/kiosk_operator_watch.h"

#include "app/kiosk/pin/kiosk_session.h"

KioskOperatorWatch::KioskOperatorWatch(std::optional<KioskOperator> kioskOperator, qint64 assetId,
                                       QObject *parent)
    : QObject(parent)
    , m_operator(std::move(kioskOperator))
    , m_assetId(assetId)
{
    if (m_operator)
        KioskSession::current().addListener(this, [this] { Q_EMIT sessionChanged(); });
}

bool KioskOperatorWatch::signedIn() const
{
    return !m_operator || KioskSession::current().signedInOperator() == m_operator;
}

bool KioskOperatorWatch::movedOff() const
{
    if (!m_operator)
        return false;
    const std::optional<qint64> bound = KioskSession::current().boundAsset();
    return bound && *bound != m_assetId;
}

PrestartExit KioskOperatorWatch::exitWhenGone() const
{
    return movedOff() ? PrestartExit::machineMoved : PrestartExit::handedOver;
}
