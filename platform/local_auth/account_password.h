#pragma once

#include <QByteArray>
#include <QString>

// What the system's password database holds for an account, as far as this
// process may read it. An account without a usable password cannot prove
// anything with a password prompt, however often the user tries.
enum class AccountPassword {
    // A hash that a password can match.
    Usable,
    // No password at all; PAM refuses an empty one from us.
    Empty,
    // Locked ("!" or "*" first): no password ever matches. Root in most
    // containers, and accounts that sign in by other means.
    Locked,
    // Not readable by this process or kept elsewhere (a directory service):
    // only PAM can tell.
    Unknown,
};

// The state a stored password field (shadow or passwd) stands for.
AccountPassword classifyPasswordHash(const QByteArray &hash);

// The state of `user`'s password in the local shadow file; Unknown when the
// file cannot be read or does not list the user.
AccountPassword systemAccountPassword(const QString &user,
                                      const QString &shadowFile = QStringLiteral("/etc/shadow"));
