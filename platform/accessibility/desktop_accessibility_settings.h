#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <bitset>

// One setting of the desktop as the settings portal names it: a namespace
// ("org.gnome.desktop.interface") and a key in it ("enable-animations").
struct DesktopSetting
{
    QString nameSpace;
    QString key;

    bool operator==(const DesktopSetting &) const = default;
};

// The desktop settings that speak to reduced motion or high contrast, folded
// into those two preferences. Any one setting that asks for a preference
// turns it on; a setting the desktop lacks, or holds with a type it should
// not have, asks for nothing.
class DesktopAccessibilitySettings
{
public:
    // Every setting that bears on either preference.
    static QList<DesktopSetting> settings();

    // The desktop's value of `setting`; an invalid value (the desktop has no
    // such setting) forgets an earlier one. Settings not among settings()
    // are ignored.
    void set(const DesktopSetting &setting, const QVariant &value);

    bool reducedMotion() const;
    bool highContrast() const;

private:
    static constexpr std::size_t kSettingCount = 6;
    // Which of the settings, in the order of settings(), ask now.
    std::bitset<kSettingCount> m_asking;
};
