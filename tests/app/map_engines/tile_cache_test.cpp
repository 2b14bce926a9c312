/*
 * Follows a tile from the request through the HTTP client to the disk cache and back, against the
 * demo platform's tile server. The knobs set how the server answers and count its requests, so an
 * unchanged count shows that a tile came from disk. Image loads are awaited, but writes and prunes
 * run on the cache's own worker, so tests poll for files or the write counter before they rely on
 * them. Several providers share one temporary folder, as screens opened one after another would.
 * Other tests cover the cache key, the client's failure reports, the body cap and shutdown.
 */
#include "app/map_engines/tiles/disk_cached_tile_provider.h"
#include "app/map_engines/tiles/map_tile_client.h"
#include "app/map_engines/tiles/retained_tile_provider.h"
#include "app/map_engines/tiles/tile_cache_writer.h"
#include "toolkit/map/tile_map_widget.h"
#include "tools/demo_platform/routes/tile_routes.h"

#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

const QHash<QByteArray, QByteArray> kReferer {{"Referer", "https://platform.test/map/"}};

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Sets the modification time back by `ageSeconds`, the age by which the cache judges a copy. A
// failing ASSERT returns only from this helper and not from the test that called it.
void writeFile(const QString &path, const QByteArray &bytes, qint64 ageSeconds = 0)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Written out first: the write would set the time again.
    ASSERT_TRUE(file.flush());
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
}

} // namespace

class TileCacheTest : public DemoPlatformTest
{
protected:
    // A constructor cannot use ASSERT, which expands to a return with a value, so a bad folder is
    // only recorded here.
    TileCacheTest() { EXPECT_TRUE(home.isValid()); }

    // Each pair of x and y gives a tile with its own file, which lets one test keep several cases
    // apart.
    QUrl tileUrl(int x = 4, int y = 9) const
    {
        return QUrl(
            demo().origin().toString()
            + QStringLiteral("/tiles/standard/4/%1/%2.png?access_token=sk.secret").arg(x).arg(y));
    }
    QString folder() const { return QDir(home.path()).filePath("corvessen_map_tiles"); }
    // Uses the provider's own key function, so these tests depend only on the file's place.
    // TileCacheKeyTest checks the key itself.
    QString fileOf(const QUrl &url) const
    {
        return QDir(folder()).filePath(
            DiskCachedTileProvider::cacheKeyForUrl(url.toString(QUrl::FullyEncoded)) + ".tile");
    }
    // Each call builds a new provider and client over the same folder, so nothing but the disk is
    // shared between them. Failed exchanges of all of them add up in `failures`.
    std::unique_ptr<DiskCachedTileProvider> provider()
    {
        auto client = std::make_shared<MapTileClient>([this] { ++failures; },
                                                      std::make_shared<NetworkTileHttpClient>());
        return std::make_unique<DiskCachedTileProvider>(kReferer, client, home.path());
    }
    // A reference to the server's live state: assignments take effect for the requests that
    // follow.
    DemoTileKnobs &knobs() { return demo().state().feature<DemoTileKnobs>(); }

    QTemporaryDir home;
    int failures = 0;
};

TEST(TileCacheKeyTest, theKeyIsTheUrlWithAnEmptyQueryAndFragment)
{
    const auto key = [](const QString &url) { return DiskCachedTileProvider::cacheKeyForUrl(url); };
    const auto sha256 = [](const char *text) {
        return QString::fromLatin1(
            QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
    };
    const QString plain = key(QStringLiteral("https://tiles.test/v4/3/1/2.png"));
    // The empty query and fragment keep their marks, so the hashed text ends in "?#".
    EXPECT_EQ(plain, sha256("https://tiles.test/v4/3/1/2.png?#"));
    const struct
    {
        const char *a;
        const char *b;
        bool same;
    } cases[] = {
        {"https://tiles.test/v4/3/1/2.png", "https://tiles.test/v4/3/1/2.png?access_token=a", true},
        {"https://tiles.test/v4/3/1/2.png?access_token=a", "https://tiles.test/v4/3/1/2.png#top",
         true},
        {"https://tiles.test/t.png?style=dark", "https://tiles.test/t.png?style=light", true},
        {"https://tiles.test/v4/3/1/2.png", "https://tiles.test/v4/3/1/3.png", false},
        {"https://tiles.test/v4/3/1/2.png", "https://tiles.test:8443/v4/3/1/2.png", false},
        // Not a URL: hashed as it stands.
        {"http://[::1", "http://[::1", true},
        {"http://[::1", "http://[::2", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(key(QString::fromLatin1(c.a)) == key(QString::fromLatin1(c.b)), c.same)
            << c.a << " / " << c.b;
    // Text that does not parse as a URL gets no "?#" added.
    EXPECT_EQ(key(QStringLiteral("http://[::1")), sha256("http://[::1"));
}

TEST_F(TileCacheTest, aFetchedTileIsWrittenToAPrivateFolderAndServedFromItWithoutTheNetwork)
{
    auto first = provider();
    const QImage fetched = awaitTask(first->tileImage(tileUrl()));
    EXPECT_EQ(fetched.size(), QSize(256, 256));
    EXPECT_EQ(knobs().requests, 1);
    EXPECT_EQ(knobs().lastReferer, "https://platform.test/map/");
    // The image is handed over before its file is written, so the file has to be waited for.
    ASSERT_TRUE(awaitCondition([&] { return QFileInfo(fileOf(tileUrl())).size() > 0; }));
    // All rights of the group and of others; none of them may be set on the folder.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(folder()).permissions() & others, QFile::Permissions());
    EXPECT_EQ(first->writesSinceLastPrune(), 1);

    // A new provider (the next screen) finds it on disk, also under
    // another access token.
    auto second = provider();
    QUrl otherToken = tileUrl();
    otherToken.setQuery("access_token=sk.other");
    // The token is in the query, which the key leaves out, so this finds the first provider's file
    // and the request count stays at 1.
    EXPECT_EQ(awaitTask(second->tileImage(otherToken)), fetched);
    EXPECT_EQ(knobs().requests, 1);
    EXPECT_EQ(failures, 0);
}

TEST_F(TileCacheTest, aWeekOldCopyIsFreshAnOlderOneIsFetchedAgainAndShownWhenTheFetchFails)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    QImage marked(256, 256, QImage::Format_ARGB32_Premultiplied);
    // A colour that tells the copy on disk from the server's tile by a single pixel.
    marked.fill(Qt::magenta);
    // 604800 seconds. The two copies lie a minute either side of it, which leaves room for the
    // time the test itself takes.
    const qint64 week = 7 * 24 * 3600;

    writeFile(fileOf(tileUrl(1)), pngOf(marked), week - 60);
    EXPECT_EQ(awaitTask(provider()->tileImage(tileUrl(1))).pixel(0, 0), marked.pixel(0, 0));
    EXPECT_EQ(knobs().requests, 0);

    writeFile(fileOf(tileUrl(2)), pngOf(marked), week + 60);
    EXPECT_NE(awaitTask(provider()->tileImage(tileUrl(2))).pixel(0, 0), marked.pixel(0, 0));
    EXPECT_EQ(knobs().requests, 1);

    knobs().failStatus = 503;
    // The copy is 400 days old, so the fetch is tried first. Its failure is still reported,
    // although the tile is shown.
    writeFile(fileOf(tileUrl(3)), pngOf(marked), 400 * 24 * 3600);
    EXPECT_EQ(awaitTask(provider()->tileImage(tileUrl(3))).pixel(0, 0), marked.pixel(0, 0));
    EXPECT_EQ(failures, 1);

    // No copy at all: the tile fails with the server's status.
    try {
        awaitTask(provider()->tileImage(tileUrl(5)));
        ADD_FAILURE() << "served a tile that does not exist";
    } catch (const TileLoadException &error) {
        EXPECT_EQ(error.message(), "Tile HTTP 503");
    }
    EXPECT_EQ(failures, 2);
}

TEST_F(TileCacheTest, aProviderGoneWhileItsCopyIsReadOnAWorkerStillHandsTheTileOver)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    QImage marked(256, 256, QImage::Format_ARGB32_Premultiplied);
    marked.fill(Qt::magenta);
    writeFile(fileOf(tileUrl(1)), pngOf(marked));
    writeFile(fileOf(tileUrl(2)), pngOf(marked), 400 * 24 * 3600);
    knobs().failStatus = 503;

    // The layer drops its provider while the fresh copy, and the stale one
    // after a failed fetch, are still on the readers' threads.
    auto fresh = provider();
    // A QCoro task starts running when it is called, so the read is already under way when the
    // provider is destroyed on the next line.
    QCoro::Task<QImage> freshRead = fresh->tileImage(tileUrl(1));
    fresh.reset();
    auto stale = provider();
    QCoro::Task<QImage> staleRead = stale->tileImage(tileUrl(2));
    stale.reset();

    EXPECT_EQ(awaitTask(std::move(freshRead)).pixel(0, 0), marked.pixel(0, 0));
    EXPECT_EQ(awaitTask(std::move(staleRead)).pixel(0, 0), marked.pixel(0, 0));
    // Only the stale tile asked the server; the fresh one never left the disk.
    EXPECT_EQ(knobs().requests, 1);
}

TEST_F(TileCacheTest, aCutShortOrEmptyCopyCountsAsAbsent)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QByteArray whole = pngOf(QImage(256, 256, QImage::Format_RGB32));
    // Both files carry the current time, so only their content can make the cache reject them.
    writeFile(fileOf(tileUrl(1)), whole.left(whole.size() / 2));
    writeFile(fileOf(tileUrl(2)), QByteArray());

    // Fresh but broken: fetched again, and the broken file replaced.
    auto cache = provider();
    EXPECT_FALSE(awaitTask(cache->tileImage(tileUrl(1))).isNull());
    EXPECT_EQ(knobs().requests, 1);
    ASSERT_TRUE(awaitCondition([&] { return cache->writesSinceLastPrune() == 1; }));
    QFile rewritten(fileOf(tileUrl(1)));
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QImage::fromData(rewritten.readAll()).isNull());

    // And never shown as a stale copy either.
    knobs().failStatus = 500;
    // Now the copy is both old and broken and the server fails. The second tile's empty file is
    // still there from above, so neither tile has anything to show.
    writeFile(fileOf(tileUrl(1)), whole.left(100), 30 * 24 * 3600);
    for (const QUrl &url : {tileUrl(1), tileUrl(2)})
        EXPECT_THROW(awaitTask(provider()->tileImage(url)), TileLoadException);
}

TEST_F(TileCacheTest, whatA200BringsIsTheTileEvenWhenItIsNoImage)
{
    auto cache = provider();
    // Sent with status 200, so it counts as a successful exchange: the load gives a null image
    // without throwing, and the bytes are stored as they came.
    knobs().body = QByteArray("<html>maintenance</html>");
    EXPECT_TRUE(awaitTask(cache->tileImage(tileUrl(1))).isNull());
    ASSERT_TRUE(awaitCondition([&] { return cache->writesSinceLastPrune() == 1; }));
    QFile written(fileOf(tileUrl(1)));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), *knobs().body);

    // An empty body that is set, unlike the `reset()` further down, which makes the server send
    // its own tiles again. An empty answer is not stored.
    knobs().body = QByteArray();
    EXPECT_TRUE(awaitTask(cache->tileImage(tileUrl(2))).isNull());
    EXPECT_FALSE(QFile::exists(fileOf(tileUrl(2))));
    EXPECT_EQ(failures, 0);

    // The copy that is no image is not served: once the platform sends
    // pictures again, the tile is fetched and its copy replaced.
    knobs().body.reset();
    EXPECT_FALSE(awaitTask(cache->tileImage(tileUrl(1))).isNull());
    // One for the page, one for the empty body and one that replaces the page on disk.
    EXPECT_EQ(knobs().requests, 3);
}

TEST_F(TileCacheTest, withoutACacheFolderTilesStillLoadAndNothingIsWritten)
{
    // A plain file where the cache expects its home, so no folder can be created beneath it.
    const QString notAFolder = QDir(home.path()).filePath("file");
    writeFile(notAFolder, "x");
    auto client = std::make_shared<NetworkTileHttpClient>();
    DiskCachedTileProvider uncached(kReferer, client, notAFolder);
    EXPECT_FALSE(uncached.cacheFolder());
    EXPECT_FALSE(awaitTask(uncached.tileImage(tileUrl())).isNull());
    EXPECT_FALSE(awaitTask(uncached.tileImage(tileUrl())).isNull());
    // The same tile is fetched twice, as there is no copy to answer the second load.
    EXPECT_EQ(knobs().requests, 2);
    EXPECT_EQ(uncached.writesSinceLastPrune(), 0);
}

TEST_F(TileCacheTest, aTransferEndsWhenItsNetworkManagerGoesFirst)
{
    // Holds the answer back for two seconds, so the transfer is still open when the network
    // manager is destroyed.
    knobs().stall = std::chrono::seconds(2);
    auto network = std::make_unique<QNetworkAccessManager>();
    const auto client = std::make_shared<NetworkTileHttpClient>(network.get());
    QCoro::Task<TileHttpResponse> transfer = client->send(QNetworkRequest(tileUrl()));
    // The request must have reached the server first, or the test would destroy the manager before
    // there was a transfer to end.
    ASSERT_TRUE(awaitCondition([&] { return knobs().requests == 1; }));

    network.reset();
    try {
        awaitTask(std::move(transfer));
        ADD_FAILURE() << "the transfer did not fail";
    } catch (const TileHttpException &error) {
        EXPECT_TRUE(error.aborted());
    }
}

// A tile server cannot make the map keep more than a tile's worth: a body of
// the cap's size arrives, one streamed a byte past it is cut.
TEST_F(TileCacheTest, aTileBodyIsCutAsItPassesItsCap)
{
    constexpr qint64 cap = NetworkTileHttpClient::kMaxBodyBytes;
    const auto streamedTile = [](qint64 bytes) {
        DemoResponse response;
        response.setHeader("Content-Type", "image/png");
        // All but one byte come in the first piece. For cap + 1 that piece is exactly the cap, and
        // only the last byte passes it, so the limit has to hold for the running total.
        response.stream = DemoBodyStream {{QByteArray(bytes - 1, 'x'), "x"}, {}, std::nullopt};
        return response;
    };
    Router &router = demo().platform().router();
    router.add("GET", QStringLiteral("/test/tiles/at-cap.png"),
               [=](const DemoRequest &) { return streamedTile(cap); });
    router.add("GET", QStringLiteral("/test/tiles/over-cap.png"),
               [=](const DemoRequest &) { return streamedTile(cap + 1); });
    const auto client = std::make_shared<NetworkTileHttpClient>();
    const auto at = [&](const char *path) {
        return QNetworkRequest(demo().origin().resolved(QUrl(QString::fromLatin1(path))));
    };

    EXPECT_EQ(awaitTask(client->send(at("/test/tiles/at-cap.png"))).body.size(), cap);
    try {
        awaitTask(client->send(at("/test/tiles/over-cap.png")));
        ADD_FAILURE() << "a tile over its cap arrived";
    } catch (const TileHttpException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The tile is too large."));
        // Cutting an oversized body is a failure of the tile and must not look like a cancelled
        // request.
        EXPECT_FALSE(error.aborted());
    }
}

TEST_F(TileCacheTest, pruneCutsTilesPast64MiBOldestFirstAndLeavesOtherFiles)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Writes files 000 to count - 1 again on each call. Three digits make the order by name the
    // order by age, which the checks on the first and last name rely on.
    const auto fill = [&](int count) {
        for (int i = 0; i < count; ++i) {
            QFile file(
                QDir(folder()).filePath(QStringLiteral("%1.tile").arg(i, 3, 10, QChar('0'))));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Gives the file its size without writing a mebibyte of content.
            ASSERT_TRUE(file.resize(mebibyte));
            // Oldest first: file 0 is the oldest.
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-10000 + i),
                                         QFileDevice::FileModificationTime));
        }
    };
    const auto tiles
        = [&] { return QDir(folder()).entryList({"*.tile"}, QDir::Files, QDir::Name); };
    // Does not end in ".tile". If it counted, the 64 tiles with its 8 MiB would pass the limit and
    // the first prune would remove some.
    writeFile(QDir(folder()).filePath("000.tile.123.tmp"), QByteArray(8 * mebibyte, 'x'));

    // Exactly 64 MiB: reaching the limit is allowed, only passing it starts the cutting.
    fill(64);
    TileCacheWriter::prune(folder());
    EXPECT_EQ(tiles().size(), 64);

    // 80 % of 64 MiB is 51.2 MiB, so 51 whole tiles remain and the 19 oldest, 000 to 018, go.
    fill(70);
    TileCacheWriter::prune(folder());
    const QStringList kept = tiles();
    // 51 MiB is the most that stays within 80 % of the limit.
    ASSERT_EQ(kept.size(), 51);
    EXPECT_EQ(kept.first(), "019.tile");
    EXPECT_EQ(kept.last(), "069.tile");
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("000.tile.123.tmp")));
}

TEST_F(TileCacheTest, theSixtyFourthWriteStartsAPrune)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    ASSERT_TRUE(QDir().mkpath(folder()));
    // 70 MiB of old tiles: over the limit, but nobody looks until a prune.
    for (int i = 0; i < 70; ++i) {
        // Cached files are named by a hexadecimal hash, which cannot start with "old", so the
        // pattern below finds only these.
        QFile file(QDir(folder()).filePath(QStringLiteral("old%1.tile").arg(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(mebibyte));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-30),
                                     QFileDevice::FileModificationTime));
    }
    const auto oldTiles = [&] { return QDir(folder()).entryList({"old*.tile"}).size(); };

    auto cache = provider();
    int loaded = 0;
    // `loaded` carries on between calls, so each tile is new: 64 of them fill columns 0 to 15 of
    // rows 0 to 3, and the last is (15, 3).
    const auto load = [&](int count) {
        for (int i = 0; i < count; ++i, ++loaded) {
            ASSERT_FALSE(awaitTask(cache->tileImage(tileUrl(loaded % 16, loaded / 16))).isNull());
        }
    };
    load(63);
    // Writes lag behind the loads. All 63 must be counted before the next load, so that this one
    // is the sixty-fourth.
    ASSERT_TRUE(awaitCondition([&] { return cache->writesSinceLastPrune() == 63; }));
    EXPECT_EQ(oldTiles(), 70);

    load(1);
    const auto cachedBytes = [&] {
        qint64 total = 0;
        for (const QFileInfo &file : QDir(folder()).entryInfoList({"*.tile"}))
            total += file.size();
        return total;
    };
    // The prune runs on the worker and deletes file by file, so the test polls the total until it
    // is down to the target.
    ASSERT_TRUE(
        awaitCondition([&] { return cachedBytes() <= TileCacheWriter::kPruneTargetBytes; }));
    EXPECT_EQ(cache->writesSinceLastPrune(), 0);
    // All 64 new tiles survived, since the month-old ones were removed before them.
    EXPECT_EQ(QDir(folder()).entryList({"*.tile"}).size() - oldTiles(), 64);
}

TEST_F(TileCacheTest, closingTheCacheWaitsForNoRunningJobAndDropsTheWritesNotBegun)
{
    // The cache's thread is busy, as with a prune of a full folder, until
    // the test lets it go.
    QSemaphore busy;
    QSemaphore release;
    // Says through `busy` that it is running, then blocks until `release`. The test goes on only
    // after that signal, so the thread is certainly occupied.
    TileCacheWriter::worker().start([&] {
        busy.release();
        release.acquire();
    });
    ASSERT_TRUE(busy.tryAcquire(1, 10000));
    auto cache = provider();
    // The tile arrives although its write cannot run yet: a load does not wait for the disk.
    ASSERT_FALSE(awaitTask(cache->tileImage(tileUrl())).isNull());

    // Only a close that waited would need the watchdog to let the job go.
    QSemaphore closed;
    std::atomic<bool> rescued {false};
    // If closing the cache blocks, this frees the worker after ten seconds, so the test fails
    // instead of hanging.
    std::thread watchdog([&] {
        if (!closed.tryAcquire(1, 10000)) {
            rescued = true;
            release.release();
        }
    });
    cache.reset();
    // Signalled only once the provider is gone. The join then makes `rescued` final before it is
    // read.
    closed.release();
    watchdog.join();
    EXPECT_FALSE(rescued) << "closing the cache waited for its thread";
    // The worker needs exactly one release, and the watchdog has given it already if it stepped
    // in.
    if (!rescued)
        release.release();

    QSemaphore idle;
    // Queued after the close, so once it has run, a write that was still waiting would have run
    // too and the check for the file is final.
    TileCacheWriter::worker().start([&] { idle.release(); });
    ASSERT_TRUE(idle.tryAcquire(1, 10000));
    EXPECT_FALSE(QFile::exists(fileOf(tileUrl()))) << "a write queued before the close ran";
}

TEST_F(TileCacheTest, theClientReportsFailedExchangesButNotCancelledOnes)
{
    int reported = 0;
    auto client = std::make_shared<MapTileClient>([&] { ++reported; },
                                                  std::make_shared<NetworkTileHttpClient>());
    // An error status is returned as a response and not thrown, yet the client still reports it.
    knobs().failStatus = 503;
    const TileHttpResponse refused = awaitTask(client->send(QNetworkRequest(tileUrl())));
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(reported, 1);

    // This exchange gets no response at all, so it throws, and the count goes from 1 to 2.
    EXPECT_THROW(
        awaitTask(client->send(QNetworkRequest(QUrl("https://127.0.0.1:1/tiles/0/0/0.png")))),
        TileHttpException);
    EXPECT_EQ(reported, 2);

    knobs().failStatus = 0;
    knobs().stall = std::chrono::seconds(3);
    QCoro::Task<TileHttpResponse> stalled = client->send(QNetworkRequest(tileUrl()));
    // The second request at the demo server, as the failed connection above went to another port.
    // Closing before it arrived would not test an open transfer.
    ASSERT_TRUE(awaitCondition([&] { return knobs().requests == 2; }));
    client->close();
    try {
        awaitTask(std::move(stalled));
        ADD_FAILURE() << "a closed client answered";
    } catch (const TileHttpException &error) {
        EXPECT_TRUE(error.aborted());
    }
    // Still 2: the transfer ended because the client was closed, which is no failure to report.
    EXPECT_EQ(reported, 2);
}

TEST_F(TileCacheTest, theMapDrawsThroughTheRetainedChainAndLeavesTheProviderUsableAfterIt)
{
    // Declared outside the block below, because the wrappers get only a plain pointer to it and it
    // must outlive the map.
    auto cache = provider();
    const TileUrlTemplate tiles(demo().origin().toString()
                                + "/tiles/standard/{z}/{x}/{y}.png?access_token=sk.secret");
    {
        TileMapWidget map;
        map.resize(512, 512);
        // At zoom 1 the world is two by two tiles of 256 pixels, which fills the 512 by 512 map
        // and accounts for the four requests.
        map.setCamera({{0, 0}, 1});
        map.basemap().setProvider(std::make_unique<RetainedTileProvider>(cache.get()));
        map.setBasemap(tiles);
        ASSERT_TRUE(awaitCondition([&] { return !map.basemap().isLoading(); }));
        EXPECT_FALSE(map.basemap().image({1, 1, 1}).isNull());
        EXPECT_EQ(knobs().requests, 4);
        // Swapping the layer's provider drops only the wrapper.
        map.basemap().setProvider(std::make_unique<RetainedTileProvider>(cache.get()));
    }
    // Waits for this tile's file, so the load below is served from disk.
    ASSERT_TRUE(awaitCondition([&] { return QFile::exists(fileOf(tiles.urlFor({1, 0, 1}))); }));
    EXPECT_FALSE(awaitTask(cache->tileImage(tiles.urlFor({1, 0, 1}))).isNull());
    EXPECT_FALSE(awaitTask(cache->tileImage(tiles.urlFor({2, 0, 1}))).isNull());
    // Four from the map and one for the second tile above, which the map had not drawn.
    EXPECT_EQ(knobs().requests, 5);
    EXPECT_EQ(failures, 0);
}
