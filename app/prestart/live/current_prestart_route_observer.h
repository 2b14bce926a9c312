#pragma once

#include "toolkit/widgets/navigator_observer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class Route;

// Watches the root navigator for the current pre-start banner: whether the
// banner's actions are allowed now (no popup and no pre-start route open),
// and whether the topmost page shows the live status of an asset itself,
// which hides the banner of that asset. Changes within one turn of the
// event loop give one changed().
class CurrentPrestartRouteObserver : public QObject, public NavigatorObserver
{
    Q_OBJECT

public:
    using QObject::QObject;

    bool actionsAllowed() const;
    bool ownsVisibleStatusFor(qint64 assetId) const;

    // A page claims (or gives up) the visible live status of its asset.
    void claimStatus(const void *token, Route *route, qint64 assetId);
    void releaseStatus(const void *token);

    void didPush(Route *route, Route *previous) override;
    void didPop(Route *route, Route *previous) override;
    void didReplace(Route *newRoute, Route *oldRoute) override;
    void didRemove(Route *route, Route *previous) override;

    void dispose();

Q_SIGNALS:
    void changed();

private:
    struct Owner
    {
        qint64 assetId = 0;
        QPointer<Route> route;
    };

    void scheduleChanged();

    QList<QPointer<Route>> m_routes;
    QHash<const void *, Owner> m_owners;
    bool m_scheduled = false;
    bool m_disposed = false;
};
