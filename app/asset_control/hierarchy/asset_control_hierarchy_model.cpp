#include "app/asset_control/hierarchy/asset_control_hierarchy_model.h"

#include <algorithm>

namespace {

constexpr int kSearchLimit = 80;
const QString kAllKey = QStringLiteral("all");

std::optional<QString> parentKeyOf(const AssetControlScope &scope)
{
    if (!scope.parentType || !scope.parentId)
        return std::nullopt;
    return *scope.parentType + u':' + *scope.parentId;
}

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
    if (bootstrap == m_structureBootstrap && m_structureVisibility == m_inputs.visibility)
        return;
    m_structureBootstrap = bootstrap;
    m_structureVisibility = m_inputs.visibility;
    m_totalsValid = false;
    m_nodes = bootstrap ? m_inputs.visibility.visibleScopes(bootstrap->scopes)
                        : QList<AssetControlScope> {};
    m_index.clear();
    m_lowerLabels.clear();
    m_children.clear();
    m_index.reserve(m_nodes.size());
    m_lowerLabels.reserve(m_nodes.size());
    for (int at = 0; at < m_nodes.size(); ++at) {
        const QString key = m_nodes[at].key();
        m_index.insert(key, at);
        m_lowerLabels.insert(key, m_nodes[at].label().toLower());
    }
    for (const AssetControlScope &node : std::as_const(m_nodes)) {
        const std::optional<QString> parent = parentKeyOf(node);
        m_children[parent && m_index.contains(*parent) ? *parent : kAllKey].append(node);
    }
    for (QList<AssetControlScope> &list : m_children) {
        std::stable_sort(list.begin(), list.end(),
                         [this](const AssetControlScope &a, const AssetControlScope &b) {
                             return m_lowerLabels.value(a.key()) < m_lowerLabels.value(b.key());
                         });
    }
}

const QList<AssetControlScope> &AssetControlHierarchyModel::nodes()
{
    ensureStructure();
    return m_nodes;
}

const QHash<QString, QList<AssetControlScope>> &AssetControlHierarchyModel::children()
{
    ensureStructure();
    return m_children;
}

bool AssetControlHierarchyModel::hasChildren(const QString &key)
{
    ensureStructure();
    const auto found = m_children.constFind(key);
    return found != m_children.constEnd() && !found->isEmpty();
}

std::optional<qint64> AssetControlHierarchyModel::countOf(const AssetControlScope &scope) const
{
    if (m_inputs.counts) {
        if (const auto count = m_inputs.counts->countFor(scope, m_inputs.status))
            return count;
    }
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
    ensureStructure();
    if (m_totalsValid && m_totalsCounts == m_inputs.counts.get()
        && m_totalsFavourites == m_inputs.favouritesOnly && m_totalsStatus == m_inputs.status)
        return;
    m_totalsValid = true;
    m_totalsCounts = m_inputs.counts.get();
    m_totalsFavourites = m_inputs.favouritesOnly;
    m_totalsStatus = m_inputs.status;
    m_totals.clear();
    m_totals.reserve(m_nodes.size());
    QSet<QString> visited;
    QList<QString> pending;
    for (const AssetControlScope &node : std::as_const(m_nodes)) {
        const QString key = node.key();
        visited.clear();
        visited.insert(key);
        pending = {key};
        qint64 customers = 0;
        qint64 sites = 0;
        while (!pending.isEmpty()) {
            const QString next = pending.takeLast();
            for (const AssetControlScope &child : m_children.value(next)) {
                const QString childKey = child.key();
                if (visited.contains(childKey))
                    continue;
                visited.insert(childKey);
                pending.append(childKey);
                customers += child.type == u"customer";
                sites += child.type == u"site";
            }
        }
        QStringList parts;
        if (node.type == u"client")
            parts.append(QString::number(customers) + QStringLiteral(" cust"));
        if (node.type != u"site")
            parts.append(QString::number(sites)
                         + (sites == 1 ? QStringLiteral(" site") : QStringLiteral(" sites")));
        if (const auto count = countOf(node))
            parts.append(assetCountLabel(*count));
        m_totals.insert(key, parts.join(QStringLiteral(" · ")));
    }
}

const QHash<QString, QString> &AssetControlHierarchyModel::totals()
{
    ensureTotals();
    return m_totals;
}

QString AssetControlHierarchyModel::assetCountLabel(qint64 count) const
{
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

QList<AssetControlScope> AssetControlHierarchyModel::path()
{
    ensureStructure();
    QList<AssetControlScope> path;
    QSet<QString> visited;
    auto at = m_index.constFind(m_inputs.scope.key());
    while (at != m_index.constEnd()) {
        const AssetControlScope &node = m_nodes[*at];
        const QString key = node.key();
        if (visited.contains(key))
            break;
        visited.insert(key);
        path.prepend(node);
        const std::optional<QString> parent = parentKeyOf(node);
        at = parent ? m_index.constFind(*parent) : m_index.constEnd();
    }
    return path;
}

QList<AssetControlHierarchyRow> AssetControlHierarchyModel::treeRows()
{
    ensureTotals();
    const QString currentKey = m_inputs.scope.key();
    if (m_revealedKey != currentKey && m_index.contains(currentKey)) {
        m_revealedKey = currentKey;
        QSet<QString> met {currentKey};
        std::optional<QString> parent = parentKeyOf(m_nodes[m_index.value(currentKey)]);
        while (parent && !met.contains(*parent)) {
            m_expanded.insert(*parent);
            met.insert(*parent);
            const auto at = m_index.constFind(*parent);
            if (at == m_index.constEnd())
                break;
            parent = parentKeyOf(m_nodes[*at]);
        }
    }

    m_searchExpanded.clear();
    const QString query = m_search.trimmed().toLower();
    QSet<QString> matches;
    if (!query.isEmpty()) {
        for (auto label = m_lowerLabels.constBegin(); label != m_lowerLabels.constEnd(); ++label) {
            if (!label.value().contains(query))
                continue;
            matches.insert(label.key());
            QSet<QString> met {label.key()};
            std::optional<QString> parent = parentKeyOf(m_nodes[m_index.value(label.key())]);
            while (parent && !met.contains(*parent)) {
                const auto at = m_index.constFind(*parent);
                if (at == m_index.constEnd())
                    break;
                met.insert(*parent);
                m_searchExpanded.insert(*parent);
                parent = parentKeyOf(m_nodes[*at]);
            }
        }
    }

    QList<AssetControlHierarchyRow> rows;
    visit(m_children.value(kAllKey), !query.isEmpty(), 0, matches, rows);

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

void AssetControlHierarchyModel::visit(const QList<AssetControlScope> &list, bool filtering,
                                       int depth, const QSet<QString> &matches,
                                       QList<AssetControlHierarchyRow> &rows) const
{
    const QString currentKey = m_inputs.scope.key();
    for (const AssetControlScope &scope : list) {
        const QString key = scope.key();
        const bool searchOpened = m_searchExpanded.contains(key);
        if (filtering && !searchOpened && !matches.contains(key))
            continue;
        const auto children = m_children.constFind(key);
        const bool opens = children != m_children.constEnd() && !children->isEmpty();
        const bool open = searchOpened || m_expanded.contains(key);
        rows.append({scope, m_totals.value(key), opens, open, searchOpened, key == currentKey,
                     false, depthOf(scope), -1});
        if (!opens || !open)
            continue;
        visit(*children, filtering && searchOpened, depth + 1, matches, rows);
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
    ++m_growGeneration;
}

bool AssetControlHierarchyModel::categoriesOpen() const
{
    return m_categoriesOpen.value_or(m_inputs.category != kAllKey);
}

void AssetControlHierarchyModel::toggleCategories()
{
    m_categoriesOpen = !categoriesOpen();
}

AssetControlHierarchyRow AssetControlHierarchyModel::listRow(const AssetControlScope &scope,
                                                             bool onPath)
{
    const QString key = scope.key();
    AssetControlHierarchyRow row;
    row.scope = scope;
    row.totals = m_totals.value(key);
    row.opens = hasChildren(key);
    row.current = key == m_inputs.scope.key();
    row.onPath = onPath;
    row.depth = depthOf(scope);
    return row;
}

AssetControlScope AssetControlHierarchyModel::drillLevel()
{
    QList<AssetControlScope> trail = path();
    if (!hasChildren(m_inputs.scope.key()) && !trail.isEmpty())
        trail.removeLast();
    return trail.isEmpty() ? AssetControlScope::all() : trail.last();
}

QList<AssetControlHierarchyRow> AssetControlHierarchyModel::drillRows()
{
    ensureTotals();
    const AssetControlScope level = drillLevel();
    QList<AssetControlHierarchyRow> rows;
    for (const AssetControlScope &child : m_children.value(level.key())) {
        if (searchMatches(child.label()))
            rows.append(listRow(child, false));
    }
    return rows;
}

QList<AssetControlHierarchyColumn> AssetControlHierarchyModel::columns()
{
    ensureTotals();
    const QList<AssetControlScope> trail = path();
    QList<QList<AssetControlScope>> levels {m_children.value(kAllKey)};
    for (const AssetControlScope &scope : trail) {
        const QList<AssetControlScope> next = m_children.value(scope.key());
        if (next.isEmpty())
            break;
        levels.append(next);
    }
    QList<AssetControlHierarchyColumn> columns;
    for (int depth = 0; depth < levels.size(); ++depth) {
        AssetControlHierarchyColumn column {columnHeading(levels[depth]), {}};
        const QString onPathKey = depth < trail.size() ? trail[depth].key() : QString();
        for (const AssetControlScope &scope : std::as_const(levels[depth])) {
            if (searchMatches(scope.label()))
                column.rows.append(listRow(scope, scope.key() == onPathKey));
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
