#pragma once

#include "app/saved_tabs/records/saved_tab_entry.h"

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
};

// What opening saved tabs did.
struct SavedTabsRestoreResult
{
    // Entries for which a tab was newly opened.
    int opened = 0;
    // Entries that a tab already showing the page took.
    int reused = 0;
    // One line per entry that could not open.
    QStringList messages;
};
