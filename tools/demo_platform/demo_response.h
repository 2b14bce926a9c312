#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>

// Attributes of one Set-Cookie line. The defaults are those of the
// platform's own cookies: secure, lax, for the whole site, ending with the
// browser session.
struct CookieAttributes
{
    std::optional<std::chrono::seconds> maxAge;
    bool secure = true;
    bool httpOnly = false;
    QByteArray sameSite = QByteArrayLiteral("Lax");
    QByteArray path = QByteArrayLiteral("/");
};

// A body sent in pieces after the head, one piece per pause, for replies
// that must arrive slowly or end early. The head announces `declaredLength`
// (none: no Content-Length at all), whatever the pieces add up to, and the
// connection closes after the last piece: in good order, or with a reset
// when `reset` is set, as a dropped network would end it.
struct DemoBodyStream
{
    QList<QByteArray> pieces;
    std::chrono::milliseconds pause {0};
    std::optional<qint64> declaredLength;
    bool reset = false;
};

// What a route answers. The server adds Content-Length, Connection and Date.
struct DemoResponse
{
    int status = 200;
    // Header names as they should be written, in order; no Set-Cookie here.
    QList<QPair<QByteArray, QByteArray>> headers;
    // The values of the Set-Cookie headers, one per cookie.
    QList<QByteArray> cookies;
    QByteArray body;
    // Close the connection after this response.
    bool closeConnection = false;
    // Sent in place of `body`.
    std::optional<DemoBodyStream> stream;

    // Replaces every header of that name (case-insensitive).
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(QByteArrayView name) const;

    void setCookie(const QByteArray &name, const QByteArray &value,
                   const CookieAttributes &attributes = {});
    // Tells the client to drop the cookie now.
    void expireCookie(const QByteArray &name, const QByteArray &path = QByteArrayLiteral("/"));

    static DemoResponse json(const QJsonDocument &document, int status = 200);
    static DemoResponse json(const QJsonObject &object, int status = 200);
    static DemoResponse json(const QJsonArray &array, int status = 200);
    // UTF-8 HTML; see route_support.h for a whole page.
    static DemoResponse html(const QString &html, int status = 200);
    static DemoResponse text(const QString &text, int status = 200);
    static DemoResponse redirect(const QString &location, int status = 302);
    // An image the browser may keep as `cacheControl` says.
    static DemoResponse image(QByteArray bytes, const QByteArray &contentType,
                              const QByteArray &cacheControl);
    // A short plain-text body naming the status ("404 Not Found").
    static DemoResponse error(int status, const QString &detail = {});

    static QByteArray reasonPhrase(int status);
    // "Thu, 01 Jan 1970 00:00:00 GMT".
    static QByteArray httpDate(const QDateTime &time);
};
