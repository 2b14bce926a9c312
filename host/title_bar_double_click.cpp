/*
 * Works out what a double click on a title bar should do from the KWin or GNOME setting and keeps
 * the answer for the whole process. readDesktopSettingOnce picks the source by session type; the
 * KWin file is read directly, while GNOME's value arrives later from a helper process. Until a
 * value is stored, and whenever reading fails, current answers with maximising.
 */
#include "host/title_bar_double_click.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <optional>

namespace {

std::optional<TitleBarDoubleClickAction> s_desktopAction;
bool s_readStarted = false;

bool isKdeSession()
{
    // The variable may hold a list of names separated by colons, so it is searched rather than
    // compared.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

void readKWinSetting()
{
    const QString path
        = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kwinrc"));
    if (path.isEmpty())
        return;
    const QSettings kwin(path, QSettings::IniFormat);
    const QVariant value = kwin.value(QStringLiteral("Windows/TitlebarDoubleClickCommand"));
    // A missing key leaves the action unset, so current keeps its default.
    if (value.isValid())
        s_desktopAction = TitleBarDoubleClick::fromKWinSetting(value.toString());
}

void readGnomeSetting()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty() || !QCoreApplication::instance())
        return;
    // Owned by the application, because the process outlives this function; it reports through the
    // event loop.
    auto *process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process,
                     [process](int exitCode, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && exitCode == 0) {
                             s_desktopAction = TitleBarDoubleClick::fromGnomeSetting(
                                 QString::fromUtf8(process->readAllStandardOutput()));
                         }
                         process->deleteLater();
                     });
    // A program that never starts emits no finished signal, so its process object is released
    // here. After a crash finished still comes and releases it.
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             process->deleteLater();
                     });
    process->start(gsettings,
                   {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.wm.preferences"),
                    QStringLiteral("action-double-click-titlebar")});
}

} // namespace

TitleBarDoubleClickAction TitleBarDoubleClick::fromGnomeSetting(const QString &value)
{
    // gsettings prints the value quoted and with a line break: "'minimize'" has 10 characters, and
    // the middle 8 are kept.
    QString setting = value.trimmed();
    if (setting.size() >= 2 && setting.startsWith(u'\'') && setting.endsWith(u'\''))
        setting = setting.mid(1, setting.size() - 2);
    if (setting == u"minimize")
        return TitleBarDoubleClickAction::Minimize;
    if (setting == u"none")
        return TitleBarDoubleClickAction::None;
    // Unknown, empty and unsupported values all end up here.
    return TitleBarDoubleClickAction::ToggleMaximize;
}

TitleBarDoubleClickAction TitleBarDoubleClick::fromKWinSetting(const QString &value)
{
    const QString setting = value.trimmed();
    if (setting == u"Minimize")
        return TitleBarDoubleClickAction::Minimize;
    if (setting == u"Nothing")
        return TitleBarDoubleClickAction::None;
    return TitleBarDoubleClickAction::ToggleMaximize;
}

TitleBarDoubleClickAction TitleBarDoubleClick::current()
{
    return s_desktopAction.value_or(TitleBarDoubleClickAction::ToggleMaximize);
}

void TitleBarDoubleClick::readDesktopSettingOnce()
{
    if (s_readStarted)
        return;
    // Set before the reading starts, so a second call cannot launch another helper while the first
    // still runs, and a failed read is not repeated.
    s_readStarted = true;
    if (isKdeSession())
        readKWinSetting();
    else
        readGnomeSetting();
}
