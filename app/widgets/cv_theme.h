#pragma once

#include "toolkit/widgets/notifier.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The app theme the user chose on the platform. Glass is a translucent look
// over the platform's wallpaper and only renders while a wallpaper file exists.
enum class CVTheme { light, dark, glass };

// "light", "dark", "glass": what the platform reports and the cache stores.
QString cvThemeName(CVTheme theme);
std::optional<CVTheme> cvThemeFromName(const QString &name);

// The platform's own preference, used where no choice is known.
bool platformBrightnessIsDark();

// The app-wide theme choice; none until the cached or reported choice arrives.
// Created on first use, lives as long as the process; UI thread only.
ValueNotifier<std::optional<CVTheme>> &platformTheme();
// The theme in force: the app-wide choice, else the platform's own
// preference. Theme hosts apply it, and a widget outside every host (a page
// being built before it is put in its host) reads it too.
CVTheme chosenTheme();

// The app-wide wallpaper file (a local path); none while there is no wallpaper.
ValueNotifier<std::optional<QString>> &platformWallpaper();

// What a subtree draws with. Attached to a host widget (CVThemeHost does
// this); every widget inside it finds the nearest one with CVThemeScope::of().
struct CVThemeScopeData
{
    CVTheme theme = CVTheme::light;
    // Glass rendering is in force below the scope.
    bool glass = false;
    // Frosted surfaces may blur what lies behind them; an enclosing surface
    // that already blurs turns this off, so blurs do not stack.
    bool blur = true;
    // An enclosing host already paints the wallpaper.
    bool wallpaperPainted = false;

    bool operator==(const CVThemeScopeData &) const = default;
};

class CVThemeScope : public QObject
{
    Q_OBJECT

public:
    explicit CVThemeScope(CVThemeScopeData data, QObject *parent = nullptr);

    // The nearest scope at or above `widget`; null when there is none.
    static CVThemeScope *of(const QWidget *widget);
    // Attaches a new scope with `data` to `host` (which owns it).
    static CVThemeScope *attach(QWidget *host, CVThemeScopeData data);

    const CVThemeScopeData &data() const { return m_data; }
    CVTheme theme() const { return m_data.theme; }
    bool glass() const { return m_data.glass; }
    bool blur() const { return m_data.blur; }
    bool wallpaperPainted() const { return m_data.wallpaperPainted; }

    // Emits changed() when any field differs from before.
    void setData(const CVThemeScopeData &data);

Q_SIGNALS:
    void changed();

private:
    CVThemeScopeData m_data;
};

// Keeps a widget's theme-dependent state (style sheets, cached pixmaps) in
// step with the nearest CVThemeScope: calls `rebuild` whenever the widget
// moves or shows under another scope or its scope's values change. Widgets that read
// the CV tokens in paintEvent() need none of this: their host repaints them.
class CVThemeDependency : public QObject
{
    Q_OBJECT

public:
    CVThemeDependency(QWidget *dependant, std::function<void()> rebuild);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QWidget *m_dependant;
    std::function<void()> m_rebuild;
    QPointer<CVThemeScope> m_scope;
    QMetaObject::Connection m_connection;
};

// Calls `rebuild` once from the event loop after the widget's palette changed
// (a switch between light and dark): rebuilding inside the change itself would
// delete children while Qt is still sending it to them, and a burst of changes
// costs one rebuild.
class CVPaletteRebuild : public QObject
{
    Q_OBJECT

public:
    CVPaletteRebuild(QWidget *widget, std::function<void()> rebuild);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_rebuild;
    bool m_queued = false;
};

// Every pointer press inside any theme host, reported without consuming it:
// operator activity for the kiosk's idle sign-out.
class CVPointerActivity : public QObject
{
    Q_OBJECT

public:
    static CVPointerActivity &instance();

Q_SIGNALS:
    void pressed();

private:
    CVPointerActivity() = default;
};
