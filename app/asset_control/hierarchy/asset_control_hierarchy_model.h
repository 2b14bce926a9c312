#pragma once

#include "app/asset_control/records/asset_control_hierarchy_counts.h"
#include "app/asset_control/records/asset_control_records.h"
#include "app/asset_control/records/asset_control_status.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The four ways the hierarchy pane shows the fleet, in the order of the
// mode buttons.
enum class AssetControlHierarchyMode {
    tree,
    columns,
    list,
    categories,
};

const QList<AssetControlHierarchyMode> &assetControlHierarchyModes();
QString assetControlHierarchyModeLabel(AssetControlHierarchyMode mode);
// A name of the icon font.
QString assetControlHierarchyModeIcon(AssetControlHierarchyMode mode);
// "tree", "columns", "list" or "categories", as the saved view writes it.
QString assetControlHierarchyModeName(AssetControlHierarchyMode mode);
// Tree for an unknown name.
AssetControlHierarchyMode assetControlHierarchyModeNamed(const QString &name);

// What the workspace holds that the pane reads. The bootstrap and the
// counts are compared by identity: a new object means new data.
struct AssetControlHierarchyInputs
{
    std::shared_ptr<const AssetControlBootstrap> bootstrap;
    AssetControlHierarchyVisibility visibility;
    // The counts in force: of favourites while only favourites are listed.
    std::shared_ptr<const AssetControlHierarchyCounts> counts;
    bool favouritesOnly = false;
    AssetControlStatus status = AssetControlStatus::active;
    AssetControlScope scope = AssetControlScope::all();
    QString category = QStringLiteral("all");
    std::shared_ptr<const AssetControlCategories> categories;
    std::optional<QString> metadataError;
    AssetControlHierarchyMode mode = AssetControlHierarchyMode::tree;
};

// One row of a tree, list or column.
struct AssetControlHierarchyRow
{
    AssetControlScope scope;
    QString totals;
    // Tree: the row has children to open. List and columns: a tap goes
    // a level down.
    bool opens = false;
    bool open = false;
    // Opened because it leads to a search match: the user cannot close it.
    bool searchOpened = false;
    bool current = false;
    bool onPath = false;
    int depth = 0;
    // Position among its siblings that slide in after the user opened their
    // parent, or -1.
    int growIndex = -1;
};

struct AssetControlHierarchyColumn
{
    QString heading;
    QList<AssetControlHierarchyRow> rows;
};

struct AssetControlHierarchyCategoryRow
{
    QString key;
    QString label;
    std::optional<qint64> count;
    bool current = false;
};

// The client > customer > site hierarchy the pane browses, with the view
// state the workspace keeps across rebuilds (opened rows, the search, the
// categories section). Its children and totals maps are rebuilt only when
// their inputs change, since the pane is derived again on every keystroke.
class AssetControlHierarchyModel
{
public:
    void setInputs(AssetControlHierarchyInputs inputs);
    const AssetControlHierarchyInputs &inputs() const { return m_inputs; }

    // Categories fall back to the tree without the server's categories.
    AssetControlHierarchyMode effectiveMode() const;
    bool categoriesSupported() const;

    // The search text, at most 80 characters.
    void setSearch(const QString &text);
    const QString &search() const { return m_search; }
    QString trimmedSearch() const { return m_search.trimmed(); }
    bool searchMatches(const QString &label) const;

    // The visible scopes, in the bootstrap's order.
    const QList<AssetControlScope> &nodes();
    // Parent key ("all" for the top level) -> children by lower-cased label.
    const QHash<QString, QList<AssetControlScope>> &children();
    // Scope key -> its line of customers, sites and assets.
    const QHash<QString, QString> &totals();
    // From the top level down to the current scope.
    QList<AssetControlScope> path();

    // The tree's rows; opens the current scope's ancestors once and the
    // rows that lead to a search match.
    QList<AssetControlHierarchyRow> treeRows();
    // Opens a closed row (it then grows its children in) or closes an open
    // one; a row opened by the search stays open.
    void toggle(const QString &key);
    bool categoriesOpen() const;
    void toggleCategories();

    // The all scope's count line of the tree, when counted.
    std::optional<QString> allCountLabel() const;
    QString assetCountLabel(qint64 count) const;

    // List mode: the level shown (a leaf shows its siblings), its crumbs
    // and the children passing the search.
    AssetControlScope drillLevel();
    QList<AssetControlHierarchyRow> drillRows();
    // Columns mode: the top level, then each path scope's children.
    QList<AssetControlHierarchyColumn> columns();

    // "all", "uncategorised" and the categories, the latter filtered by the
    // search in categories mode.
    QList<AssetControlHierarchyCategoryRow> categoryRows(bool filtered) const;

    int growGeneration() const { return m_growGeneration; }

private:
    void ensureStructure();
    void ensureTotals();
    void visit(const QList<int> &list, bool filtering, const QList<bool> &matches,
               QList<AssetControlHierarchyRow> &rows) const;
    const QList<int> &childrenOf(const QString &key);
    AssetControlHierarchyRow listRow(int node, bool onPath);
    std::optional<qint64> countOf(const AssetControlScope &scope) const;
    QList<int> pathNodes();

    AssetControlHierarchyInputs m_inputs;
    QString m_search;

    // Cached per node (by position in the node list) and the inputs they
    // were built from: the pane derives everything else on each keystroke.
    const AssetControlBootstrap *m_structureBootstrap = nullptr;
    std::optional<AssetControlHierarchyVisibility> m_structureVisibility;
    QList<AssetControlScope> m_nodes;
    QList<QString> m_keys;
    QList<QString> m_lower;
    QList<std::optional<QString>> m_parentKeys;
    // The parent's position, or -1 for a top-level scope.
    QList<int> m_parents;
    QHash<QString, int> m_index;
    QList<int> m_top;
    QList<QList<int>> m_childLists;
    std::optional<QHash<QString, QList<AssetControlScope>>> m_children;

    bool m_totalsValid = false;
    const AssetControlHierarchyCounts *m_totalsCounts = nullptr;
    bool m_totalsFavourites = false;
    AssetControlStatus m_totalsStatus = AssetControlStatus::active;
    QList<QString> m_totalLines;
    std::optional<QHash<QString, QString>> m_totals;

    QSet<QString> m_expanded;
    QSet<QString> m_searchExpanded;
    std::optional<QString> m_revealedKey;
    std::optional<QString> m_growKey;
    int m_growGeneration = 0;
    std::optional<bool> m_categoriesOpen;
};
