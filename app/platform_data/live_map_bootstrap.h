#pragma once

#include "app/platform_data/map_stats_tiles.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class HtmlDocument;

// A client that a superuser may choose on the map page.
struct LiveMapClient
{
    // A positive decimal integer without a leading zero.
    QString id;
    // The option's text, whitespace collapsed.
    QString name;

    friend bool operator==(const LiveMapClient &, const LiveMapClient &) = default;
};

// What the platform announces on its "/map/" page for one session: the map
// engines' keys, the CSRF token for writes, the account's kind and client
// choices, and the fleet statistics tiles.
struct LiveMapBootstrap
{
    // Never empty.
    QString mapboxToken;
    // ASCII letters and digits; never empty.
    QString csrfToken;
    std::optional<QString> googleMapsKey;
    bool superuser = false;
    // Empty when the page has no client selector.
    QList<LiveMapClient> clients;
    std::optional<QString> selectedClientId;
    QList<MapStatsTileDescriptor> statsTiles;
    QList<MapStatsBucketDescriptor> statsBuckets;

    friend bool operator==(const LiveMapBootstrap &, const LiveMapBootstrap &) = default;
};

// The pieces of the map page, each a plain function over text or a parsed
// document, for LiveMapApi::bootstrap.
namespace detail {

struct LiveMapScope
{
    bool superuser = false;
    QList<LiveMapClient> clients;
    std::optional<QString> selectedClientId;
};

// The account's kind and client choices (throws LiveMapException).
LiveMapScope mapScope(const HtmlDocument &document, const QUrl &origin);
// The CSRF token of a "set-cookie" value.
std::optional<QString> csrfCookie(const QString &setCookie);
// The CSRF token of the page's "csrfmiddlewaretoken" input.
std::optional<QString> maskedCsrf(const QString &html);
// The Mapbox public token written in a page or script.
std::optional<QString> mapboxToken(const QString &text);
// The Google Maps key of the page's API loader script.
std::optional<QString> googleMapsKeyFromHtml(const QString &html);
// The "GoogleApiKey" assignment of the platform's map script.
std::optional<QString> googleMapsKeyFromScript(const QString &script);
// Whether `key` has the form of a Google API key.
bool isGoogleMapsKey(const QString &key);
// The "src" values of the page's script tags, entities unescaped, in order.
QStringList scriptSources(const QString &html);
// Bytes as UTF-8 with no invalid sequence; nullopt otherwise.
std::optional<QString> decodeStrictUtf8(const QByteArray &bytes);
// `body` decoded in the character set its Content-Type names (throws
// LiveMapFormatException for bytes invalid in a strict set).
QString decodeByContentType(const QByteArray &body, const QByteArray &contentType);

} // namespace detail
