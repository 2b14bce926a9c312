/*
 * Saves tiles and trims their folder in jobs on a single shared thread. write() queues a job that
 * creates the file, counts the success in the state shared with the writer and, when the count is
 * full, runs prune() in the same job.
 */
#include "app/map_engines/tiles/tile_cache_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

const QString kTileFiles = QStringLiteral("*.tile");

bool writeTileFile(const QString &path, const QByteArray &bytes)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // The microsecond time keeps names apart, and NewOnly refuses a name already taken. The ".tmp"
    // ending keeps a half-written file out of prune()'s "*.tile" filter.
    const QString part = path + u'.'
        + QString::number(std::chrono::duration_cast<std::chrono::microseconds>(now).count())
        + QStringLiteral(".tmp");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    // Closing flushes Qt's buffer, so the error is checked only afterwards: a full disk may show
    // up here first.
    file.close();
    // rename(2) replaces an older copy in one step; QFile::rename would not.
    if (written && file.error() == QFileDevice::NoError
        && std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData())
            == 0)
        return true;
    QFile::remove(part);
    return false;
}

} // namespace

TileCacheWriter::TileCacheWriter(QString folder)
    : m_state(std::make_shared<State>())
{
    m_state->folder = std::move(folder);
}

TileCacheWriter::~TileCacheWriter()
{
    // Queued jobs hold the state too, and each reads this flag before it writes.
    m_state->closed.store(true);
}

QThreadPool &TileCacheWriter::worker()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("tile-cache-writer"));
        return made;
    }();
    return *pool;
}

void TileCacheWriter::write(QString path, QByteArray bytes)
{
    worker().start([state = m_state, path = std::move(path), bytes = std::move(bytes)] {
        if (state->closed.load() || !writeTileFile(path, bytes))
            return;
        // One job at a time: no prune can be running while this one asks.
        if (state->writes.fetch_add(1) + 1 < kWritesPerPrune)
            return;
        // fetch_add() returns the old count: the 63rd success gives 62 + 1 and stops above, the
        // 64th gets here.
        state->writes.store(0);
        prune(state->folder);
    });
}

void TileCacheWriter::prune(const QString &folder)
{
    struct Entry
    {
        QString path;
        QDateTime modified;
        qint64 size = 0;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const QFileInfoList files
        = QDir(folder).entryInfoList({kTileFiles}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        entries.push_back({file.absoluteFilePath(), file.lastModified(), file.size()});
        total += file.size();
    }
    if (total <= kMaxCacheBytes)
        return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.modified < b.modified; });
    for (const Entry &entry : entries) {
        if (total <= kPruneTargetBytes)
            break;
        // Only a file really removed lowers the total, so the loop goes on to newer files when one
        // cannot be deleted.
        if (QFile::remove(entry.path))
            total -= entry.size;
    }
}
