// The own-account transport on the demo platform's own account pages: a
// signed-in session reads its profile, saves through the page's form and
// carries on with the session a new password rotated in.
#include "app/native_account/native_account_transport.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
{
    co_return value;
}

class NativeAccountTransportOnPlatform : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        // Without a linked sign-in, which would have to go before a password.
        const DemoState::Session session = demo().signIn(DemoPlatformFixture::kDemoViewerId);
        liveSession = session.key;
        transport = std::make_shared<NativeAccountTransport>(
            SavedTabsAccount {.origin = demo().origin(),
                              .websiteUserId = DemoPlatformFixture::kDemoViewerId},
            session.key, [] { return true; }, [this] { return sessionValue(liveSession); },
            [this](QString previous, QString next) { return rotate(this, previous, next); });
    }

    // As the boot screen does: the web view's cookie becomes the new one.
    static QCoro::Task<bool> rotate(NativeAccountTransportOnPlatform *test, QString previous,
                                    QString next)
    {
        if (previous != test->liveSession)
            co_return false;
        test->liveSession = next;
        co_return true;
    }

    NativeAccountResponse load(const QString &path, NativeAccountFields query = {})
    {
        return awaitTask(transport->getHtml(path, std::move(query)), 30s);
    }

    std::shared_ptr<NativeAccountTransport> transport;
    std::optional<QString> liveSession;
};

TEST_F(NativeAccountTransportOnPlatform, aNewPasswordCarriesOnWithTheRotatedSession)
{
    const NativeAccountResponse profile = load(QStringLiteral("/profile/"));
    ASSERT_TRUE(transport->csrfToken());
    ASSERT_TRUE(profile.document);
    const QString first = transport->session();

    const NativeAccountResponse changed = awaitTask(
        transport->postForm(
            QStringLiteral("/profile/"),
            {{QStringLiteral("change_password"), QStringLiteral("1")},
             {QStringLiteral("new_password"), QStringLiteral("Harbour-lights-42")},
             {QStringLiteral("confirm_password"), QStringLiteral("Harbour-lights-42")}}),
        30s);
    EXPECT_EQ(changed.statusCode, 200);
    EXPECT_EQ(changed.uri.query(), QStringLiteral("tab=security"));
    EXPECT_NE(transport->session(), first);
    EXPECT_EQ(transport->session(), liveSession);
    EXPECT_EQ(load(QStringLiteral("/profile/")).statusCode, 200);
}

TEST_F(NativeAccountTransportOnPlatform, aRefusedPasswordIsThePageWithItsAlertAndKeepsTheSession)
{
    load(QStringLiteral("/profile/"));
    const QString first = transport->session();
    const NativeAccountResponse refused = awaitTask(
        transport->postForm(QStringLiteral("/profile/"),
                            {{QStringLiteral("change_password"), QStringLiteral("1")},
                             {QStringLiteral("new_password"), QStringLiteral("short")},
                             {QStringLiteral("confirm_password"), QStringLiteral("short")}}),
        30s);
    EXPECT_EQ(refused.statusCode, 200);
    EXPECT_TRUE(refused.body.contains(QStringLiteral("This password is too short.")));
    EXPECT_EQ(transport->session(), first);
}

} // namespace
