#pragma once

#include "platform/url_launcher/url_launcher.h"

// Hands http, https, mailto and tel URLs to the desktop's default
// applications. Other schemes are never handed out: not the application's own
// callback scheme, and not file URLs, which would open whatever a page named
// (local files are opened on their own, explicit paths).
class DesktopUrlLauncher : public UrlLauncher
{
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;

    bool canLaunch(const QUrl &url) const override;
    bool launch(const QUrl &url) override;
};
