#pragma once

#include "app/auth/auth_gate.h"
#include "app/kiosk/kiosk_identity.h"
#include "app/widgets/cv_confirm_dialog.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

// A shared device's enrolment from a platform page: a page of the signed-in
// user that reaches a kiosk address ("/kiosk/<token>/") offers this device
// its kiosk token. Once the user agrees, the device keeps the token and
// nobody stays signed in on it.
class KioskEnrolment
{
public:
    // Over the running engine's keychain and the primary web profile, for
    // the platform `config` names.
    explicit KioskEnrolment(const CorvessenConfig &config);
    KioskEnrolment(CorvessenConfig config, KioskIdentity identity, AuthGate gate);

    // Offers the address a page reached. True once the device is enrolled;
    // false for any other address, on a device that already is a kiosk, when
    // the user declines through `ask`, and when storing the token or signing
    // out fails (logged). The enrolment copies what it needs when called, so
    // it may outlive this object.
    QCoro::Task<bool> offer(QUrl url, CVAsk ask) const;

private:
    CorvessenConfig m_config;
    KioskIdentity m_identity;
    AuthGate m_gate;
};
