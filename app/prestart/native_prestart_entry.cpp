/*
 * Decides whether a pre-start link can open as a native checklist from the cached data, and opens
 * it if so. openNativePrestart waits for the handset, syncs when the linked asset is unknown, then
 * takes asset and guide from nativePrestartChoice and pushes the checklist page. It asks current()
 * again after both waits, because the account or the cache may have changed meanwhile.
 */
#include "app/prestart/native_prestart_entry.h"

#include "app/prestart/checklist/prestart_rules.h"
#include "app/prestart/checklist/prestart_scaffold.h"
#include "app/prestart/checklist/prestart_screen.h"
#include "app/prestart_data/store/asset_cache.h"
#include "app/widgets/cv_theme_host.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

namespace {

std::optional<CachedAsset> linkedAsset(const AssetCache &cache, const PrestartLink &link)
{
    // The serial wins: when it matches no cached asset the result is empty, and assetId is not
    // tried.
    if (link.prestartId)
        return cache.assetBySerial(*link.prestartId);
    if (link.assetId)
        return cache.assetById(*link.assetId);
    return std::nullopt;
}

} // namespace

std::optional<NativePrestartChoice>
nativePrestartChoice(const AssetCache &cache, const PrestartLink &link, const QDateTime &now)
{
    const std::optional<CachedAsset> asset = linkedAsset(cache, link);
    if (!asset || !asset->offlineEligible)
        return std::nullopt;
    if (cache.requiresQualifications(asset->id)) {
        const std::optional<SyncMetaRow> meta = cache.meta();
        const QualificationContext context
            = cache.qualificationContext(asset->id, meta ? meta->websiteUserId : std::nullopt);
        if (qualificationRefusal(context, {}, now))
            return std::nullopt;
    }
    const QList<qint64> guides = cache.guideIdsFor(asset->id);
    std::optional<qint64> guideId;
    // With guides 4 and 9, template 9 picks 9 and template 5 refuses; with guide 4 alone, template
    // 5 still picks 4.
    if (link.templateId && guides.contains(*link.templateId))
        guideId = link.templateId;
    else if (guides.size() == 1)
        guideId = guides.first();
    else if (!guides.isEmpty())
        return std::nullopt;
    if (!guideId)
        return NativePrestartChoice {*asset, std::nullopt};
    // A listed guide whose bundle is not cached refuses the link, so the default questions do not
    // stand in for it.
    const std::optional<GuideBundle> bundle = cache.guide(*guideId);
    if (!bundle)
        return std::nullopt;
    return NativePrestartChoice {*asset, bundle};
}

QCoro::Task<bool> openNativePrestart(NativePrestartEntryInputs inputs, PrestartLink link)
{
    const bool ready = co_await inputs.handsetReady();
    // Tested before ready, so a stale link reports true even when the handset is not ready.
    if (!inputs.current())
        co_return true;
    if (!ready)
        co_return false;
    if (!linkedAsset(*inputs.cache, link)) {
        co_await inputs.sync();
        if (!inputs.current())
            co_return true;
    }
    const std::optional<NativePrestartChoice> choice
        = nativePrestartChoice(*inputs.cache, link, QDateTime::currentDateTimeUtc());
    Navigator *navigator = inputs.context ? Navigator::of(inputs.context, true) : nullptr;
    if (!choice || !navigator)
        co_return false;
    PrestartScreenInputs screen;
    screen.asset = choice->asset;
    screen.bundle = choice->bundle;
    screen.cache = inputs.cache;
    screen.queue = inputs.queue;
    screen.supportDirectory = inputs.supportDirectory;
    screen.platformOrigin = inputs.platformOrigin;
    screen.network = inputs.network;
    screen.onRecorded = inputs.onRecorded;
    auto *route = new Route(PrestartScreen::kRouteName,
                            themedPrestartPage<PrestartScreen>(std::move(screen)));
    // Not awaited, so true is returned once the page is pushed, not when the operator leaves it.
    [[maybe_unused]] QCoro::Task<QVariant> shown = navigator->push(route);
    navigator->window()->raise();
    navigator->window()->activateWindow();
    co_return true;
}
