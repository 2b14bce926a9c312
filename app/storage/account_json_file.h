#pragma once

#include "app/storage/account_scope.h"
#include "app/storage/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The application-support directory, asked once by each store.
using SupportDirectoryProvider = std::function<QCoro::Task<QString>()>;

// The shape of every per-account JSON file: "<support dir>/<folder>/<sha256
// of the account namespace>.json", one compact object that starts with
// "version" 1, "origin" and "website_user_id" and then holds the feature's
// own members. Written whole to a private temporary file (0600, folders
// 0700) that replaces the old one in one rename; reading checks the size
// cap and the account before anything else.
//
// Every read-modify-write of one file belongs in SerialFileChain::run for
// its path; the calls here are synchronous and keep no state.
class AccountJsonFile
{
public:
    struct Settings
    {
        // Under the support directory: "map_views", "native_map_sync", ...;
        // empty for a file directly in it.
        QString folder;
        // For the file read and for the text written alike.
        qint64 sizeCap = 0;
        // The file is over the cap, does not decode or belongs to another
        // account.
        QString unreadable;
        // The file system refused to read it.
        QString readFailed;
        // The new text is over the cap; nothing is written.
        QString tooLarge;
        // The folder, the temporary file or the rename failed.
        QString saveFailed;
        // Before ".json": ".rules" names "<stem>.rules.json".
        QString suffix = {};
    };

    AccountJsonFile(Settings settings, QString supportDirectory);

    const Settings &settings() const { return m_settings; }
    QString path(const AccountScope &scope) const;

    // The object with its account members checked, or nullopt when there is
    // no file. Throws AccountFileUnreadableException (unreadable) or
    // AccountStoreException (readFailed).
    std::optional<QJsonObject> read(const AccountScope &scope) const;
    // The file's text for `members`, after the account members.
    static QByteArray encode(const AccountScope &scope, const OrderedJsonMembers &members);
    // Throws AccountStoreException (tooLarge, saveFailed). `beforeReplace`
    // as writePrivateFile() asks it; its refusal is a saveFailed.
    void write(const AccountScope &scope, const QByteArray &text,
               const std::function<bool()> &beforeReplace = {}) const;
    // Moves a file that cannot be taken out of the way, to "<path>.corrupt"
    // (replacing an older one), so that a fresh file can be written; false
    // when it could not be moved.
    bool setAside(const AccountScope &scope) const;
    // What tells one version of the file from another: a write replaces the
    // file (a new inode), an outside edit changes its size or time.
    struct Version
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;

        friend bool operator==(const Version &, const Version &) = default;
    };
    // None when there is no file.
    std::optional<Version> version(const AccountScope &scope) const;

private:
    Settings m_settings;
    QString m_supportDirectory;
};
