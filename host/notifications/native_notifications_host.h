#pragma once

#include "host/notifications/notification_rules.h"
#include "host/updater/bundle_information.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class FreedesktopNotifications;
class MethodChannel;
class UiEngine;
struct MethodCall;

// Everything the host does for the library's device alerts, on the channel
// "corvessen/native_notifications": the account whose notifications are
// shown, the registration status, and notifications shown on the desktop
// and opened by the user.
//
// Remote push has no service on Linux, so the status always reports it
// unavailable and registrations are refused with that reason; a notification
// that reaches the host some other way (receiveRemoteNotification) goes
// through the same account rules before it is shown.
class NativeNotificationsHost : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kChannelName = "corvessen/native_notifications";
    // The settings key the bound account is kept under between runs.
    static constexpr const char *kAccountKey = "corvessen.native_notifications.account.v1";

    // Programs that open the desktop's notification settings, tried in order.
    struct SettingsCommand
    {
        QString program;
        QStringList arguments;
    };
    static QList<SettingsCommand> defaultSettingsCommands();

    // Loads the stored account; one that fails the origin or identifier rule
    // is dropped from the settings.
    explicit NativeNotificationsHost(std::optional<QString> localDevelopmentOrigin
                                     = BundleInformation::localDevelopmentOrigin(),
                                     QObject *parent = nullptr);
    ~NativeNotificationsHost() override;

    // Opens the channel on `engine`, replacing any channel opened before.
    void attach(UiEngine &engine);

    // A notification arrived, with the user information of its payload (its
    // custom keys, and "aps" with the alert's "title" and "body"). Shown only
    // when it belongs to the account, bound or stored; the library hears of
    // it only while an account is bound.
    void receiveRemoteNotification(const QVariantMap &userInfo);

    bool isBound() const { return m_bound; }
    const std::optional<NotificationAccount> &account() const { return m_account; }

    void setSettingsCommands(QList<SettingsCommand> commands)
    {
        m_settingsCommands = std::move(commands);
    }

Q_SIGNALS:
    // The user opened one of the notifications; the host should come forward.
    void activationRequested();

private:
    static QCoro::Task<QVariant> handleCall(QPointer<NativeNotificationsHost> self,
                                            MethodCall call);
    static QCoro::Task<> present(QPointer<NativeNotificationsHost> self, QVariantMap payload,
                                 QString title, QString body);

    void setAccount(const QVariant &arguments);
    void clearAccount();
    QVariantMap status() const;
    QVariantMap failureStatus(const QString &reason) const;
    QVariantMap beginRegistration() const;
    bool openSettings() const;
    QVariant takeInitialNotification();
    void notificationActivated(uint id);
    void sendToLibrary(const QString &method, const QVariantMap &argument) const;
    void loadStoredAccount();

    std::unique_ptr<MethodChannel> m_channel;
    std::optional<NotificationAccount> m_account;
    bool m_bound = false;
    std::optional<QVariantMap> m_pendingOpen;
    std::optional<QString> m_localDevelopmentOrigin;
    QList<SettingsCommand> m_settingsCommands;
    FreedesktopNotifications *m_center = nullptr;
    // Notifications on the desktop, by the server's id, with their payloads.
    QHash<uint, QVariantMap> m_delivered;
};
