// Whether the account may use the AI assistant, asked of the demo platform
// over TLS: each answer the platform can give, and the session checks
// around the request.
#include "app/ai_sidebar/ai_sidebar_access_service.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/ai_chat_routes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh sign-in at the demo platform. The knobs decide what the platform replies,
// the reader passed to service() decides which session the checker finds when it looks, and
// check() asks about the signed-in session in every case.
class AiSidebarAccessTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        session = demo().signIn().key;
    }

    DemoAiChatKnobs &knobs() { return demo().state().feature<DemoAiChatKnobs>(); }

    // A service whose reader answers `live` (the signed-in session unless
    // told otherwise) and, once asked `changeAfter` times, `later`.
    std::unique_ptr<AiSidebarAccessService> service(std::optional<QString> live = {},
                                                    int changeAfter = 0,
                                                    std::optional<QString> later = {})
    {
        // The reader's closure is constant, so its count sits behind a shared pointer, which
        // copies of the reader share too.
        auto reads = std::make_shared<int>(0);
        const std::optional<QString> first = live ? live : std::optional<QString>(session);
        SessionReader reader
            = [reads, first, changeAfter, later]() -> QCoro::Task<std::optional<QString>> {
            ++*reads;
            // With `changeAfter` 0 the session never changes; with 1 the first read gives `first`
            // and the second already gives `later`.
            if (changeAfter > 0 && *reads > changeAfter)
                co_return later;
            co_return first;
        };
        // The two seconds must stay below the stall of four seconds that the slow-platform test
        // sets.
        return std::make_unique<AiSidebarAccessService>(demo().origin(), reader,
                                                        std::chrono::seconds(2));
    }

    AiSidebarAccess check(AiSidebarAccessService &checker)
    {
        return awaitTask(checker.checkAvailable(session));
    }

    QString session;
};

} // namespace

TEST_F(AiSidebarAccessTest, answersByThePlatformsReply)
{
    struct Case
    {
        const char *name;
        int status;
        std::optional<QByteArray> body;
        AiSidebarAccess expected;
    };
    // A yes takes a `sessions` array, even an empty one; an object or cut-off JSON gives no. A
    // redirect, 403 and 404 are refusals, while 400 and 500 tell nothing about access and give
    // none.
    const Case cases[] = {
        {"session list", 0, std::nullopt, AiSidebarAccess::yes},
        {"empty list", 0, QByteArrayLiteral("{\"sessions\": []}"), AiSidebarAccess::yes},
        {"sessions as an object", 0, QByteArrayLiteral("{\"sessions\": {}}"), AiSidebarAccess::no},
        {"invalid JSON", 0, QByteArrayLiteral("{\"sessions\": ["), AiSidebarAccess::no},
        {"redirect to sign-in", 302, std::nullopt, AiSidebarAccess::no},
        {"forbidden", 403, std::nullopt, AiSidebarAccess::no},
        {"not found", 404, std::nullopt, AiSidebarAccess::no},
        {"server error", 500, std::nullopt, AiSidebarAccess::none},
        {"bad request", 400, std::nullopt, AiSidebarAccess::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        knobs().sessionsStatus = c.status;
        knobs().sessionsBody = c.body;
        // A new service for each row, so that no row depends on what an earlier one left behind.
        auto checker = service();
        EXPECT_EQ(check(*checker), c.expected);
    }
    EXPECT_EQ(knobs().lastSessionsCookie, "sessionid=" + session.toUtf8());
}

TEST_F(AiSidebarAccessTest, asksNothingForAnotherOrNoSession)
{
    auto other = service(QStringLiteral("someoneelsesession0000000000000"));
    EXPECT_EQ(check(*other), AiSidebarAccess::no);
    // A null string still fills the optional, so the reader answers with it and not with the
    // signed-in session.
    auto none = service(QString());
    EXPECT_EQ(check(*none), AiSidebarAccess::no);
    EXPECT_EQ(knobs().sessionsRequests, 0);
}

TEST_F(AiSidebarAccessTest, dropsAnAnswerForASessionThatChangedMeanwhile)
{
    // The first read matches, so the request goes out; the second finds another session, so the
    // reply, a yes by itself, is dropped.
    auto checker = service({}, 1, QStringLiteral("anothersession0000000000000000"));
    EXPECT_EQ(check(*checker), AiSidebarAccess::none);
    EXPECT_EQ(knobs().sessionsRequests, 1);
}

TEST_F(AiSidebarAccessTest, aClosedServiceOrASlowPlatformGivesNoAnswer)
{
    auto closed = service();
    closed->dispose();
    EXPECT_EQ(check(*closed), AiSidebarAccess::none);
    EXPECT_EQ(knobs().sessionsRequests, 0);

    knobs().sessionsStall = std::chrono::seconds(4);
    auto slow = service();
    EXPECT_EQ(check(*slow), AiSidebarAccess::none);
}

TEST_F(AiSidebarAccessTest, tellsASignedOutSessionFromALiveOne)
{
    auto live = service();
    EXPECT_EQ(awaitTask(live->checkSignedIn()), std::optional<bool>(true));
    // The session ends at the platform only: the new reader still returns the same key, so the
    // false has to come from the platform's answer.
    demo().state().endSession(session);
    auto ended = service();
    EXPECT_EQ(awaitTask(ended->checkSignedIn()), std::optional<bool>(false));
}
