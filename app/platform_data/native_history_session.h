#pragma once

#include "app/auth/session_reader.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The session reader of one platform client. The first value it reads is
// pinned: from then on the client speaks for that session only, and for the
// account it was made for only while `current` says that account is still
// the signed-in one (no `current`: always).
//
// read() fails with LiveMapException:
// - "Your account changed. Reopen this history tab." when `current` answers
//   no (before or after reading; an account change is reported in preference
//   to the reader's own failure), or when the value differs from the pinned
//   one;
// - "Sign in again to open location history." (session expired) for no value
//   or an empty one;
// - "Invalid history session." for a value holding ";", CR or LF;
// and otherwise passes the reader's own failure on unchanged. A failed read
// pins nothing. Several reads may run at once: the first to finish pins.
class NativeHistorySession : public std::enable_shared_from_this<NativeHistorySession>
{
public:
    NativeHistorySession(SessionReader reader, std::function<bool()> current);

    QCoro::Task<std::optional<QString>> read();

    // A reader over this session for a LiveMapApi, which keeps the session
    // alive as long as the client holds the reader.
    SessionReader reader();

    const std::optional<QString> &pinned() const { return m_pinned; }

private:
    static QCoro::Task<std::optional<QString>> _read(std::shared_ptr<NativeHistorySession> self);
    void _checkCurrent() const;

    SessionReader m_reader;
    std::function<bool()> m_current;
    std::optional<QString> m_pinned;
};
