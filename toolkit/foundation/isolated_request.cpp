/*
 * Builds a request whose redirect, cookie and cache handling is set explicitly instead of left to
 * Qt's defaults.
 */
#include "toolkit/foundation/isolated_request.h"

#include <QUrl>

QNetworkRequest isolatedNetworkRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // This only stops replies being read from the cache; storing them is turned off separately
    // below.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}
