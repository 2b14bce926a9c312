// The pre-start home, the gate and the native pre-start tab with real
// widgets offscreen, over a cache synced from the demo platform, a real
// queue, and the platform's records over TLS.
#include "app/auth/session_reader.h"
#include "app/bridges/scanner_screen.h"
#include "app/platform_data/live_map_api.h"
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/history/asset_prestart_history_screens.h"
#include "app/prestart/history/asset_prestart_overview.h"
#include "app/prestart/history/completed_history_rows.h"
#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart/home/native_prestart_workspace.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart/link/prestart_link.h"
#include "app/prestart/live/online_prestart_entry_screen.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/prestart_exit.h"
#include "app/prestart/online/prestart_history_clients.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/sync/sync_service.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/online_prestart_routes.h"
#include "tools/demo_platform/routes/prestart_history_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace prestart_test;
using namespace std::chrono_literals;

namespace {

// Wraps a fixed answer in a finished coroutine, so that a plain bool can stand in where a gate's
// hasSignal has to return a task.
QCoro::Task<bool> answered(bool value)
{
    co_return value;
}

// The message is a by-value parameter, so the coroutine's own frame holds it and it stays valid
// after the caller's copy has gone.
QCoro::Task<std::optional<QString>> messageOf(std::optional<QString> message)
{
    co_return message;
}

// Gives the API clients their session key in the task form that they ask for. The key is held by
// value in the coroutine's frame.
QCoro::Task<std::optional<QString>> sessionOf(std::optional<QString> session)
{
    co_return session;
}

// The condition can't come true, so awaitCondition uses up the whole time given. Use it where
// there is no state to poll, such as before a screenshot. Where a state can be polled,
// awaitCondition returns as soon as it holds.
void settle(std::chrono::milliseconds time = 200ms)
{
    awaitCondition([] { return false; }, time);
}

// Looks the widget up afresh on each poll, so it may be created after the call. The result is that
// of the last look: null if nothing of that type and name was there, so callers check it before
// use.
template<typename T> T *waitFor(QWidget *in, const QString &name)
{
    T *found = nullptr;
    awaitCondition([&] {
        found = in->findChild<T *>(name);
        return found && found->isVisible();
    });
    return found;
}

// The assertion sits in a void helper, so a null widget fails the test and ends this function, but
// the test itself goes on with its next statement. A test that needs the widget afterwards has to
// assert on it too.
void tap(QWidget *widget)
{
    ASSERT_TRUE(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Gives each test a cache filled by one real sync, and a navigator with an empty root route on
// which the home screen or the gate's own routes are pushed.
class HomeFlowTest : public HandsetTest
{
protected:
    // The handset is enrolled and the cache synced before the navigator is made, so that whatever
    // a test opens finds the platform's assets and guides already on the device.
    void SetUp() override
    {
        HandsetTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        enrolDirectly();
        cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
        auto sync = std::make_shared<SyncService>(capabilities, api(), cache, queue(),
                                                  [] { return true; });
        // Waits for the sync to end, up to a minute. A test that began earlier would search a
        // cache that is still being filled.
        awaitTask(sync->run(true, QDateTime::currentDateTimeUtc()), 60s);
        navigator = new Navigator;
        navigator->resize(760, 1000);
        // The root route stays under whatever a test pushes, so popping the last screen under test
        // still leaves a current route.
        root = navigator->push(new Route(QStringLiteral("/"), new QWidget));
        navigator->show();
    }

    // The navigator goes first, with its screens, while the cache, the queue and the base fixture
    // they use still exist. The short wait gives work that was already under way time to end
    // before the base class takes its part down.
    void TearDown() override
    {
        delete navigator;
        settle(50ms);
        HandsetTest::TearDown();
    }

    // An offline asset of the cache without guides or tickets.
    CachedAsset plainAsset()
    {
        SnapshotAsset plain;
        plain.id = 880001;
        plain.assetReference = QStringLiteral("ZZ-STANDARD");
        plain.assetName = QStringLiteral("Standard check trailer");
        // The link test reaches this asset through the serial, written there as "cps 880001". The
        // home test finds it by typing the start of the reference.
        plain.serials = {QStringLiteral("CPS880001")};
        cache->upsertAsset(plain, {});
        // Hands back what the cache stored, not the snapshot, so tests compare with the same form
        // of the asset that the screens read.
        return *cache->assetById(plain.id);
    }

    // Pushes a home screen whose callbacks report to the fixture. The pointer is borrowed: the
    // screen belongs to its route, so it is good until that route is popped. A second call
    // replaces the task kept in `shown`.
    OfflineHomeScreen *openHome(CVTheme theme = CVTheme::light,
                                std::optional<QString> refreshMessage = std::nullopt)
    {
        platformTheme().setValue(theme);
        OfflineHomeInputs inputs;
        inputs.gate.cache = cache;
        inputs.gate.queue = queue();
        inputs.gate.hasSignal = [] { return answered(true); };
        // Counts recorded submissions. Tests wait on the counter, since a submission is stored
        // some time after submit() returns.
        inputs.gate.onRecorded = [this] { ++recorded; };
        inputs.gate.supportDirectory = folder();
        inputs.gate.platformOrigin = demo().origin().toString();
        // The message is captured by value because the screen may call this long after openHome
        // has returned.
        inputs.refreshOfflineData = [refreshMessage] { return messageOf(refreshMessage); };
        inputs.openWebPrestart
            = [this](const CachedAsset &asset) { webPrestarts.append(asset.id); };
        inputs.openWebPrestarts = [] {};
        auto *home = new OfflineHomeScreen(std::move(inputs));
        shown = navigator->push(new Route(OfflineHomeScreen::kRouteName, new CVThemeHost(home)));
        settle();
        return home;
    }

    // An offline asset of the synced cache with these guides and no tickets.
    std::optional<CachedAsset> assetWithGuides(const QList<qint64> &guides)
    {
        for (const CachedAsset &candidate : cache->searchAssets(QString())) {
            // Guide lists are compared as ordered lists, so {1, 2} matches an asset whose guides
            // come in that order and not one that has {2, 1} or a third guide.
            if (candidate.offlineEligible && cache->guideIdsFor(candidate.id) == guides
                && !cache->requiresQualifications(candidate.id))
                return candidate;
        }
        return std::nullopt;
    }

    // The gate as the boot screen runs it for a platform link.
    PrestartGateInputs linkGate()
    {
        // No home screen is involved, so the navigator itself is the context on which the gate
        // opens its routes. hasSignal and openOnlineEntry stay empty here; the test of an
        // online-only asset sets them itself.
        PrestartGateInputs gate;
        gate.context = navigator;
        gate.cache = cache;
        gate.queue = queue();
        gate.canOpenInductions = true;
        gate.onRecorded = [this] { ++recorded; };
        gate.supportDirectory = folder();
        gate.platformOrigin = demo().origin().toString();
        return gate;
    }

    // Finds the row by the asset id kept under Qt::UserRole and returns its place in the
    // viewport's coordinates. An asset that isn't listed gives an empty rectangle, for which
    // isValid() is false.
    QRect rowOf(OfflineHomeScreen *home, qint64 assetId)
    {
        QAbstractItemModel *model = home->list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data(Qt::UserRole).toLongLong() == assetId) {
                // Scroll first, then measure: the rectangle of a row out of view lies outside the
                // viewport, and a click at its centre would miss the list.
                home->list()->scrollTo(model->index(row, 0));
                return home->list()->visualRect(model->index(row, 0));
            }
        }
        return {};
    }

    UiEngine engine;
    // Declared before `capabilities`, which is built from a raw pointer to it. Members are made in
    // this order and destroyed in reverse, so the storage outlives its user.
    std::unique_ptr<KeychainSecureStorage> capabilityKeychain = privateKeychain();
    ServerCapabilities capabilities {capabilityKeychain.get()};
    std::shared_ptr<AssetCache> cache;
    // A plain owning pointer: SetUp makes the navigator and TearDown deletes it, ahead of the
    // other members.
    Navigator *navigator = nullptr;
    // Holds the task that push returned for the root route; `shown` does the same for the route
    // that was pushed last.
    QCoro::Task<QVariant> root;
    QCoro::Task<QVariant> shown;
    int recorded = 0;
    QList<qint64> webPrestarts;
};

} // namespace

// Takes one asset from the search field to the queue: filter, tap the row, choose the standard
// checklist, answer it, submit. Each step waits for the result of the one before, because the
// screens follow one another asynchronously.
TEST_F(HomeFlowTest, TheCardRunsTheGateAndQueuesTheChecklist)
{
    const CachedAsset asset = plainAsset();
    OfflineHomeScreen *home = openHome();
    // Compared with the cache and not with a fixed number, so the check holds however many assets
    // the demo platform has.
    EXPECT_EQ(home->assets().size(), cache->searchAssets(QString()).size());
    saveScreenshot(navigator, QStringLiteral("prestart_home_light"));

    // Typed in lower case and cut short: "zz-stand" still has to find ZZ-STANDARD, and no other
    // asset.
    QTest::keyClicks(home->search(), QStringLiteral("zz-stand"));
    ASSERT_TRUE(awaitCondition([&] { return home->assets().size() == 1; }));
    // The place is taken after the list has shrunk to one row. Measured before, it would belong to
    // the unfiltered list.
    const QRect row = rowOf(home, asset.id);
    ASSERT_TRUE(row.isValid());
    // The click goes to the viewport, since that is the widget whose coordinates visualRect uses.
    QTest::mouseClick(home->list()->viewport(), Qt::LeftButton, {}, row.center());

    // The choice, inside the asset's overview.
    CVCard *standard = waitFor<CVCard>(navigator, QStringLiteral("prestart-option-0"));
    ASSERT_TRUE(standard);
    EXPECT_EQ(navigator->currentRoute()->name(), QStringLiteral("/prestart/asset"));
    settle();
    saveScreenshot(navigator, QStringLiteral("prestart_choice_light"));
    tap(standard);

    PrestartScreen *checklist = nullptr;
    // Finding the screen isn't enough: its route also has to be the current one before the test
    // works with it.
    ASSERT_TRUE(awaitCondition([&] {
        checklist = navigator->findChild<PrestartScreen *>();
        return checklist && navigator->currentRoute()->name() == PrestartScreen::kRouteName;
    }));
    // The asset has no guides, so the standard checklist is used, with two questions.
    EXPECT_EQ(checklist->checklist().questions.size(), 2);
    for (int index = 0; index < 2; ++index) {
        for (QAbstractButton *button :
             navigator
                 ->findChild<QWidget *>(QStringLiteral("prestart-question-")
                                        + QString::number(index))
                 ->findChildren<QAbstractButton *>()) {
            // The buttons have no names to look up, so the answer is found by its visible text.
            // The search stops at the first match, so each question is answered once.
            if (button->text() == u"Yes") {
                button->click();
                break;
            }
        }
    }
    checklist->submit();
    // submit() doesn't wait for the storing, so the test waits for onRecorded before it reads the
    // queue.
    ASSERT_TRUE(awaitCondition([&] { return recorded == 1; }, 10s));
    const QList<QueuedSubmission> queued = queue()->completedSubmissions();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().assetId, asset.id);
    // Recording puts the submission in the queue and no more: it is still pending, not sent.
    EXPECT_EQ(queued.first().state, QueueState::pending);
}

// The history joins two sources, the device's queue and the platform's list. "uuid-here" is in
// both and has to show once, among the local rows, which leaves "uuid-elsewhere" as the single
// server row.
TEST_F(HomeFlowTest, TheChecklistsHistoryListsTheAssetsPrestartsHereThenThePlatforms)
{
    const CachedAsset asset = plainAsset();
    // Queued before the gate starts, so the history finds it as soon as it opens.
    queue()->enqueueSubmission(asset.id, QStringLiteral("uuid-here"),
                               QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt,
                               std::nullopt, QJsonObject {{"outcome", "success-no"}}, {});
    DemoHandsetApi &handset = demo().state().feature<DemoHandsetApi>();
    // One the platform holds from this device (listed once, as this
    // device's), one from elsewhere.
    handset.submissions.insert(QStringLiteral("uuid-here"), {5101, asset.id, {}, {}});
    handset.submissions.insert(QStringLiteral("uuid-elsewhere"), {5102, asset.id, {}, {}});
    PrestartGateInputs gate = linkGate();
    const std::shared_ptr<CorvessenApi> handsetApi = api();
    // A coroutine lambda reads its captures from the closure, not from its own frame, so the
    // closure has to live until they have been read. After the await this one uses only its local
    // reply.
    gate.handsetHistory = [handsetApi](qint64 assetId) -> QCoro::Task<std::optional<QJsonObject>> {
        const ApiResult reply = co_await handsetApi->history(assetId);
        co_return reply.json();
    };
    // The flow runs while the test taps through its screens. Its task is kept, since the gate's
    // result comes once the last screen has closed.
    QCoro::Task<PrestartCheck> flow = runNativePrestart(gate, {asset, std::nullopt, false});
    tap(waitFor<CVCard>(navigator, QStringLiteral("prestart-option-0")));
    tap(waitFor<QWidget>(navigator, QStringLiteral("prestart-asset-history")));
    PrestartHistoryScreen *history = nullptr;
    // Waits for the platform's rows and not just for the screen: they come over the network, after
    // the local rows can already be on view.
    ASSERT_TRUE(awaitCondition(
        [&] {
            history = navigator->findChild<PrestartHistoryScreen *>();
            return history && history->isVisible() && !history->serverRows().isEmpty();
        },
        10s));
    ASSERT_EQ(history->submissions().size(), 1);
    EXPECT_EQ(history->submissions().first().clientUuid, QStringLiteral("uuid-here"));
    ASSERT_EQ(history->serverRows().size(), 1);
    EXPECT_EQ(history->serverRows().first().value(u"client_uuid").toString(),
              QStringLiteral("uuid-elsewhere"));
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        settle();
        saveScreenshot(navigator,
                       theme == CVTheme::light ? QStringLiteral("checklist_asset_history_light")
                                               : QStringLiteral("checklist_asset_history_dark"));
    }
    platformTheme().setValue(CVTheme::light);
    // Back to the checklist, which its own history left as it was.
    navigator->maybePop();
    ASSERT_TRUE(awaitCondition(
        [&] { return navigator->currentRoute()->name() == PrestartScreen::kRouteName; }));
    // The second pop leaves the checklist unanswered. The gate still ends with `proceed`, so that
    // result doesn't tell the caller that a pre-start was recorded.
    navigator->maybePop();
    EXPECT_EQ(awaitTask(std::move(flow), 10s), PrestartCheck::proceed);
}

TEST_F(HomeFlowTest, AssetTilesShowTheAssetsPhotoOrAMachine)
{
    std::optional<CachedAsset> pictured;
    std::optional<CachedAsset> plain;
    for (const CachedAsset &asset : cache->searchAssets(QString())) {
        // A reference to one of the two slots, so the test below fills whichever kind this asset
        // is, and keeps the first asset of each kind.
        std::optional<CachedAsset> &kind = asset.imageUrl ? pictured : plain;
        if (!kind)
            kind = asset;
    }
    // The test needs one asset of each kind from the synced cache; without both, there is nothing
    // to compare.
    ASSERT_TRUE(pictured && plain);
    OfflineHomeScreen *home = openHome();
    // Reads the accessible description, which is how the test tells a photo from a drawn machine
    // without comparing pixels. An asset that isn't listed gives an empty string.
    const auto described = [&](qint64 assetId) {
        QAbstractItemModel *model = home->list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(Qt::UserRole).toLongLong() == assetId)
                return index.data(Qt::AccessibleDescriptionRole).toString();
        }
        return QString();
    };
    // Called for its scrolling alone; the rectangle isn't used. It brings the tile into view
    // before its photo is waited for.
    rowOf(home, pictured->id);
    ASSERT_TRUE(awaitCondition(
        [&] {
            return described(pictured->id) == QStringLiteral("Photo of ") + pictured->reference;
        },
        10s))
        << described(pictured->id).toStdString();
    rowOf(home, plain->id);
    settle();
    // Read after a wait, so a description that changed late would be caught too. Without an image
    // address the tile is described as "Asset" and the reference.
    EXPECT_EQ(described(plain->id), QStringLiteral("Asset ") + plain->reference);
    // The searches above left the list scrolled to some row; going back to the top gives the
    // screenshots a fixed starting point.
    home->list()->scrollToTop();
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        settle(400ms);
        saveScreenshot(navigator,
                       theme == CVTheme::light ? QStringLiteral("prestart_photos_light")
                                               : QStringLiteral("prestart_photos_dark"));
    }
    platformTheme().setValue(CVTheme::light);
}

// Puts one submission into each state that the home reports, and makes the cache old, so that all
// five banners show together and their order can be checked.
TEST_F(HomeFlowTest, BannersTellTheQueueAndTheCachesAge)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray payload = R"({"outcome":"success"})";
    // One ordinary queued submission, for the waiting banner. The two staged below are online ones
    // and are counted apart from it.
    queue()->enqueueSubmission(4, QStringLiteral("waiting"), now, std::nullopt, std::nullopt,
                               std::nullopt, QJsonObject {{"outcome", "success"}}, {});
    for (const char *uuid : {"awaiting", "refused"})
        queue()->stageOnlineSubmission(4, QString::fromLatin1(uuid), now, std::nullopt,
                                       std::nullopt, std::nullopt, payload, {});
    // Moves one of the two staged submissions out of the awaiting state, which leaves one for that
    // banner and one for the not-accepted banner.
    queue()->markOnlineRejected(QStringLiteral("refused"), QStringLiteral("Not accepted: stale"));
    // Synced five days ago: past the three days' warning.
    cache->recordUnchangedSync(now.addDays(-5));
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        OfflineHomeScreen *home = openHome(
            theme, QStringLiteral("No connection. Showing what is already on this device."));
        // The message banner carries what the refresh returned, so the refresh has to end before
        // the banners are read.
        ASSERT_TRUE(awaitCondition([&] { return !home->syncing(); }));
        settle();
        QStringList names;
        for (CVBanner *banner : home->banners())
            names.append(banner->objectName());
        // The lists are compared in order: the cache's age first, then the refresh message, then
        // the queue from refused to waiting.
        EXPECT_EQ(names,
                  (QStringList {"prestart-home-stale", "prestart-home-message",
                                "prestart-home-not-accepted", "prestart-home-awaiting",
                                "prestart-home-waiting"}));
        saveScreenshot(navigator,
                       theme == CVTheme::light ? QStringLiteral("prestart_home_banners_light")
                                               : QStringLiteral("prestart_home_banners_dark"));
        // Closes this home before the next theme opens its own, so that two homes are never
        // stacked and each pass starts from the root.
        navigator->pop();
        settle(50ms);
    }
}

TEST_F(HomeFlowTest, AnOnlineOnlyAssetWithoutSignalExplainsTheConnection)
{
    // Its id stays 0 if the loop finds nothing, which the assertion below turns into a clear
    // failure.
    CachedAsset online;
    for (const CachedAsset &candidate : cache->searchAssets(QString())) {
        if (!candidate.offlineEligible) {
            online = candidate;
            break;
        }
    }
    ASSERT_NE(online.id, 0);
    PrestartGateInputs gate;
    gate.context = navigator;
    gate.cache = cache;
    gate.queue = queue();
    gate.hasSignal = [] { return answered(false); };
    // Stands in for an online client. That it is set is what matters: with a client and no signal
    // the gate refuses; without a client, further down, the same request goes to the platform's
    // page.
    gate.openOnlineEntry = [](QWidget *, CachedAsset, std::function<QCoro::Task<bool>(CachedAsset)>,
                              std::optional<qint64>, bool) -> QCoro::Task<OnlineEntryExit> {
        co_return OnlineEntryExit::closed;
    };
    PrestartGateRequest request;
    request.asset = online;
    EXPECT_EQ(awaitTask(runNativePrestart(gate, request)), PrestartCheck::refused);
    // Without an online client the platform's page takes it.
    gate.openOnlineEntry = {};
    EXPECT_EQ(awaitTask(runNativePrestart(gate, request)), PrestartCheck::openOnline);
}

// Follows a link from its address to the gate: which addresses count as a pre-start link, how the
// serial in one finds an asset, and what the gate makes of a template named with it.
TEST_F(HomeFlowTest, ALinkOfTheDemoPageOpensNatively)
{
    const CachedAsset asset = plainAsset();
    const QUrl origin = demo().origin();
    // "%20" decodes to a space, so the link carries "cps 880001". The lookup below still has to
    // find CPS880001, which means that case and the space don't count.
    const QUrl link(origin.toString() + QStringLiteral("/pre-start/?pre_start_id=cps%20880001"));
    const std::optional<PrestartLink> parsed
        = PrestartLink::fromUri(link, origin.host(), origin.port());
    ASSERT_TRUE(parsed);
    // The same host and a usable asset_id, but without the port, so it is another origin and not a
    // link of this platform.
    EXPECT_FALSE(PrestartLink::fromUri(
        QUrl(QStringLiteral("https://") + origin.host() + QStringLiteral("/pre-start/?asset_id=4")),
        origin.host(), origin.port()));
    // Both parameters are there but empty. Such an address names no asset, so it isn't a link
    // either.
    EXPECT_FALSE(PrestartLink::fromUri(
        QUrl(origin.toString() + QStringLiteral("/pre-start/?pre_start_id=&asset_id=")),
        origin.host(), origin.port()));
    ASSERT_EQ(cache->assetBySerial(*parsed->prestartId)->id, asset.id);

    PrestartGateInputs gate;
    gate.context = navigator;
    gate.cache = cache;
    gate.queue = queue();
    gate.supportDirectory = folder();
    PrestartGateRequest request;
    request.asset = *cache->assetBySerial(*parsed->prestartId);
    QCoro::Task<PrestartCheck> running = runNativePrestart(gate, request);
    ASSERT_TRUE(waitFor<CVCard>(navigator, QStringLiteral("prestart-option-0")));
    navigator->pop();
    // Leaving at the choice, before any checklist is open, also ends in `proceed`.
    EXPECT_EQ(awaitTask(std::move(running)), PrestartCheck::proceed);
    // A template the asset lacks goes to the platform's page.
    request.initialTemplateId = 2;
    EXPECT_EQ(awaitTask(runNativePrestart(gate, request)), PrestartCheck::openOnline);
}

// Covers two ways of leaving a checklist that carry a result. `handedOver` makes the gate begin
// again with its checks; `machineMoved` ends the flow.
TEST_F(HomeFlowTest, AChecklistHandedOverStartsAgainFromTheChecks)
{
    const CachedAsset asset = plainAsset();
    PrestartGateInputs gate;
    gate.context = navigator;
    gate.cache = cache;
    gate.queue = queue();
    gate.supportDirectory = folder();
    int checks = 0;
    // The gate asks for due inductions once in each pass, so the counter tells how many times the
    // checks have run. The empty list lets each pass go on to the choice.
    gate.inductionsDue = [&checks](qint64) {
        ++checks;
        return QList<InductionDue>();
    };
    PrestartGateRequest request;
    request.asset = asset;
    QCoro::Task<PrestartCheck> running = runNativePrestart(gate, request);
    const auto routeIs = [&](const QString &name) {
        return awaitCondition([&] { return navigator->currentRoute()->name() == name; });
    };
    // Another operator signed in at the checklist: the checks, then the choice.
    ASSERT_TRUE(routeIs(QStringLiteral("/prestart/asset")));
    // Searches the current route and not the whole navigator, since after the handover a card of
    // the same name could still belong to an earlier route.
    tap(waitFor<CVCard>(navigator->currentRoute(), QStringLiteral("prestart-option-0")));
    ASSERT_TRUE(routeIs(PrestartScreen::kRouteName));
    navigator->pop(prestartExitResult(PrestartExit::handedOver));
    ASSERT_TRUE(routeIs(QStringLiteral("/prestart/asset")));
    // One check when the flow began and one after the handover. A count of 1 would mean that the
    // new operator reached the choice unchecked.
    EXPECT_EQ(checks, 2);

    // Moved to another asset: the flow ends for the caller to leave.
    tap(waitFor<CVCard>(navigator->currentRoute(), QStringLiteral("prestart-option-0")));
    ASSERT_TRUE(routeIs(PrestartScreen::kRouteName));
    navigator->pop(prestartExitResult(PrestartExit::machineMoved));
    EXPECT_EQ(awaitTask(std::move(running)), PrestartCheck::machineMoved);
    // Still 2: a moved machine ends the flow without another round of checks.
    EXPECT_EQ(checks, 2);
}

TEST_F(HomeFlowTest, ALinksTemplateHasToBeOneOfTheAssetsGuides)
{
    // Relies on the demo platform having an asset with guide 1 alone and one with guides 1 and 2,
    // in that order.
    const std::optional<CachedAsset> oneGuide = assetWithGuides({1});
    const std::optional<CachedAsset> twoGuides = assetWithGuides({1, 2});
    ASSERT_TRUE(oneGuide && twoGuides);
    struct Case
    {
        const char *name;
        CachedAsset asset;
        std::optional<qint64> templateId;
        // The guides the choice offers, in order; none: the platform's page.
        QList<qint64> offered;
    };
    // Template 2 is one of {1, 2}, so the choice opens and still offers both guides in their usual
    // order, not just the linked one. Template 9 isn't in the list, so no choice opens and the
    // platform's page takes over.
    const QList<Case> cases {
        {"its only guide", *oneGuide, std::nullopt, {1}},
        {"two guides, none named", *twoGuides, std::nullopt, {1, 2}},
        {"two guides, the link's template", *twoGuides, 2, {1, 2}},
        {"a template it does not use", *twoGuides, 9, {}},
    };
    for (const Case &c : cases) {
        PrestartGateRequest request;
        request.asset = c.asset;
        request.initialTemplateId = c.templateId;
        QCoro::Task<PrestartCheck> running = runNativePrestart(linkGate(), request);
        // An empty list marks the case in which the gate has to end by itself, so there is no card
        // to wait for and nothing to pop.
        if (c.offered.isEmpty()) {
            EXPECT_EQ(awaitTask(std::move(running)), PrestartCheck::openOnline) << c.name;
            continue;
        }
        ASSERT_TRUE(waitFor<CVCard>(navigator, QStringLiteral("prestart-option-0"))) << c.name;
        QStringList titles;
        // The cards are numbered from 0 without gaps, so the first missing number ends the list.
        // An extra card would show up as an extra title.
        for (int index = 0;; ++index) {
            auto *card = navigator->findChild<CVCard *>(QStringLiteral("prestart-option-")
                                                        + QString::number(index));
            if (!card)
                break;
            // The card's first label is its title, which is compared with the guide's name.
            titles.append(card->findChild<QLabel *>()->text());
        }
        QStringList expected;
        for (const qint64 guide : c.offered)
            expected.append(cache->guide(guide)->guide.name.value_or(QString()));
        EXPECT_EQ(titles, expected) << c.name;
        navigator->pop();
        EXPECT_EQ(awaitTask(std::move(running)), PrestartCheck::proceed) << c.name;
        // Gives the closed choice time to go, as the next case looks for a card of the same name.
        settle(50ms);
    }
}

// Joins three parts that meet only through a string: the scanner's code is put into a page
// address, the address is parsed as a link, and the link's serial picks the asset for the gate.
TEST_F(HomeFlowTest, AStickerTypedIntoTheScannerRunsTheGateToThatAssetsChecklist)
{
    const std::optional<CachedAsset> stickered = cache->assetBySerial(QStringLiteral("CPS40004"));
    ASSERT_TRUE(stickered);
    QCoro::Task<std::optional<QString>> scanning
        = ScannerScreen::scan(navigator->currentRoute(), QStringLiteral("sticker"));
    ScannerScreen *scanner = waitFor<ScannerScreen>(navigator, QStringLiteral("scanner"));
    ASSERT_TRUE(scanner);
    // The spaces around the code are deliberate: the scanner has to return it trimmed, as checked
    // below.
    QTest::keyClicks(scanner->findChild<QLineEdit *>(QStringLiteral("scannerCode")),
                     QStringLiteral("  CPS40004 "));
    for (QAbstractButton *button : scanner->findChildren<QAbstractButton *>()) {
        if (button->text() == u"Continue") {
            button->click();
            break;
        }
    }
    const std::optional<QString> code = awaitTask(std::move(scanning));
    ASSERT_EQ(code, QStringLiteral("CPS40004"));

    // What the pre-starts page opens with the scanned code, looked up as
    // the boot screen does before it runs the gate.
    const QUrl origin = demo().origin();
    // The code is percent-encoded, so a sticker with a space or an ampersand would stay one
    // parameter value.
    const QUrl page = origin.resolved(QUrl(QStringLiteral("/pre-start/?pre_start_id=")
                                           + QString::fromLatin1(QUrl::toPercentEncoding(*code))));
    const std::optional<PrestartLink> link
        = PrestartLink::fromUri(page, origin.host(), origin.port());
    ASSERT_TRUE(link && link->prestartId);
    const std::optional<CachedAsset> linked = cache->assetBySerial(*link->prestartId);
    ASSERT_TRUE(linked);
    PrestartGateRequest request;
    request.asset = *linked;
    request.initialTemplateId = link->templateId;
    request.takingOver = link->takeOver;
    QCoro::Task<PrestartCheck> running = runNativePrestart(linkGate(), request);
    tap(waitFor<CVCard>(navigator, QStringLiteral("prestart-option-0")));

    PrestartScreen *screen = nullptr;
    ASSERT_TRUE(awaitCondition([&] {
        screen = navigator->findChild<PrestartScreen *>();
        return screen && navigator->currentRoute()->name() == PrestartScreen::kRouteName;
    }));
    EXPECT_EQ(screen->checklist().asset().id, stickered->id);
    ASSERT_TRUE(screen->checklist().bundle());
    // The first card stands for the asset's first guide, so the checklist opened from it has to
    // carry that guide.
    EXPECT_EQ(screen->checklist().bundle()->guide.id, cache->guideIdsFor(stickered->id).first());
    navigator->pop();
    EXPECT_EQ(awaitTask(std::move(running)), PrestartCheck::proceed);
}

namespace {

// The platform's recorded pre-starts and history, for the signed-in manager.
class PlatformRecordsTest : public HandsetTest
{
protected:
    // Signs the manager in besides enrolling the handset. Unlike HomeFlowTest it syncs no cache; a
    // test that needs one filled runs the sync itself.
    void SetUp() override
    {
        HandsetTest::SetUp();
        enrolDirectly();
        session = demo().signIn().key;
        navigator = new Navigator;
        navigator->resize(760, 1000);
        root = navigator->push(new Route(QStringLiteral("/"), new QWidget));
        navigator->show();
    }

    void TearDown() override
    {
        delete navigator;
        settle(50ms);
        HandsetTest::TearDown();
    }

    // The demo platform's own state, by reference: what a test sets here changes the platform's
    // replies from the next request on.
    DemoPrestartHistory &history() { return demo().state().feature<DemoPrestartHistory>(); }
    PrestartHistoryScreen *openCompletedHistory(const CompletedPrestartsApi &completed);

    // Opens the tab for one fixed record and the manager's first asset. The returned pointer
    // belongs to the route that was pushed.
    NativePrestartWorkspace *openTab(CVTheme theme = CVTheme::light)
    {
        platformTheme().setValue(theme);
        const QString assetId = firstAsset();
        NativePrestartWorkspaceInputs inputs {NativePrestartTabRequest(QStringLiteral("5123"),
                                                                       assetId, std::nullopt,
                                                                       QStringLiteral("Loader")),
                                              {},
                                              {},
                                              {},
                                              {}};
        // The callbacks get copies of the session and the origin, so they don't depend on the
        // fixture's members.
        const std::optional<QString> pinned = session;
        const QUrl origin = demo().origin();
        // Makes a new client on every call, so the tab owns the one it gets.
        inputs.createApi = [origin, pinned] {
            return std::make_unique<LiveMapApi>(origin, [pinned] { return sessionOf(pinned); });
        };
        // Answers at once with the manager's account on this origin, as the tab wants the account
        // confirmed by a task.
        inputs.verifyAccount = [origin]() -> QCoro::Task<AccountScope> {
            co_return *AccountScope::make(origin, DemoPlatformFixture::kDemoManagerId, origin);
        };
        inputs.onSessionExpired = [this] { ++expired; };
        auto *tab = new NativePrestartWorkspace(std::move(inputs));
        shown = navigator->push(new Route(QStringLiteral("/tab"), new CVThemeHost(tab)));
        return tab;
    }

    // The id is returned as text because that is how the tab's request takes it. The list has to
    // hold at least one asset, since first() may not be called on an empty array.
    QString firstAsset()
    {
        const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
        return QString::number(demoHandsetAssets(demo().state(), *manager)
                                   .first()
                                   .toObject()
                                   .value(u"id")
                                   .toInteger());
    }

    std::unique_ptr<OnlinePrestartApi> onlineApi()
    {
        const std::optional<QString> pinned = session;
        return std::make_unique<OnlinePrestartApi>(demo().origin(),
                                                   HandsetIdentity(m_keychain.get()),
                                                   [pinned] { return sessionOf(pinned); });
    }

    // The asset history of the signed-in manager, as the boot screen makes it.
    static AssetHistorySourceFactory assetHistory(std::shared_ptr<OnlinePrestartApi> online)
    {
        // Makes one client for the asset and person asked for and shares it among the three
        // loaders, so it lives as long as any of them is kept. The isCurrent callback moves into
        // that client.
        return [online](qint64 assetId, qint64 personId,
                        std::function<bool()> isCurrent) -> QCoro::Task<AssetHistorySource> {
            auto client = std::make_shared<AssetPrestartHistoryApi>(
                *online, assetId, personId, QJsonObject {{"mode", "user"}}, std::move(isCurrent));
            AssetHistorySource source;
            source.list = [client](int limit, std::optional<QString> cursor) {
                return client->list(limit, std::move(cursor));
            };
            source.detail = [client](qint64 id) { return client->detail(id); };
            source.media = [client](QString path) { return client->media(std::move(path)); };
            co_return source;
        };
    }

    QString session;
    Navigator *navigator = nullptr;
    QCoro::Task<QVariant> root;
    QCoro::Task<QVariant> shown;
    // Raised when the tab reports an expired session; a refused or missing record must leave it at
    // 0.
    int expired = 0;
};

} // namespace

TEST_F(PlatformRecordsTest, ATabShowsTheRecordWithItsPhotosAndRefusesWhenAccessGoes)
{
    NativePrestartWorkspace *tab = openTab();
    ASSERT_TRUE(awaitCondition([&] { return tab->answers() != nullptr; }, 10s));
    QStringList titles;
    for (const AnswersRow &row : tab->answers()->rows()) {
        // Other kinds of row, such as images, carry labels too, so just the answers are gathered.
        // Their order is part of the check.
        if (row.kind == AnswersRow::Kind::answer)
            titles.append(row.label);
    }
    EXPECT_EQ(titles, (QStringList {"Tyres and wheels", "Hydraulic hoses", "Lights and beacons"}));
    // Indexed by label; if two rows had the same one, the later value would replace the earlier.
    QHash<QString, QString> fields;
    for (const AnswersRow &row : tab->answers()->rows())
        fields.insert(row.label, row.value);
    // Meter readings are shown with thousands separators, and the kilometres keep their decimal.
    EXPECT_EQ(fields.value(u"Hours"_qs), u"1,234,567"_qs);
    EXPECT_EQ(fields.value(u"Kilometres"_qs), u"123,456.7"_qs);
    ProtectedImages *images = tab->answers()->images();
    ASSERT_TRUE(images);
    QString signature;
    for (const AnswersRow &row : tab->answers()->rows()) {
        if (row.kind == AnswersRow::Kind::image && row.path.contains(u"/signature/"))
            signature = row.path;
    }
    // Photos load after the record is shown. Waiting for the signature keeps the screenshot from
    // catching an empty frame.
    ASSERT_TRUE(awaitCondition(
        [&] { return images->state(signature) == ProtectedImages::State::loaded; }, 10s));
    settle(300ms);
    saveScreenshot(navigator, QStringLiteral("prestart_tab_light"));

    // From here on the demo platform answers requests for the record with this status, and load()
    // asks again in the tab that is already open.
    history().recordStatus = 403;
    tab->load();
    // Works because load() marks the tab as loading before it returns; otherwise this wait would
    // end at once and the old state would be read.
    ASSERT_TRUE(awaitCondition([&] { return !tab->loading(); }, 10s));
    EXPECT_EQ(tab->message(), QStringLiteral("You no longer have access to this pre-start."));
    history().recordStatus = 404;
    tab->load();
    ASSERT_TRUE(awaitCondition([&] { return !tab->loading(); }, 10s));
    EXPECT_EQ(
        tab->message(),
        QStringLiteral(
            "This pre-start is unavailable. The server may need the native pre-start update."));
    // Neither a 403 nor a 404 may count as an expired session: both concern this record, not the
    // sign-in.
    EXPECT_EQ(expired, 0);
}

// Builds the history screen with its completed list fed by the given client. The loaders keep a
// reference to `completed`, so they may be called only while the caller's object lives.
PrestartHistoryScreen *
PlatformRecordsTest::openCompletedHistory(const CompletedPrestartsApi &completed)
{
    PrestartHistoryInputs inputs;
    inputs.cache = std::make_shared<AssetCache>(
        std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
    inputs.queue = queue();
    inputs.offerNewPrestart = true;
    inputs.historyAccountId = DemoPlatformFixture::kDemoManagerId;
    // Lets every queued submission into the list, whichever account made it.
    inputs.historyFilter = [](const QueuedSubmission &) { return true; };
    inputs.loadHistory = [&completed](CompletedPageQuery query) {
        return completed.list(query.start, query.end, query.cursor, query.limit);
    };
    inputs.loadDetail = [&completed](qint64 id) { return completed.detail(id); };
    inputs.loadMedia = [&completed](QString path) { return completed.media(std::move(path)); };
    auto *screen = new PrestartHistoryScreen(std::move(inputs));
    shown = navigator->push(new Route(PrestartHistoryScreen::kRouteName, new CVThemeHost(screen)));
    return screen;
}

// Pages through the platform's list until a page is refused, and checks that the entries already
// loaded are kept.
TEST_F(PlatformRecordsTest, CompletedHistoryPagesToAnExpiredPage)
{
    const std::unique_ptr<OnlinePrestartApi> online = onlineApi();
    const CompletedPrestartsApi completed(*online, DemoPlatformFixture::kDemoManagerId,
                                          [] { return true; });
    CompletedHistoryController *controller = openCompletedHistory(completed)->completed();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(awaitCondition([&] { return !controller->serverLoading(); }, 10s));
    EXPECT_FALSE(controller->serverMessage());
    // 40 of the 60 lie within the last 30 days; the first page holds 25.
    EXPECT_EQ(controller->entries().size(), 25);
    ASSERT_TRUE(controller->nextCursor());
    settle();
    saveScreenshot(navigator, QStringLiteral("completed_prestarts_light"));

    // Choosing a period starts the list again, so the count is 25 once more and not 50.
    controller->choose(HistoryPeriod::all);
    ASSERT_TRUE(awaitCondition([&] { return !controller->serverLoading(); }, 10s));
    EXPECT_EQ(controller->entries().size(), 25);
    controller->loadMore();
    ASSERT_TRUE(awaitCondition([&] { return !controller->loadingMore(); }, 10s));
    EXPECT_EQ(controller->entries().size(), 50);
    // Set after two pages of 25 have come. Of the 60 records 10 are left, and the request for them
    // is the first to be answered as expired.
    history().expireLaterPages = true;
    controller->loadMore();
    ASSERT_TRUE(awaitCondition([&] { return !controller->loadingMore(); }, 10s));
    EXPECT_EQ(controller->serverMessage(), CompletedHistoryController::kExpiredPage);
    // The cursor is dropped along with the refused page, while the 50 entries stay on view.
    EXPECT_FALSE(controller->nextCursor());
    EXPECT_EQ(controller->entries().size(), 50);
}

TEST_F(PlatformRecordsTest, AStoredPrestartInTheCompletedListOpensWithItsAnswers)
{
    // Stored on the device alone, with a question title that the test can look for on the page it
    // opens.
    queue()->enqueueSubmission(
        42, QStringLiteral("uuid-stored"), QDateTime::currentDateTimeUtc(), std::nullopt,
        std::nullopt, std::nullopt,
        QJsonObject {
            {"outcome", "success-no"},
            {"answers",
             QJsonArray {QJsonObject {
                 {"question_id", 7}, {"question_title", "Tyres inflated"}, {"answer", true}}}}},
        {});
    const std::unique_ptr<OnlinePrestartApi> online = onlineApi();
    const CompletedPrestartsApi completed(*online, DemoPlatformFixture::kDemoManagerId,
                                          [] { return true; });
    PrestartHistoryScreen *screen = openCompletedHistory(completed);
    CompletedHistoryController *controller = screen->completed();
    // The list is made from both sources, so both have to finish before the rows are counted.
    ASSERT_TRUE(awaitCondition(
        [&] { return !controller->serverLoading() && !controller->localLoading(); }, 10s));
    auto *rows = screen->findChild<CompletedHistoryRows *>();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->entries().size(), controller->entries().size());
    // Stays at -1 if no row is local, which the assertion after the loop catches before the value
    // is used as an index.
    int stored = -1;
    for (int row = 0; row < rows->entries().size(); ++row) {
        if (rows->entries().at(row).local)
            stored = row;
    }
    ASSERT_GE(stored, 0);
    // The list reads only the outcome of what is stored; the page opened
    // from it reads the whole submission.
    EXPECT_FALSE(rows->entries().at(stored).local->payloadJson.contains(u"Tyres inflated"));
    // The tiles' places follow from the widget's width, so it has to be laid out before tileRect
    // can be asked for.
    ASSERT_TRUE(awaitCondition([&] { return rows->isVisible() && rows->width() > 0; }));
    // The rows are parts of one widget and not widgets of their own, so the click is aimed at the
    // tile's rectangle.
    QTest::mouseClick(rows, Qt::LeftButton, {}, rows->tileRect(stored).center());
    ASSERT_TRUE(awaitCondition([&] {
        return navigator->currentRoute()->name() == QStringLiteral("/prestart/history/local");
    }));
    bool answered = false;
    // Looks through the current route alone, so a label on the list underneath can't satisfy the
    // check.
    for (const QLabel *label : navigator->currentRoute()->findChildren<QLabel *>())
        answered = answered || label->text() == u"Tyres inflated";
    EXPECT_TRUE(answered);
}

TEST_F(PlatformRecordsTest, AnAssetsOverviewShowsItsRecentIssues)
{
    const std::shared_ptr<OnlinePrestartApi> online = onlineApi();
    const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
    CachedAsset asset;
    for (const QJsonValue &value : demoHandsetAssets(demo().state(), *manager)) {
        // Odd ids are the demo assets whose history reports issues, the same rule that
        // onlineAssetWithIssues uses.
        if (value.toObject().value(u"id").toInteger() % 2 == 1) {
            asset.id = value.toObject().value(u"id").toInteger();
            asset.reference = value.toObject().value(u"asset_reference").toString();
            break;
        }
    }
    ASSERT_NE(asset.id, 0);
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        AssetPrestartOverviewInputs inputs;
        inputs.asset = asset;
        inputs.cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
        inputs.personId = DemoPlatformFixture::kDemoManagerId;
        inputs.historySource = assetHistory(online);
        auto *overview = new AssetPrestartOverview(std::move(inputs), new QWidget);
        shown = navigator->push(
            new Route(QStringLiteral("/prestart/asset"), new CVThemeHost(overview)));
        ASSERT_TRUE(awaitCondition([&] { return !overview->loading(); }, 10s));
        // Without issues there is no card to tap. The overview's own error is added to the
        // failure, to show whether the request or the data was the cause.
        ASSERT_TRUE(overview->issuesCard()) << overview->error().value_or(QString()).toStdString();
        settle();
        saveScreenshot(navigator,
                       theme == CVTheme::light ? QStringLiteral("asset_issues_light")
                                               : QStringLiteral("asset_issues_dark"));
        tap(overview->issuesCard());
        PrestartAnswersScreen *answers = nullptr;
        ASSERT_TRUE(awaitCondition(
            [&] {
                answers = navigator->findChild<PrestartAnswersScreen *>();
                return answers && answers->isVisible();
            },
            10s));
        settle(500ms);
        saveScreenshot(navigator,
                       theme == CVTheme::light ? QStringLiteral("answers_light")
                                               : QStringLiteral("answers_dark"));
        // Closes the answers and the overview together, so the next theme starts from the root
        // with no older answers screen to be found.
        navigator->popUntil([](const Route *route) { return route->name() == u"/"; });
        settle(50ms);
    }
}

namespace {

// A history client made once `ready` is released; its loaders hold `token`.
QCoro::Task<AssetHistorySource> historySourceWhenReady(std::shared_ptr<Latch<>> ready,
                                                       std::shared_ptr<int> token)
{
    // Holds the source back until the test releases the latch, which lets the test close the
    // overview while this coroutine is still waiting.
    co_await Latch<>::wait(ready);
    AssetHistorySource source;
    // Present only to hold the token; the empty task it returns isn't meant to be awaited.
    source.list = [token](int, std::optional<QString>) -> QCoro::Task<QJsonObject> {
        return QCoro::Task<QJsonObject>();
    };
    co_return source;
}

} // namespace

// The client comes after the overview has gone: the overview's frame is not
// touched, and the client is let go.
TEST(AssetPrestartOverviewTest, anOverviewClosedWhileItsHistoryClientIsMadeIsLeftAlone)
{
    auto ready = Latch<>::create();
    auto token = std::make_shared<int>(0);
    // Sees the token without keeping it alive. It expires once the last owner has gone, be it a
    // coroutine frame, a loader or the overview's inputs.
    const std::weak_ptr<int> held = token;
    AssetPrestartOverviewInputs inputs;
    inputs.asset.id = 7;
    inputs.personId = DemoPlatformFixture::kDemoManagerId;
    inputs.historySource = [ready, token](qint64, qint64, std::function<bool()>) {
        return historySourceWhenReady(ready, token);
    };
    auto overview = std::make_unique<AssetPrestartOverview>(std::move(inputs), new QWidget);
    // Proves that the overview is still waiting for its client; if it weren't, closing it now
    // would test nothing.
    ASSERT_TRUE(overview->loading());
    overview.reset();
    // The test's own copy has to go too, or the weak pointer could not expire.
    token.reset();
    ready->complete();
    // Expiry shows that the late source was dropped, with its loader, instead of being kept for an
    // overview that no longer exists.
    EXPECT_TRUE(awaitCondition([&] { return held.expired(); }, 5s));
}

namespace {

// An online-only asset of the manager's whose history reported issues.
CachedAsset onlineAssetWithIssues()
{
    DemoState &state = DemoPlatformFixture::instance().state();
    const DemoAccount *manager = state.account(DemoPlatformFixture::kDemoManagerId);
    CachedAsset asset;
    for (const QJsonValue &value : demoHandsetAssets(state, *manager)) {
        const QJsonObject row = value.toObject();
        // A missing offline_eligible counts as true, so only a row that says false is taken as
        // online-only. An odd id is one whose history has issues.
        if (!row.value(u"offline_eligible").toBool(true) && row.value(u"id").toInteger() % 2) {
            asset.id = row.value(u"id").toInteger();
            asset.reference = row.value(u"asset_reference").toString();
            asset.name = row.value(u"asset_name").toString();
            break;
        }
    }
    // If no row fits, the id is still 0; callers assert on that before they use the asset.
    return asset;
}

} // namespace

// The overview needs to know whose view of the history to read. Here the preparation doesn't say,
// so the account that the sync left in the cache has to serve instead.
TEST_F(PlatformRecordsTest, AnEntryWhosePreparationNamesNoAccountReadsTheCachesAccount)
{
    std::unique_ptr<KeychainSecureStorage> keychain = privateKeychain();
    ServerCapabilities capabilities {keychain.get()};
    auto cache = std::make_shared<AssetCache>(
        std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
    // The service is a temporary that lives to the end of this statement, and so until awaitTask
    // has finished with its run.
    awaitTask(
        std::make_shared<SyncService>(capabilities, api(), cache, queue(), [] { return true; })
            ->run(true, QDateTime::currentDateTimeUtc()),
        60s);
    // The precondition of the whole test: without this id in the cache there would be no account
    // to fall back on.
    ASSERT_EQ(cache->meta()->websiteUserId, DemoPlatformFixture::kDemoManagerId);
    demo().state().feature<DemoOnlinePrestart>().preparationsNameAccount = false;
    const std::shared_ptr<OnlinePrestartApi> online = onlineApi();
    const CachedAsset asset = onlineAssetWithIssues();
    ASSERT_NE(asset.id, 0);
    OnlinePrestartEntryContext context;
    context.api = online;
    context.historySource = assetHistory(online);
    context.cache = cache;
    QCoro::Task<std::optional<PrestartExit>> entry
        = openOnlinePrestartEntry(*navigator, context, asset, {});
    // waitFor finds the frame by name as a plain widget; the cast then checks its class and gives
    // null for any other.
    auto *frame = qobject_cast<AssetPrestartOverview *>(
        waitFor<QWidget>(navigator, QStringLiteral("asset-prestart-overview")));
    ASSERT_TRUE(frame);
    // The card appears after the history has been read, so it shows that the account was found.
    EXPECT_TRUE(awaitCondition([&] { return frame->issuesCard() != nullptr; }, 10s))
        << frame->error().value_or(QString()).toStdString();
    navigator->maybePop();
    // Going back without starting gives no exit value, which sets it apart from each real
    // PrestartExit.
    EXPECT_EQ(awaitTask(std::move(entry), 10s), std::nullopt);
}

// Follows the entry to the asset's earlier pre-starts and back, and checks that the return
// prepares the live pre-start anew instead of showing the old preparation.
TEST_F(PlatformRecordsTest, AnOnlineAssetsEntryOpensItsPreviousPrestartsAndPreparesAgain)
{
    const std::shared_ptr<OnlinePrestartApi> online = onlineApi();
    const CachedAsset asset = onlineAssetWithIssues();
    ASSERT_NE(asset.id, 0);
    platformTheme().setValue(CVTheme::light);
    OnlinePrestartEntryContext context;
    context.api = online;
    context.historySource = assetHistory(online);
    QCoro::Task<std::optional<PrestartExit>> entry
        = openOnlinePrestartEntry(*navigator, context, asset, {});
    auto *screen
        = waitFor<OnlinePrestartEntryScreen>(navigator, QStringLiteral("online-prestart-entry"));
    ASSERT_TRUE(screen);
    // The preparation names the manager, whose view of the asset's history
    // the frame then reads: its recent issues first.
    auto *frame = qobject_cast<AssetPrestartOverview *>(
        navigator->findChild<QWidget *>(QStringLiteral("asset-prestart-overview")));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(awaitCondition([&] { return frame->issuesCard() != nullptr; }, 10s))
        << frame->error().value_or(QString()).toStdString();
    EXPECT_FALSE(screen->error());
    settle();
    saveScreenshot(navigator, QStringLiteral("online_entry_issues_light"));
    platformTheme().setValue(CVTheme::dark);
    settle();
    saveScreenshot(navigator, QStringLiteral("online_entry_issues_dark"));
    platformTheme().setValue(CVTheme::light);

    // Counted just before the entry is left, so that a higher number afterwards can only come from
    // a later preparation.
    const int prepares
        = demo().state().feature<DemoOnlinePrestart>().requests.value(QStringLiteral("prepare"));
    tap(waitFor<QWidget>(navigator, QStringLiteral("asset-prestart-history")));
    AssetPrestartHistoryScreen *list = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            list = navigator->findChild<AssetPrestartHistoryScreen *>();
            // A visible list may still be loading, and its rows and error mean something only once
            // that has ended.
            return list && list->isVisible() && !list->loading();
        },
        10s));
    EXPECT_FALSE(list->error());
    ASSERT_FALSE(list->rows().isEmpty());
    for (const QJsonObject &row : list->rows())
        EXPECT_EQ(row.value(u"asset_id").toInteger(), asset.id);
    navigator->maybePop();
    // Back on the entry, the live pre-start is asked for again.
    ASSERT_TRUE(awaitCondition(
        [&] {
            return demo().state().feature<DemoOnlinePrestart>().requests.value(
                       QStringLiteral("prepare"))
                > prepares
                && !screen->error() && screen->isVisible();
        },
        10s));
    navigator->maybePop();
    EXPECT_EQ(awaitTask(std::move(entry), 10s), std::nullopt);
}

// Runs the sheet twice, once for each way out: the light pass dismisses it, the dark pass asks for
// the platform's page.
TEST_F(HomeFlowTest, ATicketRefusalOffersThePlatformsPage)
{
    const CachedAsset asset = plainAsset();
    const QualificationsMissing missing {true, {"HR licence", "Dogman"}, {"White card"}};
    for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
        platformTheme().setValue(theme);
        // The sheet's task is kept while the test looks for its buttons; it gives its answer after
        // one of them is clicked.
        QCoro::Task<bool> sheet = explainQualificationRefusal(navigator, asset, missing);
        QAbstractButton *open
            = waitFor<QAbstractButton>(navigator, QStringLiteral("prestart-sheet-open"));
        ASSERT_TRUE(open);
        settle(400ms);
        saveScreenshot(navigator,
                       theme == CVTheme::light ? QStringLiteral("prestart_tickets_light")
                                               : QStringLiteral("prestart_tickets_dark"));
        QAbstractButton *button = theme == CVTheme::light
            ? navigator->findChild<QAbstractButton *>(QStringLiteral("prestart-sheet-dismiss"))
            : open;
        button->click();
        // True means that the platform's page was asked for: false in the light pass, true in the
        // dark one.
        EXPECT_EQ(awaitTask(std::move(sheet)), theme == CVTheme::dark);
        // Lets the closed sheet go before the next pass looks for a button of the same name.
        settle(300ms);
    }
}
