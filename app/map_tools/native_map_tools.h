#pragma once

#include "app/fleet_panel/map_fleet_bucket.h"
#include "app/map_tools/map_tools_json.h"
#include "app/platform_data/live_map_api.h"
#include "app/platform_data/live_map_asset.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// The right that lets a user change geofences and their alerts.
inline const QString kGeofenceManageRight = QStringLiteral("geofence_manage");

// One loaded statistics tile.
struct MapFleetTile
{
    QString title;
    QList<MapFleetBucket> buckets;
    QJsonObject context;

    // Each bucket of the reply read with the reply's "tile" and `ids` as
    // its known ids.
    static MapFleetTile fromJson(const QJsonObject &reply, const QSet<QString> &ids);
};

// The map tools' data for one map scope ("all-clients", "all" or a client
// id): the scope's native context (capabilities, statistics tiles), its
// all-other-data document, the statistics tiles of the assets on view, the
// customer sites, one day's delivery routes and the geofences and their
// alerts. Every change emits changed(). Loads of an older scope are dropped
// by generation; the layer loads run one at a time (a second caller gets
// false at once). Failures never escape: they become error() (or a tile's
// note) and sessionExpired().
class NativeMapTools : public QObject
{
    Q_OBJECT

public:
    static const QString kLoadFailed;

    explicit NativeMapTools(LiveMapApi *api, QObject *parent = nullptr);
    ~NativeMapTools() override;

    // Loads the scope's context and document, unless that scope is already
    // loaded or loading (a failed scope loads again).
    QCoro::Task<> setScope(QString scope);
    void clearScope();
    void dispose();
    bool disposed() const { return m_disposed; }

    // The context grants `name` ("customer_sites", "deliveries",
    // "geofence_manage").
    bool capable(const QString &name) const;
    // The context's "fleet_tiles" objects.
    QList<QJsonObject> tileDescriptors() const;

    // Unless forced, skipped for the same asset ids while they load or
    // within 120 s of their last load.
    QCoro::Task<> loadStats(QList<LiveMapAsset> assets, bool force = false);
    // True when the load was applied; `reveal` turns its layer on.
    QCoro::Task<bool> loadSites(bool reveal = true);
    QCoro::Task<bool> loadDeliveries(QDate day, bool reveal = true);
    QCoro::Task<bool> loadGeofences(bool reveal = true);
    // The alerts, their recipients (only with "geofence_manage") and the
    // scope's document, together.
    QCoro::Task<bool> loadNotifications();
    // The writers: true when the platform confirmed the change (whatever the
    // reload that follows yields). A geofence write reloads the geofences,
    // an alert write the alerts. Without "geofence_manage" nothing is sent.
    // No id creates; an id updates that record.
    QCoro::Task<bool> saveGeofence(QJsonObject body, std::optional<QString> id = std::nullopt);
    QCoro::Task<bool> deleteGeofence(QString id);
    QCoro::Task<bool> saveNotification(QJsonObject body, std::optional<QString> id = std::nullopt);
    QCoro::Task<bool> deleteNotification(QString id);

    // The bucket's assets among `assets`: cut locally when the bucket is
    // resolved, else asked of the platform. None when disposed, while
    // another bucket resolves, for no assets, when it failed (bucketError())
    // or when a newer statistics load or scope made it stale.
    QCoro::Task<std::optional<MapFleetBucket>> resolveBucket(MapFleetBucket bucket,
                                                             QList<LiveMapAsset> assets);

    const std::optional<QString> &scope() const { return m_scope; }
    const std::optional<QJsonObject> &context() const { return m_context; }
    const std::optional<QJsonObject> &otherData() const { return m_otherData; }
    // The "clients", "customers" or "sites" of the other data, in the
    // platform's order; none before it loaded.
    MapChoices otherDataChoices(const QString &kind) const;
    const QList<MapGeofence> &geofences() const { return m_geofences; }
    const QList<QJsonObject> &notifications() const { return m_notifications; }
    const QList<QJsonObject> &recipients() const { return m_recipients; }
    const QList<QJsonObject> &sites() const { return m_sites; }
    const QList<MapDeliveryGroup> &deliveries() const { return m_deliveries; }
    const QDate &deliveryDate() const { return m_deliveryDate; }
    const QHash<QString, MapFleetTile> &statsTiles() const { return m_statsTiles; }
    const QHash<QString, QString> &statsErrors() const { return m_statsErrors; }
    const std::optional<QString> &error() const { return m_error; }
    // "Could not open <label>. Try again." after a failed bucket.
    const std::optional<QString> &bucketError() const { return m_bucketError; }
    // "<tile>:<metric>" of the bucket being resolved.
    const std::optional<QString> &resolvingBucket() const { return m_resolvingBucket; }
    bool sessionExpired() const { return m_sessionExpired; }
    bool loadingContext() const { return m_loadingContext; }
    bool busy() const { return m_busy; }
    bool loadingStats() const { return m_loadingStats; }

    // The layers' visibility, written by the screen from its layer switches.
    bool showGeofences = false;
    bool showSites = false;
    bool showDeliveries = false;

Q_SIGNALS:
    void changed();

private:
    // One request of a run: refused unless the context grants `capability`
    // (when set), with `denied`; a POST of `body` when set, else a GET.
    // A POST's reply must confirm the change.
    struct Request
    {
        QString path;
        std::optional<LiveMapQuery> query;
        std::optional<QJsonObject> body;
        QString capability;
        QString denied;
    };

    void resetScope(std::optional<QString> scope, bool loading);
    QCoro::Task<QJsonObject> loadContext(quint64 generation);
    QCoro::Task<> loadTile(QJsonObject descriptor, QSet<QString> ids, bool force,
                           quint64 scopeGeneration, quint64 statsGeneration);
    bool statsCurrent(quint64 scopeGeneration, quint64 statsGeneration) const;
    // The runner: a generation when a run may start (busy set, error
    // cleared), none when disposed or busy.
    std::optional<quint64> beginRun();
    // After the run's requests: true when its result may be applied (the
    // caller applies, then calls endRun); false when stale or failed.
    bool runSucceeded(quint64 generation, const std::exception_ptr &failure);
    void endRun();
    // A reply as read and as it was written.
    struct Reply
    {
        QJsonObject json;
        QByteArray text;
    };
    // A run of `requests`, all at once: their replies, in order, when the
    // caller may apply them (then it calls endRun), none when busy, stale,
    // failed or closed.
    QCoro::Task<std::optional<QList<Reply>>> runRequests(QList<Request> requests);
    QCoro::Task<Reply> send(Request request);
    void setOtherData(const Reply &reply);
    // A confirmed POST of `body` to `path`, refused without "geofence_manage".
    QCoro::Task<bool> mutate(QString path, QJsonObject body);
    bool bucketCurrent(quint64 scopeGeneration, quint64 bucketGeneration) const;
    void failure(const std::exception_ptr &error, bool showMessage = true);
    void _notify();

    QPointer<LiveMapApi> m_api;
    bool m_disposed = false;
    quint64 m_scopeGeneration = 0;
    quint64 m_statsGeneration = 0;
    quint64 m_bucketGeneration = 0;
    std::optional<QString> m_scope;
    std::optional<QJsonObject> m_context;
    std::optional<QJsonObject> m_otherData;
    QByteArray m_otherDataText;
    QList<MapGeofence> m_geofences;
    QList<QJsonObject> m_notifications;
    QList<QJsonObject> m_recipients;
    QList<QJsonObject> m_sites;
    QList<MapDeliveryGroup> m_deliveries;
    QDate m_deliveryDate = QDate::currentDate();
    QHash<QString, MapFleetTile> m_statsTiles;
    QHash<QString, QString> m_statsErrors;
    std::optional<QString> m_error;
    std::optional<QString> m_bucketError;
    std::optional<QString> m_resolvingBucket;
    bool m_sessionExpired = false;
    bool m_loadingContext = false;
    bool m_busy = false;
    bool m_loadingStats = false;
    bool m_webStats = false;
    QString m_statsKey;
    std::optional<QElapsedTimer> m_statsLoadedAt;
};
