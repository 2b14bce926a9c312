/*
 * Turns the raw reply of the ticket endpoint into a checked WebSessionTicket, or throws. The bytes
 * are decoded to text first, then parsed as JSON, then compared field by field with what was asked
 * for. A body that can't be read as a JSON object throws kInvalid, while a readable one whose
 * values don't fit throws kUnconfirmed, so the message tells the two cases apart.
 */
#include "app/webview/web_session_ticket.h"

#include "app/webview/web_session_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString kInvalid = QStringLiteral("The platform returned an invalid user session response.");
const QString kUnconfirmed
    = QStringLiteral("The platform did not confirm the requested user session.");

QString decoded(const QByteArray &body, const QString &contentType)
{
    // Quotes around the name are optional: both charset=utf-8 and charset="utf-8" capture utf-8. A
    // content type without a charset is read as UTF-8.
    static const QRegularExpression charset(QStringLiteral(R"(charset\s*=\s*"?([A-Za-z0-9._:-]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = charset.match(contentType);
    const QByteArray name = match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("utf-8");
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        throw WebSessionException(kInvalid);
    // The conversion to QString is what runs the decoder, so hasError() has a meaning only after
    // this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw WebSessionException(kInvalid);
    return text;
}

// A missing key and a JSON null both give nullopt; a value of another type, such as a number,
// rejects the whole ticket.
std::optional<QString> optionalText(const QJsonObject &target, QStringView key)
{
    const QJsonValue value = target.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw WebSessionException(kUnconfirmed);
    return value.toString();
}

} // namespace

WebSessionTicket WebSessionTicket::fromReply(const QByteArray &body, const QString &contentType,
                                             qint64 requestedUserId)
{
    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(decoded(body, contentType).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw WebSessionException(kInvalid);
    const QJsonObject reply = document.object();
    static const QRegularExpression ticketRule(QStringLiteral("^[A-Za-z0-9_-]{32,256}$"));
    const QJsonValue ticket = reply.value(u"ticket");
    const QJsonValue path = reply.value(u"exchange_path");
    const QJsonValue target = reply.value(u"target");
    if (!ticket.isString() || !ticketRule.match(ticket.toString()).hasMatch())
        throw WebSessionException(kUnconfirmed);
    if (path.toString() != QLatin1StringView(kExchangePath) || !target.isObject())
        throw WebSessionException(kUnconfirmed);
    const QJsonValue id = target.toObject().value(u"website_user_id");
    if (!id.isDouble() || id.toDouble() != double(requestedUserId))
        throw WebSessionException(kUnconfirmed);
    return {
        .ticket = ticket.toString(),
        .exchangePath = path.toString(),
        .websiteUserId = requestedUserId,
        .name = optionalText(target.toObject(), u"name"),
        .email = optionalText(target.toObject(), u"email"),
    };
}
