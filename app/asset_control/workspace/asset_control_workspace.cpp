/*
 * Builds the Asset Control screen and passes what the user does on to a controller. Widgets call
 * the controller's methods, the controller announces `changed`, and _sync() brings the widgets
 * into line with its state. Nested stacks hold the alternatives: paused or main page, then
 * loading, failure, body or asset page, and within the body separate stacks for the list and the
 * inspector. Showing, hiding, resizing and the application's own life cycle are reported to the
 * controller too, and key presses act on the selection, the ticks and the search.
 */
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
#include "app/asset_control/workspace/asset_control_message_panel.h"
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
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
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
    // The workspace takes keyboard focus itself, so that keyPressEvent() works when no child has
    // it; showEvent() and _escape() hand the focus here.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Asset Control shortcuts"));
    m_controller = new AssetControlWorkspaceController(std::move(inputs), this);
    m_controller->showMessage = [this](const QString &text) { showMessage(text); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_paused = new QWidget(m_pages);
    auto *pausedColumn = new QVBoxLayout(m_paused);
    pausedColumn->setAlignment(Qt::AlignCenter);
    pausedColumn->addWidget(new CVProgressIndicator(32, 3, CV::brand(), m_paused));
    m_pages->addWidget(m_paused);

    // The page header over the body, whatever the body shows.
    m_main = new QWidget(m_pages);
    auto *column = new QVBoxLayout(m_main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildPageHeader(m_main));
    m_bodies = new QStackedWidget(m_main);
    column->addWidget(m_bodies, 1);
    m_pages->addWidget(m_main);

    m_skeleton = new QWidget(m_bodies);
    m_skeleton->setObjectName(QStringLiteral("asset-control-loading-page"));
    assetControlPulse(m_skeleton);
    auto *skeletonColumn = new QVBoxLayout(m_skeleton);
    skeletonColumn->setAlignment(Qt::AlignCenter);
    skeletonColumn->addWidget(new CVProgressIndicator(32, 3, CV::brand(), m_skeleton), 0,
                              Qt::AlignHCenter);
    skeletonColumn->addWidget(AssetControlStyle::mutedLabel(QStringLiteral("Loading"), m_skeleton),
                              0, Qt::AlignHCenter);
    m_bodies->addWidget(m_skeleton);
    m_failure = new AssetControlMessagePanel(m_bodies);
    m_failure->setObjectName(QStringLiteral("asset-control-failure"));
    m_bodies->addWidget(m_failure);
    // The order matters: _buildBody() parents its widget to m_bodies and may hand the controller
    // to a hierarchy slot, so both have to exist by now.
    m_body = _buildBody();
    m_bodies->addWidget(m_body);
    m_assetPageHost = _buildPageHost();
    m_bodies->addWidget(m_assetPageHost);

    // The signals are connected only after the widgets are built, because their handlers reach
    // into them.
    connect(m_controller, &AssetControlWorkspaceController::changed, this, [this] { _sync(); });
    connect(m_controller, &AssetControlWorkspaceController::listReset, this, [this] {
        if (m_cards)
            m_cards->scrollToTop();
    });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this,
            [this](bool resumed) { m_controller->setForeground(resumed); });
    // resumedChanged reports later changes only, so the present state is handed over once here.
    // The _sync() after it draws the first state even if the controller has announced nothing.
    m_controller->setForeground(AppLifecycle::instance().resumed());
    _sync();
}

AssetControlWorkspace::~AssetControlWorkspace()
{
    // The controller is a child, so it goes after this widget's members; what
    // it announces as it suspends must not reach them.
    m_controller->disconnect(this);
}

// Building.

QWidget *AssetControlWorkspace::_buildBody()
{
    auto *body = new QWidget(m_bodies);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(16, 0, 16, 16);
    row->setSpacing(0);

    auto *hierarchyCard = new AssetControlCardFrame(body);
    m_hierarchyCard = hierarchyCard;
    auto *hierarchyColumn = new QVBoxLayout(hierarchyCard);
    hierarchyColumn->setContentsMargins(4, 4, 4, 4);
    // A hierarchy slot replaces the built-in pane completely. It receives the controller to
    // connect itself; the pane's three signals and its status filter are then not set up.
    if (m_slots.hierarchy) {
        m_hierarchy = m_slots.hierarchy(*m_controller, hierarchyCard);
    } else {
        m_hierarchyPane = new AssetControlHierarchyPane(hierarchyCard);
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
    hierarchyColumn->addWidget(m_hierarchy);
    row->addWidget(hierarchyCard);
    m_hierarchyHandle = new AssetControlResizeHandle(
        16, QStringLiteral("Drag to resize the hierarchy. Double-click to reset."),
        {.dragged =
             [this](int dx) {
                 const double most = _hierarchyMaxWidth();
                 // The stored width may be more than the window now allows, so it is brought into
                 // range before the step is added. With 500 stored and a limit of 400, a step of
                 // -10 gives 390 at once; otherwise the pane would stand still until the surplus
                 // of 100 was used up. std::clamp needs the limit to be at least 220.
                 const double from
                     = std::round(std::clamp(m_controller->hierarchyWidth(), 220.0, most));
                 // Steps during the drag pass false. The release passes the width reached once
                 // more with true, as does the reset.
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
    row->addWidget(_buildCollection(body), 1);
    return body;
}

QWidget *AssetControlWorkspace::_buildCollection(QWidget *parent)
{
    auto *collection = new AssetControlCardFrame(parent);
    m_collection = collection;
    auto *column = new QVBoxLayout(collection);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildTop(collection));

    m_split = new QWidget(collection);
    auto *splitRow = new QHBoxLayout(m_split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    splitRow->setSpacing(0);

    m_listStack = new QStackedWidget(m_split);
    m_listSkeleton = new QWidget(m_listStack);
    m_listSkeleton->setObjectName(QStringLiteral("asset-control-loading-list"));
    assetControlPulse(m_listSkeleton);
    auto *skeletonColumn = new QVBoxLayout(m_listSkeleton);
    skeletonColumn->setAlignment(Qt::AlignCenter);
    skeletonColumn->addWidget(new CVProgressIndicator(24, 2.5, CV::brand(), m_listSkeleton), 0,
                              Qt::AlignHCenter);
    m_listStack->addWidget(m_listSkeleton);
    m_listFailure = new AssetControlMessagePanel(m_listStack);
    m_listFailure->setObjectName(QStringLiteral("asset-control-list-failure"));
    m_listStack->addWidget(m_listFailure);
    m_empty = new AssetControlMessagePanel(m_listStack);
    m_empty->setObjectName(QStringLiteral("asset-control-empty"));
    m_listStack->addWidget(m_empty);
    m_listStack->addWidget(_buildCardsPage(m_listStack));
    m_table = new AssetControlFleetTable({}, m_listStack);
    m_table->setObjectName(QStringLiteral("asset-control-fleet-table"));
    m_listStack->addWidget(m_table);
    splitRow->addWidget(m_listStack);

    // The width of 9 given here is the same 9 that the drag arithmetic takes off the total, so the
    // two have to change together. A reset stores no split at all, rather than a default number as
    // the hierarchy does.
    m_splitHandle = new AssetControlResizeHandle(
        9, QStringLiteral("Drag to resize the list and details. Double-click to reset."),
        {.dragged =
             [this](int dx) {
                 const double width = m_split->width();
                 // The list keeps at least 320 and leaves 380 for the inspector beside the handle.
                 // At a total of 1009, a list of 400 dragged by 50 becomes 450, below the limit of
                 // 620. The outer max keeps the bounds in order in a narrow window: at 600 the
                 // limit would be 211, less than the minimum, so it becomes 320.
                 const double list = std::clamp(m_controller->listWidth(width) + dx, 320.0,
                                                std::max(320.0, width - 9 - 380));
                 // The split is stored as a share of the width without the handle, so that it
                 // carries over to other window sizes: 450 of 1000 is 0.45. The share is held
                 // between 0.2 and 0.8.
                 m_controller->setListSplit(std::clamp(list / (width - 9), 0.2, 0.8), false);
             },
         .finished = [this] { m_controller->setListSplit(m_controller->listSplit(), true); },
         .reset = [this] { m_controller->setListSplit(std::nullopt, true); }},
        m_split);
    m_splitHandle->setObjectName(QStringLiteral("asset-control-split-resizer"));
    splitRow->addWidget(m_splitHandle);
    m_inspector = _buildInspector(m_split);
    // The inspector has the only stretch in this row, so it takes the width that the list and the
    // handle leave.
    splitRow->addWidget(m_inspector, 1);
    column->addWidget(m_split, 1);
    return collection;
}

// The card list with the loaded-assets row above it and the footer below;
// the selection bar floats over its bottom, so that the list never moves
// under the pointer when assets are ticked.
QWidget *AssetControlWorkspace::_buildCardsPage(QWidget *parent)
{
    m_cardsPage = new QWidget(parent);
    m_cardsPage->setObjectName(QStringLiteral("asset-control-cards-page"));
    // The selection bar is outside the page's layout, so eventFilter() watches this page and calls
    // _syncSelection() when its size changes.
    m_cardsPage->installEventFilter(this);
    auto *column = new QVBoxLayout(m_cardsPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_loadedControls = new QWidget(m_cardsPage);
    m_loadedControls->setObjectName(QStringLiteral("asset-control-loaded-controls"));
    auto *loaded = new QHBoxLayout(m_loadedControls);
    loaded->setContentsMargins(16, 4, 16, 4);
    loaded->setSpacing(6);
    m_loadedBox = new QCheckBox(m_loadedControls);
    m_loadedBox->setObjectName(QStringLiteral("asset-control-select-loaded"));
    m_loadedBox->setAccessibleName(QStringLiteral("Select loaded assets only"));
    m_loadedBox->setToolTip(QStringLiteral("Select loaded assets only"));
    // `clicked` comes from the user only, unlike `toggled`, so setting the box from the
    // controller's state does not call back into the controller.
    connect(m_loadedBox, &QCheckBox::clicked, this,
            [this](bool on) { m_controller->setAllChecked(on); });
    loaded->addWidget(m_loadedBox);
    m_loadedCount = AssetControlStyle::mutedLabel({}, m_loadedControls, 12);
    m_loadedCount->setObjectName(QStringLiteral("asset-control-loaded-count"));
    // Without wrapping the count stays on one line and the row keeps its height.
    m_loadedCount->setWordWrap(false);
    loaded->addWidget(m_loadedCount, 1);
    column->addWidget(m_loadedControls);
    auto *divider = new QFrame(m_cardsPage);
    divider->setFrameShape(QFrame::HLine);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    m_cards = new AssetControlCardList(m_cardsPage);
    column->addWidget(m_cards, 1);

    m_footer = new QWidget(m_cardsPage);
    m_footer->setObjectName(QStringLiteral("asset-control-list-footer"));
    auto *footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(16, 8, 16, 8);
    footer->setSpacing(10);
    m_footerError = AssetControlStyle::mutedLabel({}, m_footer, 12);
    m_footerError->setObjectName(QStringLiteral("asset-control-list-footer-error"));
    m_footerError->setAlignment(Qt::AlignHCenter);
    footer->addWidget(m_footerError);
    m_loadMore = new QPushButton(QStringLiteral("Load more assets"), m_footer);
    m_loadMore->setObjectName(QStringLiteral("asset-control-load-more"));
    m_loadMore->setCursor(Qt::PointingHandCursor);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_controller->loadMore(); });
    footer->addWidget(m_loadMore, 0, Qt::AlignHCenter);
    column->addWidget(m_footer);

    // The bar is a child of the page but is not added to its column. Being created after the other
    // children, it lies above them. It starts hidden, as nothing is ticked yet.
    m_selectionBar = new QFrame(m_cardsPage);
    m_selectionBar->setObjectName(QStringLiteral("asset-control-selection-bar"));
    auto *shadow = new QGraphicsDropShadowEffect(m_selectionBar);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 60));
    m_selectionBar->setGraphicsEffect(shadow);
    auto *bar = new QHBoxLayout(m_selectionBar);
    bar->setContentsMargins(10, 6, 6, 6);
    bar->setSpacing(8);
    m_selectionBadge = AssetControlStyle::label({}, m_selectionBar, 12, true);
    m_selectionBadge->setObjectName(QStringLiteral("asset-control-selection-count"));
    m_selectionBadge->setWordWrap(false);
    m_selectionBadge->setToolTip(QStringLiteral("Only assets loaded in the list can be selected."));
    bar->addWidget(m_selectionBadge);
    m_selectionActions = new QWidget(m_selectionBar);
    auto *actions = new QHBoxLayout(m_selectionActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    actions->setAlignment(Qt::AlignLeft);
    bar->addWidget(m_selectionActions, 1);
    auto *clear = new CVIconButton(QStringLiteral("close"), QStringLiteral("Clear asset selection"),
                                   QSize(32, 32), 20, m_selectionBar);
    clear->setObjectName(QStringLiteral("asset-control-clear-selection"));
    connect(clear, &QAbstractButton::clicked, this, [this] { m_controller->clearChecked(); });
    bar->addWidget(clear);
    m_selectionBar->hide();
    return m_cardsPage;
}

// The inspector switches between three pages: a loading placeholder, a message panel and a host
// for the details. The host gets only an empty layout here.
QWidget *AssetControlWorkspace::_buildInspector(QWidget *parent)
{
    auto *inspector = new QWidget(parent);
    inspector->setObjectName(QStringLiteral("asset-control-inspector"));
    auto *column = new QVBoxLayout(inspector);
    column->setContentsMargins(0, 0, 0, 0);
    m_inspectorStack = new QStackedWidget(inspector);

    auto *loading = new QWidget(m_inspectorStack);
    loading->setObjectName(QStringLiteral("asset-control-loading-detail"));
    assetControlPulse(loading);
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(new CVProgressIndicator(24, 2.5, CV::brand(), loading));
    m_inspectorStack->addWidget(loading);

    m_inspectorMessage = new AssetControlMessagePanel(m_inspectorStack);
    m_inspectorMessage->setObjectName(QStringLiteral("asset-control-inspector-message"));
    m_inspectorStack->addWidget(m_inspectorMessage);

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
    // The controller learns whether the window is wide before it hears that the tab is visible, so
    // whatever it does on becoming visible goes by the current width.
    m_controller->setWide(width() >= AssetControlWorkspaceController::kWideWidth);
    // Only the first showing takes the keyboard focus; coming back to the tab later leaves it
    // alone.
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
    // A hide that comes before the first showing is not reported.
    if (m_shown)
        m_controller->setTabVisible(false);
}

void AssetControlWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= AssetControlWorkspaceController::kWideWidth;
    // The controller is told only when the width crosses the threshold, while _sync() runs on
    // every resize because sizes within the screen depend on the width as well.
    if (wide != m_controller->wide())
        m_controller->setWide(wide);
    _sync();
}

bool AssetControlWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_pageHeader)
        _fitPageHeader();
    // The view actions take their compact form by the header's own width.
    if (event->type() == QEvent::Resize && watched == m_header && m_controller->bootstrap())
        _syncHeader();
    if (event->type() == QEvent::Resize && watched == m_cardsPage)
        _syncSelection();
    // The content of m_top asks for a new layout or changes size while Qt is still handling its
    // geometry, so _syncLayout() waits for the next turn of the event loop. m_top is tested first
    // because the filter can run before it is set.
    if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) && m_top
        && watched == m_top->widget())
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (self)
                self->_syncLayout();
        });
    // The watched events are passed on, so the widgets still handle them as usual.
    return QWidget::eventFilter(watched, event);
}

void AssetControlWorkspace::changeEvent(QEvent *event)
{
    // The redraw below waits one turn of the event loop, so that the palette change has been
    // delivered before colours are read from it.
    QWidget::changeEvent(event);
    // Colours worked out from the theme follow a new one.
    if (event->type() == QEvent::PaletteChange)
        QTimer::singleShot(0, this, [self = QPointer(this)] {
            if (self)
                self->_sync();
        });
}

// Keys.

void AssetControlWorkspace::keyPressEvent(QKeyEvent *event)
{
    // While the screen is paused or inactive its shortcuts are off, and keys go to the base class,
    // which leaves them for the parent.
    if (m_controller->retainedPaused() || !m_controller->active()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A line edit passes keys it has no use for up to its parents, so Up and Down pressed in the
    // search field arrive here too. They must not move the selection while the user types; there
    // they fall through to the base class.
    const bool inSearch = m_search->hasFocus();
    if (event->key() == Qt::Key_Down && !inSearch)
        _step(1);
    else if (event->key() == Qt::Key_Up && !inSearch)
        _step(-1);
    else if (event->key() == Qt::Key_Space && !inSearch) {
        // A copy: the tick's change reaches the whole screen before this
        // returns.
        const std::optional<QString> id = m_controller->selectedId();
        // Only an asset on the loaded page can be ticked. If the selected one is not among the
        // items, Space changes nothing, though the key still counts as handled.
        if (id && m_controller->page()
            && std::any_of(m_controller->page()->items.cbegin(), m_controller->page()->items.cend(),
                           [&id](const AssetControlAsset &asset) { return asset.id == *id; }))
            m_controller->setChecked(*id, !m_controller->checked().contains(*id));
    } else if (event->matches(QKeySequence::Find)) {
        m_search->setFocus();
        // With the old text selected, typing replaces it.
        m_search->selectAll();
    } else if (event->key() == Qt::Key_Escape)
        _escape();
    else {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only handled keys get here; accepting them keeps them from the parent widgets.
    event->accept();
}

// Moves the selection by `delta` rows within the loaded page. An empty page has to return early,
// because the clamp below would otherwise get an upper bound of -1.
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
    // With no selection, or one that is not on the page, either arrow picks the first row.
    // Otherwise the ends hold: in five rows, Down from row 4 gives 5, which is clamped back to 4,
    // and the next check returns.
    const int target = index < 0 ? 0 : std::clamp(index + delta, 0, int(page->items.size()) - 1);
    if (target == index)
        return;
    // The id is copied because `page` refers to the controller's own data, which may change while
    // select() runs.
    const QString id = page->items.at(target).id;
    m_controller->select(id, m_controller->wide());
    // Revealing the card waits one turn of the event loop, so that the list can first take in the
    // new selection.
    QTimer::singleShot(0, this, [this, id] { m_cards->reveal(id); });
}

// Each press undoes one layer: the open asset page, then the search, then the ticks. With text in
// the search and two assets ticked, the first press clears the text and the second clears the
// ticks. While the search field has the focus it comes before the asset page.
void AssetControlWorkspace::_escape()
{
    if (m_controller->assetPageOpen() && m_controller->selectedId() && !m_search->hasFocus()) {
        m_controller->closeAssetPage();
        return;
    }
    if (m_search->hasFocus() || !m_search->text().isEmpty()) {
        if (!m_search->text().isEmpty()) {
            // The field and the controller are cleared together, so that the list does not stay
            // filtered by text that is no longer shown.
            m_search->clear();
            m_controller->searchChanged({});
        }
        // Focus returns to the workspace even when the field was already empty, so the arrow keys
        // and Space work on the list again.
        setFocus();
        return;
    }
    if (!m_controller->checked().isEmpty())
        m_controller->clearChecked();
}
