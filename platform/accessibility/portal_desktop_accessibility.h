#pragma once

#include "platform/accessibility/desktop_accessibility.h"
#include "platform/accessibility/desktop_accessibility_settings.h"

#include <qcoro/qcorotask.h>

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <chrono>

class QDBusMessage;

// The desktop's accessibility preferences from the XDG desktop portal's
// settings ("org.freedesktop.portal.Settings" on the session bus), which
// hands out GNOME's settings and the portal's own appearance keys alike.
// Every question goes out asynchronously: a portal that is slow to start, or
// hangs, never holds up the UI thread, and until it answers (or where none
// does) both preferences are off.
class PortalDesktopAccessibility : public DesktopAccessibility
{
    Q_OBJECT
public:
    static inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    // How long one question waits for the portal, which the bus may first
    // have to start.
    static constexpr std::chrono::seconds kReadTimeout {10};

    // Starts reading the settings and follows the portal's change signal.
    // `service` is the bus name of the portal to ask.
    explicit PortalDesktopAccessibility(QDBusConnection bus = QDBusConnection::sessionBus(),
                                        QString service = kPortalService,
                                        QObject *parent = nullptr);

    bool reducedMotion() const override { return m_settings.reducedMotion(); }
    bool highContrast() const override { return m_settings.highContrast(); }

    // Asks the portal for every setting once more; finishes when each has
    // been answered, refused or timed out. A change the portal signals while
    // a question is out wins over its answer.
    QCoro::Task<void> readSettings();

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage &message);

private:
    void apply(const DesktopSetting &setting, const QVariant &value);

    QDBusConnection m_bus;
    QString m_service;
    DesktopAccessibilitySettings m_settings;
    // Per setting ("namespace key"), how many changes the portal signalled.
    QHash<QString, quint64> m_changes;
};
