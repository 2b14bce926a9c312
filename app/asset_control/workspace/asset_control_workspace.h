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
class AssetControlHierarchyPane;
class AssetControlSpinButton;
struct AssetControlBootstrap;
struct AssetControlCategories;
class AssetControlHierarchyCounts;
class NativeAssetControlApi;
class AssetControlFleetTable;
class CVIconButton;
class LiveMapException;
class QComboBox;
class QMenu;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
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
    QCoro::Task<void> openSettings(AssetControlAsset asset);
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
    // The platform page of the current scope, or of the asset.
    void openWebAssetControl(std::optional<QString> assetId = std::nullopt);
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

private:
    QWidget *_buildBody();
    QWidget *_buildHeader();
    QWidget *_buildTools();
    QWidget *_buildInspector();
    QWidget *_buildHierarchyModes(QWidget *parent);
    QWidget *_buildMoreButton(QWidget *parent);
    CVIconButton *_buildStatusMenuButton(bool inHierarchy, QWidget *parent);
    void _syncMenus();
    void _fitHeader();
    void _sync();
    void _syncHeader();
    void _syncList();
    void _syncInspector();
    void _syncLayout();
    void _syncHierarchy();
    void _syncAssetPage();
    AssetControlDetailHeaderInputs _headerInputs(const AssetControlDetail &detail, bool page) const;
    AssetControlAssetPageServices _pageServices(bool inspector);
    AssetControlAssetPageInputs _pageInputs(bool page) const;
    void _connectPage(AssetControlAssetPage *page);
    QWidget *_buildPageHost();
    double _pageBodyWidth() const;
    double _hierarchyMaxWidth() const;
    void _syncPageList();
    AssetControlCardListInputs _cardInputs();
    void _searchEdited(QLineEdit *field);
    void _step(int delta);
    void _escape();
    void _sessionError(const AssetControlException &error);
    // Hands a dialog's session error on while the screen lives.
    std::function<void(const AssetControlException &)> _sessionErrorHandler();
    AssetControlEditorVisibilityNotifier *_visibility();

    AssetControlWorkspaceSlots m_slots;
    AssetControlWorkspaceController *m_controller = nullptr;
    bool m_shown = false;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_skeleton = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QPushButton *m_failureRetry = nullptr;
    QPushButton *m_failureWeb = nullptr;
    QWidget *m_paused = nullptr;
    QWidget *m_dialogShade = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_assetPageHost = nullptr;
    QWidget *m_pageList = nullptr;
    QLineEdit *m_pageSearch = nullptr;
    AssetControlCardList *m_pageCards = nullptr;
    QWidget *m_pageHandle = nullptr;

    QWidget *m_hierarchy = nullptr;
    QWidget *m_hierarchyHandle = nullptr;
    AssetControlHierarchyPane *m_hierarchyPane = nullptr;
    std::shared_ptr<const AssetControlBootstrap> m_sharedBootstrap;
    std::shared_ptr<const AssetControlHierarchyCounts> m_sharedCounts;
    std::shared_ptr<const AssetControlCategories> m_sharedCategories;
    AssetControlAssetPage *m_pageView = nullptr;
    NativeAssetControlApi *m_pageClient = nullptr;
    QWidget *m_collection = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_scopeHeading = nullptr;
    QString m_scopeLabel;
    QToolButton *m_favourites = nullptr;
    QToolButton *m_viewMap = nullptr;
    QToolButton *m_cardsButton = nullptr;
    QToolButton *m_tableButton = nullptr;
    QToolButton *m_inspectorButton = nullptr;
    QToolButton *m_create = nullptr;
    CVIconButton *m_showHierarchy = nullptr;
    QToolButton *m_addTag = nullptr;
    bool m_tagInMenu = false;
    QWidget *m_more = nullptr;
    QWidget *m_modes = nullptr;
    QList<QPair<AssetControlHierarchyMode, CVIconButton *>> m_modeButtons;
    CVIconButton *m_hierarchyFilter = nullptr;
    CVIconButton *m_statusMenuButton = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_statusFilter = nullptr;
    QList<QToolButton *> m_statusSegments;
    QComboBox *m_categoryMenu = nullptr;
    QComboBox *m_sortMenu = nullptr;
    QLabel *m_summary = nullptr;
    AssetControlSpinButton *m_refresh = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipsLayout = nullptr;

    QWidget *m_split = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QLabel *m_listMessage = nullptr;
    QPushButton *m_listRetry = nullptr;
    QWidget *m_cardsPage = nullptr;
    AssetControlCardList *m_cards = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionText = nullptr;
    QHBoxLayout *m_selectionActions = nullptr;
    AssetControlFleetTable *m_table = nullptr;

    QWidget *m_splitHandle = nullptr;
    QWidget *m_inspector = nullptr;
    QPushButton *m_back = nullptr;
    QStackedWidget *m_inspectorStack = nullptr;
    QLabel *m_inspectorMessageTitle = nullptr;
    QLabel *m_inspectorMessage = nullptr;
    QPushButton *m_inspectorRetry = nullptr;
    QWidget *m_detailHost = nullptr;
    QPointer<QWidget> m_detail;
    AssetControlAssetPage *m_inspectorPage = nullptr;
    QString m_detailFor;
    NativeAssetControlApi *m_detailClient = nullptr;
    bool m_syncingControls = false;
};
