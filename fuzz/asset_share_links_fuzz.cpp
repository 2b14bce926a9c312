// The share-link list reply: every link it returns has a token of the
// token form, a link address on the platform for that token and a window
// that ends after it starts; anything else is refused with a format error.

#include "app/asset_inspector/asset_share_link.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"

#include <QJsonDocument>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QUrl origin(QStringLiteral("https://fleet.example"));
    const QJsonDocument document = QJsonDocument::fromJson(input.restText().toUtf8());
    try {
        const QList<AssetShareLink> links = detail::readShareLinks(document.object(), origin);
        QSet<QString> tokens;
        for (const AssetShareLink &link : links) {
            FUZZ_CHECK(assetShareToken(link.token) == link.token);
            FUZZ_CHECK(link.url.path() == QStringLiteral("/share/") + link.token + u'/');
            FUZZ_CHECK(link.windowEnd > link.windowStart);
            FUZZ_CHECK(!(link.revoked && link.isValid) && link.viewCount >= 0);
            FUZZ_CHECK(link.windowStart.timeSpec() == Qt::UTC);
            FUZZ_CHECK(!tokens.contains(link.token));
            tokens.insert(link.token);
        }
    } catch (const LiveMapFormatException &) { }
    return 0;
}
