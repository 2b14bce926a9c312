#pragma once

#include <QByteArray>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// One download of the pre-start file caches: a GET without credentials or
// redirects whose body is kept only for a 200 answer within `maxBytes`
// (announced and read) and of an accepted content type, all within
// `limit`. None for anything else.
struct CacheDownload
{
    QUrl url;
    QByteArray accept;
    qint64 maxBytes = 0;
    std::chrono::milliseconds limit {20'000};
    // Given the Content-Type (empty when absent).
    std::function<bool(const QByteArray &)> acceptsType;
};

QCoro::Task<std::optional<QByteArray>>
downloadForCache(std::shared_ptr<QNetworkAccessManager> network, CacheDownload download);
