#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QString>

#include <optional>
#include <utility>

// A failure of the own-account screens. The message is written for the user
// and shown as it stands.
class NativeAccountException : public AppException
{
public:
    explicit NativeAccountException(QString message, std::optional<int> statusCode = std::nullopt,
                                    bool sessionExpired = false,
                                    std::optional<QString> errorCode = std::nullopt)
        : AppException(std::move(message))
        , m_statusCode(statusCode)
        , m_sessionExpired(sessionExpired)
        , m_errorCode(std::move(errorCode))
    { }

    // The HTTP status that caused the failure, where one did.
    std::optional<int> statusCode() const { return m_statusCode; }
    // The session, the account or the identity no longer matches: My account
    // has to be reopened.
    bool sessionExpired() const { return m_sessionExpired; }
    // The platform's own "error" code of a refused change ("denied_grant"),
    // kept for logs and callers; never shown.
    const std::optional<QString> &errorCode() const { return m_errorCode; }

private:
    std::optional<int> m_statusCode;
    bool m_sessionExpired = false;
    std::optional<QString> m_errorCode;
};
