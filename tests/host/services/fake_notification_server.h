#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A stand-in for the desktop's notification server: it owns
// "org.freedesktop.Notifications" on the session bus through a connection of
// its own, records what it is asked, and lets a test play the user.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;

    bool isRegistered() const { return m_registered; }
    const QList<Shown> &shown() const { return m_shown; }
    const QList<uint> &closeRequests() const { return m_closeRequests; }

    // The user clicks the notification: its default action runs, and the
    // server then takes it away, as servers do.
    void click(uint id);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    bool m_registered = false;
    uint m_nextId = 1;
    QList<Shown> m_shown;
    QList<uint> m_closeRequests;
};
