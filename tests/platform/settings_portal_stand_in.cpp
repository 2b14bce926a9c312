#include "tests/platform/settings_portal_stand_in.h"

#include <QDBusError>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");

QString connectionName()
{
    static int serial = 0;
    return QStringLiteral("settings-portal-stand-in-%1").arg(++serial);
}

QString idOf(const QString &nameSpace, const QString &key)
{
    return nameSpace + u' ' + key;
}

} // namespace

SettingsPortalStandIn::SettingsPortalStandIn(Options options)
    : m_options(std::move(options))
    , m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()))
{
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(
            kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_connection.registerService(m_options.service);
}

SettingsPortalStandIn::~SettingsPortalStandIn()
{
    if (m_registered)
        m_connection.unregisterService(m_options.service);
    m_connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(m_connection.name());
}

void SettingsPortalStandIn::preset(const QString &nameSpace, const QString &key,
                                   const QVariant &value)
{
    m_values.insert(idOf(nameSpace, key), value);
}

void SettingsPortalStandIn::change(const QString &nameSpace, const QString &key,
                                   const QVariant &value)
{
    preset(nameSpace, key, value);
    Q_EMIT SettingChanged(nameSpace, key, QDBusVariant(value));
}

void SettingsPortalStandIn::release()
{
    m_options.holdAnswers = false;
    for (const QDBusMessage &reply : std::as_const(m_held))
        m_connection.send(reply);
    m_held.clear();
}

QDBusVariant SettingsPortalStandIn::ReadOne(const QString &nameSpace, const QString &key)
{
    if (!m_options.hasReadOne) {
        sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method ReadOne"));
        return {};
    }
    return answer(nameSpace, key, 1);
}

QDBusVariant SettingsPortalStandIn::Read(const QString &nameSpace, const QString &key)
{
    return answer(nameSpace, key, 2);
}

QDBusVariant SettingsPortalStandIn::answer(const QString &nameSpace, const QString &key,
                                           int wrapping)
{
    const auto found = m_values.constFind(idOf(nameSpace, key));
    if (found == m_values.cend()) {
        sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                       QStringLiteral("Requested setting not found"));
        return {};
    }
    QVariant value = *found;
    for (int level = 1; level < wrapping; ++level)
        value = QVariant::fromValue(QDBusVariant(value));
    if (!m_options.holdAnswers)
        return QDBusVariant(value);
    setDelayedReply(true);
    m_held.append(message().createReply(QVariant::fromValue(QDBusVariant(value))));
    return {};
}
