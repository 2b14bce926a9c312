/*
 * Takes the signed link out of the platform's JSON reply and accepts it only if it leads to the
 * expected page of the given site.
 */
#include "app/native_account/training_link_reply.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QUrl> parseTrainingLinkUrl(const QByteArray &body, const QUrl &trainingSite)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue value = document.object().value(QStringLiteral("url"));
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1StringView("https") || url.host().isEmpty()
        || url.host() != trainingSite.host() || url.port() != trainingSite.port()
        || !url.userInfo().isEmpty() || url.path() != QLatin1StringView("/training/signed-in/"))
        return std::nullopt;
    return url;
}
