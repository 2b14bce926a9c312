// The PIN keypad on a scripted check: how many digits it takes, its
// stages, and what each outcome of a check shows.
#include "app/desktop/macos_hit_region.h"
#include "app/desktop/macos_window_chrome.h"
#include "app/kiosk/ui/pin_sign_in_header.h"
#include "app/kiosk/ui/pin_sign_in_panel.h"
#include "app/widgets/cv_theme_host.h"
#include "tests/app/kiosk_ui/kiosk_ui_test_support.h"
#include "tests/app/support/theme_switch_checks.h"
#include "tests/support/async.h"
#include "tests/support/screenshots.h"
#include "toolkit/engine/engine_view.h"
#include "toolkit/engine/method_channel.h"
#include "toolkit/engine/ui_engine.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using namespace kiosk_test;
using namespace std::chrono_literals;

namespace {

// One row of the length table. `entry` is the PIN length of an operator already known, `operators`
// the lengths of those listed. `exact` is empty where length alone cannot tell that a PIN is
// complete.
struct LengthCase
{
    const char *name;
    std::optional<int> entry;
    QList<int> operators;
    std::optional<int> exact;
    int maximum;
};

class PadLengths : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(PadLengths, followTheOperatorsPins)
{
    const LengthCase &c = GetParam();
    QList<PinEntry> operators;
    for (const int length : c.operators)
        operators.append(entry(operators.size() + 1, QStringLiteral("Op"), length));
    // An empty `entry` means no known operator, while 0 means a known one whose PIN length is 0;
    // the last row covers the second.
    const std::optional<PinEntry> known
        = c.entry ? std::optional(entry(9, QStringLiteral("Known"), *c.entry)) : std::nullopt;
    const PinPadLengths lengths = PinPadLengths::of(known, operators);
    EXPECT_EQ(lengths.exact, c.exact);
    EXPECT_EQ(lengths.maximum, c.maximum);
}

// Lengths of 4 and 6 leave no exact length and a maximum of 6. In 0 and 6 the 0 is dropped, so 6
// alone remains and becomes exact. A known operator's 6 wins over a listed 4. With no usable
// length the pad falls back to 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, PadLengths,
    ::testing::Values(LengthCase {"allFour", {}, {4, 4}, 4, 4},
                      LengthCase {"fourAndSix", {}, {4, 6}, std::nullopt, 6},
                      LengthCase {"upToTwelve", {}, {4, 6, 12}, std::nullopt, 12},
                      LengthCase {"nobodyListed", {}, {}, std::nullopt, 12},
                      LengthCase {"lengthsBelowOneIgnored", {}, {0, 6}, 6, 6},
                      LengthCase {"knownOperator", 6, {4}, 6, 6},
                      LengthCase {"knownOperatorOfNoLength", 0, {}, std::nullopt, 12}),
    [](const auto &info) { return std::string(info.param.name); });

// Runs a real panel over a scripted check. A test fills in `m_pins` before it calls open(),
// because the operators and the lockout found while the panel loads decide its stage.
class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pins = std::make_shared<ScriptedPins>();
        m_asset.id = 7;
        m_asset.reference = QStringLiteral("EX-07");
        m_asset.name = QStringLiteral("Excavator 7");
    }

    // Shows a new panel and waits until it has left its loading stage. Assigning `m_host` destroys
    // the host of an earlier call, so finish with one panel before opening the next.
    PinSignInPanel *open(std::optional<PinEntry> known = std::nullopt)
    {
        auto *panel
            = new PinSignInPanel(m_asset, m_pins, std::move(known),
                                 [this](const KioskOperator &person) { m_signedIn = person; });
        m_host = std::make_unique<CVThemeHost>(panel);
        m_host->resize(480, 760);
        m_host->show();
        // An EXPECT, because an ASSERT does not compile in a function that returns a value. After
        // a timeout the test goes on, marked as failed.
        EXPECT_TRUE(awaitCondition(
            [panel] { return panel->stage() != PinSignInPanel::Stage::loading; }, 5s));
        return panel;
    }

    QAbstractButton *button(const QString &name) const
    {
        return m_host->findChild<QAbstractButton *>(name);
    }

    QString message() const
    {
        auto *label = m_host->findChild<QLabel *>(QStringLiteral("pin-message"));
        return label ? label->text() : QString();
    }

    std::shared_ptr<ScriptedPins> m_pins;
    CachedAsset m_asset;
    std::unique_ptr<CVThemeHost> m_host;
    std::optional<KioskOperator> m_signedIn;
};

TEST_F(PanelTest, anExactLengthSubmitsByItself)
{
    m_pins->operators = {entry(1, QStringLiteral("Ana"), 4), entry(2, QStringLiteral("Bo"), 4)};
    m_pins->answer = PinAccepted {{1, QStringLiteral("Ana")}};
    PinSignInPanel *panel = open();
    // Both PINs have 4 digits, so the length is exact: no submit button, and dots numbered 0 to 3.
    EXPECT_FALSE(button(QStringLiteral("pin-sign-in-submit")));
    EXPECT_TRUE(m_host->findChild<QWidget *>(QStringLiteral("pin-dot-3")));
    EXPECT_FALSE(m_host->findChild<QWidget *>(QStringLiteral("pin-dot-4")));
    type(panel, QStringLiteral("258"));
    EXPECT_TRUE(m_pins->pins.isEmpty());
    type(panel, QStringLiteral("0"));
    ASSERT_TRUE(awaitCondition([&] { return m_signedIn.has_value(); }, 5s));
    EXPECT_EQ(m_pins->pins, QStringList {QStringLiteral("2580")});
    EXPECT_EQ(m_signedIn->websiteUserId, 1);
    EXPECT_EQ(panel->typed(), 0);
}

TEST_F(PanelTest, mixedLengthsWaitForSignInAndStopAtTheLongest)
{
    m_pins->operators = {entry(1, QStringLiteral("Ana"), 4), entry(2, QStringLiteral("Bo"), 6)};
    PinSignInPanel *panel = open();
    EXPECT_EQ(m_host->findChild<QLabel *>(QStringLiteral("pin-instruction"))->text(),
              QStringLiteral("Enter your PIN, then tap Sign in."));
    QAbstractButton *signIn = button(QStringLiteral("pin-sign-in-submit"));
    ASSERT_TRUE(signIn);
    EXPECT_FALSE(signIn->isEnabled());
    // Seven digits against a maximum of 6: the last is ignored and 135790 stays. Delete leaves
    // 13579, which Sign in sends although no listed operator has a five-digit PIN.
    type(panel, QStringLiteral("1357902"));
    EXPECT_EQ(panel->typed(), 6);
    EXPECT_TRUE(signIn->isEnabled());
    QTest::mouseClick(button(QStringLiteral("pin-key-delete")), Qt::LeftButton);
    EXPECT_EQ(panel->typed(), 5);
    QTest::mouseClick(signIn, Qt::LeftButton);
    // Not busy is also true before a check begins, so the wait needs a recorded PIN as well.
    ASSERT_TRUE(awaitCondition([&] { return !panel->busy() && !m_pins->pins.isEmpty(); }, 5s));
    EXPECT_EQ(m_pins->pins, QStringList {QStringLiteral("13579")});
    EXPECT_EQ(message(), QStringLiteral("That PIN was not recognised."));
    EXPECT_TRUE(panel->padOpen());
}

TEST_F(PanelTest, stagesForNobodyAndAStoppedScreen)
{
    PinSignInPanel *nobody = open();
    EXPECT_EQ(nobody->stage(), PinSignInPanel::Stage::nobody);
    shoot(m_host.get(), QStringLiteral("pin_nobody"));

    // The list stays empty, but the check can now identify people outside it, so the pad opens at
    // the fallback maximum of 12.
    m_pins->unlisted = true;
    PinSignInPanel *unlisted = open();
    EXPECT_EQ(unlisted->stage(), PinSignInPanel::Stage::pin);
    EXPECT_EQ(unlisted->lengths().maximum, 12);

    // `unlisted` is still true here: a stopped screen takes precedence over a pad that could
    // otherwise open.
    m_pins->lock = PinStopped {};
    PinSignInPanel *stopped = open();
    EXPECT_EQ(stopped->stage(), PinSignInPanel::Stage::stopped);
    shoot(m_host.get(), QStringLiteral("pin_stopped"));
}

// A check's answer and what the panel shows after it. `knownOperator` chooses the route: true has
// the PIN verified against one operator's entry, false has the PIN identify the operator.
struct OutcomeCase
{
    const char *name;
    PinOutcome outcome;
    bool knownOperator;
    QString message;
    bool padOpen;
};

// Takes WithParamInterface rather than TestWithParam, which would bring in a second
// ::testing::Test base beside the one from PanelTest.
class PanelOutcomes : public PanelTest, public ::testing::WithParamInterface<OutcomeCase>
{
};

TEST_P(PanelOutcomes, showWhatTheCheckFound)
{
    const OutcomeCase &c = GetParam();
    m_pins->operators = {entry(1, QStringLiteral("Ana"), 4)};
    m_pins->answer = c.outcome;
    PinSignInPanel *panel
        = open(c.knownOperator ? std::optional(entry(1, QStringLiteral("Ana"), 4)) : std::nullopt);
    type(panel, QStringLiteral("1111"));
    ASSERT_TRUE(awaitCondition([&] { return !panel->busy() && !m_pins->pins.isEmpty(); }, 5s));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pins->verified.value(0), c.knownOperator);
    EXPECT_EQ(panel->message().value_or(QString()), c.message);
    EXPECT_EQ(panel->padOpen(), c.padOpen);
    // Whatever the outcome, the digits are cleared so that the next attempt starts from none.
    EXPECT_EQ(panel->typed(), 0);
}

// A locked PIN shows one message in both routes but closes the pad only for the known operator;
// while identifying, another person can still enter theirs. A cool-down closes the pad too.
// PinCheckUnavailable shows its own text if it has one, else the panel's general message, and
// leaves the pad open.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelOutcomes,
    ::testing::Values(
        OutcomeCase {"wrong", PinNotRecognised {}, false,
                     QStringLiteral("That PIN was not recognised."), true},
        OutcomeCase {"lockedWhileIdentifying", PinLocked {}, false,
                     QStringLiteral("This PIN is locked. Ask your supervisor."), true},
        OutcomeCase {"lockedForTheKnownOperator", PinLocked {}, true,
                     QStringLiteral("This PIN is locked. Ask your supervisor."), false},
        OutcomeCase {"coolingDown",
                     PinTooManyRecently {QDateTime::currentDateTimeUtc().addSecs(60)}, false,
                     PinSignInPanel::kTooMany, false},
        OutcomeCase {"unavailable", PinCheckUnavailable {}, false, PinSignInPanel::kCouldNotCheck,
                     true},
        OutcomeCase {"unavailableSaysWhy",
                     PinCheckUnavailable {QStringLiteral("This PIN cannot identify one operator. "
                                                         "Ask your supervisor.")},
                     false,
                     QStringLiteral("This PIN cannot identify one operator. Ask your supervisor."),
                     true},
        OutcomeCase {"listChanged", PinEntryGone {}, false,
                     QStringLiteral("The list of people who can sign in here has changed. Enter "
                                    "your PIN again."),
                     true}),
    [](const auto &info) { return std::string(info.param.name); });

// Three of six digits are typed, so no check starts and they must still be there once the theme
// has changed under the panel.
TEST_F(PanelTest, aLiveSwitchToDarkKeepsTheTypedDigits)
{
    // Sets the starting theme explicitly, so that going dark is a real change whatever theme was
    // in force before.
    platformTheme().setValue(CVTheme::light);
    m_pins->operators = {entry(1, QStringLiteral("Ana"), 6)};
    PinSignInPanel *panel = open();
    type(panel, QStringLiteral("135"));
    QCoreApplication::processEvents();
    saveScreenshot(m_host.get(), QStringLiteral("pin_pad_before_switch_light"));
    theme_switch::expectTextsFollowADarkSwitch(
        m_host.get(), QStringLiteral("Enter your 6-digit PIN to start a pre-start."));
    saveScreenshot(m_host.get(), QStringLiteral("pin_pad_after_switch_dark"));
    EXPECT_EQ(panel->typed(), 3);
    // The platform theme is shared beyond this test, so it goes back to light for those that run
    // after it.
    platformTheme().setValue(CVTheme::light);
}

// Puts the header in a window chrome whose host side is answered here. The title and subtitle must
// lie in one hit region, and the back button outside it.
TEST(PinHeaderTest, itsTitleAndSubtitleDragTheWindowFromTheTitleBand)
{
    UiEngine engine;
    MethodChannel host(QStringLiteral("corvessen/window_chrome"), MethodChannel::Side::Host,
                       &engine);
    // Installed before the chrome is built, so that a metrics request finds an answer. This
    // coroutine captures nothing, since captures would live in the lambda object and not in the
    // coroutine frame; `call` is taken by value and kept in the frame.
    host.setMethodCallHandler([](MethodCall call) -> QCoro::Task<QVariant> {
        if (call.method != u"getMetrics")
            co_return QVariant();
        co_return QVariantMap {{QStringLiteral("height"), 52.0},
                               {QStringLiteral("leadingInset"), 80.0},
                               {QStringLiteral("trailingInset"), 0.0},
                               {QStringLiteral("fullScreen"), false}};
    });
    CachedAsset asset;
    asset.reference = QStringLiteral("EX-07");
    asset.name = QStringLiteral("Excavator 7");
    auto *header = new PinSignInHeader(asset, QStringLiteral("Sign in"), {});
    auto *chrome = new MacosWindowChrome(header, nullptr, &engine);
    // Declared after the engine, so it is destroyed before the engine that created it.
    const std::unique_ptr<EngineView> view(engine.createView());
    view->resize(480, 300);
    view->setContent(chrome);
    view->show();

    QLabel *title = nullptr;
    for (QLabel *label : header->findChildren<QLabel *>()) {
        if (label->text() == u"Sign in")
            title = label;
    }
    ASSERT_TRUE(title);
    MacosHitRegion *region = nullptr;
    for (QWidget *above = title->parentWidget(); above && !region; above = above->parentWidget())
        region = qobject_cast<MacosHitRegion *>(above);
    ASSERT_TRUE(region) << "the title lies in a hit region";
    EXPECT_FALSE(region->isInteractive());
    bool subtitleInside = false;
    for (QLabel *label : header->findChildren<QLabel *>()) {
        if (label->text() == u"EX-07 · Excavator 7")
            subtitleInside = region->isAncestorOf(label);
    }
    EXPECT_TRUE(subtitleInside) << "the subtitle drags too";
    EXPECT_TRUE(awaitCondition([&] { return region->chrome() == chrome; }))
        << "registered with the window's chrome";
    EXPECT_FALSE(
        region->isAncestorOf(header->findChild<QWidget *>(QStringLiteral("pin-sign-in-back"))))
        << "the back button stays a button";
}

TEST_F(PanelTest, aStoppedScreenAndTheEndOfACoolDown)
{
    m_pins->operators = {entry(1, QStringLiteral("Ana"), 4)};
    m_pins->answer = PinScreenStopped {};
    PinSignInPanel *panel = open();
    type(panel, QStringLiteral("1111"));
    ASSERT_TRUE(
        awaitCondition([&] { return panel->stage() == PinSignInPanel::Stage::stopped; }, 5s));

    // A cool-down already over when it is shown ends at once and takes its
    // message with it.
    m_pins->lock = PinCoolingDown {m_pins->clock.addSecs(-1)};
    // The lock set above ends a second before the scripted clock, which stands still unless a test
    // changes it, so the end is past without any waiting.
    PinSignInPanel *cooled = open();
    EXPECT_TRUE(awaitCondition([&] { return cooled->padOpen() && !cooled->message(); }, 5s));
}

} // namespace
