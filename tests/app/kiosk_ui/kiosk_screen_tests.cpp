// The kiosk branches against the demo platform, offscreen, with an
// operator set in the kiosk session as a kiosk boot would: the platform
// asking an operator's PIN again, the cool-down after five wrong PINs, the
// idle operator's "Session ended", the checklist's lock handing over, and a
// platform answer that comes after "Lock screen".
#include "app/kiosk/pin/kiosk_session.h"
#include "app/kiosk/ui/kiosk_checklist_lock.h"
#include "app/kiosk/ui/kiosk_prestart_identity.h"
#include "app/kiosk/ui/kiosk_signed_in_bar.h"
#include "app/kiosk/ui/pin_pages.h"
#include "app/kiosk/ui/pin_sign_in_panel.h"
#include "app/prestart/live/online_prestart_entry_screen.h"
#include "app/prestart/live/online_prestart_status_screen.h"
#include "app/prestart/online/online_prestart_api.h"
#include "app/prestart/online/online_prestart_controller.h"
#include "app/prestart/online/server_pin_check.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_theme_host.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/app/kiosk_ui/kiosk_ui_test_support.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/kiosk_pin_routes.h"
#include "tools/demo_platform/routes/online_prestart_routes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace kiosk_test;
using namespace std::chrono_literals;

namespace {

// The demo platform has to know both operators under these ids. The names are compared with what
// the widgets show, for instance "Signed in: Ben Carter" on the bar.
const KioskOperator kBen {202, QStringLiteral("Ben Carter")};
const KioskOperator kAna {201, QStringLiteral("Ana Lopez")};
// Six digits, checked by the platform and not by the tests. The wrong PINs typed below, 000000 and
// 9999, must stay different from it.
const QString kBenPin = QStringLiteral("135790");

// The text of the first visible status title, or an empty string when none is shown. Hidden labels
// are skipped because a widget that is no longer shown can still be found among the children.
QString titleOf(QWidget *in)
{
    for (QLabel *label : in->findChildren<QLabel *>(QStringLiteral("status-title"))) {
        if (label->isVisible())
            return label->text();
    }
    return {};
}

// Matches the whole text, and gives null when no visible button has it, so callers test the
// pointer before isEnabled(). The pointer holds only until the page rebuilds, so look it up again
// after each wait.
QAbstractButton *buttonLabelled(QWidget *in, const QString &text)
{
    for (QAbstractButton *button : in->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

// A panel counts only while it is at the PIN stage. "No visible panel" therefore means that no PIN
// is being asked for, not that the widget has been deleted.
PinSignInPanel *visiblePanel(QWidget *in)
{
    for (PinSignInPanel *panel : in->findChildren<PinSignInPanel *>()) {
        if (panel->isVisible() && panel->stage() == PinSignInPanel::Stage::pin)
            return panel;
    }
    return nullptr;
}

// Each test gets a demo platform, an API that identifies itself as a handset, one asset and a
// shown window. KioskSession::current() is shared by the whole process and not built here, so
// TearDown has to clear it.
class KioskScreenTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        // Comes first because everything below reads demo().
        DemoPlatformTest::SetUp();
        m_keychain = std::make_unique<MemorySecureStorage>();
        const QString token = demo().state().feature<DemoHandsetApi>().issueToken(
            DemoPlatformFixture::kDemoManagerId);
        // This temporary identity and the one given to the API work on the same m_keychain, so the
        // token stored here is the one the API finds.
        awaitTask(HandsetIdentity(m_keychain.get()).storeToken(token));
        // A reader that finds no session, which leaves the handset token as the API's credential.
        // The inner coroutine captures nothing, so it doesn't depend on the lambda that started
        // it.
        SessionReader none = []() -> QCoro::Task<std::optional<QString>> {
            return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }();
        };
        m_api = std::make_shared<OnlinePrestartApi>(demo().origin(),
                                                    HandsetIdentity(m_keychain.get()), none);
        const DemoAccount *manager = demo().state().account(DemoPlatformFixture::kDemoManagerId);
        for (const QJsonValue &asset : demoHandsetAssets(demo().state(), *manager)) {
            const QJsonObject record = asset.toObject();
            // A record without the flag counts as eligible and is skipped; only an explicit false
            // is taken. With flags true, absent, false, the third asset is chosen.
            if (record.value(QStringLiteral("offline_eligible")).toBool(true))
                continue;
            m_asset.id = record.value(QStringLiteral("id")).toInteger();
            m_asset.reference = record.value(QStringLiteral("asset_reference")).toString();
            m_asset.name = record.value(QStringLiteral("asset_name")).toString();
            break;
        }
        // Short against the 10 s that the tests wait for the live status and its buttons.
        demo().state().feature<DemoOnlinePrestart>().autoIgnition = 200ms;
        m_navigator = new Navigator;
        m_window = std::make_unique<CVThemeHost>(m_navigator);
        m_window->resize(560, 900);
        // An empty bottom page, so that the page of a test always has another one below it when it
        // closes.
        m_navigator->push(new Route(QStringLiteral("/"), new QWidget));
        m_window->show();
    }

    // Empties the shared session while the window still exists, so widgets that listen to it are
    // told before they are destroyed. A test that has already reset m_window loses nothing, as a
    // second reset does nothing. The platform goes last.
    void TearDown() override
    {
        KioskSession::current().lock();
        KioskSession::current().moveTo(std::nullopt);
        m_window.reset();
        DemoPlatformTest::TearDown();
    }

    // The platform's side of the PINs: tests expire its passes here and read how many PINs it
    // checked and accepted.
    DemoKioskPins &pins() { return demo().state().feature<DemoKioskPins>(); }

    // Ben signed in at the screen and, through the platform, to the asset.
    std::unique_ptr<OnlinePrestartController> signedInToTheAsset()
    {
        // The sign-in precedes the PIN check because the platform's answer is kept for the
        // operator of the session. An answer that finds the session locked is refused with an
        // exception.
        KioskSession::current().signIn(kBen);
        awaitTask(identifyPlatformPin(m_api, m_asset, kBenPin, [] { return true; }), 10s);
        auto controller = std::make_unique<OnlinePrestartController>(
            m_api, m_asset.id, kioskPrestartIdentity(kBen), kioskControllerOptions(kBen));
        // No PIN is passed: this prepare relies on the pass that the identification above left
        // behind. Its capture token goes into the body, so it must come before the submission.
        const OnlinePrestartPreparation prepared
            = awaitTask(controller->prepare(false, std::nullopt), 10s);
        QJsonObject body {{QStringLiteral("client_uuid"), QStringLiteral("uuid-kiosk")},
                          {QStringLiteral("asset_id"), m_asset.id},
                          {QStringLiteral("identity"), kioskPrestartIdentity(kBen)},
                          {QStringLiteral("capture_token"), prepared.captureToken.value_or("")},
                          {QStringLiteral("outcome"), QStringLiteral("success")},
                          {QStringLiteral("answers"), QJsonArray {}}};
        // Sent once the live status arrived.
        EXPECT_TRUE(awaitCondition([&] { return controller->canSubmit(); }, 10s));
        awaitTask(controller->submit(QJsonDocument(body).toJson(QJsonDocument::Compact)), 10s);
        // The test owns the controller. The status page gets only a plain pointer, and the test
        // calls dispose() when it is done.
        return controller;
    }

    // Declared before m_api because the API's identity holds a plain pointer to it; members are
    // destroyed in reverse order, so the storage outlives the API.
    std::unique_ptr<MemorySecureStorage> m_keychain;
    std::shared_ptr<OnlinePrestartApi> m_api;
    CachedAsset m_asset;
    // Handed to the window in SetUp and not deleted by the fixture. Don't use it once m_window is
    // reset.
    Navigator *m_navigator = nullptr;
    std::unique_ptr<CVThemeHost> m_window;
};

// One sign-out is carried across an expired pass: the click opens the PIN panel, a wrong PIN
// leaves it open, and the right one completes the sign-out without a second click on the button.
TEST_F(KioskScreenTest, aSignOutAnsweredPinRequiredAsksForThePinAgain)
{
    std::unique_ptr<OnlinePrestartController> controller = signedInToTheAsset();
    m_navigator->push(
        new Route(QStringLiteral("/prestart/current"),
                  onlinePrestartStatusPage(m_asset, controller.get(), nullptr, kBen)));
    QAbstractButton *signOut = nullptr;
    ASSERT_TRUE(awaitCondition(
        [&] {
            signOut = buttonLabelled(m_window.get(), QStringLiteral("Sign out of asset"));
            return signOut && signOut->isEnabled();
        },
        10s))
        << titleOf(m_window.get()).toStdString();
    shoot(m_window.get(), QStringLiteral("kiosk_signed_in_bar"));

    // The platform's pass ran out: the sign-out asks for Ben's PIN.
    pins().expireSessions();
    // The status rebuilds on every change: the button of now.
    ASSERT_TRUE(awaitCondition(
        [&] {
            signOut = buttonLabelled(m_window.get(), QStringLiteral("Sign out of asset"));
            return signOut && signOut->isEnabled();
        },
        10s));
    QTest::mouseClick(signOut, Qt::LeftButton);
    PinSignInPanel *panel = nullptr;
    // The assignment inside the condition is intended: the wait ends with panel pointing at the
    // one it found.
    ASSERT_TRUE(awaitCondition([&] { return (panel = visiblePanel(m_window.get())); }, 10s));
    ASSERT_TRUE(m_window->findChild<QLabel *>(QStringLiteral("pin-entry-name")));
    EXPECT_EQ(m_window->findChild<QLabel *>(QStringLiteral("pin-entry-name"))->text(),
              kBen.displayName);
    // No exact length is known for this PIN, so the test presses submit itself. The value in the
    // message is read only when the check fails, which is when there is one.
    ASSERT_FALSE(panel->lengths().exact) << *panel->lengths().exact;
    // Typed in two halves so that the screenshot shows a partly filled pad. Together they make
    // 000000, as long as Ben's PIN but wrong.
    type(panel, QStringLiteral("000"));
    shoot(m_window.get(), QStringLiteral("pin_pad_digits_typed"));
    type(panel, QStringLiteral("000"));
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-submit")),
                      Qt::LeftButton);
    // The same panel stays open after the refusal, so the next PIN is typed into it without
    // looking it up again.
    ASSERT_TRUE(awaitCondition(
        [&] { return panel->message() == QStringLiteral("That PIN was not recognised."); }, 10s))
        << panel->message().value_or(QString()).toStdString();

    // The right PIN signs Ben out of the asset; the page goes.
    type(panel, kBenPin);
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-submit")),
                      Qt::LeftButton);
    // Two separate waits: a closed panel doesn't prove that the platform ended the sign-on, so its
    // own record of the asset is read too.
    EXPECT_TRUE(awaitCondition([&] { return !visiblePanel(m_window.get()); }, 10s));
    EXPECT_TRUE(awaitCondition(
        [&] { return !demo().state().feature<DemoOnlinePrestart>().assets[m_asset.id].active; },
        10s));
    controller->dispose();
}

TEST_F(KioskScreenTest, theEntryScreenAsksForThePinThenClosesWhenTheOperatorLeaves)
{
    KioskSession::current().moveTo(m_asset.id);
    KioskSession::current().signIn(kBen);
    OnlinePrestartEntryContext context {m_api, nullptr, {}};
    OnlinePrestartEntryOptions options;
    options.kioskOperator = kBen;
    // The outer optional tells whether the entry has returned, the inner one is its result. Empty
    // means still open, a held empty value means closed without an exit, and here a held
    // handedOver is expected.
    std::optional<std::optional<PrestartExit>> closed;
    // The lambda is called at once and destroyed at the end of the statement, so the coroutine
    // takes everything as parameters, which live in its own frame; captures would dangle. Through
    // the pointer it writes to closed, which is declared earlier and so outlives the task.
    auto entry = [](Navigator *navigator, OnlinePrestartEntryContext context, CachedAsset asset,
                    OnlinePrestartEntryOptions options,
                    std::optional<std::optional<PrestartExit>> *closed) -> QCoro::Task<> {
        *closed = co_await openOnlinePrestartEntry(*navigator, std::move(context), asset,
                                                   std::move(options));
    }(m_navigator, context, m_asset, options, &closed);

    // No pass yet: the platform asks for Ben's PIN before it prepares.
    PinSignInPanel *panel = nullptr;
    ASSERT_TRUE(awaitCondition([&] { return (panel = visiblePanel(m_window.get())); }, 10s));
    type(panel, kBenPin);
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-submit")),
                      Qt::LeftButton);
    auto *screen = m_window->findChild<OnlinePrestartEntryScreen *>();
    ASSERT_TRUE(screen);
    // Prepared with the PIN: the choice of checklists, under the signed-in bar.
    const auto choices = [&] {
        // A tappable, visible card is taken as a sign that the checklists are offered; other cards
        // may be on the screen without meaning that.
        for (CVCard *card : m_window->findChildren<CVCard *>()) {
            if (card->isTappable() && card->isVisible())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(awaitCondition([&] { return !visiblePanel(m_window.get()) && choices(); }, 10s))
        << screen->error().value_or(QString()).toStdString();
    EXPECT_TRUE(m_window->findChild<KioskSignedInBar *>()->isVisible());
    // The platform's pass for Ben, in the session's memory only.
    EXPECT_TRUE(KioskSession::current().pinPassFor(kBen));

    // Ben locks the screen: the entry screen closes, handed over.
    KioskSession::current().lock();
    // lock() only starts the closing; the result arrives when the coroutine resumes, hence the
    // wait. The pass checked above must be gone with the lock as well.
    ASSERT_TRUE(awaitCondition([&] { return closed.has_value(); }, 5s));
    EXPECT_EQ(*closed, PrestartExit::handedOver);
    EXPECT_FALSE(KioskSession::current().pinPassFor(kBen));
}

TEST_F(KioskScreenTest, fiveWrongPinsStartTheCountdown)
{
    KioskSession::current().signIn(kBen);
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    const qint64 assetId = m_asset.id;
    // The outer lambda holds the API and the asset id and hands copies to a coroutine without
    // captures, so a running request doesn't depend on the SubmitPin object. The PIN travels
    // inside the identity, so a prepare doubles as the PIN check.
    const SubmitPin prepare = [api, assetId](QString pin) -> QCoro::Task<> {
        return [](std::shared_ptr<OnlinePrestartApi> api, qint64 assetId,
                  QString pin) -> QCoro::Task<> {
            QJsonObject identity = kioskPrestartIdentity(kBen);
            identity.insert(QStringLiteral("pin"), pin);
            co_await api->prepare(assetId, identity, false, std::nullopt);
        }(api, assetId, std::move(pin));
    };
    // Empty while the panel is asking. It becomes false when the panel is left without an accepted
    // PIN.
    std::optional<bool> accepted;
    auto asking = [](QWidget *over, SubmitPin submit, CachedAsset asset,
                     std::optional<bool> *accepted) -> QCoro::Task<> {
        *accepted = co_await askForPlatformPin(over, std::move(submit), asset, kBen,
                                               QStringLiteral("Enter your PIN"));
    }(m_navigator, prepare, m_asset, &accepted);
    PinSignInPanel *panel = nullptr;
    ASSERT_TRUE(awaitCondition([&] { return (panel = visiblePanel(m_window.get())); }, 10s));
    // Each attempt waits for its answer before the next digits are typed, so exactly five checks
    // reach the platform.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        type(panel, QStringLiteral("9999"));
        QTest::mouseClick(
            m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-submit")),
            Qt::LeftButton);
        ASSERT_TRUE(awaitCondition([&] { return !panel->busy() && panel->message(); }, 10s));
    }
    EXPECT_EQ(panel->message(), PinSignInPanel::kTooMany);
    ASSERT_TRUE(panel->coolUntil());
    // Sixty seconds, give or take two: time passes between the fifth answer and this line, so 59
    // left is still fine.
    EXPECT_NEAR(QDateTime::currentDateTimeUtc().secsTo(*panel->coolUntil()), 60, 2);
    EXPECT_FALSE(panel->padOpen());
    EXPECT_FALSE(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-key-1"))->isEnabled());
    shoot(m_window.get(), QStringLiteral("pin_cool_down"));
    // Keys do nothing meanwhile; the platform refuses even the right PIN.
    type(panel, kBenPin);
    // The pad took none of the six digits. The platform's count stays at the five attempts of the
    // loop, as nothing more was sent.
    EXPECT_EQ(panel->typed(), 0);
    EXPECT_EQ(pins().checks, 5);

    // Leaving the panel still works during the cool-down, and it ends the asking coroutine with
    // false.
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-back")),
                      Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return accepted.has_value(); }, 5s));
    EXPECT_FALSE(*accepted);
}

// Uses a session of its own on a hand-moved clock instead of KioskSession::current(), so that idle
// time can pass without waiting. The screen and the bar are both given this session.
TEST_F(KioskScreenTest, anIdleOperatorsStatusEndsForGood)
{
    auto clock = std::make_shared<HandClock>();
    KioskSession session(clock);
    session.signIn(kBen);
    OnlinePrestartController controller(m_api, m_asset.id, kioskPrestartIdentity(kBen));
    OnlinePrestartStatusScreen::Options options;
    options.kioskOperator = kBen;
    options.kioskSession = &session;
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(new OnlinePrestartStatusScreen(m_asset, &controller, options), 1);
    column->addWidget(new KioskSignedInBar(&session));
    m_navigator->push(new Route(QStringLiteral("/prestart/current"), page));
    QCoreApplication::processEvents();
    // Holds as well when no title is shown yet; it only rules out that the page starts as ended.
    EXPECT_NE(titleOf(m_window.get()), QStringLiteral("Session ended"));

    // One second past the limit. The hand clock never fires a timer, so checkIdle() has to be
    // called for the session to notice.
    clock->advance(KioskSession::kIdleLimit + 1s);
    session.checkIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(titleOf(m_window.get()), QStringLiteral("Session ended"));
    EXPECT_TRUE(controller.isSuspended());
    EXPECT_FALSE(m_window->findChild<KioskSignedInBar *>()->isVisible());
    shoot(m_window.get(), QStringLiteral("kiosk_session_ended"));

    // The same operator back does not bring the old status back.
    session.signIn(kBen);
    QCoreApplication::processEvents();
    EXPECT_EQ(titleOf(m_window.get()), QStringLiteral("Session ended"));
    controller.dispose();
}

// Follows one checklist through a lock by its button, Ana's return, a lock through the session,
// Ben's takeover and a move to another asset.
TEST_F(KioskScreenTest, theLockGateUnlocksForItsOperatorAndHandsOverToAnother)
{
    KioskSession::current().moveTo(m_asset.id);
    KioskSession::current().signIn(kAna);
    auto *answers = new QLineEdit(QStringLiteral("Tyres checked"));
    // The actions capture these locals by reference. TearDown locks and moves the shared session
    // after the test body has ended, which would call them too late, so the window is reset at the
    // end of the body.
    int handedOver = 0;
    int moved = 0;
    QList<bool> locks;
    KioskChecklistLock::Actions actions;
    actions.handOver = [&] { ++handedOver; };
    actions.leaveMovedMachine = [&] { ++moved; };
    actions.lockChanged = [&](bool locked) { locks.append(locked); };
    const std::shared_ptr<OnlinePrestartApi> api = m_api;
    const CachedAsset asset = m_asset;
    // PINs are identified by the platform, as on the other pages. The callback ignores the id it
    // is given and uses its own copy of the asset.
    auto check = std::make_shared<ServerPinCheck>(
        [](qint64 assetId) { return platformPinEntries(assetId); }, nullptr,
        [api, asset](qint64, QString pin) {
            return identifyPlatformPin(api, asset, std::move(pin), [] { return true; });
        });
    // Wraps the live answers widget. Locking hides that same widget and doesn't rebuild it, which
    // is why the text is still there after the unlock.
    auto *lock = new KioskChecklistLock(answers, m_asset, kAna, check, actions);
    m_navigator->push(new Route(QStringLiteral("/prestart/checklist"), lock));
    QCoreApplication::processEvents();
    EXPECT_FALSE(lock->locked());
    EXPECT_TRUE(answers->isVisible());

    // "Lock screen" below the checklist.
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("kiosk-lock-screen")),
                      Qt::LeftButton);
    PinSignInPanel *panel = nullptr;
    ASSERT_TRUE(awaitCondition([&] { return (panel = visiblePanel(m_window.get())); }, 5s));
    EXPECT_TRUE(lock->locked());
    EXPECT_FALSE(answers->isVisible());
    shoot(m_window.get(), QStringLiteral("kiosk_screen_locked"));

    // Ana back: the checklist as she left it.
    type(panel, QStringLiteral("2580"));
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-submit")),
                      Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return !lock->locked(); }, 10s));
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers->isVisible());
    EXPECT_EQ(answers->text(), QStringLiteral("Tyres checked"));
    EXPECT_EQ(handedOver, 0);

    // Ben instead: handed over.
    KioskSession::current().lock();
    ASSERT_TRUE(awaitCondition([&] { return (panel = visiblePanel(m_window.get())); }, 5s));
    type(panel, kBenPin);
    QTest::mouseClick(m_window->findChild<QAbstractButton *>(QStringLiteral("pin-sign-in-submit")),
                      Qt::LeftButton);
    ASSERT_TRUE(awaitCondition([&] { return handedOver == 1; }, 10s));
    EXPECT_EQ(KioskSession::current().signedInOperator(), kBen);
    // The button adds true, Ana's PIN false, and the session's lock true. Ben's takeover adds
    // another true, so the checklist is never reported as open to him.
    EXPECT_EQ(locks, (QList<bool> {true, false, true, true}));

    // The screen bound to another asset leaves the checklist.
    KioskSession::current().moveTo(m_asset.id + 1);
    EXPECT_EQ(moved, 1);
    // Gone before the counters its actions hold.
    m_window.reset();
}

// Checks a race: the PIN is right and the platform accepts it, but the operator has locked the
// screen before the answer comes.
TEST_F(KioskScreenTest, anAnswerAfterLockScreenKeepsNoPass)
{
    KioskSession::current().signIn(kBen);
    auto *bar = new KioskSignedInBar;
    m_navigator->push(new Route(QStringLiteral("/bar"), bar));
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("kiosk-signed-in-name"))->text(),
              QStringLiteral("Signed in: Ben Carter"));

    // Started but not awaited, so the request is still open when the lock button is clicked. The
    // callback always answers true, so it is the lock that turns the answer away.
    QCoro::Task<KioskOperator> identifying
        = identifyPlatformPin(m_api, m_asset, kBenPin, [] { return true; });
    QTest::mouseClick(bar->findChild<QAbstractButton *>(QStringLiteral("kiosk-lock-screen")),
                      Qt::LeftButton);
    EXPECT_FALSE(KioskSession::current().signedInOperator());
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    // awaitTask passes on the exception of the coroutine. Reaching the line after it means that
    // the late answer was accepted.
    try {
        awaitTask(std::move(identifying), 10s);
        ADD_FAILURE() << "a late answer was taken";
    } catch (const OnlinePrestartException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The sign-in was closed."));
    }
    // The platform did accept the PIN, so the refusal came from the kiosk's side. Signing Ben in
    // again shows that no pass was kept for him.
    EXPECT_EQ(pins().accepted, 1);
    KioskSession::current().signIn(kBen);
    EXPECT_FALSE(KioskSession::current().pinPassFor(kBen));
}

} // namespace
