#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

// A stand-in for the desktop's settings portal: it owns a bus name on the
// session bus through a connection of its own and answers
// "org.freedesktop.portal.Settings" from the values a test gives it.
class SettingsPortalStandIn : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    struct Options
    {
        QString service = QStringLiteral("org.freedesktop.portal.Desktop");
        // Version 1 of the interface knows Read alone, whose answer wraps
        // the value in a second variant.
        bool hasReadOne = true;
        // Answers wait for release(), each with the value it had when asked.
        bool holdAnswers = false;
    };

    explicit SettingsPortalStandIn(Options options);
    ~SettingsPortalStandIn() override;

    bool isRegistered() const { return m_registered; }
    int questionsHeld() const { return int(m_held.size()); }

    // A setting the portal has from the start, announcing nothing.
    void preset(const QString &nameSpace, const QString &key, const QVariant &value);
    // The user changes a setting: the portal announces it.
    void change(const QString &nameSpace, const QString &key, const QVariant &value);
    // Sends the held answers and answers at once from now on.
    void release();

public Q_SLOTS:
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key);
    QDBusVariant Read(const QString &nameSpace, const QString &key);

Q_SIGNALS:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);

private:
    // Answers with the value, wrapped `wrapping` times, or the portal's
    // "not found" error.
    QDBusVariant answer(const QString &nameSpace, const QString &key, int wrapping);

    Options m_options;
    QDBusConnection m_connection;
    bool m_registered = false;
    QHash<QString, QVariant> m_values;
    QList<QDBusMessage> m_held;
};
