#pragma once

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_readers.h"
#include "app/maintenance/data/maintenance_records.h"
#include "app/platform_data/live_map_api.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

template<typename T> class Latch;

// A write as the client sends it: the key its request id is kept under
// (the SHA-256 hex of the JSON list of the request's parts and its data)
// and the data's JSON.
struct MaintenanceWriteEncoding
{
    QByteArray key;
    QByteArray data;
};

// Query keys and values of a list or resource request, in order.
using MaintenanceQuery = LiveMapQuery;

// What a maintenance workspace does with the server, in the order it does
// it. Every failure is a MaintenanceException except the argument and
// format errors raised before any request.
class MaintenanceRepository
{
public:
    virtual ~MaintenanceRepository() = default;

    // The platform and the account the client speaks for: what names the
    // account's preference files.
    virtual const QUrl &origin() const = 0;
    virtual const QString &websiteUserId() const = 0;

    // The server's default client when none is given.
    virtual QCoro::Task<MaintenanceBootstrap> bootstrap(std::optional<QString> clientId) = 0;
    virtual QCoro::Task<MaintenancePage> list(MaintenanceSection section, QString clientId,
                                              std::optional<QString> cursor, QString filter,
                                              MaintenanceQuery extra, QString search)
        = 0;
    virtual QCoro::Task<MaintenanceRecord> detail(MaintenanceSection section, QString recordId,
                                                  QString clientId)
        = 0;
    // `data` must be a map.
    virtual QCoro::Task<MaintenanceMutationResult>
    mutate(MaintenanceSection section, QString action, QString clientId, MaintenanceValue data,
           std::optional<QString> recordId = std::nullopt,
           std::optional<QString> revision = std::nullopt)
        = 0;
    virtual QCoro::Task<MaintenanceRuleMeters> ruleMeters(QString assetId, QString clientId) = 0;
    virtual void close() = 0;
};

// One call of a server resource: a read without `action`, a write with it.
struct MaintenanceResourceCall
{
    std::optional<QString> action;
    MaintenanceValue data = MaintenanceValue::map({});
    std::optional<QString> id;
    MaintenanceQuery query;
    std::optional<QString> revision;
};

class MaintenanceResourceRepository
{
public:
    virtual ~MaintenanceResourceRepository() = default;
    // The checked reply object.
    virtual QCoro::Task<MaintenanceValue> resource(QString name, QString clientId,
                                                   MaintenanceResourceCall call)
        = 0;
};

class MaintenanceRuleTimelineRepository
{
public:
    virtual ~MaintenanceRuleTimelineRepository() = default;
    virtual QCoro::Task<MaintenanceRuleTimelines> ruleTimeline(QString ruleId, QString clientId)
        = 0;
};

// The one client of the platform's "/native-maintenance/" interface, for
// one signed-in account. It adds to the platform client a session check
// before and after every call (the first session seen is pinned), the
// envelope checks of every reply (version 1, the account, the client), the
// strict readers, the CSRF token of the latest bootstrap for writes, and
// request ids that make a retry of a write safe: an id is kept and sent
// again until the write is known to have been decided.
//
// Owned by the workspace that asked for it, which closes it; screens opened
// from the workspace borrow it.
class NativeMaintenanceApi : public QObject,
                             public MaintenanceRepository,
                             public MaintenanceResourceRepository,
                             public MaintenanceRuleTimelineRepository
{
    Q_OBJECT

public:
    // Takes the platform client, whose session reader is the account's
    // pinned session. `websiteUserId` must be an identifier (throws
    // MaintenanceFormatException "Invalid maintenance identifier.").
    NativeMaintenanceApi(std::unique_ptr<LiveMapApi> api, QString websiteUserId);
    ~NativeMaintenanceApi() override;

    const QUrl &origin() const override { return m_api->origin(); }
    const QString &websiteUserId() const override { return m_websiteUserId; }
    // Writes whose outcome is not known yet.
    int pendingWrites() const { return int(m_pendingRequestIds.size()); }

    QCoro::Task<MaintenanceBootstrap> bootstrap(std::optional<QString> clientId) override;
    QCoro::Task<MaintenancePage> list(MaintenanceSection section, QString clientId,
                                      std::optional<QString> cursor, QString filter,
                                      MaintenanceQuery extra, QString search) override;
    QCoro::Task<MaintenanceRecord> detail(MaintenanceSection section, QString recordId,
                                          QString clientId) override;
    QCoro::Task<MaintenanceMutationResult>
    mutate(MaintenanceSection section, QString action, QString clientId, MaintenanceValue data,
           std::optional<QString> recordId = std::nullopt,
           std::optional<QString> revision = std::nullopt) override;
    QCoro::Task<MaintenanceRuleMeters> ruleMeters(QString assetId, QString clientId) override;
    QCoro::Task<MaintenanceValue> resource(QString name, QString clientId,
                                           MaintenanceResourceCall call) override;
    QCoro::Task<MaintenanceRuleTimelines> ruleTimeline(QString ruleId, QString clientId) override;
    // Forgets pending request ids and the token and closes the platform
    // client; every later call fails. The pinned session stays.
    void close() override;

    // The canonical form of written data: maps with their keys in ascending
    // order, finite reals only (MaintenanceFormatException "Invalid
    // maintenance mutation data." otherwise).
    static MaintenanceValue canonical(const MaintenanceValue &data);
    // The key and JSON of a write of `canonicalData`, the key over
    // `keyParts` followed by the data. Safe on any thread.
    static MaintenanceWriteEncoding encodeWrite(const MaintenanceValue::List &keyParts,
                                                const MaintenanceValue &canonicalData);
    // {"action", "data", "revision" (when given), "request_id"}.
    static QByteArray writeBody(const QString &action, const QByteArray &data,
                                const std::optional<QString> &revision, const QString &requestId);

private:
    struct Call
    {
        QByteArray method = "GET";
        QString path;
        MaintenanceQuery query;
        std::optional<QByteArray> body;
        std::optional<QString> csrf;
        // A 404 can only mean the server lacks the route.
        bool endpoint = false;
        // A failure leaves the outcome of a write unknown.
        bool mutation = false;
    };
    // Reads a reply that passed the envelope, synchronously.
    using Reader = std::function<void(const MaintenanceReply &reply)>;

    // The request frame: session check, HTTP, envelope and `read`, session
    // check, and every failure mapped to what the user is told.
    QCoro::Task<void> _request(Call call, std::optional<QString> clientId, bool bootstrap,
                               Reader read);
    QCoro::Task<void> _verifySession();
    void _verified(const MaintenanceReply &reply, const std::optional<QString> &clientId,
                   bool bootstrap) const;
    QCoro::Task<QString> _maintenanceCsrf(QString clientId);
    static QCoro::Task<void> _loadToken(QPointer<NativeMaintenanceApi> self,
                                        std::shared_ptr<Latch<QString>> latch, QString clientId);
    // A keyed write: the same request id for the same request until the
    // server has decided it.
    QCoro::Task<void> _write(MaintenanceWriteEncoding encoded, Call call, QString action,
                             std::optional<QString> revision, QString clientId, Reader read);
    MaintenanceException _mapped(const LiveMapException &error, const Call &call) const;

    std::unique_ptr<LiveMapApi> m_api;
    QString m_websiteUserId;
    std::optional<QString> m_session;
    std::optional<QString> m_csrfToken;
    std::shared_ptr<Latch<QString>> m_csrfLoad;
    QHash<QByteArray, QString> m_pendingRequestIds;
};
