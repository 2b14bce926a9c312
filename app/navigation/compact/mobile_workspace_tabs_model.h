#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One open tab as the compact tab switcher lists it.
struct MobileWorkspaceTabEntry
{
    QString id;
    QString title;
    QString profileLabel;
    std::optional<QString> profileEmail;
    QColor profileColor;
    // A native tab's icon; none for a web tab (a globe).
    std::optional<QString> icon;

    bool operator==(const MobileWorkspaceTabEntry &) const = default;
};

// The pane actions of a tab's menu in the switcher, in menu order.
enum class MobileTabMenuAction {
    splitLeft,
    splitRight,
    splitAbove,
    splitBelow,
    moveToOtherPane,
    mergePanes,
};

struct MobileTabMenuEntry
{
    QString label;
    MobileTabMenuAction action;

    bool operator==(const MobileTabMenuEntry &) const = default;
};

// A button above the tab cards.
struct MobileTabsGlobalAction
{
    QString key;
    QString label;
    QString tooltip;
    QString icon;
    bool enabled = false;

    bool operator==(const MobileTabsGlobalAction &) const = default;
};

// What the workspace hands the tab switcher: its tabs and which commands
// it offers. An absent command is an empty function.
struct MobileWorkspaceTabsInputs
{
    QList<MobileWorkspaceTabEntry> tabs;
    QString selectedTabId;
    bool canSplit = false;
    bool severalPanes = false;
    // The current answer to "can split"; wins over canSplit unless none.
    std::function<std::optional<bool>()> canSplitNow;
    bool offersReopen = false;
    std::function<bool()> canReopen;
    bool offersSavedTabs = false;
    bool offersSaveTabSet = false;
    bool offersSaveTab = false;
    std::function<bool()> canSaveTab;
    bool offersMerge = false;
};

// The compact layout's tab switcher over plain values: which tabs a search
// shows, the header, the global commands, each card's pane actions, and
// the rule that one opening runs at most one command.
class MobileWorkspaceTabsModel
{
public:
    // Windows narrower than this split no tabs.
    static constexpr qreal kSplitWidth = 840;
    // Below this height the switcher drops its header.
    static constexpr qreal kShortHeight = 220;

    explicit MobileWorkspaceTabsModel(MobileWorkspaceTabsInputs inputs);

    // The host passed new inputs: the local tab list is replaced.
    void setInputs(MobileWorkspaceTabsInputs inputs);
    const MobileWorkspaceTabsInputs &inputs() const { return m_inputs; }
    const QList<MobileWorkspaceTabEntry> &tabs() const { return m_tabs; }

    void setSearch(const QString &text) { m_search = text; }
    QList<MobileWorkspaceTabEntry> visibleTabs() const;
    // "3 open tabs", "1 open tab": every tab of the list, shown or not.
    QString headerText() const;
    // The text in place of the cards when none is visible; none otherwise.
    std::optional<QString> emptyText() const;
    // Reopen, saved tabs, save set, save tab, and merge when offered;
    // all disabled while a command is being dispatched.
    QList<MobileTabsGlobalAction> globalActions() const;
    // One column unless two of the widest label's buttons fit.
    static int globalActionColumns(qreal availableWidth, qreal widestLabelWidth);
    static bool showsHeader(qreal availableHeight) { return availableHeight >= kShortHeight; }
    // A card is compact in a window narrower than 480, or when the text
    // scale makes 14-point text larger than 21 points.
    static bool cardIsCompact(qreal windowWidth, qreal textScale);

    bool canSplit(qreal windowWidth) const;
    bool paneActionsOffered(qreal windowWidth) const;
    QList<MobileTabMenuEntry> menuEntries(qreal windowWidth) const;

    // The card's close button: the tab leaves the list. True when the list
    // is empty now (the switcher closes).
    bool removeTab(const QString &id);
    // A command is about to run: false when one already runs for this
    // opening (the command is then dropped).
    bool beginDispatch();
    bool dispatching() const { return m_dispatching; }

private:
    MobileWorkspaceTabsInputs m_inputs;
    QList<MobileWorkspaceTabEntry> m_tabs;
    QString m_search;
    bool m_dispatching = false;
};

// The tab's line under its title: the profile label and e-mail.
QString mobileWorkspaceTabSubtitle(const MobileWorkspaceTabEntry &tab);
