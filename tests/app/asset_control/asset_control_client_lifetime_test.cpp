// Deleting the asset-control client (and the history reader over it) while
// its requests wait on the platform: each waiting caller fails with the
// closed error, nothing resumes on the deleted client.
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "tests/app/asset_control/asset_control_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Must leave time for the four requests to arrive and the client to be deleted while the replies
// are still held. Each round also waits it out at the end, so a larger value slows the test twice
// over.
constexpr std::chrono::milliseconds kStall = 1500ms;

struct CallOutcome
{
    bool finished = false;
    // Empty both for a call that succeeded and for one still waiting, so finished has to be looked
    // at first.
    std::optional<QString> failure;
};

// Free, so that the outcome lives in the shared state, not in the test.
template<typename T>
QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<CallOutcome> outcome)
{
    // The task and the outcome are taken by value, so they live in the coroutine's frame however
    // long the wait lasts.
    try {
        co_await task;
    } catch (const AppException &error) {
        outcome->failure = error.message();
    } catch (...) {
        // Noting any other exception still lets finished be set, so it shows up as a wrong message
        // and not as a wait that runs out.
        outcome->failure = QStringLiteral("(unknown failure)");
    }
    outcome->finished = true;
}

class AssetControlClientLifetimeTest : public AssetControlPlatformTest
{
};

TEST_F(AssetControlClientLifetimeTest, DeletingTheClientFailsItsWaitingRequests)
{
    // Deletion must end the requests by itself, not just after an explicit close().
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "closed, then deleted" : "deleted while open");
        auto api = client();
        auto history = std::make_unique<NativeAssetControlHistoryApi>(*api);
        // Loaded before the stalls are set, as the save below needs its revision.
        const AssetControlEditorData editor = awaitTask(api->loadEditor(managerAsset()));
        const QList<QString> routes {DemoAssetControl::kAssets, DemoAssetControl::kAssetDetail,
                                     DemoAssetControl::kAssetEditor, DemoAssetControl::kChanges};
        QHash<QString, int> before;
        for (const QString &route : routes) {
            // Counted after the editor was loaded, so that earlier request cannot pass for a new
            // one in the wait below.
            before.insert(route, control().requestCounts.value(route));
            control().stalls.insert(route, kStall);
        }

        QList<std::shared_ptr<CallOutcome>> outcomes;
        std::vector<QCoro::Task<void>> watchers;
        // The outcome is made before its watcher, since a QCoro task runs at once up to its first
        // suspension.
        auto start = [&](auto task) {
            outcomes.append(std::make_shared<CallOutcome>());
            watchers.push_back(watch(std::move(task), outcomes.last()));
        };
        start(api->list(std::nullopt, managerClient(), AssetControlStatus::all));
        start(api->detail(managerAsset(1), {}));
        start(api->saveEditor(managerAsset(), editor.revision, {{u"name"_qs, u"Digger"_qs}}));
        start(history->changes(managerAsset(2), std::nullopt));
        // A higher count on each route shows that all four requests are with the platform.
        // Deleting earlier could catch a call that had not sent anything yet.
        ASSERT_TRUE(awaitCondition([&] {
            for (const QString &route : routes) {
                if (control().requestCounts.value(route) == before.value(route))
                    return false;
            }
            return true;
        }));
        // Taken once the last request has arrived, so a hold that began on arrival is over by
        // then.
        const auto stalledUntil = std::chrono::steady_clock::now() + kStall;

        if (closeFirst)
            api->close();
        // The history reader was built over the client, so it goes first.
        history.reset();
        api.reset();
        EXPECT_TRUE(awaitCondition([&] {
            for (const std::shared_ptr<CallOutcome> &outcome : outcomes) {
                if (!outcome->finished)
                    return false;
            }
            return true;
        }));
        // A call that got its answer has no failure and would show as (none).
        for (const std::shared_ptr<CallOutcome> &outcome : outcomes)
            EXPECT_EQ(outcome->failure.value_or(u"(none)"_qs), u"Live map API is closed."_qs);
        // The second round uses the same platform, where leftover stalls would hold its requests
        // from the start.
        control().stalls.clear();
        // The platform's held replies must go out before it is torn down,
        // and its timers may fire a little late.
        awaitCondition([&] { return std::chrono::steady_clock::now() > stalledUntil + 500ms; });
    }
}

// The tag page holds the enrolment operations past the client.
TEST_F(AssetControlClientLifetimeTest, TheTagServiceOfADeletedClientFailsAsClosed)
{
    auto api = client();
    const BeaconEnrollmentApi tags = api->beaconEnrollment();
    // The same call works first, so its failure below comes from the deletion.
    EXPECT_FALSE(awaitTask(tags.options({})).isEmpty()) << "it works while the client lives";
    api.reset();
    // The awaiting happens inside call, so the error is caught whether the function throws it or
    // its task does. Both returns must have the same type, as the lambda's return type is deduced.
    const auto closed = [](const std::function<void()> &call) {
        try {
            call();
        } catch (const AppException &error) {
            return error.message();
        }
        return u"(no failure)"_qs;
    };
    EXPECT_EQ(closed([&] { awaitTask(tags.options({})); }), u"Live map API is closed."_qs);
    EXPECT_EQ(closed([&] { awaitTask(tags.enroll({})); }), u"Live map API is closed."_qs);
}

} // namespace
