#pragma once

#include "toolkit/foundation/app_exception.h"

#include <optional>

// The account check failed; the message is shown as it stands. The status
// is set only with "This platform has not enabled saved tabs yet." (404 or
// 405), which callers take as "the platform has no account check".
class SavedTabsAccountException : public AppException
{
public:
    explicit SavedTabsAccountException(QString message,
                                       std::optional<int> statusCode = std::nullopt)
        : AppException(std::move(message))
        , m_statusCode(statusCode)
    { }

    std::optional<int> statusCode() const { return m_statusCode; }

private:
    std::optional<int> m_statusCode;
};
