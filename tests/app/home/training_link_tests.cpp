// The training videos: the signed link from the demo platform, the
// unsigned page whenever that cannot be had, and only https addresses
// handed to the browser.
#include "app/config/config.h"
#include "app/native_account/signed_training_url.h"
#include "app/native_account/training_link_reply.h"
#include "platform/url_launcher/url_launcher.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/home_routes.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Records what it is asked to open; opens nothing.
class RecordingUrlLauncher : public UrlLauncher
{
public:
    bool canLaunch(const QUrl &) const override { return answer; }
    bool launch(const QUrl &url) override
    {
        launched.append(url);
        return answer;
    }

    // Steers both methods: false plays a system where no program takes the address, and launch()
    // still records it.
    bool answer = true;
    QList<QUrl> launched;
};

// The parameter is taken by value, so the coroutine frame owns its copy and the task stays valid
// after the caller's temporaries are gone.
QCoro::Task<std::optional<QString>> sessionValue(std::optional<QString> value)
{
    co_return value;
}

SessionReader fixedSession(std::optional<QString> session)
{
    // Not a coroutine itself: the captured value is passed on to sessionValue(), so the task does
    // not need the lambda to outlive it, and each call makes a new task.
    return [session] { return sessionValue(session); };
}

class TrainingLinkTest : public DemoPlatformTest
{
protected:
    CorvessenConfig config = CorvessenConfig::fromBuild();
    // Must stay below config, since members are initialised in declaration order and this one
    // reads it.
    QUrl unsigned_ = config.trainingSiteUrl(QStringLiteral("/training/"));
};

TEST_F(TrainingLinkTest, signedLinkComesFromThePlatformForTheSession)
{
    const DemoState::Session session = demo().signIn();
    const QUrl url = awaitTask(resolveSignedTrainingUrl(config, fixedSession(session.key)));
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), unsigned_.host());
    EXPECT_EQ(url.path(), QStringLiteral("/training/signed-in/"));
    EXPECT_TRUE(url.query().startsWith(QStringLiteral("token=")));
    EXPECT_EQ(demo().state().feature<DemoHomeKnobs>().trainingLinkRequests, 1);
}

TEST_F(TrainingLinkTest, theUnsignedPageStandsInForAnyLinkThatCannotBeHad)
{
    // No session: the platform is not even asked.
    EXPECT_EQ(awaitTask(resolveSignedTrainingUrl(config, fixedSession(std::nullopt))), unsigned_);
    // Counted at this point because the cases below do carry a session.
    EXPECT_EQ(demo().state().feature<DemoHomeKnobs>().trainingLinkRequests, 0);
    // A session the platform does not know: its login redirect is no link.
    EXPECT_EQ(awaitTask(resolveSignedTrainingUrl(config, fixedSession(QStringLiteral("gone")))),
              unsigned_);

    // From here on the session is a known one, so the plain http scheme is what gets the link
    // turned down.
    const DemoState::Session session = demo().signIn();
    demo().state().feature<DemoHomeKnobs>().trainingLinkUrl
        = QStringLiteral("http://www.corvessen.example/training/signed-in/?token=1");
    EXPECT_EQ(awaitTask(resolveSignedTrainingUrl(config, fixedSession(session.key))), unsigned_);

    // The session changed while the link was asked for.
    demo().state().feature<DemoHomeKnobs>().trainingLinkUrl.reset();
    // The counter sits behind a shared pointer so that copies of the reader count together and the
    // const lambda can still raise it.
    auto reads = std::make_shared<int>(0);
    const SessionReader changing = [reads, key = session.key] {
        // The first read gives the signed-in key and each later one gives another, so a link asked
        // for under the first key no longer belongs to the current session.
        return sessionValue(++*reads == 1 ? key : QStringLiteral("another"));
    };
    EXPECT_EQ(awaitTask(resolveSignedTrainingUrl(config, changing)), unsigned_);
}

TEST(TrainingLinkReply, takesOnlyAnHttpsLinkToTheSignedInPageOfTheTrainingSite)
{
    const QUrl site(QStringLiteral("https://www.corvessen.example/training/"));
    const auto parse = [&](const char *body) { return parseTrainingLinkUrl(body, site); };
    EXPECT_EQ(parse(R"({"url": "https://www.corvessen.example/training/signed-in/?t=1"})"),
              QUrl(QStringLiteral("https://www.corvessen.example/training/signed-in/?t=1")));
    EXPECT_EQ(parse(R"({"url": "http://www.corvessen.example/training/signed-in/"})"),
              std::nullopt);
    EXPECT_EQ(parse(R"({"url": "https://evil.example/training/signed-in/"})"), std::nullopt);
    // Host and path are right in this one; the user name and password before the host are enough
    // to refuse it.
    EXPECT_EQ(parse(R"({"url": "https://a:b@www.corvessen.example/training/signed-in/"})"),
              std::nullopt);
    EXPECT_EQ(parse(R"({"url": "https://www.corvessen.example/training/"})"), std::nullopt);
    EXPECT_EQ(parse(R"({"url": 1})"), std::nullopt);
    EXPECT_EQ(parse("not json"), std::nullopt);
}

TEST(TrainingVideos, onlyHttpsAddressesReachTheBrowser)
{
    RecordingUrlLauncher launcher;
    const QUrl secure(QStringLiteral("https://www.corvessen.example/training/"));
    EXPECT_TRUE(launchTrainingVideos(&launcher, secure));
    EXPECT_FALSE(launchTrainingVideos(
        &launcher, QUrl(QStringLiteral("http://www.corvessen.example/training/"))));
    EXPECT_FALSE(launchTrainingVideos(&launcher, QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(launchTrainingVideos(nullptr, secure));
    // One entry after four calls: the http address, the file address and the call without a
    // launcher added nothing. This has to come before answer turns false, because the recorder
    // lists failed launches too.
    EXPECT_EQ(launcher.launched, QList<QUrl> {secure});
    // Nothing opened it: a failure the caller reports.
    launcher.answer = false;
    EXPECT_FALSE(launchTrainingVideos(&launcher, secure));
}

} // namespace
