#pragma once

#include "app/kiosk/kiosk_provisioning.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

// The platform's kiosk endpoints under "/kiosk/", each given 20 s. Nothing
// here throws: every failure answers none. A token travels only in the
// request (the path of a provision, a cookie of a status) and reaches the
// log by its length alone. Copies share one network access manager, and a
// call uses nothing of the object once made.
class KioskApi
{
public:
    // The largest reply kept: a provisioning bundle is a few kilobytes.
    static constexpr qint64 kReplyLimit = 1024 * 1024;

    explicit KioskApi(QUrl platformOrigin);

    // POST "/kiosk/<token>/provision/": the screen's provisioning, or none
    // (a refusal is logged with its status, any other failure with a short
    // code).
    QCoro::Task<std::optional<KioskProvisioning>> provision(QString token) const;
    // GET "/kiosk/state/" with the token as the "cv_kiosk" cookie: 410 is a
    // revoked screen; a 200 of {"ok": true, "asset_id": null or above 0} a
    // live one; anything else none.
    QCoro::Task<std::optional<KioskStatus>> status(QString token) const;

private:
    QUrl m_origin;
    std::shared_ptr<QNetworkAccessManager> m_network;
};
