#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

// Runs a reader of a parsed account page on a worker thread and hands its
// result, or its exception, back on the caller's thread: account pages run
// to megabytes, and reading one takes longer than a frame. The reader must
// only read what it captures (parsed pages are immutable).
template<typename T> QCoro::Task<T> readNativeAccountPageInBackground(std::function<T()> read)
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> reading = QtConcurrent::run([read = std::move(read)] {
        Outcome outcome;
        try {
            outcome.value = read();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await reading;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    T value = std::move(*outcome.value);
    co_return value;
}
