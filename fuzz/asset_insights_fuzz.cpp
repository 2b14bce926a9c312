// The platform's insights reply: either its days run oldest first inside
// the asked window, or the reply is refused with the reader's one message.

#include "app/asset_inspector/insights/native_asset_insights.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QJsonDocument document = QJsonDocument::fromJson(input.restText().toUtf8());
    try {
        const NativeAssetInsights insights = NativeAssetInsights::fromJson(document.object());
        FUZZ_CHECK(!insights.websiteUserId.isEmpty() && !insights.assetId.isEmpty());
        const QList<AssetUtilisationDay> &days = insights.utilisation.rows;
        for (qsizetype i = 0; i < days.size(); ++i) {
            FUZZ_CHECK(days[i].date >= insights.window.from && days[i].date <= insights.window.to);
            FUZZ_CHECK(i == 0 || days[i - 1].date < days[i].date);
        }
    } catch (const LiveMapFormatException &error) {
        FUZZ_CHECK(error.message() == kAssetInsightsInvalid);
    }
    return 0;
}
