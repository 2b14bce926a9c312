/*
 * Builds the values that routes answer with: factories fill in status, headers and body, while the
 * cookie methods append finished Set-Cookie values to a list of their own. Replies with a body go
 * through withBody(), which gives them their one Content-Type; a redirect carries only a Location.
 * Nothing is written to a socket here: the HTTP server's serialize() turns the result into bytes
 * and takes the status text and the date format from reasonPhrase() and httpDate().
 */
#include "tools/demo_platform/demo_response.h"

#include <QDateTime>
#include <QLocale>

namespace {

DemoResponse withBody(int status, const QByteArray &contentType, QByteArray body)
{
    DemoResponse response;
    response.status = status;
    response.setHeader("Content-Type", contentType);
    response.body = std::move(body);
    return response;
}

} // namespace

void DemoResponse::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removing before appending leaves one entry per name whatever its case, and moves a replaced
    // header to the end of the list.
    headers.removeIf(
        [&name](const auto &entry) { return name.compare(entry.first, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

QByteArray DemoResponse::header(QByteArrayView name) const
{
    // An absent header and one with an empty value both come back empty.
    for (const auto &[key, value] : headers) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void DemoResponse::setCookie(const QByteArray &name, const QByteArray &value,
                             const CookieAttributes &attributes)
{
    QByteArray line = name + '=' + value;
    // Without a maxAge neither attribute is written, which makes this a browser-session cookie.
    // With one, both carry the same lifetime: 3600 seconds gives a date one hour from now and
    // "Max-Age=3600".
    if (attributes.maxAge) {
        const qint64 seconds = attributes.maxAge->count();
        line += "; expires="
            + DemoResponse::httpDate(QDateTime::currentDateTimeUtc().addSecs(seconds));
        line += "; Max-Age=" + QByteArray::number(seconds);
    }
    if (attributes.httpOnly)
        line += "; HttpOnly";
    if (!attributes.path.isEmpty())
        line += "; Path=" + attributes.path;
    if (!attributes.sameSite.isEmpty())
        line += "; SameSite=" + attributes.sameSite;
    if (attributes.secure)
        line += "; Secure";
    // Appended, not replaced: setting one name twice sends two Set-Cookie lines, in call order.
    cookies.append(line);
}

void DemoResponse::expireCookie(const QByteArray &name, const QByteArray &path)
{
    // Browsers identify a cookie by name, domain and path, so `path` must be the one it was set
    // with, or the old cookie stays.
    cookies.append(name + "=\"\"; expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0; Path=" + path
                   + "; SameSite=Lax; Secure");
}

DemoResponse DemoResponse::json(const QJsonDocument &document, int status)
{
    return withBody(status, "application/json", document.toJson(QJsonDocument::Compact));
}

DemoResponse DemoResponse::json(const QJsonObject &object, int status)
{
    return json(QJsonDocument(object), status);
}

DemoResponse DemoResponse::json(const QJsonArray &array, int status)
{
    return json(QJsonDocument(array), status);
}

DemoResponse DemoResponse::html(const QString &html, int status)
{
    return withBody(status, "text/html; charset=utf-8", html.toUtf8());
}

DemoResponse DemoResponse::text(const QString &text, int status)
{
    return withBody(status, "text/plain; charset=utf-8", text.toUtf8());
}

DemoResponse DemoResponse::image(QByteArray bytes, const QByteArray &contentType,
                                 const QByteArray &cacheControl)
{
    DemoResponse response = withBody(200, contentType, std::move(bytes));
    response.setHeader("Cache-Control", cacheControl);
    return response;
}

DemoResponse DemoResponse::redirect(const QString &location, int status)
{
    DemoResponse response;
    response.status = status;
    // The location is not percent-encoded here, so callers pass it ready for use; serialize() only
    // turns line breaks into spaces.
    response.setHeader("Location", location.toUtf8());
    return response;
}

DemoResponse DemoResponse::error(int status, const QString &detail)
{
    // With 404 and the detail "no such page" the body is "404 Not Found: no such page" and a line
    // feed; without a detail the colon goes too.
    QString text = QString::number(status) + u' ' + QString::fromLatin1(reasonPhrase(status));
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return DemoResponse::text(text + u'\n', status);
}

QByteArray DemoResponse::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // A status without an entry still gets a phrase, so 418 goes out as "418 Status".
    default:
        return "Status";
    }
}

QByteArray DemoResponse::httpDate(const QDateTime &time)
{
    // The C locale keeps day and month names English on every system, as HTTP requires. The quoted
    // 'GMT' is literal text, so the conversion to UTC is what makes it true: 14:00 at UTC+2 is
    // written as 12:00:00 GMT.
    return QLocale::c()
        .toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
        .toLatin1();
}
