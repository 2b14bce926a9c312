#include "app/account/saved_tabs_account_reply.h"

#include "app/account/saved_tabs_account_exception.h"
#include "app/platform_request/platform_reply_text.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace {

[[noreturn]] void unconfirmed()
{
    throw SavedTabsAccountException(
        QStringLiteral("The platform could not confirm your own account for saved tabs."));
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const std::optional<QString> text = platformReplyText(body, contentType);
    if (!text)
        unconfirmed();
    return *text;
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
