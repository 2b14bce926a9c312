#pragma once

#include "app/widgets/cv_theme.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The platform's wallpaper and the user's theme choice, kept on the device
// (folder "prestart_theme" of the application-support directory, never the
// user's documents) so that the next start shows them before any page has
// loaded. The calls use nothing of the object once made, so it may go before
// they finish.
class WallpaperCache
{
public:
    // Downloads go through `network`, or a client of the cache's own.
    explicit WallpaperCache(std::shared_ptr<QNetworkAccessManager> network = {});

    // The cached wallpaper file, when there is one.
    QCoro::Task<std::optional<QString>> cached() const;
    // The stored theme choice: "dark" and "glass" as named, any other text
    // light; none when nothing is stored or it cannot be read.
    QCoro::Task<std::optional<CVTheme>> cachedTheme() const;

    // The cached wallpaper for `url`, downloading it when the cached one came
    // from elsewhere; the existing file (or none) when that fails. Only a 200
    // answer that is an image of at most 16 MB is kept; redirects are not
    // followed.
    QCoro::Task<std::optional<QString>> ensure(QUrl url) const;
    // Stores the theme choice; failures are ignored.
    QCoro::Task<> rememberTheme(CVTheme theme) const;

private:
    std::shared_ptr<QNetworkAccessManager> m_network;
};
