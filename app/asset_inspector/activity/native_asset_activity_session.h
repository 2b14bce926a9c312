#pragma once

#include "app/platform_data/live_map_exception.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// What asset activity says when the account changed under it.
inline const QString kActivityAccountChanged
    = QStringLiteral("Your account changed. Reopen asset activity.");

class LiveMapApi;

// An expired or refused session: the flag, or HTTP status 401 or 403.
bool isAssetActivitySessionFailure(const LiveMapException &error);

// The checks the activity clients make before and after every wait: the
// view still wants the answer, and the session is the one pinned at the
// start. Held in the frame of the operation that uses it.
class AssetActivitySessionGuard
{
public:
    AssetActivitySessionGuard(QPointer<LiveMapApi> api, std::function<bool()> active);

    // "Asset activity is no longer visible." once the view or the platform
    // client went away.
    void verifyActive() const;
    // The platform client, after the active check.
    LiveMapApi &api() const;
    // The current session value: "Sign in again to view asset activity."
    // (session expired) without one; the session reader's own failures pass
    // unchanged.
    QCoro::Task<QString> readSession() const;
    // Active, still `pinned` ("Your account changed. Reopen asset
    // activity."), and still active.
    QCoro::Task<void> verifySession(QString pinned) const;

private:
    QPointer<LiveMapApi> m_api;
    std::function<bool()> m_active;
};
