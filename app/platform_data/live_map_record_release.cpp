#include "app/platform_data/live_map_record_release.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Set once the thread has gone with the program's statics: records let go
// of after that go at once.
constinit std::atomic<bool> g_released {false};

// One thread for the whole program, started by the first batch: batches
// come a few times a second, each of a few thousand records.
class ReleaseThread
{
public:
    ReleaseThread()
        : m_thread([this](std::stop_token stop) { run(stop); })
    { }
    ReleaseThread(const ReleaseThread &) = delete;
    ReleaseThread &operator=(const ReleaseThread &) = delete;
    ~ReleaseThread()
    {
        g_released = true;
        {
            // Under the lock, so that the thread cannot miss it between its
            // look at the queue and its wait.
            const std::lock_guard lock(m_mutex);
            m_thread.request_stop();
        }
        m_wake.notify_one();
    }

    void add(std::vector<LiveMapAsset> records)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(records));
        }
        m_wake.notify_one();
    }

private:
    void run(const std::stop_token &stop)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_batches.empty() || stop.stop_requested(); });
            // What is still queued at the end goes too, before the program's
            // last objects do.
            if (m_batches.empty())
                return;
            std::vector<LiveMapAsset> batch = std::move(m_batches.front());
            m_batches.pop_front();
            lock.unlock();
            batch.clear();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<LiveMapAsset>> m_batches;
    // Last: it runs over the members above and is joined before they go.
    std::jthread m_thread;
};

} // namespace

void LiveMapRecordRelease::later(std::vector<LiveMapAsset> records)
{
    if (records.empty() || g_released)
        return;
    static ReleaseThread thread;
    thread.add(std::move(records));
}
