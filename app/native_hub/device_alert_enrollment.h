#pragma once

#include <QMap>
#include <QString>

#include <optional>

// The platform's record of this installation's push registration for the
// signed-in account (what of it the app keeps).
struct NativePushDeviceRecord
{
    QString installationId;
    // Alerts are on for this account in My Account.
    bool alertsEnabled = false;
    bool active = false;
    // The platform can deliver pushes.
    bool serverConfigured = false;
    bool pushRegistered = false;
    bool signedIn = false;
    std::optional<QString> payloadVersion;
    // None when the platform did not say.
    std::optional<bool> testSupported;
    std::optional<bool> canTest;

    friend bool operator==(const NativePushDeviceRecord &, const NativePushDeviceRecord &)
        = default;
};

// Device alerts for the signed-in account on this device, as last read from
// the host and the platform: whether push can work in this build, what the
// system permits, the platform's record of this installation and a message
// for the user. Replaced, never changed.
class DeviceAlertEnrollment
{
public:
    DeviceAlertEnrollment(QString accountNamespace, QMap<QString, QString> metadata, bool available,
                          bool offerSetup, std::optional<NativePushDeviceRecord> device = {},
                          std::optional<QString> message = {});

    const QString &accountNamespace() const { return m_accountNamespace; }
    // The host's description of this device ("permission_status",
    // "device_name", "payload_version" and the like).
    const QMap<QString, QString> &metadata() const { return m_metadata; }
    // The host reported that push can work in this build.
    bool available() const { return m_available; }
    // The one-time set-up page should be offered.
    bool offerSetup() const { return m_offerSetup; }
    // None when the platform's record could not be read.
    const std::optional<NativePushDeviceRecord> &device() const { return m_device; }
    const std::optional<QString> &message() const { return m_message; }

    // The metadata's "permission_status", else "unknown".
    QString permission() const;
    // Granted or provisional.
    bool allowed() const;
    // Denied or restricted: only the system settings can change it.
    bool needsSettings() const;
    // The metadata's "device_name", else "This device".
    QString deviceName() const;
    // The platform's record says alerts are active and can be delivered.
    bool ready() const;
    // Why a test push cannot be sent now, the first reason that applies;
    // none when it can.
    std::optional<QString> testPushUnavailableReason() const;

    friend bool operator==(const DeviceAlertEnrollment &, const DeviceAlertEnrollment &) = default;

private:
    QString m_accountNamespace;
    QMap<QString, QString> m_metadata;
    bool m_available = false;
    bool m_offerSetup = false;
    std::optional<NativePushDeviceRecord> m_device;
    std::optional<QString> m_message;
};
