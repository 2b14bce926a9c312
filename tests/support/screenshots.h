#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

// Whether the run saves screenshots (CORVESSEN_SHOTS_DIR is set).
inline bool screenshotsWanted()
{
    return !qEnvironmentVariableIsEmpty("CORVESSEN_SHOTS_DIR");
}

// Saves a picture of `widget` as NAME.png into the folder named by
// CORVESSEN_SHOTS_DIR, for a person to look at; does nothing without it.
inline void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("CORVESSEN_SHOTS_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
