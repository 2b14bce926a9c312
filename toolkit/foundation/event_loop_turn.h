#pragma once

#include <QObject>

#include <coroutine>
#include <memory>

// Resumes the coroutine that awaits it on a later turn of the current
// thread's event loop, through one posted event: cheaper than a zero timer,
// which the loop has to register, fire and unregister. The event is bound
// to the awaiter, so a coroutine destroyed while it waits is never resumed.
// Name it before awaiting it (`EventLoopTurn turn; co_await turn;`).
class EventLoopTurn
{
public:
    EventLoopTurn() = default;
    // g++ 12 copies an awaiter named before co_await: a copy is a turn of
    // its own, not yet waited for.
    EventLoopTurn(const EventLoopTurn &) { }
    EventLoopTurn &operator=(const EventLoopTurn &) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept { }

private:
    class Receiver : public QObject
    {
    public:
        std::coroutine_handle<> waiter;

    protected:
        bool event(QEvent *event) override;
    };

    // Made when the turn is waited for.
    std::unique_ptr<Receiver> m_receiver;
};
