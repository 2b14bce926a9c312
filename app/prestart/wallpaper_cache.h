#pragma once

#include "app/widgets/cv_theme.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The platform's wallpaper and the user's theme choice, kept on the device
// (folder "prestart_theme" of the documents directory) so that the next start
// shows them before any page has loaded. The calls use nothing of the object
// once made, so it may go before they finish.
class WallpaperCache
{
public:
    // The cached wallpaper file, when there is one.
    QCoro::Task<std::optional<QString>> cached() const;
    // The stored theme choice: "dark" and "glass" as named, any other text
    // light; none when nothing is stored or it cannot be read.
    QCoro::Task<std::optional<CVTheme>> cachedTheme() const;
};
