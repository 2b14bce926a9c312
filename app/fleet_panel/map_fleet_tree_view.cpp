/*
 * Flattens the fleet tree into rows for a plain list view and turns clicks on those rows into
 * signals. Which branches are open is kept by key and apart from the tree, so the choices outlive
 * a replaced tree. Every change of tree, search, active key or open branch ends in a full rebuild,
 * which refills the row list and the item model in the same order. A click can therefore use its
 * model row as an index into the row list. The click's horizontal position decides between opening
 * a branch and acting on it.
 */
#include "app/fleet_panel/map_fleet_tree_view.h"

#include "app/fleet_panel/map_fleet_table_model.h"

#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 18;
// The characters of a branch's text before its chevron.
constexpr int kChevronAt = Qt::UserRole + 2;

// A site leaves the switch and takes the icon after it, as would a type added to the enum without
// a case here.
QIcon typeIcon(const QStyle *style, MapFleetTreeNodeType type)
{
    switch (type) {
    case MapFleetTreeNodeType::client:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case MapFleetTreeNodeType::customer:
        return style->standardIcon(QStyle::SP_DirIcon);
    case MapFleetTreeNodeType::site:
        break;
    }
    return style->standardIcon(QStyle::SP_DriveHDIcon);
}

} // namespace

// The unloaded check comes before the lookup, so a stored "open" entry has no effect until the
// client is loaded. Without entries, "client:12" is open and "client:12/customer:none" closed
// while browsing; in a search both are open.
bool MapFleetTreeExpansion::isExpanded(const MapFleetTreeNode &node, bool searching) const
{
    if (!node.isLoaded)
        return false;
    const QHash<QString, bool> &map = searching ? m_search : m_expanded;
    const auto found = map.constFind(node.key);
    if (found != map.constEnd())
        return *found;
    return searching || node.type == MapFleetTreeNodeType::client;
}

// Stores the opposite of what is shown, not of a stored entry. The first toggle of a customer
// while browsing has no entry, reads as closed and so stores true.
void MapFleetTreeExpansion::toggle(const MapFleetTreeNode &node, bool searching)
{
    const bool open = isExpanded(node, searching);
    (searching ? m_search : m_expanded).insert(node.key, !open);
}

// The browsing map is left alone, so the tree returns to its earlier shape when a search ends. The
// flag kept here only detects that change; the other methods are told the mode by their caller.
void MapFleetTreeExpansion::setSearching(bool searching)
{
    if (m_searching && !searching)
        m_search.clear();
    m_searching = searching;
}

void MapFleetTreeExpansion::addRows(const MapFleetTreeNode &node, int depth, bool searching,
                                    QList<Row> &rows) const
{
    // The row points into the tree and is valid only as long as the tree lives. The view keeps the
    // tree through a shared pointer and makes new rows as soon as it is replaced.
    rows.append({depth, &node, std::nullopt});
    if (!isExpanded(node, searching))
        return;
    for (const auto &child : node.children)
        addRows(*child, depth + 1, searching, rows);
    for (const LiveMapAsset &asset : node.assets)
        rows.append({depth + 1, nullptr, asset});
}

QList<MapFleetTreeExpansion::Row> MapFleetTreeExpansion::rows(const MapFleetTree &tree,
                                                              bool searching) const
{
    QList<Row> rows;
    for (const auto &root : tree.roots())
        addRows(*root, 0, searching, rows);
    return rows;
}

QVariantMap MapFleetTreeExpansion::saved() const
{
    const auto toMap = [](const QHash<QString, bool> &hash) {
        QVariantMap map;
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
        return map;
    };
    return {{QStringLiteral("expanded"), toMap(m_expanded)},
            {QStringLiteral("search"), toMap(m_search)}};
}

// Merges rather than replaces: a saved entry overwrites one with the same key and the rest stay.
// Nothing is redrawn from here, so a view shows the restored choices at its next rebuild.
void MapFleetTreeExpansion::restore(const QVariant &saved)
{
    if (saved.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = saved.toMap();
    const auto add = [](const QVariant &entries, QHash<QString, bool> &into) {
        if (entries.typeId() != QMetaType::QVariantMap)
            return;
        const QVariantMap values = entries.toMap();
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Only real booleans are taken. A value stored as the string "true" is skipped, and
            // the entries around it still load.
            if (it.value().typeId() == QMetaType::Bool)
                into.insert(it.key(), it.value().toBool());
        }
    };
    add(map.value(QStringLiteral("expanded")), m_expanded);
    add(map.value(QStringLiteral("search")), m_search);
}

MapFleetTreeView::MapFleetTreeView(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListView(this))
    , m_model(new QStandardItemModel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setModel(m_model);
    // The list measures one row and uses that size for all, so branch and asset rows need to fit
    // the same height.
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    // The clicked signal carries an index but no position. Mouse events of a scroll area go to its
    // viewport, so the press is noted there, before the release that emits clicked.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (onExpandButton(index, m_pressedAt.x()))
            pressExpand(index.row());
        else
            activate(index.row());
    });
}

bool MapFleetTreeView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress)
        m_pressedAt = static_cast<QMouseEvent *>(event)->position().toPoint();
    // The press is only observed. The base class returns false, so the list still handles it.
    return QWidget::eventFilter(watched, event);
}

bool MapFleetTreeView::onExpandButton(const QModelIndex &index, int x) const
{
    // Only branch rows carry this value. On asset rows and the empty-list line, the whole row
    // counts as the rest of the row.
    const QVariant chevronAt = index.data(kChevronAt);
    if (!chevronAt.isValid())
        return false;
    // The list draws the type icon, then the text: its indent, the chevron
    // and the label. The button is the indent and the chevron.
    QStyleOptionViewItem option;
    option.initFrom(m_list->viewport());
    option.rect = m_list->visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = m_list->iconSize();
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.icon = index.data(Qt::DecorationRole).value<QIcon>();
    option.text = index.data().toString();
    option.font = index.data(Qt::FontRole).value<QFont>();
    // The metrics have to come from the item's own semi-bold font; those of the list's font would
    // put the button's edge in the wrong place.
    option.fontMetrics = QFontMetrics(option.font);
    const QStyle *style = m_list->style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, m_list);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, m_list) + 1;
    // The two extra characters are the chevron and the space after it. At depth 1 the indent is 4
    // spaces, so the button spans the first 6 characters.
    const QString button = option.text.left(chevronAt.toInt() + 2);
    return x >= text.left()
        && x < text.left() + margin + option.fontMetrics.horizontalAdvance(button);
}

MapFleetTreeView::~MapFleetTreeView() = default;

// A null tree is allowed and shows the empty-list line. With a tree, `assetText` must be callable,
// since the rebuild calls it for each visible asset.
void MapFleetTreeView::setTree(std::shared_ptr<const MapFleetTree> tree,
                               std::function<QString(const LiveMapAsset &)> assetText)
{
    m_tree = std::move(tree);
    m_assetText = std::move(assetText);
    rebuild();
}

void MapFleetTreeView::setActiveKey(std::optional<QString> key)
{
    // The panel sets the key and the search again with each new tree.
    if (key == m_activeKey)
        return;
    m_activeKey = std::move(key);
    rebuild();
}

void MapFleetTreeView::setSearching(bool searching)
{
    if (searching == m_searching)
        return;
    m_searching = searching;
    m_expansion.setSearching(searching);
    rebuild();
}

void MapFleetTreeView::setClientNodesSelectable(bool selectable)
{
    m_clientNodesSelectable = selectable;
    rebuild();
}

// The id is part of the test because callers dereference it for clientOpened as soon as this
// returns true.
bool MapFleetTreeView::needsLoading(const MapFleetTreeNode &node) const
{
    return !node.isLoaded && node.id.has_value();
}

bool MapFleetTreeView::hasAction(const MapFleetTreeNode &node) const
{
    return m_clientNodesSelectable || node.type != MapFleetTreeNodeType::client;
}

void MapFleetTreeView::pressExpand(int row)
{
    // The empty-list line is model row 0 while the row list is empty, so the range check also
    // turns away clicks on it.
    if (row < 0 || row >= m_rows.size() || !m_rows[row].node)
        return;
    const MapFleetTreeNode &node = *m_rows[row].node;
    // A client still to be loaded has nothing to open, so its button asks for the load and stores
    // no choice.
    if (needsLoading(node)) {
        if (hasAction(node))
            Q_EMIT clientOpened(*node.id);
        return;
    }
    m_expansion.toggle(node, m_searching);
    // Rebuilding before the signal lets a listener find the new rows in place.
    rebuild();
    Q_EMIT expansionChanged(m_expansion.saved());
}

void MapFleetTreeView::activate(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // Assets are handled first because their rows have a null node.
    if (m_rows[row].asset) {
        Q_EMIT assetActivated(*m_rows[row].asset);
        return;
    }
    const MapFleetTreeNode &node = *m_rows[row].node;
    if (!hasAction(node))
        return;
    if (needsLoading(node))
        Q_EMIT clientOpened(*node.id);
    else
        Q_EMIT nodeChosen(node.key);
}

// Keeps one model item per entry of the row list, in the same order. Adding or skipping an item in
// the loop would make clicks act on the wrong row.
void MapFleetTreeView::rebuild()
{
    m_model->clear();
    m_rows = m_tree ? m_expansion.rows(*m_tree, m_searching) : QList<MapFleetTreeExpansion::Row>();
    if (m_rows.isEmpty()) {
        auto *empty = new QStandardItem(tr("No assets match your filters."));
        empty->setTextAlignment(Qt::AlignCenter);
        m_model->appendRow(empty);
        return;
    }
    for (const MapFleetTreeExpansion::Row &row : m_rows) {
        auto *item = new QStandardItem;
        if (row.asset) {
            const int indent = std::min(6 * row.depth, 18);
            item->setText(QString(indent / 3, u' ') + m_assetText(*row.asset));
            item->setToolTip(plainTextTooltip(m_assetText(*row.asset)));
            m_model->appendRow(item);
            continue;
        }
        const MapFleetTreeNode &node = *row.node;
        // Depths 0, 1 and 2 give 0, 12 and 24, which become 0, 4 and 8 leading spaces. Assets use
        // a smaller step: depth 3 gives 18, or 6 spaces.
        const int indent = std::min(12 * row.depth, 24);
        const bool loading = needsLoading(node);
        const QString chevron = loading || !m_expansion.isExpanded(node, m_searching)
            ? QStringLiteral("▸")
            : QStringLiteral("▾");
        const QString count = loading ? tr("Load") : QString::number(node.assetIds.size());
        // Platform names stay plain text: the list draws items as plain text.
        item->setText(QString(indent / 3, u' ') + chevron + u' ' + node.label
                      + QStringLiteral("  ·  ") + count);
        item->setIcon(typeIcon(style(), node.type));
        // Must equal the number of spaces put before the chevron above, as the hit test measures
        // from it.
        item->setData(indent / 3, kChevronAt);
        const QString tip = loading
            ? tr("Load %1").arg(node.label)
            : (m_expansion.isExpanded(node, m_searching) ? tr("Collapse %1") : tr("Expand %1"))
                  .arg(node.label);
        item->setToolTip(plainTextTooltip(tip));
        const qsizetype assets = node.assetIds.size();
        // Spoken text leaves out the chevron and separator and names the unit, as in "Depot, 1
        // asset".
        item->setData(loading ? node.label + tr(", load client")
                              : node.label + QStringLiteral(", ") + QString::number(assets)
                              + (assets == 1 ? tr(" asset") : tr(" assets")),
                      Qt::AccessibleTextRole);
        QFont font = item->font();
        font.setWeight(QFont::DemiBold);
        item->setFont(font);
        // An unset active key equals no node key, so nothing is highlighted then.
        if (m_activeKey == node.key)
            item->setBackground(palette().color(QPalette::Highlight).lighter(170));
        // Disabled only when the client still needs loading and clients cannot be chosen, where
        // neither kind of press does anything. A loaded client stays enabled even if it cannot be
        // chosen, because the list emits clicked for enabled items only and the chevron needs it.
        item->setEnabled(hasAction(node) || !loading);
        m_model->appendRow(item);
    }
}
