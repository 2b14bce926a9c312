#pragma once

#include "platform/local_auth/account_password.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Checks a user's password with PAM. Blocking (PAM modules may sleep after a
// failure), so run check() off the UI thread. Holds no state between calls
// and may be copied to another thread.
class PamPasswordChecker
{
public:
    enum class Verdict {
        Accepted,
        // A wrong password: another try may succeed.
        Rejected,
        // No password can ever be checked for this account here: the service
        // does not start or cannot authenticate the user (unknown to it, its
        // credentials out of reach, a module missing), or the account has no
        // usable password (none, locked).
        Unavailable,
    };
    using AccountLookup = std::function<AccountPassword(const QString &user)>;

    // `confDir` empty: the system's configuration (/etc/pam.d). Otherwise a
    // directory holding the service file, as pam_start_confdir reads it.
    // `accounts` tells which accounts have no usable password before PAM is
    // asked (by default from the local shadow file).
    explicit PamPasswordChecker(
        QString service = QStringLiteral("login"), QString confDir = {},
        AccountLookup accounts = [](const QString &user) { return systemAccountPassword(user); });

    // Whether a password of `user` can be checked at all, as far as can be
    // told without one: the service starts and the account is not known to
    // lack a usable password.
    bool canCheck(const QString &user) const;
    // Wipes `password` before returning.
    Verdict check(const QString &user, QByteArray &password) const;

    // The signed-in OS user's login name, or empty when it cannot be found.
    static QString currentUserName();

private:
    QString m_service;
    QString m_confDir;
    AccountLookup m_accounts;
};
