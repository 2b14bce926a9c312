/*
 * Decides whether the reply to an account change counts as success and turns a failure into an
 * exception with text for the user. The check returns quietly on success; otherwise it takes the
 * error code from the JSON body, looks up its sentence and throws. The two lookups return nullopt
 * for what they do not know, which leads to a general message.
 */
#include "app/native_account/native_account_change_response.h"

#include "app/native_account/native_account_exception.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// Codes must match exactly, including case. Several codes share one sentence, so the text cannot
// be mapped back to its code.
std::optional<QString> nativeAccountChangeMessage(QStringView code)
{
    static const QHash<QString, QString> messages {
        {QStringLiteral("duplicate_tag"),
         QStringLiteral("This driver-ID tag is already assigned to another user.")},
        {QStringLiteral("duplicate_grant"),
         QStringLiteral("A permission already exists for this scope. Edit it instead.")},
        {QStringLiteral("denied"),
         QStringLiteral("You no longer have permission to make this change.")},
        {QStringLiteral("denied_object"),
         QStringLiteral("You no longer have permission to make this change.")},
        {QStringLiteral("denied_grant"),
         QStringLiteral("You no longer have permission to make this change.")},
        {QStringLiteral("invalid_date"), QStringLiteral("Choose a valid expiry date and time.")},
        {QStringLiteral("invalid_expiry"), QStringLiteral("Choose a valid expiry date and time.")},
        {QStringLiteral("invalid_lasts"), QStringLiteral("Choose how long the permission lasts.")},
        {QStringLiteral("not_found"),
         QStringLiteral("This record has changed. Refresh and try again.")},
        {QStringLiteral("grant_not_found"),
         QStringLiteral("This record has changed. Refresh and try again.")},
    };
    const auto found = messages.constFind(code.toString());
    if (found == messages.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> nativeAccountErrorCode(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // For a body that is not a JSON object, object() is empty and the value undefined, so reading
    // it before the check below does no harm. `{"error": "denied"}` gives "denied"; `{"error": 5}`
    // gives nullopt.
    const QJsonValue error = document.object().value(QLatin1String("error"));
    if (!document.isObject() || !error.isString())
        return std::nullopt;
    return error.toString();
}

void checkNativeAccountResponse(const NativeAccountResponse &response)
{
    const bool succeeded = response.statusCode >= 200 && response.statusCode <= 299;
    // A JSON reply counts as a failure even with status 200: a 200 carrying `{"error":
    // "duplicate_tag"}` ends in the tag message. Searching within the header also accepts a
    // charset behind the type.
    if (succeeded && !response.header("content-type").contains("application/json"))
        return;
    const std::optional<QString> code = nativeAccountErrorCode(response.body.toUtf8());
    // An empty message stands for both no code and an unknown code, and selects the general text
    // below. The exception still carries the code, so a caller can tell the two apart.
    const QString message
        = code ? nativeAccountChangeMessage(*code).value_or(QString()) : QString();
    throw NativeAccountException(message.isEmpty() ? QStringLiteral(
                                     "This account section could not be updated. Please try again.")
                                                   : message,
                                 response.statusCode, false, code);
}
