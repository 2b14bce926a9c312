#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <optional>

// One parsed HTTP request as the routes see it. Everything in it has passed
// the server's checks: the path and query are validly percent-encoded, and
// the body has its declared length.
struct DemoRequest
{
    QByteArray method;
    // The request target exactly as received ("/a%20b/?x=1").
    QByteArray target;
    // The percent-decoded path ("/a b/").
    QString path;
    // The query and, for "application/x-www-form-urlencoded" bodies, the form
    // fields; "+" is a space in both, as browsers send them.
    QUrlQuery query;
    QUrlQuery form;
    // Header names in lower case, values as sent, in their order.
    QList<QPair<QByteArray, QByteArray>> headers;
    QHash<QString, QString> cookies;
    QByteArray body;
    // Values of the route pattern's "<name>" segments.
    QHash<QString, QString> pathParameters;
    QHostAddress peerAddress;

    // Case-insensitive; the first header of that name, or empty.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;

    // Fully decoded values; nullopt when the key is absent.
    std::optional<QString> queryValue(const QString &key) const;
    std::optional<QString> formValue(const QString &key) const;
    std::optional<QString> cookie(const QString &name) const;
    QString pathParameter(const QString &name) const { return pathParameters.value(name); }

    // The media type of Content-Type, lower case, without parameters.
    QByteArray contentType() const;
    // The body parsed as JSON; nullopt when it is not valid JSON.
    std::optional<QJsonDocument> json() const;
};

namespace detail {

// Percent-decodes `encoded`, treating "+" as a space when `plusIsSpace`.
// Returns nullopt for a "%" not followed by two hex digits.
std::optional<QByteArray> percentDecode(QByteArrayView encoded, bool plusIsSpace);

// Parses "a=1&b=2" into a query; nullopt when any part is badly encoded.
std::optional<QUrlQuery> parseUrlEncoded(QByteArrayView encoded);

// Parses a Cookie header ("a=1; b=2"); malformed pairs are skipped.
QHash<QString, QString> parseCookieHeader(QByteArrayView value);

} // namespace detail
