/*
 * Shows desktop notifications over D-Bus and reports what becomes of them. show() sends the
 * request and records the server's id in m_shown; the two slots compare incoming signals with that
 * set and pass on those that belong to this object. An id stays in the set until the server says
 * the notification is closed, also after close() was called.
 */
#include "host/notifications/freedesktop_notifications.h"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QPointer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a server runs when the notification itself is clicked.
const QString kDefaultAction = QStringLiteral("default");

QVariantMap notificationHints()
{
    // The urgency is a byte in the notification protocol, hence the uchar; a plain int would go
    // out as another D-Bus type.
    QVariantMap hints {
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)},
    };
    if (const QString entry = QGuiApplication::desktopFileName(); !entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    return hints;
}

QString shownApplicationName()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Corvessen") : name;
}

// An error reply, a reply without values and an id of the wrong type all give nullopt. The bus is
// taken by value, so the wait does not depend on the object that called.
QCoro::Task<std::optional<uint>> notify(QDBusConnection bus, QDBusMessage call)
{
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QVariant id = reply.arguments().constFirst();
    if (id.typeId() != QMetaType::UInt)
        co_return std::nullopt;
    co_return id.toUInt();
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // D-Bus connections name their slots by text, so the slots' names and parameter types must
    // match these strings; the compiler does not check them. Signals may also concern other
    // programs' notifications, which the slots filter out.
    m_bus.connect(kService, kNotificationsPath, kNotificationsInterface,
                  QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kNotificationsPath, kNotificationsInterface,
                  QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

QCoro::Task<std::optional<uint>> FreedesktopNotifications::show(QString summary, QString body)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kNotificationsPath, kNotificationsInterface, QStringLiteral("Notify"));
    // The order and types are fixed by Notify: 0u replaces no earlier notification, the empty text
    // names no icon, the actions are pairs of key and label, and -1 leaves the display time to the
    // server.
    call.setArguments({shownApplicationName(), 0u, QString(), summary, body,
                       QStringList {kDefaultAction, QStringLiteral("Open")}, notificationHints(),
                       -1});
    QPointer<FreedesktopNotifications> self(this);
    const std::optional<uint> id = co_await notify(m_bus, std::move(call));
    // If this object went away during the wait, the id is still returned but recorded nowhere.
    if (self && id)
        self->m_shown.insert(*id);
    co_return id;
}

void FreedesktopNotifications::close(uint id)
{
    // Ids that are unknown or already closed send nothing, so calling twice does no harm. The
    // entry is left for onNotificationClosed(), which means closed() is emitted for our own
    // withdrawals too.
    if (!m_shown.contains(id))
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kNotificationsPath, kNotificationsInterface, QStringLiteral("CloseNotification"));
    call.setArguments({id});
    m_bus.asyncCall(call);
}

void FreedesktopNotifications::onActionInvoked(uint id, const QString &actionKey)
{
    // The id stays in m_shown, since a click and the closing are separate signals.
    if (actionKey == kDefaultAction && m_shown.contains(id))
        Q_EMIT activated(id);
}

void FreedesktopNotifications::onNotificationClosed(uint id, uint)
{
    // remove() tells whether the id was ours, so closed() is emitted once per recorded id and a
    // repeated signal is ignored.
    if (m_shown.remove(id))
        Q_EMIT closed(id);
}
