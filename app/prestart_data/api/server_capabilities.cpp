#include "app/prestart_data/api/server_capabilities.h"

#include "app/prestart_data/api/sync_snapshot.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"

namespace {

const QString kNativeLiveKey = QStringLiteral("corvessen.server.native_live_prestarts");

QCoro::Task<std::optional<qint64>> readValue(QPointer<SecureStorage> storage)
{
    if (!storage)
        co_return std::nullopt;
    try {
        const std::optional<QString> text = co_await storage->read(kNativeLiveKey);
        bool ok = false;
        const qint64 value = text ? text->toLongLong(&ok) : 0;
        co_return ok ? value : 0;
    } catch (const SecureStorageException &) {
        co_return std::nullopt;
    }
}

} // namespace

ServerCapabilities::ServerCapabilities(SecureStorage *storage)
    : m_storage(storage)
{ }

ServerCapabilities &ServerCapabilities::current()
{
    static ServerCapabilities capabilities(
        UiEngine::instance() ? UiEngine::instance()->plugin<SecureStorage>() : nullptr);
    return capabilities;
}

QCoro::Task<bool> ServerCapabilities::nativeLivePrestarts()
{
    if (!m_nativeLivePrestarts) {
        const qint64 stored = (co_await readValue(m_storage)).value_or(0);
        // A sync recorded while the keychain answered holds the newer value.
        if (!m_nativeLivePrestarts)
            m_nativeLivePrestarts = stored;
    }
    co_return *m_nativeLivePrestarts == 1;
}

QCoro::Task<> ServerCapabilities::record(const SyncSnapshot &snapshot)
{
    const qint64 value = snapshot.nativeLivePrestarts;
    m_nativeLivePrestarts = value;
    if (!m_storage)
        co_return;
    co_await m_storage->write(kNativeLiveKey, QString::number(value));
}
