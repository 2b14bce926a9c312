/*
 * Holds the tab switcher's state and answers what to show from it, without touching any widget.
 * The host's inputs are kept whole, while a separate copy of the tab list shrinks as cards are
 * closed; the visible tabs, header and empty text are worked out from that copy on each call.
 * Commands pass through beginDispatch, whose flag also disables the global actions. The pane menu
 * depends on the window width handed in and on the host's split answer.
 */
#include "app/navigation/compact/mobile_workspace_tabs_model.h"

#include <algorithm>

MobileWorkspaceTabsModel::MobileWorkspaceTabsModel(MobileWorkspaceTabsInputs inputs)
{
    setInputs(std::move(inputs));
}

void MobileWorkspaceTabsModel::setInputs(MobileWorkspaceTabsInputs inputs)
{
    m_inputs = std::move(inputs);
    // A second list, so removeTab can drop a card at once while inputs() still reports what the
    // host passed. The search text and the dispatch flag survive new inputs.
    m_tabs = m_inputs.tabs;
}

QList<MobileWorkspaceTabEntry> MobileWorkspaceTabsModel::visibleTabs() const
{
    const QString search = m_search.trimmed().toLower();
    QList<MobileWorkspaceTabEntry> visible;
    for (const MobileWorkspaceTabEntry &tab : m_tabs) {
        const QString text
            = (tab.title + u' ' + tab.profileLabel + u' ' + tab.profileEmail.value_or(QString()))
                  .toLower();
        // A blank search trims to an empty string, which every text contains, so it shows the
        // whole list.
        if (text.contains(search))
            visible.append(tab);
    }
    return visible;
}

QString MobileWorkspaceTabsModel::headerText() const
{
    const qsizetype count = m_tabs.size();
    return QString::number(count) + QStringLiteral(" open ")
        + (count == 1 ? QStringLiteral("tab") : QStringLiteral("tabs"));
}

std::optional<QString> MobileWorkspaceTabsModel::emptyText() const
{
    if (!visibleTabs().isEmpty())
        return std::nullopt;
    return m_tabs.isEmpty() ? QStringLiteral("No open tabs yet")
                            : QStringLiteral("No matching tabs");
}

QList<MobileTabsGlobalAction> MobileWorkspaceTabsModel::globalActions() const
{
    const bool idle = !m_dispatching;
    // An empty function counts as no. The && chains below ask it only when idle and the command is
    // offered.
    const auto asks = [](const std::function<bool()> &query) { return query && query(); };
    QList<MobileTabsGlobalAction> actions {
        {QStringLiteral("mobile-tabs-reopen"), QStringLiteral("Reopen tab"),
         QStringLiteral("Reopen closed tab"), QStringLiteral("restore"),
         idle && m_inputs.offersReopen && asks(m_inputs.canReopen)},
        {QStringLiteral("mobile-tabs-saved"), QStringLiteral("Saved tabs"),
         QStringLiteral("Open saved tabs"), QStringLiteral("bookmarks"),
         idle && m_inputs.offersSavedTabs},
        {QStringLiteral("mobile-tabs-save-set"), QStringLiteral("Save tab set"),
         QStringLiteral("Save all tabs as a set"), QStringLiteral("library_add"),
         idle && m_inputs.offersSaveTabSet},
        {QStringLiteral("mobile-tabs-save-tab"), QStringLiteral("Save tab"),
         QStringLiteral("Save current tab"), QStringLiteral("bookmark_add"),
         idle && m_inputs.offersSaveTab && asks(m_inputs.canSaveTab)},
    };
    if (m_inputs.offersMerge) {
        actions.append({QStringLiteral("mobile-tabs-merge"), QStringLiteral("Merge panes"),
                        QStringLiteral("Merge panes"), QStringLiteral("merge"), idle});
    }
    return actions;
}

int MobileWorkspaceTabsModel::globalActionColumns(qreal availableWidth, qreal widestLabelWidth)
{
    // Each button needs its label plus 52, and the pair another 8: a widest label of 100 gives two
    // columns from 312 on.
    return availableWidth >= (widestLabelWidth + 20 + 8 + 24) * 2 + 8 ? 2 : 1;
}

bool MobileWorkspaceTabsModel::cardIsCompact(qreal windowWidth, qreal textScale)
{
    return windowWidth < 480 || 14 * textScale > 21;
}

bool MobileWorkspaceTabsModel::canSplit(qreal windowWidth) const
{
    std::optional<bool> answer;
    if (m_inputs.canSplitNow)
        answer = m_inputs.canSplitNow();
    // The live answer replaces canSplit in both directions, but neither gets past the width limit:
    // at 839 the result is false even when both say yes.
    return answer.value_or(m_inputs.canSplit) && windowWidth >= kSplitWidth;
}

bool MobileWorkspaceTabsModel::paneActionsOffered(qreal windowWidth) const
{
    return canSplit(windowWidth) || m_inputs.severalPanes;
}

QList<MobileTabMenuEntry> MobileWorkspaceTabsModel::menuEntries(qreal windowWidth) const
{
    QList<MobileTabMenuEntry> entries;
    if (canSplit(windowWidth)) {
        entries.append({QStringLiteral("Split left"), MobileTabMenuAction::splitLeft});
        entries.append({QStringLiteral("Split right"), MobileTabMenuAction::splitRight});
        entries.append({QStringLiteral("Split above"), MobileTabMenuAction::splitAbove});
        entries.append({QStringLiteral("Split below"), MobileTabMenuAction::splitBelow});
    }
    if (m_inputs.severalPanes) {
        entries.append(
            {QStringLiteral("Move to other pane"), MobileTabMenuAction::moveToOtherPane});
        entries.append({QStringLiteral("Merge panes"), MobileTabMenuAction::mergePanes});
    }
    return entries;
}

bool MobileWorkspaceTabsModel::removeTab(const QString &id)
{
    // Drops every entry with this id. An unknown id changes nothing, yet the result is still true
    // if the list was already empty.
    m_tabs.removeIf([&](const MobileWorkspaceTabEntry &tab) { return tab.id == id; });
    return m_tabs.isEmpty();
}

bool MobileWorkspaceTabsModel::beginDispatch()
{
    // Nothing in this class lowers the flag again, so a model accepts one command in its lifetime
    // and a new opening needs a new model.
    if (m_dispatching)
        return false;
    m_dispatching = true;
    return true;
}

QString mobileWorkspaceTabSubtitle(const MobileWorkspaceTabEntry &tab)
{
    if (!tab.profileEmail || tab.profileEmail->isEmpty())
        return tab.profileLabel;
    return tab.profileLabel + QStringLiteral(" · ") + *tab.profileEmail;
}
