#pragma once

#include "app/workspace/workspace_exception.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// The field checks of every stored workspace record. A text that is not
// blank, at most `maximum` UTF-16 code units and free of control
// characters, returned as it stands; else "Invalid workspace text.".
QString workspaceText(const QJsonValue &value, int maximum);
// A JSON object; else "Invalid workspace object.".
QJsonObject workspaceObject(const QJsonValue &value);

// What reading a stored native tab asks of the kinds the reader knows: it
// throws for a kind it does not know (unknownWorkspaceTabKind()), for a
// missing request the kind cannot go without ("Invalid workspace object.")
// and, with the kind's own error, for a request the kind refuses. Readers
// given none know no native kind at all.
using NativeRequestCheck = std::function<void(const QString &kind, const QJsonValue &request)>;
WorkspaceArgumentException unknownWorkspaceTabKind();

// The page a web tab is saved with. The user fields are set only for a tab
// of an isolated user session.
struct WorkspaceSavedPage
{
    QUrl url;
    std::optional<qint64> targetWebsiteUserId;
    std::optional<QString> userName;
    std::optional<quint32> colour;

    bool operator==(const WorkspaceSavedPage &) const = default;
};

// One tab as it can be brought back: a web tab by its saved page, a native
// tab by its request. Requests stay in their JSON form here; reading checks
// them with their kind's reader, so that a stored tab names a kind this build
// knows and a request that kind takes.
struct WorkspaceTabSnapshot
{
    static constexpr const char *webKind = "web";

    QString id;
    QString title;
    // "web", or the native request kind: "map", "assetControl", ...
    QString kind = QString::fromLatin1(webKind);
    // Set exactly for kind web.
    std::optional<WorkspaceSavedPage> page;
    // The request of a native kind, when the tab has one.
    std::optional<QJsonObject> request;

    bool operator==(const WorkspaceTabSnapshot &) const = default;

    // {"id", "title", "kind", then "web" or the kind's request key: the
    // kind in snake_case, "asset_control"}.
    QJsonObject toJson() const;
    // Throws WorkspaceFormatException ("Invalid workspace text.", "Invalid
    // workspace object.", "Unsafe workspace page address.", or the request's
    // own), or WorkspaceArgumentException for a kind `nativeKinds` does not
    // know. A web page must be saveable on the platform at `origin`.
    static WorkspaceTabSnapshot fromJson(const QJsonObject &json, const QUrl &origin,
                                         const NativeRequestCheck &nativeKinds = {});

    // The title a tab is saved with: control characters become spaces, the
    // text is trimmed, "New tab" when empty, and cut to 512 code units
    // without splitting a surrogate pair.
    static QString savedTitle(const QString &title);
};
