// The UI thread never waits: the event loop's longest gap while work that
// grows with the user's data runs at its size, each against the idle loop
// measured in the same run. Each runs five times; the table at the end
// prints the medians.
#include "app/asset_inspector/asset_photo.h"
#include "app/asset_inspector/cameras/dashcam_video_view.h"
#include "app/history/bookmarks/history_bookmarks_store.h"
#include "app/history/exports/history_exports.h"
#include "app/live_map/screen/live_map_account_syncs.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/maintenance_record_list.h"
#include "app/maintenance/maintenance_workspace.h"
#include "app/maintenance/records/maintenance_evidence_viewer.h"
#include "app/maintenance/records/maintenance_record_editor.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/map_engines/tiles/disk_cached_tile_provider.h"
#include "app/map_preferences/native_preferences_sync.h"
#include "app/native_account/screens/native_account_document_text.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_history_endpoints.h"
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/history/completed_history_controller.h"
#include "app/prestart/history/completed_history_rows.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/prestart_data/store/stored_date_time.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "bench/bench_demo_platform.h"
#include "bench/history_fixture.h"
#include "bench/ui_stall_bench_meter.h"
#include "bench/ui_stall_history_scenes.h"
#include "host/map_files/map_file_dialogs.h"
#include "host/map_files/map_files_channel.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/map/tile_map_widget.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/preferences_routes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Rests on QDir::home(), so main() enters its BenchHome before any scene can ask for a path.
// mkpath() also succeeds for a folder that exists, so asking again for the same name is harmless,
// as AnsweredDialogs does on each export.
QString benchFolder(const QString &name)
{
    const QString folder = QDir::home().filePath(u"ui_stall_bench/"_s + name);
    QDir().mkpath(folder);
    return folder;
}

// Paints and counts its paints: a view has been shown once it painted.
class PaintCounter : public QObject
{
public:
    // The counter becomes a child of the widget it watches, so deleting the widget deletes it too
    // and callers never free it. Paints from before its construction are not counted, which lets a
    // caller attach it late and wait for a paint that shows the finished state.
    explicit PaintCounter(QWidget *watched)
        : QObject(watched)
    {
        watched->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A filter sees the event before the widget does, so the count rises just ahead of the
        // painting itself. The pollers look from the event loop, by which time that paint has run.
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning true would swallow the event, and the watched widget would never paint.
        return false;
    }
};

// The scenes the benchmarks made, dropped before the application goes.
std::vector<std::function<void()>> &teardowns()
{
    // A function-local static, built on first use. main() runs the list while the QApplication
    // still exists; left to static destruction, the scenes' widgets would be destroyed after it.
    static std::vector<std::function<void()>> kept;
    return kept;
}

// The scene in `slot`, made by `make` the first time.
template<typename Scene, typename Make> Scene &scene(std::unique_ptr<Scene> &slot, Make make)
{
    // The teardown captures the slot by reference, so the slot must live until main() has run the
    // list; callers pass function-local statics. If make() throws, the slot stays empty, no
    // teardown is registered, and the next call tries again. Benchmarks fetch their scene before
    // they call measureGaps(), which keeps the building out of the measured part.
    if (!slot) {
        slot = make();
        teardowns().push_back([&slot] { slot.reset(); });
    }
    return *slot;
}

// Waits by timer, so the event loop keeps running between two looks; a condition that already
// holds returns without suspending. The condition is taken by value and lives in the coroutine's
// frame, so a temporary lambda may be passed, but whatever it captures by reference must outlast
// the wait. There is no time limit here: a condition that can fail should also become true on
// failure, as in showEvidence().
QCoro::Task<void> untilTrue(std::function<bool()> condition)
{
    while (!condition())
        co_await QCoro::sleepFor(1ms);
}

// --- The idle loop ---------------------------------------------------------

QCoro::Task<void> idle()
{
    // Half a second in which the benchmark does no work of its own, so the gaps found are those of
    // the loop and the machine.
    co_await QCoro::sleepFor(500ms);
}

// Measured first and last, so that the reference spans the run's load.
void BM_IdleEventLoop(benchmark::State &state)
{
    measureGaps(state, kIdleSubject, [] { return idle(); });
}

// A second function, because Google Benchmark runs benchmarks in the order of their registration
// by default and this one is registered last. It reports under the same subject as the first.
void BM_IdleEventLoopAtTheEnd(benchmark::State &state)
{
    measureGaps(state, kIdleSubject, [] { return idle(); });
}

// --- A 32 MiB preference sync round ----------------------------------------

constexpr int kBookmarks = 14400;

// A coroutine without a wait: QCoro starts a task at the call, so this one is finished when it
// returns. It gives LiveMapApi the session through the task-returning callback it expects. The key
// is a parameter by value, so the frame owns it.
QCoro::Task<std::optional<QString>> sessionOf(QString key)
{
    std::optional<QString> value = key;
    co_return value;
}

// The support folder as a finished task, for the sync, the bookmarks store and the maintenance
// workspaces, which all take a callback that yields a folder.
QCoro::Task<QString> folderOf(QString path)
{
    co_return path;
}

// The demo manager's account with 14,400 bookmarks of 2,000-character notes
// on the platform, pulled once: a local sync file of about 32 MiB.
struct SyncAccount
{
    // Declared before the sync because members are destroyed in reverse order: the sync's
    // transport is made from a raw pointer to this API, so the sync has to go first.
    std::unique_ptr<LiveMapApi> api;
    std::unique_ptr<NativePreferencesSync> sync;
    QString filePath;
    // Grows across the repetitions, as the scene is made once, so each round changes another
    // asset.
    int round = 0;
};

// The bookmarks are put straight into the demo platform's state, without 14,400 requests, and then
// one refresh() pulls them into the local file. All of this happens before any measuring.
SyncAccount &syncAccount()
{
    static std::unique_ptr<SyncAccount> slot;
    return scene(slot, [] {
        auto made = std::make_unique<SyncAccount>();
        DemoPlatformFixture &demo = DemoPlatformFixture::instance();
        const qint64 user = DemoPlatformFixture::kDemoManagerId;
        const QString key = demo.signIn(user).key;
        made->api = std::make_unique<LiveMapApi>(demo.origin(), [key] { return sessionOf(key); });
        DemoNativePreferences &platform = demo.state().feature<DemoNativePreferences>();
        const QString note = QString(2000, u'n');
        // 14,400 notes of 2,000 characters come to 28.8 million bytes; the ids, labels and JSON
        // around them bring the file to about 32 MiB. The assets run from 1001 to 1050, so each
        // has 288 bookmarks, and the random id in the key keeps them apart.
        for (int i = 0; i < kBookmarks; ++i) {
            const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            const QString asset = QString::number(1001 + i % 50);
            platform.put(user, u"bookmark"_s, u"account:"_s + asset + u':' + id,
                         QJsonObject {{u"id"_s, id},
                                      {u"asset_id"_s, asset},
                                      {u"client_id"_s, QJsonValue()},
                                      {u"asset_label"_s, u"Truck "_s + asset},
                                      {u"time"_s, u"2024-05-03T10:00:00.000+10:00"_s},
                                      {u"title"_s, u"Bookmark %1"_s.arg(i)},
                                      {u"note"_s, note}});
        }
        const QString folder = benchFolder(u"sync"_s);
        made->sync = std::make_unique<NativePreferencesSync>(
            demo.origin(), user, demo.origin(), LiveMapAccountSyncs::transport(made->api.get()),
            [folder] { return folderOf(folder); });
        // The result is not looked at here: BM_PreferenceSyncRound32MiB reads the sync's status
        // and skips itself if this first pull did not end synced.
        awaitTask(made->sync->refresh(), 600s);
        // The benchmark uses this path only to report the file's size.
        made->filePath = QDir(folder).filePath(u"native_map_sync/"_s
                                               + made->sync->scope().fileStem() + u".json"_s);
        return made;
    });
}

// A change queued and a round: a pull, a push of the change and the pull
// after it, each writing the whole file.
QCoro::Task<void> syncRound(NativePreferencesSync *sync, int round)
{
    // Round 1 takes asset 2002, and the range runs from 2001 to 3000, apart from the bookmarks'
    // 1001 to 1050. An asset comes round again only after 1,000 rounds, so each measured round has
    // a real change to push.
    const QString asset = QString::number(2001 + round % 1000);
    NativePreferenceEntry change {u"favourite"_s, u"account:"_s + asset};
    change.value = QJsonObject {{u"asset_id"_s, asset}, {u"client_id"_s, QJsonValue()}};
    const QList<NativePreferenceEntry> changes {change};
    co_await sync->applyChanges(changes);
    co_await sync->refresh();
    // A round that failed part of the way does less work and would look quick, so it throws
    // instead of counting as done.
    if (sync->status().state != NativePreferencesSyncState::Synced)
        throw std::runtime_error("the round did not end synced");
}

void BM_PreferenceSyncRound32MiB(benchmark::State &state)
{
    SyncAccount &account = syncAccount();
    // Without the first pull there is no 32 MiB file, and the figure would describe a much smaller
    // job. SkipWithError() marks the benchmark as failed and nothing is measured.
    if (account.sync->status().state != NativePreferencesSyncState::Synced) {
        state.SkipWithError("the first pull failed");
        return;
    }
    measureGaps(state, "preference sync round (32 MiB file)",
                [&] { return syncRound(account.sync.get(), ++account.round); });
    // Read after the measuring, so it is the size with the pushed changes in it. Dividing by 1 <<
    // 20 turns bytes into MiB.
    state.counters["file_MiB"] = double(QFileInfo(account.filePath).size()) / (1 << 20);
}

// --- Panning over 200 cached tiles -----------------------------------------

constexpr int kPanTiles = 200;
constexpr double kTileZoom = 12;
// Nothing is fetched from here: the recording provider makes its own pictures, and the disk
// provider is given NoNetwork. The cache files are named after the filled-in address, so the first
// pan and the measured ones have to use the same template.
const QString kTileTemplate = u"https://tiles.bench.test/{z}/{x}/{y}.png"_s;

class NoNetwork : public TileHttpClient
{
public:
    QCoro::Task<TileHttpResponse> send(QNetworkRequest) override
    {
        // With no co_await or co_return in it, this is a plain function, so the exception leaves
        // the call itself and not a returned task. A tile that the disk cache lacks therefore
        // becomes an error and cannot turn into a slow fetch.
        throw TileHttpException(u"No network in the benchmark."_s);
    }
    void close() override { }
};

// Remembers every tile the layer asked for, and serves a picture for each:
// the first pan finds which tiles the measured pans read from the cache.
class RecordingProvider : public TileProvider
{
public:
    std::set<QString> *asked;
    explicit RecordingProvider(std::set<QString> *urls)
        : asked(urls)
    { }
    QCoro::Task<QImage> tileImage(QUrl url) override
    {
        // The set drops repeats, so a tile asked for twice counts once. The fully encoded form is
        // what tileScene() later passes to cacheKeyForUrl(), so the file names match the addresses
        // the layer really asks for.
        asked->insert(url.toString(QUrl::FullyEncoded));
        QImage image(256, 256, QImage::Format_RGB32);
        image.fill(Qt::white);
        co_return image;
    }
};

// Counts the distinct tiles asked for through it.
class CountingProvider : public TileProvider
{
public:
    CountingProvider(std::unique_ptr<TileProvider> inner, std::set<QString> *urls)
        : m_inner(std::move(inner))
        , m_urls(urls)
    { }
    QCoro::Task<QImage> tileImage(QUrl url) override
    {
        // Recorded before the call moves the address away, and at the request, not at the arrival:
        // a count of 200 says that the tiles were asked for, not that they are drawn.
        m_urls->insert(url.toString(QUrl::FullyEncoded));
        // Passes the inner provider's task straight on, without a coroutine of its own, so the
        // counting adds next to nothing to what is measured.
        return m_inner->tileImage(std::move(url));
    }

private:
    std::unique_ptr<TileProvider> m_inner;
    std::set<QString> *m_urls;
};

// A street map's tile: roads and blocks over a ground colour, about as
// large as the platform's.
QByteArray tilePicture(int seed)
{
    // The generator is seeded with the argument, so a seed gives the same picture each time. Sixty
    // pale lines, 1 to 6 px wide with a brightness of 200 to 254, give the PNG decoder some detail
    // to work through, which a flat tile would not.
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe6, 0xe1));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random {quint32(seed)};
    for (int i = 0; i < 60; ++i) {
        painter.setPen(QPen(QColor::fromHsv(random.bounded(360), 40, 200 + random.bounded(55)),
                            1 + random.bounded(6)));
        painter.drawLine(random.bounded(256), random.bounded(256), random.bounded(256),
                         random.bounded(256));
    }
    // The painter is ended before the image is encoded, so that the drawing is complete and
    // nothing still paints on the image.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct TileScene
{
    std::unique_ptr<TileMapWidget> map;
    QString cacheParent;
    // Where each pan begins. The measured pans must start here with the same step as the first
    // one, or they would ask for tiles that were never written to the cache.
    MapCamera start;
    double stepDegrees = 0;
};

// Pans east 64 px a frame until `wanted` distinct tiles were asked for and
// every one is drawn.
QCoro::Task<void> pan(TileMapWidget *map, MapCamera start, double stepDegrees,
                      std::set<QString> *asked, int wanted)
{
    // Moves only the longitude. A step is 64 px and a tile 256 px, so a new column comes into view
    // about every fourth frame. The size of the set is checked once a frame and a column brings
    // several tiles, so the pan can end with more than `wanted`.
    MapCamera camera = start;
    map->setCamera(camera);
    while (int(asked->size()) < wanted) {
        co_await QCoro::sleepFor(16ms);
        camera.center = LatLng(camera.center.latitude, camera.center.longitude + stepDegrees);
        map->setCamera(camera);
    }
    // Tiles that were asked for may still be loading. The pan counts as over only when the basemap
    // has none left to load, which puts the reading and decoding inside the measured time.
    while (map->basemap().isLoading())
        co_await QCoro::sleepFor(1ms);
}

// Builds the cache in two steps. A first pan with the recording provider finds the addresses this
// map size, zoom and path need; then a picture is written under the cache name of each. Changing
// the map's size here changes the set of tiles, so both steps have to use the same map.
TileScene &tileScene()
{
    static std::unique_ptr<TileScene> slot;
    return scene(slot, [] {
        auto made = std::make_unique<TileScene>();
        made->map = std::make_unique<TileMapWidget>();
        made->map->resize(1200, 800);
        made->map->show();
        made->start = {LatLng(-27.47, 153.02), kTileZoom};
        // At zoom 12 the world is 256 × 4096 = 1,048,576 px wide and spans 360 degrees, so 64 px
        // are 64 × 360 / 1,048,576, or about 0.022 degrees of longitude.
        made->stepDegrees = 64 * 360.0 / (256.0 * std::pow(2.0, kTileZoom));
        std::set<QString> asked;
        // The provider goes in before the basemap is set, so that the layer's first requests are
        // recorded as well.
        made->map->basemap().setProvider(std::make_unique<RecordingProvider>(&asked));
        made->map->setBasemap(TileUrlTemplate(kTileTemplate));
        awaitTask(pan(made->map.get(), made->start, made->stepDegrees, &asked, kPanTiles), 60s);
        made->cacheParent = benchFolder(u"tiles"_s);
        // freshMap() hands DiskCachedTileProvider the parent folder only, so this subfolder and
        // the ".tile" names must be the ones it looks up by itself. With another name each tile
        // would be a miss and end in NoNetwork.
        const QString folder = QDir(made->cacheParent).filePath(u"corvessen_map_tiles"_s);
        QDir().mkpath(folder);
        int seed = 0;
        // A std::set is walked in sorted order, so the same addresses get the same seeds, and with
        // them the same pictures, on each run.
        for (const QString &url : asked) {
            QFile file(
                QDir(folder).filePath(DiskCachedTileProvider::cacheKeyForUrl(url) + u".tile"_s));
            file.open(QIODevice::WriteOnly);
            file.write(tilePicture(++seed));
        }
        return made;
    });
}

// The old tiles gone, the map at the start and a provider of its own: every
// tile of the pan comes from the disk.
QCoro::Task<void> freshMap(TileScene *tiles, std::set<QString> *asked)
{
    // The order matters: the basemap is emptied first, so the camera's return to the start and the
    // change of provider happen with no street map on show. panFromTheStart() sets the basemap
    // again, and only then are tiles wanted from the new provider.
    asked->clear();
    tiles->map->setBasemap(TileUrlTemplate());
    tiles->map->setCamera(tiles->start);
    auto disk = std::make_unique<DiskCachedTileProvider>(
        QHash<QByteArray, QByteArray> {}, std::make_shared<NoNetwork>(), tiles->cacheParent);
    tiles->map->basemap().setProvider(std::make_unique<CountingProvider>(std::move(disk), asked));
    // Gives what the change of basemap and provider left queued time to run before the pan begins.
    co_await QCoro::sleepFor(50ms);
}

QCoro::Task<void> panFromTheStart(TileScene *tiles, std::set<QString> *asked)
{
    // Part of the measured work: setting the basemap brings the first screenful of tiles, which
    // are wanted all at once and not a column at a time.
    tiles->map->setBasemap(TileUrlTemplate(kTileTemplate));
    co_await pan(tiles->map.get(), tiles->start, tiles->stepDegrees, asked, kPanTiles);
}

void BM_PanOver200CachedTiles(benchmark::State &state)
{
    TileScene &tiles = tileScene();
    std::set<QString> asked;
    // The first callback prepares and the second is the work under test. The map must be reset
    // before each run, as tiles still held in memory would take the disk out of the measurement.
    measureGaps(
        state, "panning over 200 cached tiles", [&] { return freshMap(&tiles, &asked); },
        [&] { return panFromTheStart(&tiles, &asked); });
    // The real number, which can be somewhat above 200, because a single camera move may ask for
    // several tiles.
    state.counters["tiles"] = double(asked.size());
}

// The same pan over the tiles the layer still holds: no disk at all, the
// map's own painting and camera, to tell the cache's share from theirs.
QCoro::Task<void> panOverHeldTiles(TileScene *tiles, std::set<QString> *asked)
{
    asked->clear();
    co_await pan(tiles->map.get(), tiles->start, tiles->stepDegrees, asked, kPanTiles);
}

void BM_PanOver200HeldTiles(benchmark::State &state)
{
    TileScene &tiles = tileScene();
    std::set<QString> asked;
    measureGaps(state, "panning over the same tiles held in memory",
                [&] { return panOverHeldTiles(&tiles, &asked); });
}

// --- A 92-day CSV of 200,000 records ---------------------------------------

constexpr int kCsvRecords = 200000;
constexpr int kCsvDays = 92;

// The host's save panel, answered at once with a file in the benchmark's
// folder; the host writes the file itself.
class AnsweredDialogs : public MapFileDialogs
{
public:
    // Answers without a dialog, so no time goes into waiting for a user. Each export of the same
    // name gets the same path.
    QCoro::Task<std::optional<QString>> chooseSavePath(QPointer<QWidget>, QString name) override
    {
        std::optional<QString> path = QDir(benchFolder(u"exports"_s)).filePath(name);
        co_return path;
    }
    QCoro::Task<std::optional<QString>> chooseSpreadsheet(QPointer<QWidget>) override
    {
        co_return std::nullopt;
    }
};

struct CsvScene
{
    // First among the members, so it is destroyed last: the window's view and the files channel
    // are both made on this engine.
    UiEngine engine;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<MapFilesChannel> files;
    std::optional<AssetHistory> history;
    std::optional<LiveMapAsset> asset;
    // One day at first, just to have a start instant. csvScene() takes that start for its records
    // and then replaces the range with one of 92 days from the same instant.
    AssetHistoryWindow range = AssetHistoryWindow::forDay(QDate(2024, 2, 1));
};

CsvScene &csvScene()
{
    static std::unique_ptr<CsvScene> slot;
    return scene(slot, [] {
        auto made = std::make_unique<CsvScene>();
        made->window = std::make_unique<QWidget>();
        made->engine.createView(made->window.get());
        made->window->resize(400, 300);
        made->window->show();
        MapFilesServices services;
        services.dialogs = std::make_shared<AnsweredDialogs>();
        made->files = std::make_unique<MapFilesChannel>(made->engine, std::move(services));
        const HistoryInstant start = made->range.start();
        // 92 days are 7,948,800,000 ms, so the 200,000 records lie 39,744 ms apart and the last
        // falls one step before the end of the range. The product does not fit a 32-bit int, hence
        // the qint64.
        const auto step = std::chrono::milliseconds(qint64(kCsvDays) * 86400000 / kCsvRecords);
        std::vector<AssetHistoryRecord> records;
        records.reserve(kCsvRecords);
        for (int i = 0; i < kCsvRecords; ++i) {
            // Runs of 600 records alternate between moving and standing, beginning with moving. At
            // 39.744 s each, a run lasts about 6.6 hours, so the export meets long stretches of
            // both.
            const bool moving = (i / 600) % 2 == 0;
            // Latitude repeats after 5,000 records and longitude after 7,000, so a pair of
            // coordinates comes back only after 35,000. Text built from a few repeated positions
            // would be an easier case.
            records.emplace_back(start + i * step, -27.47 + (i % 5000) * 1e-5,
                                 153.02 + (i % 7000) * 1e-5,
                                 QJsonObject {{u"id"_s, QString::number(5000000 + i)},
                                              {u"speed"_s, moving ? 40 + i % 60 : 0},
                                              {u"heading"_s, i % 360},
                                              {u"ignition_input_status"_s, moving},
                                              {u"odometer"_s, 120000.5 + i * 0.1},
                                              {u"satellites"_s, 9 + i % 4},
                                              {u"battery_voltage"_s, 12.6},
                                              {u"event_reason"_s, QString::number(i % 13)}});
        }
        made->history.emplace(std::move(records));
        made->range = AssetHistoryWindow::range(start, start + std::chrono::hours(24 * kCsvDays));
        made->asset = LiveMapAsset::fromJson(u"7"_s, QJsonObject {{u"reference"_s, u"TRUCK-7"_s}});
        return made;
    });
}

QCoro::Task<void> exportCsv(CsvScene *scene)
{
    // The request refers to the scene's asset and history, which are filled optionals by now;
    // csvScene() sets both before it returns.
    HistoryExportRequest request(*scene->asset, *scene->history, scene->range);
    request.format = u"csv"_s;
    // Constantly true, so the export is never abandoned half way and each run does the whole job.
    request.stillWanted = [] { return true; };
    HistoryExports exports(nullptr);
    const std::optional<QString> saved = co_await exports.exportHistory(std::move(request));
    // No path means that no file was written. The export would then have stopped early, and its
    // gap would say nothing about 200,000 records.
    if (!saved)
        throw std::runtime_error("the CSV was not saved");
}

void BM_HistoryCsv92Days200kRecords(benchmark::State &state)
{
    CsvScene &csv = csvScene();
    measureGaps(state, "92-day CSV of 200,000 records", [&] { return exportCsv(&csv); });
}

// --- A 40 MiB dashcam photo ------------------------------------------------

constexpr qint64 kPhotoBytes = 40LL << 20;

// A camera's noisy JPEG named `name` of `size` pixels, at least `bytes` long:
// what the JPEG holds, padded after its end (which readers ignore).
QString noisyJpeg(const QString &name, QSize size, qint64 bytes)
{
    // A file that is already large enough is used again, so a name must keep its size and byte
    // count: the same name with other pixels and no more bytes would return the old picture.
    const QString file = QDir(benchFolder(u"photos"_s)).filePath(name);
    if (QFileInfo(file).size() >= bytes)
        return file;
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same noise each time. Noise hardly compresses, so the JPEG comes out
    // large and costly to decode, as the measurement needs.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        // RGB32 holds one 32-bit word per pixel. The generator fills the lower three bytes with
        // colour and the top byte is set to 0xff.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
    }
    QImageWriter writer(file, "jpeg");
    writer.setQuality(100);
    writer.write(image);
    QFile padded(file);
    padded.open(QIODevice::Append);
    // The encoder decides how long the JPEG gets, so only the difference is added, and nothing if
    // it is already long enough. The result is at least `bytes` long, with no upper limit;
    // assetPhotoScene() checks that for itself.
    if (const qint64 missing = bytes - padded.size(); missing > 0)
        padded.write(QByteArray(missing, '\0'));
    return file;
}

// A camera's noisy JPEG of about 40 MiB.
const QString &photoFile()
{
    static const QString path = noisyJpeg(u"dashcam.jpg"_s, QSize(5600, 4200), kPhotoBytes);
    return path;
}

QCoro::Task<void> showPhoto(QWidget *host, QString file)
{
    QCoro::Task<DashcamPhoto> decoding = decodeDashcamPhoto(file);
    DashcamPhoto photo = co_await std::move(decoding);
    // A null image is how a failed decoding shows here. Without the check an empty view would
    // paint at once and pass for a quick photo.
    if (photo.image.isNull())
        throw std::runtime_error("the photo did not decode");
    auto *view = new DashcamPhotoView(std::move(photo), host);
    host->layout()->addWidget(view);
    // Attached before show(), so the first paint counts. The run ends with the photo on the screen
    // and not just decoded, which keeps the cost of painting it in the measurement.
    auto *painted = new PaintCounter(view);
    view->show();
    co_await untilTrue([painted] { return painted->paints > 0; });
    // Deleted at once and not with deleteLater(), so the next run begins with an empty host. The
    // view leaves the layout by itself and takes its counter along.
    delete view;
}

void BM_DashcamPhoto40MiB(benchmark::State &state)
{
    // Fetched first, so making the JPEG on the first repetition stays outside the measured part.
    // The host window is local and thus new for each repetition.
    const QString file = photoFile();
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 800);
    host.show();
    measureGaps(state, "40 MiB dashcam photo", [&] { return showPhoto(&host, file); });
    state.counters["file_MiB"] = double(QFileInfo(file).size()) / (1 << 20);
}

// --- A 20 MiB maintenance evidence PDF -------------------------------------

constexpr qint64 kPdfBytes = 20LL << 20;

// Scanned pages: each a page-sized picture of noise, until 20 MiB.
const QByteArray &evidencePdf()
{
    // Made once, as a static, because generating and writing the pages takes long. Later
    // repetitions share the same bytes.
    static const QByteArray bytes = [] {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        QPainter painter(&writer);
        QRandomGenerator random(11);
        // An A4 page at 150 dots per inch, the resolution set above, so the picture is drawn at
        // about one pixel per dot.
        QImage scan(1240, 1754, QImage::Format_RGB32);
        // The size is looked at between pages only, so the file ends somewhat above 20 MiB. The
        // writer opens with a first page in place, which is why newPage() is called from the
        // second page on.
        for (int page = 0; buffer.size() < kPdfBytes; ++page) {
            if (page > 0)
                writer.newPage();
            for (int y = 0; y < scan.height(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(scan.scanLine(y));
                for (int x = 0; x < scan.width(); ++x)
                    line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
            }
            painter.drawImage(QRect(0, 0, writer.width(), writer.height()), scan);
            painter.drawText(100, 100, u"Invoice page %1"_s.arg(page + 1));
        }
        // Ending the painter makes the writer finish the document, with the closing parts that a
        // reader needs. The bytes may be returned only after this.
        painter.end();
        return pdf;
    }();
    return bytes;
}

QCoro::Task<void> showEvidence(QWidget *host, QByteArray pdf)
{
    auto *viewer = new MaintenanceEvidenceViewer(
        MaintenanceEvidenceFile {u"invoice.pdf"_s, u"application/pdf"_s, pdf}, {}, host);
    host->layout()->addWidget(viewer);
    viewer->show();
    // Waits for either outcome: a file that fails to open never gets a page count, and the wait
    // would not end without the error in the condition.
    co_await untilTrue([viewer] { return viewer->pdfPageCount() > 0 || viewer->error(); });
    if (viewer->error())
        throw std::runtime_error("the PDF did not open");
    // The pages in view render meanwhile.
    co_await QCoro::sleepFor(1s);
    // Deleting the viewer also takes it out of the layout, so the runs do not pile up viewers in
    // the host.
    delete viewer;
}

void BM_EvidencePdf20MiB(benchmark::State &state)
{
    const QByteArray &pdf = evidencePdf();
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 800);
    host.show();
    measureGaps(state, "20 MiB evidence PDF", [&] { return showEvidence(&host, pdf); });
    state.counters["file_MiB"] = double(pdf.size()) / (1 << 20);
}

// --- A 4 MiB maintenance evidence image ----------------------------------

constexpr qint64 kEvidenceImageBytes = 4LL << 20;

// A photo of a part, as large as an evidence image may be.
const QByteArray &evidenceImage()
{
    // Noise at full quality would be over the limit, so the quality drops from 95 in steps of 5,
    // down to 15, and the first JPEG of at most 4 MiB is kept. That is the largest of those tried
    // that still fits. If none fits, the result is empty.
    static const QByteArray bytes = [] {
        QImage image(2600, 1950, QImage::Format_RGB32);
        QRandomGenerator random(5);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
        }
        for (int quality = 95; quality > 10; quality -= 5) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(quality);
            writer.write(image);
            if (jpeg.size() <= kEvidenceImageBytes)
                return jpeg;
        }
        return QByteArray();
    }();
    return bytes;
}

QCoro::Task<void> showEvidenceImage(QWidget *host, QByteArray jpeg)
{
    auto *viewer = new MaintenanceEvidenceViewer(
        MaintenanceEvidenceFile {u"part.jpg"_s, u"image/jpeg"_s, jpeg}, {}, host);
    host->layout()->addWidget(viewer);
    viewer->show();
    // A failed decoding ends the wait too, so the image is checked right after it.
    co_await untilTrue([viewer] { return !viewer->decoding(); });
    if (viewer->image().isNull())
        throw std::runtime_error("the image did not decode");
    // The viewer may have painted while it was still decoding. The counter is therefore attached
    // only now and a fresh paint asked for, so that the paint it sees is one with the image.
    auto *painted = new PaintCounter(viewer);
    viewer->update();
    co_await untilTrue([painted] { return painted->paints > 0; });
    delete viewer;
}

void BM_EvidenceImage4MiB(benchmark::State &state)
{
    const QByteArray &jpeg = evidenceImage();
    QWidget host;
    new QVBoxLayout(&host);
    host.resize(1200, 800);
    host.show();
    measureGaps(state, "4 MiB evidence image", [&] { return showEvidenceImage(&host, jpeg); });
    state.counters["file_MiB"] = double(jpeg.size()) / (1 << 20);
}

// --- A week of history: 200,000 records read -------------------------------

QCoro::Task<void> readWeek(QByteArray body)
{
    // The body is a parameter by value, so the coroutine owns a reference to the bytes for as long
    // as the reading takes.
    const AssetHistory history = co_await readHistoryReply(body);
    // A lower bound and not an exact count: it catches a reply that was cut short or not
    // understood, which would be read quickly and give a good but meaningless figure.
    if (history.records().size() < 190000)
        throw std::runtime_error("the week holds too few records");
}

void BM_HistoryWeekOf200kRecordsRead(benchmark::State &state)
{
    // The fixture's reply is fetched before the measuring, so only the reading of it counts.
    const QByteArray &body = historyWeekReply();
    measureGaps(state, "a week of history, 200,000 records read", [&] { return readWeek(body); });
    state.counters["reply_MiB"] = double(body.size()) / (1 << 20);
}

// --- A bookmark saved into a 4 MiB bookmarks file ------------------------

const QString kBookmarkAccount = u"https://platform.test|7"_s;

struct BookmarkFile
{
    std::unique_ptr<HistoryBookmarksStore> store;
    // Counts up across the repetitions, so each save has an id of its own.
    int saved = 0;
};

// 1,800 bookmarks with long notes: a file of nearly 4 MiB, the store's cap.
BookmarkFile &bookmarkFile()
{
    static std::unique_ptr<BookmarkFile> slot;
    return scene(slot, [] {
        auto made = std::make_unique<BookmarkFile>();
        const QString support = benchFolder(u"bookmarks"_s);
        // The hex SHA-256 of the account string serves twice, as the file's name and as the
        // account named inside it. Both have to match kBookmarkAccount, under which saveBookmark()
        // writes.
        const QString account = QString::fromLatin1(
            QCryptographicHash::hash(kBookmarkAccount.toUtf8(), QCryptographicHash::Sha256)
                .toHex());
        QList<QByteArray> items;
        const QString note(1900, u'n');
        // 1,800 notes of 1,900 characters are 3.42 million bytes. Under 4 MiB that leaves about
        // 430 bytes a bookmark for the id, the labels, the time and the JSON, so longer notes or
        // more items can push the file over the cap.
        for (int i = 0; i < 1800; ++i)
            items.append(HistoryBookmark(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                         u"1001"_s, u"Truck 7"_s, u"Stop %1"_s.arg(i), note,
                                         HistoryInstant(std::chrono::seconds(1714700000 + i)))
                             .toJsonText());
        QByteArray text = "{\"version\":1,\"account\":\"" + account.toLatin1()
            + "\",\"groups\":{\"own\":[" + items.join(',') + "]}}";
        QDir().mkpath(QDir(support).filePath(u"history_bookmarks"_s));
        QFile file(QDir(support).filePath(u"history_bookmarks/"_s + account + u".json"_s));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        made->store = std::make_unique<HistoryBookmarksStore>(
            [](const QString &) { return QPointer<NativePreferencesSync>(); },
            [support] { return folderOf(support); });
        return made;
    });
}

QCoro::Task<void> saveBookmark(HistoryBookmarksStore *store, int saved)
{
    // The running number fills the last four digits of a UUID-shaped id: save 1 ends in 7d9c0001.
    // Each run thus adds a bookmark instead of replacing one, until the number repeats after
    // 10,000. Its time lies about a day after those in the file.
    const HistoryBookmark bookmark(
        u"6f1c7a8e-0d3b-4c55-9a1e-5b2f7d9c%1"_s.arg(saved % 10000, 4, 10, QChar(u'0')), u"1001"_s,
        u"Truck 7"_s, u"Depot"_s, u"Loading bay"_s,
        HistoryInstant(std::chrono::seconds(1714800000 + saved)));
    co_await store->put(kBookmarkAccount, bookmark, std::nullopt);
}

void BM_BookmarkSavedInto4MiBFile(benchmark::State &state)
{
    BookmarkFile &file = bookmarkFile();
    measureGaps(state, "a bookmark saved into a 4 MiB file",
                [&] { return saveBookmark(file.store.get(), ++file.saved); });
}

// --- A 4 MiB account text --------------------------------------------------

constexpr qsizetype kAccountTextChars = 4 << 20;

// A pre-start history as its page reads: one block per row.
const QString &accountText()
{
    static const QString text = [] {
        QString made;
        // A row has fewer than 200 characters, so the reserve also covers the row that passes the
        // mark and the string never has to grow. The limit counts UTF-16 units: about 30,000 rows,
        // 8 MiB in memory.
        made.reserve(kAccountTextChars + 200);
        for (int row = 1; made.size() < kAccountTextChars; ++row)
            made += u"3 May 2026 07:%1 · Truck %2 · Pre-start passed · Dana Reyes · Tyres, "
                    u"lights, brakes, fluids and load restraints checked before departure\n\n"_s
                        .arg(row % 60, 2, 10, QChar(u'0'))
                        .arg(row % 90);
        return made;
    }();
    return text;
}

QCoro::Task<void> showAccountText(QScrollArea *scroll, QString text)
{
    auto *view = new NativeAccountDocumentText(text);
    // The scroll area owns its widget and deletes the one before it, so no view has to be deleted
    // here.
    scroll->setWidget(view);
    co_await untilTrue([view] { return view->laidOut(); });
    // Attached after the layout is done, and a paint is asked for, so that a paint of the half
    // laid out text does not end the run.
    auto *painted = new PaintCounter(view);
    view->update();
    co_await untilTrue([painted] { return painted->paints > 0; });
}

void BM_AccountText4MiB(benchmark::State &state)
{
    const QString &text = accountText();
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    // As the document screen holds a text that is sure to scroll.
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll.resize(900, 760);
    scroll.show();
    measureGaps(state, "4 MiB account text", [&] { return showAccountText(&scroll, text); });
}

// --- 1,000 pointer events over three open maintenance tabs -----------------

QCoro::Task<std::unique_ptr<MaintenanceRepository>>
maintenanceRepository(std::unique_ptr<NativeMaintenanceApi> api)
{
    // The workspace expects a task of the base type, so the pointer is converted here before it is
    // returned.
    std::unique_ptr<MaintenanceRepository> made = std::move(api);
    co_return made;
}

struct MaintenanceTabs
{
    QString session;
    QString folder;
    std::unique_ptr<QStackedWidget> tabs;
    std::vector<std::unique_ptr<Navigator>> navigators;
    // The tasks that push() returned. They stand for the results of routes that stay open, so they
    // are kept as long as the tabs are.
    std::vector<QCoro::Task<QVariant>> pushed;
    // Not owned: each workspace belongs to the widget tree of its navigator, which the stack
    // holds.
    std::vector<MaintenanceWorkspace *> workspaces;
};

MaintenanceTabs &maintenanceTabs()
{
    static std::unique_ptr<MaintenanceTabs> slot;
    return scene(slot, [] {
        auto made = std::make_unique<MaintenanceTabs>();
        MaintenanceTabs &tabs = *made;
        DemoPlatformFixture &demo = DemoPlatformFixture::instance();
        tabs.session = demo.signIn(DemoPlatformFixture::kDemoManagerId).key;
        tabs.folder = benchFolder(u"maintenance"_s);
        tabs.tabs = std::make_unique<QStackedWidget>();
        for (int i = 0; i < 3; ++i) {
            MaintenanceWorkspaceInputs inputs;
            const QString key = tabs.session;
            const QUrl origin = demo.origin();
            // Captures the session and the origin by value, as the workspace keeps this callback
            // after the loop's locals are gone. Each workspace builds an API and a repository of
            // its own, so the tabs share no client.
            inputs.createRepository = [key, origin] {
                auto platform
                    = std::make_unique<LiveMapApi>(origin, [key] { return sessionOf(key); });
                return maintenanceRepository(
                    std::make_unique<NativeMaintenanceApi>(std::move(platform), u"101"_s));
            };
            inputs.platformOrigin = origin;
            const QString folder = tabs.folder;
            inputs.supportDirectory = [folder] { return folderOf(folder); };
            auto navigator = std::make_unique<Navigator>();
            CVThemeScope::attach(navigator.get(), CVThemeScopeData {.theme = CVTheme::light});
            auto *workspace = new MaintenanceWorkspace(std::move(inputs));
            tabs.pushed.push_back(navigator->push(new Route(u"/maintenance"_s, workspace)));
            tabs.workspaces.push_back(workspace);
            // The stacked widget becomes the owner, hence release(); keeping the unique_ptr as
            // well would delete the navigator twice.
            tabs.tabs->addWidget(navigator.release());
        }
        tabs.tabs->resize(1440, 900);
        tabs.tabs->show();
        for (MaintenanceWorkspace *workspace : tabs.workspaces) {
            // setCurrentWidget() accepts only a page of the stack, and the pages are the
            // navigators. The workspace sits two levels below its navigator, so this line depends
            // on how Navigator nests a route's widget.
            tabs.tabs->setCurrentWidget(workspace->parentWidget()->parentWidget());
            // A tab counts as open once it has its bootstrap data and a page of records and no
            // list is still loading. Without this wait, replies could arrive during the pointer
            // burst and be measured with it.
            awaitCondition(
                [workspace] {
                    const MaintenanceWorkspaceController *state = workspace->controller();
                    return state->bootstrap() && state->page() && !state->loadingList();
                },
                30s);
        }
        return made;
    });
}

// Delivered as the window system would in a burst: posted, one after the
// other, across the list of the tab in front.
QCoro::Task<void> pointerBurst(QWidget *target)
{
    for (int i = 0; i < 1000; ++i) {
        // Strides of 7 and 13 px scatter the points, kept 20 px from the edges. In a target 640 px
        // wide, event 100 lands at x = 20 + 700 % 600 = 120. The max() keeps the divisor above
        // zero when the target is 40 px wide or less.
        const QPointF at(20 + (i * 7) % std::max(1, target->width() - 40),
                         20 + (i * 13) % std::max(1, target->height() - 40));
        // postEvent() takes ownership of the event. The events wait in the queue and are delivered
        // once the loop runs again, after the whole burst has been posted.
        QCoreApplication::postEvent(target,
                                    new QMouseEvent(QEvent::MouseMove, at, target->mapToGlobal(at),
                                                    Qt::NoButton, Qt::NoButton, Qt::NoModifier));
    }
    // Qt delivers posted events of equal priority in the order they were posted. This call is
    // queued on the same target behind the thousand moves, so when the latch completes they have
    // all been handled.
    const auto delivered = Latch<>::create();
    QMetaObject::invokeMethod(
        target, [delivered] { delivered->complete(); }, Qt::QueuedConnection);
    co_await Latch<>::wait(delivered);
}

void BM_PointerEventsOverThreeMaintenanceTabs(benchmark::State &state)
{
    MaintenanceTabs &tabs = maintenanceTabs();
    MaintenanceWorkspace *front = tabs.workspaces.front();
    // The record list is preferred, as its rows react to the pointer; if it is not found, the
    // workspace itself takes the events.
    QWidget *target = front->findChild<MaintenanceRecordList *>();
    if (!target)
        target = front;
    measureGaps(state, "1,000 pointer events, 3 maintenance tabs",
                [target] { return pointerBurst(target); });
}

// --- An answer in a checklist holding a 60 MiB photo ----------------------

constexpr qint64 kChecklistPhotoBytes = 60LL << 20;

// The asset the checklist is for, synced as a handset would hold it, so that
// the checklist keeps a draft; a host that hands a 60 MiB photo over.
struct ChecklistScene
{
    QString folder;
    QString photo;
    UiEngine engine;
    std::unique_ptr<MethodChannel> host;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    // Declared last, so it is destroyed first, while the cache, the queue and the engine it works
    // with are still there.
    std::unique_ptr<PrestartScreen> screen;
};

ChecklistScene &checklistScene()
{
    static std::unique_ptr<ChecklistScene> slot;
    return scene(slot, [] {
        auto made = std::make_unique<ChecklistScene>();
        made->folder = benchFolder(u"checklist"_s);
        made->photo = noisyJpeg(u"checklist.jpg"_s, QSize(6800, 5200), kChecklistPhotoBytes);
        made->host = std::make_unique<MethodChannel>(u"corvessen/prestart_photos"_s,
                                                     MethodChannel::Side::Host, &made->engine);
        const QString photo = made->photo;
        // "capture" is answered with the path of the prepared photo and any other method with an
        // empty value. The path is captured by value, because the handler outlives this function.
        made->host->setMethodCallHandler([photo](MethodCall call) -> QCoro::Task<QVariant> {
            co_return call.method == u"capture" ? QVariant(photo) : QVariant();
        });
        made->cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(QDir(made->folder).filePath(u"cache.db"_s)));
        made->queue = std::make_shared<OutboundQueue>(
            std::make_shared<QueueDatabase>(QDir(made->folder).filePath(u"queue.db"_s)));
        SyncSnapshot synced;
        synced.serverTime = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        synced.websiteUserId = 7;
        SnapshotAsset asset;
        // freshChecklist() looks the asset up by this id and dereferences the result unchecked, so
        // the two numbers have to stay the same.
        asset.id = 9;
        asset.assetReference = u"NO-0009"_s;
        asset.assetName = u"Loader"_s;
        asset.preStartStatus = u"0"_s;
        synced.assets.append(asset);
        // Done once for the scene; the fresh screens of the later runs read the asset from the
        // same cache.
        made->cache->applySnapshot(
            synced, std::nullopt, [] { return true; }, QDateTime::currentDateTimeUtc());
        return made;
    });
}

// A fresh checklist on the synced asset, its draft loaded, no photo yet.
QCoro::Task<void> freshChecklist(ChecklistScene *scene)
{
    // On the first run there is no screen yet. Later, the latch is taken before the screen is
    // destroyed, since drafts() goes with it, and waited for afterwards, because a late write
    // could bring back a folder that is removed below.
    if (scene->screen) {
        // The last one's final write ends before its files go.
        const std::shared_ptr<Latch<void>> closed = scene->screen->drafts().closed();
        scene->screen.reset();
        co_await Latch<void>::wait(closed);
    }
    // A draft left from the last run would open with its answers and its photo in place, and the
    // next run would have nothing to attach.
    QDir(QDir(scene->folder).filePath(u"prestart_drafts"_s)).removeRecursively();
    QDir(QDir(scene->folder).filePath(u"prestart_photos"_s)).removeRecursively();
    PrestartScreenInputs inputs;
    inputs.asset = *scene->cache->assetById(9);
    inputs.cache = scene->cache;
    inputs.queue = scene->queue;
    inputs.supportDirectory = scene->folder;
    inputs.platformOrigin = u"https://platform.test"_s;
    scene->screen = std::make_unique<PrestartScreen>(std::move(inputs));
    scene->screen->resize(720, 1000);
    scene->screen->show();
    PrestartScreen *screen = scene->screen.get();
    // The draft loads after the screen is shown. Answering before that would mix the loading into
    // the measured answer.
    co_await untilTrue([screen] { return !screen->drafts().loading(); });
}

QAbstractButton *buttonIn(QWidget *within, const QString &text)
{
    // Hidden buttons are passed over, as a form may hold several with the same text. It throws
    // when there is none, so callers can click the result unchecked.
    for (QAbstractButton *button : within->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    throw std::runtime_error("no button " + text.toStdString());
}

// A No with the host's 60 MiB photo, then a Yes on the next question: each
// saves the draft, the first with a copy of the photo.
QCoro::Task<void> answerWithPhoto(ChecklistScene *scene)
{
    PrestartScreen *screen = scene->screen.get();
    QWidget *first = screen->findChild<QWidget *>(u"prestart-question-0"_s);
    buttonIn(first, u"No"_s)->click();
    // The button is looked up again on each poll, and once more for the click, so no pointer is
    // held while the form changes after the No. It must be visible and enabled, or the click would
    // do nothing.
    co_await untilTrue([first] {
        auto *add = first->findChild<QAbstractButton *>(u"prestart-add-photo"_s);
        return add && add->isVisible() && add->isEnabled();
    });
    first->findChild<QAbstractButton *>(u"prestart-add-photo"_s)->click();
    // The photo has arrived when the first question lists it. Only then comes the Yes, so the
    // second save is of a draft that holds the photo.
    co_await untilTrue(
        [screen] { return !screen->checklist().questions.first().photos.isEmpty(); });
    QWidget *second = screen->findChild<QWidget *>(u"prestart-question-1"_s);
    buttonIn(second, u"Yes"_s)->click();
    // All three are needed: nothing being written, nothing waiting to be saved, and a save that
    // has taken place. The first two alone would also hold before any saving had begun.
    co_await untilTrue([screen] {
        return !screen->drafts().writing() && !screen->drafts().savePending()
            && screen->drafts().savedAt();
    });
    // A message left by the drafts is taken as a failed save, and the run is given up with its
    // text.
    if (screen->drafts().message())
        throw std::runtime_error(screen->drafts().message()->toStdString());
}

void BM_ChecklistAnswerWith60MiBPhoto(benchmark::State &state)
{
    ChecklistScene &checklist = checklistScene();
    measureGaps(
        state, "an answer in a checklist with a 60 MiB photo",
        [&] { return freshChecklist(&checklist); }, [&] { return answerWithPhoto(&checklist); });
    state.counters["photo_MiB"] = double(QFileInfo(checklist.photo).size()) / (1 << 20);
}

// --- A 20 MiB asset photo shown ----------------------------------------------

// Just under the 20 MiB a photo may hold.
constexpr qint64 kAssetPhotoBytes = (20LL << 20) - (64 << 10);

// A photo host of its own thread, as a photo store on the web would be: the
// app's side alone runs on the UI thread. Plain HTTP on the loopback, which
// the photo accepts from an http origin's own host and port.
class PhotoHost : public QThread
{
public:
    explicit PhotoHost(QByteArray bytes)
        : m_bytes(std::move(bytes))
    { }
    ~PhotoHost() override
    {
        // The handlers in run() read m_bytes, so the thread must have ended before the members go.
        // quit() leaves its event loop and wait() joins it; destroying a QThread that still runs
        // is a fatal error in Qt.
        quit();
        wait();
    }

    // Hides QThread::start() and adds a wait: it returns only once the port is known, so the
    // caller can build its address from the result.
    quint16 start()
    {
        QThread::start();
        std::unique_lock lock(m_mutex);
        // The condition is tested under the lock, which covers both a port that was set before
        // this wait began and a wake-up without cause. Port 0 means not known yet.
        m_ready.wait(lock, [this] { return m_port != 0; });
        return m_port;
    }

protected:
    void run() override
    {
        // Made inside run() so that the server, and the sockets it creates, belong to this thread.
        // Their signals are then handled here and take no time from the UI thread whose gaps are
        // measured.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, this] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // The same photo answers any request, whatever path it names. The length is
                    // stated and each connection serves one reply.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n"
                                  "Connection: close\r\nContent-Length: "
                                  + QByteArray::number(m_bytes.size()) + "\r\n\r\n");
                    socket->write(m_bytes);
                    // Closes only after the written bytes have gone out, so the photo is not cut
                    // off although write() merely queues it.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        {
            std::lock_guard lock(m_mutex);
            m_port = server.serverPort();
        }
        // Notified after the port is set and the lock released, so the woken thread can go on at
        // once.
        m_ready.notify_all();
        // The server's signals need this loop; run() stays in it until the destructor calls
        // quit().
        exec();
    }

private:
    QByteArray m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    quint16 m_port = 0;
};

struct AssetPhotoScene
{
    QByteArray bytes;
    std::unique_ptr<PhotoHost> host;
    QUrl origin;
    std::unique_ptr<QWidget> window;
    int shown = 0;
};

AssetPhotoScene &assetPhotoScene()
{
    static std::unique_ptr<AssetPhotoScene> slot;
    return scene(slot, [] {
        auto made = std::make_unique<AssetPhotoScene>();
        QFile photo(noisyJpeg(u"asset.jpg"_s, QSize(3600, 2700), kAssetPhotoBytes));
        photo.open(QIODevice::ReadOnly);
        made->bytes = photo.readAll();
        // noisyJpeg() guarantees a least size but no greatest. Normally the padding makes the file
        // exactly 20 MiB less 64 KiB; if the encoder alone went past that, the scene stops here.
        if (made->bytes.size() > kAssetPhotoBytes)
            throw std::runtime_error("the asset photo came out larger than a photo may be");
        made->host = std::make_unique<PhotoHost>(made->bytes);
        made->origin = QUrl(u"http://127.0.0.1:%1"_s.arg(made->host->start()));
        made->window = std::make_unique<QWidget>();
        new QVBoxLayout(made->window.get());
        made->window->resize(400, 300);
        made->window->show();
        return made;
    });
}

// A photo the app has never shown: fetched, decoded and drawn.
QCoro::Task<void> showAssetPhoto(AssetPhotoScene *scene)
{
    auto *photo = new AssetPhoto(72, true, u"local_shipping"_s, scene->window.get());
    scene->window->layout()->addWidget(photo);
    photo->show();
    // The number makes a new address for each run, so nothing kept under an earlier address can
    // serve the picture and it is fetched and decoded again.
    photo->setPhoto(u"/photos/truck-%1.jpg"_s.arg(++scene->shown), scene->origin, u"Truck 7"_s);
    // An unset address means that the photo was refused; the wait for its image would then never
    // end.
    if (!photo->uri())
        throw std::runtime_error("the photo's address is refused");
    co_await untilTrue([photo] { return photo->hasImage(); });
    // Attached once the image is there and followed by update(), so a paint of the empty frame
    // from before is not taken for the photo.
    auto *painted = new PaintCounter(photo);
    photo->update();
    co_await untilTrue([painted] { return painted->paints > 0; });
    delete photo;
}

void BM_AssetPhoto20MiB(benchmark::State &state)
{
    AssetPhotoScene &photos = assetPhotoScene();
    measureGaps(state, "a 20 MiB asset photo shown", [&] { return showAssetPhoto(&photos); });
    state.counters["photo_MiB"] = double(photos.bytes.size()) / (1 << 20);
}

// --- Completed pre-starts over 5,000 stored submissions of 60 KB -------------

constexpr int kStoredSubmissions = 5000;
constexpr qsizetype kSubmissionBytes = 60 * 1024;

struct CompletedScene
{
    QString folder;
    std::shared_ptr<AssetCache> cache;
    std::shared_ptr<OutboundQueue> queue;
    std::unique_ptr<Navigator> navigator;
    std::vector<QCoro::Task<QVariant>> pushed;
};

// A payload of about 60 KB: answers with long notes and a signature.
QByteArray storedPayload(const QString &uuid, int index)
{
    // Thirty notes of 1,900 characters are 57,000 bytes, and the JSON around them brings the
    // payload near 60 KB. It is put together as text, which works because the UUID, the numbers
    // and the letters need no escaping.
    QByteArray answers;
    const QByteArray note(1900, 'n');
    for (int answer = 0; answer < 30; ++answer)
        answers += (answer ? ",{" : "{") + QByteArray(R"("question_id":)")
            + QByteArray::number(100 + answer) + R"(,"answer":true,"answer_no_description":")"
            + note + "\"}";
    // Assets run from 9 to 28, in step with the asset_id column that completedScene() fills. Index
    // 0 and each seventh after it is "failed", the others "success".
    return R"({"client_uuid":")" + uuid.toLatin1() + R"(","asset_id":)"
        + QByteArray::number(9 + index % 20) + R"(,"outcome":")"
        + (index % 7 ? "success" : "failed") + R"(","answers":[)" + answers + "]}";
}

CompletedScene &completedScene()
{
    static std::unique_ptr<CompletedScene> slot;
    return scene(slot, [] {
        auto made = std::make_unique<CompletedScene>();
        made->folder = benchFolder(u"completed"_s);
        const QString queuePath = QDir(made->folder).filePath(u"queue.db"_s);
        // Starting without an old file leaves exactly the 5,000 rows written below; rows kept from
        // before would add to them.
        QFile::remove(queuePath);
        made->queue = std::make_shared<OutboundQueue>(std::make_shared<QueueDatabase>(queuePath));
        made->cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(QDir(made->folder).filePath(u"cache.db"_s)));
        // One transaction for all of them: the file the app would have
        // filled over months of pre-starts.
        const QString path = made->queue->databasePath();
        // A second connection, opened without the flag that creates a file, so the queue above
        // must have made the database and its table first.
        SQLite::Database database(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
        // If anything throws before commit(), the transaction is rolled back, and the table is not
        // left half filled.
        SQLite::Transaction transaction(database);
        // The owner, 7, is the account that openCompleted() asks for as historyAccountId; with
        // another number the rows would belong to someone else.
        SQLite::Statement insert(
            database,
            "INSERT INTO queued_submissions (client_uuid, asset_id, payload_json, completed_at, "
            "next_attempt_at, created_at, state, owner_website_user_id, owner_origin, server_id) "
            "VALUES (?, ?, ?, ?, ?, ?, 2, 7, 'https://platform.test', ?)");
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < kStoredSubmissions; ++i) {
            const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // One submission each 480 s, going back from now: 4,999 steps are about 27.8 days, so
            // the oldest still falls within the last 30 days. A longer step would push some out of
            // the list.
            const std::string at = storedDateTimeText(now.addSecs(-qint64(i) * 480)).toStdString();
            insert.bind(1, uuid.toStdString());
            insert.bind(2, int64_t(9 + i % 20));
            insert.bind(3, storedPayload(uuid, i).toStdString());
            insert.bind(4, at);
            insert.bind(5, at);
            insert.bind(6, at);
            insert.bind(7, int64_t(900000 + i));
            insert.exec();
            // A statement that has run must be reset before it can take new values and run again.
            insert.reset();
        }
        transaction.commit();
        made->navigator = std::make_unique<Navigator>();
        made->navigator->resize(760, 1000);
        // An empty page at the bottom of the stack, so the history can be closed again and
        // closeCompleted() can wait for this one route to be left.
        made->pushed.push_back(made->navigator->push(new Route(u"/"_s, new QWidget)));
        made->navigator->show();
        return made;
    });
}

QCoro::Task<QJsonObject> emptyHistoryPage(CompletedPageQuery)
{
    // The server has nothing and no further page, so the entries listed come from the local queue.
    // The account number agrees with historyAccountId.
    co_return QJsonObject {{u"website_user_id"_s, 7},
                           {u"results"_s, QJsonArray {}},
                           {u"next_cursor"_s, QJsonValue()},
                           {u"has_more"_s, false}};
}

QCoro::Task<void> closeCompleted(CompletedScene *scene)
{
    scene->navigator->maybePop();
    Navigator *navigator = scene->navigator.get();
    // Closing may take several turns of the loop, so this waits until only the bottom page
    // remains. The next view then opens without an old one below it.
    co_await untilTrue([navigator] { return navigator->routes().size() == 1; });
}

// The view opened: every stored pre-start of the last 30 days listed and
// the list painted.
QCoro::Task<void> openCompleted(CompletedScene *scene)
{
    PrestartHistoryInputs inputs;
    inputs.cache = scene->cache;
    inputs.queue = scene->queue;
    inputs.historyAccountId = 7;
    // Lets each submission through, so none of the stored rows is left out by the filter.
    inputs.historyFilter = [](const QueuedSubmission &) { return true; };
    inputs.loadHistory = emptyHistoryPage;
    auto *view = new PrestartHistoryScreen(std::move(inputs));
    scene->pushed.push_back(scene->navigator->push(
        new Route(PrestartHistoryScreen::kRouteName, new CVThemeHost(view))));
    CompletedHistoryController *controller = view->completed();
    // The stored rows and the server's page load separately. Both must be done, or the list could
    // still change after the paint that ends the run.
    co_await untilTrue(
        [controller] { return !controller->localLoading() && !controller->serverLoading(); });
    auto *rows = view->findChild<CompletedHistoryRows *>();
    // Fewer than 3,000 of the 5,000 rows means that the list was not really filled, and a fast run
    // would prove nothing.
    if (!rows || rows->entries().size() < 3000)
        throw std::runtime_error("the stored pre-starts are not listed");
    auto *painted = new PaintCounter(rows);
    rows->update();
    co_await untilTrue([painted] { return painted->paints > 0; });
}

void BM_CompletedPrestarts5000Stored(benchmark::State &state)
{
    CompletedScene &completed = completedScene();
    measureGaps(
        state, "completed pre-starts, 5,000 stored of 60 KB",
        [&] { return closeCompleted(&completed); }, [&] { return openCompleted(&completed); });
    state.counters["file_MiB"]
        = double(QFileInfo(completed.queue->databasePath()).size()) / (1 << 20);
}

// --- The history screen over a week of 200,000 records ---------------------

// Each run opens the view afresh in a new panel host, over the week read
// once.
void historyScene()
{
    // Four benchmarks call this function, but a static's initialiser runs once, so the release is
    // put on the teardown list a single time. It cannot go through scene(), as there is no slot
    // here to hold anything.
    static const bool registered = [] {
        teardowns().push_back(releaseHistoryStallScenes);
        return true;
    }();
    Q_UNUSED(registered);
}

void BM_HistoryUsageGraphOpened(benchmark::State &state)
{
    historyScene();
    measureGaps(state, "usage graph opened, 200,000 records",
                [] { return openHistoryUsageGraph(); });
}

void BM_HistoryDataListOpened(benchmark::State &state)
{
    historyScene();
    measureGaps(state, "data list opened, 200,000 records", [] { return openHistoryDataList(); });
}

void BM_HistoryTripsAndStopsOpened(benchmark::State &state)
{
    historyScene();
    measureGaps(state, "trips and stops opened, a week", [] { return openHistoryTripsAndStops(); });
}

void BM_HistoryGaugesDraggedBackwards(benchmark::State &state)
{
    historyScene();
    // The gauges are brought to the end of the week as preparation, so each run drags back over
    // the same stretch.
    measureGaps(
        state, "gauges dragged back, 200,000 records", [] { return showHistoryGaugesAtTheEnd(); },
        [] { return dragHistoryGaugesBackwards(); }, std::chrono::minutes(10));
}

// --- A completion answer with 20 photos attached ---------------------------

constexpr int kCompletionQuestions = 4;
constexpr int kCompletionPhotos = 20;

// A photo as the picker hands it over (1600 × 1200, quality 80): a
// gradient with some grain, about as hard to decode as a real one.
const QList<QString> &completionPhotos()
{
    static const QList<QString> photos = [] {
        QList<QString> made;
        // One generator serves all the photos, so the grain differs between them, while the fixed
        // seed keeps the whole set the same from run to run.
        QRandomGenerator random(87);
        for (int i = 0; i < kCompletionPhotos; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    // From -16 to 15, the same for all three colours of a pixel, so it changes
                    // brightness more than hue. At x = 800 red is 127, and a grain of 10 makes it
                    // 137; clamp() keeps the ends within 0 to 255.
                    const int grain = int(random.bounded(32u)) - 16;
                    const int red = std::clamp(x * 255 / 1600 + grain, 0, 255);
                    const int green = std::clamp(y * 255 / 1200 + grain, 0, 255);
                    // The shift of 40 per photo gives each one a different pattern, so a picture
                    // decoded for one cannot stand in for another.
                    const int blue = std::clamp((x + y + i * 40) % 256 + grain, 0, 255);
                    line[x] = qRgb(red, green, blue);
                }
            }
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "JPEG", 80);
            // Kept as base64 text, the form in which addPhoto() is given them.
            made.append(QString::fromLatin1(jpeg.toBase64()));
        }
        return made;
    }();
    return photos;
}

struct CompletionEditor
{
    std::unique_ptr<QWidget> host;
    // Owned by the host widget as its child, so it must not be deleted separately.
    MaintenanceRecordEditor *editor = nullptr;
    bool yes = false;
};

// A work order being completed: four checks with five new photos each.
CompletionEditor &completionEditor()
{
    static std::unique_ptr<CompletionEditor> slot;
    return scene(slot, [] {
        auto made = std::make_unique<CompletionEditor>();
        MaintenanceValue::List questions;
        // The checks get the ids 700 to 703. The photos below and the button name in answerCheck()
        // are built from the same numbers, so all three change together.
        for (int i = 0; i < kCompletionQuestions; ++i)
            questions.push_back(MaintenanceValue::map({
                {u"id"_s, qint64(700 + i)},
                {u"title"_s, u"Check %1"_s.arg(i + 1)},
            }));
        MaintenanceRecord order;
        order.id = u"1900"_s;
        order.section = MaintenanceSection::orders;
        order.title = u"Pre-summer check – TRK-003"_s;
        order.revision = u"r1"_s;
        order.canEdit = true;
        order.actions = {u"save"_s, u"complete"_s, u"save_draft"_s};
        order.data = MaintenanceValue::map({{u"questions"_s, MaintenanceValue::list(questions)},
                                            {u"allow_hours_update"_s, false},
                                            {u"allow_kms_update"_s, false}});
        MaintenanceEditorRequest request;
        request.section = MaintenanceSection::orders;
        request.record = order;
        request.action = u"complete"_s;
        made->host = std::make_unique<QWidget>();
        CVThemeScope::attach(made->host.get(), CVThemeScopeData {.theme = CVTheme::light});
        auto *layout = new QVBoxLayout(made->host.get());
        made->editor = new MaintenanceRecordEditor({}, request, made->host.get());
        layout->addWidget(made->editor);
        made->host->resize(1200, 900);
        made->host->show();
        const QList<QString> &photos = completionPhotos();
        // Dealt out in turn: photos 0, 4, 8, 12 and 16 go to check 700, the next ones to 701 and
        // so on, five to each. The form is already on show, so thumbnails may still be in the
        // making when this returns; thumbnailsReady() waits for them.
        for (int i = 0; i < kCompletionPhotos; ++i)
            made->editor->form()->addPhoto(QString::number(700 + i % kCompletionQuestions),
                                           photos.at(i));
        return made;
    });
}

// Every photo of the form shows its thumbnail.
bool thumbnailsShown(const MaintenanceRecordEditor *editor)
{
    int shown = 0;
    for (const QLabel *label : editor->findChildren<QLabel *>()) {
        // A label whose thumbnail is not ready yet has a null pixmap and is not counted.
        if (label->objectName().startsWith(u"maintenance-photo-") && !label->pixmap().isNull())
            ++shown;
    }
    return shown == kCompletionPhotos;
}

QCoro::Task<void> thumbnailsReady(CompletionEditor *scene)
{
    // The preparation of each run: thumbnails still being made from the opening, or after the last
    // answer, would otherwise count towards the answer that is measured.
    QCoro::Task<void> shown = untilTrue([scene] { return thumbnailsShown(scene->editor); });
    co_await std::move(shown);
}

// Yes or No on the first check, until the form built again shows it.
QCoro::Task<void> answerCheck(CompletionEditor *scene)
{
    // Turned round each time, so each run clicks the answer that is not chosen yet and the form
    // has a change to show. The first run answers Yes.
    scene->yes = !scene->yes;
    const QString name = u"maintenance-answer-700-"_s + (scene->yes ? u"true"_s : u"false"_s);
    auto *button = scene->editor->findChild<QPushButton *>(name);
    if (!button)
        throw std::runtime_error("the answer button is missing");
    button->click();
    // The click builds the form again and may delete the button just clicked, so it is found anew
    // by name on each poll. The QPointer turns null if its button is deleted, where a plain
    // pointer would dangle.
    QPointer<QPushButton> answered;
    QCoro::Task<void> rebuilt = untilTrue([scene, name, &answered] {
        answered = scene->editor->findChild<QPushButton *>(name);
        // Checked alone is not enough: a button of the new form can carry the answer before it is
        // visible, and would not paint.
        return answered && answered->isChecked() && answered->isVisible();
    });
    co_await std::move(rebuilt);
    // Attached to the button of the rebuilt form, so the run ends with the new answer painted.
    auto *counter = new PaintCounter(answered);
    answered->update();
    QCoro::Task<void> painted = untilTrue([counter] { return counter->paints > 0; });
    co_await std::move(painted);
}

void BM_CompletionAnswerWith20Photos(benchmark::State &state)
{
    CompletionEditor &editor = completionEditor();
    measureGaps(
        state, "a completion answer, 20 photos attached", [&] { return thumbnailsReady(&editor); },
        [&] { return answerCheck(&editor); });
}
} // namespace

// Five runs of each by default, for the table's medians.
void gapRuns(benchmark::internal::Benchmark *benchmark)
{
    // Manual time makes the library report the time that the benchmark sets itself, not how long
    // the function took. With one iteration a repetition calls each function once, so the prepared
    // state fits the run that uses it. Only the aggregates of the five are printed.
    benchmark->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

// This order is the order of running, with the idle loop at both ends. Scenes stay alive until
// main() tears them down, so the later benchmarks run with the windows and data of the earlier
// ones still in memory.
BENCHMARK(BM_IdleEventLoop)->Apply(gapRuns);
BENCHMARK(BM_PreferenceSyncRound32MiB)->Apply(gapRuns);
BENCHMARK(BM_PanOver200CachedTiles)->Apply(gapRuns);
BENCHMARK(BM_PanOver200HeldTiles)->Apply(gapRuns);
BENCHMARK(BM_HistoryCsv92Days200kRecords)->Apply(gapRuns);
BENCHMARK(BM_DashcamPhoto40MiB)->Apply(gapRuns);
BENCHMARK(BM_EvidencePdf20MiB)->Apply(gapRuns);
BENCHMARK(BM_EvidenceImage4MiB)->Apply(gapRuns);
BENCHMARK(BM_HistoryWeekOf200kRecordsRead)->Apply(gapRuns);
BENCHMARK(BM_BookmarkSavedInto4MiBFile)->Apply(gapRuns);
BENCHMARK(BM_AccountText4MiB)->Apply(gapRuns);
BENCHMARK(BM_PointerEventsOverThreeMaintenanceTabs)->Apply(gapRuns);
BENCHMARK(BM_CompletionAnswerWith20Photos)->Apply(gapRuns);
BENCHMARK(BM_ChecklistAnswerWith60MiBPhoto)->Apply(gapRuns);
BENCHMARK(BM_AssetPhoto20MiB)->Apply(gapRuns);
BENCHMARK(BM_CompletedPrestarts5000Stored)->Apply(gapRuns);
BENCHMARK(BM_HistoryUsageGraphOpened)->Apply(gapRuns);
BENCHMARK(BM_HistoryDataListOpened)->Apply(gapRuns);
BENCHMARK(BM_HistoryTripsAndStopsOpened)->Apply(gapRuns);
BENCHMARK(BM_HistoryGaugesDraggedBackwards)->Apply(gapRuns);
BENCHMARK(BM_IdleEventLoopAtTheEnd)->Apply(gapRuns);

int main(int argc, char **argv)
{
    // Entered before the QApplication and before any scene, so that whatever looks up the home
    // folder from here on finds this one. Without it the run stops at once, and benchFolder()
    // writes nothing elsewhere.
    BenchHome home;
    if (!home.entered())
        return benchFailure("ui_stall_bench", u"cannot make a private HOME"_s);
    // Declared after the home, so it is destroyed first. It removes the options meant for Qt from
    // argv before the benchmark library reads the rest.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGapTable();
    // Must run while the application still exists, because the scenes hold widgets. They go in the
    // order they were made.
    for (const std::function<void()> &teardown : teardowns())
        teardown();
    // After the scenes, since the sync account and the maintenance tabs hold clients that point at
    // the demo platform.
    detail::releaseDemoPlatformFixture();
    return 0;
}
