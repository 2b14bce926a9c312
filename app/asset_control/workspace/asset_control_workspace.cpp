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

namespace {

const QList<QPair<AssetControlStatus, QString>> kStatusSegments {
    {AssetControlStatus::all, QStringLiteral("All")},
    {AssetControlStatus::active, QStringLiteral("Active")},
    {AssetControlStatus::deactivated, QStringLiteral("Deactivated")},
    {AssetControlStatus::activationReady, QStringLiteral("Activation ready")},
};

const QList<QPair<QString, QString>> kSorts {
    {QStringLiteral("reference"), QStringLiteral("Reference A–Z")},
    {QStringLiteral("-reference"), QStringLiteral("Reference Z–A")},
    {QStringLiteral("name"), QStringLiteral("Name A–Z")},
    {QStringLiteral("-name"), QStringLiteral("Name Z–A")},
    {QStringLiteral("-last_report"), QStringLiteral("Latest report first")},
    {QStringLiteral("last_report"), QStringLiteral("Oldest report first")},
};

QToolButton *toolButton(const QString &text, const QString &tooltip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *messageView(QLabel **title, QLabel **text, QPushButton **retry, QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    *title = AssetControlStyle::label({}, view, 17, true);
    (*title)->setAlignment(Qt::AlignCenter);
    *text = AssetControlStyle::mutedLabel({}, view);
    (*text)->setAlignment(Qt::AlignCenter);
    (*text)->setMaximumWidth(400);
    column->addWidget(*title, 0, Qt::AlignHCenter);
    column->addWidget(*text, 0, Qt::AlignHCenter);
    if (retry) {
        *retry = new QPushButton(QStringLiteral("Try again"), view);
        column->addWidget(*retry, 0, Qt::AlignHCenter);
    }
    return view;
}

QString statusLabel(AssetControlStatus status)
{
    for (const auto &[each, label] : kStatusSegments)
        if (each == status)
            return label;
    return {};
}

bool isControl(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar each) { return each.category() == QChar::Other_Control; });
}

} // namespace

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
    auto *rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 12, 0, 0);
    rows->setSpacing(6);
    // The title with the page's actions, then the view actions.
    auto *top = new QHBoxLayout;
    auto *row = new QHBoxLayout;
    rows->addLayout(top);
    rows->addLayout(row);
    m_scopeHeading = AssetControlStyle::label({}, header, 20, true);
    m_scopeHeading->setObjectName(QStringLiteral("asset-control-scope-heading"));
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
    top->addWidget(_buildMoreButton(header));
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

// Following the controller.

void AssetControlWorkspace::_sync()
{
    const AssetControlWorkspaceController &c = *m_controller;
    m_failureRetry->setVisible(!c.authReported());
    m_failureWeb->setVisible(!c.authReported());
    QWidget *page = m_body;
    if (c.retainedPaused())
        page = m_paused;
    else if (c.dialogOpen())
        page = m_dialogShade;
    else if (c.initializing())
        page = m_skeleton;
    else if (c.error()) {
        m_failureText->setText(*c.error());
        page = m_failure;
    } else if (c.assetPageOpen() && c.selectedId())
        page = m_assetPageHost;
    m_pages->setCurrentWidget(page);
    _syncAssetPage();
    if (page != m_body)
        return;
    _syncHeader();
    _syncMenus();
    _syncHierarchy();
    _syncList();
    _syncInspector();
    _syncLayout();
}

void AssetControlWorkspace::_syncHeader()
{
    const AssetControlWorkspaceController &c = *m_controller;
    m_syncingControls = true;
    m_scopeHeading->setText(c.scopeLabel());
    m_favourites->setChecked(c.favouritesOnly());
    m_favourites->setEnabled(c.favourites() && !c.initializing());
    m_viewMap->setEnabled(c.active() && !c.listLoading() && c.page() && !c.page()->items.isEmpty()
                          && c.inputs().onOpenMapAssets);
    m_create->setVisible(c.management());
    m_cardsButton->setChecked(!c.tableView());
    m_tableButton->setChecked(c.tableView());
    m_inspectorButton->setChecked(c.showInspector());
    if (m_search->text() != c.searchText())
        m_search->setText(c.searchText());

    for (int index = 0; index < kStatusSegments.size(); ++index) {
        const AssetControlStatus status = kStatusSegments.at(index).first;
        std::optional<qint64> count;
        if (c.page())
            count = c.page()->counts.of(status);
        else if (const auto &counts = c.favouritesOnly() ? c.favouriteCounts() : c.counts())
            count = counts->countFor(c.scope(), status);
        QString text = kStatusSegments.at(index).second;
        if (count)
            text += QStringLiteral("  ") + QString::number(*count);
        m_statusSegments.at(index)->setText(text);
        m_statusSegments.at(index)->setChecked(status == c.status());
    }

    const bool categories = c.bootstrap() && c.bootstrap()->features.categories;
    m_categoryMenu->setVisible(categories);
    m_categoryMenu->clear();
    m_categoryMenu->addItem(QStringLiteral("All categories"), QStringLiteral("all"));
    m_categoryMenu->addItem(QStringLiteral("Uncategorised"), QStringLiteral("uncategorised"));
    if (c.categories())
        for (const AssetControlCategory &category : c.categories()->items)
            m_categoryMenu->addItem(category.count ? category.name + QStringLiteral(" (")
                                            + QString::number(*category.count) + QStringLiteral(")")
                                                   : category.name,
                                    category.id);
    m_categoryMenu->setCurrentIndex(std::max(0, m_categoryMenu->findData(c.category())));
    const bool sorting = c.bootstrap() && c.bootstrap()->features.sorting;
    m_sortMenu->setVisible(sorting && !(c.wide() && c.tableView()));
    m_sortMenu->setCurrentIndex(std::max(0, m_sortMenu->findData(c.sort())));
    m_syncingControls = false;

    QString summary;
    if (c.listLoadedAt()) {
        const qint64 seconds = c.listLoadedAt()->secsTo(AssetControlWorkspaceController::clock());
        summary = seconds < 60 ? QStringLiteral("Updated just now")
                               : QStringLiteral("Updated ")
                + assetControlAgo(*c.listLoadedAt(), AssetControlWorkspaceController::clock());
    }
    if (c.summary())
        summary = QString::number(c.summary()->total) + QStringLiteral(" assets · ") + summary;
    if (c.metadataError())
        summary += QStringLiteral(" · ") + *c.metadataError();
    m_summary->setText(summary);
    m_refresh->setEnabled(!c.listLoading() && !c.refreshing());
    m_refresh->setSpinning(c.listLoading() || c.refreshing());

    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto chip = [this](const QString &text, std::function<void()> clear) {
        auto *button
            = toolButton(text + QStringLiteral("  ✕"), QStringLiteral("Clear ") + text, m_chips);
        connect(button, &QToolButton::clicked, this, std::move(clear));
        m_chipsLayout->addWidget(button);
    };
    if (c.category() != QLatin1String("all"))
        chip(m_categoryMenu->currentText(), [this] { m_controller->changeCategory({}); });
    if (c.favouritesOnly())
        chip(QStringLiteral("Favourites"), [this] { m_controller->changeFavouritesOnly(false); });
    if (c.status() != AssetControlStatus::active)
        chip(statusLabel(c.status()),
             [this] { m_controller->changeStatus(AssetControlStatus::active); });
    if (!c.query().isEmpty())
        chip(QStringLiteral("“") + c.query() + QStringLiteral("”"),
             [this] { m_controller->searchChanged({}); });
    m_chips->setVisible(m_chipsLayout->count() > 0);
}

void AssetControlWorkspace::_syncList()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const std::optional<AssetControlPage> &page = c.page();
    if (c.listError()) {
        m_listMessage->setText(*c.listError());
        m_listRetry->setVisible(true);
        m_listStack->setCurrentIndex(0);
    } else if (c.listLoading() || !page) {
        m_listMessage->setText(QStringLiteral("Loading assets…"));
        m_listRetry->setVisible(false);
        m_listStack->setCurrentIndex(0);
    } else if (page->items.isEmpty()) {
        m_listMessage->setText(c.query().isEmpty()
                                   ? QStringLiteral("No assets match these filters.")
                                   : QStringLiteral("No assets match “") + c.query()
                                       + QStringLiteral("”."));
        m_listRetry->setVisible(false);
        m_listStack->setCurrentIndex(0);
    } else if (c.tableView()) {
        AssetControlFleetTableInputs inputs = m_table->inputs();
        inputs.assets = page->items;
        inputs.selectedId = c.selectedId();
        inputs.checkedIds = c.checked();
        inputs.sort = c.sort();
        inputs.now = AssetControlWorkspaceController::clock();
        inputs.hasMore = page->nextCursor.has_value() && !c.favouritesOnly();
        inputs.loadingMore = c.loadingMore();
        inputs.totalMatching = page->totalMatching;
        inputs.compact = c.compactTable();
        inputs.columns = c.columns();
        inputs.onSelect
            = [this](const AssetControlAsset &asset) { m_controller->select(asset.id); };
        inputs.onCheckedChanged = [this](const QSet<QString> &ids) {
            m_controller->clearChecked();
            for (const QString &id : ids)
                m_controller->setChecked(id, true);
        };
        if (c.bootstrap() && c.bootstrap()->features.sorting)
            inputs.onSort = [this](const QString &sort) { m_controller->changeSort(sort); };
        inputs.onLoadMore = [this] { m_controller->loadMore(); };
        inputs.onCompactChanged = [this](bool on) { m_controller->setCompactTable(on); };
        inputs.onColumnsChanged = [this](const QList<AssetControlFleetColumn> &columns) {
            m_controller->setColumns(columns);
        };
        inputs.selectionActions = [this](QWidget *parent) {
            QList<QWidget *> actions;
            if (!m_controller->management())
                return actions;
            for (const QPair<QString, QString> &each :
                 {QPair<QString, QString> {QStringLiteral("move"), QStringLiteral("Move")},
                  QPair<QString, QString> {QStringLiteral("edit"), QStringLiteral("Settings")}}) {
                const QString operation = each.first;
                auto *button = new QPushButton(each.second, parent);
                connect(button, &QPushButton::clicked, this,
                        [this, operation] { bulk(operation); });
                actions.append(button);
            }
            return actions;
        };
        m_table->setInputs(inputs);
        m_listStack->setCurrentWidget(m_table);
    } else {
        m_cards->setInputs(_cardInputs());
        m_loadMore->setVisible(page->nextCursor.has_value() && !c.favouritesOnly());
        m_loadMore->setEnabled(!c.loadingMore());
        m_loadMore->setText(c.loadingMore() ? QStringLiteral("Loading…")
                                            : QStringLiteral("Load more assets"));
        m_listStack->setCurrentWidget(m_cardsPage);
    }

    const QList<AssetControlAsset> checked = c.checkedAssets();
    m_selectionBar->setVisible(!checked.isEmpty() && !c.tableView());
    m_selectionText->setText(QString::number(checked.size()) + QStringLiteral(" selected"));
    while (QLayoutItem *item = m_selectionActions->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (checked.isEmpty())
        return;
    const auto every
        = [&](auto allowed) { return std::all_of(checked.begin(), checked.end(), allowed); };
    const auto action
        = [this](const QString &label, const QString &tooltip, std::function<void()> run) {
              auto *button = toolButton(label, tooltip, m_selectionBar);
              connect(button, &QToolButton::clicked, this, std::move(run));
              m_selectionActions->addWidget(button);
          };
    if (c.management()) {
        if (every([](const AssetControlAsset &a) { return a.capabilities.move; }))
            action(QStringLiteral("Move"), QStringLiteral("Move selected assets"),
                   [this] { bulk(QStringLiteral("move")); });
        if (every([](const AssetControlAsset &a) {
                return !a.capabilities.editableFields.isEmpty();
            }))
            action(QStringLiteral("Settings"), QStringLiteral("Change selected settings"),
                   [this] { bulk(QStringLiteral("edit")); });
        const bool activate
            = every([](const AssetControlAsset &a) { return a.capabilities.activate; });
        const bool deactivate
            = every([](const AssetControlAsset &a) { return a.capabilities.deactivate; });
        const bool ready
            = every([](const AssetControlAsset &a) { return a.capabilities.activationReady; });
        if (activate || deactivate || ready) {
            auto *button
                = toolButton(QStringLiteral("Subscription"),
                             QStringLiteral("Change selected subscriptions"), m_selectionBar);
            button->setPopupMode(QToolButton::InstantPopup);
            auto *menu = new QMenu(button);
            if (activate)
                menu->addAction(QStringLiteral("Activate subscriptions"), this,
                                [this] { bulk(QStringLiteral("activate")); });
            if (deactivate)
                menu->addAction(QStringLiteral("Deactivate subscriptions"), this,
                                [this] { bulk(QStringLiteral("deactivate")); });
            if (ready)
                menu->addAction(QStringLiteral("Mark activation ready"), this,
                                [this] { bulk(QStringLiteral("activation_ready")); });
            button->setMenu(menu);
            m_selectionActions->addWidget(button);
        }
    }
    action(QStringLiteral("Copy"), QStringLiteral("Copy selected asset references"), [this] {
        QStringList references;
        for (const AssetControlAsset &asset : m_controller->checkedAssets())
            references.append(assetControlAssetTitle(asset));
        copyText(references.join(QLatin1Char('\n')), QStringLiteral("asset references"));
    });
}

void AssetControlWorkspace::_syncInspector()
{
    const AssetControlWorkspaceController &c = *m_controller;
    if (c.detailLoading()) {
        m_inspectorStack->setCurrentIndex(0);
        return;
    }
    if (c.detailError()) {
        m_inspectorMessageTitle->setText(QStringLiteral("Asset unavailable"));
        m_inspectorMessage->setText(*c.detailError());
        m_inspectorRetry->setVisible(c.selectedId().has_value());
        m_inspectorStack->setCurrentIndex(1);
        return;
    }
    if (!c.detail() || c.detail()->asset.id != c.selectedId()) {
        m_inspectorMessageTitle->setText(QStringLiteral("Select an asset"));
        m_inspectorMessage->setText(QStringLiteral(
            "Choose an asset from the list to see its readings, activity and details here."));
        m_inspectorRetry->setVisible(false);
        m_inspectorStack->setCurrentIndex(1);
        return;
    }
    m_inspectorStack->setCurrentWidget(m_detailHost);
    if (m_detail && m_detailFor == c.detail()->asset.id && m_detailClient == c.client()) {
        if (m_inspectorPage)
            m_inspectorPage->setInputs(_pageInputs(false));
        return;
    }
    delete m_detail;
    m_inspectorPage = nullptr;
    m_detailFor = c.detail()->asset.id;
    m_detailClient = c.client();
    if (m_slots.detail)
        m_detail = m_slots.detail(*m_controller, m_detailHost);
    if (!m_detail) {
        // A new asset starts a new panel.
        m_inspectorPage = new AssetControlAssetPage(_pageServices(true), m_detailHost);
        _connectPage(m_inspectorPage);
        m_inspectorPage->setInputs(_pageInputs(false));
        m_detail = m_inspectorPage;
    }
    m_detailHost->layout()->addWidget(m_detail);
}

void AssetControlWorkspace::_syncLayout()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const bool wide = c.wide();
    const int available = m_split->width() > 0 ? m_split->width() : width();
    if (m_hierarchy) {
        m_hierarchy->setVisible(wide && c.hierarchyVisible());
        m_hierarchyHandle->setVisible(wide && c.hierarchyVisible());
        m_hierarchy->setFixedWidth(
            int(std::clamp(c.hierarchyWidth(), 220.0, _hierarchyMaxWidth())));
    }
    const bool narrowDetail = !wide && c.detailOpen();
    const bool inspector = (wide && c.showInspector()) || narrowDetail;
    m_inspector->setVisible(inspector);
    m_back->setVisible(narrowDetail);
    m_splitHandle->setVisible(wide && c.showInspector());
    m_listStack->setVisible(!narrowDetail);
    if (wide && c.showInspector())
        m_listStack->setFixedWidth(int(c.listWidth(available)));
    else {
        m_listStack->setMinimumWidth(0);
        m_listStack->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_body->layout()->setContentsMargins(wide ? 16 : 0, 0, wide ? 16 : 0, wide ? 16 : 0);
}

AssetControlDetailHeaderInputs
AssetControlWorkspace::_headerInputs(const AssetControlDetail &detail, bool page) const
{
    const AssetControlWorkspaceController &c = *m_controller;
    AssetControlDetailHeaderInputs inputs;
    inputs.detail = detail;
    inputs.page = page;
    inputs.management = c.management();
    inputs.records = c.historyApi() && c.bootstrap() && c.bootstrap()->features.history;
    inputs.platformClient = c.client() != nullptr;
    if (c.client())
        inputs.origin = c.client()->platform().origin();
    if (AssetControlFavourites *favourites = c.favourites()) {
        inputs.favouritesReady = favourites->loaded();
        inputs.favourite = favourites->isFavourite(detail.asset);
        inputs.favouritePending = favourites->isPending(detail.asset.id);
    }
    if (const std::optional<LiveMapImmobilisation> state = c.immobilisation(detail.asset.id);
        state && (state->canImmobilise() || state->canMobilise()))
        inputs.immobilise = state->canImmobilise();
    inputs.now = AssetControlWorkspaceController::clock();
    return inputs;
}

void AssetControlWorkspace::_syncHierarchy()
{
    if (!m_hierarchyPane)
        return;
    const AssetControlWorkspaceController &c = *m_controller;
    // The pane compares its inputs by identity: only new data is shared anew.
    if (!c.bootstrap())
        m_sharedBootstrap.reset();
    else if (!m_sharedBootstrap || !(m_sharedBootstrap->scopes == c.bootstrap()->scopes)
             || m_sharedBootstrap->assetCounts != c.bootstrap()->assetCounts)
        m_sharedBootstrap = std::make_shared<const AssetControlBootstrap>(*c.bootstrap());
    const std::optional<AssetControlHierarchyCounts> &counts
        = c.favouritesOnly() ? c.favouriteCounts() : c.counts();
    if (!counts)
        m_sharedCounts.reset();
    else if (!m_sharedCounts || m_sharedCounts->counts() != counts->counts())
        m_sharedCounts = std::make_shared<const AssetControlHierarchyCounts>(*counts);
    if (!c.categories())
        m_sharedCategories.reset();
    else if (!m_sharedCategories || m_sharedCategories->items.size() != c.categories()->items.size()
             || m_sharedCategories->scope != c.categories()->scope
             || m_sharedCategories->allCount != c.categories()->allCount)
        m_sharedCategories = std::make_shared<const AssetControlCategories>(*c.categories());
    AssetControlHierarchyInputs inputs;
    inputs.bootstrap = m_sharedBootstrap;
    inputs.visibility = c.visibility();
    inputs.counts = m_sharedCounts;
    inputs.favouritesOnly = c.favouritesOnly();
    inputs.status = c.status();
    inputs.scope = c.scope();
    inputs.category = c.category();
    inputs.categories = m_sharedCategories;
    inputs.metadataError = c.metadataError();
    inputs.mode = c.effectiveMode();
    m_hierarchyPane->setInputs(std::move(inputs));
}

void AssetControlWorkspace::_syncAssetPage()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const bool shown = c.assetPageOpen() && c.selectedId() && !c.initializing() && !c.error()
        && !c.dialogOpen() && !c.retainedPaused();
    NativeAssetControlApi *client = m_controller->client();
    if (m_pageView && (!shown || m_pageClient != client)) {
        delete m_pageView;
        m_pageView = nullptr;
    }
    if (!shown)
        return;
    _syncPageList();
    if (!m_pageView) {
        m_pageClient = client;
        m_pageView = new AssetControlAssetPage(_pageServices(false), m_assetPageHost);
        connect(m_pageView, &AssetControlAssetPage::backRequested, this,
                [this] { m_controller->closeAssetPage(); });
        _connectPage(m_pageView);
        static_cast<QHBoxLayout *>(m_assetPageHost->layout())->addWidget(m_pageView, 1);
        m_pageView->open();
    }
    m_pageView->setInputs(_pageInputs(true));
}

AssetControlAssetPageServices AssetControlWorkspace::_pageServices(bool inspector)
{
    const AssetControlWorkspaceController &c = *m_controller;
    NativeAssetControlApi *client = m_controller->client();
    AssetControlAssetPageServices services;
    services.api = client;
    services.historyApi = m_controller->historyApi();
    services.latestPrestart = c.inputs().latestPrestart;
    services.historyBuilder = c.inputs().historyBuilder;
    services.gaugesBuilder = c.inputs().gaugesBuilder;
    services.onSessionError
        = [this](const AssetControlException &error) { return m_controller->sessionError(error); };
    services.onAnalysisError = [this](const LiveMapException &error) {
        if (error.sessionExpired())
            m_controller->sessionError(AssetControlException(
                QStringLiteral("Sign in again to open Asset Control."), {.sessionExpired = true}));
    };
    if (client)
        services.origin = client->platform().origin();
    services.inspector = inspector;
    return services;
}

AssetControlAssetPageInputs AssetControlWorkspace::_pageInputs(bool page) const
{
    const AssetControlWorkspaceController &c = *m_controller;
    AssetControlAssetPageInputs inputs;
    inputs.selectedId = c.selectedId().value_or(QString());
    inputs.detail = c.detail();
    inputs.detailLoading = c.detailLoading();
    inputs.detailError = c.detailError();
    inputs.wide = c.wide();
    if (c.detail())
        inputs.header = _headerInputs(*c.detail(), page);
    return inputs;
}

void AssetControlWorkspace::_connectPage(AssetControlAssetPage *page)
{
    connect(page, &AssetControlAssetPage::retryRequested, this, [this] {
        if (m_controller->selectedId())
            m_controller->select(*m_controller->selectedId());
    });
    connect(page, &AssetControlAssetPage::openWebRequested, this, [this](const QString &path) {
        if (m_controller->inputs().onOpenWebPath)
            m_controller->inputs().onOpenWebPath(path);
    });
    connect(page, &AssetControlAssetPage::reinitialiseRequested, this,
            [this](const QString &id) { m_controller->initialize(id); });
    connect(page, &AssetControlAssetPage::actionRequested, this, [this](const QString &action) {
        if (m_controller->detail())
            runAction(action, m_controller->detail()->asset);
    });
    connect(page, &AssetControlAssetPage::webActionRequested, this,
            [this](const AssetControlAction &action) { runWebAction(action); });
    connect(page, &AssetControlAssetPage::favouriteToggled, this, [this] {
        if (m_controller->favourites() && m_controller->detail())
            m_controller->favourites()->toggle(m_controller->detail()->asset);
    });
    connect(page, &AssetControlAssetPage::notified, this,
            [this](const QString &text) { showMessage(text); });
    connect(page, &AssetControlAssetPage::openHistoryRequested, this, [this](const QDateTime &at) {
        if (m_controller->detail() && m_controller->inputs().onOpenHistory)
            m_controller->inputs().onOpenHistory(m_controller->detail()->asset, at);
    });
    connect(page, &AssetControlAssetPage::selectRequested, this,
            [this](const QString &id) { m_controller->select(id); });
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

// The asset list beside the full page.

QWidget *AssetControlWorkspace::_buildPageHost()
{
    auto *host = new QWidget(m_pages);
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_pageList = new QWidget(host);
    m_pageList->setObjectName(QStringLiteral("asset-control-page-list"));
    auto *column = new QVBoxLayout(m_pageList);
    column->setContentsMargins(0, 0, 0, 0);
    m_pageSearch = new QLineEdit(m_pageList);
    m_pageSearch->setObjectName(QStringLiteral("asset-control-page-search"));
    m_pageSearch->setAccessibleName(QStringLiteral("Asset Control search"));
    m_pageSearch->setPlaceholderText(QStringLiteral("Search assets"));
    m_pageSearch->setMaxLength(120);
    m_pageSearch->setClearButtonEnabled(true);
    connect(m_pageSearch, &QLineEdit::textEdited, this, [this] { _searchEdited(m_pageSearch); });
    column->addWidget(m_pageSearch);
    m_pageCards = new AssetControlCardList(m_pageList);
    m_pageCards->setObjectName(QStringLiteral("asset-control-page-cards"));
    column->addWidget(m_pageCards, 1);
    row->addWidget(m_pageList);
    m_pageHandle = new AssetControlResizeHandle(
        16, QStringLiteral("Drag to resize the asset list. Double-click to reset."),
        {.dragged =
             [this](int dx) {
                 const double bound = _pageBodyWidth();
                 const double from = assetPageListWidth(m_controller->pageListWidth(), bound);
                 m_controller->setPageListWidth(assetPageListWidth(from + dx, bound), false);
             },
         .finished
         = [this] { m_controller->setPageListWidth(m_controller->pageListWidth(), true); },
         .reset =
             [this] {
                 m_controller->setPageListWidth(
                     AssetControlWorkspaceController::kDefaultPageListWidth, true);
             }},
        host);
    m_pageHandle->setObjectName(QStringLiteral("asset-control-page-list-resizer"));
    row->addWidget(m_pageHandle);
    return host;
}

double AssetControlWorkspace::_pageBodyWidth() const
{
    // The body inside its 16-pixel margins.
    return width() - 32;
}

void AssetControlWorkspace::_syncPageList()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const bool wide = c.wide();
    m_assetPageHost->layout()->setContentsMargins(wide ? 16 : 0, 0, wide ? 16 : 0, wide ? 16 : 0);
    m_pageList->setVisible(wide);
    m_pageHandle->setVisible(wide);
    if (!wide)
        return;
    m_pageList->setFixedWidth(int(assetPageListWidth(c.pageListWidth(), _pageBodyWidth())));
    if (m_pageSearch->text() != c.searchText())
        m_pageSearch->setText(c.searchText());
    if (c.page())
        m_pageCards->setInputs(_cardInputs());
}

AssetControlCardListInputs AssetControlWorkspace::_cardInputs()
{
    const AssetControlWorkspaceController &c = *m_controller;
    AssetControlCardListInputs inputs;
    if (c.page())
        inputs.assets = c.page()->items;
    inputs.selectedId = c.selectedId();
    inputs.checked = c.checked();
    inputs.compact = c.compactCards();
    inputs.now = AssetControlWorkspaceController::clock();
    inputs.onSelect = [this](const AssetControlAsset &asset) {
        setFocus();
        m_controller->select(asset.id);
    };
    inputs.onTick = [this](const QString &id, bool on) { m_controller->setChecked(id, on); };
    inputs.entrance = c.listGeneration();
    return inputs;
}

void AssetControlWorkspace::_searchEdited(QLineEdit *field)
{
    // Control characters never reach the platform: a paste drops them.
    const QString text = field->text();
    if (isControl(text)) {
        QString cleaned;
        for (QChar each : text)
            if (each.category() != QChar::Other_Control)
                cleaned.append(each);
        const int cursor = field->cursorPosition();
        field->setText(cleaned);
        field->setCursorPosition(std::min(cursor, int(cleaned.size())));
    }
    m_controller->searchChanged(field->text());
}

double AssetControlWorkspace::_hierarchyMaxWidth() const
{
    return std::max(220.0, std::min(520.0, double(width()) - 568));
}
