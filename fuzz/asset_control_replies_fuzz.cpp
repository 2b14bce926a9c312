// The readers of the asset-control replies: the hierarchy, pages and
// details, the editor and bulk records, the two histories and the saved
// view. No input breaks them; what they accept holds checked ids and
// consistent counts, and anything else is a format error.

#include "app/asset_control/records/asset_control_editor_records.h"
#include "app/asset_control/records/asset_control_history_records.h"
#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/records/asset_control_view_preferences.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

namespace {

// Passing an id through assetControlId again has to give the same text, so a reader that let
// through an id the checker would alter fails here.
void checkIds(const QStringList &ids)
{
    for (const QString &id : ids)
        FUZZ_CHECK(assetControlId(id) == id);
}

// The status all is the sum over the other statuses in a page's counts, so a single asset must
// never carry it.
void checkAsset(const AssetControlAsset &asset)
{
    checkIds({asset.id});
    FUZZ_CHECK(asset.status != AssetControlStatus::all);
    FUZZ_CHECK(!asset.statusLabel().isEmpty());
    checkIds(asset.categoryIds());
}

// Each reader gets its own try block, so a refusal by one still lets the next see the same reply.
// Only the two asset-control exceptions count as a refusal; another type escapes and ends the run.
// A failed FUZZ_CHECK is not caught here either, since it aborts through qFatal instead of
// throwing.
template<typename Read> void attempt(Read read)
{
    try {
        read();
    } catch (const AssetControlFormatException &) {
    } catch (const AssetControlArgumentException &) { }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // Bytes that are not JSON, or whose top level is not an object, become an empty object, so the
    // readers still run and have to cope with every member missing.
    const QJsonObject reply = QJsonDocument::fromJson(input.rest()).object();
    attempt([&] {
        const AssetControlBootstrap bootstrap = AssetControlBootstrap::fromJson(reply);
        FUZZ_CHECK(bootstrap.features.bulkLimit <= 100);
        for (const AssetControlScope &scope : bootstrap.scopes)
            FUZZ_CHECK(scope.type != u"all" && scope.id);
        // The result is dropped: the call only has to get through whatever scopes the reader
        // accepted.
        AssetControlHierarchyVisibility().visibleScopes(bootstrap.scopes);
    });
    attempt([&] {
        const AssetControlPage page = AssetControlPage::fromJson(reply);
        // With 3 active, 2 activationReady and 1 deactivated, the count for all must be 6.
        FUZZ_CHECK(page.counts.of(AssetControlStatus::all)
                   == page.counts.of(AssetControlStatus::active)
                       + page.counts.of(AssetControlStatus::activationReady)
                       + page.counts.of(AssetControlStatus::deactivated));
        for (const AssetControlAsset &asset : page.items)
            checkAsset(asset);
    });
    attempt([&] {
        const AssetControlDetail detail = AssetControlDetail::fromJson(reply);
        checkAsset(detail.asset);
        // An action names its asset itself, so this catches one that would act on a different
        // asset from the one shown.
        for (const AssetControlAction &action : detail.actions)
            FUZZ_CHECK(action.assetId() == detail.asset.id);
    });
    // The summary and the categories have no property checked here; reading or refusing is enough.
    attempt([&] { AssetControlSummary::fromJson(reply); });
    attempt([&] { AssetControlCategories::fromJson(reply); });
    attempt([&] {
        const AssetControlEditorData editor = AssetControlEditorData::fromJson(reply);
        // A field listed as editable must also be present in fields, or there would be no entry
        // behind it.
        for (const QString &field : editor.editableFields)
            FUZZ_CHECK(editor.fields.contains(field));
    });
    attempt([&] {
        const AssetControlBulkOptions options = AssetControlBulkOptions::fromJson(reply);
        checkIds(options.assetIds);
        for (const AssetControlSite &site : options.sites)
            FUZZ_CHECK(!site.label().isEmpty());
    });
    attempt([&] {
        const AssetControlBulkResult result = AssetControlBulkResult::fromJson(reply);
        // Only the sizes are compared, not which ids were applied.
        FUZZ_CHECK(result.items.size() == result.appliedIds.size());
    });
    attempt([&] {
        const AssetControlChangesPage page = AssetControlChangesPage::fromJson(reply);
        // From page 3 the next page is 4 or absent, so paging can neither skip nor loop.
        FUZZ_CHECK(!page.nextPage || *page.nextPage == page.page + 1);
    });
    attempt([&] {
        const AssetControlDeviceLogPage page = AssetControlDeviceLogPage::fromJson(reply);
        FUZZ_CHECK(!page.columns.isEmpty());
    });
    attempt([&] {
        const AssetControlViewPreferences view = AssetControlViewPreferences::fromJson(reply);
        FUZZ_CHECK(AssetControlViewPreferences::fromJson(view.toJson()) == view);
    });
    return 0;
}
