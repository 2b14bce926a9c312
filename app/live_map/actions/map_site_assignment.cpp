#include "app/live_map/actions/map_site_assignment.h"

#include <QJsonValue>
#include <QSet>

#include <algorithm>

namespace {

const QString kViewChanged = QStringLiteral("The fleet view changed. Reopen site assignment.");
const QString kNoPermission
    = QStringLiteral("You do not have permission to assign these assets to a site.");
const QString kAssetIds = QStringLiteral("Choose between 1 and 100 distinct assets.");

[[noreturn]] void fail(const QString &message, AssetControlException::Flags flags = {})
{
    throw AssetControlException(message, flags);
}

bool offers(const QList<AssetControlSite> &sites, const QString &siteId)
{
    return std::any_of(sites.begin(), sites.end(),
                       [&siteId](const AssetControlSite &site) { return site.id == siteId; });
}

// The editor's site, or none when it has none.
std::optional<QString> validatedEditorSite(const AssetControlEditorData &editor,
                                           const QString &assetId)
{
    if (editor.assetId != assetId)
        fail(QStringLiteral("The asset identity changed. Reload the fleet."));
    std::optional<QString> site;
    try {
        assetControlRevision(editor.revision);
        const QJsonValue value = editor.fields.value(QLatin1StringView("site_id"));
        if (!value.isUndefined() && !value.isNull()) {
            if (!value.isString())
                throw AssetControlException(QString());
            site = assetControlId(value.toString());
        }
    } catch (const AssetControlException &) {
        fail(QStringLiteral("Could not load valid site assignment data. Reload the fleet."));
    }
    if (!editor.capabilities.move)
        fail(kNoPermission, {.statusCode = 403});
    return site;
}

} // namespace

MapSiteAssignmentSession::~MapSiteAssignmentSession()
{
    close();
}

void MapSiteAssignmentSession::checkCurrent() const
{
    if (!m_isCurrent || !m_isCurrent())
        fail(kViewChanged);
}

void MapSiteAssignmentSession::requireOpen() const
{
    checkCurrent();
    if (m_closed)
        fail(QStringLiteral("Site assignment was closed. Open it again to continue."));
}

void MapSiteAssignmentSession::requireAvailable() const
{
    requireOpen();
    if (m_busy || m_committed)
        fail(QStringLiteral("Reopen site assignment before saving again."));
}

void MapSiteAssignmentSession::validateOptions(const AssetControlBulkOptions &options) const
{
    if (!mapAssignmentSameIds(options.assetIds, m_assetIds))
        fail(QStringLiteral("The asset selection changed. Reopen site assignment."));
    if (!options.capabilities.move)
        fail(kNoPermission, {.statusCode = 403});
    QStringList ids;
    for (const AssetControlSite &site : options.sites)
        ids.append(site.id);
    try {
        mapAssignmentIds(ids, true, int(std::max<qsizetype>(ids.size(), 1)));
    } catch (const AssetControlException &) {
        fail(QStringLiteral("Could not load valid destination sites. Reopen site assignment."));
    }
}

void MapSiteAssignmentSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_repository)
        m_repository->close();
}

QCoro::Task<std::unique_ptr<MapSiteAssignmentSession>>
MapSiteAssignmentSession::open(QStringList assetIds, MapCategoryRepositoryFactory repositoryFactory,
                               std::function<bool()> isCurrent)
{
    std::unique_ptr<MapSiteAssignmentSession> session(new MapSiteAssignmentSession);
    try {
        session->m_assetIds = mapAssignmentIds(assetIds, false, 100);
    } catch (const AssetControlException &) {
        fail(kAssetIds);
    }
    session->m_isCurrent = std::move(isCurrent);
    session->checkCurrent();
    session->m_repository = co_await repositoryFactory();
    // From here on the session owns the repository and closes it on failure.
    session->checkCurrent();
    if (!session->m_repository)
        fail(QStringLiteral("Site assignment is unavailable for this account."),
             {.updateRequired = true});
    co_await session->m_repository->verifySession();
    session->checkCurrent();
    QList<std::optional<QString>> sites;
    for (qsizetype index = 0; index < session->m_assetIds.size(); ++index) {
        const QString assetId = session->m_assetIds[index];
        const AssetControlEditorData editor = co_await session->m_repository->loadEditor(assetId);
        session->checkCurrent();
        co_await session->m_repository->verifySession();
        session->checkCurrent();
        sites.append(validatedEditorSite(editor, assetId));
        session->m_revisions.append({assetId, editor.revision});
    }
    const AssetControlBulkOptions options
        = co_await session->m_repository->loadBulkOptions(session->m_revisions);
    session->checkCurrent();
    co_await session->m_repository->verifySession();
    session->checkCurrent();
    session->validateOptions(options);
    session->m_sites = options.sites;
    if (std::all_of(sites.begin(), sites.end(),
                    [&sites](const std::optional<QString> &site) { return site == sites.first(); }))
        session->m_currentSiteId = sites.first();
    co_return session;
}

QCoro::Task<AssetControlBulkResult> MapSiteAssignmentSession::replaceSite(QString siteId)
{
    requireAvailable();
    try {
        assetControlId(siteId);
    } catch (const AssetControlException &) {
        fail(QStringLiteral("Choose a valid site."));
    }
    if (!offers(m_sites, siteId))
        fail(QStringLiteral("This site is unavailable for the selected assets."));
    m_busy = true;
    try {
        co_await m_repository->verifySession();
        requireOpen();
        const AssetControlBulkOptions options = co_await m_repository->loadBulkOptions(m_revisions);
        requireOpen();
        co_await m_repository->verifySession();
        requireOpen();
        validateOptions(options);
        if (!offers(options.sites, siteId))
            fail(QStringLiteral("This site is no longer available. Reopen site assignment."));
        m_committed = true;
        const QString operation = QStringLiteral("move");
        AssetControlBulkResult result
            = co_await m_repository->bulkMutate(m_revisions, operation, {}, siteId);
        requireOpen();
        co_await m_repository->verifySession();
        requireOpen();
        QStringList updated;
        bool sitesMatch = true;
        for (const AssetControlBulkResult::Item &item : result.items) {
            updated.append(item.id);
            sitesMatch = sitesMatch && (!item.siteId || *item.siteId == siteId);
        }
        if (result.operation != u"move" || !mapAssignmentSameIds(result.appliedIds, m_assetIds)
            || !mapAssignmentSameIds(updated, m_assetIds) || !sitesMatch)
            fail(QStringLiteral("Could not verify the updated asset sites. Reload the fleet."));
        m_busy = false;
        co_return result;
    } catch (...) {
        m_busy = false;
        throw;
    }
}
