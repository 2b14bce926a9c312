/*
 * Runs NativeAssetInsightsApi::fetch against the demo platform and checks both what comes back and
 * whether the insights request was sent at all. The demo platform's knobs inject failures and
 * count requests by path, and the session slot can be changed under a running fetch. Together the
 * tests show a fetch refusing bad input early, and refusing a result once the account or the
 * caller has changed.
 */
#include "app/asset_inspector/insights/native_asset_insights_api.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/asset_insights_routes.h"
#include "tools/demo_platform/routes/platform_clock.h"

namespace {

const QString kPath = u"/map-view/native-asset-insights/"_qs;

class InsightsClientTest : public EndpointsPlatformTest
{
protected:
    LiveMapAsset asset(const QString &clientId = DemoFleet::kManagerClientId)
    {
        const QString id = assetOf(clientId);
        return LiveMapAsset::fromJson(id, fleet().asset(id));
    }
    static QString manager() { return QString::number(DemoPlatformFixture::kDemoManagerId); }
    static DemoAssetInsights &insights() { return demo().state().feature<DemoAssetInsights>(); }
    // The platform's own day: it answers today's row live in its zone,
    // which is a day ahead of this machine's for some hours of every day.
    static QDate today() { return demoPlatformToday(); }
};

} // namespace

TEST_F(InsightsClientTest, ALastWeekArrivesForTheAccountAssetAndRange)
{
    auto api = signedInApi();
    // No account is given here, unlike in most calls below, so the fetch has to find the account
    // itself before it can check the reply.
    NativeAssetInsightsApi client(*api, std::nullopt, [] { return true; });
    // Both ends count, so six days back up to today makes seven days.
    const NativeAssetInsights result
        = awaitTask(client.fetch(asset(), today().addDays(-6), today()), std::chrono::seconds(20));
    EXPECT_EQ(result.websiteUserId, manager()) << "the account is looked up when not given";
    EXPECT_EQ(result.window.from, today().addDays(-6));
    EXPECT_EQ(result.window.to, today());
    ASSERT_FALSE(result.utilisation.rows.isEmpty());
    EXPECT_EQ(result.utilisation.rows.last().date, today());
    EXPECT_EQ(result.utilisation.rows.last().source, AssetUtilisationSource::liveReconstruction);
    EXPECT_TRUE(result.energy.has_value()) << "the manager's first asset has a battery";
    // The last request is compared as text, so the order of the section names matters too.
    const DemoRequest sent = knobs().lastRequests.value(kPath);
    EXPECT_EQ(sent.queryValue(u"sections"_qs), u"fuel,utilisation,energy");
    EXPECT_EQ(sent.queryValue(u"from"_qs), today().addDays(-6).toString(Qt::ISODate));
}

TEST_F(InsightsClientTest, FailuresCarryTheirOwnMessages)
{
    auto api = signedInApi();
    const QDate from = today().addDays(-6);
    const struct
    {
        // Runs after the reset at the top of the loop, so whatever a case needs has to be set in
        // here and not before the table.
        std::function<void()> arrange;
        QString assetId;
        QDate from;
        QString message;
        // Whether the platform counts a request for the path. A range starting 92 days ago covers
        // 93 days and is refused before sending, as are a start after the end and the id 042 with
        // its leading zero. The injected 404 also leaves the count at 0.
        bool sent;
    } cases[] = {
        {[] {},
         {},
         today().addDays(-92),
         u"Choose a date range of up to 92 calendar days."_qs,
         false},
        {[] {},
         {},
         today().addDays(1),
         u"Choose a date range of up to 92 calendar days."_qs,
         false},
        {[] {}, u"042"_qs, from, u"This asset could not be verified."_qs, false},
        {[] { knobs().failures.insert(kPath, 404); },
         {},
         from,
         u"Could not load map data (HTTP 404)."_qs,
         false},
        {[] { insights().invalid = true; },
         {},
         from,
         u"The asset analysis response was not valid. Please refresh."_qs,
         true},
        {[] { insights().foreignEcho = true; },
         {},
         from,
         u"Your account or asset changed. Reopen asset analysis."_qs,
         true},
    };
    for (const auto &item : cases) {
        // Clears what the previous case left behind, or its switch, failure or count would carry
        // over into this one.
        demo().state().feature<DemoAssetInsights>() = {};
        knobs().failures.clear();
        knobs().requestCounts.clear();
        item.arrange();
        LiveMapAsset target = asset();
        // Keeps the real asset's data and swaps only the id, so that the form of the id is the one
        // thing wrong.
        if (!item.assetId.isEmpty())
            target = LiveMapAsset::fromJson(item.assetId, fleet().asset(target.id()));
        NativeAssetInsightsApi client(*api, manager(), [] { return true; });
        EXPECT_EQ(failureOf(client.fetch(target, item.from, today())), item.message);
        EXPECT_EQ(knobs().requestCounts.value(kPath), item.sent ? 1 : 0)
            << item.message.toStdString();
    }
    // The last case leaves foreignEcho set. With it cleared the same account, asset and range
    // succeed, which ties the refusals above to what each case changed.
    insights() = {};
    EXPECT_EQ(liveMapFailureOf(NativeAssetInsightsApi(*api, manager(), [] { return true; })
                                   .fetch(asset(), from, today()))
                  .message(),
              u"(no failure)");
}

TEST_F(InsightsClientTest, ASessionChangeAtAnyWaitFailsTheFetch)
{
    auto api = signedInApi();
    const QString first = *(*session());
    const QString second = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
    // The session switches at the n-th read; a fetch never returns a result
    // read across the switch.
    auto reads = std::make_shared<int>(0);
    // Shared with the reader below, so each round can set the counters anew while the same
    // LiveMapApi stays in use.
    auto switchAt = std::make_shared<int>(0);
    SessionSlot slot = session();
    LiveMapApi switching(demo().origin(), [reads, switchAt, slot, second] {
        // Counts first and switches before reading, so the n-th read itself already returns the
        // second key.
        ++*reads;
        if (*switchAt > 0 && *reads >= *switchAt)
            *slot = second;
        return readSessionSlot(slot);
    });
    int completed = 0;
    // Starts at 2, because a switch at the first read would leave no earlier key to differ from.
    // Each round moves the switch one read later until the fetch finishes before reaching it; if
    // none finishes below 30, completed stays 0 and the last check fails.
    for (int at = 2; at < 30 && completed == 0; ++at) {
        *reads = 0;
        *switchAt = at;
        *slot = first;
        NativeAssetInsightsApi client(switching, std::nullopt, [] { return true; });
        const QString failure = failureOf(client.fetch(asset(), today().addDays(-6), today()));
        if (failure == u"(no failure)") {
            completed = at;
            EXPECT_LT(*reads, at) << "it succeeds only when the switch came after its last read";
            continue;
        }
        // Which of the two messages comes depends on where in the fetch the switch falls.
        EXPECT_TRUE(failure == u"Your account changed. Reopen asset analysis."
                    || failure == u"Your account changed. Reopen this history tab.")
            << at << " " << failure.toStdString();
    }
    // Finishing first at 4 or later means that switches at the second and at the third read were
    // both noticed.
    EXPECT_GT(completed, 3) << "the fetch reads the session around each of its waits";
}

TEST_F(InsightsClientTest, ACallerThatMovedOnStopsTheFetchBetweenItsSteps)
{
    auto api = signedInApi();
    auto checks = std::make_shared<int>(0);
    // Answers true twice and false from the third check on, which stops the fetch before the
    // insights request goes out.
    NativeAssetInsightsApi client(*api, manager(), [checks] { return ++*checks < 3; });
    EXPECT_EQ(failureOf(client.fetch(asset(), today(), today())),
              u"Asset analysis is no longer active.");
    EXPECT_EQ(knobs().requestCounts.value(kPath), 0);

    *session() = std::nullopt;
    // With the slot emptied the failure must also carry the sessionExpired flag, so a caller need
    // not compare texts to recognise it.
    NativeAssetInsightsApi signedOut(*api, manager(), [] { return true; });
    const LiveMapException expired = liveMapFailureOf(signedOut.fetch(asset(), today(), today()));
    EXPECT_EQ(expired.message(), u"Sign in again to view asset analysis.");
    EXPECT_TRUE(expired.sessionExpired());
}
