/*
 * Gives the live pre-start tests a clock moved by hand, a connector that hands out fake sockets,
 * and a builder of state messages. A started timer becomes a pending entry with an absolute due
 * time, and advance() runs the entries that fall due. The connector counts an attempt before it
 * fails or creates a socket, and the caller owns the socket it gets.
 */
#include "tests/app/prestart_online/fake_live_status.h"

#include <QTimeZone>

#include <algorithm>

namespace online_test {

class ManualClock::Handle : public OnlinePrestartTimer
{
public:
    Handle(ManualClock *clock, int id)
        : m_clock(clock)
        , m_id(id)
    { }
    ~Handle() override
    {
        // Destroying the handle cancels the timer. Once the timer has run its entry is already
        // gone, and nothing is removed. The clock must outlive its handles.
        m_clock->m_pending.removeIf([this](const Pending &p) { return p.id == m_id; });
    }

private:
    ManualClock *m_clock;
    int m_id;
};

std::unique_ptr<OnlinePrestartTimer> ManualClock::start(std::chrono::milliseconds delay,
                                                        std::function<void()> callback)
{
    const int id = m_nextId++;
    m_pending.append({id, m_elapsed + delay, std::move(callback)});
    m_started.append(delay);
    return std::make_unique<Handle>(this, id);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds end = m_elapsed + by;
    for (;;) {
        // Searched afresh each round, because a callback may start or cancel timers. Equal due
        // times run in the order they were started.
        const auto next = std::min_element(m_pending.begin(), m_pending.end(),
                                           [](const Pending &a, const Pending &b) {
                                               return a.due != b.due ? a.due < b.due : a.id < b.id;
                                           });
        if (next == m_pending.end() || next->due > end)
            break;
        // Must come before m_elapsed changes, as the step is the difference from its old value.
        m_now = m_now.addMSecs((next->due - m_elapsed).count());
        m_elapsed = next->due;
        // Copied and erased before the call, since the callback may change m_pending, for instance
        // by destroying its own handle.
        const Pending due = *next;
        m_pending.erase(next);
        due.callback();
    }
    m_now = m_now.addMSecs((end - m_elapsed).count());
    m_elapsed = end;
}

std::function<QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>(qint64, QJsonObject)>
FakeConnector::connector()
{
    return [this](qint64, QJsonObject) { return open(this); };
}

QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> FakeConnector::open(FakeConnector *self)
{
    ++self->m_connections;
    if (self->failWithStatus)
        throw OnlinePrestartException(
            QStringLiteral("The platform refused the live pre-start status."),
            self->failWithStatus);
    if (self->failing)
        throw OnlinePrestartException(QStringLiteral("Could not connect to live pre-start status."),
                                      std::nullopt, std::nullopt, false, true);
    auto socket = std::make_unique<FakeSocket>();
    // The list holds a QPointer, so last() gives null once the owner has destroyed the socket.
    self->m_sockets.append(socket.get());
    co_return socket;
}

QJsonObject stateMessage(qint64 assetId, const QDateTime &observedAt, QJsonObject members)
{
    QJsonObject state {{QStringLiteral("asset_id"), assetId},
                       {QStringLiteral("status"), QStringLiteral("ENABLED_IGNITION_OFF")},
                       {QStringLiteral("observed_at"),
                        observedAt.toTimeZone(QTimeZone::utc()).toString(Qt::ISODateWithMs)}};
    // insert() replaces an existing key, so `members` can override the defaults above as well as
    // add to them.
    for (auto it = members.begin(); it != members.end(); ++it)
        state.insert(it.key(), it.value());
    return {{QStringLiteral("type"), QStringLiteral("prestart_state")},
            {QStringLiteral("state"), state}};
}

} // namespace online_test
