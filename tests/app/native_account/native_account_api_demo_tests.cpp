// The account client against the demo platform's own "/profile/" page and
// forms: what the page offers, each change as the platform takes or refuses
// it, a password change that rotates the session, and the deletion.
#include "app/config/config.h"
#include "app/native_account/native_account_api.h"
#include "app/native_account/native_account_exception.h"
#include "app/native_account/native_account_transport.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tests/support/qt_printers.h"
#include "tools/demo_platform/routes/account_routes.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Signs in a real manager on the demo platform and gives the client a transport whose session
// callbacks share one value, m_current. Each test sets switches through pages() or user(), calls
// the client, and compares its answer with the platform's own state. What the page offers is read
// by load(), so a switch that changes the offer has to be set before that call.
class NativeAccountApiDemoTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        m_session = demo().signIn(DemoPlatformFixture::kDemoManagerId);
        // Starts equal to m_session.key and is shared with the transport's callbacks, so a
        // rotation they accept is seen by the tests as well.
        m_current = std::make_shared<std::optional<QString>>(m_session.key);
        const DemoAccount *account = demo().state().account(DemoPlatformFixture::kDemoManagerId);
        // A fatal failure here ends SetUp and skips the test body, so nothing below reads a null
        // account.
        ASSERT_TRUE(account);
        m_account = account;
        SavedTabsAccount verified {demo().origin(), account->websiteUserId, account->name,
                                   account->email, false};
        // The callbacks capture this copy of the pointer and not the fixture, so they hold the
        // value alive themselves.
        const std::shared_ptr<std::optional<QString>> current = m_current;
        auto transport = std::make_shared<NativeAccountTransport>(
            verified, m_session.key, [] { return true; },
            [current] { return sessionValue(*current); },
            [current](QString, QString rotated) { return acceptRotation(current, rotated); });
        api = std::make_unique<NativeAccountApi>(
            transport, CorvessenConfig::fromBuild().trainingSiteUrl(QStringLiteral("/training/")));
    }

    // The value comes in as a parameter and therefore lives in the coroutine's own frame; captures
    // of a coroutine lambda would live only as long as the lambda object.
    static QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
    {
        co_return value;
    }
    // As the boot screen does: the rotated session becomes the web one.
    static QCoro::Task<bool> acceptRotation(std::shared_ptr<std::optional<QString>> current,
                                            QString rotated)
    {
        *current = rotated;
        // True tells the transport that the rotated session was taken over.
        co_return true;
    }

    DemoAccountPages &pages() { return demo().state().feature<DemoAccountPages>(); }
    DemoAccountUser &user() { return pages().user(*m_account); }

    // Turns the outcome into text that can be compared: the sentence of a NativeAccountException,
    // or a marker no refusal uses. Other exceptions pass through and fail the test.
    template<typename T> QString failureOf(QCoro::Task<T> task)
    {
        try {
            awaitTask(std::move(task), 20s);
        } catch (const NativeAccountException &error) {
            return error.message();
        }
        return QStringLiteral("(succeeded)");
    }

    // Keeps the key of the first sign-in, against which the password test sees the rotation.
    DemoState::Session m_session;
    std::shared_ptr<std::optional<QString>> m_current;
    const DemoAccount *m_account = nullptr;
    std::unique_ptr<NativeAccountApi> api;
};

TEST_F(NativeAccountApiDemoTest, readsWhatTheProfilePageOffers)
{
    const NativeAccountData data = awaitTask(api->load(), 20s);
    EXPECT_EQ(data.profile.firstName, user().firstName);
    EXPECT_EQ(data.profile.email, user().email);
    EXPECT_TRUE(data.profile.editable);
    EXPECT_FALSE(data.profile.username.isEmpty());
    EXPECT_TRUE(data.timezones.contains(data.profile.timezone))
        << data.profile.timezone.toStdString();
    EXPECT_EQ(data.sections.size(), 8);
    EXPECT_EQ(data.sections.first(), NativeAccountSection::profile);
    // Guards the at(0) below, where Google is expected first.
    ASSERT_GE(data.providers.size(), 2);
    EXPECT_EQ(data.providers.at(0).connected, user().providers.contains("google"));
    ASSERT_EQ(data.devices.size(), user().devices.size());
    // Exactly one of the devices is read-only; the device test relies on there being another one
    // that is not.
    EXPECT_EQ(std::count_if(data.devices.cbegin(), data.devices.cend(),
                            [](const NativeAccountDevice &d) { return d.readOnly; }),
              1);
    EXPECT_TRUE(data.deletion.available);
    // The label is there only while work is pending, so this account starts with some.
    EXPECT_TRUE(data.deletion.pendingLabel);
    EXPECT_FALSE(data.deletion.disclosures.isEmpty());

    // A zone the page's script sets reads the same.
    pages().timezoneSetByScript = true;
    EXPECT_EQ(awaitTask(api->load(), 20s).profile.timezone, data.profile.timezone);
}

TEST_F(NativeAccountApiDemoTest, refusesAPageThatNamesAnotherUser)
{
    const QString mismatch = QStringLiteral("The account response does not match your sign-in.");
    pages().frameUserId = DemoPlatformFixture::kDemoViewerId;
    EXPECT_EQ(failureOf(api->load()), mismatch);
    // Each switch is put back before the next is set, so that every refusal has a single cause.
    pages().frameUserId.reset();
    pages().fragmentAddressUserId = DemoPlatformFixture::kDemoViewerId;
    EXPECT_EQ(failureOf(api->load()), mismatch);
    pages().fragmentAddressUserId.reset();
    pages().withoutUsername = true;
    EXPECT_EQ(failureOf(api->load()), u"My account needs an app update to read this page.");
    // No load has succeeded in this test, so there is no earlier data to keep.
    EXPECT_EQ(api->data(), std::nullopt);
}

TEST_F(NativeAccountApiDemoTest, aSavedProfileIsThePlatformsAndARefusedOneKeepsTheData)
{
    const NativeAccountData before = awaitTask(api->load(), 20s);
    const NativeAccountData saved = awaitTask(
        api->saveProfile(before.profile.copyWith({.firstName = QStringLiteral("  Robin ")})), 20s);
    // The spaces around the typed name are gone both in the answer and in what the platform
    // stored.
    EXPECT_EQ(saved.profile.firstName, u"Robin");
    EXPECT_EQ(user().firstName, u"Robin");
    EXPECT_TRUE(saved.messages.contains("Your profile was updated."));
    EXPECT_EQ(pages().profileSaves, 1);

    // A well-formed address passes the client's checks; only the platform knows that it is taken.
    const QString taken = QStringLiteral("admin@corvessen.test");
    EXPECT_EQ(failureOf(api->saveProfile(saved.profile.copyWith({.email = taken}))),
              u"This email address is already in use by another user.");
    // The refused address leaves no trace: the data is still the answer to the first save.
    EXPECT_EQ(api->data(), saved);
    EXPECT_EQ(pages().profileSaves, 1);
}

TEST_F(NativeAccountApiDemoTest, aPasswordChangeGoesOnWithTheRotatedSession)
{
    // The client refuses a password while a provider is linked on the loaded page, so the links go
    // before the load.
    user().providers.clear();
    awaitTask(api->load(), 20s);
    // Nine matching characters satisfy the client's rule of eight, so this refusal comes from the
    // platform.
    EXPECT_EQ(failureOf(api->changePassword("password1", "password1")),
              u"This password is too common.");
    const NativeAccountData changed
        = awaitTask(api->changePassword("a long new secret", "a long new secret"), 20s);
    // Only the accepted change is counted, not the refused one before it.
    EXPECT_EQ(pages().passwordChanges, 1);
    EXPECT_NE(*m_current, m_session.key);
    EXPECT_EQ(api->transport()->session(), *m_current);
    EXPECT_TRUE(changed.messages.contains("Your password was changed."));
    // Later calls go on with the new session.
    EXPECT_EQ(awaitTask(api->load(), 20s).profile.email, user().email);
}

TEST_F(NativeAccountApiDemoTest, deviceAlertsAndAProviderChangeThroughTheirForms)
{
    const NativeAccountData data = awaitTask(api->load(), 20s);
    const auto device = std::find_if(data.devices.cbegin(), data.devices.cend(),
                                     [](const NativeAccountDevice &d) { return !d.readOnly; });
    ASSERT_NE(device, data.devices.cend());
    ASSERT_TRUE(device->alertAction);
    // The page offers one alert action at a time, so using "disable" has to leave "enable" on
    // offer, and the reverse.
    const QString flipped
        = *device->alertAction == u"disable" ? QStringLiteral("enable") : QStringLiteral("disable");
    const NativeAccountData toggled
        = awaitTask(api->deviceAction(device->id, *device->alertAction), 20s);
    // The answer brings new records, so the device is looked up again by its id.
    const auto after
        = std::find_if(toggled.devices.cbegin(), toggled.devices.cend(),
                       [&](const NativeAccountDevice &d) { return d.id == device->id; });
    ASSERT_NE(after, toggled.devices.cend());
    EXPECT_EQ(after->alertAction, flipped);

    user().providers.insert(QStringLiteral("google"));
    // The client goes by the page it last read; without this load it would not know of the new
    // link.
    awaitTask(api->load(), 20s);
    const NativeAccountData disconnected = awaitTask(api->disconnectProvider("google"), 20s);
    EXPECT_FALSE(user().providers.contains("google"));
    EXPECT_FALSE(disconnected.providers.at(0).connected);
}

TEST_F(NativeAccountApiDemoTest, deletionEndsOnTheDeletedPageAlsoWhenItSendsToLogin)
{
    pages().accountDeletedRedirectsToLogin = true;
    awaitTask(api->load(), 20s);
    // Work is pending and not acknowledged, so the client stops this itself.
    EXPECT_EQ(failureOf(api->deleteAccount(false, "DELETE")),
              u"Complete the account deletion confirmations first.");
    // Case and surrounding spaces of the confirmation word do not matter.
    awaitTask(api->deleteAccount(true, " delete "), 20s);
    EXPECT_EQ(demo().state().account(DemoPlatformFixture::kDemoManagerId), nullptr);
}

TEST_F(NativeAccountApiDemoTest, aDeletionThePlatformRefusesShowsItsReason)
{
    // Read while nothing was waiting; a check queued since makes the
    // platform ask for the acknowledgement the page did not.
    user().pendingWork = false;
    ASSERT_FALSE(awaitTask(api->load(), 20s).deletion.pendingLabel);
    // Set after the load on purpose: the client still holds a page without the label, lets the
    // request through, and the platform has to refuse it.
    user().pendingWork = true;
    EXPECT_EQ(failureOf(api->deleteAccount(false, "DELETE")),
              u"Confirm that the pre-start checks waiting to sync will be lost.");
    EXPECT_NE(demo().state().account(DemoPlatformFixture::kDemoManagerId), nullptr);
}

} // namespace
