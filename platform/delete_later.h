#pragma once

#include <QObject>

#include <memory>

namespace detail {

// Owns a QObject that a coroutine awaits. QCoro resumes the coroutine from a
// queued slot of that very object, so it must not be deleted synchronously.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<class T> using DeleteLaterPtr = std::unique_ptr<T, DeleteLater>;

} // namespace detail
