#pragma once

#include "app/webview/web_session_profile.h"

#include <QString>

#include <memory>
#include <optional>

class QTimer;
struct WebviewTab;

// The catalogue loading of the open compact menu: one per open menu, for
// the profile whose catalogue the menu shows.
struct MobileMenuRequest
{
    explicit MobileMenuRequest(WebSessionProfile profile);
    ~MobileMenuRequest();
    MobileMenuRequest(const MobileMenuRequest &) = delete;
    MobileMenuRequest &operator=(const MobileMenuRequest &) = delete;

    WebSessionProfile profile;
    // A hidden tab made only to read the catalogue when no open tab of the
    // profile can be read; never listed among the workspace's tabs.
    std::shared_ptr<WebviewTab> probeTab;
    // Runs while a load does; when it fires first the load fails.
    std::unique_ptr<QTimer> timeout;
    bool loading = false;
    // The menu insists on a newly loaded document (a retry or a refresh):
    // only the probe may be read.
    bool freshDocument = false;
    std::optional<QString> error;

    void cancelTimeout();
    // Ends the load: no timer, no probe, not loading, `error` kept.
    void finish(std::optional<QString> error = std::nullopt);
};
