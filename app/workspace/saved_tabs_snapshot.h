#pragma once

#include "app/saved_tabs/records/saved_tab_entry.h"
#include "app/workspace/recovery/workspace_restore_result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Web tabs captured for saving as a tab set, in workspace order.
struct SavedTabsSnapshot
{
    QList<SavedTabEntry> entries;
    // The entry made from the selected tab; none when that tab was not
    // captured.
    std::optional<QString> selectedEntryId;
    // Web tabs looked at and left out (no reusable address, ended session).
    int skipped = 0;
    // Native screens among the tabs: a set holds platform pages only.
    int nativeLeftOut = 0;
};

// What opening saved tabs did: the same record as a workspace restore.
using SavedTabsRestoreResult = WorkspaceRestoreResult;
