#pragma once

#include "app/config/config.h"
#include "app/kiosk/kiosk_provisioning.h"
#include "toolkit/widgets/notifier.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class KioskApi;
class SecureStorage;
template<typename T> class Latch;

// True while this device holds a kiosk token. Made on first use, lives as
// long as the process; UI thread only.
ValueNotifier<bool> &kioskModeActive();

// The device's kiosk credential: a shared device is enrolled when a platform
// page hands it a kiosk token, which then lives in the keychain with the
// screen's provisioning. Copies share the provisioning fetches in flight.
//
// Keychain failures reach the caller as SecureStorageException (AppException
// when there is no keychain at all). Every wait is followed by a fresh read
// of the token, so a token replaced or cleared meanwhile never gets another
// token's provisioning.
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

    // The stored token; none when there is none or it is empty.
    QCoro::Task<std::optional<QString>> token() const;
    // Keeps `token` and turns kiosk mode on. Another token's provisioning
    // goes; the same token's stays.
    QCoro::Task<> store(QString token) const;
    // Forgets the token and its provisioning and turns kiosk mode off;
    // `keepForReport` keeps the token aside so that its unbinding can be
    // reported later.
    QCoro::Task<> clear(bool keepForReport = false) const;
    // The current token's stored provisioning, or none.
    QCoro::Task<std::optional<KioskProvisioning>> provisioning() const;
    // The current token's provisioning, asked of the platform when none is
    // stored; a second call while the first runs shares its answer.
    QCoro::Task<std::optional<KioskProvisioning>> ensureProvisioning(const KioskApi &api) const;
    // Nothing to do on this host.
    QCoro::Task<> activate() const;

    bool isActive() const;

private:
    using Fetch = Latch<std::optional<KioskProvisioning>>;
    QPointer<SecureStorage> m_storage;
    std::shared_ptr<QHash<QString, std::shared_ptr<Fetch>>> m_fetches;
};
