#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Puts fetched tiles into the cache folder and keeps the folder under its
// limit, one job after another on the cache's own thread (worker()): the
// disk may take milliseconds per file, and a map panning over uncached
// tiles must not wait for it. Every writer shares that thread, so no two
// jobs touch the folder at once.
//
// Each tile goes to a temporary file beside its own and takes its name in
// one rename, so a reader sees the old copy or the whole new one; a copy
// that a crash cut short is refused by the reader, so nothing is flushed.
class TileCacheWriter
{
public:
    static constexpr qint64 kMaxCacheBytes = 64LL * 1024 * 1024;
    // A prune cuts the folder to 80 % of the limit, so that it does not run
    // again after every write.
    static constexpr qint64 kPruneTargetBytes = 53687091;
    static constexpr int kWritesPerPrune = 64;

    explicit TileCacheWriter(QString folder);
    // Drops the writes not yet begun; the job under way (a prune of a full
    // folder may take a while) finishes on its own, unwaited: a closing map
    // screen never waits for the disk.
    ~TileCacheWriter();
    TileCacheWriter(const TileCacheWriter &) = delete;
    TileCacheWriter &operator=(const TileCacheWriter &) = delete;

    // Queues `bytes` for the tile file at `path`; a failure is dropped (the
    // tile was shown) and does not count. Every kWritesPerPrune-th write
    // that succeeds is followed by a prune.
    void write(QString path, QByteArray bytes);
    // Successful writes since the last prune began.
    int writesSinceLastPrune() const { return m_state->writes.load(); }

    // Cuts the folder's ".tile" files to kPruneTargetBytes, oldest first,
    // when together they exceed kMaxCacheBytes. Other files are left alone;
    // a file that cannot be deleted keeps its size in the total.
    static void prune(const QString &folder);

    // The one thread of every writer's jobs, alive until the process ends.
    static QThreadPool &worker();

private:
    struct State
    {
        QString folder;
        std::atomic<int> writes {0};
        std::atomic<bool> closed {false};
    };

    std::shared_ptr<State> m_state;
};
