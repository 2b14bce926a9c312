#pragma once

#include "app/kiosk/pin/kiosk_operator.h"
#include "app/prestart/online/prestart_exit.h"

#include <QObject>
#include <QPointer>

#include <optional>

class KioskSession;

// Whether a page opened for a PIN-signed-in operator still serves them: the
// kiosk session still has that operator signed in (not idle) and the screen
// is not bound to another asset. A page for the signed-in user (no
// operator) is always served. Tells its page of every session change.
class KioskOperatorWatch : public QObject
{
    Q_OBJECT

public:
    // `session` none: KioskSession::current().
    KioskOperatorWatch(std::optional<KioskOperator> kioskOperator, qint64 assetId,
                       KioskSession *session = nullptr, QObject *parent = nullptr);

    const std::optional<KioskOperator> &kioskOperator() const { return m_operator; }
    // The operator is signed in (any binding).
    bool signedIn() const;
    // The screen is bound to an asset other than the page's.
    bool movedOff() const;
    bool valid() const { return signedIn() && !movedOff(); }
    // How a page closes once its operator is gone.
    PrestartExit exitWhenGone() const;

Q_SIGNALS:
    // The kiosk session changed; only with an operator.
    void sessionChanged();

private:
    std::optional<KioskOperator> m_operator;
    qint64 m_assetId = 0;
    QPointer<KioskSession> m_session;
};
