#include "app/platform_data/live_map_record_release.h"

#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QJsonObject>

#include <atomic>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Tells which thread destroyed the derived value it is kept in, and so the
// record that held it.
struct Witness
{
    using Seen = std::atomic<std::thread::id>;

    explicit Witness(std::shared_ptr<Seen> seen)
        : seen(std::move(seen))
    { }
    Witness(Witness &&) = default;
    Witness(const Witness &) = delete;
    ~Witness()
    {
        if (seen)
            *seen = std::this_thread::get_id();
    }

    std::shared_ptr<Seen> seen;
};

// A record whose parts tell when it goes.
LiveMapAsset witnessedRecord(const QString &id, const std::shared_ptr<Witness::Seen> &seen)
{
    LiveMapAsset record = LiveMapAsset::fromJson(id, QJsonObject {{u"name"_s, u"Truck "_s + id}});
    record.derived<Witness>(LiveMapAsset::DerivedSlot::fleetTelemetry,
                            [&seen] { return Witness(seen); });
    return record;
}

bool destroyed(const std::shared_ptr<Witness::Seen> &seen)
{
    return seen->load() != std::thread::id();
}

} // namespace

// A record whose last copy is handed over goes on the release thread; one
// still held elsewhere stays whole with its holder, and goes once that lets
// go of it.
TEST(LiveMapRecordReleaseTest, LetsGoOfTheLastCopiesOnAThreadOfItsOwn)
{
    const auto lastSeen = std::make_shared<Witness::Seen>();
    const auto heldSeen = std::make_shared<Witness::Seen>();
    std::optional<LiveMapAsset> held = witnessedRecord(u"held"_s, heldSeen);
    {
        std::vector<LiveMapAsset> batch;
        batch.push_back(witnessedRecord(u"last"_s, lastSeen));
        batch.push_back(*held);
        LiveMapRecordRelease::later(std::move(batch));
    }
    ASSERT_TRUE(awaitCondition([&] { return destroyed(lastSeen); }));
    EXPECT_NE(lastSeen->load(), std::this_thread::get_id());
    // Batches go in turn: this one's goes after the one before.
    const auto afterSeen = std::make_shared<Witness::Seen>();
    LiveMapRecordRelease::later({witnessedRecord(u"after"_s, afterSeen)});
    ASSERT_TRUE(awaitCondition([&] { return destroyed(afterSeen); }));
    EXPECT_FALSE(destroyed(heldSeen));
    EXPECT_EQ(held->name(), u"Truck held"_s);
    EXPECT_NE(held->heldDerived<Witness>(LiveMapAsset::DerivedSlot::fleetTelemetry), nullptr);
    held.reset();
    EXPECT_EQ(heldSeen->load(), std::this_thread::get_id());
}
