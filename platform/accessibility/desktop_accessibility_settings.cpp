/*
 * Folds the desktop's settings into two yes-or-no preferences through one table of rules. A rule
 * ties a setting to the preference it speaks to and to a predicate that judges its value. set()
 * finds the rule, runs its predicate and keeps the answer in the bit at the rule's index; the two
 * getters then look for a set bit among the rules of their preference. No value is stored, only
 * whether it asks.
 */
#include "platform/accessibility/desktop_accessibility_settings.h"

#include <array>

namespace {

enum class Preference { reducedMotion, highContrast };

bool isFalse(const QVariant &value)
{
    // The type is checked first because toBool() also converts numbers and strings; an invalid
    // value fails the check and so asks for nothing.
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

// The portal's enumerations: 1 asks (higher contrast, reduced motion); 0 and
// values it may add later do not.
bool isOne(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
        return value.toLongLong() == 1;
    default:
        return false;
    }
}

// GNOME's own high-contrast themes ("HighContrast", "HighContrastInverse")
// and those of other desktops that follow its naming.
bool isHighContrastTheme(const QVariant &value)
{
    return value.typeId() == QMetaType::QString
        && value.toString().contains(QLatin1String("HighContrast"), Qt::CaseInsensitive);
}

struct Rule
{
    const char *nameSpace;
    const char *key;
    Preference preference;
    bool (*asks)(const QVariant &value);
};

constexpr const char *kGnomeInterface = "org.gnome.desktop.interface";
constexpr const char *kAppearance = "org.freedesktop.appearance";

// A rule's index here is also its bit in m_asking and its place in settings(). A new row needs
// kSettingCount raised with it, or the static_assert in set() stops the build.
constexpr std::array<Rule, 6> kRules {{
    {kGnomeInterface, "enable-animations", Preference::reducedMotion, isFalse},
    {kAppearance, "reduced-motion", Preference::reducedMotion, isOne},
    {"org.gnome.desktop.a11y.interface", "high-contrast", Preference::highContrast, isTrue},
    {kAppearance, "contrast", Preference::highContrast, isOne},
    {kGnomeInterface, "gtk-theme", Preference::highContrast, isHighContrastTheme},
    {kGnomeInterface, "icon-theme", Preference::highContrast, isHighContrastTheme},
}};

DesktopSetting settingOf(const Rule &rule)
{
    return {QString::fromLatin1(rule.nameSpace), QString::fromLatin1(rule.key)};
}

template<std::size_t N> bool anyAsks(const std::bitset<N> &asking, Preference preference)
{
    for (std::size_t index = 0; index < kRules.size(); ++index) {
        if (asking[index] && kRules[index].preference == preference)
            return true;
    }
    return false;
}

} // namespace

QList<DesktopSetting> DesktopAccessibilitySettings::settings()
{
    QList<DesktopSetting> settings;
    for (const Rule &rule : kRules)
        settings.append(settingOf(rule));
    return settings;
}

void DesktopAccessibilitySettings::set(const DesktopSetting &setting, const QVariant &value)
{
    static_assert(kRules.size() == kSettingCount);
    for (std::size_t index = 0; index < kRules.size(); ++index) {
        if (settingOf(kRules[index]) != setting)
            continue;
        // Assigned rather than or-ed, so a setting can withdraw its request: "HighContrast" as
        // gtk-theme sets bit 4 and "Adwaita" clears it again, yet highContrast() stays true while
        // bit 3 holds a contrast of 1.
        m_asking[index] = kRules[index].asks(value);
        return;
    }
}

bool DesktopAccessibilitySettings::reducedMotion() const
{
    return anyAsks(m_asking, Preference::reducedMotion);
}

bool DesktopAccessibilitySettings::highContrast() const
{
    return anyAsks(m_asking, Preference::highContrast);
}
