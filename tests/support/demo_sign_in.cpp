/*
 * Performs the two-step sign-in over HTTP: post the form, take the query from the redirect it
 * answers with, and trade that for cookies. Replies are not checked for errors; a failure shows as
 * a missing redirect or an empty cookie list.
 */
#include "tests/support/demo_sign_in.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <memory>

namespace {

QUrl pageOf(const QUrl &origin, const QString &path)
{
    QUrl url = origin;
    url.setPath(path);
    return url;
}

} // namespace

QCoro::Task<QList<QNetworkCookie>> signInAsDemoUser(QUrl origin)
{
    // Declared before the replies, so they are destroyed first.
    QNetworkAccessManager network;
    QNetworkRequest form(pageOf(origin, QStringLiteral("/app-logout/")));
    form.setHeader(QNetworkRequest::ContentTypeHeader,
                   QStringLiteral("application/x-www-form-urlencoded"));
    // The Location header is the result here; following the redirect would lose it.
    form.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    QUrlQuery fields;
    fields.addQueryItem(QStringLiteral("username"), QStringLiteral("demo@corvessen.test"));
    fields.addQueryItem(QStringLiteral("password"), QStringLiteral("demo-password"));
    std::unique_ptr<QNetworkReply> signedIn(
        network.post(form, fields.query(QUrl::FullyEncoded).toUtf8()));
    co_await signedIn.get();
    const QUrl callback(QString::fromUtf8(signedIn->rawHeader("Location")));
    // A reply without a Location header gives an empty, invalid URL and ends here too.
    if (!callback.isValid() || !callback.hasQuery())
        co_return QList<QNetworkCookie>();

    QUrl exchangeUrl = pageOf(origin, QStringLiteral("/app-exchange/"));
    // Only the callback's query is used: one ending in "?k=v" leads to "/app-exchange/?k=v" at
    // `origin`.
    exchangeUrl.setQuery(QUrlQuery(callback).query());
    QNetworkRequest exchange(exchangeUrl);
    exchange.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> exchanged(network.get(exchange));
    co_await exchanged.get();
    // Without a Set-Cookie header the value converts to an empty list.
    co_return exchanged->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
}

std::optional<QString> demoSessionKey(const QList<QNetworkCookie> &cookies)
{
    // The first match wins, and an empty cookie value still counts as a key.
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == "sessionid")
            return QString::fromUtf8(cookie.value());
    }
    return std::nullopt;
}
