#pragma once

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The desktop's notification server, over D-Bus "org.freedesktop.Notifications"
// on the session bus. It reports only the notifications it showed itself.
class FreedesktopNotifications : public QObject
{
    Q_OBJECT
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                      QObject *parent = nullptr);

    // Shows a notification with a banner and the desktop's message sound, and
    // a default action that opens it; the server's id, or none when no server
    // answered.
    QCoro::Task<std::optional<uint>> show(QString summary, QString body);
    // Withdraws a notification shown earlier.
    void close(uint id);

Q_SIGNALS:
    // The user opened a notification this object showed.
    void activated(uint id);
    // A notification this object showed has gone, for any reason.
    void closed(uint id);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QSet<uint> m_shown;
};
