#include "platform/url_launcher/desktop_url_launcher.h"

#include <QDesktopServices>

bool DesktopUrlLauncher::canLaunch(const QUrl &url) const
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"tel";
}

bool DesktopUrlLauncher::launch(const QUrl &url)
{
    return canLaunch(url) && QDesktopServices::openUrl(url);
}
