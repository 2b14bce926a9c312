#pragma once

#include "app/asset_inspector/recent_movement_menu.h"
#include "app/platform_data/live_map_asset.h"
#include "app/platform_data/recent_trail.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class LiveMapScreenState;

// The recent movement trail of a live map screen: the window the user
// chose, the trail of the followed asset (else the selected one) over that
// window, and the state of its load. A load is keyed by the asset's client,
// the asset and the window; the same key loads again only when forced (the
// minute tick and the menu's refresh). Results of a load overtaken by
// another, by a reset or by the screen pausing are dropped. Every load
// starts from no trail, so that a line never outlives the load that drew
// it; only a pause keeps the drawn trail.
class RecentTrailController : public QObject
{
    Q_OBJECT

public:
    static const QString kLoadFailed;

    // Fills in the state's trail hooks. A child of the state, so that it
    // never outlives it.
    explicit RecentTrailController(LiveMapScreenState &state);
    ~RecentTrailController() override;

    // "<client or null>|<asset id>|<minutes>".
    static QString keyFor(const std::optional<QString> &client, const QString &assetId,
                          int minutes);

    int minutes() const { return m_minutes; }
    const QList<RecentTrailSegment> &segments() const { return m_segments; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &key() const { return m_key; }

    // The followed asset while the fleet holds it, else the selected one.
    std::optional<LiveMapAsset> trailAsset() const;
    // The asset's client in the screen's current mode, else its own.
    std::optional<QString> assetClient(const LiveMapAsset &asset) const;
    // What the details header's menu shows (none for an asset tracked only
    // by Bluetooth).
    std::optional<RecentMovementMenuInputs> menuInputs(const LiveMapAsset &asset, int size) const;
    // The menu's key: "asset-movement-<client or account>-<asset id>".
    QString menuKey(const LiveMapAsset &asset) const;
    // A header built for `assetId` while it had `client` still speaks for
    // the screen: it is active and usable, the asset is still selected and
    // held, and its client is unchanged.
    bool headerCurrent(const QString &assetId, const std::optional<QString> &client) const;

    // A restored view's window; the state loads after applying it.
    void setMinutes(int minutes);
    // The menu's choice for the header's asset: the window is saved with
    // the view and its trail loads.
    void choose(const QString &assetId, const std::optional<QString> &client, int minutes);
    // The menu's refresh: loads again at once while a window is on and no
    // load runs.
    void retry(const QString &assetId, const std::optional<QString> &client);

    void _loadTrail(bool force = false);
    // The screen paused: a load in flight is dropped and the next
    // activation loads again; the drawn trail stays.
    void invalidate();

Q_SIGNALS:
    // Anything the trail layer or the menu shows changed.
    void changed();

private:
    bool controllerUsable() const;
    QCoro::Task<> fetch(LiveMapAsset asset, std::optional<QString> client, int minutes,
                        quint64 generation);

    LiveMapScreenState &m_state;
    int m_minutes = 0;
    QList<RecentTrailSegment> m_segments;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_key;
    quint64 m_generation = 0;
};
