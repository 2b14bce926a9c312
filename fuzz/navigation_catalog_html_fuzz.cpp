// The navigation the platform renders into its apps page, and a lazy menu
// reply. The first line chooses: "page" reads the rest as the apps page,
// anything else reads the rest as a menu reply with that line as its
// content type. The reader refuses with its own message or returns pages
// of the platform origin within the caps.

#include "app/navigation/navigation_catalog_html.h"
#include "fuzz/fuzz_input.h"

#include <QUrl>

namespace {

const QUrl kOrigin(QStringLiteral("https://fleet.example"));

void checkPages(const QList<navigation_html::MutablePage> &pages)
{
    FUZZ_CHECK(pages.size() <= navigation_html::kMaxPages);
    for (const navigation_html::MutablePage &page : pages) {
        FUZZ_CHECK(!page.title.isEmpty() && page.title.size() <= 180);
        FUZZ_CHECK(page.url.host() == kOrigin.host() && page.url.scheme() == u"https");
        FUZZ_CHECK(page.badge.size() <= 40 && page.icon.size() <= 160);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray mode = input.takeLine();
    try {
        if (mode == "page") {
            const navigation_html::ParsedDocument page = navigation_html::parseDocument(
                input.restText(), kOrigin, kOrigin.resolved(QUrl(QStringLiteral("/apps/"))));
            FUZZ_CHECK(!page.apps.isEmpty() && page.apps.size() <= navigation_html::kMaxApps);
            FUZZ_CHECK(page.pageCount() <= navigation_html::kMaxPages);
            for (const navigation_html::MutableApp &app : page.apps)
                checkPages(app.pages);
            checkPages(page.favourites);
            for (const navigation_html::MenuJob &job : page.jobs)
                FUZZ_CHECK(job.app >= 0 && job.app < page.apps.size()
                           && job.url.path().startsWith(u"/nav/menu/"));
            page.toCatalogueDocument({});
        } else {
            const QUrl menu = kOrigin.resolved(QUrl(QStringLiteral("/nav/menu/fleet/")));
            checkPages(navigation_html::parseMenu(input.rest(), mode, menu, kOrigin));
        }
    } catch (const NavigationCatalogApiException &error) {
        FUZZ_CHECK(!error.message().isEmpty());
    }
    return 0;
}
