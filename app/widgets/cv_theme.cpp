/*
 * Holds the app-wide theme and wallpaper choices in two process-long notifiers and carries the
 * resulting look down the widget tree. A host hangs a CVThemeScope on itself; CVThemeDependency
 * looks that scope up from a widget, listens to its changed() signal and looks again when the
 * widget is reparented or shown. CVPaletteRebuild works without scopes, reacting to palette change
 * events alone. Both helpers are children of the widget they watch, so they go when it goes.
 */
#include "app/widgets/cv_theme.h"

#include "toolkit/widgets/scope.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

QString cvThemeName(CVTheme theme)
{
    switch (theme) {
    case CVTheme::light:
        return QStringLiteral("light");
    case CVTheme::dark:
        return QStringLiteral("dark");
    case CVTheme::glass:
        return QStringLiteral("glass");
    }
    return {};
}

std::optional<CVTheme> cvThemeFromName(const QString &name)
{
    // Searching through cvThemeName() keeps the spelling in one place. The match is exact, so
    // "Dark" or an empty name gives nullopt rather than a default.
    for (CVTheme theme : {CVTheme::light, CVTheme::dark, CVTheme::glass}) {
        if (cvThemeName(theme) == name)
            return theme;
    }
    return std::nullopt;
}

bool platformBrightnessIsDark()
{
    // Qt 6.4 has no colour-scheme hint; a desktop in dark mode gives the
    // application a dark window colour.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

ValueNotifier<std::optional<CVTheme>> &platformTheme()
{
    static auto *notifier = new ValueNotifier<std::optional<CVTheme>>();
    return *notifier;
}

CVTheme chosenTheme()
{
    return platformTheme().value().value_or(platformBrightnessIsDark() ? CVTheme::dark
                                                                       : CVTheme::light);
}

ValueNotifier<std::optional<QString>> &platformWallpaper()
{
    static auto *notifier = new ValueNotifier<std::optional<QString>>();
    return *notifier;
}

CVThemeScope::CVThemeScope(CVThemeScopeData data, QObject *parent)
    : QObject(parent)
    , m_data(data)
{ }

CVThemeScope *CVThemeScope::of(const QWidget *widget)
{
    return findScope<CVThemeScope>(widget);
}

CVThemeScope *CVThemeScope::attach(QWidget *host, CVThemeScopeData data)
{
    auto *scope = new CVThemeScope(data);
    attachScope(host, scope);
    return scope;
}

void CVThemeScope::setData(const CVThemeScopeData &data)
{
    // Equal data stays silent, so dependants do not rebuild for nothing. Swapping one wallpaper
    // file for another under glass leaves these fields equal, and hosts repaint their widgets for
    // that themselves.
    if (m_data == data)
        return;
    m_data = data;
    Q_EMIT changed();
}

CVThemeDependency::CVThemeDependency(QWidget *dependant, std::function<void()> rebuild)
    : QObject(dependant)
    , m_dependant(dependant)
    , m_rebuild(std::move(rebuild))
{
    dependant->installEventFilter(this);
    follow();
}

bool CVThemeDependency::eventFilter(QObject *watched, QEvent *event)
{
    // A widget made before its ancestors are placed sees no event of its own
    // when they move under a scope; it finds its scope at the latest when it
    // shows.
    const bool moved = event->type() == QEvent::ParentChange || event->type() == QEvent::Show;
    if (watched == m_dependant && moved) {
        CVThemeScope *before = m_scope;
        follow();
        if (m_scope != before)
            m_rebuild();
    }
    return QObject::eventFilter(watched, event);
}

void CVThemeDependency::follow()
{
    CVThemeScope *scope = CVThemeScope::of(m_dependant);
    // The same scope with a live connection needs nothing; connecting again on each show would run
    // the rebuild several times per change.
    if (scope == m_scope && m_connection)
        return;
    disconnect(m_connection);
    m_scope = scope;
    if (scope)
        m_connection = connect(scope, &CVThemeScope::changed, this, [this] { m_rebuild(); });
}

CVPaletteRebuild::CVPaletteRebuild(QWidget *widget, std::function<void()> rebuild)
    : QObject(widget)
    , m_rebuild(std::move(rebuild))
{
    widget->installEventFilter(this);
}

bool CVPaletteRebuild::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::PaletteChange && !m_queued) {
        m_queued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the rebuild, so that a palette change the rebuild itself causes
                // queues another run instead of being dropped.
                m_queued = false;
                m_rebuild();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

CVPointerActivity &CVPointerActivity::instance()
{
    static auto *activity = new CVPointerActivity;
    return *activity;
}
