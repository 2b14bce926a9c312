#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QString>

#include <exception>
#include <optional>

struct MaintenanceExceptionFlags
{
    bool serverUpdateRequired = false;
    bool conflict = false;
    bool sessionExpired = false;
    // The HTTP status, when one is known.
    std::optional<int> statusCode;
};

// The failure of every maintenance call. Screens show message() as it
// stands; a session-expired failure also ends the signed-in state, and a
// conflict tells an editor to reload its record.
class MaintenanceException : public AppException
{
public:
    using Flags = MaintenanceExceptionFlags;

    explicit MaintenanceException(QString message, Flags flags = {})
        : AppException(std::move(message))
        , m_flags(flags)
    { }

    bool serverUpdateRequired() const { return m_flags.serverUpdateRequired; }
    bool conflict() const { return m_flags.conflict; }
    bool sessionExpired() const { return m_flags.sessionExpired; }
    std::optional<int> statusCode() const { return m_flags.statusCode; }
    const Flags &flags() const { return m_flags; }

private:
    Flags m_flags;
};

// Maintenance data that breaks a reading or value rule: a reply the client
// turns into its invalid-data failure, or data a caller asked to write.
class MaintenanceFormatException : public AppException
{
public:
    using AppException::AppException;
};

// A value given by a caller that the client refuses before any request.
class MaintenanceArgumentException : public AppException
{
public:
    using AppException::AppException;
};

// "Maintenance could not load. Try again.": what screens show for a
// failure that is not a MaintenanceException.
QString maintenanceFallbackMessage();
// The MaintenanceException's message, else the fallback.
QString maintenanceErrorMessage(const std::exception_ptr &error);
// The MaintenanceException `error` holds, if that is what it holds.
std::optional<MaintenanceException> asMaintenanceException(const std::exception_ptr &error);
