/*
 * Brings the widgets into line with the controller, which holds the state. _sync picks the body to
 * show, updates the shared parts and, when the main body is showing, goes on to the list,
 * selection bar, inspector and layout. Each step reads the controller afresh and pushes plain
 * input structs into the child views, whose callbacks and signals lead back to the controller.
 * Views tied to one client or asset are rebuilt when that changes and otherwise reused. The
 * inspector and the full page are the same kind of widget, set up by the same helpers with
 * different flags.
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
#include "app/asset_control/workspace/asset_control_workspace_format.h"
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
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    // While paused only the paused page is selected, and the widgets behind it keep what they last
    // showed.
    if (c.retainedPaused()) {
        m_pages->setCurrentWidget(m_paused);
        return;
    }
    m_pages->setCurrentWidget(m_main);
    _placeControls();
    // An open dialog leaves the page as it was behind its barrier: the
    // user keeps the list and the asset they are editing in sight.
    QWidget *body = m_body;
    // The order sets the precedence: initialising hides an earlier error, an error hides an open
    // asset page, and the main body is what remains.
    if (c.initializing())
        body = m_skeleton;
    else if (c.error()) {
        // Once an authentication problem has been reported, empty functions are passed in place of
        // the retry and web actions.
        const bool ways = !c.authReported();
        m_failure->show(QStringLiteral("cloud_off"), QStringLiteral("Asset Control unavailable"),
                        *c.error(), {},
                        ways ? std::function<void()>(
                            [this] { m_controller->initialize(m_controller->selectedId()); })
                             : std::function<void()>(),
                        ways ? std::function<void()>([this] { openWeb(m_controller->webPath()); })
                             : std::function<void()>());
        body = m_failure;
    } else if (c.assetPageOpen() && c.selectedId())
        body = m_assetPageHost;
    m_bodies->setCurrentWidget(body);
    // The header, menus and asset page are updated whichever body is showing. _syncAssetPage has
    // to run even when its page is not wanted, because that is where the old page view gets
    // deleted.
    _syncPageHeader();
    _syncMenus();
    _syncAssetPage();
    // The steps below fill widgets inside the main body, so they are skipped while another body
    // covers it.
    if (body != m_body)
        return;
    _syncHeader();
    _syncTools();
    _syncSummary();
    _syncChips();
    _syncHierarchy();
    _syncList();
    _syncInspector();
    // Comes last because it measures size hints of content that the earlier steps have just
    // changed.
    _syncLayout();
}

void AssetControlWorkspace::_syncList()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const std::optional<AssetControlPage> &page = c.page();
    // An empty page counts as not loaded, so it leads to the error or empty panel and never to an
    // empty table.
    const bool loaded = page && !page->items.isEmpty();
    // Loading wins even when older items are present. A list error takes over the whole area only
    // when there are no items; otherwise the items stay and the error is shown in the table or the
    // card footer.
    if (c.listLoading()) {
        m_listStack->setCurrentWidget(m_listSkeleton);
    } else if (c.listError() && !loaded) {
        m_listFailure->show(QStringLiteral("cloud_off"), QStringLiteral("Could not load assets"),
                            *c.listError(), {},
                            [this] { m_controller->loadList(m_controller->selectedId()); });
        m_listStack->setCurrentWidget(m_listFailure);
    } else if (!loaded) {
        // The empty state depends on the filters in force and names the ways out of them. Each
        // name is turned into a button that lifts one filter, and any name not matched below gets
        // the button that widens the scope to all assets.
        const AssetControlEmptyState state = assetControlEmptyState(
            c.searchText(), c.favouritesOnly(), c.category(), c.status(), c.scope());
        QList<AssetControlMessagePanel::Action> actions;
        for (const QString &each : state.actions) {
            if (each == QLatin1String("favourites"))
                actions.append({QStringLiteral("asset-control-empty-clear-favourites"),
                                QStringLiteral("star_outline"), QStringLiteral("Show all assets"),
                                [this] { m_controller->changeFavouritesOnly(false); }});
            else if (each == QLatin1String("search"))
                actions.append({QStringLiteral("asset-control-empty-clear-search"),
                                QStringLiteral("close"), QStringLiteral("Clear search"),
                                [this] { _clearSearch(); }});
            else if (each == QLatin1String("category"))
                actions.append({QStringLiteral("asset-control-empty-clear-category"),
                                QStringLiteral("category"), QStringLiteral("All categories"),
                                [this] { m_controller->changeCategory(QStringLiteral("all")); }});
            else if (each == QLatin1String("status"))
                actions.append({QStringLiteral("asset-control-empty-all-statuses"),
                                QStringLiteral("visibility"), QStringLiteral("All statuses"),
                                [this] { m_controller->changeStatus(AssetControlStatus::all); }});
            else
                actions.append({QStringLiteral("asset-control-empty-all-assets"),
                                QStringLiteral("layers"), QStringLiteral("Show all assets"),
                                [this] { m_controller->changeScope(AssetControlScope::all()); }});
        }
        m_empty->show(state.icon, state.title, state.message, actions);
        m_listStack->setCurrentWidget(m_empty);
    } else if (c.tableView() && c.wide()) {
        // The table is filled before it is brought to the front, so it does not appear with old
        // rows.
        _syncTable();
        m_listStack->setCurrentWidget(m_table);
    } else {
        // Loading more needs a next cursor and is not offered in the favourites view, whatever the
        // cursor says.
        const bool more = page->nextCursor.has_value() && !c.favouritesOnly();
        m_cards->setInputs(_cardInputs());
        const QList<AssetControlAsset> checked = c.checkedAssets();
        // Ticked only when as many assets are ticked as are loaded: 50 of 50 ticks it, 49 of 50
        // does not. The page has at least one item here, so having nothing ticked never counts as
        // everything.
        m_loadedBox->setChecked(checked.size() == page->items.size());
        m_loadedBox->setEnabled(!c.listLoading());
        m_loadedCount->setText(
            assetControlLoadedCount(page->items.size(), page->totalMatching, more));
        m_footerError->setVisible(c.listError().has_value());
        // The text is emptied when there is no error, so an old message does not linger in the
        // hidden label.
        m_footerError->setText(c.listError().value_or(QString()));
        m_loadMore->setVisible(more);
        // The button is disabled while a load is running, so a second click cannot ask for another
        // page meanwhile.
        m_loadMore->setEnabled(!c.loadingMore());
        m_loadMore->setText(c.loadingMore() ? QStringLiteral("Loading assets…")
                                            : QStringLiteral("Load more assets"));
        const QColor link = assetControlLink(this);
        m_loadMore->setIcon(AssetControlStyle::buttonIcon(
            c.loadingMore() ? QStringLiteral("hourglass_empty") : QStringLiteral("expand_more"),
            link));
        restyle(m_loadMore,
                QStringLiteral("QPushButton { color: %1; border: 1px solid %2;"
                               " border-radius: 16px; padding: 6px 14px; }"
                               " QPushButton:disabled { color: %3; }")
                    .arg(link.name(), CV::border(this).name(), CV::muted(this).name()));
        // An error keeps the footer visible even when there is nothing more to load.
        m_footer->setVisible(more || c.listError());
        m_listStack->setCurrentWidget(m_cardsPage);
    }
    // Has to follow the choice of stack page, because the selection bar checks whether the cards
    // are the current one.
    _syncSelection();
}

void AssetControlWorkspace::_syncTable()
{
    const AssetControlWorkspaceController &c = *m_controller;
    // Needs a loaded page. _syncList calls this only after checking that there is one with items
    // in it.
    const AssetControlPage &page = *c.page();
    // Starts from the table's present inputs, so fields not assigned below keep their values.
    AssetControlFleetTableInputs inputs = m_table->inputs();
    inputs.assets = page.items;
    inputs.selectedId = c.selectedId();
    inputs.checkedIds = c.checked();
    inputs.sort = c.sort();
    inputs.now = AssetControlWorkspaceController::clock();
    inputs.hasMore = page.nextCursor.has_value() && !c.favouritesOnly();
    inputs.loadingMore = c.loadingMore();
    inputs.totalMatching = page.totalMatching;
    inputs.error = c.listError();
    inputs.compact = c.compactTable();
    inputs.columns = c.columns();
    inputs.onSelect = [this](const AssetControlAsset &asset) { m_controller->select(asset.id); };
    inputs.onCheckedChanged = [this](const QSet<QString> &ids) { m_controller->setChecked(ids); };
    // Cleared first because the struct was copied from the table: a sort handler from an earlier
    // sync would otherwise survive after the server stops offering sorting.
    inputs.onSort = {};
    if (c.bootstrap() && c.bootstrap()->features.sorting)
        inputs.onSort = [this](const QString &sort) { m_controller->changeSort(sort); };
    inputs.onLoadMore = [this] { m_controller->loadMore(); };
    inputs.onCompactChanged = [this](bool on) { m_controller->setCompactTable(on); };
    inputs.onColumnsChanged = [this](const QList<AssetControlFleetColumn> &columns) {
        m_controller->setColumns(columns);
    };
    // The stored meter totals and the category names of each row.
    inputs.readings = [](const AssetControlAsset &asset) {
        return QHash<QString, AssetControlReading> {
            {QStringLiteral("engine_hours"),
             {asset.engineHours, QStringLiteral("h"), std::nullopt}},
            {QStringLiteral("odometer_km"), {asset.odometer, QStringLiteral("km"), std::nullopt}},
        };
    };
    inputs.categoryNames = [](const AssetControlAsset &asset) {
        QStringList names;
        for (const AssetControlCategory &category : asset.categories)
            names.append(category.name);
        return names;
    };
    // The table asks for its buttons through this callback, and false gives them their text
    // labels.
    inputs.selectionActions = [this](QWidget *parent) { return _selectionButtons(false, parent); };
    m_table->setInputs(inputs);
}

// The actions for the ticked assets: those every one of them allows, and
// copying their references.
QList<QWidget *> AssetControlWorkspace::_selectionButtons(bool compact, QWidget *parent)
{
    QList<QWidget *> buttons;
    const QList<AssetControlAsset> checked = m_controller->checkedAssets();
    // Besides giving no buttons for no assets, this guards the checks below, since all_of is true
    // for an empty list and would allow every action.
    if (checked.isEmpty())
        return buttons;
    const QColor link = assetControlLink(this);
    const auto every
        = [&](auto allowed) { return std::all_of(checked.begin(), checked.end(), allowed); };
    // Creates a button, adds it to the result and also returns it, so callers only need to connect
    // it. The given parent owns it. In compact form only the icon shows, so the longer tooltip
    // serves as the accessible name.
    const auto outlined = [&](const QString &icon, const QString &label, const QString &tooltip) {
        auto *button = new QToolButton(parent);
        button->setIcon(AssetControlStyle::buttonIcon(icon, link));
        button->setText(label);
        button->setToolTip(tooltip);
        button->setAccessibleName(compact ? tooltip : label);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 1px solid %2;"
                                             " border-radius: 14px; padding: 4px 10px; }"
                                             " QToolButton::menu-indicator { image: none; }")
                                  .arg(link.name(), CV::border(this).name()));
        buttons.append(button);
        return button;
    };
    // Move, settings and subscription changes need management; copying references is offered
    // without it.
    if (m_controller->management()) {
        if (every([](const AssetControlAsset &a) { return a.capabilities.move; }))
            connect(outlined(QStringLiteral("drive_file_move"), QStringLiteral("Move"),
                             QStringLiteral("Move selected assets")),
                    &QToolButton::clicked, this, [this] { bulk(QStringLiteral("move")); });
        if (every([](const AssetControlAsset &a) {
                return !a.capabilities.editableFields.isEmpty();
            }))
            connect(outlined(QStringLiteral("tune"), QStringLiteral("Settings"),
                             QStringLiteral("Change selected settings")),
                    &QToolButton::clicked, this, [this] { bulk(QStringLiteral("edit")); });
        // These are worked out before the button is made, since each adds one menu entry and the
        // button is wanted only if at least one holds. If every ticked asset can be activated but
        // one cannot be deactivated, the deactivate entry is left out.
        const bool activate
            = every([](const AssetControlAsset &a) { return a.capabilities.activate; });
        const bool deactivate
            = every([](const AssetControlAsset &a) { return a.capabilities.deactivate; });
        const bool ready
            = every([](const AssetControlAsset &a) { return a.capabilities.activationReady; });
        if (activate || deactivate || ready) {
            QToolButton *button
                = outlined(QStringLiteral("card_membership"), QStringLiteral("Subscription ▾"),
                           QStringLiteral("Change selected subscriptions"));
            // Overrides the style set by the helper, so the full form shows the text with its
            // arrow and no icon.
            button->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
            button->setPopupMode(QToolButton::InstantPopup);
            // The menu is a child of the button because setMenu does not take ownership; this way
            // both go together when the buttons are rebuilt.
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
        }
    }
    QToolButton *copy = outlined(QStringLiteral("content_copy"), {},
                                 QStringLiteral("Copy selected asset references"));
    copy->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The ticked assets are read at the time of the click, so the copied list follows the current
    // selection. Titles are joined one to a line.
    connect(copy, &QToolButton::clicked, this, [this] {
        QStringList references;
        for (const AssetControlAsset &asset : m_controller->checkedAssets())
            references.append(assetControlAssetTitle(asset));
        QApplication::clipboard()->setText(references.join(QLatin1Char('\n')));
        showMessage(QStringLiteral("Selected references copied."));
    });
    return buttons;
}

// The selection bar floats over the bottom of the cards while any is
// ticked; the list keeps room under its last card for it.
void AssetControlWorkspace::_syncSelection()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const QList<AssetControlAsset> checked = c.checkedAssets();
    // The bar belongs to the cards only. The table gets its selection buttons through its own
    // inputs.
    const bool shown = !checked.isEmpty() && m_listStack->currentWidget() == m_cardsPage;
    m_selectionBar->setVisible(shown);
    if (!shown) {
        // Forgetting the key makes the buttons be built anew the next time the bar appears.
        m_selectionFor.clear();
        return;
    }
    // A page 800 wide gives the full 640. One 500 wide gives 476, which is under 560 and so
    // switches to icons; the switch happens when the page is narrower than 584.
    const int width = std::min(640, m_cardsPage->width() - 24);
    const bool compact = width < 560;
    // The key joins the compact form, management, the link colour used for the icons and the
    // ticked ids. Buttons are replaced only when it changes, so an ordinary sync does not take
    // away a button whose menu is open.
    QString key = QString::number(compact) + u'|' + QString::number(c.management())
        + assetControlLink(this).name();
    for (const AssetControlAsset &asset : checked)
        key += u'|' + asset.id;
    if (key != m_selectionFor) {
        m_selectionFor = key;
        AssetControlStyle::clearSlot(m_selectionActions->layout());
        for (QWidget *button : _selectionButtons(compact, m_selectionActions))
            m_selectionActions->layout()->addWidget(button);
    }
    m_selectionBadge->setText(QString::number(checked.size()) + QStringLiteral(" selected"));
    m_selectionBadge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1;"
                                                   " border-radius: 11px; padding: 3px 10px; }")
                                        .arg(CV::brand().name()));
    restyle(m_selectionBar,
            QStringLiteral("#asset-control-selection-bar { background: %1;"
                           " border: 1px solid %2; border-radius: 14px; }")
                .arg(CV::cardColour(this).name(), CV::border(this).name()));
    // Measured after the buttons and the badge are updated, as both affect the height.
    const int height = m_selectionBar->sizeHint().height();
    // Centred across the page, 12 pixels above its bottom edge or above the footer if that is
    // visible. With a page 700 high, a bar of 48 and a footer of 40, the top is at 600, or at 640
    // without the footer.
    m_selectionBar->setGeometry((m_cardsPage->width() - width) / 2,
                                m_cardsPage->height() - height - 12
                                    - m_footer->height() * int(m_footer->isVisible()),
                                width, height);
    // The bar overlaps the cards, so it has to be lifted above its sibling widgets.
    m_selectionBar->raise();
}

void AssetControlWorkspace::_syncInspector()
{
    const AssetControlWorkspaceController &c = *m_controller;
    // Loading comes before an error, and an error before any detail still held. Index 0 of the
    // stack is the page shown while loading.
    if (c.detailLoading()) {
        m_inspectorStack->setCurrentIndex(0);
        return;
    }
    if (c.detailError()) {
        // Stays empty when no asset is selected, since there would be nothing to select again.
        std::function<void()> retry;
        if (c.selectedId())
            retry = [this] {
                if (const std::optional<QString> &id = m_controller->selectedId())
                    m_controller->select(*id);
            };
        m_inspectorMessage->show(QStringLiteral("error_outline"),
                                 QStringLiteral("Asset unavailable"), *c.detailError(), {}, retry);
        m_inspectorStack->setCurrentWidget(m_inspectorMessage);
        return;
    }
    // A detail that belongs to another asset than the selected one is treated as no detail, so the
    // panel never shows readings under the wrong selection. With nothing selected the comparison
    // fails as well.
    if (!c.detail() || c.detail()->asset.id != c.selectedId()) {
        m_inspectorMessage->show(QStringLiteral("touch_app"), QStringLiteral("Select an asset"),
                                 QStringLiteral("Choose an asset from the list to see its "
                                                "readings, activity and details here."));
        m_inspectorStack->setCurrentWidget(m_inspectorMessage);
        return;
    }
    m_inspectorStack->setCurrentWidget(m_detailHost);
    // The panel is kept while both the asset and the client are unchanged and only receives new
    // inputs. The client is compared too, because the same id may come up again after a change of
    // client.
    if (m_detail && m_detailFor == c.detail()->asset.id && m_detailClient == c.client()) {
        // Null when the panel came from the detail slot; such a panel gets no inputs from here.
        if (m_inspectorPage)
            m_inspectorPage->setInputs(_pageInputs(false));
        return;
    }
    delete m_detail;
    // With the built-in panel this pointed to the object just deleted, so it must be reset before
    // anything can use it.
    m_inspectorPage = nullptr;
    m_detailFor = c.detail()->asset.id;
    m_detailClient = c.client();
    // A supplied detail builder goes first. The built-in page is made only if there is no builder
    // or it returns null.
    if (m_slots.detail)
        m_detail = m_slots.detail(*m_controller, m_detailHost);
    if (!m_detail) {
        // A new asset starts a new panel, fading in unless the desktop asks
        // for no motion.
        m_inspectorPage = new AssetControlAssetPage(_pageServices(true), m_detailHost);
        // The page is connected before it gets its first inputs, so signals it emits while taking
        // them are not missed.
        _connectPage(m_inspectorPage);
        m_inspectorPage->setInputs(_pageInputs(false));
        m_detail = m_inspectorPage;
        assetControlFadeIn(m_inspectorPage, 220);
    }
    m_detailHost->layout()->addWidget(m_detail);
}

void AssetControlWorkspace::_syncLayout()
{
    const AssetControlWorkspaceController &c = *m_controller;
    const bool wide = c.wide();
    // In the narrow layout the list and the detail do not fit side by side, so an open detail
    // replaces the list and the header area above it.
    const bool narrowDetail = !wide && c.detailOpen();
    // The split has no width before its first layout, so the workspace's own width stands in until
    // then.
    const int available = m_split->width() > 0 ? m_split->width() : width();
    if (m_hierarchyCard) {
        const bool shown = wide && c.hierarchyVisible();
        m_hierarchyCard->setVisible(shown);
        m_hierarchyHandle->setVisible(shown);
        // The stored width is limited only for display and is not written back. A stored 500 shows
        // as 432 in a workspace 1000 wide and returns to 500 once there is room.
        m_hierarchyCard->setFixedWidth(
            int(std::clamp(c.hierarchyWidth(), 220.0, _hierarchyMaxWidth())));
        static_cast<AssetControlCardFrame *>(m_hierarchyCard)->setCard(wide);
    }
    static_cast<AssetControlCardFrame *>(m_collection)->setCard(wide);
    // What the card holds stays inside its border.
    const int inset = wide ? 1 : 0;
    m_collection->layout()->setContentsMargins(inset, inset, inset, inset);
    // In the narrow detail the asset takes the whole height.
    m_top->setVisible(!narrowDetail);
    if (!wide) {
        auto *filters = static_cast<QScrollArea *>(m_filtersRow);
        const QSize content = filters->widget()->sizeHint();
        const bool scrolls = content.width() > filters->width();
        // The height is fixed to the content, so room for the horizontal scroll bar is added when
        // the filters are wider than the row. Without it the bar would cut into the filters'
        // height.
        filters->setFixedHeight(
            content.height() + (scrolls ? filters->horizontalScrollBar()->sizeHint().height() : 0));
    }
    if (QWidget *content = m_top->widget()) {
        // Wrapping content needs more height when it is narrower, so it is asked for its height at
        // the current viewport width; other content gives its size hint.
        const int wanted = content->hasHeightForWidth()
            ? content->heightForWidth(m_top->viewport()->width())
            : content->sizeHint().height();
        // The top area may take at most 44 per cent of the body and never more than 360. A body
        // 600 high allows 264 and one 900 high allows 360; content that wants less gets only what
        // it wants.
        const int most = std::min(360, int(0.44 * m_bodies->height()));
        const int height = std::min(wanted, std::max(most, 0));
        // Fixing a height triggers another layout pass, so it is skipped when nothing changes.
        if (m_top->height() != height)
            m_top->setFixedHeight(height);
    }
    const bool inspector = (wide && c.showInspector()) || narrowDetail;
    m_inspector->setVisible(inspector);
    m_splitHandle->setVisible(wide && c.showInspector());
    m_listStack->setVisible(!narrowDetail);
    if (wide && c.showInspector())
        m_listStack->setFixedWidth(int(c.listWidth(available)));
    else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be released before
        // the list can fill the space again.
        m_listStack->setMinimumWidth(0);
        m_listStack->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // The maintenance screens' spacing: 16 at the sides and bottom, 12 in
    // the narrow layout.
    const int margin = wide ? 16 : 12;
    m_body->layout()->setContentsMargins(margin, 0, margin, margin);
}

AssetControlDetailHeaderInputs
AssetControlWorkspace::_headerInputs(const AssetControlDetail &detail, bool page) const
{
    // Gathers what the detail header shows from the controller. The inspector and the full page
    // share it and differ only in the page flag.
    const AssetControlWorkspaceController &c = *m_controller;
    AssetControlDetailHeaderInputs inputs;
    inputs.detail = detail;
    inputs.page = page;
    inputs.management = c.management();
    // Records need a history API as well as a bootstrap that lists the history feature.
    inputs.records = c.historyApi() && c.bootstrap() && c.bootstrap()->features.history;
    inputs.platformClient = c.client() != nullptr;
    if (c.client())
        inputs.origin = c.client()->platform().origin();
    // Without a favourites store these three fields keep the defaults of the struct.
    if (AssetControlFavourites *favourites = c.favourites()) {
        inputs.favouritesReady = favourites->loaded();
        inputs.favourite = favourites->isFavourite(detail.asset);
        inputs.favouritePending = favourites->isPending(detail.asset.id);
    }
    // Set only when one of the two actions is possible: true when the asset can be immobilised,
    // false when it can only be mobilised. Otherwise the field is left as constructed.
    if (const std::optional<LiveMapImmobilisation> state = c.immobilisation(detail.asset.id);
        state && (state->canImmobilise() || state->canMobilise()))
        inputs.immobilise = state->canImmobilise();
    // Servicing is offered when the host has supplied a callback to open maintenance.
    inputs.servicing = bool(c.inputs().onOpenMaintenance);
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
    // The favourites view has counts of its own, so the tree's numbers match the assets listed
    // beside it.
    const std::optional<AssetControlHierarchyCounts> &counts
        = c.favouritesOnly() ? c.favouriteCounts() : c.counts();
    // The counts are compared by value, and the earlier shared object is kept when they are equal.
    // Copying on every sync would give the pane a new pointer each time and make unchanged data
    // look new.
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
    // The large records go in as shared pointers, while the filters and the mode are plain values
    // read anew on each sync.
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
    // The page view holds the client's API pointer in its services, so it is deleted when the
    // client changes and not only when the page is closed.
    if (m_pageView && (!shown || m_pageClient != client)) {
        delete m_pageView;
        m_pageView = nullptr;
    }
    if (!shown)
        return;
    // Runs on every sync while the page is shown, because the list beside it changes with the
    // search, the ticks and the window width.
    _syncPageList();
    if (!m_pageView) {
        m_pageClient = client;
        m_pageView = new AssetControlAssetPage(_pageServices(false), m_assetPageHost);
        // Only the full page can be left by going back, so this connection is made here and not in
        // _connectPage.
        connect(m_pageView, &AssetControlAssetPage::backRequested, this,
                [this] { m_controller->closeAssetPage(); });
        _connectPage(m_pageView);
        static_cast<QHBoxLayout *>(m_assetPageHost->layout())->addWidget(m_pageView, 1);
        // Called once for each new view, after it has been connected and placed but before its
        // first inputs; later syncs only send inputs.
        m_pageView->open();
    }
    m_pageView->setInputs(_pageInputs(true));
}

AssetControlAssetPageServices AssetControlWorkspace::_pageServices(bool inspector)
{
    // Gathers what a page needs for its whole life. These are handed over only at construction,
    // which is why both users rebuild their page when the client changes.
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
    // The origin comes from the client, so it keeps its default value when there is none.
    if (client)
        services.origin = client->platform().origin();
    // This flag is the opposite of the one _pageInputs takes: the inspector passes true here and
    // false there, the full page the reverse.
    services.inspector = inspector;
    return services;
}

AssetControlAssetPageInputs AssetControlWorkspace::_pageInputs(bool page) const
{
    // Unlike the services, these inputs are sent again on each sync, so they carry the state that
    // changes while the page is open.
    const AssetControlWorkspaceController &c = *m_controller;
    AssetControlAssetPageInputs inputs;
    inputs.selectedId = c.selectedId().value_or(QString());
    inputs.detail = c.detail();
    inputs.detailLoading = c.detailLoading();
    inputs.detailError = c.detailError();
    inputs.wide = c.wide();
    // The header needs a detail to describe, so without one it keeps its defaults.
    if (c.detail())
        inputs.header = _headerInputs(*c.detail(), page);
    return inputs;
}

void AssetControlWorkspace::_connectPage(AssetControlAssetPage *page)
{
    // Both kinds of page are wired through here. The handlers read the selection and detail when a
    // signal arrives and check them again, since either may have changed or gone since the page
    // was built.
    connect(page, &AssetControlAssetPage::retryRequested, this, [this] {
        if (m_controller->selectedId())
            m_controller->select(*m_controller->selectedId());
    });
    connect(page, &AssetControlAssetPage::openWebRequested, this,
            [this](const QString &path) { openWeb(path); });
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
    // Needs both a loaded detail and a host callback for history; if either is missing the request
    // is ignored.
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
