// What the account screen and its dialogs decide, without widgets.
#include "app/native_account/native_account_exception.h"
#include "app/native_account/screens/native_account_screen_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace Rules = NativeAccountScreenRules;
using namespace Qt::StringLiterals;

namespace {

// Sets just the two names and leaves the rest of the profile at its defaults, so a difference
// between cases can come from nothing else.
NativeAccountProfile named(const QString &first, const QString &last)
{
    NativeAccountProfile profile;
    profile.firstName = first;
    profile.lastName = last;
    return profile;
}

TEST(NativeAccountScreenRules, initialsAreWholeCharactersOfTheNamesThatArePresent)
{
    // Initials are upper-cased but the title keeps the spelling it was given: "ada" and "lovelace"
    // give "AL" beside "ada lovelace". The row of two spaces shows that the two rules treat blanks
    // differently: initials takes the first character as it stands, a space, while displayName
    // counts a blank name as none and falls back to "Your profile". The flag is two code points of
    // two UTF-16 units each, so cutting at the first QChar would split it.
    const struct
    {
        QString first;
        QString last;
        QString initials;
        QString title;
    } cases[] = {
        {u"ada"_s, u"lovelace"_s, u"AL"_s, u"ada lovelace"_s},
        {{}, u"Lovelace"_s, u"L"_s, u"Lovelace"_s},
        {{}, {}, {}, u"Your profile"_s},
        {u"  "_s, {}, u" "_s, u"Your profile"_s},
        // A decomposed accent and a flag are one character each.
        {u"e\u0301mile"_s, u"Zola"_s, u"E\u0301Z"_s, u"e\u0301mile Zola"_s},
        {u"\U0001F1E6\U0001F1FAaussie"_s,
         {},
         u"\U0001F1E6\U0001F1FA"_s,
         u"\U0001F1E6\U0001F1FAaussie"_s},
    };
    for (const auto &entry : cases) {
        // Names the row in a failure message, since the expectations below are the same lines for
        // all rows.
        SCOPED_TRACE(entry.first.toStdString() + " " + entry.last.toStdString());
        EXPECT_EQ(Rules::initials(named(entry.first, entry.last)), entry.initials);
        EXPECT_EQ(Rules::displayName(named(entry.first, entry.last)), entry.title);
    }
}

TEST(NativeAccountScreenRules, sectionsShowWhenThePageOffersThem)
{
    NativeAccountData data;
    data.sections = {NativeAccountSection::profile, NativeAccountSection::security};
    EXPECT_TRUE(Rules::hasSection(data, NativeAccountSection::profile));
    EXPECT_TRUE(Rules::hasSection(data, NativeAccountSection::security));
    EXPECT_FALSE(Rules::hasSection(data, NativeAccountSection::devices));
    // Deletion follows the delete form, not the tab list.
    data.sections.append(NativeAccountSection::deleteAccount);
    // Listing the section is not enough while the page offers no deletion.
    EXPECT_FALSE(Rules::hasSection(data, NativeAccountSection::deleteAccount));
    data.deletion.available = true;
    // The list is replaced by one without deleteAccount, so the next check can pass only through
    // deletion.available.
    data.sections = {NativeAccountSection::profile};
    EXPECT_TRUE(Rules::hasSection(data, NativeAccountSection::deleteAccount));
    // name gives the identifier spelling of a section, title the words a user reads.
    EXPECT_EQ(Rules::name(NativeAccountSection::driverIds), u"driverIds"_s);
    EXPECT_EQ(Rules::title(NativeAccountSection::devices), u"Devices and alerts"_s);
}

TEST(NativeAccountScreenRules, connectedProvidersTurnPasswordSignInOff)
{
    QList<NativeAccountProvider> providers {{u"google"_s, u"Google"_s, false, true, false},
                                            {u"microsoft"_s, u"Microsoft"_s, false, true, false}};
    // With nothing connected there is no sentence at all, which the caller can test for, rather
    // than a text to compare.
    EXPECT_FALSE(Rules::connectedSignIn(providers));
    providers[0].connected = true;
    providers[1].connected = true;
    // The labels, not the lower-case keys, go into the sentence, joined by "or" in list order.
    EXPECT_EQ(Rules::connectedSignIn(providers),
              u"You sign in with Google or Microsoft. Password sign-in is off while an account "
              u"is connected."_s);
}

TEST(NativeAccountScreenRules, theDeviceLineSaysWhatHoldsAlertsBack)
{
    const QString linux = u"No push service here."_s;
    const QMap<QString, QString> granted {{u"permission_status"_s, u"granted"_s},
                                          {u"payload_version"_s, u"3"_s}};
    // All flags start true, so the two enrollments below differ in serverConfigured alone and any
    // change of message comes from that flag.
    NativePushDeviceRecord record {.alertsEnabled = true,
                                   .active = true,
                                   .serverConfigured = true,
                                   .pushRegistered = true,
                                   .signedIn = true};
    // Built before the flag is cleared on the same record. The later checks on this enrollment
    // hold only if it keeps the state it was given here.
    const DeviceAlertEnrollment ready(u"ns"_s, granted, true, false, record);
    record.serverConfigured = false;
    const DeviceAlertEnrollment unconfigured(u"ns"_s, granted, true, false, record);
    EXPECT_EQ(Rules::deviceAlertStatus(ready, linux), u"Device alerts are ready."_s);
    EXPECT_EQ(Rules::deviceAlertStatus(unconfigured, linux),
              u"Push delivery still needs server configuration before it can be tested."_s);
    // Without an enrollment, a reason why the platform cannot have alerts takes the place of the
    // invitation to set them up.
    EXPECT_EQ(Rules::deviceAlertStatus(std::nullopt, linux), linux);
    EXPECT_EQ(Rules::deviceAlertStatus(std::nullopt, std::nullopt),
              u"Set up alerts to receive notifications on this device."_s);
    // A test push needs an enrollment that is ready. A missing one and one waiting on the server
    // are both refused.
    EXPECT_TRUE(Rules::canTestPush(ready));
    EXPECT_FALSE(Rules::canTestPush(unconfigured));
    EXPECT_FALSE(Rules::canTestPush(std::nullopt));
}

TEST(NativeAccountScreenRules, failuresOtherThanTheAccountsOwnGetTheGeneralMessage)
{
    // The auto parameter matters: make_exception_ptr stores the static type it is handed, so
    // deducing it per call keeps NativeAccountException and runtime_error distinguishable behind
    // the pointer.
    const auto message
        = [](auto error) { return Rules::failureMessage(std::make_exception_ptr(error)); };
    EXPECT_EQ(message(NativeAccountException(u"Your account changed. Reopen My account."_s)),
              u"Your account changed. Reopen My account."_s);
    // The text "socket" is technical detail and must not reach the user.
    EXPECT_EQ(message(std::runtime_error("socket")), Rules::kFailure);
}

TEST(NativeAccountScreenRules, editorChecks)
{
    // Blanks count as empty, and the label is lower-cased to sit inside the sentence. A filled
    // field yields no message.
    EXPECT_EQ(Rules::requiredField(u"First name"_s, u"  "_s), u"Enter first name."_s);
    EXPECT_FALSE(Rules::requiredField(u"First name"_s, u" Ada "_s));
    const struct
    {
        QString address;
        bool valid;
    } addresses[] = {
        {u"ada@example.com"_s, true},   {u"  ada@example.com "_s, true},
        {u"ada@localhost"_s, false},    {u"ada@.com"_s, false},
        {u"ada@example."_s, false},     {u"a da@example.com"_s, false},
        {u"ada@@example.com"_s, false}, {{}, false},
    };
    for (const auto &entry : addresses) {
        SCOPED_TRACE(entry.address.toStdString());
        // emailAddress returns a message when it objects, so no message means valid. The rows
        // allow outer blanks but no inner ones, want a single @, and want a dot in the domain with
        // text on both sides.
        EXPECT_EQ(!Rules::emailAddress(entry.address), entry.valid);
    }
    // Eight characters is the boundary: eight pass, seven fail.
    EXPECT_FALSE(Rules::newPassword(u"12345678"_s));
    EXPECT_EQ(Rules::newPassword(u"1234567"_s), u"Use at least 8 characters."_s);
    // The comparison is case-sensitive; S against s is a mismatch.
    EXPECT_EQ(Rules::passwordConfirmation(u"Secret-pass"_s, u"secret-pass"_s),
              u"Passwords do not match."_s);
    // The search ignores case and keeps the order of the list it was given, so Brisbane stays
    // ahead of Perth.
    EXPECT_EQ(Rules::matchingTimezones(
                  {u"Australia/Brisbane"_s, u"Europe/Paris"_s, u"Australia/Perth"_s}, u"austr"_s),
              (QStringList {u"Australia/Brisbane"_s, u"Australia/Perth"_s}));
    EXPECT_TRUE(Rules::matchingTimezones({u"Europe/Paris"_s}, u"tokyo"_s).isEmpty());
}

TEST(NativeAccountScreenRules, deletionWaitsForTheWordAndTheAcknowledgement)
{
    NativeAccountDeletion deletion;
    // A new deletion has no pendingLabel, so the acknowledgement may be false. The word itself is
    // accepted in lower case and with blanks around it, but "DELETED" is not taken as a match.
    EXPECT_TRUE(Rules::deletionReady(deletion, u" delete "_s, false));
    EXPECT_FALSE(Rules::deletionReady(deletion, u"DELETED"_s, false));
    EXPECT_FALSE(Rules::deletionReady(deletion, {}, false));
    // Once a label is set there is something to acknowledge, and the typed word alone stops being
    // enough.
    deletion.pendingLabel = u"I understand unsynced pre-starts are lost."_s;
    EXPECT_FALSE(Rules::deletionReady(deletion, u"DELETE"_s, false));
    EXPECT_TRUE(Rules::deletionReady(deletion, u"DELETE"_s, true));
}

TEST(NativeAccountScreenRules, theWaitingPrestartsAreCounted)
{
    // Starts with a blank because it is appended straight after the first sentence in each case.
    const QString finish = u" Connect to the internet and open Pre-starts to finish syncing "
                           u"before deleting your account."_s;
    // Zero is not "nothing to do": photos or sign-out updates may still be waiting, so the message
    // stays and merely drops the count.
    EXPECT_EQ(Rules::prestartsWaiting(0),
              u"Saved pre-start photos or sign-out updates still need to reach Corvessen."_s
                  + finish);
    EXPECT_EQ(Rules::prestartsWaiting(1),
              u"1 saved pre-start on this device still need to reach Corvessen."_s + finish);
    EXPECT_EQ(Rules::prestartsWaiting(3),
              u"3 saved pre-starts on this device still need to reach Corvessen."_s + finish);
}

} // namespace
