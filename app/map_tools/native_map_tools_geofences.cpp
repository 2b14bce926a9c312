// The geofence and geofence-alert loads and writes of the map tools.

#include "app/map_tools/native_map_tools.h"

#include <QUrl>

namespace {

const QString kAllOtherDataPath = QStringLiteral("/map-view/all-other-data/");
const QString kGeofencesPath = QStringLiteral("/api/geo-fences-map/");
const QString kNotificationsPath = QStringLiteral("/api/geofence-notifications/");
const QString kRecipientsPath = QStringLiteral("/api/geofence-notification-recipients/");
const QString kManageDenied = QStringLiteral("Editor access is required to change geofences.");

// An id as one path segment: whatever it holds cannot reach another path.
QString segment(const QString &id)
{
    // Encoding also covers "/", "?" and "#": the id "7/x" becomes "7%2Fx" and stays one segment.
    // The encoded bytes are plain ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

QCoro::Task<bool> NativeMapTools::loadGeofences(bool reveal)
{
    QList<Request> requests {{kGeofencesPath, std::nullopt, std::nullopt, {}, {}}};
    const std::optional<QList<Reply>> replies = co_await runRequests(requests);
    // Without replies the coroutine leaves at once: the loaded list stays as it was and endRun()
    // is not called.
    if (!replies)
        co_return false;
    m_geofences = mapGeofences(replies->first().json);
    if (reveal)
        showGeofences = true;
    endRun();
    co_return true;
}

QCoro::Task<bool> NativeMapTools::loadNotifications()
{
    // Read once, before the wait. The same value decides which requests go out and which reply
    // index is read afterwards, so asking again after the wait could pair a reply with the wrong
    // reader.
    const bool withRecipients = capable(kGeofenceManageRight);
    QList<Request> requests {{kNotificationsPath, std::nullopt, std::nullopt, {}, {}}};
    if (withRecipients)
        requests.append({kRecipientsPath, std::nullopt, std::nullopt, {}, {}});
    requests.append({kAllOtherDataPath, std::nullopt, std::nullopt, {}, {}});
    const std::optional<QList<Reply>> replies = co_await runRequests(requests);
    if (!replies)
        co_return false;
    m_notifications = mapObjects(replies->first().json.value(u"notifications"));
    // Replies are read by request order. With recipients there are three: notifications at 0,
    // recipients at 1, other data at 2. Without them index 1 is already the other data, and
    // m_recipients keeps what it had.
    if (withRecipients)
        m_recipients = mapObjects(replies->at(1).json.value(u"recipients"));
    setOtherData(replies->last());
    endRun();
    co_return true;
}

QCoro::Task<bool> NativeMapTools::mutate(QString path, QJsonObject body)
{
    // A write names the right it needs and the text for a refusal; the loads above leave both
    // empty.
    QList<Request> requests {{path, std::nullopt, body, kGeofenceManageRight, kManageDenied}};
    const std::optional<QList<Reply>> replies = co_await runRequests(requests);
    if (!replies)
        co_return false;
    endRun();
    co_return true;
}

// The reloads do not reveal their layer: the screen's layer switches own
// what the map shows.
QCoro::Task<bool> NativeMapTools::saveGeofence(QJsonObject body, std::optional<QString> id)
{
    // An id selects the update path, so "12" gives "/api/update-geofence/12/"; no id means a new
    // geofence.
    const QString path = id ? QStringLiteral("/api/update-geofence/") + segment(*id) + u'/'
                            : QStringLiteral("/api/create-geofence/");
    // This object may be destroyed while the write is awaited. The guarded pointer turns null
    // then, and the check below keeps the reload from running on a dead object.
    QPointer<NativeMapTools> self(this);
    const bool done = co_await mutate(path, std::move(body));
    if (done && self)
        co_await loadGeofences(false);
    // The result is that of the write alone: when the reload fails after a successful write, the
    // caller still gets true.
    co_return done;
}

QCoro::Task<bool> NativeMapTools::deleteGeofence(QString id)
{
    const QString path = QStringLiteral("/api/delete-geofence/") + segment(id) + u'/';
    QPointer<NativeMapTools> self(this);
    // A delete still carries a body, an empty object, since mutate() hands a body on with each
    // request.
    const bool done = co_await mutate(path, QJsonObject());
    if (done && self)
        co_await loadGeofences(false);
    co_return done;
}

QCoro::Task<bool> NativeMapTools::saveNotification(QJsonObject body, std::optional<QString> id)
{
    const QString path = id
        ? QStringLiteral("/api/geofence-notification/") + segment(*id) + QStringLiteral("/update/")
        : QStringLiteral("/api/geofence-notification/create/");
    QPointer<NativeMapTools> self(this);
    const bool done = co_await mutate(path, std::move(body));
    // The reload fetches more than the list: loadNotifications() also renews the other map data,
    // and the recipients where the user has the manage right.
    if (done && self)
        co_await loadNotifications();
    co_return done;
}

QCoro::Task<bool> NativeMapTools::deleteNotification(QString id)
{
    const QString path
        = QStringLiteral("/api/geofence-notification/") + segment(id) + QStringLiteral("/delete/");
    QPointer<NativeMapTools> self(this);
    const bool done = co_await mutate(path, QJsonObject());
    if (done && self)
        co_await loadNotifications();
    co_return done;
}
