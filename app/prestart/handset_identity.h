#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class SecureStorage;

// The handset credential of this device in the keychain: the token the
// platform gave at enrolment, whether it belongs to a kiosk screen, and
// whether it is being retired. Keychain failures pass to the caller.
class HandsetIdentity
{
public:
    explicit HandsetIdentity(SecureStorage *storage);

    // The stored token when it is not empty.
    QCoro::Task<std::optional<QString>> token() const;
    // A kiosk's credential belongs to the device, not to a person.
    QCoro::Task<bool> isKioskToken() const;
    // Marks the credential as retiring: it may still drain what it queued,
    // but a new enrolment is to replace it.
    QCoro::Task<> markRetiring();

private:
    QPointer<SecureStorage> m_storage;
};
