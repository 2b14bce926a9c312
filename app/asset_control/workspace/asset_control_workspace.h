#pragma once

#include "app/asset_control/asset_page/asset_control_asset_page.h"
#include "app/asset_control/asset_page/asset_control_detail_header.h"
#include "app/asset_control/workspace/asset_control_card_list.h"
#include "app/asset_control/workspace/asset_control_workspace_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AssetControlAssetPage;
class AssetControlDetailHeader;
class AssetControlElidedLabel;
class AssetControlHierarchyPane;
class AssetControlMessagePanel;
class AssetControlSpinButton;
struct AssetControlBootstrap;
struct AssetControlCategories;
class AssetControlHierarchyCounts;
class NativeAssetControlApi;
class AssetControlFleetTable;
class CVIconButton;
class LiveMapException;
class QCheckBox;
class QComboBox;
class QMenu;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Panels that stand in for the screen's own hierarchy pane and inspector
// detail, each given the controller.
struct AssetControlWorkspaceSlots
{
    std::function<QWidget *(AssetControlWorkspaceController &, QWidget *parent)> hierarchy;
    std::function<QWidget *(AssetControlWorkspaceController &, QWidget *parent)> detail;
};

// The asset-control screen of a native tab: the hierarchy pane beside the
// collection (header, search and filters, the cards or the fleet table
// with load more and the selection bar) and the inspector of the selected
// asset; the page skeleton while it starts, the page failure when it could
// not. Its state and loading are the controller's; the screen follows the
// tab's visibility and the application's foreground, and opens the editor,
// bulk and records dialogs over itself.
class AssetControlWorkspace : public QWidget
{
    Q_OBJECT

public:
    explicit AssetControlWorkspace(AssetControlWorkspaceInputs inputs,
                                   AssetControlWorkspaceSlots panels = {},
                                   QWidget *parent = nullptr);
    ~AssetControlWorkspace() override;

    AssetControlWorkspaceController &controller() { return *m_controller; }
    AssetControlCardList *cards() const { return m_cards; }
    AssetControlFleetTable *table() const { return m_table; }

    // The asset's operations, as the inspector's and the page's actions run
    // them.
    QCoro::Task<void> edit(std::optional<QString> assetId);
    QCoro::Task<void> bulk(QString operation, std::optional<AssetControlAsset> asset = {});
    QCoro::Task<void> records(AssetControlAsset asset);
    QCoro::Task<void> openSettings(AssetControlAction action);
    QCoro::Task<void> openImmobilisation(AssetControlAsset asset);
    QCoro::Task<void> openShare(AssetControlAsset asset);
    QCoro::Task<void> addBluetoothTag();
    // A pre-start the activity panel lists, in a native pre-start tab.
    QCoro::Task<void> openRecordedPrestart(AssetControlAsset asset, QString prestartId);
    // A request error of the activity or insights panel.
    QCoro::Task<void> analysisError(LiveMapException error);
    void openMap(const AssetControlAsset &asset);
    void openHistory(const AssetControlAsset &asset);
    void openPrestart(const AssetControlAsset &asset);
    // A platform page by its path, in a web tab; nothing while one opens.
    void openWeb(const QString &path);
    void copyText(const QString &text, const QString &what);
    // An action of the detail header or the asset page for the asset.
    void runAction(const QString &action, const AssetControlAsset &asset);
    void runWebAction(const AssetControlAction &action);
    void showMessage(const QString &text);
    // "More Asset Control actions" and the status and visibility menu, as
    // they would open now.
    QMenu *moreMenu(QWidget *parent);
    QMenu *statusMenu(bool inHierarchy, QWidget *parent);
    void showShortcuts();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Building (asset_control_workspace.cpp, _header.cpp, _menus.cpp).
    QWidget *_buildBody();
    QWidget *_buildPageHeader(QWidget *parent);
    QWidget *_buildCollection(QWidget *parent);
    QWidget *_buildTop(QWidget *parent);
    QWidget *_buildHeader(QWidget *parent);
    QWidget *_buildTools(QWidget *parent);
    QWidget *_buildStatusFilter(QWidget *parent);
    QWidget *_buildSummary(QWidget *parent);
    QWidget *_buildCardsPage(QWidget *parent);
    QWidget *_buildInspector(QWidget *parent);
    QWidget *_buildHierarchyModes(QWidget *parent);
    QWidget *_buildMoreButton(QWidget *parent);
    CVIconButton *_buildStatusMenuButton(bool inHierarchy, QWidget *parent);
    QToolButton *_browseButton(const QString &icon, const QString &tooltip, QWidget *parent);
    // The controls the wide header and the narrow rows share move between
    // them when the layout changes.
    void _placeControls();

    // Following the controller (asset_control_workspace_sync.cpp, _header.cpp).
    void _sync();
    void _syncPageHeader();
    void _syncHeader();
    void _syncTools();
    void _syncSummary();
    void _syncChips();
    void _syncMenus();
    void _fitPageHeader();
    void _syncList();
    void _syncTable();
    void _syncEmpty();
    void _syncSelection();
    void _syncInspector();
    void _syncLayout();
    void _syncHierarchy();
    void _syncAssetPage();
    const QList<AssetControlScope> &_scopeNodes();
    AssetControlDetailHeaderInputs _headerInputs(const AssetControlDetail &detail, bool page) const;
    AssetControlAssetPageServices _pageServices(bool inspector);
    AssetControlAssetPageInputs _pageInputs(bool page) const;
    void _connectPage(AssetControlAssetPage *page);
    QWidget *_buildPageHost();
    double _pageBodyWidth() const;
    double _hierarchyMaxWidth() const;
    void _syncPageList();
    AssetControlCardListInputs _cardInputs();
    QList<QWidget *> _selectionButtons(bool compact, QWidget *parent);
    void _searchEdited(QLineEdit *field);
    void _clearSearch();
    void _step(int delta);
    void _escape();
    void _sessionError(const AssetControlException &error);
    // Hands a dialog's session error on while the screen lives.
    std::function<void(const AssetControlException &)> _sessionErrorHandler();
    AssetControlEditorVisibilityNotifier *_visibility();

    AssetControlWorkspaceSlots m_slots;
    AssetControlWorkspaceController *m_controller = nullptr;
    bool m_shown = false;
    std::optional<bool> m_placedWide;
    // A platform page or the asset's settings are being opened.
    bool m_webOpening = false;
    // The records dialog was refused for rights, not for the session.
    bool m_refusedRecords = false;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_skeleton = nullptr;
    AssetControlMessagePanel *m_failure = nullptr;
    QWidget *m_paused = nullptr;
    QWidget *m_main = nullptr;
    QStackedWidget *m_bodies = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_assetPageHost = nullptr;
    QWidget *m_pageList = nullptr;
    QLineEdit *m_pageSearch = nullptr;
    AssetControlCardList *m_pageCards = nullptr;
    QWidget *m_pageHandle = nullptr;

    // The page header above the body.
    QWidget *m_pageHeader = nullptr;
    QHBoxLayout *m_pageHeaderRow = nullptr;
    CVIconButton *m_pageBack = nullptr;
    QWidget *m_listIcon = nullptr;
    QWidget *m_pageTitle = nullptr;
    CVIconButton *m_showHierarchy = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_addTag = nullptr;
    bool m_tagInMenu = false;
    QWidget *m_more = nullptr;
    QWidget *m_modes = nullptr;
    QList<QPair<AssetControlHierarchyMode, CVIconButton *>> m_modeButtons;
    QWidget *m_statusFilter = nullptr;
    QList<QToolButton *> m_statusSegments;
    CVIconButton *m_statusMenuButton = nullptr;

    QWidget *m_hierarchyCard = nullptr;
    QWidget *m_hierarchy = nullptr;
    QWidget *m_hierarchyHandle = nullptr;
    AssetControlHierarchyPane *m_hierarchyPane = nullptr;
    CVIconButton *m_hierarchyFilter = nullptr;
    std::shared_ptr<const AssetControlBootstrap> m_sharedBootstrap;
    std::shared_ptr<const AssetControlHierarchyCounts> m_sharedCounts;
    std::shared_ptr<const AssetControlCategories> m_sharedCategories;
    AssetControlAssetPage *m_pageView = nullptr;
    NativeAssetControlApi *m_pageClient = nullptr;

    // The collection: the top section over the list and the inspector.
    QWidget *m_collection = nullptr;
    QScrollArea *m_top = nullptr;
    QWidget *m_header = nullptr;
    AssetControlElidedLabel *m_scopeTitle = nullptr;
    QLabel *m_matchingCount = nullptr;
    CVIconButton *m_clearScope = nullptr;
    QWidget *m_crumbs = nullptr;
    QString m_crumbsFor;
    QWidget *m_viewActions = nullptr;
    QToolButton *m_favourites = nullptr;
    QToolButton *m_viewMap = nullptr;
    QWidget *m_viewMode = nullptr;
    QToolButton *m_cardsButton = nullptr;
    QToolButton *m_tableButton = nullptr;
    CVIconButton *m_inspectorButton = nullptr;
    QWidget *m_tools = nullptr;
    QHBoxLayout *m_toolsRow = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_scopePicker = nullptr;
    QList<AssetControlScope> m_pickerScopes;
    QList<AssetControlScope> m_pickerNodes;
    QString m_categoriesFor;
    QWidget *m_browse = nullptr;
    QToolButton *m_categoryMenu = nullptr;
    QToolButton *m_sortMenu = nullptr;
    CVIconButton *m_density = nullptr;
    QWidget *m_filtersRow = nullptr;
    QWidget *m_browseOptions = nullptr;
    QWidget *m_summary = nullptr;
    QList<QLabel *> m_summaryFacts;
    QLabel *m_metadataError = nullptr;
    QLabel *m_freshness = nullptr;
    AssetControlSpinButton *m_refresh = nullptr;
    QWidget *m_liveStatus = nullptr;
    QLabel *m_liveIcon = nullptr;
    QLabel *m_liveText = nullptr;
    QWidget *m_chips = nullptr;
    QString m_chipsFor;
    QList<AssetControlScope> m_nodesFrom;
    AssetControlHierarchyVisibility m_nodesVisibility;
    QList<AssetControlScope> m_nodes;

    QWidget *m_split = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_listSkeleton = nullptr;
    AssetControlMessagePanel *m_listFailure = nullptr;
    AssetControlMessagePanel *m_empty = nullptr;
    QWidget *m_cardsPage = nullptr;
    QWidget *m_loadedControls = nullptr;
    QCheckBox *m_loadedBox = nullptr;
    QLabel *m_loadedCount = nullptr;
    AssetControlCardList *m_cards = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_footerError = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionBadge = nullptr;
    QWidget *m_selectionActions = nullptr;
    QString m_selectionFor;
    AssetControlFleetTable *m_table = nullptr;

    QWidget *m_splitHandle = nullptr;
    QWidget *m_inspector = nullptr;
    QStackedWidget *m_inspectorStack = nullptr;
    AssetControlMessagePanel *m_inspectorMessage = nullptr;
    QWidget *m_detailHost = nullptr;
    QPointer<QWidget> m_detail;
    AssetControlAssetPage *m_inspectorPage = nullptr;
    QString m_detailFor;
    NativeAssetControlApi *m_detailClient = nullptr;
    bool m_syncingControls = false;
};
