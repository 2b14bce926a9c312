#pragma once

#include <QString>

#include <optional>

// The platform's record of this installation's push registration.
struct NativePushDeviceRecord
{
    bool active = false;
    bool serverConfigured = false;

    friend bool operator==(const NativePushDeviceRecord &, const NativePushDeviceRecord &)
        = default;
};

// This installation's device-alert enrolment with the signed-in account.
struct DeviceAlertEnrollment
{
    // Its "device_name" metadata; "This device" without one.
    QString deviceName = QStringLiteral("This device");
    // Why a test push cannot be sent now; none when it can.
    std::optional<QString> testPushUnavailableReason;
    // None until the platform reported it.
    std::optional<NativePushDeviceRecord> record;

    friend bool operator==(const DeviceAlertEnrollment &, const DeviceAlertEnrollment &) = default;
};
