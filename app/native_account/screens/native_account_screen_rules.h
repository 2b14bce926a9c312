#pragma once

#include "app/native_account/native_account_data.h"
#include "app/native_account/native_account_section.h"
#include "app/native_hub/device_alert_enrollment.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// What the account screen and its dialogs decide, without widgets.
namespace NativeAccountScreenRules {

inline const QString kFailure = QStringLiteral("Could not update your account. Please try again.");

// "Profile", "Permissions", ... as rows and section headers show them.
QString title(NativeAccountSection section);
// The Material Icons name of the section's icon.
QString icon(NativeAccountSection section);
// The enumeration's name ("driverIds"), as element keys carry it.
QString name(NativeAccountSection section);
// Profile always; deletion when the page offers it; the rest when the page
// has its tab.
bool hasSection(const NativeAccountData &data, NativeAccountSection section);

// The first user-perceived character of the first and the last name, those
// that are not empty, upper-cased; empty when both are.
QString initials(const NativeAccountProfile &profile);
// The names joined and trimmed, else "Your profile".
QString displayName(const NativeAccountProfile &profile);
// "You sign in with Google or Microsoft. ..." while a provider is
// connected; none when the password can be changed.
std::optional<QString> connectedSignIn(const QList<NativeAccountProvider> &providers);
// The line under this device's name.
QString deviceAlertStatus(const std::optional<DeviceAlertEnrollment> &enrollment,
                          const std::optional<QString> &unavailableReason);
bool canTestPush(const std::optional<DeviceAlertEnrollment> &enrollment);
// The message of a NativeAccountException, `fallback` for anything else.
QString failureMessage(const std::exception_ptr &failure, const QString &fallback = kFailure);

// The profile editor's field checks: none when the text passes.
std::optional<QString> requiredField(const QString &label, const QString &text);
std::optional<QString> emailAddress(const QString &text);
std::optional<QString> newPassword(const QString &text);
std::optional<QString> passwordConfirmation(const QString &password, const QString &repeated);
// The time zones whose text holds `search` (already lower-case), in order.
QStringList matchingTimezones(const QStringList &timezones, const QString &search);

// The deletion may be sent: the word typed (any case, spaces around it) and
// the pending work acknowledged when the page asks for it.
bool deletionReady(const NativeAccountDeletion &deletion, const QString &typed, bool acknowledged);

// The boot screen's alert before a deletion while `pending` saved
// pre-starts (or, with none counted, other unsent work) wait on this device.
QString prestartsWaiting(int pending);

} // namespace NativeAccountScreenRules
