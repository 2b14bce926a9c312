#pragma once

#include "app/maintenance/maintenance_workspace_controller.h"

#include <QPointer>
#include <QWidget>

class CVIconButton;
class MaintenanceDetailsPane;
class MaintenanceFilterChips;
class MaintenanceNavigation;
class MaintenanceRecordList;
class MaintenanceServiceTable;
class MaintenanceStatusTiles;
class NativeWorkspaceBackButton;
class QAbstractButton;
class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The native maintenance screen: the frame over the workspace controller.
// It lays itself out by its width (sidebar, rail or bottom bar; details
// beside the list from 1000 wide, as a page below), shows the header with
// the client control, the tools and the quick filters (chips, or status
// tiles in rules and service), the toolbar with the search, the record list
// and the details, and takes the workspace's keys.
class MaintenanceWorkspace : public QWidget
{
    Q_OBJECT

public:
    explicit MaintenanceWorkspace(MaintenanceWorkspaceInputs inputs, QWidget *parent = nullptr);
    ~MaintenanceWorkspace() override;

    MaintenanceWorkspaceController *controller() const { return m_controller; }

    // What tests drive and look at.
    QLineEdit *searchField() const { return m_search; }
    MaintenanceRecordList *recordList() const { return m_list; }
    MaintenanceServiceTable *serviceTable() const { return m_serviceTable; }
    MaintenanceNavigation *sideNavigation() const { return m_sideNavigation; }
    MaintenanceNavigation *bottomNavigation() const { return m_bottomNavigation; }
    MaintenanceStatusTiles *statusTiles() const { return m_tiles; }
    QPushButton *clientButton() const { return m_client; }
    QWidget *detailsPane() const;
    bool showsDetailsPage() const;
    // The title of the failure or empty state on show, if any.
    QString shownStateTitle() const;

    // Opens the client picker (the client control's action).
    QCoro::Task<void> chooseClient();
    QCoro::Task<void> showShortcuts();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildToolbar();
    void refresh();
    void relayout();
    void refreshHeader(bool desktop);
    void refreshToolbar();
    void refreshRuleFilters();
    void refreshCollection();
    bool showRulesTable();
    MaintenanceRulesTableActions rulesTableActions();
    void refreshDetails();
    void restyle();
    void registerBackAction();
    bool typing() const;
    bool handleShortcut(QKeyEvent *event);
    void step(int delta);
    void escape();

    MaintenanceWorkspaceController *m_controller = nullptr;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_appBar = nullptr;
    NativeWorkspaceBackButton *m_appBarClose = nullptr;
    CVIconButton *m_detailsBack = nullptr;
    QLabel *m_appBarTitle = nullptr;
    QPushButton *m_appBarTools = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_failureHolder = nullptr;
    QWidget *m_ready = nullptr;
    MaintenanceNavigation *m_sideNavigation = nullptr;
    MaintenanceNavigation *m_bottomNavigation = nullptr;
    QWidget *m_header = nullptr;
    QHBoxLayout *m_titleRow = nullptr;
    QHBoxLayout *m_clientRow = nullptr;
    NativeWorkspaceBackButton *m_headerBack = nullptr;
    QLabel *m_title = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_rulesButton = nullptr;
    QPushButton *m_client = nullptr;
    QPushButton *m_tools = nullptr;
    QLabel *m_tagline = nullptr;
    QLabel *m_freshness = nullptr;
    CVIconButton *m_freshnessRefresh = nullptr;
    MaintenanceFilterChips *m_chips = nullptr;
    MaintenanceStatusTiles *m_tiles = nullptr;
    QWidget *m_toolbar = nullptr;
    QBoxLayout *m_toolbarLayout = nullptr;
    QLineEdit *m_search = nullptr;
    CVIconButton *m_shortcuts = nullptr;
    QComboBox *m_filterBox = nullptr;
    QPushButton *m_ruleFilter = nullptr;
    // The chips of the list filters in use, under the toolbar.
    QWidget *m_filterChipsHolder = nullptr;
    QWidget *m_filterChips = nullptr;
    std::optional<MaintenanceRuleFilters> m_shownChips;
    CVIconButton *m_refresh = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_contentLayout = nullptr;
    QStackedWidget *m_collection = nullptr;
    QWidget *m_collectionSpinner = nullptr;
    QWidget *m_collectionStateHolder = nullptr;
    MaintenanceRecordList *m_list = nullptr;
    MaintenanceServiceTable *m_serviceTable = nullptr;
    MaintenanceRulesTableView *m_rulesTable = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_resizer = nullptr;
    MaintenanceDetailsPane *m_details = nullptr;
    QString m_shownStateTitle;
    // Which back step the tab holds: none, the details page's or a pushed
    // page's (which goes first).
    enum class BackStep { none, details, page };
    BackStep m_registeredBack = BackStep::none;
    std::function<QCoro::Task<bool>()> m_pageBack;
    bool m_refreshing = false;
};
