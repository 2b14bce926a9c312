#pragma once

#include "app/asset_control/hierarchy/asset_control_hierarchy_model.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class CVIconButton;
class HierarchyRowsModel;

// The left-hand pane of the asset-control workspace: the client > customer
// > site hierarchy in one of four views, its search and the category rows.
// It keeps only view state (in its model); choosing a scope or a category
// is the workspace's to carry out.
class AssetControlHierarchyPane : public QWidget
{
    Q_OBJECT

public:
    explicit AssetControlHierarchyPane(QWidget *parent = nullptr);
    ~AssetControlHierarchyPane() override;

    // Rebuilds the pane from the workspace's state.
    void setInputs(AssetControlHierarchyInputs inputs);
    AssetControlHierarchyModel &model() { return m_model; }
    // The workspace's status and visibility menu, shown in the header.
    void setStatusFilter(QWidget *menu);

Q_SIGNALS:
    void scopeChosen(const AssetControlScope &scope);
    void categoryChosen(const QString &key);
    void hideRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildTree();
    void rebuildList();
    void rebuildColumns();
    void rebuildCategories();
    QListView *rowsView(const QString &name, HierarchyRowsModel *rows, bool scrolls);
    QWidget *allRow(const std::optional<QString> &detail, bool listForm);
    void rowActivated(HierarchyRowsModel *rows, int row, bool onSlot);
    void animateGrowth();
    void scrollColumnsToEnd();

    AssetControlHierarchyModel m_model;
    int m_columnCount = 0;
    int m_grownGeneration = 0;

    QWidget *m_header = nullptr;
    QPointer<QWidget> m_statusFilter;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_stack = nullptr;

    QWidget *m_treePage = nullptr;
    QVBoxLayout *m_treeAllSlot = nullptr;
    HierarchyRowsModel *m_treeRows = nullptr;
    QListView *m_tree = nullptr;
    QLabel *m_treeEmpty = nullptr;
    QWidget *m_categoriesSection = nullptr;
    QLabel *m_categoriesArrow = nullptr;
    QLabel *m_categoriesFilterIcon = nullptr;
    HierarchyRowsModel *m_sectionRows = nullptr;
    QListView *m_sectionList = nullptr;

    QWidget *m_listPage = nullptr;
    QWidget *m_crumbs = nullptr;
    QVBoxLayout *m_listAllSlot = nullptr;
    HierarchyRowsModel *m_drillRows = nullptr;
    QListView *m_drill = nullptr;
    QLabel *m_drillEmpty = nullptr;

    QScrollArea *m_columns = nullptr;

    QWidget *m_categoriesPage = nullptr;
    HierarchyRowsModel *m_categoryRows = nullptr;
    QLabel *m_categoriesState = nullptr;
};
