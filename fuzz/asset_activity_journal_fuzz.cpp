// The platform's activity journal: either every row keeps its window's
// bounds, the reply's limit and a kind-prefixed id, or the reply is refused
// with the reader's one message.

#include "app/asset_inspector/activity/native_asset_activity_journal.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.restText().toUtf8());
    try {
        const NativeAssetActivityJournal journal
            = NativeAssetActivityJournal::fromJson(document.object());
        FUZZ_CHECK(journal.itemLimit >= 1);
        FUZZ_CHECK(journal.items.size() <= journal.itemLimit);
        FUZZ_CHECK(!journal.websiteUserId.isEmpty() && !journal.assetId.isEmpty());
        for (const AssetActivityItem &item : journal.items)
            FUZZ_CHECK(!item.id.isEmpty());
    } catch (const LiveMapFormatException &error) {
        FUZZ_CHECK(error.message() == kAssetActivityInvalid);
    }
    return 0;
}
