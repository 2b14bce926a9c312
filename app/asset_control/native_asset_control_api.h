#pragma once

#include "app/asset_control/records/asset_control_records.h"
#include "app/bluetooth_tags/beacon_enrollment_api.h"
#include "app/fleet_panel/map_category_assignment.h"
#include "app/platform_data/live_map_api.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

// The asset-control endpoints the fleet panel edits categories through, and
// the asset detail the map offers an asset's settings from.
// Every request is made with the session this client first saw; a changed
// or expired session fails instead.
class NativeAssetControlApi : public MapCategoryEditingRepository
{
public:
    // Takes the platform client and closes it with close().
    explicit NativeAssetControlApi(std::unique_ptr<LiveMapApi> api);
    ~NativeAssetControlApi() override;

    QCoro::Task<void> verifySession() override;
    // The asset's detail, as the platform sent it: the caller checks that it
    // is the asset asked for.
    QCoro::Task<AssetControlDetail> detail(QString assetId) override;
    QCoro::Task<AssetControlEditorData> loadEditor(QString assetId) override;
    // 1 to 100 distinct assets; the options must name exactly them.
    QCoro::Task<AssetControlBulkOptions>
    loadBulkOptions(QList<AssetControlRevision> revisions) override;
    // "edit" with non-empty fields, or "move" with a site and no fields;
    // the result must match the request.
    QCoro::Task<AssetControlBulkResult>
    bulkMutate(QList<AssetControlRevision> revisions, QString operation, QJsonObject fields,
               std::optional<QString> siteId = std::nullopt) override;
    void close() override;

    // Tag enrolment in asset control's context, on this client's session and
    // with its CSRF token; the service calls this client, which must
    // outlive it.
    BeaconEnrollmentApi beaconEnrollment();

private:
    QCoro::Task<QJsonObject> beaconOptions(LiveMapQuery query);
    QCoro::Task<QJsonObject> beaconEnroll(QJsonObject body);
    QCoro::Task<QJsonObject> send(QByteArray method, QString path, std::optional<QJsonObject> body);

    std::unique_ptr<LiveMapApi> m_api;
    std::optional<QString> m_session;
};
