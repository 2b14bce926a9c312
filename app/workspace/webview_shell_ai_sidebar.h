#pragma once

#include "app/ai_sidebar/ai_sidebar_preferences.h"
#include "app/ai_sidebar/ai_sidebar_web_view.h"

#include <QPointer>

#include <memory>

class AiSidebarAccessService;

// The workspace's AI sidebar: where it is, what it shows and what the
// panel page reported. Kept by the workspace state.
struct WebviewShellAiSidebarState
{
    bool _aiSidebarOpen = false;
    // Opened at least once since the workspace became active: the panel
    // stays built in its window from then on.
    bool _aiSidebarStarted = false;
    qint64 _aiSidebarWindow = 0;
    AiSidebarAgent _aiSidebarAgent = AiSidebarAgent::fleet;
    AiSidebarMode _aiSidebarMode = AiSidebarMode::overlay;
    qreal _aiSidebarWidth = AiSidebarPreferences::kDefaultWidth;
    // Mode or width set in this run (by the user or the page): stored
    // preferences and widths the page reports no longer apply.
    bool _aiSidebarAdjusted = false;
    bool _aiReviewExpanded = false;
    bool _aiAvailable = false;
    bool _aiUnavailable = false;
    std::unique_ptr<AiSidebarPreferencesStore> _aiSidebarPreferences;
    // The one panel, moved into the window that shows it.
    QPointer<AiSidebarWebView> panel;
    // Confirms an account-deleted page with the platform's account check.
    bool confirmingAccountDeleted = false;
};
