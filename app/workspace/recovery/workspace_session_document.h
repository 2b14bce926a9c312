#pragma once

#include "app/storage/account_scope.h"
#include "app/workspace/recovery/workspace_session_snapshot.h"

#include <QByteArray>
#include <QUrl>

// The text of a workspace recovery file: compact JSON {"version": 1,
// "account": the account namespace, "workspace": {...}} of at most 1 MiB.
// Native tabs are read against `nativeKinds` (none: no native kind is
// known). Throws WorkspaceFormatException (WorkspaceArgumentException for an
// unknown tab kind).
class WorkspaceSessionDocument
{
public:
    static constexpr qint64 maxBytes = 1048576;

    // The account the file of `origin` and `websiteUserId` belongs to on
    // the platform at `platformOrigin`; "Invalid workspace account." unless
    // the user id is positive and the origin is the platform's.
    static AccountScope account(const QUrl &origin, qint64 websiteUserId,
                                const QUrl &platformOrigin);

    // The snapshot is read back first, so every check of reading applies
    // before anything is written, and layouts are stored normalised.
    // "Workspace is too large." over the cap.
    static QByteArray encode(const AccountScope &account, const WorkspaceSessionSnapshot &snapshot,
                             const NativeRequestCheck &nativeKinds = {});
    // "Workspace account does not match." for another version or account.
    static WorkspaceSessionSnapshot decode(const QByteArray &text, const AccountScope &account,
                                           const NativeRequestCheck &nativeKinds = {});
};
