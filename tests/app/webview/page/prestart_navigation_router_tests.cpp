// Which platform links name a web pre-start, and the per-page queue that hands
// them to the native pre-start flow one at a time.
#include "app/prestart/link/prestart_link.h"
#include "app/webview/prestart_navigation_router.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QList>
#include <QStringList>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Given to fromUri and to the router as the platform's host. link() spells the same host inside
// its address, so a change here has to be made there too, or links built by link() would stop
// matching.
const QString kHost = QStringLiteral("fleet.example.com");

QUrl link(const QString &pathAndQuery)
{
    return QUrl(QStringLiteral("https://fleet.example.com") + pathAndQuery);
}

struct LinkCase
{
    const char *address;
    std::optional<PrestartLink> expected;
};

// A {} argument stands for an absent id: expect({}, 7) is asset 7 with no pre-start id, no
// template and no taking over.
PrestartLink expect(std::optional<QString> prestartId, std::optional<qint64> assetId,
                    std::optional<qint64> templateId = std::nullopt, bool takeOver = false)
{
    return PrestartLink {prestartId, assetId, templateId, takeOver};
}

TEST(PrestartLinkTest, readsOnlyWellFormedPrestartLinksOfThePlatformHost)
{
    // Each row pins one reading rule. The id cps%2012 decodes to "cps 12" and is expected as
    // CPS12, without the space and in capitals. Asset ids run from 1 to 2147483647, the largest
    // signed 32-bit number, though the field is 64 bits wide, so 2147483648 is refused. A repeated
    // parameter is refused even when the second one is blank, and a template id alone names no
    // pre-start.
    const LinkCase cases[] = {
        {"https://fleet.example.com/pre-start/?asset_id=7", expect({}, 7)},
        {"https://FLEET.example.com/pre-start?asset_id=7", expect({}, 7)},
        {"https://fleet.example.com/pre-start-perform/?pre_start_id=cps%2012&asset_id=",
         expect(QStringLiteral("CPS12"), {})},
        {"https://fleet.example.com/pre-start-perform?pre_start_id=42&pre_start_template_id=3"
         "&action=take_over",
         expect(QStringLiteral("42"), {}, 3, true)},
        {"https://fleet.example.com/pre-start/?asset_id=7&taking_over=1", expect({}, 7, {}, true)},
        // A blank sticker code counts as none.
        {"https://fleet.example.com/pre-start/?pre_start_id=&asset_id=7", expect({}, 7)},
        {"https://fleet.example.com/pre-start/?pre_start_id=%20%09&asset_id=7", expect({}, 7)},
        {"https://fleet.example.com/pre-start/?asset_id=7&no_login=false&action=", expect({}, 7)},
        {"https://fleet.example.com:443/pre-start/?asset_id=2147483647", expect({}, 2147483647)},
        // Not the platform's address.
        {"http://fleet.example.com/pre-start/?asset_id=7", {}},
        {"https://other.example.com/pre-start/?asset_id=7", {}},
        {"https://fleet.example.com:8443/pre-start/?asset_id=7", {}},
        {"https://user@fleet.example.com/pre-start/?asset_id=7", {}},
        {"https://fleet.example.com/pre-starts/?asset_id=7", {}},
        // Not a link the native flow may run.
        {"https://fleet.example.com/pre-start/?asset_id=7&no_login=%20TRUE%20", {}},
        {"https://fleet.example.com/pre-start/?asset_id=7&action=review", {}},
        {"https://fleet.example.com/pre-start/?asset_id=7&asset_id=8", {}},
        {"https://fleet.example.com/pre-start/?pre_start_id=1&action=take_over&action=", {}},
        {"https://fleet.example.com/pre-start/?asset_id=0", {}},
        {"https://fleet.example.com/pre-start/?asset_id=2147483648", {}},
        {"https://fleet.example.com/pre-start/?asset_id=12345678901", {}},
        {"https://fleet.example.com/pre-start/?asset_id=-4", {}},
        {"https://fleet.example.com/pre-start/?pre_start_id=PS12", {}},
        {"https://fleet.example.com/pre-start/?pre_start_id=", {}},
        {"https://fleet.example.com/pre-start/?pre_start_template_id=3", {}},
        {"https://fleet.example.com/pre-start/?asset_id=7&x=%FF", {}},
    };
    for (const LinkCase &testCase : cases) {
        const QUrl address(QString::fromUtf8(testCase.address));
        EXPECT_EQ(PrestartLink::fromUri(address, kHost), testCase.expected) << testCase.address;
    }
}

// The native flow's answer to one link, given by the test when it likes.
struct Answer
{
    // Empty until the test answers; true means the native flow took the link, false that it
    // declined it.
    std::optional<bool> handled;
    bool fails = false;
};

// Polls every 5 ms until the test fills in the answer. The shared pointer is taken by value, so
// the coroutine's frame keeps the Answer alive across its suspensions, whatever happens to the
// fixture's list.
QCoro::Task<bool> answerWhenGiven(std::shared_ptr<Answer> answer)
{
    while (!answer->handled && !answer->fails)
        co_await QCoro::sleepFor(5ms);
    // Tested first because a failing answer may leave handled empty, and an empty optional must
    // not be dereferenced.
    if (answer->fails)
        throw std::runtime_error("native flow unavailable");
    co_return *answer->handled;
}

class PrestartNavigationRouterTest : public ::testing::Test
{
protected:
    // Replaces the router of an earlier call, so a reference returned before must not be used
    // afterwards. Without an opener the router gets a default-constructed one.
    PrestartNavigationRouter &makeRouter(bool withOpener = true)
    {
        PrestartNavigationRouter::Opener opener;
        if (withOpener) {
            opener = [this](const PrestartLink &link) {
                // The key and its Answer are added in the same call, so once waitForOffers(n)
                // succeeds, answers[n - 1] exists.
                offered.append(PrestartNavigationRouter::keyOf(link));
                answers.append(std::make_shared<Answer>());
                return answerWhenGiven(answers.last());
            };
        }
        router = std::make_unique<PrestartNavigationRouter>(
            kHost, opener,
            [this](const QUrl &url, bool rewriteEntry) {
                loaded.append(url);
                EXPECT_TRUE(rewriteEntry);
            },
            [this] { ++restores; });
        return *router;
    }

    // At least count, not exactly; the tests compare the whole list where an extra offer would
    // matter.
    bool waitForOffers(qsizetype count)
    {
        return awaitCondition([&] { return offered.size() >= count; });
    }

    std::unique_ptr<PrestartNavigationRouter> router;
    QStringList offered;
    QList<std::shared_ptr<Answer>> answers;
    QList<QUrl> loaded;
    int restores = 0;
};

TEST_F(PrestartNavigationRouterTest, waitsForTheSessionThenHandsOverOneLinkAtATime)
{
    PrestartNavigationRouter &router = makeRouter();
    const QUrl a = link(QStringLiteral("/pre-start/?asset_id=1"));
    const QUrl b = link(QStringLiteral("/pre-start/?asset_id=2"));
    const QUrl c = link(QStringLiteral("/pre-start/?asset_id=3"));

    // True means the router has taken charge of the link, not that it has been opened.
    EXPECT_TRUE(router.offer(a));
    QTest::qWait(30);
    EXPECT_TRUE(offered.isEmpty()) << "nothing is offered before the session is ready";

    router.sessionReady();
    ASSERT_TRUE(waitForOffers(1));
    // A page that redirects to the link being opened does not open it twice;
    // of the links that queue meanwhile only the latest waits.
    EXPECT_TRUE(router.offer(a));
    // While asset 1 is still open, asset 2 waits and is then displaced by asset 3, so the second
    // offer is for 3 and 2 is never handed over.
    EXPECT_TRUE(router.offer(b));
    EXPECT_TRUE(router.offer(c));
    answers[0]->handled = true;
    ASSERT_TRUE(waitForOffers(2));
    answers[1]->handled = true;
    ASSERT_TRUE(awaitCondition([&] { return restores == 1; }));

    EXPECT_EQ(
        offered,
        (QStringList {QStringLiteral("null|1|null|false"), QStringLiteral("null|3|null|false")}));
    EXPECT_TRUE(loaded.isEmpty());
}

TEST_F(PrestartNavigationRouterTest, loadsADeclinedOrFailedLinkInThePage)
{
    PrestartNavigationRouter &router = makeRouter();
    router.sessionReady();
    const QUrl declined = link(QStringLiteral("/pre-start/?asset_id=1"));
    const QUrl failing = link(QStringLiteral("/pre-start/?pre_start_id=9"));

    ASSERT_TRUE(router.offer(declined));
    ASSERT_TRUE(waitForOffers(1));
    answers[0]->handled = false;
    ASSERT_TRUE(awaitCondition([&] { return loaded.size() == 1; }));

    ASSERT_TRUE(router.offer(failing));
    ASSERT_TRUE(waitForOffers(2));
    answers[1]->fails = true;
    ASSERT_TRUE(awaitCondition([&] { return loaded.size() == 2; }));

    EXPECT_EQ(loaded, (QList<QUrl> {declined, failing}));
    // Each link was alone in the queue, so each one ends with its own restore, unlike the two
    // chained links of the test before, which share one.
    EXPECT_EQ(restores, 2);
}

TEST_F(PrestartNavigationRouterTest, refusesWhatItCannotOfferAndStopsWhenDisposed)
{
    PrestartNavigationRouter &withoutOpener = makeRouter(false);
    withoutOpener.sessionReady();
    EXPECT_FALSE(withoutOpener.accepts(link(QStringLiteral("/pre-start/?asset_id=1"))));
    EXPECT_FALSE(withoutOpener.offer(link(QStringLiteral("/pre-start/?asset_id=1"))));

    PrestartNavigationRouter &router = makeRouter();
    router.sessionReady();
    EXPECT_FALSE(router.offer(link(QStringLiteral("/pre-start/?asset_id=1&no_login=true"))));
    EXPECT_FALSE(router.offer(link(QStringLiteral("/settings/"))));

    ASSERT_TRUE(router.offer(link(QStringLiteral("/pre-start/?asset_id=1"))));
    ASSERT_TRUE(waitForOffers(1));
    // Accepted because it queues behind asset 1; dispose() then has both an open link and a
    // waiting one to deal with.
    EXPECT_TRUE(router.offer(link(QStringLiteral("/pre-start/?asset_id=2"))));
    router.dispose();
    answers[0]->handled = false;
    // Ten polling rounds of answerWhenGiven, enough for the late answer to reach the disposed
    // router before the checks.
    QTest::qWait(50);

    EXPECT_EQ(offered.size(), 1) << "the queued link is dropped";
    EXPECT_TRUE(loaded.isEmpty()) << "a disposed page loads nothing";
    EXPECT_EQ(restores, 0);
    EXPECT_FALSE(router.offer(link(QStringLiteral("/pre-start/?asset_id=3"))));
}

} // namespace
