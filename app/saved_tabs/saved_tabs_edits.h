#pragma once

#include "app/saved_tabs/records/saved_tabs_document.h"

// The edits of the saved-tabs screen as plain functions: each gives the new
// document and leaves the old one as it was.
namespace SavedTabsEdits {

// A new set with a fresh UUID v4, no tabs and no selection, at the end.
SavedTabsDocument appendSet(const SavedTabsDocument &document, const QString &name);
// The set with the same id takes the place of the old one; an empty set
// stops being the start-up set.
SavedTabsDocument replaceSet(const SavedTabsDocument &document, const SavedTabSet &set);
SavedTabsDocument renameSet(const SavedTabsDocument &document, const QString &setId,
                            const QString &name);
// `delta` -1 moves up, +1 down; a move past either end changes nothing.
SavedTabsDocument moveSet(const SavedTabsDocument &document, int index, int delta);
// Also clears the start-up choice when it named the set.
SavedTabsDocument deleteSet(const SavedTabsDocument &document, const QString &setId);
// Start-up toggle: this set when it was not the start-up set, else none.
SavedTabsDocument toggleStartup(const SavedTabsDocument &document, const QString &setId);
// A new entry goes to the end, an edited one takes the place of the tab
// with its id; a set without a selection selects the entry.
SavedTabsDocument putTab(const SavedTabsDocument &document, const QString &setId,
                         const SavedTabEntry &entry);
SavedTabsDocument moveTab(const SavedTabsDocument &document, const QString &setId, int index,
                          int delta);
// A deleted selected tab hands the selection to the first tab left.
SavedTabsDocument deleteTab(const SavedTabsDocument &document, const QString &setId,
                            const QString &tabId);

} // namespace SavedTabsEdits
