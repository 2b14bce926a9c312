/*
 * Checks how the client reads the immobilisation page, and how it decides when a command may be
 * sent. The page tests hand built HTML straight to the parser. The fixture tests sign in to a demo
 * platform, change its behaviour through its feature state and the request knobs, and then compare
 * what the client returns with what the platform recorded. The rule that ties the fixture tests
 * together is a per-asset mark: a command whose outcome is unknown sets it, and it blocks further
 * commands until a status read begun afterwards completes.
 */
#include "app/platform_data/live_map_immobilisation_endpoints.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/immobilisation_routes.h"

namespace {

// Also the key under which the knobs hold failures, delays and recorded requests, so it has to
// equal the path the client requests.
const QString kPage = QStringLiteral("/asset_immobilisation/");
const QString kUnexpectedImmobilisation
    = QStringLiteral("The platform returned unexpected immobilisation data.");
// The client gives this answer without sending anything, whereas kUnconfirmed follows a command
// that did go out. The tests tell the two situations apart by the message alone.
const QString kRefreshFirst = QStringLiteral("Refresh the status before sending another command.");
const QString kNoPermission
    = QStringLiteral("You no longer have permission to control this asset.");
const QString kUnconfirmed = QStringLiteral(
    "The platform did not confirm the command. Refresh the status before trying again.");
const QUrl kImmobilisationOrigin(QStringLiteral("https://fleet.example"));

// The spaces around each value are deliberate: the parser has to trim them. A count of 2 gives "
// value 0 " and " value 1 ", which are expected back as "value 0" and "value 1".
QString statusValues(int count)
{
    QString html;
    for (int i = 0; i < count; ++i)
        html += QStringLiteral("<span class=\"status-value\"> value %1 </span>").arg(i);
    return html;
}

// Two status values are the one count the parser accepts, so the links alone decide what a case
// yields.
QString withLinks(const QString &links)
{
    return statusValues(2) + links;
}

} // namespace

TEST(ImmobilisationPageTest, StatusValuesMustBeExactlyTwo)
{
    for (int count : {0, 1, 3}) {
        try {
            detail::parseImmobilisation(statusValues(count), QStringLiteral("5"),
                                        kImmobilisationOrigin);
            // Reached only if the parser accepted a wrong count. The failure is not fatal, so the
            // remaining counts still run.
            ADD_FAILURE() << count;
        } catch (const LiveMapException &error) {
            EXPECT_EQ(error.message(), kUnexpectedImmobilisation);
        }
    }
    const LiveMapImmobilisation page
        = detail::parseImmobilisation(statusValues(2), QStringLiteral("5"), kImmobilisationOrigin);
    EXPECT_EQ(page.assetStatus(), QStringLiteral("value 0"));
    EXPECT_EQ(page.lastCommand(), QStringLiteral("value 1"));
    EXPECT_FALSE(page.notice());
    EXPECT_TRUE(page.logHeaders().isEmpty());
}

TEST(ImmobilisationPageTest, OnlyLinksBackToThisAssetsPageCountAsActions)
{
    struct Case
    {
        const char *links;
        bool immobilise;
        bool mobilise;
    };
    // The first two rows show what may vary: an escaped or plain ampersand, the order of the
    // parameters, and an absolute address whose port 443 is the https default and so the same
    // origin. Each later row departs in one respect, such as an extra or repeated parameter,
    // another asset, host, port or path, a user name, or an unknown action. The last is not a
    // valid URL, and must be passed over without an exception.
    const Case cases[] = {
        {R"(<a href="/asset_immobilisation/?asset_id=5&amp;action=immobilise">I</a>
            <a href="/asset_immobilisation/?action=mobilise&asset_id=5">M</a>)",
         true, true},
        {R"(<a href="https://fleet.example:443/asset_immobilisation/?asset_id=5&action=mobilise">)",
         false, true},
        {R"(<a href="/asset_immobilisation/?asset_id=5&action=immobilise&x=1">)", false, false},
        {R"(<a href="/asset_immobilisation/?asset_id=5&asset_id=5&action=immobilise">)", false,
         false},
        {R"(<a href="/asset_immobilisation/?asset_id=6&action=immobilise">)", false, false},
        {R"(<a href="https://evil.example/asset_immobilisation/?asset_id=5&action=immobilise">)",
         false, false},
        {R"(<a href="https://user@fleet.example/asset_immobilisation/?asset_id=5&action=mobilise">)",
         false, false},
        {R"(<a href="https://fleet.example:8443/asset_immobilisation/?asset_id=5&action=mobilise">)",
         false, false},
        {R"(<a href="/asset_immobilisation/x/?asset_id=5&action=immobilise">)", false, false},
        {R"(<a href="/asset_immobilisation/?asset_id=5&action=reboot">)", false, false},
        {R"(<a href="http://[::1">)", false, false},
    };
    for (const Case &c : cases) {
        const LiveMapImmobilisation page = detail::parseImmobilisation(
            withLinks(QString::fromUtf8(c.links)), QStringLiteral("5"), kImmobilisationOrigin);
        EXPECT_EQ(page.canImmobilise(), c.immobilise) << c.links;
        EXPECT_EQ(page.canMobilise(), c.mobilise) << c.links;
    }
}

TEST(ImmobilisationPageTest, NoticeAndLogAreReadAsShown)
{
    // The expected notice is the middle one of three alerts, so neither the first nor the last
    // position decides. Its line breaks and runs of spaces must collapse to single spaces.
    const QString html = statusValues(2) + QStringLiteral(R"(
        <div class="alert">Saved.</div>
        <div class="alert alert-danger">
            Command   failure.   The tracker
            did not answer.
        </div>
        <div class="alert">Immobilisation request received.</div>
        <table class="log-table">
          <thead><tr><th> Time </th><th>Command</th></tr></thead>
          <tbody><tr><td>10:00</td><td> Immobilise
          </td></tr><tr><td>09:00</td></tr></tbody>
        </table>)");
    const LiveMapImmobilisation page
        = detail::parseImmobilisation(html, QStringLiteral("5"), kImmobilisationOrigin);
    EXPECT_EQ(page.notice(), QStringLiteral("Command failure. The tracker did not answer."));
    EXPECT_TRUE(page.commandFailed());
    EXPECT_EQ(page.logHeaders(), (QStringList {"Time", "Command"}));
    // The second row has one cell under two headers and stays that short; rows are not padded to
    // the header's width.
    EXPECT_EQ(page.logRows(), (QList<QStringList> {{"10:00", "Immobilise"}, {"09:00"}}));
    EXPECT_EQ(toString(LiveMapImmobilisationAction::mobilise),
              QStringLiteral("LiveMapImmobilisationAction.mobilise"));
}

// Gives the tests the demo platform's own immobilisation state by reference, so a setting changed
// here affects the next request, and a command's effect can be read without going through the
// client.
class ImmobilisationTest : public EndpointsPlatformTest
{
protected:
    static DemoImmobilisation &platform() { return demo().state().feature<DemoImmobilisation>(); }
};

TEST_F(ImmobilisationTest, ReadsThePageAndSendsConfirmedCommands)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    const auto page = awaitTask(fetchImmobilisation(*api, asset));
    // Fatal on failure, because the lines below dereference the optional.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->assetStatus(), QStringLiteral("Mobilised"));
    EXPECT_TRUE(page->canImmobilise());
    EXPECT_FALSE(page->canMobilise());

    const LiveMapImmobilisation sent
        = awaitTask(setImmobilisation(*api, asset, LiveMapImmobilisationAction::immobilise));
    EXPECT_TRUE(sent.notice()->startsWith(QStringLiteral("Immobilisation request received.")));
    EXPECT_EQ(sent.assetStatus(), QStringLiteral("Immobilised"));
    EXPECT_TRUE(sent.canMobilise());
    EXPECT_EQ(sent.logRows().size(), 1);
    // A confirmed command leaves no mark, which is why the mobilise command below can follow
    // without a status read between.
    EXPECT_FALSE(immobilisationNeedsRefresh(*api, asset));
    // The command is the last request the page received, so the returned status came with its
    // reply and not from a separate read.
    EXPECT_EQ(knobs().lastRequests.value(kPage).target,
              QByteArray("/asset_immobilisation/?asset_id=") + asset.toLatin1()
                  + "&action=immobilise");
    EXPECT_EQ(knobs().lastRequests.value(kPage).header("accept"),
              QByteArray("text/html, application/javascript"));

    awaitTask(setImmobilisation(*api, asset, LiveMapImmobilisationAction::mobilise));
    EXPECT_FALSE(platform().immobilised.value(asset));
}

TEST_F(ImmobilisationTest, AssetsTheUserMayNotControlAreRefused)
{
    auto api = signedInApi();
    // The manager may search this client's fleet but not command it.
    const QString foreign = assetOf(DemoFleet::kSearchableClientId);
    // The platform can refuse in two ways, and the client must make both look alike: an empty
    // result for a read, and a 403 for a command even when the refusal was a redirect.
    for (bool redirect : {false, true}) {
        platform().denyByRedirect = redirect;
        EXPECT_FALSE(awaitTask(fetchImmobilisation(*api, foreign))) << redirect;
        const LiveMapException error = liveMapFailureOf(
            setImmobilisation(*api, foreign, LiveMapImmobilisationAction::immobilise));
        EXPECT_EQ(error.message(), kNoPermission);
        EXPECT_EQ(error.statusCode(), 403);
        // A refusal settles the outcome, so nothing is left to refresh.
        EXPECT_FALSE(immobilisationNeedsRefresh(*api, foreign));
    }
    EXPECT_EQ(platform().commands.value(foreign), 0);

    // An id must be a positive decimal number without a leading zero, and reads and commands apply
    // the same check.
    for (const char *id : {"0", "012", "", "5a"}) {
        EXPECT_EQ(failureOf(fetchImmobilisation(*api, QString::fromLatin1(id))),
                  QStringLiteral("Invalid asset id"));
        EXPECT_EQ(failureOf(setImmobilisation(*api, QString::fromLatin1(id),
                                              LiveMapImmobilisationAction::mobilise)),
                  QStringLiteral("Invalid asset id"));
    }
}

TEST_F(ImmobilisationTest, AnOpenOutcomeBlocksCommandsUntilAStatusRead)
{
    auto api = signedInApi();
    const QString asset = assetOf(DemoFleet::kManagerClientId);
    const auto immobilise = LiveMapImmobilisationAction::immobilise;

    // With a 502 the client cannot know whether the command took effect, so the asset is marked.
    knobs().failures.insert(kPage, 502);
    EXPECT_EQ(liveMapFailureOf(setImmobilisation(*api, asset, immobilise)).statusCode(), 502);
    EXPECT_TRUE(immobilisationNeedsRefresh(*api, asset));
    // With the injected failure gone, the refusal below can only come from the client's own mark.
    knobs().failures.clear();
    EXPECT_EQ(failureOf(setImmobilisation(*api, asset, immobilise)), kRefreshFirst);

    // A read that fails leaves the mark; one that completes clears it.
    knobs().failures.insert(kPage, 500);
    failureOf(fetchImmobilisation(*api, asset));
    EXPECT_TRUE(immobilisationNeedsRefresh(*api, asset));
    knobs().failures.clear();
    awaitTask(fetchImmobilisation(*api, asset));
    EXPECT_FALSE(immobilisationNeedsRefresh(*api, asset));

    // No request fails here: the reply arrives but confirms nothing, and that marks the asset just
    // as the 502 did.
    platform().outcome = DemoImmobilisation::Outcome::silent;
    EXPECT_EQ(failureOf(setImmobilisation(*api, asset, immobilise)), kUnconfirmed);
    EXPECT_TRUE(immobilisationNeedsRefresh(*api, asset));
    // Clears the mark; otherwise the next command would end in kRefreshFirst and its outcome would
    // never be tried.
    awaitTask(fetchImmobilisation(*api, asset));

    platform().outcome = DemoImmobilisation::Outcome::wrongNotice;
    // Having some notice is not enough; it must be one that answers the command.
    EXPECT_EQ(failureOf(setImmobilisation(*api, asset, immobilise)), kUnconfirmed);
    awaitTask(fetchImmobilisation(*api, asset));

    // A reported failure is an answer: the page comes back and the guard opens.
    platform().outcome = DemoImmobilisation::Outcome::failed;
    const LiveMapImmobilisation failed = awaitTask(setImmobilisation(*api, asset, immobilise));
    EXPECT_TRUE(failed.commandFailed());
    EXPECT_FALSE(immobilisationNeedsRefresh(*api, asset));

    // A session expiry ends the question too.
    knobs().failures.insert(kPage, 401);
    EXPECT_TRUE(liveMapFailureOf(setImmobilisation(*api, asset, immobilise)).sessionExpired());
    EXPECT_FALSE(immobilisationNeedsRefresh(*api, asset));
}

TEST_F(ImmobilisationTest, ASecondCommandWaitsForTheFirstButOtherAssetsDoNot)
{
    auto api = signedInApi();
    const QStringList assets = fleet().assetsOf({DemoFleet::kManagerClientId});
    const auto immobilise = LiveMapImmobilisationAction::immobilise;
    platform().outcome = DemoImmobilisation::Outcome::silent;
    // Holds the first command open while the lines below run against it.
    knobs().delays.insert(kPage, std::chrono::milliseconds(300));
    // The task starts when called, not when awaited, so the mark is already set on the next line.
    QCoro::Task<LiveMapImmobilisation> first = setImmobilisation(*api, assets.at(0), immobilise);
    EXPECT_TRUE(immobilisationNeedsRefresh(*api, assets.at(0)));
    EXPECT_EQ(failureOf(setImmobilisation(*api, assets.at(0), immobilise)), kRefreshFirst);
    // A read that overlaps the command cannot tell its outcome.
    QCoro::Task<std::optional<LiveMapImmobilisation>> read
        = fetchImmobilisation(*api, assets.at(0));
    // Ending in kUnconfirmed rather than kRefreshFirst shows that this command was sent, so the
    // first asset's mark does not hold back the second.
    EXPECT_EQ(failureOf(setImmobilisation(*api, assets.at(1), immobilise)), kUnconfirmed);
    EXPECT_EQ(failureOf(std::move(first)), kUnconfirmed);
    awaitTask(std::move(read));
    // The read completed, yet the mark stays because the read began while the command was still
    // open. In the test above, the read started after the command had ended, and so cleared it.
    EXPECT_TRUE(immobilisationNeedsRefresh(*api, assets.at(0)));
    // One command, not two: the repeated one was refused before it reached the platform.
    EXPECT_EQ(platform().commands.value(assets.at(0)), 1);
    EXPECT_EQ(platform().commands.value(assets.at(1)), 1);
}
