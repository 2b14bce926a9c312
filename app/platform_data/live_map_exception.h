#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QString>

#include <exception>
#include <optional>

// The failure of a platform request made for a native screen. Screens show
// message() unchanged; the flags tell callers what to do next (sign in again,
// wait and retry, say that the machine is offline, or nothing after a
// cancellation).
class LiveMapException : public AppException
{
public:
    struct Details
    {
        // HTTP status of the failed reply; none for local and transport failures.
        std::optional<int> statusCode;
        bool sessionExpired = false;
        // A time-out or a connection failure.
        bool offline = false;
        // The request was aborted by its abort trigger.
        bool cancelled = false;
        // The reply was over its request's cap.
        bool tooLarge = false;
        // For 429: the Retry-After value when it is a whole number from 1 to 3600.
        std::optional<int> retryAfterSeconds;
        // The reply's own error text, cleaned for display.
        std::optional<QString> serverError;
    };

    explicit LiveMapException(QString message);
    LiveMapException(QString message, Details details);

    std::optional<int> statusCode() const { return m_details.statusCode; }
    bool sessionExpired() const { return m_details.sessionExpired; }
    bool offline() const { return m_details.offline; }
    bool cancelled() const { return m_details.cancelled; }
    bool tooLarge() const { return m_details.tooLarge; }
    std::optional<int> retryAfterSeconds() const { return m_details.retryAfterSeconds; }
    const std::optional<QString> &serverError() const { return m_details.serverError; }
    const Details &details() const { return m_details; }

private:
    Details m_details;
};

// A value given by the caller that the client cannot use (a malformed id, an
// origin that is not https, a path that leaves the platform). `name()` is the
// parameter's name.
class LiveMapArgumentException : public AppException
{
public:
    LiveMapArgumentException(QString name, QString message);
    explicit LiveMapArgumentException(QString message);

    const QString &name() const { return m_name; }

private:
    QString m_name;
};

// An operation on a client that can no longer serve it: "Live map API is
// closed.".
class LiveMapStateException : public AppException
{
public:
    using AppException::AppException;
};

// Platform data that could not be decoded: bytes that are not UTF-8, text
// that is not JSON, JSON of an unexpected shape. Screens turn it into a text
// that asks the user to refresh and try again.
class LiveMapFormatException : public AppException
{
public:
    using AppException::AppException;
};

// The LiveMapException that `error` holds, if that is what it holds (none
// for an empty one).
std::optional<LiveMapException> asLiveMapException(const std::exception_ptr &error);
