/*
 * Keeps operators and wrong-PIN attempts together in one keychain item that is read and written
 * whole. Every public operation copies the storage pointer, waits for its turn, reads, and writes
 * back if it has something to change. The turn is a local of the coroutine, so it is held across
 * the read and the write and let go on return or exception. The private read and write helpers
 * take no turn and rely on their caller holding one.
 */
#include "app/kiosk/pin/pin_vault.h"

#include "app/storage/serial_file_chain.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"

namespace {

const QString kVaultKey = QStringLiteral("corvessen.pin_vault");

SecureStorage *engineSecureStorage()
{
    UiEngine *engine = UiEngine::instance();
    // Without an engine the vault is still built with a null storage, and its operations throw
    // when they come to read.
    return engine ? engine->plugin<SecureStorage>() : nullptr;
}

// The one chain of turns of every vault of the process: the stores' turn
// chain, keyed by the keychain item's name, which no file path takes.
QCoro::Task<std::unique_ptr<SerialFileChain::Turn>> vaultTurn()
{
    return SerialFileChain::turn(kVaultKey);
}

} // namespace

PinVault::PinVault()
    : PinVault(engineSecureStorage())
{ }

PinVault::PinVault(SecureStorage *storage)
    : m_storage(storage)
{ }

QCoro::Task<PinVaultContents> PinVault::read()
{
    // Copied before the first suspension, because the vault may be destroyed while this waits. The
    // other operations do the same.
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    co_return co_await readNow(storage);
}

QCoro::Task<bool> PinVault::replaceEntries(QList<PinEntry> entries,
                                           std::function<bool()> stillCurrent,
                                           std::optional<QString> serverTime)
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    // Asked after the wait, since the sync may have been overtaken meanwhile. An empty function
    // counts as a no.
    if (!stillCurrent || !stillCurrent())
        co_return false;
    PinVaultContents contents = co_await readNow(storage);
    contents.snapshot = serverTime;
    contents.entries = entries;
    contents.attempts.wiped = false;
    co_await writeNow(storage, contents);
    co_return true;
}

QCoro::Task<bool> PinVault::filledFrom(std::optional<QString> serverTime)
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    // Without this, a missing time would equal the missing snapshot of a cleared vault and give
    // true.
    if (!serverTime)
        co_return false;
    const PinVaultContents contents = co_await readNow(storage);
    co_return contents.snapshot == serverTime;
}

QCoro::Task<> PinVault::markReported(qint64 count)
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    PinVaultContents contents = co_await readNow(storage);
    // Subtracts instead of zeroing, so wrong PINs entered during the report stay due: 5 unreported
    // less 3 taken leaves 2. A larger count stops at 0.
    contents.attempts.unreported = std::max<qint64>(contents.attempts.unreported - count, 0);
    co_await writeNow(storage, contents);
}

QCoro::Task<PinAttempts> PinVault::recordFailure(QDateTime now,
                                                 std::chrono::milliseconds clockShift)
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    PinVaultContents contents = co_await readNow(storage);
    // The stored dates are moved first, so that old and new failures are measured on the same
    // clock.
    const PinAttempts attempts = contents.attempts.settledAt(now, clockShift).failed(now);
    // True only for the failure that turns the flag on; replaceEntries() turns it off again.
    if (attempts.wiped && !contents.attempts.wiped) {
        contents.snapshot.reset();
        contents.entries.clear();
    }
    contents.attempts = attempts;
    co_await writeNow(storage, contents);
    co_return attempts;
}

QCoro::Task<> PinVault::recordSuccess()
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    PinVaultContents contents = co_await readNow(storage);
    contents.attempts = contents.attempts.succeeded();
    co_await writeNow(storage, contents);
}

QCoro::Task<PinVaultContents> PinVault::settle(QDateTime now, std::chrono::milliseconds clockShift)
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    PinVaultContents contents = co_await readNow(storage);
    const PinAttempts settled = contents.attempts.settledAt(now, clockShift);
    // Equal attempts save the keychain write, so an ordinary check costs one read.
    if (settled == contents.attempts)
        co_return contents;
    contents.attempts = settled;
    co_await writeNow(storage, contents);
    co_return contents;
}

QCoro::Task<> PinVault::clear()
{
    QPointer<SecureStorage> storage = m_storage;
    const auto turn = co_await vaultTurn();
    PinVaultContents contents = co_await readNow(storage);
    // Nothing to forget, so the item is left unwritten.
    if (!contents.snapshot && contents.entries.isEmpty())
        co_return;
    contents.snapshot.reset();
    contents.entries.clear();
    co_await writeNow(storage, contents);
}

QCoro::Task<PinVaultContents> PinVault::readNow(QPointer<SecureStorage> storage)
{
    // Tested here rather than before the turn, as the storage may be destroyed during the wait;
    // the QPointer is null then.
    if (!storage)
        throw SecureStorageException(QStringLiteral("No keychain service is available."));
    // A failed read throws past this point, so it is never mistaken for a read that found no
    // value.
    const std::optional<QString> text = co_await storage->read(kVaultKey);
    co_return PinVaultContents::fromText(text.value_or(QString()));
}

QCoro::Task<> PinVault::writeNow(QPointer<SecureStorage> storage, PinVaultContents contents)
{
    if (!storage)
        throw SecureStorageException(QStringLiteral("No keychain service is available."));
    co_await storage->write(kVaultKey, contents.toText());
}
