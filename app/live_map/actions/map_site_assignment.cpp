/*
 * Reads the current sites of a selection and moves all its assets to one site in a single bulk
 * write. open() connects, loads the assets' editor data one after another, collects their
 * revisions and uses these to ask for the bulk options, which name the permitted destinations.
 * replaceSite() reloads and rechecks the options, commits the move and then compares the reply
 * with the request. Problems found here are thrown as AssetControlException with a message for the
 * user.
 */
#include "app/live_map/actions/map_site_assignment.h"

#include <QJsonValue>
#include <QSet>

#include <algorithm>

namespace {

const QString kNoPermission
    = QStringLiteral("You do not have permission to assign these assets to a site.");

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
    // Identity comes first, as the revision and site below mean nothing if they belong to another
    // asset.
    if (editor.assetId != assetId)
        fail(QStringLiteral("The asset identity changed. Reload the fleet."));
    std::optional<QString> site;
    try {
        assetControlRevision(editor.revision);
        const QJsonValue value = editor.fields.value(QLatin1StringView("site_id"));
        if (!value.isUndefined() && !value.isNull()) {
            // The empty message goes no further than the catch below, so a bad revision, a
            // non-string site and a malformed id all give the same text. A missing or null site_id
            // is valid and means no site.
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

MapSiteAssignmentSession::MapSiteAssignmentSession()
    : MapAssignmentSession(
        {.viewChanged = QStringLiteral("The fleet view changed. Reopen site assignment."),
         .closed = QStringLiteral("Site assignment was closed. Open it again to continue."),
         .unavailable = QStringLiteral("Site assignment is unavailable for this account."),
         .saveAgain = QStringLiteral("Reopen site assignment before saving again.")})
{ }

// Runs on opening and again just before the write, so a changed selection or a lost permission
// stops the move.
void MapSiteAssignmentSession::validateOptions(const AssetControlBulkOptions &options) const
{
    if (!mapAssignmentSameIds(options.assetIds, assetIds()))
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

QCoro::Task<std::unique_ptr<MapSiteAssignmentSession>>
MapSiteAssignmentSession::open(QStringList assetIds, MapCategoryRepositoryFactory repositoryFactory,
                               std::function<bool()> isCurrent)
{
    std::unique_ptr<MapSiteAssignmentSession> session(new MapSiteAssignmentSession);
    co_await session->connect(std::move(assetIds), std::move(repositoryFactory),
                              std::move(isCurrent));
    QList<std::optional<QString>> sites;
    for (qsizetype index = 0; index < session->assetIds().size(); ++index) {
        const QString assetId = session->assetIds()[index];
        const AssetControlEditorData editor = co_await session->m_repository->loadEditor(assetId);
        // Checked before the loaded data is used, because the fleet view may have changed while
        // the coroutine was suspended.
        co_await session->confirmCurrent();
        sites.append(validatedEditorSite(editor, assetId));
        session->m_revisions.append({assetId, editor.revision});
    }
    const AssetControlBulkOptions options
        = co_await session->m_repository->loadBulkOptions(session->m_revisions);
    co_await session->confirmCurrent();
    session->validateOptions(options);
    session->m_sites = options.sites;
    // Sites A, A give A, while A, B or A and none give no shared site. If no asset has a site the
    // comparison also holds, and the value stays empty.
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
    // Set only after the checks above, so a rejected site does not leave the session busy. From
    // here on, both the return and the catch have to clear it.
    m_busy = true;
    try {
        const AssetControlBulkOptions options = co_await reloadOptions();
        validateOptions(options);
        // The earlier check used the list from open(); the fresh options may have dropped the site
        // since.
        if (!offers(options.sites, siteId))
            fail(QStringLiteral("This site is no longer available. Reopen site assignment."));
        const QString operation = QStringLiteral("move");
        const QJsonObject noFields;
        AssetControlBulkResult result = co_await commit(operation, noFields, siteId);
        QStringList updated;
        bool sitesMatch = true;
        for (const AssetControlAsset &item : result.items) {
            updated.append(item.id);
            sitesMatch = sitesMatch && (!item.siteId || *item.siteId == siteId);
        }
        // An item without a site passes, but one naming a different site fails. The write has
        // already been sent at this point, so an error from here does not mean that nothing moved.
        if (result.operation != u"move" || !mapAssignmentSameIds(result.appliedIds, assetIds())
            || !mapAssignmentSameIds(updated, assetIds()) || !sitesMatch)
            fail(QStringLiteral("Could not verify the updated asset sites. Reload the fleet."));
        m_busy = false;
        co_return result;
    } catch (...) {
        m_busy = false;
        throw;
    }
}
