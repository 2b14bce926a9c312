#pragma once

#include "toolkit/foundation/app_exception.h"

#include <QString>

// The asset and tracker chosen for a Bluetooth link, for one owner.
struct RuptelaTarget
{
    QString owner;
    QString assetId;
    // The asset's name as the banner shows it.
    QString label;
    QString imei;
    bool canReadTracker = false;
    bool canControlOutputs = false;

    // A non-empty owner, a positive decimal asset id, a 15-digit IMEI, a
    // label that is not blank and at least one of the two rights.
    bool valid() const;

    friend bool operator==(const RuptelaTarget &, const RuptelaTarget &) = default;
};

// The selected asset may no longer be used for the link.
class RuptelaAccessException : public AppException
{
public:
    explicit RuptelaAccessException(QString message, bool signInRequired = false,
                                    bool retryable = false)
        : AppException(std::move(message))
        , m_signInRequired(signInRequired)
        , m_retryable(retryable)
    { }

    bool signInRequired() const { return m_signInRequired; }
    bool retryable() const { return m_retryable; }

private:
    bool m_signInRequired;
    bool m_retryable;
};
