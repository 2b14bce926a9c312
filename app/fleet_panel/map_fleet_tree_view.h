#pragma once

#include "app/fleet_panel/map_fleet_tree.h"

#include <QHash>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QListView;
class QStandardItemModel;

// Which branches of the fleet tree are open: one map for browsing and one
// for searching. Without an entry, a search opens every branch and browsing
// opens clients only; a branch that is not loaded never opens.
class MapFleetTreeExpansion
{
public:
    struct Row
    {
        int depth = 0;
        // A branch's row, else an asset's.
        const MapFleetTreeNode *node = nullptr;
        std::optional<LiveMapAsset> asset;
    };

    bool isExpanded(const MapFleetTreeNode &node, bool searching) const;
    void toggle(const MapFleetTreeNode &node, bool searching);
    // Searching going from on to off forgets the search's choices.
    void setSearching(bool searching);
    // Depth first: a branch, then (when open) its children, then its assets.
    QList<Row> rows(const MapFleetTree &tree, bool searching) const;

    // {"expanded": {key: bool}, "search": {key: bool}}, for the page's storage.
    QVariantMap saved() const;
    // Adds the entries of a saved value of that shape; ignores anything else.
    void restore(const QVariant &saved);

private:
    void addRows(const MapFleetTreeNode &node, int depth, bool searching, QList<Row> &rows) const;

    QHash<QString, bool> m_expanded;
    QHash<QString, bool> m_search;
    bool m_searching = false;
};

// The tree as an indented list whose branches open and close. Choosing a
// branch makes it the fleet's scope; a client whose fleet is not loaded is
// loaded instead.
class MapFleetTreeView : public QWidget
{
    Q_OBJECT

public:
    explicit MapFleetTreeView(QWidget *parent = nullptr);
    ~MapFleetTreeView() override;

    // `assetText` gives the line shown for an asset.
    void setTree(std::shared_ptr<const MapFleetTree> tree,
                 std::function<QString(const LiveMapAsset &)> assetText);
    void setActiveKey(std::optional<QString> key);
    void setSearching(bool searching);
    void setClientNodesSelectable(bool selectable);
    MapFleetTreeExpansion &expansion() { return m_expansion; }
    QListView *list() const { return m_list; }
    QStandardItemModel *model() const { return m_model; }

    // What a press of a row's expand button does.
    void pressExpand(int row);
    // What a press of the rest of a row does.
    void activate(int row);

Q_SIGNALS:
    void nodeChosen(const QString &key);
    void clientOpened(const QString &clientId);
    void assetActivated(const LiveMapAsset &asset);
    void expansionChanged(const QVariantMap &saved);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether a press at `x` of the viewport is on the row's expand button.
    bool onExpandButton(const QModelIndex &index, int x) const;
    bool needsLoading(const MapFleetTreeNode &node) const;
    bool hasAction(const MapFleetTreeNode &node) const;
    void rebuild();

    QListView *m_list;
    QStandardItemModel *m_model;
    std::shared_ptr<const MapFleetTree> m_tree;
    std::function<QString(const LiveMapAsset &)> m_assetText;
    MapFleetTreeExpansion m_expansion;
    QList<MapFleetTreeExpansion::Row> m_rows;
    std::optional<QString> m_activeKey;
    bool m_searching = false;
    bool m_clientNodesSelectable = true;
    QPoint m_pressedAt;
};
