#include "app/workspace/mobile_menu_request.h"

#include "app/workspace/webview_tab.h"

#include <QTimer>

MobileMenuRequest::MobileMenuRequest(WebSessionProfile profile)
    : profile(std::move(profile))
{ }

MobileMenuRequest::~MobileMenuRequest() = default;

void MobileMenuRequest::cancelTimeout()
{
    // It may be the timer whose signal runs now.
    if (timeout) {
        timeout->stop();
        timeout.release()->deleteLater();
    }
}

void MobileMenuRequest::finish(std::optional<QString> error)
{
    cancelTimeout();
    if (probeTab) {
        // A read of the probe still running must not land.
        probeTab->alive = false;
        ++probeTab->generation;
        probeTab->catalogReading = false;
        if (probeTab->content)
            probeTab->content->deleteLater();
        probeTab.reset();
    }
    loading = false;
    freshDocument = false;
    this->error = std::move(error);
}
