#include "app/asset_control/workspace/asset_control_workspace.h"

#include "app/asset_control/asset_page/asset_control_asset_page.h"
#include "app/asset_control/data/asset_control_favourites.h"
#include "app/asset_control/data/native_asset_control_api.h"
#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/hierarchy/asset_control_hierarchy_pane.h"
#include "app/asset_control/records/asset_control_exception.h"
#include "app/asset_control/records/asset_control_formatters.h"
#include "app/asset_control/views/asset_control_bulk_dialog.h"
#include "app/asset_control/views/asset_control_editor.h"
#include "app/asset_control/views/asset_control_fleet_table.h"
#include "app/asset_control/views/asset_control_records_dialog.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/asset_control/workspace/asset_control_card_list.h"
#include "app/asset_control/workspace/asset_control_motion.h"
#include "app/asset_control/workspace/asset_control_resize_handle.h"
#include "app/asset_control/workspace/asset_control_workspace_look.h"
#include "app/asset_control/workspace/asset_control_workspace_views.h"
#include "app/desktop/app_lifecycle.h"
#include "app/platform_data/live_map_exception.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "toolkit/foundation/app_exception.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <chrono>

using namespace std::chrono_literals;
using namespace AssetControlWorkspaceViews;

AssetControlWorkspace::AssetControlWorkspace(AssetControlWorkspaceInputs inputs,
                                             AssetControlWorkspaceSlots panels, QWidget *parent)
    : QWidget(parent)
    , m_slots(std::move(panels))
{
    setObjectName(QStringLiteral("asset-control-workspace"));
    AssetControlStyle::follow(this);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Asset Control shortcuts"));
    m_controller = new AssetControlWorkspaceController(std::move(inputs), this);
    m_controller->showMessage = [this](const QString &text) { showMessage(text); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_skeleton = new QWidget(m_pages);
    m_skeleton->setObjectName(QStringLiteral("asset-control-loading-page"));
    assetControlPulse(m_skeleton);
    auto *skeletonColumn = new QVBoxLayout(m_skeleton);
    skeletonColumn->setAlignment(Qt::AlignCenter);
    skeletonColumn->addWidget(new CVProgressIndicator(32, 3, CV::brand(), m_skeleton), 0,
                              Qt::AlignHCenter);
    auto *loading = AssetControlStyle::mutedLabel(QStringLiteral("Loading"), m_skeleton);
    skeletonColumn->addWidget(loading, 0, Qt::AlignHCenter);
    m_pages->addWidget(m_skeleton);

    QLabel *failureTitle = nullptr;
    m_failure = messageView(&failureTitle, &m_failureText, &m_failureRetry, m_pages);
    m_failure->setObjectName(QStringLiteral("asset-control-failure"));
    failureTitle->setText(QStringLiteral("Asset Control unavailable"));
    m_failureWeb = new QPushButton(QStringLiteral("Open web Asset Control"), m_failure);
    m_failure->layout()->addWidget(m_failureWeb);
    m_failure->layout()->setAlignment(m_failureWeb, Qt::AlignHCenter);
    connect(m_failureRetry, &QPushButton::clicked, this,
            [this] { m_controller->initialize(m_controller->selectedId()); });
    connect(m_failureWeb, &QPushButton::clicked, this, [this] { openWebAssetControl(); });
    m_pages->addWidget(m_failure);

    m_paused = new QWidget(m_pages);
    auto *pausedColumn = new QVBoxLayout(m_paused);
    pausedColumn->setAlignment(Qt::AlignCenter);
    pausedColumn->addWidget(new CVProgressIndicator(32, 3, CV::brand(), m_paused));
    m_pages->addWidget(m_paused);

    m_dialogShade = new QWidget(m_pages);
    m_pages->addWidget(m_dialogShade);

    m_body = _buildBody();
    m_pages->addWidget(m_body);

    m_assetPageHost = _buildPageHost();
    m_pages->addWidget(m_assetPageHost);

    connect(m_controller, &AssetControlWorkspaceController::changed, this, [this] { _sync(); });
    connect(m_controller, &AssetControlWorkspaceController::listReset, this, [this] {
        if (m_cards)
            m_cards->scrollToTop();
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            [this](bool resumed) { m_controller->setForeground(resumed); });
    m_controller->setForeground(AppLifecycle::instance().resumed());
    _sync();
}

AssetControlWorkspace::~AssetControlWorkspace() = default;

// Building.

QWidget *AssetControlWorkspace::_buildBody()
{
    auto *body = new QWidget(m_pages);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 0, 16, 16);
    row->setSpacing(12);

    if (m_slots.hierarchy) {
        m_hierarchy = m_slots.hierarchy(*m_controller, body);
    } else {
        m_hierarchyPane = new AssetControlHierarchyPane(body);
        connect(m_hierarchyPane, &AssetControlHierarchyPane::scopeChosen, this,
                [this](const AssetControlScope &scope) { m_controller->changeScope(scope); });
        connect(m_hierarchyPane, &AssetControlHierarchyPane::categoryChosen, this,
                [this](const QString &key) { m_controller->changeCategory(key); });
        connect(m_hierarchyPane, &AssetControlHierarchyPane::hideRequested, this,
                [this] { m_controller->setHierarchyVisible(false); });
        m_hierarchyFilter = _buildStatusMenuButton(true, m_hierarchyPane);
        m_hierarchyPane->setStatusFilter(m_hierarchyFilter);
        m_hierarchy = m_hierarchyPane;
    }
    row->addWidget(m_hierarchy);
    m_hierarchyHandle = new AssetControlResizeHandle(
        16, QStringLiteral("Drag to resize the hierarchy. Double-click to reset."),
        {.dragged =
             [this](int dx) {
                 const double most = _hierarchyMaxWidth();
                 const double from
                     = std::round(std::clamp(m_controller->hierarchyWidth(), 220.0, most));
                 m_controller->setHierarchyWidth(std::round(std::clamp(from + dx, 220.0, most)),
                                                 false);
             },
         .finished
         = [this] { m_controller->setHierarchyWidth(m_controller->hierarchyWidth(), true); },
         .reset =
             [this] {
                 m_controller->setHierarchyWidth(
                     AssetControlWorkspaceController::kDefaultHierarchyWidth, true);
             }},
        body);
    m_hierarchyHandle->setObjectName(QStringLiteral("asset-control-hierarchy-resizer"));
    row->addWidget(m_hierarchyHandle);

    m_collection = new QWidget(body);
    auto *column = new QVBoxLayout(m_collection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(_buildHeader());
    column->addWidget(_buildTools());

    auto *summaryRow = new QHBoxLayout;
    m_summary = AssetControlStyle::mutedLabel({}, m_collection, 12);
    m_summary->setObjectName(QStringLiteral("asset-control-summary"));
    m_refresh = new AssetControlSpinButton(QStringLiteral("Refresh assets"), m_collection);
    m_refresh->setObjectName(QStringLiteral("asset-control-refresh-list"));
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { m_controller->loadList(m_controller->selectedId()); });
    summaryRow->addWidget(m_summary, 1);
    summaryRow->addWidget(m_refresh);
    column->addLayout(summaryRow);

    m_chips = new QWidget(m_collection);
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setAlignment(Qt::AlignLeft);
    column->addWidget(m_chips);

    m_split = new QWidget(m_collection);
    auto *splitRow = new QHBoxLayout(m_split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    splitRow->setSpacing(9);

    m_listStack = new QStackedWidget(m_split);
    QLabel *listTitle = nullptr;
    QWidget *listMessage = messageView(&listTitle, &m_listMessage, &m_listRetry, m_listStack);
    listTitle->hide();
    connect(m_listRetry, &QPushButton::clicked, this,
            [this] { m_controller->loadList(m_controller->selectedId()); });
    m_listStack->addWidget(listMessage);

    m_cardsPage = new QWidget(m_listStack);
    auto *cardsColumn = new QVBoxLayout(m_cardsPage);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_selectionBar = new QWidget(m_cardsPage);
    m_selectionBar->setObjectName(QStringLiteral("asset-control-selection-bar"));
    auto *selectionRow = new QHBoxLayout(m_selectionBar);
    selectionRow->setContentsMargins(8, 4, 8, 4);
    m_selectionText = AssetControlStyle::label({}, m_selectionBar, 13, true);
    selectionRow->addWidget(m_selectionText, 1);
    m_selectionActions = new QHBoxLayout;
    selectionRow->addLayout(m_selectionActions);
    auto *clear
        = toolButton(QStringLiteral("Clear"), QStringLiteral("Clear selection"), m_selectionBar);
    connect(clear, &QToolButton::clicked, this, [this] { m_controller->clearChecked(); });
    selectionRow->addWidget(clear);
    cardsColumn->addWidget(m_selectionBar);
    m_cards = new AssetControlCardList(m_cardsPage);
    cardsColumn->addWidget(m_cards, 1);
    m_loadMore = new QPushButton(QStringLiteral("Load more assets"), m_cardsPage);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_controller->loadMore(); });
    cardsColumn->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    m_listStack->addWidget(m_cardsPage);

    m_table = new AssetControlFleetTable({}, m_listStack);
    m_listStack->addWidget(m_table);
    splitRow->addWidget(m_listStack);
    m_splitHandle = new AssetControlResizeHandle(
        9, QStringLiteral("Drag to resize the list and details. Double-click to reset."),
        {.dragged =
             [this](int dx) {
                 const double width = m_split->width();
                 const double list = std::clamp(m_controller->listWidth(width) + dx, 320.0,
                                                std::max(320.0, width - 9 - 380));
                 m_controller->setListSplit(std::clamp(list / (width - 9), 0.2, 0.8), false);
             },
         .finished = [this] { m_controller->setListSplit(m_controller->listSplit(), true); },
         .reset = [this] { m_controller->setListSplit(std::nullopt, true); }},
        m_split);
    m_splitHandle->setObjectName(QStringLiteral("asset-control-split-resizer"));
    splitRow->addWidget(m_splitHandle);

    m_inspector = _buildInspector();
    splitRow->addWidget(m_inspector, 1);
    column->addWidget(m_split, 1);

    row->addWidget(m_collection, 1);
    return body;
}

QWidget *AssetControlWorkspace::_buildHeader()
{
    auto *header = new QWidget(m_collection);
    header->setObjectName(QStringLiteral("asset-control-page-header"));
    header->installEventFilter(this);
    m_header = header;
    auto *rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 12, 0, 0);
    rows->setSpacing(6);
    // The title with the page's actions, then the view actions.
    auto *top = new QHBoxLayout;
    top->setSpacing(kHeaderSpacing);
    auto *row = new QHBoxLayout;
    rows->addLayout(top);
    rows->addLayout(row);
    m_scopeHeading = AssetControlStyle::label({}, header, 20, true);
    m_scopeHeading->setObjectName(QStringLiteral("asset-control-scope-heading"));
    // A long scope name gives way with an ellipsis rather than pushing the
    // header's buttons out of the window.
    m_scopeHeading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_scopeHeading->setMinimumWidth(kHeadingRoom);
    m_scopeHeading->installEventFilter(this);
    m_showHierarchy = new CVIconButton(QStringLiteral("keyboard_double_arrow_right"),
                                       QStringLiteral("Show hierarchy"), QSize(32, 32), 20, header);
    m_showHierarchy->setObjectName(QStringLiteral("asset-control-show-hierarchy"));
    connect(m_showHierarchy, &QAbstractButton::clicked, this,
            [this] { m_controller->setHierarchyVisible(true); });
    top->addWidget(m_showHierarchy);
    top->addWidget(m_scopeHeading, 1);

    m_favourites = toolButton(
        QStringLiteral("★ Favourites"),
        QStringLiteral("Favourites: Show the same saved favourites as Live Map"), header);
    m_favourites->setObjectName(QStringLiteral("asset-control-favourites-only"));
    m_favourites->setCheckable(true);
    connect(m_favourites, &QToolButton::clicked, this,
            [this](bool on) { m_controller->changeFavouritesOnly(on); });
    row->addWidget(m_favourites);

    m_viewMap = toolButton(QStringLiteral("View in map"), QStringLiteral("View in map"), header);
    m_viewMap->setObjectName(QStringLiteral("asset-control-view-in-map"));
    connect(m_viewMap, &QToolButton::clicked, this, [this] {
        const std::optional<AssetControlPage> &page = m_controller->page();
        if (!page || page->items.isEmpty() || !m_controller->inputs().onOpenMapAssets)
            return;
        QStringList ids;
        for (const AssetControlAsset &asset : page->items)
            ids.append(asset.id);
        m_controller->inputs().onOpenMapAssets(ids, m_controller->scopeLabel());
    });
    row->addWidget(m_viewMap);

    m_create = toolButton(QStringLiteral("+ New asset"), QStringLiteral("Create an asset"), header);
    connect(m_create, &QToolButton::clicked, this, [this] { edit(std::nullopt); });
    top->addWidget(m_create);

    m_addTag = toolButton(QStringLiteral("Add Bluetooth tag"), QStringLiteral("Add Bluetooth tag"),
                          header);
    m_addTag->setObjectName(QStringLiteral("asset-control-add-bluetooth-tag"));
    m_addTag->setIcon(
        AssetControlStyle::buttonIcon(QStringLiteral("bluetooth"), AssetControlStyle::link(this)));
    m_addTag->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_addTag, &QToolButton::clicked, this, [this] { addBluetoothTag(); });
    top->addWidget(m_addTag);
    m_modes = _buildHierarchyModes(header);
    top->addWidget(m_modes);
    m_more = _buildMoreButton(header);
    top->addWidget(m_more);
    row->addStretch(1);

    m_cardsButton = toolButton(QStringLiteral("Cards"), QStringLiteral("Show cards"), header);
    m_tableButton = toolButton(QStringLiteral("Table"), QStringLiteral("Show table"), header);
    m_inspectorButton
        = toolButton(QStringLiteral("Inspector"), QStringLiteral("Show the inspector"), header);
    for (QToolButton *button : {m_cardsButton, m_tableButton, m_inspectorButton}) {
        button->setCheckable(true);
        row->addWidget(button);
    }
    connect(m_cardsButton, &QToolButton::clicked, this,
            [this] { m_controller->setTableView(false); });
    connect(m_tableButton, &QToolButton::clicked, this,
            [this] { m_controller->setTableView(true); });
    connect(m_inspectorButton, &QToolButton::clicked, this,
            [this](bool on) { m_controller->setShowInspector(on); });
    return header;
}

QWidget *AssetControlWorkspace::_buildTools()
{
    auto *tools = new QWidget(m_collection);
    auto *rows = new QVBoxLayout(tools);
    rows->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    rows->addLayout(row);

    m_search = new QLineEdit(tools);
    m_search->setObjectName(QStringLiteral("asset-control-search"));
    m_search->setAccessibleName(QStringLiteral("Asset Control search"));
    m_search->setPlaceholderText(QStringLiteral("Search reference, name, serial or category"));
    m_search->setMaxLength(120);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(220);
    connect(m_search, &QLineEdit::textEdited, this, [this] { _searchEdited(m_search); });
    row->addWidget(m_search, 1);

    m_statusFilter = new QWidget(tools);
    m_statusFilter->setObjectName(QStringLiteral("asset-control-status-filter"));
    auto *segments = new QHBoxLayout(m_statusFilter);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    for (const auto &segmentOf : kStatusSegments) {
        const AssetControlStatus status = segmentOf.first;
        auto *segment = toolButton(segmentOf.second, segmentOf.second, m_statusFilter);
        segment->setObjectName(QStringLiteral("asset-control-filter-")
                               + assetControlStatusWire(status));
        segment->setCheckable(true);
        connect(segment, &QToolButton::clicked, this,
                [this, status] { m_controller->changeStatus(status); });
        segments->addWidget(segment);
        m_statusSegments.append(segment);
    }
    auto *statusRow = new QHBoxLayout;
    statusRow->addWidget(m_statusFilter);
    m_statusMenuButton = _buildStatusMenuButton(false, tools);
    statusRow->addWidget(m_statusMenuButton);
    statusRow->addStretch(1);
    rows->addLayout(statusRow);

    m_categoryMenu = new QComboBox(tools);
    m_categoryMenu->setObjectName(QStringLiteral("asset-control-category-menu"));
    m_categoryMenu->setToolTip(QStringLiteral("Filter assets by category"));
    connect(m_categoryMenu, &QComboBox::activated, this, [this](int index) {
        if (!m_syncingControls)
            m_controller->changeCategory(m_categoryMenu->itemData(index).toString());
    });
    row->addWidget(m_categoryMenu);

    m_sortMenu = new QComboBox(tools);
    m_sortMenu->setObjectName(QStringLiteral("asset-control-sort-menu"));
    m_sortMenu->setToolTip(QStringLiteral("Sort assets"));
    for (const auto &[key, label] : kSorts)
        m_sortMenu->addItem(label, key);
    connect(m_sortMenu, &QComboBox::activated, this, [this](int index) {
        if (!m_syncingControls)
            m_controller->changeSort(m_sortMenu->itemData(index).toString());
    });
    row->addWidget(m_sortMenu);
    return tools;
}

QWidget *AssetControlWorkspace::_buildInspector()
{
    auto *inspector = new QWidget(m_split);
    inspector->setObjectName(QStringLiteral("asset-control-inspector"));
    auto *column = new QVBoxLayout(inspector);
    column->setContentsMargins(0, 0, 0, 0);
    m_back = new QPushButton(QStringLiteral("‹ Back to the list"), inspector);
    m_back->setObjectName(QStringLiteral("asset-control-back"));
    connect(m_back, &QPushButton::clicked, this, [this] { m_controller->closeDetail(); });
    column->addWidget(m_back, 0, Qt::AlignLeft);
    m_inspectorStack = new QStackedWidget(inspector);

    auto *loading = new QWidget(m_inspectorStack);
    loading->setObjectName(QStringLiteral("asset-control-loading-detail"));
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(new CVProgressIndicator(24, 2.5, CV::brand(), loading));
    m_inspectorStack->addWidget(loading);

    QWidget *message = messageView(&m_inspectorMessageTitle, &m_inspectorMessage, &m_inspectorRetry,
                                   m_inspectorStack);
    connect(m_inspectorRetry, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> &id = m_controller->selectedId())
            m_controller->select(*id);
    });
    m_inspectorStack->addWidget(message);

    m_detailHost = new QWidget(m_inspectorStack);
    auto *detailColumn = new QVBoxLayout(m_detailHost);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    m_inspectorStack->addWidget(m_detailHost);
    column->addWidget(m_inspectorStack);
    return inspector;
}

// Life cycle.

void AssetControlWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_controller->setWide(width() >= AssetControlWorkspaceController::kWideWidth);
    if (!m_shown) {
        m_shown = true;
        m_controller->setTabVisible(true);
        setFocus();
        return;
    }
    m_controller->setTabVisible(true);
}

void AssetControlWorkspace::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_shown)
        m_controller->setTabVisible(false);
}

void AssetControlWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= AssetControlWorkspaceController::kWideWidth;
    if (wide != m_controller->wide())
        m_controller->setWide(wide);
    _sync();
}

bool AssetControlWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_header || watched == m_scopeHeading))
        _fitHeader();
    return QWidget::eventFilter(watched, event);
}

// Keys.

void AssetControlWorkspace::keyPressEvent(QKeyEvent *event)
{
    if (m_controller->retainedPaused() || !m_controller->active()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool inSearch = m_search->hasFocus();
    if (event->key() == Qt::Key_Down && !inSearch)
        _step(1);
    else if (event->key() == Qt::Key_Up && !inSearch)
        _step(-1);
    else if (event->key() == Qt::Key_Space && !inSearch) {
        const std::optional<QString> &id = m_controller->selectedId();
        if (id && m_controller->page())
            for (const AssetControlAsset &asset : m_controller->page()->items)
                if (asset.id == *id)
                    m_controller->setChecked(*id, !m_controller->checked().contains(*id));
    } else if (event->matches(QKeySequence::Find)) {
        m_search->setFocus();
        m_search->selectAll();
    } else if (event->key() == Qt::Key_Escape)
        _escape();
    else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void AssetControlWorkspace::_step(int delta)
{
    const std::optional<AssetControlPage> &page = m_controller->page();
    if (!page || page->items.isEmpty() || m_controller->initializing()
        || m_controller->dialogOpen())
        return;
    int index = -1;
    for (int each = 0; each < page->items.size(); ++each)
        if (page->items.at(each).id == m_controller->selectedId())
            index = each;
    const int target = index < 0 ? 0 : std::clamp(index + delta, 0, int(page->items.size()) - 1);
    if (target == index)
        return;
    const QString id = page->items.at(target).id;
    m_controller->select(id, m_controller->wide());
    QTimer::singleShot(0, this, [this, id] { m_cards->reveal(id); });
}

void AssetControlWorkspace::_escape()
{
    if (m_controller->assetPageOpen() && m_controller->selectedId() && !m_search->hasFocus()) {
        m_controller->closeAssetPage();
        return;
    }
    if (m_search->hasFocus() || !m_search->text().isEmpty()) {
        if (!m_search->text().isEmpty()) {
            m_search->clear();
            m_controller->searchChanged({});
        }
        setFocus();
        return;
    }
    if (!m_controller->checked().isEmpty())
        m_controller->clearChecked();
}
