/*
 * Answers notification calls by recording them and handing out ids counted from 1, and turns close
 * requests and simulated clicks into the signals a client listens for.
 */
#include "tests/host/services/fake_notification_server.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Reasons of NotificationClosed.
constexpr uint kDismissedByUser = 2;
constexpr uint kClosedByCall = 3;

QString connectionName()
{
    // connectToBus() returns the existing connection for a name already in use, so the serial
    // keeps servers apart.
    static int serial = 0;
    return QStringLiteral("fake-notification-server-%1").arg(++serial);
}

} // namespace

FakeNotificationServer::FakeNotificationServer()
    : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()))
{
    // The object is exported before the name is claimed, so early callers find it. The name cannot
    // be claimed while another server owns it, which leaves isRegistered() false.
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(
            kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_connection.registerService(kService);
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (m_registered)
        m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_connection.name());
}

uint FakeNotificationServer::Notify(const QString &appName, uint, const QString &,
                                    const QString &summary, const QString &body,
                                    const QStringList &actions, const QVariantMap &hints, int)
{
    // The replaced id is ignored, so an update is recorded as a new entry.
    const uint id = m_nextId++;
    m_shown.append({id, appName, summary, body, actions, hints});
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    m_closeRequests.append(id);
    Q_EMIT NotificationClosed(id, kClosedByCall);
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound")};
}

void FakeNotificationServer::click(uint id)
{
    Q_EMIT ActionInvoked(id, QStringLiteral("default"));
    Q_EMIT NotificationClosed(id, kDismissedByUser);
}
