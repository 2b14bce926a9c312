/*
 * Checks the token's form and extracts the address without throwing, so run() treats an unusable
 * reply like a failed request.
 */
#include "app/asset_inspector/asset_address_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace detail {

bool isMapboxPublicToken(const QString &token)
{
    static const QRegularExpression pattern(u"^pk\\.[A-Za-z0-9._-]+$"_s);
    return pattern.match(token).hasMatch();
}

std::optional<QString> readAddressReply(const QByteArray &body)
{
    // Malformed JSON, an absent key or an empty array yields an empty or undefined value at each
    // step, which the string test below rejects.
    const QJsonValue features = QJsonDocument::fromJson(body).object().value(u"features");
    const QJsonValue name = features.toArray().first().toObject().value(u"place_name");
    if (!name.isString() || name.toString().trimmed().isEmpty())
        return std::nullopt;
    return name.toString().trimmed();
}

} // namespace detail
