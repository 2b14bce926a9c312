#include "platform/accessibility/desktop_accessibility_settings.h"
#include "platform/accessibility/portal_desktop_accessibility.h"
#include "tests/platform/settings_portal_stand_in.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kInterface = u"org.gnome.desktop.interface"_s;
const QString kA11y = u"org.gnome.desktop.a11y.interface"_s;
const QString kAppearance = u"org.freedesktop.appearance"_s;

// One setting and the two answers expected when nothing else is set. The QVariant lets a row carry
// a bool, an unsigned number, a text or, when invalid, no setting at all.
struct FoldCase
{
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // ASCII letters and digits.
    const char *name;
    QString nameSpace;
    QString key;
    QVariant value;
    bool reducedMotion;
    bool highContrast;
};

class DesktopAccessibilitySettingsTest : public ::testing::TestWithParam<FoldCase>
{
};

} // namespace

// Each row gets a fresh settings object, so no earlier value can hold a preference on. Both
// answers are compared, which also catches a motion setting that leaks into contrast or the
// reverse.
TEST_P(DesktopAccessibilitySettingsTest, foldsOneSettingIntoThePreferences)
{
    const FoldCase &fold = GetParam();
    DesktopAccessibilitySettings settings;
    settings.set({fold.nameSpace, fold.key}, fold.value);
    EXPECT_EQ(settings.reducedMotion(), fold.reducedMotion);
    EXPECT_EQ(settings.highContrast(), fold.highContrast);
}

// The type counts as well as the value: a bool false for enable-animations asks for reduced
// motion, the text "false" asks for nothing. For reduced-motion only 1 turns the answer on, while
// 0 and 2 leave it off. The same key under another namespace must be ignored, so namespace and key
// are matched as a pair.
INSTANTIATE_TEST_SUITE_P(
    Settings, DesktopAccessibilitySettingsTest,
    ::testing::Values(
        FoldCase {"animationsOff", kInterface, u"enable-animations"_s, false, true, false},
        FoldCase {"animationsOn", kInterface, u"enable-animations"_s, true, false, false},
        FoldCase {"animationsAsText", kInterface, u"enable-animations"_s, u"false"_s, false, false},
        FoldCase {"portalReducedMotion", kAppearance, u"reduced-motion"_s, 1u, true, false},
        FoldCase {"portalNoMotionPreference", kAppearance, u"reduced-motion"_s, 0u, false, false},
        FoldCase {"portalUnknownMotionValue", kAppearance, u"reduced-motion"_s, 2u, false, false},
        FoldCase {"gnomeHighContrast", kA11y, u"high-contrast"_s, true, false, true},
        FoldCase {"gnomeNormalContrast", kA11y, u"high-contrast"_s, false, false, false},
        FoldCase {"portalHigherContrast", kAppearance, u"contrast"_s, 1u, false, true},
        FoldCase {"portalNormalContrast", kAppearance, u"contrast"_s, 0u, false, false},
        FoldCase {"highContrastGtkTheme", kInterface, u"gtk-theme"_s, u"HighContrast"_s, false,
                  true},
        FoldCase {"invertedGtkTheme", kInterface, u"gtk-theme"_s, u"HighContrastInverse"_s, false,
                  true},
        FoldCase {"plainGtkTheme", kInterface, u"gtk-theme"_s, u"Adwaita-dark"_s, false, false},
        FoldCase {"highContrastIconTheme", kInterface, u"icon-theme"_s, u"HighContrast"_s, false,
                  true},
        FoldCase {"settingOfAnotherNamespace", u"org.gnome.desktop.wm.preferences"_s,
                  u"enable-animations"_s, false, false, false},
        FoldCase {"missingSetting", kInterface, u"enable-animations"_s, QVariant(), false, false}),
    [](const ::testing::TestParamInfo<FoldCase> &info) { return std::string(info.param.name); });

// The settings behind one preference combine like a logical or. Here two ask for high contrast;
// taking contrast back to 0 leaves the other one asking, and only removing that with an invalid
// QVariant turns the answer off.
TEST(DesktopAccessibilitySettings, aPreferenceStaysOnWhileAnySettingAsksForIt)
{
    DesktopAccessibilitySettings settings;
    settings.set({kA11y, u"high-contrast"_s}, true);
    settings.set({kAppearance, u"contrast"_s}, 1u);
    settings.set({kAppearance, u"contrast"_s}, 0u);
    EXPECT_TRUE(settings.highContrast());
    // The desktop drops the setting: it asks for nothing any more.
    settings.set({kA11y, u"high-contrast"_s}, QVariant());
    EXPECT_FALSE(settings.highContrast());
}

// The stand-in portal answers from this very thread: a service that waited
// for an answer on the UI thread would never get one.
class PortalDesktopAccessibilityTest : public ::testing::Test
{
protected:
    // Returns void because ASSERT_TRUE can only be used in a function that does.
    void startPortal(SettingsPortalStandIn::Options options)
    {
        portal.emplace(std::move(options));
        ASSERT_TRUE(portal->isRegistered());
    }

    // Optional so that each test picks the options and the moment the portal joins the bus. As a
    // fixture member it outlives the services that the test bodies create as locals.
    std::optional<SettingsPortalStandIn> portal;
};

TEST_F(PortalDesktopAccessibilityTest, readsTheDesktopAtStartAndFollowsItsChanges)
{
    startPortal({});
    portal->preset(kInterface, u"enable-animations"_s, false);
    portal->preset(kA11y, u"high-contrast"_s, true);
    portal->preset(kAppearance, u"color-scheme"_s, 1u);

    PortalDesktopAccessibility accessibility;
    // The spies are attached after construction yet miss nothing: the answer cannot be handled
    // before the event loop runs, which first happens in awaitCondition. The EXPECT_FALSE below
    // relies on the same thing.
    QSignalSpy motion(&accessibility, &DesktopAccessibility::reducedMotionChanged);
    QSignalSpy contrast(&accessibility, &DesktopAccessibility::highContrastChanged);
    EXPECT_FALSE(accessibility.reducedMotion());
    ASSERT_TRUE(awaitCondition(
        [&] { return accessibility.reducedMotion() && accessibility.highContrast(); }));
    // One signal for each answer that flipped from its default; the color-scheme preset causes
    // none.
    EXPECT_EQ(motion.size(), 1);
    EXPECT_EQ(contrast.size(), 1);

    portal->change(kInterface, u"enable-animations"_s, true);
    ASSERT_TRUE(awaitCondition([&] { return !accessibility.reducedMotion(); }));
    EXPECT_EQ(motion.takeLast(), QVariantList {false});

    // The order matters. Contrast 1 arrives before the a11y key goes off, so at every moment one
    // of the two still asks for high contrast. The reduced-motion change comes last as a marker:
    // signals from one sender arrive in order, so once it shows, the three before it have been
    // handled.
    portal->change(kAppearance, u"color-scheme"_s, 2u);
    portal->change(kAppearance, u"contrast"_s, 1u);
    portal->change(kA11y, u"high-contrast"_s, false);
    portal->change(kAppearance, u"reduced-motion"_s, 1u);
    ASSERT_TRUE(awaitCondition([&] { return accessibility.reducedMotion(); }));
    // The portal's own contrast key kept high contrast on throughout.
    EXPECT_TRUE(accessibility.highContrast());
    // Still the one signal from the start, so the handover between the two keys caused no flicker.
    EXPECT_EQ(contrast.size(), 1);
}

TEST_F(PortalDesktopAccessibilityTest, readsAnOlderPortalThatKnowsOnlyRead)
{
    // Without ReadOne the service has to fall back to the older call, and high contrast can only
    // come on below if that worked.
    startPortal({.hasReadOne = false});
    portal->preset(kAppearance, u"contrast"_s, 1u);
    portal->preset(kInterface, u"gtk-theme"_s, u"Adwaita"_s);

    PortalDesktopAccessibility accessibility;
    ASSERT_TRUE(awaitCondition([&] { return accessibility.highContrast(); }));
    EXPECT_FALSE(accessibility.reducedMotion());
}

TEST_F(PortalDesktopAccessibilityTest, theDefaultsHoldWhereNoPortalHasTheSettings)
{
    PortalDesktopAccessibility nobody(QDBusConnection::sessionBus(),
                                      u"org.corvessen.test.NoSuchPortal"_s);
    // The defaults are the same before and after reading, so there is no condition to wait for;
    // awaiting the task makes sure the attempt has ended, and without an exception.
    awaitTask(nobody.readSettings());
    EXPECT_FALSE(nobody.reducedMotion());
    EXPECT_FALSE(nobody.highContrast());

    // A portal whose desktop has none of them.
    startPortal({});
    PortalDesktopAccessibility bare;
    awaitTask(bare.readSettings());
    EXPECT_FALSE(bare.reducedMotion());
    EXPECT_FALSE(bare.highContrast());
}

TEST_F(PortalDesktopAccessibilityTest, aChangeWhileTheQuestionIsOutWinsOverItsAnswer)
{
    startPortal({.holdAnswers = true});
    portal->preset(kInterface, u"enable-animations"_s, true);

    PortalDesktopAccessibility accessibility;
    // The constructor has already asked once and this asks again, hence the two held questions.
    // The second task gives the test something to await after the release.
    auto again = accessibility.readSettings();
    ASSERT_TRUE(awaitCondition([&] { return portal->questionsHeld() == 2; }));
    // The held answers say animations are on, this change says off. If a late answer were applied
    // over it, reducedMotion() would fall back to false.
    portal->change(kInterface, u"enable-animations"_s, false);
    ASSERT_TRUE(awaitCondition([&] { return accessibility.reducedMotion(); }));

    // Both answers still say what the desktop had before the change.
    portal->release();
    awaitTask(std::move(again));
    EXPECT_TRUE(accessibility.reducedMotion());
}

TEST_F(PortalDesktopAccessibilityTest, onlyThePortalItselfIsHeard)
{
    startPortal({});
    PortalDesktopAccessibility accessibility;
    // Finishes the first read, so that whatever changes afterwards comes from a signal.
    awaitTask(accessibility.readSettings());

    // Another client of the bus sends the portal's signal as its own.
    QDBusConnection impostor
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"impostor"_s);
    QDBusMessage forged
        = QDBusMessage::createSignal(u"/org/freedesktop/portal/desktop"_s,
                                     u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s);
    // The signal's third argument is a D-Bus variant. A bare bool would change the signature, and
    // the signal could then be ignored for its shape instead of its sender.
    forged.setArguments(
        {kInterface, u"enable-animations"_s, QVariant::fromValue(QDBusVariant(false))});
    ASSERT_TRUE(impostor.send(forged));
    // Once the bus has answered the impostor, it has passed the forged signal
    // on; the real portal's announcement comes after it.
    ASSERT_TRUE(impostor.interface()->isServiceRegistered(u"org.freedesktop.DBus"_s).value());
    portal->change(kAppearance, u"contrast"_s, 1u);
    ASSERT_TRUE(awaitCondition([&] { return accessibility.highContrast(); }));
    EXPECT_FALSE(accessibility.reducedMotion());
    // Only removes the name from Qt's list; the connection closes once the last QDBusConnection
    // object for it is gone.
    QDBusConnection::disconnectFromBus(impostor.name());
}
