/*
 * Keeps one recovery file per account in a folder of the support directory, and saves, loads or
 * sets it aside. Each operation works out the path first, then waits for its turn on that path
 * before it touches the file, so operations on one account's file do not interleave. Text and
 * checks come from WorkspaceSessionDocument; this code adds the disk handling and the copy of the
 * previous file. The account and snapshot are taken by value because the coroutines still use them
 * after suspending.
 */
#include "app/workspace/recovery/workspace_session_store.h"

#include "app/storage/account_store_exception.h"
#include "app/storage/serial_file_chain.h"
#include "app/workspace/workspace_exception.h"
#include "toolkit/foundation/private_files.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kFolder = QStringLiteral("workspaces");
const QString kNotKept = QStringLiteral("Could not keep the previous workspace recovery file.");

QByteArray readCapped(const QString &path)
{
    QFile file(path);
    // Sized before opening, so a file over the cap is refused without reading it.
    if (file.size() > WorkspaceSessionDocument::maxBytes)
        throw WorkspaceFormatException(QStringLiteral("Workspace is too large."));
    if (!file.open(QIODevice::ReadOnly))
        throw AccountStoreException(QStringLiteral("Could not read the workspace recovery file."));
    // One byte more than the cap shows a file that grew since it was sized.
    const QByteArray bytes = file.read(WorkspaceSessionDocument::maxBytes + 1);
    // A failed read can look like a short or empty file, so the error state is tested before the
    // bytes are used.
    if (file.error() != QFileDevice::NoError)
        throw AccountStoreException(QStringLiteral("Could not read the workspace recovery file."));
    if (bytes.size() > WorkspaceSessionDocument::maxBytes)
        throw WorkspaceFormatException(QStringLiteral("Workspace is too large."));
    return bytes;
}

} // namespace

WorkspaceSessionStore::WorkspaceSessionStore(SupportDirectoryProvider directory,
                                             NativeRequestCheck nativeKinds, HardLink hardLink)
    : m_directory(std::move(directory))
    , m_nativeKinds(std::move(nativeKinds))
    , m_hardLink(std::move(hardLink))
{ }

bool WorkspaceSessionStore::systemHardLink(const QString &existing, const QString &alias)
{
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(alias).constData())
        == 0;
}

void WorkspaceSessionStore::keepAsPrevious(const QString &path) const
{
    if (!QFile::exists(path))
        return;
    const QString previous = path + QStringLiteral(".previous");
    // A second name for the old file: the rename that installs the new one
    // leaves it in place, unchanged and as private as it was.
    std::remove(QFile::encodeName(previous).constData());
    // link(2) fails when the new name already exists, which is why the older copy is removed
    // first.
    if (m_hardLink(path, previous))
        return;
    // Without hard links a private copy keeps it as well. When that fails
    // too, the save stops and the old file stays in place.
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly))
        throw AccountStoreException(kNotKept);
    const QByteArray bytes = old.readAll();
    if (old.error() != QFileDevice::NoError || !writePrivateFile(previous, bytes))
        throw AccountStoreException(kNotKept);
}

QCoro::Task<QString> WorkspaceSessionStore::path(AccountScope account)
{
    // The provider is asked until it has answered once; later calls reuse that directory. If it
    // throws, nothing is stored and the next call asks again.
    if (!m_supportDirectory) {
        SupportDirectoryProvider directory = m_directory;
        QString found = co_await directory();
        m_supportDirectory = found;
    }
    QString located
        = QDir(*m_supportDirectory)
              .filePath(kFolder + QLatin1Char('/') + account.fileStem() + QStringLiteral(".json"));
    co_return located;
}

QCoro::Task<> WorkspaceSessionStore::save(AccountScope account, WorkspaceSessionSnapshot snapshot,
                                          SaveOptions options)
{
    // Encoding comes before any file work: an invalid or oversized snapshot throws here, with the
    // existing file and its previous copy untouched.
    const QByteArray text = WorkspaceSessionDocument::encode(account, snapshot, m_nativeKinds);
    const QString file = co_await path(account);
    // The turn is held in a local until the coroutine ends, covering both the copy and the write.
    // Dropping it earlier would let another operation in between them.
    const auto turn = co_await SerialFileChain::turn(file);
    // Must run before the write, which puts the new text under this name.
    if (options.keepPrevious)
        keepAsPrevious(file);
    if (!writePrivateFile(file, text))
        throw AccountStoreException(QStringLiteral("Could not write the workspace recovery file."));
}

QCoro::Task<WorkspaceSessionSnapshot> WorkspaceSessionStore::load(AccountScope account)
{
    const QString file = co_await path(account);
    const auto turn = co_await SerialFileChain::turn(file);
    // Tested within the turn, so a save queued earlier has finished. No file means an empty
    // snapshot, not an error.
    if (!QFile::exists(file))
        co_return WorkspaceSessionSnapshot();
    // A file that cannot be decoded throws and stays where it is; moving it away is left to
    // setAside().
    WorkspaceSessionSnapshot snapshot
        = WorkspaceSessionDocument::decode(readCapped(file), account, m_nativeKinds);
    co_return snapshot;
}

QCoro::Task<bool> WorkspaceSessionStore::setAside(AccountScope account)
{
    // After a successful rename the next load finds no file and answers an empty snapshot. The
    // result is also false when there was no file to move.
    const QString file = co_await path(account);
    const auto turn = co_await SerialFileChain::turn(file);
    const QString aside = file + QStringLiteral(".corrupt");
    // rename(2) replaces an older copy in one step.
    co_return std::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData())
        == 0;
}
