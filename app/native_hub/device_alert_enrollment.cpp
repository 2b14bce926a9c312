/*
 * Answers what this device's push alerts can do from two sources: the metadata the app reports and
 * the device record, which may be absent. The permission text drives the questions about consent,
 * the record those about setup, and the test-push check goes through both in a fixed order.
 */
#include "app/native_hub/device_alert_enrollment.h"

using namespace Qt::StringLiterals;

DeviceAlertEnrollment::DeviceAlertEnrollment(QString accountNamespace,
                                             QMap<QString, QString> metadata, bool available,
                                             bool offerSetup,
                                             std::optional<NativePushDeviceRecord> device,
                                             std::optional<QString> message)
    : m_accountNamespace(std::move(accountNamespace))
    , m_metadata(std::move(metadata))
    , m_available(available)
    , m_offerSetup(offerSetup)
    , m_device(std::move(device))
    , m_message(std::move(message))
{ }

QString DeviceAlertEnrollment::permission() const
{
    // "unknown" is neither allowed nor in need of settings, so a test is then answered with the
    // request to enable alerts.
    return m_metadata.value(u"permission_status"_s, u"unknown"_s);
}

bool DeviceAlertEnrollment::allowed() const
{
    const QString shown = permission();
    return shown == u"granted" || shown == u"provisional";
}

bool DeviceAlertEnrollment::needsSettings() const
{
    const QString shown = permission();
    return shown == u"denied" || shown == u"restricted";
}

QString DeviceAlertEnrollment::deviceName() const
{
    return m_metadata.value(u"device_name"_s, u"This device"_s);
}

bool DeviceAlertEnrollment::ready() const
{
    // Looks at the record alone; the permission is not part of it.
    return m_device && m_device->active && m_device->serverConfigured;
}

// The first obstacle wins, so the order decides what the user is told: with a denied permission
// and no record, the answer is the device settings, not the unfinished setup. None means that a
// test can be sent.
std::optional<QString> DeviceAlertEnrollment::testPushUnavailableReason() const
{
    if (!m_available)
        return u"Push testing is unavailable in this app build."_s;
    if (m_metadata.value(u"payload_version"_s) != u"3")
        return u"Update this app to test push notifications on this device."_s;
    if (needsSettings())
        return u"Allow notifications in device settings before testing."_s;
    if (!allowed())
        return u"Enable device alerts before sending a test."_s;
    if (m_device && !m_device->alertsEnabled)
        return u"Device alerts are disabled in My Account. Enable them before testing."_s;
    if (m_device && !m_device->serverConfigured)
        return u"Push delivery still needs server configuration before it can be tested."_s;
    // Only an outright false or a version other than "3" blocks here; a record that names no
    // version passes.
    if (m_device
        && (m_device->testSupported == false
            || (m_device->payloadVersion && *m_device->payloadVersion != u"3")))
        return u"Push testing needs a server update. Your existing notifications are unchanged."_s;
    // A missing record skips the record checks above and is answered here.
    if (!m_device || !m_device->active || !m_device->signedIn || !m_device->pushRegistered)
        return u"Open Device alerts to finish setup before testing."_s;
    if (m_device->canTest == false)
        return u"Open Device alerts to refresh this device\u2019s setup before testing."_s;
    return std::nullopt;
}
