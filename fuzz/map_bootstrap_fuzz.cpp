// The map page that announces a session's configuration, and its statistics
// tiles. The first line is the reply's Content-Type, the second its
// "set-cookie" value; the rest is the page. Every reader either finds what it
// looks for in the form it promises or finds nothing.

#include "app/platform_data/live_map_bootstrap.h"
#include "app/platform_data/live_map_exception.h"
#include "fuzz/fuzz_input.h"
#include "toolkit/html/html_document.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isAsciiAlphanumeric(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]+$"));
    return pattern.match(text).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArray contentType = input.takeLine();
    const QString setCookie = input.takeTextLine();

    if (const auto token = detail::csrfCookie(setCookie))
        FUZZ_CHECK(isAsciiAlphanumeric(*token));

    QString html;
    try {
        html = detail::decodeByContentType(input.rest(), contentType);
    } catch (const LiveMapFormatException &) {
        return 0;
    }
    if (const auto token = detail::maskedCsrf(html))
        FUZZ_CHECK(isAsciiAlphanumeric(*token));
    if (const auto token = detail::mapboxToken(html))
        FUZZ_CHECK(!token->isEmpty());
    if (const auto key = detail::googleMapsKeyFromHtml(html))
        FUZZ_CHECK(detail::isGoogleMapsKey(*key));
    if (const auto key = detail::googleMapsKeyFromScript(html))
        FUZZ_CHECK(detail::isGoogleMapsKey(*key));
    detail::scriptSources(html);

    const HtmlDocument document = HtmlDocument::parse(html);
    try {
        const detail::LiveMapScope scope
            = detail::mapScope(document, QUrl(QStringLiteral("https://fleet.example")));
        if (scope.selectedClientId) {
            const bool offered = std::any_of(
                scope.clients.cbegin(), scope.clients.cend(),
                [&](const LiveMapClient &client) { return client.id == *scope.selectedClientId; });
            FUZZ_CHECK(offered);
        }
    } catch (const LiveMapException &) { }

    const MapStatsDescriptors stats = webMapStatsDescriptors(document);
    for (const MapStatsTileDescriptor &tile : stats.tiles)
        FUZZ_CHECK(knownMapStatsTile(tile.key) != nullptr);
    return 0;
}
