#pragma once

#include "toolkit/foundation/app_exception.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

// This machine offers no way for the user to prove who they are.
class LocalAuthNotSupportedException : public AppException
{
public:
    LocalAuthNotSupportedException()
        : AppException(
            QStringLiteral("Unlocking with your password is not available on this device."))
    { }
};

// Proving that the person at the machine is the signed-in OS user.
class LocalAuthentication : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isSupported() const = 0;
    // True when the user proved who they are; false when they failed or
    // cancelled. Throws LocalAuthNotSupportedException when unsupported, or
    // when the prompt finds that no password can be checked for this account
    // (isSupported() is false from then on).
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};
