#include "platform/local_auth/account_password.h"

#include <QFile>

#include <shadow.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

std::vector<char> entryBuffer()
{
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(static_cast<size_t>(size > 0 ? size : 16384));
}

} // namespace

AccountPassword classifyPasswordHash(const QByteArray &hash)
{
    if (hash.isEmpty())
        return AccountPassword::Empty;
    if (hash.startsWith('!') || hash.startsWith('*'))
        return AccountPassword::Locked;
    return AccountPassword::Usable;
}

AccountPassword systemAccountPassword(const QString &user, const QString &shadowFile)
{
    // Only the local file, as pam_unix reads it for local accounts: a
    // directory service may list "*" for accounts it checks by other means.
    // Readable by root (and the shadow group) only.
    FILE *file = fopen(QFile::encodeName(shadowFile).constData(), "re");
    if (!file)
        return AccountPassword::Unknown;
    const QByteArray name = user.toUtf8();
    std::vector<char> buffer = entryBuffer();
    AccountPassword password = AccountPassword::Unknown;
    spwd entry {};
    spwd *found = nullptr;
    while (fgetspent_r(file, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        if (name == entry.sp_namp) {
            password = classifyPasswordHash(QByteArray(entry.sp_pwdp));
            break;
        }
    }
    explicit_bzero(buffer.data(), buffer.size());
    fclose(file);
    return password;
}
