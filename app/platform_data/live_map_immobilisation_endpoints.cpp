/*
 * Fetches the immobilisation page and sends commands through it, while a guard kept on the api
 * stops a command from being repeated blindly. A command marks its asset before the first wait,
 * and the mark stays when the outcome is unknown. Fetching the page clears the mark, unless a
 * command is in flight when the fetch starts or ends. Both paths share the page's options and
 * parser.
 */
#include "app/platform_data/live_map_immobilisation_endpoints.h"

#include "app/platform_data/live_map_endpoints_p.h"

#include "app/platform_data/live_map_bootstrap.h"

#include <QPointer>
#include <QSet>

namespace {

const QString kImmobilisationPagePath = QStringLiteral("/asset_immobilisation/");
const QString kRefreshFirst = QStringLiteral("Refresh the status before sending another command.");
const QString kNoPermission
    = QStringLiteral("You no longer have permission to control this asset.");
const QString kUnconfirmed = QStringLiteral(
    "The platform did not confirm the command. Refresh the status before trying again.");
const QString kEndpointImmobiliseNotice = QStringLiteral("Immobilisation request received.");
const QString kEndpointMobiliseNotice = QStringLiteral("Mobilisation request received.");
const QString kGuardName = QStringLiteral("corvessen-immobilisation-guard");

// The command guard of one api (so of one signed-in account), kept as its
// child so that it lives exactly as long as the api.
class ImmobilisationGuard : public QObject
{
public:
    using QObject::QObject;

    // Assets with a command being awaited now; setImmobilisation() removes the id however the
    // command ends.
    QSet<QString> inFlight;
    // Assets whose last command may or may not have been carried out. New commands for them are
    // refused until a fetch clears the id.
    QSet<QString> needsRefresh;
};

ImmobilisationGuard *findGuard(const LiveMapApi &api)
{
    // The guard class has no Q_OBJECT macro, so it is found by name as a plain QObject and then
    // cast; the result is null when there is none yet.
    return dynamic_cast<ImmobilisationGuard *>(
        api.findChild<QObject *>(kGuardName, Qt::FindDirectChildrenOnly));
}

ImmobilisationGuard &guardOf(LiveMapApi &api)
{
    if (ImmobilisationGuard *guard = findGuard(api))
        return *guard;
    auto *guard = new ImmobilisationGuard(&api);
    // findGuard() depends on this name. Without it each call would create another guard with empty
    // sets, and the marks would be lost.
    guard->setObjectName(kGuardName);
    return *guard;
}

// A redirect counts as a refusal just as a 403 does. fetchImmobilisation() answers it with
// nullopt, sendImmobilisation() with an exception.
bool isDenial(const LiveMapResponse &response)
{
    return response.status == 302 || response.status == 403;
}

LiveMapQuery pageQuery(const QString &assetId)
{
    return {{QStringLiteral("asset_id"), assetId}};
}

LiveMapQuery commandQuery(const QString &assetId, LiveMapImmobilisationAction action)
{
    return {{QStringLiteral("asset_id"), assetId},
            {QStringLiteral("action"), immobilisationActionName(action)}};
}

LiveMapRequestOptions pageOptions(LiveMapQuery query, LiveMapContext context)
{
    LiveMapRequestOptions options;
    options.allowImmobilisationDenial = true;
    options.html = true;
    options.query = std::move(query);
    options.context = std::move(context);
    return options;
}

// A command refused for the session or the right to control the asset was
// not carried out; any other failure leaves its outcome open.
bool outcomeIsKnown(const std::exception_ptr &failure)
{
    const auto error = asLiveMapException(failure);
    // A failure of another exception type counts as open, so the asset stays marked.
    return error && (error->sessionExpired() || error->statusCode() == 403);
}

LiveMapImmobilisation parseBody(const LiveMapApi &api, const LiveMapResponse &response,
                                const QString &assetId)
{
    // The page is UTF-8 whatever charset the reply names.
    const std::optional<QString> html = detail::decodeStrictUtf8(response.body);
    if (!html)
        throw LiveMapFormatException(QStringLiteral("The platform page is not valid UTF-8."));
    return detail::parseImmobilisation(*html, assetId, api.origin());
}

} // namespace

// Only looks for a guard and creates none: an api that has had no fetch or command yet simply
// gives false.
bool immobilisationNeedsRefresh(const LiveMapApi &api, const QString &assetId)
{
    const ImmobilisationGuard *guard = findGuard(api);
    return guard && (guard->inFlight.contains(assetId) || guard->needsRefresh.contains(assetId));
}

QCoro::Task<std::optional<LiveMapImmobilisation>>
fetchImmobilisation(LiveMapApi &api, QString assetId, LiveMapContext context)
{
    detail::validateImmobilisationAssetId(assetId);
    QPointer<LiveMapApi> guarded(&api);
    // Noted before the wait, because a page requested during a command may still show the state
    // from before it.
    const bool startedIdle = !guardOf(api).inFlight.contains(assetId);
    LiveMapRequestOptions options = pageOptions(pageQuery(assetId), std::move(context));
    const LiveMapResponse response
        = co_await api.request("GET", kImmobilisationPagePath, std::move(options));
    requireApi(guarded);
    std::optional<LiveMapImmobilisation> page;
    // A page that cannot be decoded or parsed throws here, before the mark is cleared.
    if (!isDenial(response))
        page = parseBody(api, response, assetId);
    // Looked up again after the wait rather than held across it.
    ImmobilisationGuard &guard = guardOf(api);
    if (startedIdle && !guard.inFlight.contains(assetId))
        guard.needsRefresh.remove(assetId);
    co_return page;
}

namespace {

QCoro::Task<LiveMapImmobilisation> sendImmobilisation(LiveMapApi &api, QString assetId,
                                                      LiveMapImmobilisationAction action,
                                                      LiveMapContext context)
{
    QPointer<LiveMapApi> guarded(&api);
    LiveMapRequestOptions options = pageOptions(commandQuery(assetId, action), std::move(context));
    const LiveMapResponse response
        = co_await api.request("GET", kImmobilisationPagePath, std::move(options));
    requireApi(guarded);
    // The status is set to 403 even when the reply was a redirect; outcomeIsKnown() reads it and
    // lets the asset be unmarked.
    if (isDenial(response))
        throw LiveMapException(kNoPermission, {.statusCode = 403});
    LiveMapImmobilisation page = parseBody(api, response, assetId);
    const QString &expected = action == LiveMapImmobilisationAction::immobilise
        ? kEndpointImmobiliseNotice
        : kEndpointMobiliseNotice;
    // A reported command failure is a result and is returned with its page. Without one, the
    // notice must match the action sent; a missing notice becomes an empty text and throws, which
    // leaves the asset marked.
    if (!page.commandFailed() && !page.notice().value_or(QString()).startsWith(expected))
        throw LiveMapException(kUnconfirmed);
    co_return page;
}

} // namespace

QCoro::Task<LiveMapImmobilisation> setImmobilisation(LiveMapApi &api, QString assetId,
                                                     LiveMapImmobilisationAction action,
                                                     LiveMapContext context)
{
    detail::validateImmobilisationAssetId(assetId);
    // Nothing is awaited between this check and the two inserts below, so a second call made on
    // the same thread cannot slip in between.
    if (immobilisationNeedsRefresh(api, assetId))
        throw LiveMapException(kRefreshFirst);
    QPointer<ImmobilisationGuard> guard(&guardOf(api));
    guard->inFlight.insert(assetId);
    guard->needsRefresh.insert(assetId);
    // The exception is held so that success and failure go through the same release below, and is
    // rethrown afterwards.
    std::exception_ptr failure;
    std::optional<LiveMapImmobilisation> page;
    try {
        page = co_await sendImmobilisation(api, assetId, action, std::move(context));
    } catch (...) {
        failure = std::current_exception();
    }
    // The guard goes with its api; an api destroyed meanwhile has nothing to
    // release.
    if (guard) {
        guard->inFlight.remove(assetId);
        // After a lost connection, for example, the command may have gone through, so the mark
        // stays and the next command is refused until a refresh.
        if (!failure || outcomeIsKnown(failure))
            guard->needsRefresh.remove(assetId);
    }
    if (failure)
        std::rethrow_exception(failure);
    // Without a failure the page has been assigned, so it can be dereferenced.
    co_return *page;
}
