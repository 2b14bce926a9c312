#pragma once

#include <QByteArray>
#include <QString>

// Checks a user's password with PAM. Blocking (PAM modules may sleep after a
// failure), so run check() off the UI thread. Holds no state between calls
// and may be copied to another thread.
class PamPasswordChecker
{
public:
    enum class Verdict {
        Accepted,
        Rejected,
        // PAM could not run the service at all.
        Unavailable,
    };

    // `confDir` empty: the system's configuration (/etc/pam.d). Otherwise a
    // directory holding the service file, as pam_start_confdir reads it.
    explicit PamPasswordChecker(QString service = QStringLiteral("login"), QString confDir = {});

    // Whether PAM can start the service for `user`.
    bool canStart(const QString &user) const;
    // Wipes `password` before returning.
    Verdict check(const QString &user, QByteArray &password) const;

    // The signed-in OS user's login name, or empty when it cannot be found.
    static QString currentUserName();

private:
    QString m_service;
    QString m_confDir;
};
