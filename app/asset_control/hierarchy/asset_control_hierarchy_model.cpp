/*
 * Turns the flat list of scopes into the rows, columns, crumbs and counts that a hierarchy browser
 * shows. Setting inputs only stores them; readers of the hierarchy first call ensureStructure or
 * ensureTotals, which rebuild their caches when the inputs those were built from have changed.
 * Nodes are addressed by their position in m_nodes, and the keys, parents, child lists and total
 * lines are parallel lists with the same positions, so they must be rebuilt together. Opened rows
 * and the search text are kept apart from the inputs and are combined with the structure when rows
 * are asked for.
 */
#include "app/asset_control/hierarchy/asset_control_hierarchy_model.h"

#include <algorithm>

namespace {

constexpr int kSearchLimit = 80;
// Stands for the top level in the child lookups and, separately, for no filter in the category
// input.
const QString kAllKey = QStringLiteral("all");

// Has to have the same form as AssetControlScope::key(), since ensureStructure looks it up among
// the node keys: type customer and id 7 give customer:7.
std::optional<QString> parentKeyOf(const AssetControlScope &scope)
{
    if (!scope.parentType || !scope.parentId)
        return std::nullopt;
    return *scope.parentType + u':' + *scope.parentId;
}

// Follows from the type, not from the place in the tree, so a site whose parent is hidden is still
// indented by two levels when it stands at the top.
int depthOf(const AssetControlScope &scope)
{
    if (scope.type == u"customer")
        return 1;
    if (scope.type == u"site")
        return 2;
    return 0;
}

QString statusName(AssetControlStatus status)
{
    switch (status) {
    case AssetControlStatus::active:
        return QStringLiteral("active");
    case AssetControlStatus::activationReady:
        return QStringLiteral("activation ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("deactivated");
    case AssetControlStatus::all:
        break;
    }
    return {};
}

QString columnHeading(const QList<AssetControlScope> &scopes)
{
    if (scopes.isEmpty() || scopes.first().type == u"client")
        return QStringLiteral("CLIENTS");
    if (scopes.first().type == u"customer")
        return QStringLiteral("CUSTOMERS");
    return QStringLiteral("SITES");
}

} // namespace

const QList<AssetControlHierarchyMode> &assetControlHierarchyModes()
{
    static const QList<AssetControlHierarchyMode> modes {
        AssetControlHierarchyMode::tree,
        AssetControlHierarchyMode::columns,
        AssetControlHierarchyMode::list,
        AssetControlHierarchyMode::categories,
    };
    return modes;
}

QString assetControlHierarchyModeLabel(AssetControlHierarchyMode mode)
{
    switch (mode) {
    case AssetControlHierarchyMode::tree:
        return QStringLiteral("Tree");
    case AssetControlHierarchyMode::columns:
        return QStringLiteral("Columns");
    case AssetControlHierarchyMode::list:
        return QStringLiteral("List");
    case AssetControlHierarchyMode::categories:
        return QStringLiteral("Categories");
    }
    return {};
}

QString assetControlHierarchyModeIcon(AssetControlHierarchyMode mode)
{
    switch (mode) {
    case AssetControlHierarchyMode::tree:
        return QStringLiteral("account_tree");
    case AssetControlHierarchyMode::columns:
        return QStringLiteral("view_column");
    case AssetControlHierarchyMode::list:
        return QStringLiteral("list");
    case AssetControlHierarchyMode::categories:
        return QStringLiteral("category");
    }
    return {};
}

// Derived from the label, so changing a label changes the name as well, and names stored before
// then no longer match in assetControlHierarchyModeNamed.
QString assetControlHierarchyModeName(AssetControlHierarchyMode mode)
{
    return assetControlHierarchyModeLabel(mode).toLower();
}

AssetControlHierarchyMode assetControlHierarchyModeNamed(const QString &name)
{
    for (AssetControlHierarchyMode mode : assetControlHierarchyModes()) {
        if (assetControlHierarchyModeName(mode) == name)
            return mode;
    }
    return AssetControlHierarchyMode::tree;
}

void AssetControlHierarchyModel::setInputs(AssetControlHierarchyInputs inputs)
{
    m_inputs = std::move(inputs);
}

bool AssetControlHierarchyModel::categoriesSupported() const
{
    return m_inputs.bootstrap && m_inputs.bootstrap->features.categories;
}

AssetControlHierarchyMode AssetControlHierarchyModel::effectiveMode() const
{
    if (m_inputs.mode == AssetControlHierarchyMode::categories && !categoriesSupported())
        return AssetControlHierarchyMode::tree;
    return m_inputs.mode;
}

void AssetControlHierarchyModel::setSearch(const QString &text)
{
    m_search = text.left(kSearchLimit);
}

bool AssetControlHierarchyModel::searchMatches(const QString &label) const
{
    const QString query = m_search.trimmed().toLower();
    return query.isEmpty() || label.toLower().contains(query);
}

void AssetControlHierarchyModel::ensureStructure()
{
    const AssetControlBootstrap *bootstrap = m_inputs.bootstrap.get();
    // The remembered visibility starts unset, so the first call builds even when there is no
    // bootstrap and both pointers are null.
    if (bootstrap == m_structureBootstrap && m_structureVisibility == m_inputs.visibility)
        return;
    m_structureBootstrap = bootstrap;
    m_structureVisibility = m_inputs.visibility;
    // Total lines are indexed by node position and would be read against the wrong nodes after a
    // rebuild.
    m_totalsValid = false;
    m_children.reset();
    m_nodes = bootstrap ? m_inputs.visibility.visibleScopes(bootstrap->scopes)
                        : QList<AssetControlScope> {};
    const qsizetype count = m_nodes.size();
    m_keys.clear();
    m_lower.clear();
    m_parentKeys.clear();
    m_index.clear();
    m_keys.reserve(count);
    m_lower.reserve(count);
    m_parentKeys.reserve(count);
    m_index.reserve(count);
    for (const AssetControlScope &node : std::as_const(m_nodes)) {
        const QString key = node.key();
        // If two nodes share a key, the later one takes the entry, and children that name the key
        // go to it.
        m_index.insert(key, int(m_keys.size()));
        m_keys.append(key);
        m_lower.append(node.label().toLower());
        m_parentKeys.append(parentKeyOf(node));
    }
    // For client A, its customer B and B's site C at positions 0, 1 and 2, this ends with parents
    // -1, 0 and 1, with A alone at the top, and with child lists of B for A, C for B and none for
    // C.
    m_parents = QList<int>(count, -1);
    m_top.clear();
    m_childLists = QList<QList<int>>(count);
    for (int at = 0; at < count; ++at) {
        const std::optional<QString> &parent = m_parentKeys[at];
        const auto found = parent ? m_index.constFind(*parent) : m_index.constEnd();
        // A scope whose parent is not among the visible nodes moves to the top level instead of
        // disappearing.
        if (found == m_index.constEnd()) {
            m_top.append(at);
            continue;
        }
        m_parents[at] = *found;
        m_childLists[*found].append(at);
    }
    auto byLabel = [this](int a, int b) { return m_lower[a] < m_lower[b]; };
    // Stable, so scopes with equal lower-cased labels keep the order of the bootstrap.
    std::stable_sort(m_top.begin(), m_top.end(), byLabel);
    for (QList<int> &list : m_childLists)
        std::stable_sort(list.begin(), list.end(), byLabel);
}

const QList<AssetControlScope> &AssetControlHierarchyModel::nodes()
{
    ensureStructure();
    return m_nodes;
}

const QHash<QString, QList<AssetControlScope>> &AssetControlHierarchyModel::children()
{
    ensureStructure();
    if (m_children)
        return *m_children;
    QHash<QString, QList<AssetControlScope>> children;
    auto scopes = [this](const QList<int> &list) {
        QList<AssetControlScope> out;
        out.reserve(list.size());
        for (int node : list)
            out.append(m_nodes[node]);
        return out;
    };
    if (!m_top.isEmpty())
        children.insert(kAllKey, scopes(m_top));
    // Scopes without children get no entry, so a lookup has to treat a missing key as an empty
    // list.
    for (int at = 0; at < m_nodes.size(); ++at) {
        if (!m_childLists[at].isEmpty())
            children.insert(m_keys[at], scopes(m_childLists[at]));
    }
    return *(m_children = std::move(children));
}

const QList<int> &AssetControlHierarchyModel::childrenOf(const QString &key)
{
    static const QList<int> none;
    ensureStructure();
    if (key == kAllKey)
        return m_top;
    const auto found = m_index.constFind(key);
    return found == m_index.constEnd() ? none : m_childLists[*found];
}

std::optional<qint64> AssetControlHierarchyModel::countOf(const AssetControlScope &scope) const
{
    if (m_inputs.counts) {
        if (const auto count = m_inputs.counts->countFor(scope, m_inputs.status))
            return count;
    }
    // The fallbacks below depend on the status alone, so using them here would pass off a count of
    // all assets as one of favourites.
    if (m_inputs.favouritesOnly)
        return std::nullopt;
    if (m_inputs.status == AssetControlStatus::all)
        return scope.assetCount;
    if (scope.assetCounts)
        return scope.assetCounts->of(m_inputs.status);
    return std::nullopt;
}

void AssetControlHierarchyModel::ensureTotals()
{
    // Must run first: a structure rebuild clears m_totalsValid, which the next test reads.
    ensureStructure();
    if (m_totalsValid && m_totalsCounts == m_inputs.counts.get()
        && m_totalsFavourites == m_inputs.favouritesOnly && m_totalsStatus == m_inputs.status)
        return;
    m_totalsValid = true;
    m_totalsCounts = m_inputs.counts.get();
    m_totalsFavourites = m_inputs.favouritesOnly;
    m_totalsStatus = m_inputs.status;
    m_totals.reset();
    const qsizetype count = m_nodes.size();

    // Every node has one parent, so the customers and sites below a node
    // are its children's plus their own, summed from the leaves up. A node
    // the top level does not reach (on a cycle) counts nothing below it.
    QList<qint64> customers(count, 0);
    QList<qint64> sites(count, 0);
    // Taking from a stack puts each parent before its children, so the reverse pass has finished a
    // node's own sums when it adds them to the parent. A client with two customers of three sites
    // and one site ends at 2 customers and 4 sites.
    QList<int> order;
    order.reserve(count);
    QList<int> pending = m_top;
    while (!pending.isEmpty()) {
        const int node = pending.takeLast();
        order.append(node);
        pending.append(m_childLists[node]);
    }
    for (auto at = order.crbegin(); at != order.crend(); ++at) {
        const int parent = m_parents[*at];
        if (parent < 0)
            continue;
        customers[parent] += customers[*at] + (m_nodes[*at].type == u"customer");
        sites[parent] += sites[*at] + (m_nodes[*at].type == u"site");
    }

    // That client with 12 active assets reads "2 cust · 4 sites · 12 active assets". A site has
    // only the asset part, and its line stays empty when no count is known.
    m_totalLines = QList<QString>(count);
    for (int at = 0; at < count; ++at) {
        const AssetControlScope &node = m_nodes[at];
        QString line;
        if (node.type == u"client")
            line = QString::number(customers[at]) + QStringLiteral(" cust");
        if (node.type != u"site") {
            if (!line.isEmpty())
                line += QStringLiteral(" · ");
            line += QString::number(sites[at])
                + (sites[at] == 1 ? QStringLiteral(" site") : QStringLiteral(" sites"));
        }
        if (const auto assets = countOf(node)) {
            if (!line.isEmpty())
                line += QStringLiteral(" · ");
            line += assetCountLabel(*assets);
        }
        m_totalLines[at] = std::move(line);
    }
}

const QHash<QString, QString> &AssetControlHierarchyModel::totals()
{
    ensureTotals();
    if (m_totals)
        return *m_totals;
    QHash<QString, QString> totals;
    totals.reserve(m_nodes.size());
    for (int at = 0; at < m_nodes.size(); ++at)
        totals.insert(m_keys[at], m_totalLines[at]);
    return *(m_totals = std::move(totals));
}

QString AssetControlHierarchyModel::assetCountLabel(qint64 count) const
{
    // Gives "1 active asset", "3 deactivated favourites" or, for all statuses, "5 assets".
    QString text = QString::number(count) + u' ';
    if (m_inputs.status != AssetControlStatus::all)
        text += statusName(m_inputs.status) + u' ';
    if (m_inputs.favouritesOnly)
        return text + (count == 1 ? QStringLiteral("favourite") : QStringLiteral("favourites"));
    return text + (count == 1 ? QStringLiteral("asset") : QStringLiteral("assets"));
}

std::optional<QString> AssetControlHierarchyModel::allCountLabel() const
{
    if (!m_inputs.counts)
        return std::nullopt;
    const auto count = m_inputs.counts->countFor(AssetControlScope::all(), m_inputs.status);
    if (!count)
        return std::nullopt;
    return assetCountLabel(*count);
}

QList<int> AssetControlHierarchyModel::pathNodes()
{
    ensureStructure();
    QList<int> path;
    // Parent links taken from the data can form a cycle, and this ends the climb when a node comes
    // round again.
    QSet<int> visited;
    // A scope that is not among the visible nodes has no index entry and yields an empty path.
    const auto found = m_index.constFind(m_inputs.scope.key());
    int node = found == m_index.constEnd() ? -1 : *found;
    while (node >= 0 && !visited.contains(node)) {
        visited.insert(node);
        path.prepend(node);
        node = m_parents[node];
    }
    return path;
}

QList<AssetControlScope> AssetControlHierarchyModel::path()
{
    QList<AssetControlScope> path;
    for (int node : pathNodes())
        path.append(m_nodes[node]);
    return path;
}

QList<AssetControlHierarchyRow> AssetControlHierarchyModel::treeRows()
{
    ensureTotals();
    const QString currentKey = m_inputs.scope.key();
    const auto current = m_index.constFind(currentKey);
    // Opening ancestors once per scope lets the user close them again afterwards. While the scope
    // is not among the nodes the key is not recorded, so the reveal happens when it appears.
    if (m_revealedKey != currentKey && current != m_index.constEnd()) {
        m_revealedKey = currentKey;
        QSet<QString> met {currentKey};
        int node = *current;
        while (node >= 0) {
            const std::optional<QString> &parent = m_parentKeys[node];
            if (!parent || met.contains(*parent))
                break;
            m_expanded.insert(*parent);
            met.insert(*parent);
            node = m_parents[node];
        }
    }

    // Kept apart from m_expanded, so that clearing the search brings back the rows as the user had
    // opened them.
    m_searchExpanded.clear();
    const QString query = m_search.trimmed().toLower();
    QList<bool> matches;
    if (!query.isEmpty()) {
        matches = QList<bool>(m_nodes.size(), false);
        QList<bool> opened(m_nodes.size(), false);
        for (int at = 0; at < m_nodes.size(); ++at) {
            if (!m_lower[at].contains(query))
                continue;
            matches[at] = true;
            // Stops at an ancestor that is already open, since everything above it was marked by
            // an earlier match. This saves repeated climbs and also ends a cycle.
            for (int parent = m_parents[at]; parent >= 0 && !opened[parent];
                 parent = m_parents[parent]) {
                opened[parent] = true;
                m_searchExpanded.insert(m_keys[parent]);
            }
        }
    }

    QList<AssetControlHierarchyRow> rows;
    visit(m_top, !query.isEmpty(), matches, rows);

    // Only direct children get an index, counted in rows: with the parent at row 4 and children at
    // rows 5 and 8, two open grandchildren between them, the indexes are 0 and 3.
    for (int at = 0; m_growKey && at < rows.size(); ++at) {
        if (rows[at].scope.key() != *m_growKey)
            continue;
        for (int child = at + 1; child < rows.size(); ++child) {
            if (parentKeyOf(rows[child].scope) == m_growKey)
                rows[child].growIndex = child - at - 1;
        }
        break;
    }
    return rows;
}

void AssetControlHierarchyModel::visit(const QList<int> &list, bool filtering,
                                       const QList<bool> &matches,
                                       QList<AssetControlHierarchyRow> &rows) const
{
    const QString &currentKey = m_inputs.scope.key();
    for (int node : list) {
        const QString &key = m_keys[node];
        const bool searchOpened = m_searchExpanded.contains(key);
        if (filtering && !searchOpened && !matches[node])
            continue;
        const QList<int> &children = m_childLists[node];
        const bool opens = !children.isEmpty();
        const bool open = searchOpened || m_expanded.contains(key);
        rows.append({m_nodes[node], m_totalLines[node], opens, open, searchOpened,
                     key == currentKey, false, depthOf(m_nodes[node]), -1});
        // Filtering goes on below a row only if the search opened it. A row that matches while
        // nothing below it does shows all its children when the user has it open.
        if (opens && open)
            visit(children, filtering && searchOpened, matches, rows);
    }
}

void AssetControlHierarchyModel::toggle(const QString &key)
{
    if (m_searchExpanded.contains(key))
        return;
    if (m_expanded.remove(key))
        return;
    m_expanded.insert(key);
    m_growKey = key;
    // The generation rises even when the same row is opened again, which tells the pane to replay
    // the growth; closing a row leaves it untouched.
    ++m_growGeneration;
}

bool AssetControlHierarchyModel::categoriesOpen() const
{
    // Until the user toggles the section it is open whenever a category filter is set; after the
    // first toggle the stored choice decides.
    return m_categoriesOpen.value_or(m_inputs.category != kAllKey);
}

void AssetControlHierarchyModel::toggleCategories()
{
    m_categoriesOpen = !categoriesOpen();
}

// Reads m_totalLines, so callers must have run ensureTotals.
AssetControlHierarchyRow AssetControlHierarchyModel::listRow(int node, bool onPath)
{
    AssetControlHierarchyRow row;
    row.scope = m_nodes[node];
    row.totals = m_totalLines[node];
    row.opens = !m_childLists[node].isEmpty();
    row.current = m_keys[node] == m_inputs.scope.key();
    row.onPath = onPath;
    row.depth = depthOf(row.scope);
    return row;
}

AssetControlScope AssetControlHierarchyModel::drillLevel()
{
    // With the path client A, customer B, site C and C chosen, C has no children and is dropped,
    // so the level is B and the rows are C and its siblings.
    QList<int> trail = pathNodes();
    if (childrenOf(m_inputs.scope.key()).isEmpty() && !trail.isEmpty())
        trail.removeLast();
    return trail.isEmpty() ? AssetControlScope::all() : m_nodes[trail.last()];
}

QList<AssetControlHierarchyRow> AssetControlHierarchyModel::drillRows()
{
    ensureTotals();
    QList<AssetControlHierarchyRow> rows;
    for (int child : childrenOf(drillLevel().key())) {
        if (searchMatches(m_nodes[child].label()))
            rows.append(listRow(child, false));
    }
    return rows;
}

QList<AssetControlHierarchyColumn> AssetControlHierarchyModel::columns()
{
    ensureTotals();
    const QList<int> trail = pathNodes();
    // The same path gives three columns: the top level, A's customers and B's sites. C has no
    // children and ends the loop.
    QList<QList<int>> levels {m_top};
    for (int node : trail) {
        if (m_childLists[node].isEmpty())
            break;
        levels.append(m_childLists[node]);
    }
    QList<AssetControlHierarchyColumn> columns;
    for (int depth = 0; depth < levels.size(); ++depth) {
        QList<AssetControlScope> scopes;
        for (int node : std::as_const(levels[depth]))
            scopes.append(m_nodes[node]);
        // The heading is taken before the search filter, so it stays the same when no row matches.
        AssetControlHierarchyColumn column {columnHeading(scopes), {}};
        // The last level has no path entry when the current scope has children: they are shown,
        // but none of them is on the path.
        const int onPath = depth < trail.size() ? trail[depth] : -1;
        for (int node : std::as_const(levels[depth])) {
            if (searchMatches(m_nodes[node].label()))
                column.rows.append(listRow(node, node == onPath));
        }
        columns.append(std::move(column));
    }
    return columns;
}

QList<AssetControlHierarchyCategoryRow>
AssetControlHierarchyModel::categoryRows(bool filtered) const
{
    const AssetControlCategories *loaded = m_inputs.categories.get();
    auto count = [loaded](qint64 AssetControlCategories::*field) -> std::optional<qint64> {
        if (!loaded)
            return std::nullopt;
        return loaded->*field;
    };
    // These two rows ignore the search and appear before the categories are loaded, then without
    // counts.
    QList<AssetControlHierarchyCategoryRow> rows {
        {kAllKey, QStringLiteral("All categories"), count(&AssetControlCategories::allCount),
         m_inputs.category == kAllKey},
        {QStringLiteral("uncategorised"), QStringLiteral("Uncategorised"),
         count(&AssetControlCategories::uncategorisedCount), m_inputs.category == u"uncategorised"},
    };
    if (!loaded)
        return rows;
    for (const AssetControlCategory &category : loaded->items) {
        if (filtered && !searchMatches(category.name))
            continue;
        rows.append({category.id, category.name, category.count, m_inputs.category == category.id});
    }
    return rows;
}
