// The readers of the asset-control replies the fleet panel's category
// editing takes: no input breaks them, and what they accept holds ids.

#include "app/asset_control/records/asset_control_records.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

namespace {

void checkIds(const QStringList &ids)
{
    for (const QString &id : ids)
        FUZZ_CHECK(assetControlId(id) == id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonObject reply = QJsonDocument::fromJson(input.rest()).object();
    try {
        const AssetControlEditorData editor = readAssetControlEditor(reply);
        FUZZ_CHECK(assetControlRevision(editor.revision) == editor.revision);
        checkIds({editor.assetId});
        for (const AssetControlCategory &category : editor.categories)
            checkIds({category.id});
    } catch (const AssetControlException &) { }
    try {
        const AssetControlBulkOptions options = readAssetControlBulkOptions(reply);
        checkIds(options.assetIds);
        for (const AssetControlSite &site : options.sites) {
            checkIds({site.id});
            FUZZ_CHECK(!site.label().isEmpty());
        }
    } catch (const AssetControlException &) { }
    try {
        const AssetControlBulkResult result = readAssetControlBulkResult(reply);
        checkIds(result.appliedIds);
        for (const AssetControlBulkResult::Item &item : result.items)
            checkIds(item.categoryIds);
    } catch (const AssetControlException &) { }
    return 0;
}
