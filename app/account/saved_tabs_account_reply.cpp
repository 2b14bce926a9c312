#include "app/account/saved_tabs_account_reply.h"

#include "app/account/saved_tabs_account_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QVariant>

namespace {

[[noreturn]] void unconfirmed()
{
    throw SavedTabsAccountException(
        QStringLiteral("The platform could not confirm your own account for saved tabs."));
}

// The charset parameter of a Content-Type value, if it names one.
std::optional<QByteArray> charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    QByteArray charset = "ISO-8859-1";
    if (const auto named = charsetOf(contentType))
        charset = *named;
    else if (mediaType == "application/json")
        charset = "UTF-8";
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        unconfirmed();
    QString text = decoder.decode(body);
    if (decoder.hasError())
        unconfirmed();
    return text;
}

bool isJsonInteger(const QJsonValue &value)
{
    // Integer literals come out of the parser as 64-bit integers; a number
    // with a fraction or an exponent, or one beyond 64 bits, as a double.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

} // namespace

SavedTabsAccount readSavedTabsAccountReply(const QByteArray &body, const QByteArray &contentType,
                                           const QUrl &origin)
{
    const QString text = decodeBody(body, contentType);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        unconfirmed();
    const QJsonObject object = document.object();
    const QJsonValue userId = object.value(u"website_user_id");
    const QJsonValue name = object.value(u"name");
    const QJsonValue superuser = object.value(u"is_superuser");
    const QJsonValue isolated = object.value(u"is_isolated");
    const QJsonValue email = object.value(u"email");
    if (!isJsonInteger(userId) || userId.toInteger() < 1)
        unconfirmed();
    if (!name.isString() || name.toString().trimmed().isEmpty())
        unconfirmed();
    if (!superuser.isBool() || isolated != QJsonValue(false))
        unconfirmed();
    if (!email.isUndefined() && !email.isNull() && !email.isString())
        unconfirmed();
    SavedTabsAccount account;
    account.origin = origin;
    account.websiteUserId = userId.toInteger();
    account.name = name.toString().trimmed();
    if (email.isString())
        account.email = email.toString();
    account.isSuperuser = superuser.toBool();
    return account;
}
