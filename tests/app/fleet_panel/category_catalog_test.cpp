/*
 * Counts the requests that reach the test platform to pin down when the category catalog asks
 * again: once for a session, again when forced, and not by itself after a failure. Both tests
 * start loads as coroutines on a notifier over a signed-in API and finish them with awaitTask()
 * before reading the counts and categories.
 */
#include "app/fleet_panel/map_category_catalog_notifier.h"
#include "tests/app/platform_data/fleet_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

const QString kAllOtherData = QStringLiteral("/map-view/all-other-data/");

} // namespace

class CategoryCatalogTest : public FleetPlatformTest
{
};

TEST_F(CategoryCatalogTest, LoadsOncePerSessionAndSharesARunningLoad)
{
    auto api = signedInApi();
    MapCategoryCatalogNotifier catalog(*api);
    QSignalSpy changed(&catalog, &MapCategoryCatalogNotifier::changed);
    // Both loads start before either is awaited, so the second, though forced, joins the running
    // request and the count stays at 1.
    QCoro::Task<void> first = catalog.load();
    QCoro::Task<void> second = catalog.load(true);
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_EQ(fleet().requestCounts.value(kAllOtherData), 1);
    EXPECT_EQ(catalog.categories().name(u"3"_qs), u"Plant");
    awaitTask(catalog.load());
    EXPECT_EQ(fleet().requestCounts.value(kAllOtherData), 1);
    awaitTask(catalog.load(true));
    EXPECT_EQ(fleet().requestCounts.value(kAllOtherData), 2);

    // Another session: emptied, then loaded for it.
    *session() = demo().signIn().key;
    // Neither forced nor invalidated: the changed session key alone makes a plain load() ask
    // again.
    awaitTask(catalog.load());
    EXPECT_EQ(fleet().requestCounts.value(kAllOtherData), 3);
    EXPECT_EQ(catalog.categories().size(), 5);
    EXPECT_GE(changed.size(), 4);
}

TEST_F(CategoryCatalogTest, AFailedLoadWaitsForAForcedLoad)
{
    auto api = signedInApi();
    MapCategoryCatalogNotifier catalog(*api);
    fleet().failures.insert(kAllOtherData, 500);
    awaitTask(catalog.load());
    EXPECT_TRUE(catalog.categories().isEmpty());
    fleet().failures.clear();
    // Every fleet change asks: a failure is not asked again each time.
    awaitTask(catalog.load());
    // Still 1, from the failed request, although the platform would answer by now.
    EXPECT_EQ(fleet().requestArrivals.value(kAllOtherData), 1);
    EXPECT_TRUE(catalog.categories().isEmpty());
    awaitTask(catalog.load(true));
    EXPECT_EQ(catalog.categories().size(), 5);

    // Overtaken by invalidate(): the result is dropped.
    QCoro::Task<void> running = catalog.load(true);
    catalog.invalidate();
    awaitTask(std::move(running));
    EXPECT_TRUE(catalog.categories().isEmpty());
    catalog.dispose();
    // After dispose() a load still finishes, and leaves the catalog empty.
    awaitTask(catalog.load());
    EXPECT_TRUE(catalog.categories().isEmpty());
}
