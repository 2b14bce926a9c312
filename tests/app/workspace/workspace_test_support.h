#pragma once

#include "app/config/config.h"
#include "app/storage/account_scope.h"
#include "app/workspace/recovery/workspace_session_document.h"
#include "app/workspace/webview_shell_state.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>

// How long a test waits for a page to load.
inline constexpr std::chrono::seconds kPageLimit {20};

// The platform this build talks to.
inline QUrl platformOrigin()
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin());
}

// A page of that platform.
inline QUrl platformUrl(const QString &pathAndQuery)
{
    return QUrl(CorvessenConfig::fromBuild().platformOrigin() + pathAndQuery);
}

// The workspace file's account for a website user of that platform.
inline AccountScope account(qint64 websiteUserId = 7)
{
    return WorkspaceSessionDocument::account(platformOrigin(), websiteUserId, platformOrigin());
}

// What the workspace's support folder reader answers.
inline QCoro::Task<QString> directoryAt(QString path)
{
    co_return path;
}

// The id of the shell's selected tab, or an empty one.
inline QString selectedId(const WebviewShellState &state)
{
    const WebviewTab *tab = state.selectedTab();
    return tab ? tab->id : QString();
}
