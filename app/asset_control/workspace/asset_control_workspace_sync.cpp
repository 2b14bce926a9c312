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
    m_scopeLabel = c.scopeLabel();
    m_scopeHeading->setToolTip(m_scopeLabel);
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
    services.onAnalysisError = [this](const LiveMapException &error) { analysisError(error); };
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
    connect(page, &AssetControlAssetPage::openRecordedPrestartRequested, this,
            [this](const QString &prestartId) {
                if (m_controller->detail())
                    openRecordedPrestart(m_controller->detail()->asset, prestartId);
            });
    connect(page, &AssetControlAssetPage::selectRequested, this,
            [this](const QString &id) { m_controller->select(id); });
}
