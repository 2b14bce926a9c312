/*
 * Builds the live map exceptions and lets code that holds a std::exception_ptr read the details of
 * a LiveMapException without its own catch clauses.
 */
#include "app/platform_data/live_map_exception.h"

#include <utility>

LiveMapException::LiveMapException(QString message)
    : AppException(std::move(message))
{ }

LiveMapException::LiveMapException(QString message, Details details)
    : AppException(std::move(message))
    , m_details(std::move(details))
{ }

LiveMapArgumentException::LiveMapArgumentException(QString name, QString message)
    : AppException(std::move(message))
    , m_name(std::move(name))
{ }

LiveMapArgumentException::LiveMapArgumentException(QString message)
    : AppException(std::move(message))
{ }

std::optional<LiveMapException> asLiveMapException(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    // An exception_ptr does not expose its type, so it is rethrown and caught here; other types
    // yield none.
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapException &exception) {
        return exception;
    } catch (...) {
        return std::nullopt;
    }
}
