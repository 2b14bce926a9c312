#pragma once

#include "app/live_map/map_tab.h"

#include <QString>
#include <QUrl>

#include <optional>

// Which platform links a native screen takes over. `origin` is the platform
// origin read as a URL; a link qualifies only on that very origin (same
// "https" or "http" scheme, host and effective port, no user information on
// either side).

// "/map/?asset_id=N[&client_id=N]": the map focused on one asset. Ids are
// taken in canonical form (0042 becomes 42); any other key, a repeated key,
// an empty part or a fragment disqualifies the link.
std::optional<NativeMapTabRequest> nativeAssetMapRequestFromWebUrl(const QUrl &url,
                                                                   const QUrl &origin);

// "/map/?site=N&client_id=N": the map scoped to a site, starting from the
// client's default view.
std::optional<NativeMapTabRequest> nativeSiteMapRequestFromWebUrl(const QUrl &url,
                                                                  const QUrl &origin);

// "/map" or "/map/" with neither query nor fragment: the whole fleet.
bool isPlainNativeMapUrl(const QUrl &url, const QUrl &origin);

// The asset rule, then the site rule, then the plain map page; the plain page
// counts only once the page has shown content of its own, so that a map link
// followed while the page is still blank loads the web map.
std::optional<NativeMapTabRequest> nativeMapRequestFromWebUrl(const QUrl &url, const QUrl &origin,
                                                              bool pageCommitted);
