#pragma once

#include "app/native_hub/device_alert_enrollment.h"
#include "app/native_hub/native_hub_api.h"
#include "app/native_hub/native_hub_records.h"
#include "app/storage/account_scope.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/notifier.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class MethodChannel;
struct MethodCall;

// Device alerts for the signed-in account: the application's side of the
// host channel "corvessen/native_notifications". It tells the host which
// platform account is signed in, so that the host shows and hands back only
// that account's notifications; turns a notification the user opened into a
// target, once (opened again within a second, it is the same opening);
// reports notifications that came in; and keeps the enrolment of this device
// that the account screens show.
//
// Work started for one binding is dropped once another account or hub
// client is bound, the account is cleared or the object goes. A host that
// does not answer the channel leaves device alerts off; it is never an
// error.
class NativeDeviceAlerts : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static const QString kChannelName;
    // How long an opened notification counts as the same opening, and how
    // many openings are remembered.
    static constexpr std::chrono::seconds kOpenedWindow {1};
    static constexpr qsizetype kOpenedMemory = 64;

    explicit NativeDeviceAlerts(UiEngine *engine = UiEngine::instance(),
                                Clock clock = std::chrono::steady_clock::now,
                                QObject *parent = nullptr);
    // Gives the channel back; work still running ends without effect.
    ~NativeDeviceAlerts() override;

    // Binds a verified account and its hub client: the host is told, a
    // notification that opened the app before is taken, and the enrolment
    // read. Fails with LiveMapStateException "Notification account does
    // not match its verified API." for a client of another user or origin.
    // Binding the same account with the same client again does nothing.
    QCoro::Task<> bindAccount(AccountScope account, NativeHubApi hub);
    // Forgets the account, here and in the host.
    void clearAccount();
    // Reads the host's status into `enrollment`; callers that overlap share
    // one read.
    QCoro::Task<> refreshEnrollment();
    // The message a request for a test push gets: why none can be sent for
    // this device now.
    QCoro::Task<QString> testPush();

    ValueNotifier<std::optional<DeviceAlertEnrollment>> &enrollment() { return m_enrollment; }
    ValueNotifier<bool> &busy() { return m_busy; }

Q_SIGNALS:
    // The user opened a notification of the bound account.
    void opened(const NativeNotificationTarget &target);
    // A notification of the bound account came in: counts change.
    void inboxChanged(const NativeNotificationTarget &target);

private:
    void handle(const MethodCall &call);
    bool current(int generation) const;
    bool matches(const std::optional<NativeNotificationTarget> &target) const;
    void acceptOpened(const QVariant &payload);
    QCoro::Task<> bindHost(AccountScope account, int generation);
    QCoro::Task<> readEnrollment(int generation);
    void syncStatus(const QVariant &status);

    std::unique_ptr<MethodChannel> m_channel;
    Clock m_clock;
    int m_generation = 0;
    std::optional<AccountScope> m_account;
    std::optional<NativeHubApi> m_hub;
    // Openings accepted lately, oldest first, by delivery key.
    QList<std::pair<QString, std::chrono::steady_clock::time_point>> m_opened;
    std::shared_ptr<Latch<>> m_refresh;
    ValueNotifier<std::optional<DeviceAlertEnrollment>> m_enrollment;
    ValueNotifier<bool> m_busy {false};
};
