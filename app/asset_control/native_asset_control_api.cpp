#include "app/asset_control/native_asset_control_api.h"

#include <QJsonArray>
#include <QSet>

namespace {

const QString kInvalidData
    = QStringLiteral("The server returned invalid asset data. Refresh and try again.");
const QString kSessionChanged
    = QStringLiteral("Your session changed or expired. Reopen Asset Control.");
const QString kAccountChanged = QStringLiteral("Your account changed. Reopen Asset Control.");
const QString kConflict
    = QStringLiteral("These asset details changed. Reload the latest details before saving again.");
const QString kForbidden = QStringLiteral("You do not have permission to change these assets.");

[[noreturn]] void invalid()
{
    throw AssetControlException(kInvalidData);
}

QJsonArray revisionsJson(const QList<AssetControlRevision> &revisions)
{
    QJsonArray assets;
    for (const AssetControlRevision &revision : revisions)
        assets.append(
            QJsonObject {{QStringLiteral("id"), revision.id},
                         {QStringLiteral("expected_revision"), revision.expectedRevision}});
    return assets;
}

bool sameIds(const QStringList &a, const QStringList &b)
{
    const QSet<QString> left(a.begin(), a.end());
    const QSet<QString> right(b.begin(), b.end());
    return left.size() == a.size() && right.size() == b.size() && left == right;
}

} // namespace

NativeAssetControlApi::NativeAssetControlApi(std::unique_ptr<LiveMapApi> api)
    : m_api(std::move(api))
{ }

NativeAssetControlApi::~NativeAssetControlApi() = default;

void NativeAssetControlApi::close()
{
    if (m_api)
        m_api->close();
}

QCoro::Task<void> NativeAssetControlApi::verifySession()
{
    std::optional<QString> session;
    try {
        session = co_await m_api->readSession();
    } catch (...) { }
    if (!session || session->isEmpty())
        throw AssetControlException(kSessionChanged, {.sessionExpired = true});
    if (m_session && *m_session != *session)
        throw AssetControlException(kAccountChanged,
                                    {.sessionExpired = true, .accountChanged = true});
    m_session = session;
}

QCoro::Task<QJsonObject> NativeAssetControlApi::send(QByteArray method, QString path,
                                                     std::optional<QJsonObject> body)
{
    co_await verifySession();
    QJsonObject reply;
    std::optional<LiveMapException> failure;
    try {
        if (body)
            reply = co_await m_api->postJson(path, *body);
        else
            reply = co_await m_api->getJson(path);
    } catch (const LiveMapException &error) {
        failure = error;
    } catch (const LiveMapFormatException &) {
        invalid();
    }
    Q_UNUSED(method);
    co_await verifySession();
    if (failure) {
        if (failure->statusCode() == 409)
            throw AssetControlException(kConflict, {.conflict = true, .statusCode = 409});
        if (failure->statusCode() == 403)
            throw AssetControlException(kForbidden, {.statusCode = 403});
        throw AssetControlException(
            failure->message(),
            {.sessionExpired = failure->sessionExpired(), .statusCode = failure->statusCode()});
    }
    co_return reply;
}

QCoro::Task<AssetControlEditorData> NativeAssetControlApi::loadEditor(QString assetId)
{
    const QString id = assetControlId(assetId);
    const QString path
        = QStringLiteral("/native-asset-control/assets/") + id + QStringLiteral("/edit/");
    const std::optional<QJsonObject> noBody;
    const QJsonObject reply = co_await send("GET", path, noBody);
    AssetControlEditorData editor = readAssetControlEditor(reply);
    if (editor.assetId != id)
        invalid();
    co_return editor;
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::detail(QString assetId)
{
    const QString id = assetControlId(assetId);
    const QString path = QStringLiteral("/native-asset-control/assets/") + id + u'/';
    const std::optional<QJsonObject> noBody;
    const QJsonObject reply = co_await send("GET", path, noBody);
    AssetControlDetail read = readAssetControlDetail(reply);
    co_return read;
}

QCoro::Task<AssetControlBulkOptions>
NativeAssetControlApi::loadBulkOptions(QList<AssetControlRevision> revisions)
{
    QStringList ids;
    for (const AssetControlRevision &revision : revisions)
        ids.append(assetControlId(revision.id));
    if (ids.isEmpty() || ids.size() > 100 || !sameIds(ids, ids))
        throw AssetControlException(QStringLiteral("Choose between 1 and 100 distinct assets."));
    const QJsonObject body {{QStringLiteral("assets"), revisionsJson(revisions)}};
    const QString path = QStringLiteral("/native-asset-control/bulk-options/");
    const QJsonObject reply = co_await send("POST", path, body);
    AssetControlBulkOptions options = readAssetControlBulkOptions(reply);
    if (!sameIds(options.assetIds, ids))
        throw AssetControlException(QStringLiteral("The bulk asset selection differs."));
    co_return options;
}

QCoro::Task<AssetControlBulkResult>
NativeAssetControlApi::bulkMutate(QList<AssetControlRevision> revisions, QString operation,
                                  QJsonObject fields, std::optional<QString> siteId)
{
    QStringList ids;
    for (const AssetControlRevision &revision : revisions)
        ids.append(assetControlId(revision.id));
    const bool edit = operation == u"edit" && !fields.isEmpty() && !siteId;
    const bool move = operation == u"move" && fields.isEmpty() && siteId;
    if (!edit && !move)
        throw AssetControlException(QStringLiteral("Choose the changes to save."));
    QJsonObject body {{QStringLiteral("operation"), operation},
                      {QStringLiteral("assets"), revisionsJson(revisions)}};
    if (edit)
        body.insert(QStringLiteral("fields"), fields);
    else
        body.insert(QStringLiteral("site_id"), assetControlId(*siteId));
    const QString path = QStringLiteral("/native-asset-control/bulk/");
    const QJsonObject reply = co_await send("POST", path, body);
    AssetControlBulkResult result = readAssetControlBulkResult(reply);
    if (result.operation != operation || !sameIds(result.appliedIds, ids))
        invalid();
    co_return result;
}

BeaconEnrollmentApi NativeAssetControlApi::beaconEnrollment()
{
    return {
        .options = [this](LiveMapQuery query) { return beaconOptions(std::move(query)); },
        .enroll = [this](QJsonObject body) { return beaconEnroll(std::move(body)); },
    };
}

QCoro::Task<QJsonObject> NativeAssetControlApi::beaconOptions(LiveMapQuery query)
{
    co_await verifySession();
    query.append({QStringLiteral("context"), QStringLiteral("asset_control")});
    const QString session = m_session.value_or(QString());
    QJsonObject reply = co_await m_api->getJsonWithSession(
        QStringLiteral("/beacons/onboarding/options/"), session, query);
    co_await verifySession();
    co_return reply;
}

QCoro::Task<QJsonObject> NativeAssetControlApi::beaconEnroll(QJsonObject body)
{
    co_await verifySession();
    body.insert(QStringLiteral("context"), QStringLiteral("asset_control"));
    const LiveMapBootstrap bootstrap = co_await m_api->bootstrap();
    const QString session = m_session.value_or(QString());
    QJsonObject reply = co_await m_api->postJsonWithCsrf(
        QStringLiteral("/beacons/onboarding/enroll/"), body, bootstrap.csrfToken, session);
    co_await verifySession();
    co_return reply;
}
