/*
 * Keeps a window's tabs in an immutable binary tree, with splits as inner nodes and panes as
 * leaves, and turns edits into new trees. An edit looks up its pane or split, returns early if
 * nothing would change, builds a new root with the recursive helpers, and hands it to commit with
 * the pane to focus. The code relies on three rules: the tree has at least one pane, the focused
 * id names a pane in it, and a pane without tabs can only be the root. Pixel rectangles are
 * computed from the tree on request and not kept. Stored JSON is validated and rebuilt under fresh
 * ids before the new controller is handed out.
 */
#include "app/workspace/workspace_layout_controller.h"

#include "app/workspace/workspace_exception.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// The root is read at depth 0, so a stored pane may sit below at most eight nested splits. The
// limit also bounds the reader's recursion on malformed input.
constexpr int kMaxStoredDepth = 8;
constexpr int kMaxStoredPaneIdLength = 128;
constexpr int kMaxStoredTabsPerPane = 100;
// Counts pane objects as stored, including those dropped later because none of their tabs is live.
constexpr int kMaxStoredPaneObjects = 16;

// The two prefixes keep pane and split ids apart. replaceNode matches on id alone, whatever the
// node's kind, so a shared id could replace the wrong node.
const QString kPanePrefix = QStringLiteral("pane-");
const QString kSplitPrefix = QStringLiteral("split-");

// Null for a split, as asSplit is for a pane; callers use that null to tell the two kinds apart.
WorkspacePanePtr asPane(const WorkspaceNodePtr &node)
{
    return std::dynamic_pointer_cast<const WorkspacePane>(node);
}

WorkspaceSplitPtr asSplit(const WorkspaceNodePtr &node)
{
    return std::dynamic_pointer_cast<const WorkspaceSplit>(node);
}

// Depth first with the first child before the second, which gives panes left to right and top to
// bottom. This order decides what panes().first() is and how mergeAll lines up the tabs. The node
// must not be null: whatever is not a pane is dereferenced as a split.
void collectPanes(const WorkspaceNodePtr &node, QList<WorkspacePanePtr> &panes)
{
    if (auto pane = asPane(node)) {
        panes.append(pane);
        return;
    }
    const auto split = asSplit(node);
    collectPanes(split->first(), panes);
    collectPanes(split->second(), panes);
}

// Null when the id is unknown or belongs to a pane, since panes end the search without an id
// check.
WorkspaceSplitPtr splitById(const WorkspaceNodePtr &node, const QString &id)
{
    const auto split = asSplit(node);
    if (!split)
        return nullptr;
    if (split->id() == id)
        return split;
    if (auto found = splitById(split->first(), id))
        return found;
    return splitById(split->second(), id);
}

// Compares children by pointer, not by content. Handing back the same split when neither child
// changed is what lets untouched subtrees keep their identity through replaceNode and withoutTab.
WorkspaceNodePtr withChildren(const WorkspaceSplitPtr &split, WorkspaceNodePtr first,
                              WorkspaceNodePtr second)
{
    if (first == split->first() && second == split->second())
        return split;
    return std::make_shared<WorkspaceSplit>(split->id(), split->axis(), std::move(first),
                                            std::move(second), split->ratio());
}

// An unknown id gives back the very same root. The search does not descend into the replacement,
// so splitTab can replace a pane with a split that contains that same pane.
WorkspaceNodePtr replaceNode(const WorkspaceNodePtr &node, const QString &id,
                             const WorkspaceNodePtr &replacement)
{
    if (node->id() == id)
        return replacement;
    const auto split = asSplit(node);
    if (!split)
        return node;
    return withChildren(split, replaceNode(split->first(), id, replacement),
                        replaceNode(split->second(), id, replacement));
}

// Null when the subtree lost its last tab.
WorkspaceNodePtr withoutTab(const WorkspaceNodePtr &node, const QString &tabId)
{
    if (const auto pane = asPane(node)) {
        const qsizetype position = pane->tabIds().indexOf(tabId);
        if (position < 0)
            return node;
        QStringList tabs = pane->tabIds();
        tabs.removeAt(position);
        if (tabs.isEmpty())
            return nullptr;
        std::optional<QString> selected = pane->selectedTabId();
        // The neighbour that moves into the freed place becomes selected, or the new last tab if
        // the end was removed. From [a, b, c], removing a selected b (position 1) selects c;
        // removing a selected c gives min(2, 1) = 1, which selects b.
        if (selected == tabId)
            selected = tabs.at(std::min(position, tabs.size() - 1));
        return std::make_shared<WorkspacePane>(pane->id(), tabs, selected);
    }
    const auto split = asSplit(node);
    WorkspaceNodePtr first = withoutTab(split->first(), tabId);
    WorkspaceNodePtr second = withoutTab(split->second(), tabId);
    // A split needs two children, so when one side is gone the other takes the split's place, and
    // the split's id and ratio disappear with it.
    if (!first)
        return second;
    if (!second)
        return first;
    return withChildren(split, std::move(first), std::move(second));
}

// Out-of-range positions are clamped, not rejected: with three tabs, -1 becomes 0 and 9 becomes 3.
// The length must be that of the list being inserted into, after any removal.
qsizetype insertionIndex(std::optional<int> index, qsizetype length)
{
    if (!index)
        return length;
    return std::clamp<qsizetype>(*index, 0, length);
}

// Smallest size at which each pane of the subtree still gets its minimum. Along the split axis the
// children and the divider add up; across it the larger child decides. Three panes side by side
// with a divider of 10 need 260 + 10 + 260 = 530 for the inner split and 530 + 10 + 260 = 800 in
// all.
QSizeF minimumSize(const WorkspaceNodePtr &node, double thickness)
{
    const auto split = asSplit(node);
    if (!split)
        return {WorkspaceLayoutController::minimumPaneWidth,
                WorkspaceLayoutController::minimumPaneHeight};
    const QSizeF first = minimumSize(split->first(), thickness);
    const QSizeF second = minimumSize(split->second(), thickness);
    if (split->axis() == WorkspaceSplitAxis::horizontal)
        return {first.width() + second.width() + thickness,
                std::max(first.height(), second.height())};
    return {std::max(first.width(), second.width()), first.height() + second.height() + thickness};
}

double extentAlong(WorkspaceSplitAxis axis, QSizeF size)
{
    return axis == WorkspaceSplitAxis::horizontal ? size.width() : size.height();
}

// Divides the rectangle among the children and recurses, appending panes in tree order and each
// split's divider before those of its children. Expects a finite, non-negative rectangle and
// thickness, which layout() checks.
void resolveLayout(const WorkspaceNodePtr &node, const QRectF &rect, double thickness,
                   WorkspaceGeometry &geometry)
{
    const auto split = asSplit(node);
    if (!split) {
        geometry.paneRects.append({node->id(), rect});
        return;
    }
    const WorkspaceSplitAxis axis = split->axis();
    const bool horizontal = axis == WorkspaceSplitAxis::horizontal;
    const double extent = horizontal ? rect.width() : rect.height();
    // In an area thinner than the divider, the divider takes all of it, so the space left for the
    // children is zero and not negative.
    const double divider = std::min(thickness, extent);
    const double available = extent - divider;
    const double firstMinimum = extentAlong(axis, minimumSize(split->first(), thickness));
    const double secondMinimum = extentAlong(axis, minimumSize(split->second(), thickness));

    double firstExtent = 0;
    // With enough room the stored ratio applies, but neither side goes below its minimum; the
    // condition also keeps the clamp bounds in order. For a width of 1000, a divider of 10 and
    // ratio 0.2, 990 * 0.2 = 198 is raised to 260 and the second pane gets 730. With too little
    // room the ratio is ignored and space is shared in proportion to the minimums: a width of 400
    // leaves 390, and two single panes get 195 each.
    if (available >= firstMinimum + secondMinimum)
        firstExtent
            = std::clamp(available * split->ratio(), firstMinimum, available - secondMinimum);
    else if (firstMinimum + secondMinimum == 0)
        firstExtent = available * split->ratio();
    else
        firstExtent = available * firstMinimum / (firstMinimum + secondMinimum);
    const double secondExtent = available - firstExtent;

    QRectF firstRect;
    QRectF strip;
    QRectF secondRect;
    if (horizontal) {
        firstRect = QRectF(rect.left(), rect.top(), firstExtent, rect.height());
        strip = QRectF(rect.left() + firstExtent, rect.top(), divider, rect.height());
        secondRect = QRectF(strip.right(), rect.top(), secondExtent, rect.height());
    } else {
        firstRect = QRectF(rect.left(), rect.top(), rect.width(), firstExtent);
        strip = QRectF(rect.left(), rect.top() + firstExtent, rect.width(), divider);
        secondRect = QRectF(rect.left(), strip.bottom(), rect.width(), secondExtent);
    }
    // The ratio as laid out, which differs from the stored one when a minimum took effect: 260 /
    // 990 is about 0.263 where 0.2 is stored. With no space left the stored ratio stands in, which
    // avoids dividing zero by zero.
    const double effectiveRatio = available == 0 ? split->ratio() : firstExtent / available;
    geometry.dividers.append({split->id(), axis, strip, rect, effectiveRatio});
    resolveLayout(split->first(), firstRect, thickness, geometry);
    resolveLayout(split->second(), secondRect, thickness, geometry);
}

// These words are part of the stored format; readSplit accepts exactly these two.
QString axisName(WorkspaceSplitAxis axis)
{
    return axis == WorkspaceSplitAxis::horizontal ? QStringLiteral("horizontal")
                                                  : QStringLiteral("vertical");
}

// Null when no tab of the subtree is written.
std::optional<QJsonObject> writeNode(const WorkspaceNodePtr &node,
                                     const std::optional<QSet<QString>> &includeTabs)
{
    if (const auto pane = asPane(node)) {
        QJsonArray tabs;
        bool selectedWritten = false;
        for (const QString &tab : pane->tabIds()) {
            if (includeTabs && !includeTabs->contains(tab))
                continue;
            tabs.append(tab);
            selectedWritten = selectedWritten || pane->selectedTabId() == tab;
        }
        if (tabs.isEmpty())
            return std::nullopt;
        // The stored selection has to be among the written tabs. For tabs [a, b, c] with b
        // selected and only a and c included, a is written as selected. The dereference is valid
        // because selectedWritten is set only after the selection matched a tab.
        const QString selected = selectedWritten ? *pane->selectedTabId() : tabs.first().toString();
        return QJsonObject {{QStringLiteral("type"), QStringLiteral("pane")},
                            {QStringLiteral("id"), pane->id()},
                            {QStringLiteral("tabs"), tabs},
                            {QStringLiteral("selected"), selected}};
    }
    const auto split = asSplit(node);
    const auto first = writeNode(split->first(), includeTabs);
    const auto second = writeNode(split->second(), includeTabs);
    // Mirrors withoutTab: a split with one written side is replaced by that side, so its axis and
    // ratio are not stored.
    if (!first)
        return second;
    if (!second)
        return first;
    return QJsonObject {{QStringLiteral("type"), QStringLiteral("split")},
                        {QStringLiteral("axis"), axisName(split->axis())},
                        {QStringLiteral("ratio"), split->ratio()},
                        {QStringLiteral("first"), *first},
                        {QStringLiteral("second"), *second}};
}

} // namespace

namespace detail {

// Reads a stored layout object into nodes with fresh ids taken from the
// controller being built. Stored ids only check uniqueness and find the focus.
class WorkspaceLayoutReader
{
public:
    // Serves one read of one layout, because the seen ids and the pane count build up over the
    // whole tree. The id map is held by reference and must outlive the reader.
    WorkspaceLayoutReader(const QJsonObject &layout, const QHash<QString, QString> &tabIdMap,
                          std::function<QString()> newPaneId, std::function<QString()> newSplitId)
        : m_storedFocus(layout.value(QStringLiteral("focused")))
        , m_tabIdMap(tabIdMap)
        , m_newPaneId(std::move(newPaneId))
        , m_newSplitId(std::move(newSplitId))
    { }

    // Null is a valid result, meaning that no tab of the subtree has a translation; malformed
    // input throws instead. A missing or unknown type ends in the last throw.
    WorkspaceNodePtr read(const QJsonValue &value, int depth)
    {
        if (!value.isObject() || depth > kMaxStoredDepth)
            throw WorkspaceFormatException(QStringLiteral("Invalid workspace layout."));
        const QJsonObject node = value.toObject();
        const QJsonValue type = node.value(QStringLiteral("type"));
        if (type == QStringLiteral("pane"))
            return readPane(node);
        if (type == QStringLiteral("split"))
            return readSplit(node, depth);
        throw WorkspaceFormatException(QStringLiteral("Invalid workspace split."));
    }

    // Meaningful only after read() has returned. Empty when the stored focus matches no pane that
    // was kept, for example because all its tabs were dropped.
    const std::optional<QString> &focusedPaneId() const { return m_focusedPaneId; }

private:
    WorkspaceNodePtr readPane(const QJsonObject &node)
    {
        const QJsonValue id = node.value(QStringLiteral("id"));
        const QJsonValue tabs = node.value(QStringLiteral("tabs"));
        // Counting and checking come before the tabs are translated, so a pane that will be
        // dropped still counts towards the limit and still reserves its stored id.
        ++m_paneObjects;
        if (!id.isString() || id.toString().size() > kMaxStoredPaneIdLength
            || m_storedPaneIds.contains(id.toString()) || !tabs.isArray()
            || tabs.toArray().size() > kMaxStoredTabsPerPane
            || m_paneObjects > kMaxStoredPaneObjects)
            throw WorkspaceFormatException(QStringLiteral("Invalid workspace pane."));
        m_storedPaneIds.insert(id.toString());

        QStringList liveTabs;
        for (const QJsonValue &entry : tabs.toArray()) {
            // The set spans all panes, so a tab listed in two different panes is rejected just
            // like one listed twice in the same pane.
            if (!entry.isString() || m_storedTabIds.contains(entry.toString()))
                throw WorkspaceFormatException(QStringLiteral("Duplicate workspace tab."));
            m_storedTabIds.insert(entry.toString());
            const auto live = m_tabIdMap.constFind(entry.toString());
            if (live != m_tabIdMap.constEnd())
                liveTabs.append(*live);
        }
        if (liveTabs.isEmpty())
            return nullptr;

        // The first live tab stays selected when the stored selection is missing, has no
        // translation or belongs to another pane.
        QString selected = liveTabs.first();
        const QJsonValue storedSelected = node.value(QStringLiteral("selected"));
        if (storedSelected.isString()) {
            const QString translated = m_tabIdMap.value(storedSelected.toString());
            if (liveTabs.contains(translated))
                selected = translated;
        }
        // The id is taken only once the pane is known to be kept, and this is the one place where
        // the stored focus is turned into a new id.
        const QString paneId = m_newPaneId();
        if (m_storedFocus == id)
            m_focusedPaneId = paneId;
        return std::make_shared<WorkspacePane>(paneId, liveTabs, selected);
    }

    WorkspaceNodePtr readSplit(const QJsonObject &node, int depth)
    {
        const QJsonValue axis = node.value(QStringLiteral("axis"));
        const QJsonValue ratio = node.value(QStringLiteral("ratio"));
        if (!(axis == QStringLiteral("horizontal") || axis == QStringLiteral("vertical"))
            || !ratio.isDouble())
            throw WorkspaceFormatException(QStringLiteral("Invalid workspace split."));
        const double value = ratio.toDouble();
        if (!std::isfinite(value) || value < WorkspaceLayoutController::minimumSplitRatio
            || value > WorkspaceLayoutController::maximumSplitRatio)
            throw WorkspaceFormatException(QStringLiteral("Invalid workspace split ratio."));

        // Both sides are read even if the first comes back null, so the second is still validated.
        // The split's own id is taken afterwards, which means that a collapsed split uses up no
        // number and inner splits get lower numbers than the outer one.
        WorkspaceNodePtr first = read(node.value(QStringLiteral("first")), depth + 1);
        WorkspaceNodePtr second = read(node.value(QStringLiteral("second")), depth + 1);
        if (!first)
            return second;
        if (!second)
            return first;
        const auto splitAxis = axis == QStringLiteral("horizontal") ? WorkspaceSplitAxis::horizontal
                                                                    : WorkspaceSplitAxis::vertical;
        return std::make_shared<WorkspaceSplit>(m_newSplitId(), splitAxis, std::move(first),
                                                std::move(second), value);
    }

    QJsonValue m_storedFocus;
    const QHash<QString, QString> &m_tabIdMap;
    std::function<QString()> m_newPaneId;
    std::function<QString()> m_newSplitId;
    QSet<QString> m_storedPaneIds;
    QSet<QString> m_storedTabIds;
    int m_paneObjects = 0;
    std::optional<QString> m_focusedPaneId;
};

} // namespace detail

WorkspaceNode::WorkspaceNode(QString id)
    : m_id(std::move(id))
{ }

WorkspacePane::WorkspacePane(QString id, QStringList tabIds, std::optional<QString> selectedTabId)
    : WorkspaceNode(std::move(id))
    , m_tabIds(std::move(tabIds))
    , m_selectedTabId(std::move(selectedTabId))
{ }

// Takes its parts as given: both children must be non-null, and the callers keep the ratio within
// the allowed range.
WorkspaceSplit::WorkspaceSplit(QString id, WorkspaceSplitAxis axis, WorkspaceNodePtr first,
                               WorkspaceNodePtr second, double ratio)
    : WorkspaceNode(std::move(id))
    , m_axis(axis)
    , m_first(std::move(first))
    , m_second(std::move(second))
    , m_ratio(ratio)
{ }

std::optional<QRectF> WorkspaceGeometry::paneRect(const QString &paneId) const
{
    for (const WorkspacePaneRect &entry : paneRects) {
        if (entry.paneId == paneId)
            return entry.rect;
    }
    return std::nullopt;
}

WorkspaceLayoutController::WorkspaceLayoutController(const QStringList &tabIds, QObject *parent)
    : ChangeNotifier(parent)
{
    // Repeated ids collapse in the set, so [a, a] gives size 1 against 2 and is rejected.
    const QSet<QString> unique(tabIds.cbegin(), tabIds.cend());
    if (unique.size() != tabIds.size() || unique.contains(QString()))
        throw WorkspaceArgumentException(QStringLiteral("tabIds"),
                                         QStringLiteral("Expected unique tab IDs."));
    std::optional<QString> selected;
    if (!tabIds.isEmpty())
        selected = tabIds.first();
    // Set directly and not through commit, as nobody can be listening during construction.
    m_focusedPaneId = newPaneId();
    m_root = std::make_shared<WorkspacePane>(m_focusedPaneId, tabIds, selected);
}

std::unique_ptr<WorkspaceLayoutController>
WorkspaceLayoutController::fromSnapshot(const QJsonObject &layout,
                                        const QHash<QString, QString> &tabIdMap, int maxPanes)
{
    // The new controller starts with an empty pane, pane-0, which remains the root if no stored
    // tab is live. Otherwise the root is replaced and the panes read are numbered from pane-1.
    auto controller = std::make_unique<WorkspaceLayoutController>();
    WorkspaceLayoutController *target = controller.get();
    detail::WorkspaceLayoutReader reader(
        layout, tabIdMap, [target] { return target->newPaneId(); },
        [target] { return target->newSplitId(); });
    if (WorkspaceNodePtr root = reader.read(layout.value(QStringLiteral("root")), 0))
        controller->m_root = std::move(root);
    // Must follow the root assignment, since the fallback is the first pane of the new tree, and
    // must precede mergeAll, which looks up the focused pane and keeps its id and selection.
    controller->m_focusedPaneId
        = reader.focusedPaneId().value_or(controller->panes().first()->id());
    // Too many panes are merged into a single one, not cut down to the limit: three panes with a
    // limit of two become one pane with all the tabs.
    if (controller->panes().size() > maxPanes)
        controller->mergeAll();
    return controller;
}

QJsonObject
WorkspaceLayoutController::snapshot(const std::optional<QSet<QString>> &includeTabs) const
{
    // If nothing is written, the root becomes an empty pane, which fromSnapshot reads as no live
    // tabs. The focused id is written even when its pane was left out; the reader then finds no
    // match and focuses the first pane.
    QJsonObject root = writeNode(m_root, includeTabs)
                           .value_or(QJsonObject {{QStringLiteral("type"), QStringLiteral("pane")},
                                                  {QStringLiteral("id"), m_focusedPaneId},
                                                  {QStringLiteral("tabs"), QJsonArray()}});
    return QJsonObject {{QStringLiteral("focused"), m_focusedPaneId},
                        {QStringLiteral("root"), root}};
}

QList<WorkspacePanePtr> WorkspaceLayoutController::panes() const
{
    QList<WorkspacePanePtr> result;
    collectPanes(m_root, result);
    return result;
}

WorkspacePanePtr WorkspaceLayoutController::paneById(const QString &paneId) const
{
    for (const WorkspacePanePtr &pane : panes()) {
        if (pane->id() == paneId)
            return pane;
    }
    return nullptr;
}

WorkspacePanePtr WorkspaceLayoutController::focusedPane() const
{
    return paneById(m_focusedPaneId);
}

WorkspacePanePtr WorkspaceLayoutController::paneForTab(const QString &tabId) const
{
    for (const WorkspacePanePtr &pane : panes()) {
        if (pane->tabIds().contains(tabId))
            return pane;
    }
    return nullptr;
}

QStringList WorkspaceLayoutController::tabIds() const
{
    QStringList result;
    for (const WorkspacePanePtr &pane : panes())
        result.append(pane->tabIds());
    return result;
}

bool WorkspaceLayoutController::addTab(const QString &tabId, const WorkspaceAddTabOptions &options)
{
    if (tabId.isEmpty())
        throw WorkspaceArgumentException(QStringLiteral("tabId"),
                                         QStringLiteral("Expected a tab ID."));
    // A tab id occurs at most once in the tree. A tab that is already listed is neither moved nor
    // selected, whatever the options say.
    if (paneForTab(tabId))
        return false;
    const WorkspacePanePtr pane = paneById(options.paneId.value_or(m_focusedPaneId));
    if (!pane)
        return false;
    QStringList tabs = pane->tabIds();
    tabs.insert(insertionIndex(options.index, tabs.size()), tabId);
    std::optional<QString> selected = pane->selectedTabId();
    // A pane with tabs must show one, so the first tab put into an empty pane is selected even
    // when the caller asked for no selection. Focus moves only on request.
    if (options.select || !selected)
        selected = tabId;
    const QString focus = options.select ? pane->id() : m_focusedPaneId;
    commit(replaceNode(m_root, pane->id(),
                       std::make_shared<WorkspacePane>(pane->id(), tabs, selected)),
           focus);
    return true;
}

bool WorkspaceLayoutController::selectTab(const QString &tabId)
{
    const WorkspacePanePtr pane = paneForTab(tabId);
    if (!pane)
        return false;
    // Both conditions are needed: a tab already shown in an unfocused pane still counts as a
    // change, because selecting it moves the focus.
    if (pane->selectedTabId() == tabId && m_focusedPaneId == pane->id())
        return false;
    commit(replaceNode(m_root, pane->id(),
                       std::make_shared<WorkspacePane>(pane->id(), pane->tabIds(), tabId)),
           pane->id());
    return true;
}

bool WorkspaceLayoutController::removeTab(const QString &tabId)
{
    const WorkspacePanePtr holder = paneForTab(tabId);
    if (!holder)
        return false;
    WorkspaceNodePtr root = withoutTab(m_root, tabId);
    // Removing the last tab leaves an empty pane under the old id. That pane was the only one and
    // therefore focused, so the focus stays valid.
    if (!root)
        root = std::make_shared<WorkspacePane>(holder->id(), QStringList(), std::nullopt);
    QList<WorkspacePanePtr> remaining;
    collectPanes(root, remaining);
    const bool focusSurvives
        = std::any_of(remaining.cbegin(), remaining.cend(), [this](const WorkspacePanePtr &pane) {
              return pane->id() == m_focusedPaneId;
          });
    // When the focused pane disappeared with its last tab, the first remaining pane in tree order
    // takes the focus.
    commit(std::move(root), focusSurvives ? m_focusedPaneId : remaining.first()->id());
    return true;
}

bool WorkspaceLayoutController::moveTab(const QString &tabId, const QString &paneId,
                                        std::optional<int> index)
{
    const WorkspacePanePtr source = paneForTab(tabId);
    const WorkspacePanePtr target = paneById(paneId);
    if (!source || !target)
        return false;
    // Both pointers come from the same tree, so comparing them tells whether the tab stays in its
    // pane.
    if (source == target) {
        QStringList tabs = target->tabIds();
        tabs.removeOne(tabId);
        // The index counts positions after the tab has been taken out: moving a to index 1 in [a,
        // b, c] inserts into [b, c] and gives [b, a, c].
        tabs.insert(insertionIndex(index, tabs.size()), tabId);
        if (tabs == target->tabIds() && target->selectedTabId() == tabId
            && m_focusedPaneId == paneId)
            return false;
        commit(replaceNode(m_root, paneId, std::make_shared<WorkspacePane>(paneId, tabs, tabId)),
               paneId);
        return true;
    }
    // Taking the tab out can remove the source pane and collapse its split. The target does not
    // hold the tab, so it comes through unchanged and its earlier tab list is still valid.
    const WorkspaceNodePtr root = withoutTab(m_root, tabId);
    QStringList tabs = target->tabIds();
    tabs.insert(insertionIndex(index, tabs.size()), tabId);
    commit(replaceNode(root, paneId, std::make_shared<WorkspacePane>(paneId, tabs, tabId)), paneId);
    return true;
}

std::optional<QString> WorkspaceLayoutController::splitTab(const QString &tabId,
                                                           WorkspaceSplitEdge edge,
                                                           const QString &paneId)
{
    if (!paneForTab(tabId))
        return std::nullopt;
    const WorkspacePanePtr original = paneById(paneId);
    // Splitting a pane's only tab off that pane would leave nothing beside it. This check also
    // guarantees that the target keeps at least one tab, so the search below finds it.
    if (!original || original->tabIds() == QStringList {tabId})
        return std::nullopt;

    const WorkspaceNodePtr root = withoutTab(m_root, tabId);
    QList<WorkspacePanePtr> remaining;
    collectPanes(root, remaining);
    // Looked up again because the removal may have rebuilt the pane; the earlier pointer could
    // still list the moved tab, which would then appear in both panes.
    const WorkspacePanePtr target
        = *std::find_if(remaining.cbegin(), remaining.cend(),
                        [&paneId](const WorkspacePanePtr &pane) { return pane->id() == paneId; });

    const QString newId = newPaneId();
    const auto pane = std::make_shared<WorkspacePane>(newId, QStringList {tabId}, tabId);
    const bool horizontal = edge == WorkspaceSplitEdge::left || edge == WorkspaceSplitEdge::right;
    // Left and top put the new pane before the target, right and bottom after it. Dropping on the
    // left edge gives a horizontal split with the new pane first.
    const bool newFirst = edge == WorkspaceSplitEdge::left || edge == WorkspaceSplitEdge::top;
    WorkspaceNodePtr first = newFirst ? WorkspaceNodePtr(pane) : WorkspaceNodePtr(target);
    WorkspaceNodePtr second = newFirst ? WorkspaceNodePtr(target) : WorkspaceNodePtr(pane);
    const auto split = std::make_shared<WorkspaceSplit>(
        newSplitId(), horizontal ? WorkspaceSplitAxis::horizontal : WorkspaceSplitAxis::vertical,
        std::move(first), std::move(second), initialSplitRatio);
    commit(replaceNode(root, paneId, split), newId);
    return newId;
}

bool WorkspaceLayoutController::mergeAll()
{
    const QList<WorkspacePanePtr> all = panes();
    if (all.size() == 1)
        return false;
    const WorkspacePanePtr focused = focusedPane();
    // The merged pane keeps the focused pane's id and selection, and its tabs follow pane order,
    // not focus. The id and tabs are copied before commit replaces the tree.
    commit(std::make_shared<WorkspacePane>(m_focusedPaneId, tabIds(), focused->selectedTabId()),
           m_focusedPaneId);
    return true;
}

bool WorkspaceLayoutController::focusPane(const QString &paneId)
{
    if (paneId == m_focusedPaneId || !paneById(paneId))
        return false;
    // The same root is passed on, so a focus change leaves all nodes identical and only the
    // focused id differs.
    commit(m_root, paneId);
    return true;
}

bool WorkspaceLayoutController::resizeSplit(const QString &splitId, double ratio)
{
    // NaN has to be stopped here: it passes through std::clamp and compares unequal to any stored
    // ratio, so it would end up in the tree.
    if (!std::isfinite(ratio))
        return false;
    const WorkspaceSplitPtr split = splitById(m_root, splitId);
    if (!split)
        return false;
    const double clamped = std::clamp(ratio, minimumSplitRatio, maximumSplitRatio);
    // Compares after clamping, so dragging on past the limit notifies once: 0.95 and then 0.99
    // both become 0.85, and the second call changes nothing.
    if (clamped == split->ratio())
        return false;
    const auto resized = std::make_shared<WorkspaceSplit>(split->id(), split->axis(),
                                                          split->first(), split->second(), clamped);
    commit(replaceNode(m_root, splitId, resized), m_focusedPaneId);
    return true;
}

WorkspaceGeometry WorkspaceLayoutController::layout(QSizeF size, double dividerThickness) const
{
    // Zero is allowed and gives empty rectangles. A default-constructed QSizeF is -1 by -1 and
    // therefore throws.
    const auto valid = [](double value) { return std::isfinite(value) && value >= 0; };
    if (!valid(size.width()) || !valid(size.height()) || !valid(dividerThickness))
        throw WorkspaceArgumentException(
            QStringLiteral("Expected finite non-negative layout dimensions."));
    WorkspaceGeometry geometry;
    resolveLayout(m_root, QRectF(QPointF(0, 0), size), dividerThickness, geometry);
    return geometry;
}

QString WorkspaceLayoutController::newPaneId()
{
    // The counter only goes up, so the id of a removed pane is not given out again by this
    // controller. Each controller starts at pane-0, so ids are unique within one controller only.
    return kPanePrefix + QString::number(m_paneCounter++);
}

QString WorkspaceLayoutController::newSplitId()
{
    return kSplitPrefix + QString::number(m_splitCounter++);
}

// The single place where edits take effect. Root and focus are both stored before the listeners
// run, so they see a matching pair. It notifies unconditionally, so callers must filter out edits
// that change nothing and must pass the id of a pane in the new tree. The parameters are taken by
// value, which lets callers pass m_root and m_focusedPaneId themselves.
void WorkspaceLayoutController::commit(WorkspaceNodePtr root, QString focusedPaneId)
{
    m_root = std::move(root);
    m_focusedPaneId = std::move(focusedPaneId);
    notifyListeners();
}
