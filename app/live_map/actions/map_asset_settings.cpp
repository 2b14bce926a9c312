/*
 * Looks up an asset's settings action in one short session with a client made just for that
 * lookup. `loadAction` checks the id, makes the client and closes it; `loadWith` asks for the
 * asset's detail and judges the answer. `_checkCurrent` runs between the requests, so an answer
 * for a fleet view that has since changed ends as an error.
 */
#include "app/live_map/actions/map_asset_settings.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void unverifiable()
{
    throw AssetControlException(u"Could not verify this asset’s settings action."_s);
}

} // namespace

QCoro::Task<std::optional<AssetControlAction>>
MapAssetSettings::loadAction(QString assetId, MapCategoryRepositoryFactory assetControl,
                             std::function<bool()> isCurrent)
{
    QString id;
    try {
        id = assetControlId(assetId);
    } catch (const AssetControlException &) {
        throw AssetControlException(u"Choose a valid asset to open its settings."_s);
    }
    _checkCurrent(isCurrent);
    std::unique_ptr<MapCategoryEditingRepository> client = co_await assetControl();
    std::optional<AssetControlAction> action;
    // The failure is held until the client is closed, so `close` runs on both paths. If
    // `assetControl` itself throws, there is no client to close yet.
    std::exception_ptr failure;
    try {
        action = co_await loadWith(*client, id, isCurrent);
    } catch (...) {
        failure = std::current_exception();
    }
    client->close();
    if (failure)
        std::rethrow_exception(failure);
    co_return action;
}

QCoro::Task<std::optional<AssetControlAction>>
MapAssetSettings::loadWith(MapCategoryEditingRepository &client, QString assetId,
                           std::function<bool()> isCurrent)
{
    _checkCurrent(isCurrent);
    co_await client.verifySession();
    _checkCurrent(isCurrent);
    const AssetControlDetail detail = co_await client.detail(assetId);
    _checkCurrent(isCurrent);
    // The answer counts only for the session that asked.
    co_await client.verifySession();
    _checkCurrent(isCurrent);
    if (detail.asset.id != assetId)
        throw AssetControlException(u"The asset identity changed. Reload the fleet."_s);
    // All matches are collected, not just the first: none means no settings page, one goes on, two
    // are refused as ambiguous.
    QList<AssetControlAction> settings;
    for (const AssetControlAction &action : detail.actions) {
        if (action.key == u"settings")
            settings.append(action);
    }
    if (settings.isEmpty())
        co_return std::nullopt;
    if (settings.size() > 1)
        unverifiable();
    std::optional<AssetControlAction> action;
    try {
        // The round trip through JSON puts the action through the checks of `fromJson`.
        action = AssetControlAction::fromJson(settings.first().toJson());
    } catch (const AssetControlException &) {
        unverifiable();
    }
    if (action->assetId() != assetId)
        unverifiable();
    co_return action;
}

// An empty `isCurrent` counts as a changed view.
void MapAssetSettings::_checkCurrent(const std::function<bool()> &isCurrent)
{
    if (!isCurrent || !isCurrent())
        throw AssetControlException(u"The fleet view changed. Open asset settings again."_s);
}
