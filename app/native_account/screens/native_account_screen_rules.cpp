/*
 * Decides the account screen's wording, icons and yes-or-no answers from the account data and the
 * typed text it is given. The functions keep no state between calls and none depends on another
 * having run first. The field checks share one convention: no value means the text passes, and a
 * value is the sentence to show. Section lookups are plain switches over the enumeration, so a new
 * section needs a case in title(), icon() and name(), while hasSection() already covers it through
 * the page's list.
 */
#include "app/native_account/screens/native_account_screen_rules.h"

#include "app/native_account/native_account_exception.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace NativeAccountScreenRules {

namespace {

// Cuts at a grapheme boundary rather than after one QChar, so a letter with a combining accent or
// an emoji stored as a surrogate pair stays whole. For empty text the finder reports no boundary
// (-1) and the result is empty.
QString firstCharacter(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end > 0 ? text.left(end) : QString();
}

} // namespace

// The switch has no default, which lets a compiler that checks coverage warn when an enumerator is
// added. The empty return is reached only by a value outside the cases.
QString title(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::profile:
        return QStringLiteral("Profile");
    case NativeAccountSection::permissions:
        return QStringLiteral("Permissions");
    case NativeAccountSection::qualifications:
        return QStringLiteral("Qualifications");
    case NativeAccountSection::security:
        return QStringLiteral("Security");
    case NativeAccountSection::driverIds:
        return QStringLiteral("Driver IDs");
    case NativeAccountSection::devices:
        return QStringLiteral("Devices and alerts");
    case NativeAccountSection::history:
        return QStringLiteral("History");
    case NativeAccountSection::deleteAccount:
        return QStringLiteral("Delete account");
    }
    return {};
}

QString icon(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::profile:
        return QStringLiteral("person_outline");
    case NativeAccountSection::permissions:
        return QStringLiteral("admin_panel_settings");
    case NativeAccountSection::qualifications:
        return QStringLiteral("workspace_premium");
    case NativeAccountSection::security:
        return QStringLiteral("lock");
    case NativeAccountSection::driverIds:
        return QStringLiteral("badge");
    case NativeAccountSection::devices:
        return QStringLiteral("devices");
    case NativeAccountSection::history:
        return QStringLiteral("history");
    case NativeAccountSection::deleteAccount:
        return QStringLiteral("delete");
    }
    return {};
}

// An identifier rather than wording: driverIds gives "driverIds" here and "Driver IDs" in title().
// Rewording a title must not touch these.
QString name(NativeAccountSection section)
{
    switch (section) {
    case NativeAccountSection::profile:
        return QStringLiteral("profile");
    case NativeAccountSection::permissions:
        return QStringLiteral("permissions");
    case NativeAccountSection::qualifications:
        return QStringLiteral("qualifications");
    case NativeAccountSection::security:
        return QStringLiteral("security");
    case NativeAccountSection::driverIds:
        return QStringLiteral("driverIds");
    case NativeAccountSection::devices:
        return QStringLiteral("devices");
    case NativeAccountSection::history:
        return QStringLiteral("history");
    case NativeAccountSection::deleteAccount:
        return QStringLiteral("deleteAccount");
    }
    return {};
}

bool hasSection(const NativeAccountData &data, NativeAccountSection section)
{
    if (section == NativeAccountSection::profile)
        return true;
    // Deletion follows its own flag; whether the section list holds it makes no difference.
    if (section == NativeAccountSection::deleteAccount)
        return data.deletion.available;
    return data.sections.contains(section);
}

QString initials(const NativeAccountProfile &profile)
{
    QString letters;
    for (const QString &part : {profile.firstName, profile.lastName}) {
        // A missing name adds nothing, so "Ana" with no last name gives "A" rather than a gap.
        if (!part.isEmpty())
            letters += firstCharacter(part);
    }
    return letters.toUpper();
}

QString displayName(const NativeAccountProfile &profile)
{
    // Trimming removes the joining space when one name is empty: "" and "Lee" give " Lee", then
    // "Lee". With both empty only the space is left, and the fallback is used.
    const QString full = (profile.firstName + QLatin1Char(' ') + profile.lastName).trimmed();
    return full.isEmpty() ? QStringLiteral("Your profile") : full;
}

std::optional<QString> connectedSignIn(const QList<NativeAccountProvider> &providers)
{
    QStringList labels;
    for (const NativeAccountProvider &provider : providers) {
        if (provider.connected)
            labels.append(provider.label);
    }
    if (labels.isEmpty())
        return std::nullopt;
    return QStringLiteral("You sign in with ") + labels.join(QStringLiteral(" or "))
        + QStringLiteral(". Password sign-in is off while an account is connected.");
}

// The first answer that applies wins: ready, then the enrolment's own reason, then the computer's
// reason, then the invitation to set up. An enrolment that is neither ready nor has a reason falls
// through to the last two.
QString deviceAlertStatus(const std::optional<DeviceAlertEnrollment> &enrollment,
                          const std::optional<QString> &unavailableReason)
{
    if (enrollment && enrollment->ready())
        return QStringLiteral("Device alerts are ready.");
    if (const std::optional<QString> reason
        = enrollment ? enrollment->testPushUnavailableReason() : std::nullopt)
        return *reason;
    if (unavailableReason)
        return *unavailableReason;
    return QStringLiteral("Set up alerts to receive notifications on this device.");
}

bool canTestPush(const std::optional<DeviceAlertEnrollment> &enrollment)
{
    // Does not ask ready(): an enrolment without a reason against testing is enough, and no
    // enrolment means no test.
    return enrollment && !enrollment->testPushUnavailableReason();
}

// Rethrows to recover the exception's type. The pointer must not be null, since rethrowing a null
// one is undefined; calling this with std::current_exception() inside a catch block meets that.
QString failureMessage(const std::exception_ptr &failure, const QString &fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const NativeAccountException &error) {
        return error.message();
    } catch (...) {
        return fallback;
    }
}

std::optional<QString> requiredField(const QString &label, const QString &text)
{
    if (!text.trimmed().isEmpty())
        return std::nullopt;
    // The whole label is lower-cased to sit inside the sentence: "First name" gives "Enter first
    // name."
    return QStringLiteral("Enter ") + label.toLower() + QLatin1Char('.');
}

std::optional<QString> emailAddress(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)"));
    if (shape.match(text.trimmed()).hasMatch())
        return std::nullopt;
    return QStringLiteral("Enter a valid email address.");
}

std::optional<QString> newPassword(const QString &text)
{
    // The text is not trimmed, so spaces count towards the eight.
    if (text.size() >= 8)
        return std::nullopt;
    return QStringLiteral("Use at least 8 characters.");
}

std::optional<QString> passwordConfirmation(const QString &password, const QString &repeated)
{
    // An exact comparison, case and spaces included. Two empty texts match, so length is left to
    // newPassword().
    if (password == repeated)
        return std::nullopt;
    return QStringLiteral("Passwords do not match.");
}

QStringList matchingTimezones(const QStringList &timezones, const QString &search)
{
    QStringList matching;
    for (const QString &timezone : timezones) {
        // Only the zone is lower-cased here, so a search with a capital in it finds nothing that
        // has letters in that place. An empty search is contained in every zone and returns the
        // full list.
        if (timezone.toLower().contains(search))
            matching.append(timezone);
    }
    return matching;
}

bool deletionReady(const NativeAccountDeletion &deletion, const QString &typed, bool acknowledged)
{
    if (typed.trimmed().toUpper() != QStringLiteral("DELETE"))
        return false;
    // Without a pending label there is nothing to acknowledge and the flag is ignored; with one, "
    // delete " typed correctly still waits for it.
    return !deletion.pendingLabel || acknowledged;
}

QString prestartsWaiting(int pending)
{
    const QString finish = QStringLiteral(
        " Connect to the internet and open Pre-starts to finish syncing before deleting your "
        "account.");
    // Zero does not mean that nothing waits: it selects the wording for work that has no count.
    // Both wordings end with the same instruction.
    if (pending == 0)
        return QStringLiteral("Saved pre-start photos or sign-out updates still need to reach "
                              "Corvessen.")
            + finish;
    return QString::number(pending) + QStringLiteral(" saved pre-start")
        + (pending == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" on this device still need to reach Corvessen.") + finish;
}

} // namespace NativeAccountScreenRules
