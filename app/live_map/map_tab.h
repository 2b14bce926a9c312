#pragma once

#include "app/map_preferences/map_view_preferences.h"
#include "app/workspace/native_tab_kind.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class NativeTabRegistry;
class WebviewShellState;
template<class Request> class NativeTabsScope;

// The live map as a native tab: all fields empty means the whole fleet.
// Requests compare by the text of their JSON forms.
struct NativeMapTabRequest
{
    static constexpr const char *kind = "map";

    std::optional<QString> assetId;
    // Shown as a set; never together with assetId or siteId.
    std::optional<QStringList> assetIds;
    std::optional<QString> clientId;
    // Requires clientId, excludes assetId.
    std::optional<QString> siteId;
    std::optional<QString> assetLabel;
    std::optional<MapViewPreferences> view;

    QString title() const { return QStringLiteral("Live Map"); }

    QJsonObject toJson() const;
    // Duplicate asset ids are dropped, keeping the first occurrence. Throws
    // WorkspaceFormatException.
    static NativeMapTabRequest fromJson(const QJsonObject &json);
};

// Inside a map tab: updateRequest keeps the tab's request.
using NativeMapTabsScope = NativeTabsScope<NativeMapTabRequest>;

// The plain live map: a map tab without a request.
NativeTabRequest plainNativeMapTab();
// The tab a platform map link opens: the plain map for an empty request.
NativeTabRequest nativeMapTab(const NativeMapTabRequest &request);

// Builds the plain live map as a child of `parent`.
using LiveMapBuilder = std::function<QWidget *(QWidget *parent)>;

// The map's screens: the plain live map, and the map for a request. Either
// makes the map available; only the second takes over platform map links.
struct NativeMapTabBuilders
{
    LiveMapBuilder liveMap;
    NativeScreenBuilder<NativeMapTabRequest> requested;
};

void registerMapTabs(NativeTabRegistry &registry, NativeMapTabBuilders builders = {});

// Selects the first open map tab with the same JSON form (without a request:
// one that shows the whole fleet), else opens one. Nothing happens while the
// map is unavailable.
void openNativeMapTab(WebviewShellState &state,
                      const std::optional<NativeMapTabRequest> &request = std::nullopt);
