#include "platform/accessibility/portal_desktop_accessibility.h"

#include "platform/platform_log.h"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>

#include <optional>
#include <vector>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
// Portals before version 2 of the interface (Debian 12's among them) lack
// ReadOne and answer only the older Read.
const QString kUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");

QString idOf(const DesktopSetting &setting)
{
    return setting.nameSpace + u' ' + setting.key;
}

// Read wraps the value in a second variant; ReadOne and the change signal
// in one.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QDBusPendingCall ask(const QDBusConnection &bus, const QString &service, const QString &method,
                     const DesktopSetting &setting)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, kPath, kInterface, method);
    call.setArguments({setting.nameSpace, setting.key});
    constexpr int timeout
        = std::chrono::milliseconds(PortalDesktopAccessibility::kReadTimeout).count();
    return bus.asyncCall(call, timeout);
}

// The portal's value of `setting`; an invalid value when it has no such
// setting, or none when no portal answered.
QCoro::Task<std::optional<QVariant>> readSetting(QDBusConnection bus, QString service,
                                                 DesktopSetting setting)
{
    const QDBusPendingCall readOne = ask(bus, service, QStringLiteral("ReadOne"), setting);
    QDBusMessage reply = co_await readOne;
    if (reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == kUnknownMethod) {
        const QDBusPendingCall read = ask(bus, service, QStringLiteral("Read"), setting);
        reply = co_await read;
    }
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        co_return unwrapped(reply.arguments().constFirst());
    // The portal's "org.freedesktop.portal.Error.NotFound": the desktop has
    // no such setting.
    if (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName().startsWith(QLatin1String("org.freedesktop.portal.")))
        co_return QVariant();
    co_return std::nullopt;
}

} // namespace

PortalDesktopAccessibility::PortalDesktopAccessibility(QDBusConnection bus, QString service,
                                                       QObject *parent)
    : DesktopAccessibility(parent)
    , m_bus(std::move(bus))
    , m_service(std::move(service))
{
    // Bound to the name's owner: no other client of the bus can pose as the
    // portal. The slot takes the whole message, as a typed one needs the
    // variant's type known by name before the bus has ever carried one.
    if (!m_bus.connect(m_service, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QDBusMessage))))
        debugPrint(lcPlatform(),
                   QStringLiteral("[CV-A11Y] cannot follow the desktop's settings: %1")
                       .arg(m_bus.lastError().message()));
    readSettings();
}

QCoro::Task<void> PortalDesktopAccessibility::readSettings()
{
    struct Question
    {
        DesktopSetting setting;
        quint64 changesBefore;
        QCoro::Task<std::optional<QVariant>> answer;
    };
    // Every question goes out before the first answer is awaited.
    std::vector<Question> questions;
    for (const DesktopSetting &setting : DesktopAccessibilitySettings::settings())
        questions.push_back(
            {setting, m_changes.value(idOf(setting)), readSetting(m_bus, m_service, setting)});

    QPointer<PortalDesktopAccessibility> self(this);
    for (Question &question : questions) {
        const std::optional<QVariant> value = co_await question.answer;
        if (!self || !value)
            continue;
        if (self->m_changes.value(idOf(question.setting)) != question.changesBefore)
            continue;
        self->apply(question.setting, *value);
    }
}

void PortalDesktopAccessibility::onSettingChanged(const QDBusMessage &message)
{
    if (message.signature() != u"ssv")
        return;
    const QVariantList arguments = message.arguments();
    const DesktopSetting setting {arguments.at(0).toString(), arguments.at(1).toString()};
    if (!DesktopAccessibilitySettings::settings().contains(setting))
        return;
    ++m_changes[idOf(setting)];
    apply(setting, unwrapped(arguments.at(2)));
}

void PortalDesktopAccessibility::apply(const DesktopSetting &setting, const QVariant &value)
{
    const bool reducedMotionBefore = reducedMotion();
    const bool highContrastBefore = highContrast();
    m_settings.set(setting, value);
    if (reducedMotion() != reducedMotionBefore) {
        debugPrint(lcPlatform(),
                   QStringLiteral("[CV-A11Y] reduced motion %1")
                       .arg(reducedMotion() ? QStringLiteral("on") : QStringLiteral("off")));
        Q_EMIT reducedMotionChanged(reducedMotion());
    }
    if (highContrast() != highContrastBefore) {
        debugPrint(lcPlatform(),
                   QStringLiteral("[CV-A11Y] high contrast %1")
                       .arg(highContrast() ? QStringLiteral("on") : QStringLiteral("off")));
        Q_EMIT highContrastChanged(highContrast());
    }
}
