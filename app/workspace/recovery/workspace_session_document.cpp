/*
 * Turns a workspace snapshot into the text of a recovery file and back, tying the text to one
 * account. Both directions pass through WorkspaceSessionSnapshot::fromJson with the account's
 * origin, so writing and reading accept the same snapshots. The size cap is checked after encoding
 * and before parsing.
 */
#include "app/workspace/recovery/workspace_session_document.h"

#include "app/storage/ordered_json.h"
#include "app/workspace/workspace_exception.h"

#include <QJsonDocument>

AccountScope WorkspaceSessionDocument::account(const QUrl &origin, qint64 websiteUserId,
                                               const QUrl &platformOrigin)
{
    const std::optional<AccountScope> scope
        = AccountScope::make(origin, websiteUserId, platformOrigin);
    if (!scope)
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace account."));
    return *scope;
}

QByteArray WorkspaceSessionDocument::encode(const AccountScope &account,
                                            const WorkspaceSessionSnapshot &snapshot,
                                            const NativeRequestCheck &nativeKinds)
{
    const WorkspaceSessionSnapshot checked
        = WorkspaceSessionSnapshot::fromJson(snapshot.toJson(), account.origin(), nativeKinds);
    const QByteArray text = orderedJsonObject({
        {QStringLiteral("version"), QByteArrayLiteral("1")},
        {QStringLiteral("account"), jsonString(account.accountNamespace())},
        {QStringLiteral("workspace"), checked.encode()},
    });
    // The size counts encoded bytes, not characters; exactly 1048576 bytes still pass.
    if (text.size() > maxBytes)
        throw WorkspaceFormatException(QStringLiteral("Workspace is too large."));
    return text;
}

WorkspaceSessionSnapshot WorkspaceSessionDocument::decode(const QByteArray &text,
                                                          const AccountScope &account,
                                                          const NativeRequestCheck &nativeKinds)
{
    // Checked before the parser runs, so oversized input costs no parsing.
    if (text.size() > maxBytes)
        throw WorkspaceFormatException(QStringLiteral("Workspace is too large."));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace JSON."));
    if (!document.isObject())
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace object."));
    const QJsonObject object = document.object();
    // A missing key yields an undefined value, which equals neither operand, so a file without
    // version or account is refused as well. The version must be the number 1; the string "1" does
    // not match.
    if (object.value(u"version") != QJsonValue(1)
        || object.value(u"account") != QJsonValue(account.accountNamespace()))
        throw WorkspaceFormatException(QStringLiteral("Workspace account does not match."));
    // The workspace is read only after the account matched, since its tabs are checked against
    // that account's origin.
    return WorkspaceSessionSnapshot::fromJson(workspaceObject(object.value(u"workspace")),
                                              account.origin(), nativeKinds);
}
