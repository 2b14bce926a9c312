#pragma once

#include <coroutine>

// Resumes the coroutine that awaits it on a later turn of the current
// thread's event loop, as a zero timer does (and in the same order as other
// zero timers), without a timer object of its own: one receiver per thread
// runs every turn. A coroutine destroyed while it waits is never resumed.
// Name it before awaiting it (`EventLoopTurn turn; co_await turn;`).
class EventLoopTurn
{
public:
    EventLoopTurn() = default;
    // g++ 12 copies an awaiter named before co_await: a copy is a turn of
    // its own, not yet waited for.
    EventLoopTurn(const EventLoopTurn &) { }
    EventLoopTurn &operator=(const EventLoopTurn &) = delete;
    ~EventLoopTurn();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter);
    void await_resume() const noexcept { }

private:
    class Receiver;

    // The timer under way, 0 once it fired or when none was started.
    int m_timerId = 0;
};
