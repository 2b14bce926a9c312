#include "app/platform_data/map_keep_awake.h"

#include "app/platform_data/live_map_log.h"
#include "toolkit/engine/method_channel.h"

#include <QPointer>
#include <QTimer>

#include <exception>

const QString MapKeepAwake::kChannelName = QStringLiteral("corvessen/map_files");
const QString MapKeepAwake::kMethod = QStringLiteral("setKeepAwake");

namespace {

MapKeepAwake::HostState stateFor(bool awake)
{
    return awake ? MapKeepAwake::HostState::Awake : MapKeepAwake::HostState::NotAwake;
}

// The outcome of one host call: its failure comes back as a value, so that
// the caller can decide after looking at the claims again.
struct HostCall
{
    std::exception_ptr error;
};

QCoro::Task<HostCall> callHost(bool awake)
{
    const MethodChannel channel(MapKeepAwake::kChannelName);
    const QString method = MapKeepAwake::kMethod;
    const QVariant argument(awake);
    HostCall outcome;
    try {
        co_await channel.invokeMethod(method, argument);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

bool isMissingMethod(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MissingPluginException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Nobody waits for the release of a destroyed owner: its failure is only
// logged.
QCoro::Task<> releaseDestroyed(QPointer<MapKeepAwake> keepAwake, const QObject *owner)
{
    if (!keepAwake)
        co_return;
    try {
        co_await keepAwake->release(owner);
    } catch (const std::exception &error) {
        qCWarning(lcLiveMap) << "[CV-MAP] keep-awake release failed:" << error.what();
    }
}

} // namespace

MapKeepAwake &MapKeepAwake::instance()
{
    static auto *keepAwake = new MapKeepAwake;
    return *keepAwake;
}

MapKeepAwake::MapKeepAwake(QObject *parent)
    : QObject(parent)
{ }

// A synchronisation queued for the next turn dies with this object: its
// waiters end as with a host that lacks the method, instead of waiting for
// ever.
MapKeepAwake::~MapKeepAwake()
{
    if (m_pending)
        m_pending->fail(std::make_exception_ptr(MissingPluginException(kChannelName, kMethod)));
}

QCoro::Task<> MapKeepAwake::setClaim(QObject *owner, bool claimed)
{
    if (claimed)
        watch(owner);
    else
        unwatch(owner);
    return change(owner, claimed, Change::Claim);
}

QCoro::Task<> MapKeepAwake::release(const QObject *owner)
{
    unwatch(owner);
    return change(owner, false, Change::Release);
}

void MapKeepAwake::watch(QObject *owner)
{
    if (m_watches.contains(owner))
        return;
    m_watches.insert(owner, connect(owner, &QObject::destroyed, this, [this, owner] {
                         releaseDestroyed(QPointer<MapKeepAwake>(this), owner);
                     }));
}

void MapKeepAwake::unwatch(const QObject *owner)
{
    if (const auto found = m_watches.find(owner); found != m_watches.end()) {
        disconnect(*found);
        m_watches.erase(found);
    }
}

QCoro::Task<> MapKeepAwake::change(const QObject *owner, bool claimed, Change kind)
{
    QPointer<MapKeepAwake> self(this);
    const bool wasApplied = m_applied.contains(owner);
    const auto token = std::make_shared<int>();
    m_changeTokens.insert(owner, token);
    if (claimed)
        m_desired.insert(owner);
    else
        m_desired.remove(owner);
    if (kind == Change::Release)
        m_applied.remove(owner);

    std::exception_ptr failure;
    try {
        co_await synchronize();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_changeTokens.value(owner) == token) {
        if (!failure && claimed)
            m_applied.insert(owner);
        else if (!failure)
            m_applied.remove(owner);
        else if (kind == Change::Claim && wasApplied)
            m_desired.insert(owner);
        else if (kind == Change::Claim)
            m_desired.remove(owner);
        m_changeTokens.remove(owner);
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> MapKeepAwake::synchronize()
{
    if (!m_pending) {
        if (m_hostState == stateFor(wantsAwake()))
            co_return;
        auto done = Latch<>::create();
        m_pending = done;
        // After the current synchronous work, so that every change made
        // until then goes out in the same call.
        QTimer::singleShot(0, this, [this, done] { runSynchronization(done); });
    }
    const std::shared_ptr<Latch<>> pending = m_pending;
    co_await Latch<>::wait(pending);
}

QCoro::Task<> MapKeepAwake::runSynchronization(std::shared_ptr<Latch<>> done)
{
    QPointer<MapKeepAwake> self(this);
    std::exception_ptr failure;
    while (self) {
        const bool target = wantsAwake();
        if (m_hostState == stateFor(target))
            break;
        std::exception_ptr error = (co_await callHost(target)).error;
        if (!self)
            break;
        if (error) {
            // The claims changed during the call: what failed is no longer
            // wanted, so the new union goes out at once.
            const bool changedTarget = wantsAwake();
            if (changedTarget == target) {
                failure = error;
                break;
            }
            error = (co_await callHost(changedTarget)).error;
            if (!self)
                break;
            if (error) {
                failure = error;
                break;
            }
            m_hostState = stateFor(changedTarget);
            continue;
        }
        m_hostState = stateFor(target);
    }
    if (self) {
        // A host without the method changed nothing.
        if (failure && !isMissingMethod(failure))
            m_hostState = HostState::Unknown;
        if (m_pending == done)
            m_pending.reset();
    }
    if (failure)
        done->fail(failure);
    else
        done->complete();
}
