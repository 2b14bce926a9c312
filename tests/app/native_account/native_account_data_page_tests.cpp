// The account's "/profile/" page read into records: a complete page, then
// single changes to it that each move one rule.
#include "app/native_account/native_account_data.h"
#include "app/native_account/native_account_exception.h"
#include "tests/app/native_account/native_account_page_fixture.h"
#include "toolkit/html/html_document.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The user the parser is told to expect. The fixture page names the same id in its history frame
// and its fragment addresses, and the refusals below change one or the other.
constexpr qint64 kOwnId = kNativeAccountFixtureUserId;
const QString kToken = kNativeAccountFixtureToken;

QString profilePage()
{
    return nativeAccountProfilePage();
}

// Every test reads its page through here, so the only thing that differs between them is the HTML.
NativeAccountData parse(const QString &html)
{
    return parseNativeAccountDocument(html, kOwnId);
}

TEST(NativeAccountPage, readsEveryPartOfACompletePage)
{
    const NativeAccountData data = parse(profilePage());

    EXPECT_EQ(data.profile.firstName, u"Dana");
    EXPECT_EQ(data.profile.lastName, u"Reyes");
    EXPECT_EQ(data.profile.email, u"dana@example.test");
    EXPECT_EQ(data.profile.phoneNumber, u"+61 400 000 000");
    EXPECT_EQ(data.profile.username, u"dreyes");
    EXPECT_EQ(data.profile.timezone, u"Australia/Perth");
    EXPECT_TRUE(data.profile.editable);
    EXPECT_EQ(data.timezones, QStringList({"UTC", "Australia/Perth", "Australia/Sydney"}));
    // The sections come in the order of the page's tabs.
    EXPECT_EQ(data.sections,
              QList<NativeAccountSection>(
                  {NativeAccountSection::profile, NativeAccountSection::security,
                   NativeAccountSection::permissions, NativeAccountSection::devices,
                   NativeAccountSection::history, NativeAccountSection::deleteAccount}));
    EXPECT_EQ(data.csrfToken, kToken);
    EXPECT_EQ(data.messages, QStringList({"Profile updated."}));

    ASSERT_EQ(data.providers.size(), 2);
    // The three flags are: connected, connecting is offered, disconnecting is offered. Google is
    // linked and can be unlinked; Microsoft, below, is the reverse.
    EXPECT_EQ(data.providers.at(0),
              (NativeAccountProvider {"google", "Google", true, false, true}));
    EXPECT_EQ(data.providers.at(1),
              (NativeAccountProvider {"microsoft", "Microsoft", false, true, false}));

    ASSERT_EQ(data.devices.size(), 2);
    const NativeAccountDevice &office = data.devices.at(0);
    EXPECT_EQ(office.id, u"42");
    EXPECT_EQ(office.name, u"Office PC");
    EXPECT_EQ(office.status, u"Alerts on");
    EXPECT_EQ(office.subtitle, u"Linux desktop");
    // Paragraphs stay apart by an empty line.
    EXPECT_EQ(office.details, QStringLiteral("Registered in May.\n\nLast seen today."));
    EXPECT_EQ(office.facts,
              QList<NativeAccountDetail>({{"Platform", "Linux"}, {"Version", "1.0"}}));
    EXPECT_FALSE(office.readOnly);
    EXPECT_EQ(office.alertAction, QStringLiteral("disable"));
    EXPECT_TRUE(office.canRemove);
    // The read-only device shows what missing parts turn into: no alert action, no removal, an
    // empty subtitle, but details that are absent rather than empty.
    const NativeAccountDevice &phone = data.devices.at(1);
    EXPECT_EQ(phone.id, u"1009");
    EXPECT_TRUE(phone.readOnly);
    EXPECT_EQ(phone.alertAction, std::nullopt);
    EXPECT_FALSE(phone.canRemove);
    EXPECT_TRUE(phone.subtitle.isEmpty());
    EXPECT_EQ(phone.details, std::nullopt);

    const NativeAccountDeletion &deletion = data.deletion;
    EXPECT_TRUE(deletion.available);
    EXPECT_EQ(deletion.confirmWord, u"DELETE");
    EXPECT_EQ(deletion.identity, QList<NativeAccountDetail>({{"Name", "Dana Reyes"}}));
    // Each disclosure is a heading with its text. List items become paragraphs of their own with a
    // bullet in front, in their place between the other paragraphs.
    EXPECT_EQ(deletion.disclosures,
              QList<NativeAccountDisclosure>(
                  {{"Permanent deletion", "This cannot be undone."},
                   {"What is removed",
                    QStringLiteral("Your profile.\n\n• Sign-ins\n\n• Devices\n\nYour history.")},
                   {"What stays", "Fleet records."}}));
    EXPECT_EQ(deletion.warnings,
              QStringList({"Pre-starts are waiting.", "Owner accounts go last."}));
    // Present because this page asks for an acknowledgement; other tests take the label away.
    EXPECT_EQ(deletion.pendingLabel, QStringLiteral("I understand pending work is lost"));
}

// One case: a single change to the complete page and the exception that has to follow from it.
struct Refusal
{
    // Also becomes the test's name, so it has to be unique and consist of letters, digits or
    // underscores.
    const char *name;
    // Takes the complete page and returns the changed one, so no case sees the edits of another.
    std::function<QString(QString)> change;
    QString message;
    bool sessionExpired;
};

class NativeAccountPageRefusal : public testing::TestWithParam<Refusal>
{
};

// The sentence for a page that is not provably the user's own. It is the one that goes with an
// expired session; the two sentences below leave the session as it is.
const QString kMismatch = QStringLiteral("The account response does not match your sign-in.");
const QString kUnreadable
    = QStringLiteral("The account page could not be read. Reopen My account.");
const QString kUpdate = QStringLiteral("My account needs an app update to read this page.");
// Has to match the fixture page character for character, as replaced() looks for this text.
const QString kFrame
    = QStringLiteral(R"(<iframe src="/website-user-history/?website_user_id=7"></iframe>)");

TEST_P(NativeAccountPageRefusal, failsWithItsSentence)
{
    const Refusal &refusal = GetParam();
    try {
        parse(refusal.change(profilePage()));
        // Reached only if the parser took the page. FAIL() returns from the test and does not
        // throw, so the handler below is not involved.
        FAIL() << "accepted";
    } catch (const NativeAccountException &error) {
        EXPECT_EQ(error.message(), refusal.message);
        EXPECT_EQ(error.sessionExpired(), refusal.sessionExpired);
        // The parser sees text and no response, so there is no HTTP status to report.
        EXPECT_EQ(error.statusCode(), std::nullopt);
    }
}

// The identity cases show that exactly one history frame is wanted, even if two agree, and that
// ids must match in full: "%207" decodes to a space and a 7, and 70 merely begins with 7. Cutting
// the token to 31 characters makes it too short, while 31 and a hyphen make 32, refused for the
// hyphen. A missing name, zone or token makes the page unreadable; a missing username or phone
// asks for an app update.
INSTANTIATE_TEST_SUITE_P(
    SingleChanges, NativeAccountPageRefusal,
    testing::Values(
        Refusal {"noHistoryFrame", [](QString p) { return replaced(p, kFrame, {}); }, kMismatch,
                 true},
        Refusal {"twoHistoryFrames", [](QString p) { return replaced(p, kFrame, kFrame + kFrame); },
                 kMismatch, true},
        Refusal {"frameOfAnotherUser",
                 [](QString p) { return replaced(p, "website_user_id=7", "website_user_id=8"); },
                 kMismatch, true},
        Refusal {"frameWithPaddedId",
                 [](QString p) { return replaced(p, "website_user_id=7", "website_user_id=%207"); },
                 kMismatch, true},
        Refusal {"fragmentOfAnotherUser",
                 [](QString p) { return replaced(p, "grants/?user_id=7", "grants/?user_id=70"); },
                 kMismatch, true},
        Refusal {"fragmentWithoutUser",
                 [](QString p) { return replaced(p, "grants/?user_id=7&amp;", "grants/?"); },
                 kMismatch, true},
        Refusal {"noFirstName",
                 [](QString p) { return replaced(p, "id=\"first_name\"", "id=\"given\""); },
                 kUnreadable, false},
        Refusal {"noTimezone",
                 [](QString p) { return replaced(p, "id=\"timezone\"", "id=\"zone\""); },
                 kUnreadable, false},
        Refusal {"shortToken", [](QString p) { return replaced(p, kToken, kToken.left(31)); },
                 kUnreadable, false},
        Refusal {"tokenWithSymbol",
                 [](QString p) { return replaced(p, kToken, kToken.left(31) + u'-'); }, kUnreadable,
                 false},
        Refusal {"noToken",
                 [](QString p) { return replaced(p, "name=\"csrfmiddlewaretoken\"", {}); },
                 kUnreadable, false},
        Refusal {"noUsername", [](QString p) { return replaced(p, "id=\"username\"", {}); },
                 kUpdate, false},
        Refusal {"noPhone", [](QString p) { return replaced(p, "id=\"phone_number\"", {}); },
                 kUpdate, false},
        Refusal {"noProfileTab",
                 [](QString p) {
                     // "#pro" is only the beginning of "#profile", and a tab's target has to match
                     // in full.
                     return replaced(p, "data-bs-target=\"#profile\"", "data-bs-target=\"#pro\"");
                 },
                 kUnreadable, false}),
    [](const testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

TEST(NativeAccountPage, aLongTokenIsTakenAndAFragmentElsewhereIsNotChecked)
{
    // The token doubled: there is a least length, but this much more is still accepted.
    QString page = replaced(profilePage(), kToken, kToken + kToken);
    // Names user 99, yet the page is read: the id is checked in the grants fragment and not in
    // every address on the page.
    page = replaced(page, "<div id=\"devices\">",
                    "<div hx-get=\"/notifications/?user_id=99\"></div><div id=\"devices\">");
    EXPECT_EQ(parse(page).csrfToken, kToken + kToken);
}

TEST(NativeAccountPage, timezoneComesFromTheScriptOnlyWhenItNamesOneOfferedZone)
{
    // The option stays on offer and only loses its selection, so the script is the one remaining
    // source of the zone.
    const QString unselected = replaced(profilePage(), "value=\"Australia/Perth\" selected",
                                        "value=\"Australia/Perth\"");
    // Puts the given script at the end of the body and returns the zone that was read.
    const auto withScript = [&](const QString &script) {
        return parse(replaced(unselected, "</body>", "<script>" + script + "</script></body>"))
            .profile.timezone;
    };
    // With nothing selected the zone is empty; the first option, UTC, is not taken as a browser
    // would.
    EXPECT_EQ(parse(unselected).profile.timezone, u"");
    // Spaces inside the call and either kind of quote are accepted.
    EXPECT_EQ(withScript("$( '#timezone' ).val(\"Australia/Perth\").trigger('change');"),
              u"Australia/Perth");
    // Two calls that name the same zone count as one.
    EXPECT_EQ(withScript("$('#timezone').val('Australia/Perth').trigger('change');"
                         "$(\"#timezone\").val('Australia/Perth').trigger(\"change\");"),
              u"Australia/Perth");
    // A zone that is not among the options is ignored.
    EXPECT_EQ(withScript("$('#timezone').val('Europe/Paris').trigger('change');"), u"");
    // Two different zones leave no way to choose, so neither is taken, not even the last.
    EXPECT_EQ(withScript("$('#timezone').val('Australia/Perth').trigger('change');"
                         "$('#timezone').val('UTC').trigger('change');"),
              u"");
    // Opening and closing quotes have to be of the same kind.
    EXPECT_EQ(withScript("$('#timezone').val('Australia/Perth\").trigger('change');"), u"");
    // An option without a value gives its text.
    EXPECT_EQ(
        parse(replaced(unselected, "<option>Australia/Sydney", "<option selected>Australia/Sydney"))
            .profile.timezone,
        u"Australia/Sydney");
}

TEST(NativeAccountPage, readOnlyOrDisabledFirstNameIsNotEditable)
{
    // Either attribute on the first name alone makes the whole profile read-only.
    for (const char *flag : {"readonly", "disabled"}) {
        const QString page = replaced(profilePage(), "id=\"first_name\"",
                                      QStringLiteral("id=\"first_name\" %1").arg(flag));
        EXPECT_FALSE(parse(page).profile.editable) << flag;
    }
}

TEST(NativeAccountPage, tabsAreListedOnceAndUnknownTabsIgnored)
{
    // Four targets in a row: one seen before, one unknown, one without the "#", and the original.
    // The one without "#" still counts as the driver ids tab.
    const QString page = replaced(profilePage(), "<li><button data-bs-target=\"#devices\">",
                                  "<li><button data-bs-target=\"#security\">Again</button></li>"
                                  "<li><button data-bs-target=\"#billing\">Billing</button></li>"
                                  "<li><button data-bs-target=\"driver-ids\">IDs</button></li>"
                                  "<li><button data-bs-target=\"#devices\">");
    // The repeated security tab keeps its first place, and driver ids stands before devices as on
    // the page.
    EXPECT_EQ(parse(page).sections,
              QList<NativeAccountSection>(
                  {NativeAccountSection::profile, NativeAccountSection::security,
                   NativeAccountSection::permissions, NativeAccountSection::driverIds,
                   NativeAccountSection::devices, NativeAccountSection::history,
                   NativeAccountSection::deleteAccount}));
}

TEST(NativeAccountPage, providersFollowTheirButtonsAndStatusLines)
{
    // A status line alone says connected, but offers no disconnect.
    QString page
        = replaced(profilePage(), "<button id=\"disconnect_google_btn\">Disconnect</button>", {});
    // A disabled button counts as no offer, here for connecting and below for disconnecting.
    page = replaced(page, "<button id=\"connect_microsoft_btn\">",
                    "<button id=\"connect_microsoft_btn\" disabled>");
    // The status line is read in spite of the space before the colon and the small letter. Apple,
    // which the plain fixture page does not list, now comes third.
    page = replaced(page, "<p>Microsoft: Not connected</p>",
                    "<p>Microsoft: Not connected</p><p>Apple :connected</p>"
                    "<button id=\"disconnect_apple_btn\" disabled>x</button>");
    const QList<NativeAccountProvider> providers = parse(page).providers;
    ASSERT_EQ(providers.size(), 3);
    EXPECT_EQ(providers.at(0), (NativeAccountProvider {"google", "Google", true, false, false}));
    EXPECT_EQ(providers.at(1),
              (NativeAccountProvider {"microsoft", "Microsoft", false, false, false}));
    EXPECT_EQ(providers.at(2), (NativeAccountProvider {"apple", "Apple", true, false, false}));

    // Without a security tab Google and Microsoft are still listed.
    const QString bare = replaced(profilePage(), "id=\"security\"", "id=\"elsewhere\"");
    const QList<NativeAccountProvider> listed = parse(bare).providers;
    ASSERT_EQ(listed.size(), 2);
    // Google's state is still found, so it does not depend on the element with the id "security".
    EXPECT_TRUE(listed.at(0).connected);
    EXPECT_FALSE(listed.at(1).connected);
}

TEST(NativeAccountPage, deviceIdFromAHeadingWithoutThePrefixIsEmpty)
{
    const QString page = replaced(profilePage(), "id=\"native-device-42\"", "id=\"device-42\"");
    // The device is kept with an empty id; one odd heading does not make the page unreadable.
    EXPECT_EQ(parse(page).devices.at(0).id, u"");
}

TEST(NativeAccountPage, deletionWithoutItsStepOrFormIsUnavailable)
{
    // Three separate edits: the confirmation step, the form and the acknowledgement label each
    // lose the id or target they are found by.
    QString page = replaced(profilePage(), "id=\"acct_del_step_confirm\"", "id=\"elsewhere\"");
    page = replaced(page, "id=\"acct_delete_form\"", {});
    page = replaced(page, "for=\"acct_del_ack_pending\"", {});
    const NativeAccountDeletion deletion = parse(page).deletion;
    EXPECT_FALSE(deletion.available);
    // The disclosures go with the missing step, while the warnings and the identity below are
    // found without it.
    EXPECT_TRUE(deletion.disclosures.isEmpty());
    EXPECT_EQ(deletion.warnings,
              QStringList({"Pre-starts are waiting.", "Owner accounts go last."}));
    EXPECT_EQ(deletion.pendingLabel, std::nullopt);
    EXPECT_EQ(deletion.identity.size(), 1);
}

TEST(NativeAccountPage, errorAlertsAreTheDismissibleErrorsAndDangers)
{
    // The line break inside the first alert is folded into one space. The third alert is a danger
    // too, but cannot be dismissed and is left out.
    const QString page = replaced(
        profilePage(), "<ul id=\"profileTabs\">",
        "<div class=\"alert alert-danger alert-dismissible\"> Enter a valid\n email. </div>"
        "<div class=\"alert alert-error alert-dismissible\">Phone is too long.</div>"
        "<div class=\"alert alert-danger\">Not dismissible.</div><ul id=\"profileTabs\">");
    const std::optional<HtmlDocument> document = HtmlDocument::parseWithin(page);
    // Stops before the document is dereferenced if the text could not be parsed.
    ASSERT_TRUE(document);
    EXPECT_EQ(nativeAccountErrorAlerts(*document),
              QStringList({"Enter a valid email.", "Phone is too long."}));
    // The complete page does carry a message, "Profile updated.", which is not an error.
    EXPECT_TRUE(nativeAccountErrorAlerts(*HtmlDocument::parseWithin(profilePage())).isEmpty());
}

TEST(NativeAccountPage, copyWithKeepsUsernameAndEditable)
{
    const NativeAccountProfile profile = parse(profilePage()).profile;
    // Fields that are not named here stay unset and keep the value of the original.
    const NativeAccountProfile changed
        = profile.copyWith({.firstName = QStringLiteral("Ana"), .timezone = QStringLiteral("UTC")});
    EXPECT_EQ(changed.firstName, u"Ana");
    EXPECT_EQ(changed.timezone, u"UTC");
    EXPECT_EQ(changed.lastName, profile.lastName);
    // The username and the editable mark are carried over from the profile that was read.
    EXPECT_EQ(changed.username, profile.username);
    EXPECT_EQ(changed.editable, profile.editable);
}

} // namespace
