// The pre-start screens opened in the light theme and switched to dark while
// open: their texts take the dark theme's colours, the checklist keeping
// what was typed into it.
#include "app/platform_data/live_map_api.h"
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/history/prestart_answers_screen.h"
#include "app/prestart/history/prestart_history_screen.h"
#include "app/prestart/home/native_prestart_workspace.h"
#include "app/prestart/home/offline_home_screen.h"
#include "app/prestart/home/prestart_gate.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/prestart_history_clients.h"
#include "app/prestart_data/api/server_capabilities.h"
#include "app/prestart_data/api/sync_snapshot.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/sync/sync_service.h"
#include "app/storage/account_scope.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme_host.h"
#include "platform/directories/standard_app_directories.h"
#include "tests/app/prestart_data/prestart_data_support.h"
#include "tests/app/support/theme_switch_checks.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/handset_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

using namespace prestart_test;
using namespace std::chrono_literals;

namespace {

// The parameter is taken by value, so it lives in the coroutine's own frame and stays valid
// however late the task is awaited. An empty optional passes through unchanged.
QCoro::Task<std::optional<QString>> heldSession(std::optional<QString> session)
{
    co_return session;
}

// Stands in for a data refresh that ends at once with nothing to report, so the home screen can be
// opened without running a sync.
QCoro::Task<std::optional<QString>> noMessage()
{
    co_return std::nullopt;
}

// How much of the first painted row's middle line shows `colour`.
double shareOfFirstRow(QListView *list, const QColor &colour)
{
    const QRect row = list->visualRect(list->model()->index(0, 0));
    const QImage shown = list->viewport()->grab().toImage();
    const int y = int(row.center().y() * shown.devicePixelRatio());
    int matching = 0;
    for (int x = 0; x < shown.width(); ++x)
        matching += shown.pixelColor(x, y).rgb() == colour.rgb();
    return double(matching) / shown.width();
}

// Waits on a condition that never holds, so the full time passes. The tests use it where there is
// no state to wait for, such as a repaint or a layout.
void runEventsFor(std::chrono::milliseconds time = 200ms)
{
    awaitCondition([] { return false; }, time);
}

// A screen open in the navigator and one of its titles.
struct Opened
{
    QWidget *screen = nullptr;
    QString title;
    // A pointer to a member rather than a colour, so that the same role can be read from the light
    // tokens and from the dark ones.
    QColor CVTokens::*role = &CVTokens::ink;
    // A list whose rows are painted rather than made of labels.
    QListView *painted = nullptr;
};

// Declared ahead because SwitchCase points at a member of the fixture, while the fixture takes
// SwitchCase as its parameter type.
class ThemeSwitchTest;

// One parameter of the suites: the method that opens a screen, and a name used both for the test
// and for its screenshots.
struct SwitchCase
{
    const char *name;
    Opened (ThemeSwitchTest::*open)();
};

// Gives each test a synced cache, a light theme and a navigator with an empty root route. The
// public methods each push one screen on top and return what the test needs to check it. They are
// public so that the suite instantiations, outside the class, can take their addresses.
class ThemeSwitchTest : public HandsetTest, public ::testing::WithParamInterface<SwitchCase>
{
protected:
    void SetUp() override
    {
        HandsetTest::SetUp();
        engine.registerPlugin(new StandardAppDirectories);
        enrolDirectly();
        cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(folder() + QStringLiteral("/cache.db")));
        // The service is local to this method, so its run is awaited here. The screens opened
        // later read what it put in the cache.
        SyncService sync(capabilities, api(), cache, queue(), [] { return true; });
        awaitTask(sync.run(true, QDateTime::currentDateTimeUtc()), 60s);
        // Set before any screen is built, so that each one starts out light and the later change
        // to dark is a real switch.
        platformTheme().setValue(CVTheme::light);
        navigator = new Navigator;
        navigator->resize(720, 1100);
        root = navigator->push(new Route(QStringLiteral("/"), new QWidget));
        navigator->show();
    }

    void TearDown() override
    {
        // The screens go first, while the cache, queue and API clients they use still exist. The
        // short run of events then lets work left over from their closing finish before the theme
        // is reset and the base fixture is taken down.
        delete navigator;
        runEventsFor(50ms);
        // The theme setting outlives the fixture, so a dark value left here would carry over into
        // the next test.
        platformTheme().setValue(std::nullopt);
        HandsetTest::TearDown();
    }

    // Looks only beneath the given widget, so a caption that appears under several questions
    // resolves to the right one. Hidden buttons with the same text are passed over.
    QAbstractButton *button(QWidget *in, const QString &text)
    {
        for (QAbstractButton *candidate : in->findChildren<QAbstractButton *>()) {
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        return nullptr;
    }

public:
    // Half done: a Yes, then a No with its notes.
    Opened checklist()
    {
        // Picks an asset that can be checked offline, needs no qualifications and has guide 1 as
        // its sole guide; one with guides 1 and 2 is passed over. The loop doesn't stop at a
        // match, so the last suitable asset is used.
        std::optional<CachedAsset> asset;
        for (const CachedAsset &candidate : cache->searchAssets(QString())) {
            if (candidate.offlineEligible && cache->guideIdsFor(candidate.id) == QList<qint64> {1}
                && !cache->requiresQualifications(candidate.id))
                asset = candidate;
        }
        // The fatal assertions return without a value and can't be used in a method that returns
        // one, so the openers record failures with EXPECT and carry on.
        EXPECT_TRUE(asset);
        PrestartScreenInputs inputs;
        inputs.asset = asset.value_or(CachedAsset());
        inputs.bundle = cache->guide(1);
        inputs.cache = cache;
        inputs.queue = queue();
        inputs.supportDirectory = folder();
        inputs.platformOrigin = demo().origin().toString();
        CVThemeHost *host = themedPrestartPage<PrestartScreen>(std::move(inputs));
        auto *screen = static_cast<PrestartScreen *>(host->child());
        pushed = navigator->push(new Route(PrestartScreen::kRouteName, host));
        // The answers are given after the drafts have finished loading, so that a late load can't
        // interfere with them.
        EXPECT_TRUE(awaitCondition([screen] { return !screen->drafts().loading(); }));
        QWidget *first = screen->findChild<QWidget *>(QStringLiteral("prestart-question-0"));
        QWidget *second = screen->findChild<QWidget *>(QStringLiteral("prestart-question-1"));
        button(first, QStringLiteral("Yes"))->click();
        button(second, QStringLiteral("No"))->click();
        // The notes field is looked up inside the second question, after its No has been clicked.
        // The text typed here is what the last test expects to find again.
        QTest::keyClicks(second->findChild<QPlainTextEdit *>(QStringLiteral("prestart-notes")),
                         QStringLiteral("Cracked lens"));
        runEventsFor();
        return {screen, screen->checklist().questions[0].title};
    }

    // The gate's choice of pre-start, inside the asset's overview.
    Opened choice()
    {
        // An asset made up for this case and added to the cache, then read back by its id so that
        // the gate gets it in its cached form.
        SnapshotAsset plain;
        plain.id = 880001;
        plain.assetReference = QStringLiteral("ZZ-STANDARD");
        plain.assetName = QStringLiteral("Standard check trailer");
        cache->upsertAsset(plain, {});
        PrestartGateInputs gate;
        gate.context = navigator;
        gate.cache = cache;
        gate.queue = queue();
        gate.supportDirectory = folder();
        gate.platformOrigin = demo().origin().toString();
        // The task is kept in a member and not awaited: it is still waiting for a choice that the
        // test never makes.
        gating = runNativePrestart(gate, {*cache->assetById(plain.id), std::nullopt, false});
        // The first option being visible shows that the choice is open, so the navigator's current
        // route is then the screen to check.
        EXPECT_TRUE(awaitCondition([this] {
            auto *option = navigator->findChild<CVCard *>(QStringLiteral("prestart-option-0"));
            return option && option->isVisible();
        }));
        runEventsFor();
        return {navigator->currentRoute(), QStringLiteral("Which pre-start?")};
    }

    // "Completed pre-starts" over the platform's records.
    Opened completedPrestarts()
    {
        const std::optional<QString> session = demo().signIn().key;
        online = std::make_unique<OnlinePrestartApi>(demo().origin(),
                                                     HandsetIdentity(m_keychain.get()),
                                                     [session] { return heldSession(session); });
        // This client works through the online API object, so both are members and that one is
        // declared first: members are destroyed in reverse order, which takes this one down before
        // what it uses.
        completed = std::make_unique<CompletedPrestartsApi>(
            *online, DemoPlatformFixture::kDemoManagerId, [] { return true; });
        PrestartHistoryInputs inputs;
        inputs.cache = cache;
        inputs.queue = queue();
        inputs.historyAccountId = DemoPlatformFixture::kDemoManagerId;
        inputs.historyFilter = [](const QueuedSubmission &) { return true; };
        // The callbacks below hold a plain pointer. It stays good because TearDown deletes the
        // navigator, and the screen with it, before the fixture's members are destroyed.
        CompletedPrestartsApi *client = completed.get();
        inputs.loadHistory = [client](CompletedPageQuery query) {
            return client->list(query.start, query.end, query.cursor, query.limit);
        };
        inputs.loadDetail = [client](qint64 id) { return client->detail(id); };
        inputs.loadMedia = [client](QString path) { return client->media(std::move(path)); };
        auto *screen = new PrestartHistoryScreen(std::move(inputs));
        pushed = navigator->push(
            new Route(PrestartHistoryScreen::kRouteName, new CVThemeHost(screen)));
        // The records come from the demo platform, so the rows are there to check only once the
        // server load has ended.
        EXPECT_TRUE(
            awaitCondition([screen] { return !screen->completed()->serverLoading(); }, 10s));
        runEventsFor();
        // This text is drawn in the muted role, so it is checked against that colour rather than
        // the default ink.
        return {screen, QStringLiteral("Pre-start date"), &CVTokens::muted};
    }

    // This device's submissions.
    Opened deviceHistory()
    {
        const CachedAsset asset = cache->searchAssets(QString()).first();
        // Queued before the screen is built, so the submission is there when the screen first
        // reads the queue. Its row is then found by the asset's name.
        queue()->enqueueSubmission(asset.id, QStringLiteral("uuid-here"),
                                   QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt,
                                   std::nullopt, QJsonObject {{"outcome", "success"}}, {});
        PrestartHistoryInputs inputs;
        inputs.cache = cache;
        inputs.queue = queue();
        inputs.title = QStringLiteral("Saved pre-starts");
        auto *screen = new PrestartHistoryScreen(std::move(inputs));
        pushed = navigator->push(
            new Route(PrestartHistoryScreen::kRouteName, new CVThemeHost(screen)));
        runEventsFor();
        return {screen, asset.name};
    }

    // The home's asset tiles.
    Opened home()
    {
        OfflineHomeInputs inputs;
        inputs.gate.cache = cache;
        inputs.gate.queue = queue();
        inputs.gate.supportDirectory = folder();
        inputs.gate.platformOrigin = demo().origin().toString();
        inputs.refreshOfflineData = [] { return noMessage(); };
        auto *screen = new OfflineHomeScreen(std::move(inputs));
        pushed = navigator->push(new Route(OfflineHomeScreen::kRouteName, new CVThemeHost(screen)));
        runEventsFor();
        return {screen, {}, &CVTokens::ink, screen->list()};
    }

    // A platform pre-start's answers, as its tab shows them.
    Opened answers()
    {
        const std::optional<QString> session = demo().signIn().key;
        const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
        // The tab request takes the asset id as text, so the number from the account's first asset
        // is converted: 42 becomes "42".
        const QString assetId = QString::number(demoHandsetAssets(demo().state(), *manager)
                                                    .first()
                                                    .toObject()
                                                    .value(u"id")
                                                    .toInteger());
        NativePrestartWorkspaceInputs inputs {NativePrestartTabRequest(QStringLiteral("5123"),
                                                                       assetId, std::nullopt,
                                                                       QStringLiteral("Loader")),
                                              {},
                                              {},
                                              {},
                                              {}};
        const QUrl origin = demo().origin();
        // The origin and session are captured by value because the workspace can call this after
        // the method has returned.
        inputs.createApi = [origin, session] {
            return std::make_unique<LiveMapApi>(origin, [session] { return heldSession(session); });
        };
        inputs.verifyAccount = [origin]() -> QCoro::Task<AccountScope> {
            co_return *AccountScope::make(origin, DemoPlatformFixture::kDemoManagerId, origin);
        };
        auto *tab = new NativePrestartWorkspace(std::move(inputs));
        pushed = navigator->push(new Route(QStringLiteral("/tab"), new CVThemeHost(tab)));
        // The answers view is null until the workspace has made it, which follows the account
        // check and the load.
        EXPECT_TRUE(awaitCondition([tab] { return tab->answers() != nullptr; }, 10s));
        runEventsFor(300ms);
        // If the view never came, the list stays null and the test stops at its own assertion
        // instead of dereferencing a null pointer.
        return {tab, {}, &CVTokens::ink, tab->answers() ? tab->answers()->list() : nullptr};
    }

protected:
    UiEngine engine;
    // Declared before the capabilities, whose initialiser takes a plain pointer to it; swapping
    // the two would pass a pointer from a member not yet constructed.
    std::unique_ptr<KeychainSecureStorage> capabilityKeychain = privateKeychain();
    ServerCapabilities capabilities {capabilityKeychain.get()};
    std::shared_ptr<AssetCache> cache;
    std::unique_ptr<OnlinePrestartApi> online;
    std::unique_ptr<CompletedPrestartsApi> completed;
    Navigator *navigator = nullptr;
    QCoro::Task<QVariant> root;
    QCoro::Task<QVariant> pushed;
    QCoro::Task<PrestartCheck> gating;
};

// Nothing here sets the dark theme: the switch is left to the shared helper, which is why the
// light screenshot has to be taken before that call.
TEST_P(ThemeSwitchTest, textsTakeTheDarkThemesColours)
{
    const Opened opened = (this->*GetParam().open)();
    ASSERT_TRUE(opened.screen);
    const QString name = QString::fromLatin1(GetParam().name);
    saveScreenshot(navigator, name + QStringLiteral("-before-switch-light"));
    theme_switch::expectTextsFollowADarkSwitch(opened.screen, opened.title, opened.role);
    saveScreenshot(navigator, name + QStringLiteral("-after-switch-dark"));
}

// The last argument names each test after its case instead of its index, so the names must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Screens, ThemeSwitchTest,
    ::testing::Values(SwitchCase {"checklist", &ThemeSwitchTest::checklist},
                      SwitchCase {"choice", &ThemeSwitchTest::choice},
                      SwitchCase {"completedPrestarts", &ThemeSwitchTest::completedPrestarts},
                      SwitchCase {"deviceHistory", &ThemeSwitchTest::deviceHistory}),
    [](const auto &info) { return std::string(info.param.name); });

// A suite of its own because an instantiation applies to every parameterised test of its suite.
// Home and answers have no title for the text test, and the label screens have no painted list for
// this one.
class PaintedSwitchTest : public ThemeSwitchTest
{
};

TEST_P(PaintedSwitchTest, rowsRepaintOnTheDarkCard)
{
    const Opened opened = (this->*GetParam().open)();
    ASSERT_TRUE(opened.painted);
    const QString name = QString::fromLatin1(GetParam().name);
    saveScreenshot(navigator, name + QStringLiteral("-before-switch-light"));
    const QColor light = CVTokens::resolve(CVTheme::light, false).cardColour;
    const QColor dark = CVTokens::resolve(CVTheme::dark, false).cardColour;
    ASSERT_GT(shareOfFirstRow(opened.painted, light), 0.3);

    platformTheme().setValue(CVTheme::dark);
    runEventsFor();
    saveScreenshot(navigator, name + QStringLiteral("-after-switch-dark"));
    EXPECT_GT(shareOfFirstRow(opened.painted, dark), 0.3);
    // Stricter than the dark check: a single pixel left in the light card colour fails, which
    // catches a row that was only partly repainted.
    EXPECT_EQ(shareOfFirstRow(opened.painted, light), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, PaintedSwitchTest,
                         ::testing::Values(SwitchCase {"home", &ThemeSwitchTest::home},
                                           SwitchCase {"answers", &ThemeSwitchTest::answers}),
                         [](const auto &info) { return std::string(info.param.name); });

// Not parameterised, so it calls the opener directly instead of going through GetParam, which has
// no value here.
TEST_F(ThemeSwitchTest, theChecklistKeepsItsAnswersAndNotesOverTheSwitch)
{
    auto *screen = static_cast<PrestartScreen *>(checklist().screen);
    platformTheme().setValue(CVTheme::dark);
    runEventsFor();
    EXPECT_EQ(screen->checklist().questions[1].answer, false);
    // The question and its notes field are looked up afresh after the switch, so the check is on
    // what the screen shows now, even if those widgets were replaced.
    EXPECT_EQ(screen->findChild<QWidget *>(QStringLiteral("prestart-question-1"))
                  ->findChild<QPlainTextEdit *>(QStringLiteral("prestart-notes"))
                  ->toPlainText(),
              QStringLiteral("Cracked lens"));
}

} // namespace
