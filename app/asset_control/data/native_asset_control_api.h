#pragma once

#include "app/asset_control/data/asset_control_repository.h"
#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/bluetooth_tags/beacon_enrollment_api.h"
#include "app/fleet_panel/map_category_assignment.h"
#include "app/platform_data/live_map_api.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct AssetStatEmail;

// The client of the platform's native asset-control endpoints
// ("/native-asset-control/") and of the statistics and tag-enrolment pages
// beside them, for one account.
//
// Every operation checks the web session before and after its exchange:
// the first session seen is pinned, and another one fails every later call
// with "Your account changed. Reopen Asset Control.". Every JSON reply must
// be an envelope ("version" 1, this account's "website_user_id") that
// answers the request sent. Failures are AssetControlException with a
// fixed sentence for people: replies that break their rules, status codes
// and lost connections each have theirs, with the write wording ("Your
// changes have been kept.") for writes. Argument errors are thrown before
// anything is sent.
class NativeAssetControlApi : public AssetControlRepository, public MapCategoryEditingRepository
{
public:
    // Takes the platform client and closes it with close(). `websiteUserId`
    // must be an asset-control id (AssetControlFormatException otherwise).
    NativeAssetControlApi(std::unique_ptr<LiveMapApi> api, QString websiteUserId);
    // May run while operations wait, closed or not: each of them then fails
    // with "Live map API is closed.".
    ~NativeAssetControlApi() override;

    LiveMapApi &platform() const { return *m_api; }
    const QString &websiteUserId() const { return m_websiteUserId; }
    // Whether the platform filters the hierarchy, as the last bootstrap said.
    bool hierarchyVisibilitySupported() const { return m_hierarchyVisibility; }

    // The screen's reads.
    QCoro::Task<AssetControlBootstrap> bootstrap(AssetControlHierarchyVisibility visibility
                                                 = {}) override;
    QCoro::Task<AssetControlSummary>
    summary(QString category, QString search, AssetControlScope scope, AssetControlStatus status,
            AssetControlHierarchyVisibility visibility = {}) override;
    QCoro::Task<AssetControlCategories> categories(AssetControlScope scope,
                                                   AssetControlStatus status,
                                                   AssetControlHierarchyVisibility visibility = {},
                                                   QString search = {}) override;
    QCoro::Task<AssetControlPage> list(std::optional<QString> cursor, AssetControlScope scope,
                                       AssetControlStatus status,
                                       AssetControlHierarchyVisibility visibility = {},
                                       int pageSize = 50, QString search = {}) override;
    QCoro::Task<AssetControlPage> listFiltered(QString category, std::optional<QString> cursor,
                                               QString search, AssetControlScope scope,
                                               QString sort, AssetControlStatus status,
                                               AssetControlHierarchyVisibility visibility = {},
                                               int pageSize = 50) override;
    QCoro::Task<AssetControlDetail> detail(QString assetId,
                                           AssetControlHierarchyVisibility visibility) override;
    // The map's use: the detail with every scope visible.
    QCoro::Task<AssetControlDetail> detail(QString assetId) override;
    QCoro::Task<void> verifyAccount() override;
    QCoro::Task<void> verifySession() override;
    // Forgets the CSRF token and closes the platform client; the pinned
    // session stays. Calls after it fail with "Live map API is closed.".
    void close() override;

    // Management.
    QCoro::Task<AssetControlEditorData> loadEditor(QString assetId) override;
    // A non-empty value map, saved at `expectedRevision`; a changed asset is
    // the conflict "These asset details changed. ...".
    QCoro::Task<AssetControlEditorData> saveEditor(QString assetId, QString expectedRevision,
                                                   QJsonObject values);
    // The empty form of a new asset, in `siteId` when given.
    QCoro::Task<AssetControlEditorData> loadNewEditor(std::optional<QString> siteId);
    // Only "reference", "name", "site_id" (set to `siteId`) and
    // "category_ids".
    QCoro::Task<AssetControlDetail> createAsset(QJsonObject values, QString siteId);
    // 1 to 100 distinct assets; the options must name exactly them.
    QCoro::Task<AssetControlBulkOptions>
    loadBulkOptions(QList<AssetControlRevision> revisions) override;
    // All or nothing: every returned asset must show the action.
    QCoro::Task<AssetControlBulkResult>
    bulkMutate(QList<AssetControlRevision> revisions, QString operation, QJsonObject fields = {},
               std::optional<QString> siteId = std::nullopt) override;
    // `section` "changes" or "device-log"; the verified reply.
    QCoro::Task<QJsonObject> readHistoryJson(QString assetId, QString section, LiveMapQuery query);
    QCoro::Task<QString> readStatsTiles(QString assetId);
    // `key` of "^[a-z_]{1,40}$"; only the tile options the platform takes
    // are sent.
    QCoro::Task<QString> readStatsTile(QString assetId, QString key, LiveMapQuery options);
    QCoro::Task<QString> emailStatsReport(QString assetId, AssetStatEmail email);
    // Tag enrolment in asset control's context ("context" "asset_control"),
    // on this client's pinned session and management CSRF token; a new pair
    // of operations over this client on every call. They may outlive it (a
    // full-screen page holds them): once it is deleted they fail as closed.
    BeaconEnrollmentApi beaconEnrollment();
    QCoro::Task<QJsonObject> beaconOptions(LiveMapQuery query);
    QCoro::Task<QJsonObject> beaconEnrol(QJsonObject body);

private:
    struct Request
    {
        // A 404 means an older platform without the endpoint.
        bool endpoint = false;
        bool mutation = false;
        QString notFound = QStringLiteral("This asset is no longer available.");
    };

    QCoro::Task<void> _verifySession();
    // After the operation: the session check on success, else the failure
    // as the user reads it (the session check's own failure first).
    QCoro::Task<void> _settle(std::exception_ptr failure, Request request);
    QJsonObject _verified(const QJsonObject &reply) const;
    // The reply's body of a hierarchy read, asked once more without the
    // visibility's keys when a platform without the filter refuses them.
    QCoro::Task<QByteArray> _hierarchyGet(QString path, AssetControlHierarchyVisibility visibility,
                                          bool bootstrap, LiveMapQuery query = {});
    // The envelope and the visibility's echo of a hierarchy read's reply.
    QJsonObject _hierarchyChecked(const QJsonObject &reply,
                                  const AssetControlHierarchyVisibility &visibility,
                                  bool bootstrap) const;
    QCoro::Task<QJsonObject> _hierarchyRead(QString path,
                                            AssetControlHierarchyVisibility visibility,
                                            bool bootstrap = false, LiveMapQuery query = {});
    QCoro::Task<QJsonObject> _get(QString path, LiveMapQuery query);
    QCoro::Task<QJsonObject> _post(QString path, QJsonObject body);
    QCoro::Task<AssetControlPage> _list(std::optional<QString> cursor, int pageSize, QString search,
                                        AssetControlScope scope, AssetControlStatus status,
                                        AssetControlHierarchyVisibility visibility,
                                        QString category, bool extended, QString sort);
    QCoro::Task<AssetControlBootstrap> _readBootstrap(AssetControlHierarchyVisibility visibility);
    QCoro::Task<QString> _managementCsrf();

    // Held by every running operation, which checks it after each wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<LiveMapApi> m_api;
    QString m_websiteUserId;
    std::optional<QString> m_pinnedSession;
    std::optional<QString> m_csrfToken;
    std::shared_ptr<Latch<void>> m_pendingBootstrap;
    bool m_hierarchyVisibility = false;
    // Whether the last bootstrap announced management.
    bool m_management = false;
};

// The query of the summary and category reads: "scope", "id", "q",
// "status" and, when given, "category". Throws the scope's format errors,
// the category filter's and AssetControlArgumentException "The Asset
// Control search is invalid or too long.".
LiveMapQuery assetControlFilterQuery(const QString &search, const AssetControlScope &scope,
                                     AssetControlStatus status,
                                     const std::optional<QString> &category = std::nullopt);
// The search as sent: trimmed, at most 120 units, no control character in
// the untrimmed text; else the argument error above.
QString assetControlSearchText(const QString &search);
