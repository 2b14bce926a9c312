// The shell's side of saved tabs: capturing web tabs as entries and opening
// entries again as tabs.
#include "app/saved_tabs/records/saveable_tab_url.h"
#include "app/workspace/webview_shell_state.h"
#include "app/workspace/workspace_tab_snapshot.h"
#include "toolkit/foundation/latch.h"

#include <QUuid>

namespace {

// Sole message of a restore whose shell was destroyed while it waited its turn; see
// restoreSavedTabs.
const QString kUnavailable = QStringLiteral("Saved tabs are unavailable on this device.");

QUrl platformOriginOf(const WebviewShellOptions &options)
{
    return QUrl(options.config.platformOrigin());
}

} // namespace

SavedTabsSnapshot WebviewShellState::captureTabs() const
{
    return _captureTabs(visibleTabs());
}

// Looks the tab up among open ones, so a closed or unknown id gives an empty snapshot. A native
// tab also gives an empty one, without being counted in nativeLeftOut as captureTabs would count
// it.
SavedTabsSnapshot WebviewShellState::captureTab(const QString &tabId) const
{
    WebviewTab *found = tab(tabId);
    if (!found || found->isNative())
        return {};
    return _captureTabs({found});
}

SavedTabsSnapshot WebviewShellState::captureSelectedTab() const
{
    return m_selectedTabId ? captureTab(*m_selectedTabId) : SavedTabsSnapshot();
}

// Judges only the tab's kind and its session. The address and the restorable flag are looked at
// during capture, so a yes here can still end in a snapshot with no entries and one skipped tab.
bool WebviewShellState::canSaveCurrentTab() const
{
    const WebviewTab *selected = selectedTab();
    return selected && !selected->isNative() && !m_endedSessions.contains(selected->profile.id);
}

// Sorts each tab into one of three results: native tabs go to nativeLeftOut, web tabs that pass
// the checks become entries, and the remaining web tabs are counted as skipped.
SavedTabsSnapshot WebviewShellState::_captureTabs(const QList<WebviewTab *> &tabs) const
{
    const QUrl origin = platformOriginOf(m_options);
    SavedTabsSnapshot snapshot;
    int looked = 0;
    for (const WebviewTab *candidate : tabs) {
        if (!candidate)
            continue;
        if (candidate->isNative()) {
            ++snapshot.nativeLeftOut;
            continue;
        }
        ++looked;
        const WebviewPageStatus &status = candidate->status;
        const WebSessionProfile &profile = candidate->profile;
        // The address is tested for presence before it is dereferenced for the URL rule, so the
        // order of these conditions matters.
        if (!status.url || !status.restorable || m_endedSessions.contains(profile.id)
            || !savedTabUrlIsAllowed(*status.url, origin))
            continue;
        // A session of a user the platform could never name again.
        if (!profile.isPrimary
            && (!profile.websiteUserId || *profile.websiteUserId < 1
                || *profile.websiteUserId > SavedTabEntry::kMaxTargetWebsiteUserId))
            continue;
        SavedTabEntry entry;
        // A fresh id per capture: the same tab captured twice gives two distinct entries, and
        // restore can key its results by entry id.
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        entry.title = WorkspaceTabSnapshot::savedTitle(status.title);
        entry.url = *status.url;
        // A primary entry carries no user id. _restoreSavedTabs relies on that absence to tell the
        // signed-in user's pages from those of other users.
        if (!profile.isPrimary) {
            entry.targetWebsiteUserId = profile.websiteUserId;
            entry.userName = WorkspaceTabSnapshot::savedTitle(profile.label);
            entry.colour = profile.accentColor.rgba();
        }
        if (m_selectedTabId == candidate->id)
            snapshot.selectedEntryId = entry.id;
        snapshot.entries.append(entry);
    }
    // With five tabs, one native and one in an ended session, looked is 4 and three entries are
    // made, so skipped is 1; the native tab is counted apart.
    snapshot.skipped = looked - int(snapshot.entries.size());
    return snapshot;
}

// Runs restores one after another: each call leaves its own latch in m_savedTabsRestore and waits
// for the one it found there. The arguments are taken by value because they must outlive the
// suspension.
QCoro::Task<SavedTabsRestoreResult>
WebviewShellState::restoreSavedTabs(QList<SavedTabEntry> tabs, std::optional<QString> selectedTabId)
{
    // The shell may be destroyed during the wait, so after it members are reached only through
    // this pointer.
    QPointer<WebviewShellState> self = this;
    const std::shared_ptr<Latch<void>> previous = m_savedTabsRestore;
    const std::shared_ptr<Latch<void>> mine = Latch<void>::create();
    // Set before the wait, so a third call queues behind this one and not beside it.
    m_savedTabsRestore = mine;
    // Whatever happened to the restore before, this one starts afresh.
    if (previous && !previous->isDone())
        co_await Latch<void>::wait(previous);
    SavedTabsRestoreResult result;
    try {
        if (self)
            result = self->_restoreSavedTabs(tabs, {.selectedTabId = selectedTabId});
        else
            result.messages = {kUnavailable};
    } catch (...) {
        // Without this a throwing restore would leave the next one waiting for ever.
        mine->complete();
        throw;
    }
    mine->complete();
    // Cleared only if no later call has put its latch here; clearing that one would let a further
    // call start without waiting.
    if (self && self->m_savedTabsRestore == mine)
        self->m_savedTabsRestore.reset();
    co_return result;
}

// Turns each entry into a tab id in resolution, by reusing an open tab or opening a new one, then
// selects one of them. Refused entries get no id, and at most a message.
SavedTabsRestoreResult WebviewShellState::_restoreSavedTabs(const QList<SavedTabEntry> &tabs,
                                                            SavedTabsRestoreOptions options)
{
    const QUrl origin = platformOriginOf(m_options);
    SavedTabsRestoreResult result;
    QHash<QString, QString> ownResolution;
    // Maps entry id to tab id. A caller's map is filled in place, and tabs it already names count
    // as taken when duplicates are preserved.
    QHash<QString, QString> &resolution = options.resolution ? *options.resolution : ownResolution;
    QHash<QString, QString> duplicates;
    QSet<qint64> failedUsers;
    const auto current = [&] { return !options.stillCurrent || options.stillCurrent(); };
    for (const SavedTabEntry &entry : tabs) {
        if (!current())
            break;
        if (!savedTabUrlIsAllowed(entry.url, origin)) {
            result.messages.append(entry.title
                                   + QStringLiteral(": this page address cannot be reopened."));
            continue;
        }
        if (entry.targetWebsiteUserId) {
            const qint64 user = *entry.targetWebsiteUserId;
            // Each user is reported once: three entries of user 7 add one message, under the name
            // on the first. An id below 1 is dropped without a message.
            if (user < 1 || failedUsers.contains(user))
                continue;
            // This build keeps no separate web session per user.
            failedUsers.insert(user);
            result.messages.append(entry.userName.value_or(entry.title)
                                   + QStringLiteral(": This build does not support isolated "
                                                    "user sessions."));
            continue;
        }
        const QString address = entry.url.toString(QUrl::FullyEncoded);
        const QString key = QStringLiteral("primary|") + address;
        // Catches a repeated address even when its tab was opened a moment ago: the search below
        // compares status.url, while a tab opened here has only been given a targetUrl.
        if (!options.preserveDuplicates && duplicates.contains(key)) {
            resolution.insert(entry.id, duplicates.value(key));
            ++result.reused;
            continue;
        }
        // Read again for each entry because the map grows. With duplicates preserved, two entries
        // for one address and one open tab showing it give one reuse and one new tab.
        const QList<QString> taken = resolution.values();
        const WebviewTab *showing = nullptr;
        for (const auto &open : m_tabs) {
            if (!open->alive || open->isNative() || !open->profile.isPrimary
                || !open->status.restorable || !open->status.url
                || open->status.url->toString(QUrl::FullyEncoded) != address)
                continue;
            if (options.preserveDuplicates && taken.contains(open->id))
                continue;
            showing = open.get();
            break;
        }
        if (showing) {
            resolution.insert(entry.id, showing->id);
            duplicates.insert(key, showing->id);
            ++result.reused;
            continue;
        }
        WebviewTabOptions made;
        made.targetUrl = entry.url;
        made.offerNative = false;
        auto opened = _makeTab(std::move(made));
        // Each opened tab becomes the selected one in turn; the final selection is settled after
        // the loop.
        setState([&] { _addExpressDestination(opened); });
        resolution.insert(entry.id, opened->id);
        duplicates.insert(key, opened->id);
        ++result.opened;
    }
    if (!current() || resolution.isEmpty())
        return result;
    QString chosen;
    if (options.selectedTabId && resolution.contains(*options.selectedTabId))
        chosen = resolution.value(*options.selectedTabId);
    // Falls back to the first entry that got a tab: if the first was refused and the second
    // opened, the second is chosen.
    for (qsizetype i = 0; chosen.isEmpty() && i < tabs.size(); ++i)
        chosen = resolution.value(tabs[i].id);
    // A tab from a caller's map may have been closed by now, hence the lookup.
    if (!chosen.isEmpty() && tab(chosen))
        selectTab(chosen);
    return result;
}
