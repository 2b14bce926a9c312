#pragma once

#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/live_map_exception.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveMapApi;
class NativeHistorySession;

// Whether one page of an asset's inspector may work now: its tab is the
// current one of a shown inspector on an active screen (not muted), and the
// application is in the foreground. The inspector owns one per page and keeps
// it current; a page that polls or downloads stops when it goes inactive and
// loads afresh when it comes back.
class AssetInspectorPageState : public QObject
{
    Q_OBJECT

public:
    explicit AssetInspectorPageState(QObject *parent = nullptr);

    bool active() const { return !m_muted && m_foreground; }
    bool muted() const { return m_muted; }
    void setMuted(bool muted);

Q_SIGNALS:
    void activeChanged(bool active);

private:
    void update(bool muted, bool foreground);

    bool m_muted = true;
    bool m_foreground = true;
};

// What the host hands each page it builds: the account's platform client,
// the asset, the website user the pages' replies must echo, where errors go
// (the live map restarts sign-in on an expired session), and, for asset
// control, the session its pages are pinned to.
struct AssetInspectorPageContext
{
    QPointer<LiveMapApi> api;
    LiveMapAsset asset;
    std::optional<QString> expectedWebsiteUserId;
    std::function<void(const LiveMapException &)> onError;
    std::shared_ptr<NativeHistorySession> pinnedSession;
    // Owned by the inspector; lives as long as the page.
    AssetInspectorPageState *state = nullptr;
};
