#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AssetCache;
class CorvessenApi;
class OnlineOperatorStore;
class OutboundQueue;
class PinVault;
class ServerCapabilities;

enum class SyncStatus {
    unchanged,
    updated,
    offline,
    failed,
    needsEnrolment,
    deviceRevoked,
    superseded,
};

struct SyncResult
{
    SyncStatus status = SyncStatus::unchanged;
    // Set only with `updated`.
    std::optional<int> assetCount;
    std::optional<QString> message;
};

// Who may sign in by PIN on a kiosk screen: the sync refills them when
// given (this host's boot never is, since it binds no screen).
struct SyncKioskStores
{
    std::shared_ptr<PinVault> vault;
    // Used only with a vault.
    std::shared_ptr<OnlineOperatorStore> onlineOperators;
};

// Brings the offline cache up to date with the platform's sync snapshot: at
// most once in two minutes unless forced, with the entity tag of the last
// applied snapshot so that the platform may answer 304, and the number of
// queued uploads reported with every request. A snapshot is written in one
// transaction, and only while `current` holds (checked again inside it), so
// a reply that arrives after the account changed never lands. With a PIN
// vault it asks for the whole snapshot until the vault holds the cached
// one, writes its operators into the vault before the cache, keeps the
// online operators and reports the wrong PINs entered since.
class SyncService
{
public:
    SyncService(ServerCapabilities &capabilities, std::shared_ptr<CorvessenApi> api,
                std::shared_ptr<AssetCache> cache, std::shared_ptr<OutboundQueue> queue,
                std::function<bool()> current, SyncKioskStores kiosk = {});

    // Errors of the cache write reach the caller; every other failure is a
    // result.
    QCoro::Task<SyncResult> run(bool force, QDateTime now) const;

private:
    ServerCapabilities *m_capabilities;
    std::shared_ptr<CorvessenApi> m_api;
    std::shared_ptr<AssetCache> m_cache;
    std::shared_ptr<OutboundQueue> m_queue;
    std::function<bool()> m_current;
    SyncKioskStores m_kiosk;
};
