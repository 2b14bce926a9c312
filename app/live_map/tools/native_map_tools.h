#pragma once

#include "app/live_map/fleet/map_fleet_bucket.h"
#include "app/live_map/live_map_api.h"
#include "app/live_map/live_map_asset.h"
#include "app/live_map/tools/map_tools_json.h"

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
    QCoro::Task<bool> loadNotifications();
    // Creates a geofence ({"name", "latitude", "longitude", "radius", ...})
    // and reloads the geofences; true when the platform confirmed it.
    QCoro::Task<bool> saveGeofence(QJsonObject body);

    const std::optional<QString> &scope() const { return m_scope; }
    const std::optional<QJsonObject> &context() const { return m_context; }
    const std::optional<QJsonObject> &otherData() const { return m_otherData; }
    const QList<MapGeofence> &geofences() const { return m_geofences; }
    const QList<QJsonObject> &notifications() const { return m_notifications; }
    const QList<QJsonObject> &sites() const { return m_sites; }
    const QList<MapDeliveryGroup> &deliveries() const { return m_deliveries; }
    const QDate &deliveryDate() const { return m_deliveryDate; }
    const QHash<QString, MapFleetTile> &statsTiles() const { return m_statsTiles; }
    const QHash<QString, QString> &statsErrors() const { return m_statsErrors; }
    const std::optional<QString> &error() const { return m_error; }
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
    // A run of `requests` in order: their replies when the caller may apply
    // them (then it calls endRun), none when busy, stale, failed or closed.
    QCoro::Task<std::optional<QList<QJsonObject>>> runRequests(QList<Request> requests);
    QCoro::Task<QJsonObject> send(Request request);
    void failure(const std::exception_ptr &error, bool showMessage = true);
    void _notify();

    QPointer<LiveMapApi> m_api;
    bool m_disposed = false;
    quint64 m_scopeGeneration = 0;
    quint64 m_statsGeneration = 0;
    std::optional<QString> m_scope;
    std::optional<QJsonObject> m_context;
    std::optional<QJsonObject> m_otherData;
    QList<MapGeofence> m_geofences;
    QList<QJsonObject> m_notifications;
    QList<QJsonObject> m_sites;
    QList<MapDeliveryGroup> m_deliveries;
    QDate m_deliveryDate = QDate::currentDate();
    QHash<QString, MapFleetTile> m_statsTiles;
    QHash<QString, QString> m_statsErrors;
    std::optional<QString> m_error;
    bool m_sessionExpired = false;
    bool m_loadingContext = false;
    bool m_busy = false;
    bool m_loadingStats = false;
    bool m_webStats = false;
    QString m_statsKey;
    std::optional<QElapsedTimer> m_statsLoadedAt;
};
