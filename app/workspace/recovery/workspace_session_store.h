#pragma once

#include "app/storage/account_json_file.h"
#include "app/storage/account_scope.h"
#include "app/workspace/recovery/workspace_session_document.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The workspace recovery file of one platform account:
// "<support dir>/workspaces/<sha256 of the account namespace>.json", holding
// a WorkspaceSessionDocument, private to the user (0600) and replaced whole
// in one rename.
//
// Operations on one file run one at a time in the order they were asked for
// (SerialFileChain), so a load issued after a save reads what it wrote and
// a failed operation never blocks the next. Native tabs are read and
// written against `nativeKinds` (none: no native kind is known). Format
// faults throw WorkspaceFormatException (WorkspaceArgumentException for an
// unknown tab kind); the file system's refusals throw AccountStoreException.
class WorkspaceSessionStore
{
public:
    // Gives the file at `existing` the second name `alias`; false when the
    // file system refuses, as those without hard links do.
    using HardLink = std::function<bool(const QString &existing, const QString &alias)>;
    static bool systemHardLink(const QString &existing, const QString &alias);

    explicit WorkspaceSessionStore(SupportDirectoryProvider directory,
                                   NativeRequestCheck nativeKinds = {},
                                   HardLink hardLink = &systemHardLink);

    QCoro::Task<QString> path(AccountScope account);

    struct SaveOptions
    {
        // Keep the file this save replaces as "<path>.previous" (replacing
        // an older copy): a second name for it, or a private copy where the
        // file system has no hard links.
        bool keepPrevious = false;
    };
    // On failure the old file stays as it was.
    QCoro::Task<> save(AccountScope account, WorkspaceSessionSnapshot snapshot,
                       SaveOptions options);
    // The empty workspace when the account has no file.
    QCoro::Task<WorkspaceSessionSnapshot> load(AccountScope account);
    // Moves the account's file aside as "<path>.corrupt" (replacing an
    // older copy), so that saving can start afresh. False when that fails.
    QCoro::Task<bool> setAside(AccountScope account);

private:
    void keepAsPrevious(const QString &path) const;

    SupportDirectoryProvider m_directory;
    NativeRequestCheck m_nativeKinds;
    HardLink m_hardLink;
    std::optional<QString> m_supportDirectory;
};
