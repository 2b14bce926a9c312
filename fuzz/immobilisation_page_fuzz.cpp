// The asset immobilisation page. The first line is the asset id the page was
// asked for; the rest is the page. The reader either refuses the page with
// its own message or returns a snapshot of that asset with collapsed texts.

#include "app/platform_data/live_map_exception.h"
#include "app/platform_data/live_map_immobilisation.h"
#include "fuzz/fuzz_input.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString assetId = input.takeTextLine();
    const QString html = input.restText();
    try {
        const LiveMapImmobilisation page = detail::parseImmobilisation(
            html, assetId, QUrl(QStringLiteral("https://fleet.example")));
        FUZZ_CHECK(page.assetId() == assetId);
        FUZZ_CHECK(!page.commandFailed() || page.notice());
        FUZZ_CHECK(page.assetStatus() == page.assetStatus().trimmed());
    } catch (const LiveMapException &error) {
        FUZZ_CHECK(error.message()
                   == QStringLiteral("The platform returned unexpected immobilisation data."));
    }
    return 0;
}
