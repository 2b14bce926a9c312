// The check of the hub's account search reply: no input breaks it, and what
// it accepts keeps the limits the search results rely on.

#include "app/native_hub/native_search_result.h"
#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/map_platform_id.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    // First line: the website user id the reply must name.
    const QString websiteUserId = input.takeTextLine();
    const QJsonDocument document = QJsonDocument::fromJson(input.rest());
    if (!document.isObject())
        return 0;
    try {
        const NativeSearchPage page = readNativeSearchPage(document.object(), websiteUserId);
        FUZZ_CHECK(page.results.size() <= NativeSearchPage::kMaxResults);
        for (const NativeSearchResult &hit : page.results) {
            FUZZ_CHECK(isMapPlatformId(hit.id));
            FUZZ_CHECK(hit.title.size() <= 400);
            FUZZ_CHECK(hit.categories.size() <= 50 && hit.actions.size() <= 4);
            FUZZ_CHECK(!hit.assetCount || *hit.assetCount >= 0);
            if (hit.type == QStringLiteral("client"))
                FUZZ_CHECK(hit.clientId == hit.id);
            for (const NativeHubAction &action : hit.actions) {
                FUZZ_CHECK(!action.assetId() || *action.assetId() == hit.id);
                if (action.kind() == NativeHubAction::Kind::web)
                    FUZZ_CHECK(action.path() && action.path()->startsWith(u'/')
                               && !action.path()->startsWith(QStringLiteral("//")));
            }
        }
    } catch (const LiveMapException &) {
    } catch (const LiveMapFormatException &) { }
    return 0;
}
