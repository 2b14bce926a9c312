#pragma once

#include "platform/url_launcher/url_launcher.h"

// Hands http, https, mailto, tel and file URLs to the desktop's default
// applications. Other schemes, the application's own callback scheme among
// them, are never handed out.
class DesktopUrlLauncher : public UrlLauncher
{
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;

    bool canLaunch(const QUrl &url) const override;
    bool launch(const QUrl &url) override;
};
