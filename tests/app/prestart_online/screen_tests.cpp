// The online pre-start's screens offscreen: an online asset through the
// entry screen and its live status driven by the demo platform, the banner
// under every page, the sign-out; and a silent asset on a fake socket.
#include "app/prestart/checklist/prestart_checklist.h"
#include "app/prestart/checklist/prestart_online_send.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart/live/current_prestart_app_shell.h"
#include "app/prestart/live/current_prestart_route_observer.h"
#include "app/prestart/live/online_checklist_opener.h"
#include "app/prestart/live/online_prestart_entry_screen.h"
#include "app/prestart/live/online_prestart_status_screen.h"
#include "app/prestart/online/current_prestart_session.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/prestart_data/store/cache_database.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "app/widgets/cv_banner.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/prestart_online/fake_live_status.h"
#include "tests/app/prestart_online/online_prestart_test_support.h"
#include "tests/support/qt_printers.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <QAbstractButton>
#include <QDirIterator>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace online_test;
using namespace std::chrono_literals;

namespace {

// Gives empty text while no status page exists, so it can be polled from the moment a screen is
// opened.
QString titleOf(QWidget *in)
{
    auto *label = in->findChild<QLabel *>(QStringLiteral("status-title"));
    return label ? label->text() : QString();
}

// Searches the whole subtree and skips hidden buttons, since pages below the top one may hold the
// same label. A disabled button is still returned, so callers that click must check isEnabled()
// themselves.
QAbstractButton *buttonLabelled(QWidget *in, const QString &text)
{
    for (QAbstractButton *button : in->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// Stands in for the checklist's online form: submits what it was given
// through the controller and reports it recorded online.
QCoro::Task<std::optional<PrestartExit>> submitChecklist(Navigator &,
                                                         OnlineChecklistRequest request)
{
    QJsonObject body;
    body.insert(QStringLiteral("client_uuid"), QStringLiteral("uuid-screen"));
    body.insert(QStringLiteral("outcome"), QStringLiteral("success"));
    body.insert(QStringLiteral("answers"), QJsonArray());
    // Filled in while the live status arrives.
    for (int i = 0; i < 200 && !request.controller->canSubmit(); ++i)
        co_await QCoro::sleepFor(std::chrono::milliseconds(25));
    // The wait above ends after 200 rounds of 25 ms, about 5 seconds. The submit then goes ahead
    // whatever canSubmit() says, so a missing live status appears as a failed submit and not as a
    // hang.
    const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // If this throws, the coroutine ends here and never reports the checklist as recorded.
    co_await request.controller->submit(text);
    co_return PrestartExit::onlineRecorded;
}

// Builds the window as the app nests it: theme host, app shell, navigator, pages. The tracker and
// the route observer stay outside the widget tree, which holds plain pointers to them, so they
// must outlive the window.
class ScreenTest : public OnlineApiTest
{
protected:
    void SetUp() override
    {
        OnlineApiTest::SetUp();
        // The demo platform turns the ignition on by itself after this delay. It is short so that
        // tests reach "Ready to use" quickly, yet it leaves the step before it time to be seen.
        online().autoIgnition = 300ms;
        m_asset.id = onlineOnlyAssets().value(0);
        m_asset.reference = QStringLiteral("NO-0007");
        m_asset.name = QStringLiteral("Hino 500 #7");
        m_tracker = std::make_unique<CurrentPrestartSession>();
        m_routes = std::make_unique<CurrentPrestartRouteObserver>();
        m_navigator = new Navigator;
        // Added before the first push, so the observer knows the route stack from its first page
        // on.
        m_navigator->addObserver(m_routes.get());
        // The first callback, for viewing the pre-start, does nothing here; the second one really
        // signs out through the tracker.
        m_shell = new CurrentPrestartAppShell(
            m_tracker.get(), m_routes.get(), []() -> QCoro::Task<> { co_return; },
            [this]() -> QCoro::Task<> { return signOutFromBanner(); }, m_navigator);
        m_window = std::make_unique<CVThemeHost>(m_shell);
        m_window->resize(720, 900);
        // A plain page at the bottom, so that maybePop() in the tests has something to go back to.
        m_navigator->push(new Route(QStringLiteral("/"), new QWidget));
        m_window->show();
    }

    void TearDown() override
    {
        // Has to come before the window goes, because the navigator goes with it and m_navigator
        // is then no longer valid.
        m_navigator->removeObserver(m_routes.get());
        // The window goes before the tracker, since the shell inside it still points to the
        // tracker.
        m_window.reset();
        m_tracker.reset();
        // The theme is shared beyond this fixture, so it is set back for the next test.
        platformTheme().setValue(CVTheme::light);
        OnlineApiTest::TearDown();
    }

    QCoro::Task<> signOutFromBanner() { co_await m_tracker->signOut(); }

    // Saves the widget as name_light and name_dark. Handling events also lets timers and replies
    // run, so a title checked before this call may have moved on after it.
    void shoot(QWidget *widget, const QString &name)
    {
        for (const CVTheme theme : {CVTheme::light, CVTheme::dark}) {
            platformTheme().setValue(theme);
            // The second pass handles what the first one posted, such as layouts and repaints that
            // follow from the new theme.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            saveScreenshot(widget,
                           name
                               + (theme == CVTheme::dark ? QStringLiteral("_dark")
                                                         : QStringLiteral("_light")));
        }
        platformTheme().setValue(CVTheme::light);
    }

    CachedAsset m_asset;
    std::unique_ptr<CurrentPrestartSession> m_tracker;
    std::unique_ptr<CurrentPrestartRouteObserver> m_routes;
    std::unique_ptr<CVThemeHost> m_window;
    // Plain pointers into the widget tree of m_window, valid until TearDown() resets it.
    Navigator *m_navigator = nullptr;
    CurrentPrestartAppShell *m_shell = nullptr;
};

} // namespace

TEST_F(ScreenTest, anOnlineAssetFromItsChecklistToImmobilised)
{
    OnlinePrestartEntryContext context {m_api, m_routes.get(), submitChecklist};
    // Two levels tell two things apart: the outer one is empty while the entry is open, the inner
    // one is empty when it closed without a result.
    std::optional<std::optional<PrestartExit>> closed;
    // The lambda captures nothing and takes everything as arguments, because a coroutine keeps its
    // arguments but not the captures of a lambda that is gone. The result is written through the
    // pointer when the entry closes.
    auto entry = [](Navigator *navigator, OnlinePrestartEntryContext context, CachedAsset asset,
                    std::optional<std::optional<PrestartExit>> *closed) -> QCoro::Task<> {
        *closed = co_await openOnlinePrestartEntry(*navigator, std::move(context), asset, {});
    }(m_navigator, context, m_asset, &closed);

    // The choice of checklists once the platform prepared it live.
    CVCard *choice = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            for (CVCard *card : m_window->findChildren<CVCard *>())
                if (card->isTappable() && card->isVisible())
                    choice = card;
            return choice != nullptr;
        },
        10s));
    auto *screen = m_window->findChild<OnlinePrestartEntryScreen *>();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->showsStatus());
    // Live before the checklist may be sent.
    QTest::qWait(300);
    QTest::mouseClick(choice, Qt::LeftButton);

    // Recorded online: the live status follows the asset.
    ASSERT_TRUE(
        awaitCondition([&] { return titleOf(m_window.get()) == u"Turn the ignition on"; }, 10s))
        << titleOf(m_window.get()).toStdString()
        << " error: " << screen->error().value_or(QString()).toStdString() << " submits "
        << online().requests.value(QStringLiteral("submit"));
    shoot(m_window.get(), QStringLiteral("online_status_ignition"));
    // Nothing is clicked to get here: the platform's own ignition delay moves the asset on.
    ASSERT_TRUE(awaitCondition([&] { return titleOf(m_window.get()) == u"Ready to use"; }, 10s))
        << titleOf(m_window.get()).toStdString();
    shoot(m_window.get(), QStringLiteral("online_status_ready"));

    // The tracker finds the session; the page showing its status hides the banner.
    m_tracker->configure(m_api, QVariant(1), userIdentity());
    // Until now the tracker wasn't configured and knew of no session. The refresh must follow
    // configure(), which gives it the API and the identity to ask with.
    awaitTask(m_tracker->refresh(), 10s);
    ASSERT_TRUE(m_tracker->current());
    // Lets the shell react to the tracker's new session before the banner is looked at; otherwise
    // it could be hidden just because nothing had updated yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_shell->banner()->isVisible());

    // Signed out from the status: the asset ends immobilised.
    QAbstractButton *signOut = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Looked up anew on each try, as the status page may change its buttons while the
            // state moves on.
            signOut = buttonLabelled(m_window.get(), QStringLiteral("Sign out of asset"));
            return signOut && signOut->isEnabled();
        },
        10s));
    QTest::mouseClick(signOut, Qt::LeftButton);
    ASSERT_TRUE(
        awaitCondition([&] { return titleOf(m_window.get()) == u"Asset immobilised"; }, 10s))
        << titleOf(m_window.get()).toStdString();
    shoot(m_window.get(), QStringLiteral("online_status_immobilised"));
    // The tracker sees the end too.
    EXPECT_TRUE(awaitCondition([&] { return !m_tracker->current(); }, 10s));
    // Leaving the status page lets the awaited entry return, which is what fills in closed.
    m_navigator->maybePop();
    EXPECT_TRUE(awaitCondition([&] { return closed.has_value(); }, 5s));
}

TEST_F(ScreenTest, theBannerUnderEveryPageWithViewAndSignOut)
{
    // Signed in to the asset on the platform already.
    const OnlinePrestartPreparation prepared
        = awaitTask(m_api->prepare(m_asset.id, userIdentity(), false, std::nullopt), 10s);
    awaitTask(m_api->submit(body(QStringLiteral("uuid-banner"), prepared)), 10s);
    m_tracker->configure(m_api, QVariant(1), userIdentity());
    awaitTask(m_tracker->refresh(), 10s);
    CurrentPrestartBanner *banner = m_shell->banner();
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Waits for the text as well as for the banner, which can appear before the asset is
            // ready.
            return banner->isVisible() && banner->statusLabel()->text().endsWith(u"Ready to use");
        },
        10s))
        << banner->statusLabel()->text().toStdString();
    EXPECT_TRUE(banner->titleLabel()->text().startsWith(u"Signed in: "));
    EXPECT_TRUE(banner->viewButton()->isEnabled());
    EXPECT_TRUE(banner->signOutButton()->isEnabled());
    shoot(m_window.get(), QStringLiteral("current_prestart_banner_wide"));
    // At 400 pixels the actions no longer fit beside the title and move below it.
    m_window->resize(400, 700);
    QCoreApplication::processEvents();
    // Both positions are mapped into the banner, since y() alone is relative to each widget's own
    // parent. The larger y is the lower one.
    EXPECT_GT(banner->signOutButton()->mapTo(banner, QPoint()).y(),
              banner->titleLabel()->mapTo(banner, QPoint()).y());
    shoot(m_window.get(), QStringLiteral("current_prestart_banner_narrow"));

    // A pre-start page disables its actions.
    m_navigator->push(new Route(QStringLiteral("/prestart/checklist"), new QWidget));
    ASSERT_TRUE(awaitCondition([&] { return !banner->signOutButton()->isEnabled(); }));
    m_navigator->maybePop();
    ASSERT_TRUE(awaitCondition([&] { return banner->signOutButton()->isEnabled(); }));

    // The click goes through the shell's callback to the tracker's signOut(); the banner hides
    // once the tracker has no session left.
    QTest::mouseClick(banner->signOutButton(), Qt::LeftButton);
    EXPECT_TRUE(awaitCondition([&] { return !banner->isVisible(); }, 10s));
    EXPECT_FALSE(m_tracker->current());
}

TEST_F(ScreenTest, silenceIsLiveConfirmationUnavailableAfterFortyFiveSeconds)
{
    // Time for the controller moves only through advance(), so the 45 seconds take no real time
    // and the limit can be met exactly.
    auto clock = std::make_shared<ManualClock>();
    FakeConnector sockets;
    OnlinePrestartController::Options options;
    options.clock = clock;
    // With the fake connector no live message arrives unless the test sends it, which is what
    // makes the silence certain.
    options.connect = sockets.connector();
    OnlinePrestartController controller(m_api, m_asset.id, userIdentity(), options);
    awaitTask(controller.prepare(false, std::nullopt), 10s);
    auto *status = new OnlinePrestartStatusScreen(m_asset, &controller, {});
    m_navigator->push(new Route(QStringLiteral("/status"), status));
    // Carries the observation time of the prepared state, so it isn't older than what the
    // controller already holds. That state exists only after prepare(), hence the order.
    sockets.last()->send(stateMessage(m_asset.id, *controller.state()->observedAt,
                                      {{"status", "IGNITION_ON"}, {"ignition_on", true}}));
    // The ignition is on but the asset isn't reported ready, which is the step between "Turn the
    // ignition on" and "Ready to use".
    EXPECT_EQ(titleOf(status), QStringLiteral("Waiting for mobilisation"));
    clock->advance(44s);
    EXPECT_EQ(titleOf(status), QStringLiteral("Waiting for mobilisation"));
    // 44 + 1 = 45 seconds since the message: the limit itself already counts as silence, while at
    // 44 the old title still stood.
    clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(titleOf(status), QStringLiteral("Live confirmation unavailable"));
    EXPECT_TRUE(
        awaitCondition([&] { return buttonLabelled(status, QStringLiteral("Reconnect")); }));
    shoot(m_window.get(), QStringLiteral("online_status_unavailable"));
}

TEST_F(ScreenTest, aDroppedSubmitReplyIsReconciledNotResent)
{
    auto clock = std::make_shared<ManualClock>();
    FakeConnector sockets;
    OnlinePrestartController::Options options;
    options.clock = clock;
    options.connect = sockets.connector();
    OnlinePrestartController controller(m_api, m_asset.id, userIdentity(), options);
    awaitTask(controller.prepare(false, std::nullopt), 10s);
    auto *status = new OnlinePrestartStatusScreen(m_asset, &controller, {});
    m_navigator->push(new Route(QStringLiteral("/status"), status));
    // A live message has to arrive before the submit, as a prepared state alone doesn't count as
    // live.
    sockets.last()->send(stateMessage(m_asset.id, *controller.state()->observedAt));
    // The platform still takes the checklist; just its answer is lost. That is why the lookup
    // below can find it.
    online().dropReply.insert(QStringLiteral("submit"));
    const QByteArray checklist = R"({"client_uuid":"uuid-dropped","outcome":"success"})";
    EXPECT_THROW(awaitTask(controller.submit(checklist), 10s), OnlinePrestartException);
    // The status page holds several banners, so each visible one is compared, by the start of its
    // text.
    const auto bannerShown = [&](const QString &start) {
        for (CVBanner *banner : status->findChildren<CVBanner *>())
            if (banner->isVisible() && banner->text().startsWith(start))
                return true;
        return false;
    };
    EXPECT_TRUE(
        awaitCondition([&] { return bannerShown(QStringLiteral("The connection ended")); }));

    // Asks for the submission by its uuid, which must be the one in the body sent above. The
    // submit count at the end stays 1, so nothing was sent a second time.
    const OnlinePrestartSubmission found = awaitTask(controller.reconcile("uuid-dropped"), 10s);
    EXPECT_EQ(found.clientUuid, QStringLiteral("uuid-dropped"));
    EXPECT_TRUE(awaitCondition([&] { return bannerShown(QStringLiteral("Pre-start accepted")); }));
    // The earlier warning must give way: showing both would leave the operator unsure whether the
    // checklist arrived.
    EXPECT_FALSE(bannerShown(QStringLiteral("The connection ended")));
    EXPECT_EQ(titleOf(status), QStringLiteral("Turn the ignition on"));
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
}

namespace {

// The entry screen of the fixture's asset with the native checklist behind
// it, the checklist a queue of its own in a temporary folder.
class NativeChecklistTest : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Both databases lie in the test's own temporary folder, so no test sees the queue or
        // cache of another.
        m_queue = std::make_shared<OutboundQueue>(
            std::make_shared<QueueDatabase>(m_dir.filePath(QStringLiteral("queue.db"))));
        m_cache = std::make_shared<AssetCache>(
            std::make_shared<CacheDatabase>(m_dir.filePath(QStringLiteral("cache.db"))));
    }

    void TearDown() override
    {
        // The window has to go first: taking its routes away is what lets a still open entry come
        // to its end.
        ScreenTest::TearDown();
        // The entry ends once its routes have gone, and writes into this
        // fixture as it does.
        if (m_entry) {
            // The members it writes to exist until TearDown() has returned, so waiting here is
            // early enough. An entry that never ends fails the test after 5 seconds.
            EXPECT_TRUE(awaitCondition([&] { return m_entry->isReady(); }, 5s));
        }
    }

    void openEntry()
    {
        OnlineChecklistOpenerInputs inputs;
        inputs.cache = m_cache;
        inputs.queue = m_queue;
        inputs.supportDirectory = m_dir.path();
        inputs.platformOrigin = m_api->origin().toString();
        inputs.routeObserver = m_routes.get();
        // Counts instead of setting a flag, so that a checklist recorded twice would show.
        inputs.onRecorded = [this] { ++m_recorded; };
        // Takes the place of the file dialog, which nobody could answer in an offscreen run.
        inputs.chooseFile = [this] { return picked(m_dir.filePath(QStringLiteral("tyre.png"))); };
        OnlinePrestartEntryContext context {m_api, m_routes.get(),
                                            onlineChecklistOpener(std::move(inputs))};
        // Kept in a member so that TearDown() can wait for it. It writes to m_closed, which also
        // belongs to the fixture, so the entry may outlast the test body.
        m_entry = [](Navigator *navigator, OnlinePrestartEntryContext context, CachedAsset asset,
                     std::optional<std::optional<PrestartExit>> *closed) -> QCoro::Task<> {
            *closed = co_await openOnlinePrestartEntry(*navigator, std::move(context), asset, {});
        }(m_navigator, context, m_asset, &m_closed);
    }

    // Writes a real image before returning its path, because the checklist is given a file it has
    // to be able to read. The path is taken by value so the coroutine owns it.
    static QCoro::Task<std::optional<QString>> picked(QString path)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.save(path);
        co_return path;
    }

    // The guide of six walk-around questions, answered Yes throughout, with
    // the photos it asks for.
    PrestartScreen *answeredChecklist()
    {
        PrestartScreen *screen = openedChecklist();
        if (screen)
            answerAll(screen);
        return screen;
    }

    PrestartScreen *openedChecklist()
    {
        // Clears the result of an earlier opening in the same test, which would otherwise pass for
        // this one's.
        m_closed.reset();
        openEntry();
        const QString title = QStringLiteral("Walk-around (shuffled)");
        CVCard *choice = nullptr;
        EXPECT_TRUE(awaitCondition(
            [&] {
                // Matched by the guide's title, since several checklists may be offered and the
                // tests count on this one's six questions.
                for (CVCard *card : m_window->findChildren<CVCard *>())
                    if (card->isTappable() && card->isVisible() && card->accessibleName() == title)
                        choice = card;
                return choice != nullptr;
            },
            10s));
        // A helper that returns a value can't use ASSERT, so it returns null and each caller
        // asserts on that.
        if (!choice)
            return nullptr;
        QTest::mouseClick(choice, Qt::LeftButton);
        PrestartScreen *screen = nullptr;
        EXPECT_TRUE(awaitCondition(
            [&] {
                screen = m_window->findChild<PrestartScreen *>();
                return screen && screen->isVisible();
            },
            10s));
        return screen;
    }

    // Goes by index and reads the checklist afresh at each step, since every answer changes it.
    // The cards are found by name, from prestart-question-0 on.
    void answerAll(PrestartScreen *screen)
    {
        for (int i = 0; i < screen->checklist().questions.size(); ++i) {
            auto *card = screen->findChild<QWidget *>(QStringLiteral("prestart-question-")
                                                      + QString::number(i));
            if (QAbstractButton *yes = card ? buttonLabelled(card, QStringLiteral("Yes")) : nullptr)
                yes->click();
            QCoreApplication::processEvents();
            // Asked after the answer was given and its events handled, as the answer may decide
            // whether a photo is needed and whether its button is shown.
            if (!screen->checklist().questions[i].needsPhoto())
                continue;
            if (QAbstractButton *photo
                = buttonLabelled(card, QStringLiteral("Choose the required photo")))
                photo->click();
            // The photo comes in through a coroutine, so the next question waits until it is
            // attached.
            EXPECT_TRUE(awaitCondition(
                [&] { return !screen->checklist().questions[i].photos.isEmpty(); }, 5s));
        }
    }

    static CVButton *submitButton(PrestartScreen *screen)
    {
        return screen->findChild<CVButton *>(QStringLiteral("prestart-submit"));
    }

    // Enabled once the live status is fresh.
    static bool readyToSend(PrestartScreen *screen)
    {
        // The text matters as well as the state: the same button is also enabled as "Try again",
        // when a click checks a submission instead of sending one.
        CVButton *submit = submitButton(screen);
        return submit && submit->isEnabled() && submit->text() == u"Complete pre-start";
    }

    // The checklist's draft files.
    QStringList drafts() const
    {
        // Searches all subfolders, so the test needn't know how drafts are arranged. A folder that
        // doesn't exist yet gives an empty list.
        QStringList found;
        QDirIterator files(m_dir.filePath(QStringLiteral("prestart_drafts")),
                           {QStringLiteral("draft.json")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found.append(files.next());
        return found;
    }

    // Declared first and so destroyed last among these members: the databases are released before
    // the folder is removed.
    QTemporaryDir m_dir;
    std::shared_ptr<OutboundQueue> m_queue;
    std::shared_ptr<AssetCache> m_cache;
    int m_recorded = 0;
    std::optional<QCoro::Task<>> m_entry;
    // The outer level is empty while the entry is open, the inner one when it closed without a
    // result.
    std::optional<std::optional<PrestartExit>> m_closed;
};

} // namespace

TEST_F(NativeChecklistTest, anOnlineAssetFromTheEntryThroughTheChecklistToItsStatus)
{
    PrestartScreen *screen = answeredChecklist();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition([&] { return readyToSend(screen); }, 10s))
        << submitButton(screen)->text().toStdString() << " answered "
        << screen->checklist().answeredCount() << " allows " << screen->onlineSend()->allowsSubmit()
        << " reason " << screen->checklist().blockedReason().value_or(QString()).toStdString();
    shoot(m_window.get(), QStringLiteral("online_checklist_ready"));
    EXPECT_TRUE(m_window->findChild<QWidget *>(QStringLiteral("prestart-asset-history")))
        << "the asset's history, as offline";
    QTest::mouseClick(submitButton(screen), Qt::LeftButton);

    // Recorded online: the checklist closes onto the entry's live status,
    // which a slow run may only see once the ignition is already on.
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Read once for both comparisons, so a change of title between them can't make the two
            // disagree.
            const QString title = titleOf(m_window.get());
            return title == u"Turn the ignition on" || title == u"Ready to use";
        },
        10s))
        << titleOf(m_window.get()).toStdString();
    // The checklist must be gone altogether, not just covered by the status page.
    EXPECT_FALSE(m_window->findChild<PrestartScreen *>());
    EXPECT_EQ(m_recorded, 1);
    ASSERT_EQ(online().submittedBodies.size(), 1);
    const QJsonObject sent = online().submittedBodies[0];
    EXPECT_EQ(sent.value(QStringLiteral("template_id")).toInteger(), 3);
    // One answer for each of the guide's six questions.
    EXPECT_EQ(sent.value(QStringLiteral("answers")).toArray().size(), 6);
    const QString uuid = sent.value(QStringLiteral("client_uuid")).toString();
    // The queue also keeps a checklist that was sent online, under the uuid in the sent body. It
    // is marked uploaded, so it isn't left waiting to be sent.
    ASSERT_TRUE(m_queue->submissionFor(uuid));
    EXPECT_EQ(m_queue->submissionFor(uuid)->state, QueueState::uploaded);
    m_navigator->maybePop();
    EXPECT_TRUE(awaitCondition([&] { return m_closed.has_value(); }, 5s));
}

TEST_F(NativeChecklistTest, theDraftIsKeptUntilThePlatformHasTheChecklist)
{
    // An asset whose pre-start has not been started: only then a draft.
    online().assets[m_asset.id].preStartStatus = QStringLiteral("0");
    PrestartScreen *screen = answeredChecklist();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition([&] { return drafts().size() == 1; }, 10s));
    EXPECT_TRUE(screen->drafts().scope().has_value());
    ASSERT_TRUE(awaitCondition([&] { return readyToSend(screen); }, 10s));
    // The draft's identity is the submission's.
    const QString uuid = screen->drafts().clientUuid();
    // The uuid was read before this click because the screen, and its drafts with it, goes away
    // once the checklist is recorded.
    QTest::mouseClick(submitButton(screen), Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return m_recorded == 1; }, 10s));
    // Checked without waiting: by the time the recording is counted, the draft has already been
    // removed.
    EXPECT_TRUE(drafts().isEmpty());
    EXPECT_EQ(online().submittedBodies.value(0).value(QStringLiteral("client_uuid")).toString(),
              uuid);
}

TEST_F(NativeChecklistTest, aResumedDraftIsSentUnderItsOwnIdentity)
{
    // Set before the entry opens, since the preparation read then decides whether a draft is kept.
    online().assets[m_asset.id].preStartStatus = QStringLiteral("0");
    PrestartScreen *first = answeredChecklist();
    ASSERT_TRUE(first);
    ASSERT_TRUE(awaitCondition([&] { return drafts().size() == 1; }, 10s));
    // Copied while the first screen still exists; the end of the test compares the sent body with
    // it.
    const QString uuid = first->drafts().clientUuid();
    // Closed unsent: the entry closes with it.
    m_navigator->maybePop();
    ASSERT_TRUE(awaitCondition([&] { return m_closed.has_value(); }, 5s));
    // openedChecklist() takes the first PrestartScreen it finds in the window, so what is left of
    // the closed one needs a moment to go.
    QTest::qWait(100);

    // Opened but not answered: the answers and photos have to come from the draft.
    PrestartScreen *second = openedChecklist();
    ASSERT_TRUE(second);
    QAbstractButton *resume = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            resume = second->findChild<QAbstractButton *>(QStringLiteral("prestart-draft-resume"));
            return resume && resume->isVisible();
        },
        10s));
    resume->click();
    ASSERT_TRUE(awaitCondition([&] { return second->drafts().resumed(); }, 10s));
    // Becoming ready without a call to answerAll() shows that the draft brought back everything
    // the checklist requires.
    ASSERT_TRUE(awaitCondition([&] { return readyToSend(second); }, 10s))
        << submitButton(second)->text().toStdString();
    QTest::mouseClick(submitButton(second), Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return m_recorded == 1; }, 10s))
        << second->message().value_or(QString()).toStdString();
    // The first screen's uuid, though a second screen sent it: resuming takes over the identity
    // and doesn't make a new one.
    EXPECT_EQ(online().submittedBodies.value(0).value(QStringLiteral("client_uuid")).toString(),
              uuid);
    EXPECT_TRUE(drafts().isEmpty());
}

TEST_F(NativeChecklistTest, aDroppedReplyIsCheckedFromTheChecklistAndNotSentAgain)
{
    online().dropReply.insert(QStringLiteral("submit"));
    // The receipt found by the check is not live: the next state is.
    online().stateInterval = 1s;
    PrestartScreen *screen = answeredChecklist();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition([&] { return readyToSend(screen); }, 10s));
    QTest::mouseClick(submitButton(screen), Qt::LeftButton);
    ASSERT_TRUE(awaitCondition(
        [&] {
            return screen->message() == u"The answer didn't come back. Checking with Corvessen…";
        },
        10s))
        << screen->message().value_or(QString()).toStdString();
    // While the check runs the button stays disabled, so a second click can't send the checklist
    // again.
    EXPECT_EQ(submitButton(screen)->text(), u"Saving…");
    EXPECT_FALSE(submitButton(screen)->isEnabled());
    shoot(m_window.get(), QStringLiteral("online_checklist_checking"));

    // The check after about 2 s finds it on the platform; the asset then
    // follows live (its ignition comes on by itself here).
    online().dropReply.clear();
    ASSERT_TRUE(awaitCondition([&] { return titleOf(m_window.get()) == u"Ready to use"; }, 10s))
        << titleOf(m_window.get()).toStdString();
    // One submit and one lookup: the lost reply was settled by asking, not by sending again.
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
    EXPECT_EQ(online().requests.value(QStringLiteral("lookup")), 1);
    EXPECT_EQ(m_recorded, 1);
}

TEST_F(NativeChecklistTest, aRefusedCheckIsTriedAgainFromTheFooter)
{
    online().dropReply.insert(QStringLiteral("submit"));
    // Refuses the next lookup only, so the check the footer starts later gets through.
    online().failNext[QStringLiteral("lookup")] = {403};
    PrestartScreen *screen = answeredChecklist();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition([&] { return readyToSend(screen); }, 10s));
    QTest::mouseClick(submitButton(screen), Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return screen->onlineSend()->checksSubmission(); }, 10s));
    online().dropReply.clear();
    // Becomes null if the checklist closes and is deleted. The wait below then stops instead of
    // reading a button of a screen that is gone.
    const QPointer<PrestartScreen> shown(screen);
    ASSERT_TRUE(awaitCondition(
        [&] { return !shown || submitButton(screen)->text() == u"Try again"; }, 10s));
    // Tells the two ends of the wait apart: a closed screen means the first check succeeded
    // although it was to be refused.
    ASSERT_TRUE(shown) << m_recorded << " lookups " << online().requests.value("lookup");
    EXPECT_TRUE(submitButton(screen)->isEnabled());
    shoot(m_window.get(), QStringLiteral("online_checklist_try_again"));
    // This click repeats the lookup. The submit count below stays at 1, so the same button did not
    // send the checklist a second time.
    QTest::mouseClick(submitButton(screen), Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return m_recorded == 1; }, 10s));
    EXPECT_EQ(online().requests.value(QStringLiteral("submit")), 1);
}

TEST_F(NativeChecklistTest, aRefusedChecklistOffersOnlyToCloseIt)
{
    // Unlike a lost reply, a refusal is a definite answer, so there is nothing to look up and no
    // reason to offer another try.
    online().failNext[QStringLiteral("submit")] = {422};
    PrestartScreen *screen = answeredChecklist();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(awaitCondition([&] { return readyToSend(screen); }, 10s));
    QTest::mouseClick(submitButton(screen), Qt::LeftButton);
    QAbstractButton *close = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            // Searched within the checklist, so a button of the same label elsewhere in the window
            // doesn't count.
            close = buttonLabelled(screen, QStringLiteral("Close checklist"));
            return close != nullptr;
        },
        10s));
    EXPECT_FALSE(submitButton(screen)->isEnabled());
    // Compares just the advice at the end, as the words before it depend on the refusal.
    EXPECT_TRUE(screen->message()->endsWith(
        u" Close this checklist and reopen the asset to load its current pre-start."));
    shoot(m_window.get(), QStringLiteral("online_checklist_blocked"));
    EXPECT_EQ(m_recorded, 0);

    // Closed without a result, the entry closes with it.
    close->click();
    EXPECT_TRUE(awaitCondition([&] { return m_closed.has_value(); }, 5s));
    // The outer level is filled and the inner one empty: the entry has closed, but with no result,
    // so it doesn't pass for a recorded pre-start.
    EXPECT_FALSE(m_closed->has_value());
}

TEST_F(NativeChecklistTest, withoutLiveStatusTheChecklistSaysSo)
{
    // Set before the entry opens, so that no live status reaches this checklist at any time.
    online().silent = true;
    PrestartScreen *screen = answeredChecklist();
    ASSERT_TRUE(screen);
    auto *live = screen->findChild<CVBanner *>(QStringLiteral("prestart-live"));
    ASSERT_TRUE(live);
    // The banner exists from the start but may be hidden while the checklist still waits for the
    // live status, hence the wait.
    ASSERT_TRUE(awaitCondition([&] { return live->isVisible(); }, 5s));
    // All questions are answered by now, so the missing live status is what keeps the button
    // disabled.
    EXPECT_FALSE(submitButton(screen)->isEnabled());
    shoot(m_window.get(), QStringLiteral("online_checklist_not_live"));
}
