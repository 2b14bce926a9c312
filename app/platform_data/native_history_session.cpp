/*
 * Guards a session reader: a value is passed on only if the account check succeeds before and
 * after the read and the value equals the pinned one. read() and the callable from reader() both
 * end in the _read() coroutine. Both need the object to be owned by a std::shared_ptr already, or
 * shared_from_this() throws.
 */
#include "app/platform_data/native_history_session.h"

#include "app/platform_data/live_map_exception.h"

namespace {

const QString kHistorySessionAccountChanged
    = QStringLiteral("Your account changed. Reopen this history tab.");

} // namespace

NativeHistorySession::NativeHistorySession(SessionReader reader, std::function<bool()> current)
    : m_reader(std::move(reader))
    , m_current(std::move(current))
{ }

QCoro::Task<std::optional<QString>> NativeHistorySession::read()
{
    // The pointer is passed by value into the coroutine frame, so a suspended read keeps the
    // session alive.
    return _read(shared_from_this());
}

SessionReader NativeHistorySession::reader()
{
    std::shared_ptr<NativeHistorySession> self = shared_from_this();
    return [self] { return self->read(); };
}

void NativeHistorySession::_checkCurrent() const
{
    if (m_current && !m_current())
        throw LiveMapException(kHistorySessionAccountChanged);
}

QCoro::Task<std::optional<QString>>
NativeHistorySession::_read(std::shared_ptr<NativeHistorySession> self)
{
    self->_checkCurrent();
    std::optional<QString> value;
    std::exception_ptr failure;
    try {
        // The reader is copied so that it lives in this frame while it runs.
        const SessionReader reader = self->m_reader;
        value = co_await reader();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self->_checkCurrent();
        std::rethrow_exception(failure);
    }
    self->_checkCurrent();
    if (!value || value->isEmpty())
        throw LiveMapException(QStringLiteral("Sign in again to open location history."),
                               {.sessionExpired = true});
    if (value->contains(u';') || value->contains(u'\r') || value->contains(u'\n'))
        throw LiveMapException(QStringLiteral("Invalid history session."));
    // Nothing suspends between this check and the assignment below, so another read on the same
    // thread cannot pin a different value in between.
    if (self->m_pinned && *self->m_pinned != *value)
        throw LiveMapException(kHistorySessionAccountChanged);
    if (!self->m_pinned)
        self->m_pinned = value;
    std::optional<QString> read = value;
    co_return read;
}
