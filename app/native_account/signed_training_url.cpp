#include "app/native_account/signed_training_url.h"

#include "app/native_account/training_link_reply.h"
#include "platform/url_launcher/url_launcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

struct Reply
{
    int status = 0;
    QByteArray body;
};

QCoro::Task<std::optional<Reply>> fetchTrainingLink(QUrl origin, QString session,
                                                    std::chrono::milliseconds timeout)
{
    QUrl url = origin.resolved(QUrl(QStringLiteral("/training-link/")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("next"), QStringLiteral("/training/"));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The session travels only in the Cookie header written here.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Cookie", "sessionid=" + session.toUtf8());
    request.setRawHeader("Cache-Control", "no-store");

    // A client of its own, closed whatever the outcome.
    const std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> network(
        new QNetworkAccessManager, [](QNetworkAccessManager *manager) { manager->deleteLater(); });
    QNetworkReply *reply = network->get(request);
    auto timedOut = std::make_shared<bool>(false);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [timedOut, reply] {
        *timedOut = true;
        reply->abort();
    });
    deadline.start(timeout);
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    deadline.stop();
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*timedOut || !status.isValid())
        co_return std::nullopt;
    co_return Reply {status.toInt(), reply->readAll()};
}

} // namespace

QCoro::Task<QUrl> resolveSignedTrainingUrl(CorvessenConfig config, SessionReader readSession,
                                           std::chrono::milliseconds timeout)
{
    const QUrl fallback = config.trainingSiteUrl(QStringLiteral("/training/"));
    const QUrl origin(config.platformOrigin());
    if (!origin.isValid() || !CorvessenConfig::isAllowedPlatformOrigin(origin)
        || origin.host().isEmpty() || !origin.userInfo().isEmpty() || !readSession)
        co_return fallback;
    try {
        const std::optional<QString> first = co_await readSession();
        if (!first || first->isEmpty())
            co_return fallback;
        const std::optional<Reply> reply = co_await fetchTrainingLink(origin, *first, timeout);
        const std::optional<QString> second = co_await readSession();
        if (!reply || reply->status != 200 || second != first)
            co_return fallback;
        const std::optional<QUrl> signedUrl = parseTrainingLinkUrl(reply->body, fallback);
        co_return signedUrl.value_or(fallback);
    } catch (const std::exception &) {
        co_return fallback;
    }
}

bool launchTrainingVideos(UrlLauncher *launcher, const QUrl &url)
{
    if (!launcher || !url.isValid() || url.scheme() != QLatin1StringView("https")
        || url.host().isEmpty())
        return false;
    return launcher->launch(url);
}
