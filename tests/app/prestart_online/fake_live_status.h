#pragma once

#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/online_prestart_clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace online_test {

// Time by hand: the wall clock and the elapsed time move only with
// advance(), which runs the timers that fall due, in order.
class ManualClock : public OnlinePrestartClock
{
public:
    explicit ManualClock(QDateTime now = QDateTime::currentDateTimeUtc())
        : m_now(std::move(now))
    { }

    QDateTime now() const override { return m_now; }
    std::chrono::milliseconds elapsed() const override { return m_elapsed; }
    std::unique_ptr<OnlinePrestartTimer> start(std::chrono::milliseconds delay,
                                               std::function<void()> callback) override;

    void advance(std::chrono::milliseconds by);
    // The delays of the timers started so far, in order.
    const QList<std::chrono::milliseconds> &started() const { return m_started; }

private:
    struct Pending
    {
        int id = 0;
        std::chrono::milliseconds due {0};
        std::function<void()> callback;
    };
    class Handle;

    QDateTime m_now;
    std::chrono::milliseconds m_elapsed {0};
    QList<Pending> m_pending;
    QList<std::chrono::milliseconds> m_started;
    int m_nextId = 1;
};

// A live status socket the test speaks for.
class FakeSocket : public OnlinePrestartSocket
{
    Q_OBJECT

public:
    void close() override { closed = true; }
    std::optional<int> closeCode() const override { return code; }

    void send(const QJsonObject &message) { Q_EMIT this->message(message); }
    void end(std::optional<int> closeWith = std::nullopt)
    {
        code = closeWith;
        Q_EMIT ended();
    }

    bool closed = false;
    std::optional<int> code;
};

// The connector of a controller: hands out a new FakeSocket per connection,
// or fails while `failing` is set.
class FakeConnector
{
public:
    std::function<QCoro::Task<std::unique_ptr<OnlinePrestartSocket>>(qint64, QJsonObject)>
    connector();

    // The socket of the latest connection.
    FakeSocket *last() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last().data(); }
    int connections() const { return m_connections; }

    bool failing = false;
    std::optional<int> failWithStatus;

private:
    static QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> open(FakeConnector *self);

    QList<QPointer<FakeSocket>> m_sockets;
    int m_connections = 0;
};

// A "prestart_state" message for the asset, observed at `observedAt`.
QJsonObject stateMessage(qint64 assetId, const QDateTime &observedAt, QJsonObject members = {});

} // namespace online_test
