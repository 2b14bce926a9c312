// Navigation catalogue documents as the page script and the HTTP reader hand
// them over, and the page address rule. The first line is an address checked
// against the platform origin; the rest is a document. Whatever passes keeps
// the catalogue's bounds, and every address in it passes the rule again.

#include "app/navigation/navigation_catalog.h"
#include "app/navigation/navigation_catalog_format_exception.h"
#include "app/navigation/navigation_page_uri.h"
#include "fuzz/fuzz_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));

bool isPlatformPage(const QUrl &url)
{
    return navigationPageUri(url.toString(QUrl::FullyEncoded), kOrigin).has_value();
}

void checkCatalog(const NavigationCatalog &catalog)
{
    FUZZ_CHECK(catalog.apps().size() <= NavigationCatalog::kMaxApps);
    FUZZ_CHECK(catalog.favourites().size() <= NavigationCatalog::kMaxFavourites);
    FUZZ_CHECK(!catalog.complete() || catalog.failedApps().isEmpty());
    QSet<QString> ids;
    qsizetype pages = 0;
    for (const NavigationApp &app : catalog.apps()) {
        FUZZ_CHECK(!ids.contains(app.id));
        ids.insert(app.id);
        FUZZ_CHECK(isPlatformPage(app.url));
        FUZZ_CHECK(app.pages.size() <= NavigationApp::kMaxPages);
        pages += app.pages.size();
        for (const NavigationPage &page : app.pages)
            FUZZ_CHECK(isPlatformPage(page.url) && !page.title.trimmed().isEmpty());
    }
    FUZZ_CHECK(pages <= NavigationCatalog::kMaxTotalPages);
    for (const NavigationPage &page : catalog.favourites())
        FUZZ_CHECK(isPlatformPage(page.url));
    if (catalog.allApps())
        FUZZ_CHECK(isPlatformPage(catalog.allApps()->url));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const std::optional<QUrl> address = navigationPageUri(input.takeTextLine(), kOrigin);
    if (address)
        FUZZ_CHECK(address->scheme() == u"https" && address->host() == u"fleet.example");

    const QJsonDocument json = QJsonDocument::fromJson(input.rest());
    const QJsonValue value = json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object());
    try {
        checkCatalog(NavigationCatalog::fromJson(value, kOrigin));
    } catch (const NavigationCatalogFormatException &) { }
    return 0;
}
