#pragma once

#include "app/config/config.h"
#include "toolkit/widgets/notifier.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class SecureStorage;

// True while this device holds a kiosk token. Made on first use, lives as
// long as the process; UI thread only.
ValueNotifier<bool> &kioskModeActive();

// The device's kiosk credential: a shared device is enrolled when a platform
// page hands it a kiosk token, which then lives in the keychain.
class KioskIdentity
{
public:
    // Over the running engine's keychain.
    KioskIdentity();
    explicit KioskIdentity(SecureStorage *storage);

    // The token of an address "/kiosk/<token>/" (40 or more letters, digits,
    // "_" or "-") on the platform `config` names; none for any other address.
    static std::optional<QString> tokenFromNavigation(const CorvessenConfig &config,
                                                      const QUrl &url);

    // Keeps `token` under "corvessen.kiosk_token" and turns kiosk mode on.
    // Throws SecureStorageException when the keychain refuses, and
    // AppException when there is no keychain at all.
    QCoro::Task<> store(QString token);

    bool isActive() const;

private:
    QPointer<SecureStorage> m_storage;
};
