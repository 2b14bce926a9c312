/*
 * Lets the test executable act as a second process that reads a key from the keyring and reports
 * on one line of standard output. In locked-read mode it writes the key, locks the default
 * collection and only then reads, so the read meets a locked keyring.
 */
#include "tests/platform/keyring_probe.h"

#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/support/async.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <cstdio>
#include <cstring>

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

// Locks the default collection through the Secret Service API, as the
// desktop does when the screen locks or the keyring times out.
bool lockDefaultCollection()
{
    QDBusInterface service(kSecrets, QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusReply<QDBusObjectPath> collection
        = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    // An error reply, for example because no Secret Service is running, ends here, before value()
    // is used.
    if (!collection.isValid())
        return false;
    const QDBusMessage locked = service.call(
        QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath> {collection.value()}));
    return locked.type() == QDBusMessage::ReplyMessage;
}

void print(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    // Flushed at once because stdout is usually fully buffered when it goes to a pipe.
    std::fflush(stdout);
}

} // namespace

bool isKeyringProbe(int argc, char **argv)
{
    return argc >= 2 && std::strcmp(argv[1], "--keyring-probe") == 0;
}

int runKeyringProbe(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    // Has to exist before the D-Bus calls and the awaited tasks, which need its event loop.
    QCoreApplication app(argc, argv);
    const QString mode = QString::fromUtf8(argv[2]);
    const QString key = QString::fromUtf8(argv[3]);
    KeychainSecureStorage storage(nullptr, QStringLiteral("corvessen"), std::chrono::seconds(20));
    try {
        if (mode == u"locked-read") {
            awaitTask(storage.write(key, QStringLiteral("stored-before-locking")),
                      std::chrono::seconds(20));
            if (!lockDefaultCollection()) {
                print(QStringLiteral("cannot-lock"));
                return 1;
            }
        }
        const auto value = awaitTask(storage.read(key), std::chrono::seconds(30));
        print(value ? QStringLiteral("value:") + *value : QStringLiteral("none"));
    } catch (const SecureStorageException &error) {
        // A storage error still exits with 0, so the caller must read the line; 1 means the lock
        // failed and 2 a wrong argument count.
        print(QStringLiteral("error:") + error.message());
    }
    return 0;
}
