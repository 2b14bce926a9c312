/*
 * Asks the platform for a signed link to the training site, falling back to the plain page at each
 * obstacle, and hands an address to the browser. The client's deleter closes it, so early returns
 * and exceptions need no clean-up of their own. The session is read before and after the request,
 * and the link counts only if both readings agree.
 */
#include "app/native_account/signed_training_url.h"

#include "app/native_account/training_link_reply.h"
#include "app/platform_request/platform_http_client.h"
#include "platform/url_launcher/url_launcher.h"

#include <QUrlQuery>

#include <memory>

QCoro::Task<QUrl> resolveSignedTrainingUrl(CorvessenConfig config, SessionReader readSession,
                                           std::chrono::milliseconds timeout)
{
    const QUrl fallback = config.trainingSiteUrl(QStringLiteral("/training/"));
    if (!readSession)
        co_return fallback;
    // A client of its own, closed whatever the outcome.
    const std::shared_ptr<PlatformHttpClient> client(
        new PlatformHttpClient(QUrl(config.platformOrigin()), readSession),
        [](PlatformHttpClient *closing) {
            closing->dispose();
            closing->deleteLater();
        });
    if (!client->originIsUsable())
        co_return fallback;
    try {
        // Without a session there is nobody to sign a link for, so no request is sent.
        const std::optional<QString> first = co_await client->readSession();
        if (!first)
            co_return fallback;
        PlatformGet request;
        QUrl url = client->resolve(QStringLiteral("/training-link/"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("next"), QStringLiteral("/training/"));
        url.setQuery(query);
        request.url = url;
        request.accept = QByteArrayLiteral("application/json");
        request.headers = {{QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")}};
        request.maxBytes = 64 * 1024;
        request.timeout = timeout;
        const PlatformReply reply = co_await client->get(std::move(request), *first);
        const std::optional<QString> second = co_await client->readSession();
        // A different second reading means that the user signed out or changed during the request,
        // and the link would belong to the earlier session.
        if (reply.status != 200 || second != first)
            co_return fallback;
        const std::optional<QUrl> signedUrl = parseTrainingLinkUrl(reply.body, fallback);
        co_return signedUrl.value_or(fallback);
    } catch (const std::exception &) {
        co_return fallback;
    }
}

bool launchTrainingVideos(UrlLauncher *launcher, const QUrl &url)
{
    // QUrl keeps the scheme in lower case, so an address written with "HTTPS" passes too.
    if (!launcher || !url.isValid() || url.scheme() != QLatin1StringView("https")
        || url.host().isEmpty())
        return false;
    return launcher->launch(url);
}
