#pragma once

#include "toolkit/widgets/notifier.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

enum class WorkspaceSplitAxis { horizontal, vertical };

// The edge of a target pane at which a tab is split off into a new pane.
enum class WorkspaceSplitEdge { top, right, bottom, left };

// A node of a window's pane tree. Nodes are immutable and shared: an
// operation rebuilds only the path from the changed node to the root, so an
// untouched subtree keeps its identity and views over it need not rebuild.
class WorkspaceNode
{
public:
    virtual ~WorkspaceNode() = default;

    const QString &id() const { return m_id; }

protected:
    explicit WorkspaceNode(QString id);

private:
    QString m_id;
};

using WorkspaceNodePtr = std::shared_ptr<const WorkspaceNode>;

// A leaf: the tabs of one pane, left to right, and the one it shows (none
// only when the pane has no tabs).
class WorkspacePane final : public WorkspaceNode
{
public:
    WorkspacePane(QString id, QStringList tabIds, std::optional<QString> selectedTabId);

    const QStringList &tabIds() const { return m_tabIds; }
    const std::optional<QString> &selectedTabId() const { return m_selectedTabId; }

private:
    QStringList m_tabIds;
    std::optional<QString> m_selectedTabId;
};

using WorkspacePanePtr = std::shared_ptr<const WorkspacePane>;

// An inner node: `first` left of (horizontal) or above (vertical) `second`;
// `ratio` is the share of the extent after the divider that goes to `first`.
class WorkspaceSplit final : public WorkspaceNode
{
public:
    WorkspaceSplit(QString id, WorkspaceSplitAxis axis, WorkspaceNodePtr first,
                   WorkspaceNodePtr second, double ratio);

    WorkspaceSplitAxis axis() const { return m_axis; }
    const WorkspaceNodePtr &first() const { return m_first; }
    const WorkspaceNodePtr &second() const { return m_second; }
    double ratio() const { return m_ratio; }

private:
    WorkspaceSplitAxis m_axis;
    WorkspaceNodePtr m_first;
    WorkspaceNodePtr m_second;
    double m_ratio;
};

using WorkspaceSplitPtr = std::shared_ptr<const WorkspaceSplit>;

struct WorkspaceDivider
{
    QString splitId;
    WorkspaceSplitAxis axis = WorkspaceSplitAxis::horizontal;
    // The strip between the two children.
    QRectF rect;
    // The whole rectangle of the split.
    QRectF bounds;
    // The first child's extent over the extent left after the divider.
    double ratio = 0;
};

struct WorkspacePaneRect
{
    QString paneId;
    QRectF rect;
};

struct WorkspaceGeometry
{
    // In pane order.
    QList<WorkspacePaneRect> paneRects;
    // In pre-order: a split before the splits inside its children.
    QList<WorkspaceDivider> dividers;

    // The rectangle of a pane; none for an unknown id.
    std::optional<QRectF> paneRect(const QString &paneId) const;
};

struct WorkspaceAddTabOptions
{
    // Clamped to the pane's tab count; none appends.
    std::optional<int> index;
    // None means the focused pane.
    std::optional<QString> paneId;
    bool select = true;
};

// One window's pane tree and its focused pane. Every operation that changes
// the tree or the focus notifies the listeners exactly once and returns true
// (or the new pane's id); one that changes nothing notifies nobody. Unknown
// ids are not errors; only malformed input throws.
class WorkspaceLayoutController : public ChangeNotifier
{
    Q_OBJECT

public:
    static constexpr double minimumPaneWidth = 260;
    static constexpr double minimumPaneHeight = 180;
    static constexpr double minimumSplitRatio = 0.15;
    static constexpr double maximumSplitRatio = 0.85;
    static constexpr double initialSplitRatio = 0.5;
    static constexpr int defaultMaxPanes = 16;

    // One focused pane holding `tabIds`, its first tab selected. Throws
    // WorkspaceArgumentException ("tabIds") for an empty or repeated id.
    explicit WorkspaceLayoutController(const QStringList &tabIds = {}, QObject *parent = nullptr);

    // Reads a stored layout object; stored tab ids are translated through
    // `tabIdMap` and those without a translation dropped. Pane and split ids
    // are renumbered. Throws WorkspaceFormatException.
    static std::unique_ptr<WorkspaceLayoutController>
    fromSnapshot(const QJsonObject &layout, const QHash<QString, QString> &tabIdMap,
                 int maxPanes = defaultMaxPanes);

    // The layout object of the tree, with only the tabs in `includeTabs`
    // (all tabs when none); panes and splits left without tabs are omitted.
    QJsonObject snapshot(const std::optional<QSet<QString>> &includeTabs = std::nullopt) const;

    const WorkspaceNodePtr &root() const { return m_root; }
    QList<WorkspacePanePtr> panes() const;
    WorkspacePanePtr paneById(const QString &paneId) const;
    const QString &focusedPaneId() const { return m_focusedPaneId; }
    WorkspacePanePtr focusedPane() const;
    WorkspacePanePtr paneForTab(const QString &tabId) const;
    QStringList tabIds() const;

    // Throws WorkspaceArgumentException ("tabId") for an empty id.
    bool addTab(const QString &tabId, const WorkspaceAddTabOptions &options = {});
    bool selectTab(const QString &tabId);
    bool removeTab(const QString &tabId);
    bool moveTab(const QString &tabId, const QString &paneId, std::optional<int> index = {});
    // The new pane's id, or none when nothing changed.
    std::optional<QString> splitTab(const QString &tabId, WorkspaceSplitEdge edge,
                                    const QString &paneId);
    bool mergeAll();
    bool focusPane(const QString &paneId);
    bool resizeSplit(const QString &splitId, double ratio);

    // Rectangles of panes and dividers for a window area. Throws
    // WorkspaceArgumentException for negative or non-finite dimensions.
    WorkspaceGeometry layout(QSizeF size, double dividerThickness) const;

private:
    QString newPaneId();
    QString newSplitId();
    void commit(WorkspaceNodePtr root, QString focusedPaneId);

    WorkspaceNodePtr m_root;
    QString m_focusedPaneId;
    int m_paneCounter = 0;
    int m_splitCounter = 0;
};
