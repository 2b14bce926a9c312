#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class SecureStorage;

// The handset credential of this device in the keychain: the handset id it
// made once, the token the platform gave at enrolment (or a kiosk set-up),
// whether that token belongs to a kiosk screen, and whether it is being
// retired. Holds nothing in memory, so any number of these may exist.
//
// Keychain failures pass to the caller as SecureStorageException: a value
// that could not be read is never taken for one that is absent.
class HandsetIdentity
{
public:
    explicit HandsetIdentity(SecureStorage *storage);

    // The stored token when it is not empty.
    QCoro::Task<std::optional<QString>> token() const;
    // The handset id; on first use (or over an empty value) a new UUID
    // version 4 in lower-case canonical form, stored before it is returned.
    QCoro::Task<QString> handsetId() const;

    // A personal token from enrolment; it is neither a kiosk's nor retiring.
    QCoro::Task<> storeToken(QString token) const;
    // A kiosk screen's token from its provisioning; it is not retiring.
    QCoro::Task<> storeKioskToken(QString token) const;
    // A kiosk's credential belongs to the device, not to a person.
    QCoro::Task<bool> isKioskToken() const;
    // Marks the credential as retiring: it may still drain what it queued,
    // but a new enrolment is to replace it.
    QCoro::Task<> markRetiring() const;
    QCoro::Task<bool> isRetiring() const;
    // Back to not enrolled, from any state.
    QCoro::Task<> clearToken() const;

private:
    QPointer<SecureStorage> m_storage;
};
