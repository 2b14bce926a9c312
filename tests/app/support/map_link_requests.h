#pragma once

#include "app/live_map/map_tab.h"
#include "app/workspace/native_tab_registry.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The link hook a workspace whose registry holds the map hands its pages:
// platform map links of `origin` become map tab requests.
inline std::function<std::optional<NativeTabRequest>(const QUrl &url, bool committed)>
mapLinkRequests(QUrl origin)
{
    auto registry = std::make_shared<NativeTabRegistry>();
    registerMapTabs(*registry,
                    {.requested = [](QWidget *, const NativeMapTabRequest &) { return nullptr; }});
    return [registry, origin = std::move(origin)](const QUrl &url, bool committed) {
        return registry->requestFromLink(url, origin, committed);
    };
}
