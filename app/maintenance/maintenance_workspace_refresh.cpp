// What the workspace shows for the controller's state: the app bar, the
// body's start and failure, navigation, header, toolbar, list filters, the
// record list or a section's table, the details, and the split by width.
#include "app/maintenance/maintenance_workspace.h"

#include "app/maintenance/data/maintenance_menu.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/maintenance_details_pane.h"
#include "app/maintenance/maintenance_filter_chips.h"
#include "app/maintenance/maintenance_layout.h"
#include "app/maintenance/maintenance_navigation.h"
#include "app/maintenance/maintenance_record_list.h"
#include "app/maintenance/maintenance_service_screens.h"
#include "app/maintenance/maintenance_status_tiles.h"
#include "app/maintenance/service/maintenance_service_table.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/workspace/native_tab_scopes.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>

#include <algorithm>

// Brings the widgets in line with the controller's state. App bar, body and navigation are set in
// each state; the parts that read the bootstrap run just when it is ready.
void MaintenanceWorkspace::refresh()
{
    // Setting widgets below can lead back here. Such a nested call is dropped, not queued, and the
    // guard lifts the flag however the function is left.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    const MaintenanceLayout layout = maintenanceLayout(width());
    const bool detailsPage = showsDetailsPage();
    const bool starting = m_controller->loadingBootstrap();
    const std::optional<QString> &failure = m_controller->bootstrapError();
    const MaintenanceSectionText &section = maintenanceSectionText(m_controller->section());

    // The app bar: the details page, or the start and its failure.
    const bool appBar = detailsPage || starting || failure;
    m_appBar->setVisible(appBar);
    m_detailsBack->setVisible(detailsPage);
    m_detailsBack->setLabel(QStringLiteral("Back to ") + section.title.toLower());
    // The close button and the details back button exclude each other: on the details page, back
    // leads to the section and not out of the workspace.
    m_appBarClose->setVisible(!detailsPage && m_controller->inputs().onBack);
    m_appBarClose->setOnPressed(m_controller->inputs().onBack);
    m_appBarTitle->setText(detailsPage ? section.shortLabel : QStringLiteral("Maintenance"));
    const QList<QPair<QString, QString>> tools = m_controller->tools();
    m_appBarTools->setVisible(detailsPage && !tools.isEmpty());

    if (starting) {
        m_shownStateTitle.clear();
        m_body->setCurrentWidget(m_loading);
    } else if (failure) {
        m_shownStateTitle = QStringLiteral("Maintenance unavailable");
        const MaintenanceEmpty *shownFailure = m_failureHolder->findChild<MaintenanceEmpty *>();
        // The failure view is rebuilt just when its message changes, so repeated refreshes keep
        // the same widget and its focus.
        if (!shownFailure || shownFailure->message() != *failure) {
            QLayout *holder = m_failureHolder->layout();
            // takeAt hands over the layout item but does not delete its widget, so both are
            // deleted here.
            while (QLayoutItem *item = holder->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            m_shownStateTitle = QStringLiteral("Maintenance unavailable");
            auto *empty = new MaintenanceEmpty(m_shownStateTitle, *failure, QStringLiteral("inbox"),
                                               [this] { m_controller->retry(); });
            empty->setObjectName(QStringLiteral("maintenance-unavailable"));
            holder->addWidget(empty);
        }
        m_body->setCurrentWidget(m_failureHolder);
    } else {
        m_body->setCurrentWidget(m_ready);
    }
    // The refresh steps below dereference the bootstrap, so its presence is part of being ready,
    // next to no start running and no failure.
    const bool ready = !starting && !failure && m_controller->bootstrap();
    m_sideNavigation->setVisible(ready
                                 && layout.navigation != MaintenanceNavigationForm::bottomBar);
    // The bottom bar is a widget of its own, so the side navigation is not given that form and
    // keeps its last one while hidden.
    if (layout.navigation != MaintenanceNavigationForm::bottomBar)
        m_sideNavigation->setForm(layout.navigation);
    m_sideNavigation->setSection(m_controller->section());
    m_bottomNavigation->setVisible(ready
                                   && layout.navigation == MaintenanceNavigationForm::bottomBar);
    m_bottomNavigation->setSection(m_controller->section());
    m_header->setVisible(ready && !detailsPage);
    m_toolbar->setVisible(ready && !detailsPage);
    if (ready) {
        refreshHeader(layout.desktop);
        refreshToolbar();
        refreshCollection();
        refreshDetails();
        // Comes after the contents are set, since it decides which of the collection and details
        // panes are visible.
        relayout();
    }
    // Runs in each state, ready or not, so that the tab's back step follows what is now on screen.
    registerBackAction();
    update();
}

// Needs a loaded bootstrap, which refresh checks before calling.
void MaintenanceWorkspace::refreshHeader(bool desktop)
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const MaintenanceBootstrap &bootstrap = *state.bootstrap();
    const MaintenanceSection current = state.section();
    const MaintenanceSectionText &text = maintenanceSectionText(current);
    // Before the first layout the header has no width yet; the workspace's own width stands in.
    const int width = m_header->width() > 0 ? m_header->width() : this->width();
    const MaintenanceHeaderLayout header = maintenanceHeaderLayout(width, CV::layoutScale(font()));
    const bool rulesOrService
        = current == MaintenanceSection::rules || current == MaintenanceSection::service;

    m_headerBack->setVisible(bool(state.inputs().onBack));
    m_headerBack->setOnPressed(state.inputs().onBack);
    m_title->setText(text.title);
    // Both the client's rights and a supplied editor are needed: without the editor the button
    // would have nothing to open.
    const bool creates = bootstrap.canCreateIn(current)
        && (current == MaintenanceSection::rules ? bool(state.inputs().screens.ruleEditor)
                                                 : bool(state.inputs().screens.recordEditor));
    m_create->setVisible(creates);
    m_create->setText(desktop ? text.createLabel : QStringLiteral("New"));
    m_create->setEnabled(!state.loadingList());
    m_rulesButton->setVisible(current == MaintenanceSection::service);

    // Shown when the selected id matches none of the clients.
    QString name = QStringLiteral("Client");
    for (const MaintenanceChoice &client : bootstrap.clients) {
        if (client.id == bootstrap.selectedClientId)
            name = client.label;
    }
    // The same limit as in chooseClient: with fewer than two clients there is nothing to pick, so
    // the button is a plain, disabled label.
    const bool changeable = bootstrap.clients.size() >= 2;
    m_client->setText(name + (changeable ? QStringLiteral("  ▾") : QString()));
    m_client->setEnabled(changeable);
    m_client->setToolTip(changeable ? QStringLiteral("Change client: ") + name : name);
    const QList<QPair<QString, QString>> tools = state.tools();
    m_tools->setVisible(!tools.isEmpty());
    // The header and the app bar each carry a tools button, and both menus are filled from the
    // same list. The menu is made once per button and its entries on each refresh.
    for (QPushButton *button : {m_tools, m_appBarTools}) {
        QMenu *menu = button->menu();
        if (!menu) {
            menu = new QMenu(button);
            button->setMenu(menu);
        }
        // Clearing deletes the actions the menu owns, and their connections with them, so entries
        // do not pile up or fire twice.
        menu->clear();
        for (const auto &[resource, label] : tools) {
            QAction *action = menu->addAction(CV::literalLabel(label));
            connect(action, &QAction::triggered, this,
                    [this, section = resource] { m_controller->openResource(section); });
        }
    }
    // Wide: the client and tools beside the title; otherwise a row below.
    if (m_titleRow->indexOf(m_client) < 0 && header.wide) {
        m_clientRow->removeWidget(m_client);
        m_clientRow->removeWidget(m_tools);
        m_titleRow->addWidget(m_client);
        m_titleRow->addWidget(m_tools);
    } else if (m_clientRow->indexOf(m_client) < 0 && !header.wide) {
        m_titleRow->removeWidget(m_client);
        m_titleRow->removeWidget(m_tools);
        m_clientRow->addWidget(m_client);
        m_clientRow->addWidget(m_tools);
        m_clientRow->addStretch(1);
    }

    const bool freshness = rulesOrService && state.page();
    m_tagline->setText(text.tagline);
    // The tagline gives way when the header is narrow and the text is large; one of the two alone
    // keeps it.
    m_tagline->setVisible(!(header.narrow && header.largeText));
    m_freshness->setVisible(freshness);
    m_freshnessRefresh->setVisible(freshness);
    if (freshness) {
        QString fresh = QStringLiteral("Updating…");
        // Three cases: a running load reads as updating, a finished one gives the seconds since
        // loadedAt to maintenanceFreshness, and without a load time the text says so.
        if (!state.loadingList())
            fresh = state.loadedAt() ? maintenanceFreshness(
                        state.loadedAt()->secsTo(MaintenanceWorkspaceController::clock()))
                                     : QStringLiteral("Not updated yet");
        m_freshness->setText(fresh);
        m_freshnessRefresh->setLabel(current == MaintenanceSection::rules
                                         ? QStringLiteral("Refresh rules")
                                         : QStringLiteral("Refresh notifications"));
        m_freshnessRefresh->setEnabled(!state.loadingList());
    }

    const std::optional<MaintenancePage> &page = state.page();
    // Rules and service show status tiles; the other sections show chips, which a narrow header
    // drops. Neither appears before a page is loaded.
    m_tiles->setVisible(rulesOrService && page);
    m_chips->setVisible(!rulesOrService && page && !header.narrow);
    const QList<QPair<QString, QString>> filters = state.filters();
    if (rulesOrService && page) {
        QList<MaintenanceStatusTiles::Tile> tiles;
        for (const auto &[key, label] : filters)
            tiles.append({key, label, page->count(key), key == state.filter()});
        // The empty key stands for no filter, so this tile is the selected one while the filter is
        // empty. It comes last here, but first among the chips.
        tiles.append(
            {QString(), QStringLiteral("All"), page->count(u"all"), state.filter().isEmpty()});
        m_tiles->setTiles(tiles, current == MaintenanceSection::rules,
                          QStringLiteral("maintenance-status-tiles-")
                              + maintenanceSectionName(current));
    } else if (page) {
        QList<MaintenanceFilterChips::Chip> chips;
        const auto chip = [&](const QString &key, const QString &label) {
            // A page may have no count for a filter; the chip then shows its label alone. With a
            // count of 4, a label "Open" becomes "Open  4".
            const std::optional<qint64> count
                = key.isEmpty() ? page->count(u"all") : page->count(key);
            chips.append({key,
                          count ? label + QStringLiteral("  ") + QString::number(*count) : label,
                          key == state.filter()});
        };
        chip(QString(), QStringLiteral("All"));
        for (const auto &[key, label] : filters)
            chip(key, label);
        m_chips->setChips(chips);
    }
}

void MaintenanceWorkspace::refreshToolbar()
{
    const MaintenanceSection current = m_controller->section();
    const MaintenanceSectionText &text = maintenanceSectionText(current);
    m_search->setPlaceholderText(QStringLiteral("Search ") + text.shortLabel.toLower()
                                 + QStringLiteral("…"));
    // Comes down to a toolbar narrower than 500: at 499 the parts stack, at 500 they stand in a
    // row. A width of 0, before the first layout, counts as wide.
    const bool compact = m_toolbar->width() > 0 && m_toolbar->width() - 40 < 460;
    m_toolbarLayout->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_shortcuts->setVisible(!compact);
    // Sections other than rules and service get the filter box and the refresh button; those two
    // have tiles and the freshness line's refresh in the header.
    const bool records
        = current != MaintenanceSection::rules && current != MaintenanceSection::service;
    m_filterBox->setVisible(records);
    m_refresh->setVisible(records);
    refreshRuleFilters();
    m_refresh->setEnabled(!m_controller->loadingList());
    if (records) {
        // Refilling the box changes its current index several times; without the blocker each
        // change would look like a choice by the user.
        const QSignalBlocker blocker(m_filterBox);
        m_filterBox->clear();
        m_filterBox->addItem(QStringLiteral("All"), QString());
        for (const auto &[key, label] : m_controller->filters())
            m_filterBox->addItem(label, key);
        // findData gives -1 for a filter the section does not offer, and max turns that into index
        // 0, "All".
        m_filterBox->setCurrentIndex(std::max(0, m_filterBox->findData(m_controller->filter())));
        // Stacked, the box fills the row but keeps at least 120: a toolbar of 400 gives 312, one
        // of 180 would give 92 and gets 120.
        m_filterBox->setFixedWidth(compact ? std::max(120, m_toolbar->width() - 48 - 40) : 170);
    }
}

// Sets the filter button and the row of chips for the active rule filters. Both come from screens
// handed in from outside, so each appears just when its screen was supplied.
void MaintenanceWorkspace::refreshRuleFilters()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const MaintenanceScreens &screens = state.inputs().screens;
    const bool offered = state.hasListFilters() && screens.ruleFilters;
    m_ruleFilter->setVisible(offered);
    const int count = state.listFilters().count();
    m_ruleFilter->setText(count == 0 ? QStringLiteral("Filter")
                                     : QStringLiteral("Filter · ") + QString::number(count));
    m_ruleFilter->setEnabled(state.bootstrap().has_value());
    // With filters active, the accent colour on icon, text and border marks the button along with
    // the count.
    const QColor tone = count == 0 ? CV::ink(this) : maintenanceAccent(this);
    m_ruleFilter->setIcon(maintenanceIcon(QStringLiteral("filter_list"), tone));
    m_ruleFilter->setStyleSheet(
        maintenanceButtonSheet(this, false)
        + (count == 0 ? QString()
                      : QStringLiteral("QPushButton{color:%1;border-color:%1}").arg(tone.name())));
    // The bootstrap is part of the condition because the chips' screen is given it below.
    const bool chips = state.hasListFilters() && !state.listFilters().isEmpty()
        && screens.ruleFilterChips && state.bootstrap();
    // Set before the early return, since the details page can open or close while the filters stay
    // the same.
    m_filterChipsHolder->setVisible(chips && !showsDetailsPage());
    const std::optional<MaintenanceRuleFilters> wanted
        = chips ? std::optional(state.listFilters()) : std::nullopt;
    // The row is rebuilt just when the wanted filters differ from those shown; no value stands for
    // no row.
    if (wanted == m_shownChips)
        return;
    m_shownChips = wanted;
    // A chip may be what asked for the change: the old row goes later.
    if (m_filterChips) {
        // Deletion waits for the event loop, so the old row is hidden now and is not seen beside
        // the new one.
        m_filterChips->hide();
        m_filterChips->deleteLater();
    }
    m_filterChips = nullptr;
    if (!wanted)
        return;
    m_filterChips = screens.ruleFilterChips(
        m_filterChipsHolder, *wanted, *state.bootstrap(),
        [controller = QPointer(m_controller)](MaintenanceRuleFilters filters) {
            if (controller)
                controller->changeRuleFilters(filters);
        });
    // The screen may return no widget; the holder then stays empty.
    if (m_filterChips)
        m_filterChipsHolder->layout()->addWidget(m_filterChips);
}

// Picks what fills the collection area, in this order: spinner, load failure, empty state, rules
// table, then service table or record list. The first that applies wins.
void MaintenanceWorkspace::refreshCollection()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    const std::optional<MaintenancePage> &page = state.page();
    const MaintenanceSection current = state.section();
    const MaintenanceSectionText &text = maintenanceSectionText(current);
    // Replaces whatever state was shown before with a new one and remembers its title. An empty
    // retry stands for a state that offers no action.
    const auto showState = [this](const QString &title, const QString &message, const QString &icon,
                                  std::function<void()> retry) {
        QLayout *holder = m_collectionStateHolder->layout();
        while (QLayoutItem *item = holder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        holder->addWidget(new MaintenanceEmpty(title, message, icon, std::move(retry)));
        m_collection->setCurrentWidget(m_collectionStateHolder);
        m_shownStateTitle = title;
    };
    m_shownStateTitle.clear();
    // The spinner is for a first load. With a page at hand, its records stay in view during a
    // reload, and the list is told of the loading.
    if (state.loadingList() && !page) {
        m_collection->setCurrentWidget(m_collectionSpinner);
        return;
    }
    // Likewise a failed reload does not push out records already loaded.
    if (state.listError() && !page) {
        showState(QStringLiteral("Records could not load"), *state.listError(),
                  QStringLiteral("inbox"), [this] { m_controller->loadList(); });
        return;
    }
    // Upcoming entries alone are enough to count as content.
    const bool empty = !page || (page->items.isEmpty() && page->upcoming.isEmpty());
    if (empty) {
        // Tells a search or filter without hits from a client without records. A search of spaces
        // alone is trimmed away and does not count.
        if (!state.search().trimmed().isEmpty() || !state.filter().isEmpty())
            showState(QStringLiteral("No matching records"),
                      QStringLiteral("Try a different search or filter."), text.icon, {});
        else
            showState(QStringLiteral("No ") + text.title.toLower() + QStringLiteral(" yet"),
                      QStringLiteral("Records for this client will appear here."), text.icon, {});
        return;
    }
    // False here means another section or too little width for the table; rules then go into the
    // record list like other records.
    if (showRulesTable())
        return;
    MaintenanceRecordList::Content content;
    content.section = current;
    content.records = page->items;
    if (current == MaintenanceSection::service)
        content.upcoming = page->upcoming;
    content.bootstrap = state.bootstrap();
    content.selectedId = state.selectedId();
    content.loading = state.loadingList();
    content.footer = state.listFooter();
    // Rules and service records are tracked as busy separately; the list takes both together.
    content.busy = state.busyRuleIds() + state.busyServiceIds();
    // The key names section, trimmed search and filter: a search "oil" with filter "due" ends it
    // in "-oil-due". It changes when one of the three does, but not on a mere reload.
    m_list->setContent(std::move(content),
                       QStringLiteral("maintenance-records-") + maintenanceSectionName(current)
                           + u'-' + state.search().trimmed() + u'-' + state.filter());
    // The call decides by section state and width whether the table takes over, and its answer
    // picks the widget to show.
    if (showMaintenanceServiceTable(*m_serviceTable, state, *m_list, m_collection->width()))
        m_collection->setCurrentWidget(m_serviceTable);
    else
        m_collection->setCurrentWidget(m_list);
}

void MaintenanceWorkspace::refreshDetails()
{
    const MaintenanceWorkspaceController &state = *m_controller;
    MaintenanceDetailsPane::State details;
    details.section = state.section();
    details.record = state.record();
    details.bootstrap = state.bootstrap();
    details.loading = state.loadingDetail();
    details.error = state.detailError();
    // Kept apart from the record: a selection can exist while its record is still loading or has
    // failed to load.
    details.selected = state.selectedId().has_value();
    // Reads the record already placed in details, so the busy mark belongs to the very record
    // shown.
    details.busy = details.record
        && (state.busyRuleIds().contains(details.record->id)
            || state.busyServiceIds().contains(details.record->id));
    m_details->setState(std::move(details));
}

// Shares the width between collection and details. Narrow layouts show one of them, rules and
// service open the details on demand, and the other sections show both side by side.
void MaintenanceWorkspace::relayout()
{
    const MaintenanceLayout layout = maintenanceLayout(width());
    const MaintenanceSection current = m_controller->section();
    const bool split
        = current == MaintenanceSection::rules || current == MaintenanceSection::service;
    const bool detailsPage = showsDetailsPage();
    // Starts from the 5 to 7 share in each run, because the resizable split at the end overwrites
    // it.
    m_contentLayout->setStretch(0, 5);
    m_contentLayout->setStretch(3, 7);
    m_collection->setMaximumWidth(QWIDGETSIZE_MAX);
    // setFixedWidth below sets both minimum and maximum; without this reset the pane would keep
    // its old fixed width in the other layouts.
    m_details->setMinimumWidth(0);
    m_details->setMaximumWidth(QWIDGETSIZE_MAX);
    if (!layout.desktop) {
        m_collection->setVisible(!detailsPage);
        m_details->setVisible(detailsPage);
        m_divider->hide();
        m_resizer->hide();
        m_details->setHeader(false, false);
        return;
    }
    if (!split) {
        m_collection->show();
        m_details->show();
        m_divider->show();
        m_resizer->hide();
        m_details->setHeader(false, false);
        return;
    }
    // The split view: the details pane only while open on a selection.
    const bool open = m_controller->detailsOpen() && m_controller->selectedId();
    m_divider->hide();
    if (!open) {
        m_collection->show();
        m_details->hide();
        m_resizer->hide();
        return;
    }
    const int contentWidth = m_content->width() > 0 ? m_content->width() : width();
    // What is left for the details after reserving 690 for the rules collection or 560 for
    // service, and the resizer. A content width of 1200 leaves rules 510 less the resizer.
    const int available = contentWidth - (current == MaintenanceSection::rules ? 690 : 560)
        - kMaintenanceResizerWidth;
    m_details->show();
    // Too narrow for both: the details take the whole content area and the collection is hidden
    // until they close.
    if (available < 360) {
        m_collection->hide();
        m_resizer->hide();
        m_details->setHeader(true, true);
        return;
    }
    // The check above guarantees available is at least 360, which clamp needs for its bounds. With
    // 400 available, the default of 440 becomes 400 and a stored 300 becomes 360.
    const int pane
        = int(std::clamp(m_controller->detailsWidth().value_or(440.0), 360.0, double(available)));
    m_collection->show();
    m_resizer->show();
    m_details->setHeader(true, false);
    m_details->setFixedWidth(pane);
    // The details keep their fixed width, and the collection takes up what remains.
    m_contentLayout->setStretch(0, 1);
    m_contentLayout->setStretch(3, 0);
}

// Bundles the callbacks through which the rules table acts on the controller, so the table needs
// no knowledge of it.
MaintenanceRulesTableActions MaintenanceWorkspace::rulesTableActions()
{
    // Callbacks that go straight to the controller hold it by this guarded pointer and do nothing
    // once it is gone.
    QPointer<MaintenanceWorkspaceController> state(m_controller);
    MaintenanceRulesTableActions actions;
    actions.open = [this](QString id) {
        // Focus goes to the workspace, so that after a click on a row the next and previous keys
        // arrive here and not in a text field.
        setFocus();
        m_controller->openRecord(id);
    };
    actions.toggleActive = [state](MaintenanceRecord rule, bool active) {
        if (state)
            state->toggleRuleActive(std::move(rule), active);
    };
    actions.completeService = [state](MaintenanceRecord rule) {
        if (state)
            state->completeService(std::move(rule));
    };
    actions.ruleMenu = [state](const MaintenanceRecord &rule) {
        // Without a controller the menu is simply empty.
        return state ? state->ruleMenu(rule) : QList<MaintenanceMenuItem>();
    };
    actions.showMenu = [this](QList<MaintenanceMenuItem> items, QPoint at) {
        showMaintenanceMenu(this, items, at, QStringLiteral("maintenance-rule-menu"));
    };
    actions.openNotifications = [state](MaintenanceRecord rule) {
        if (state)
            state->openRuleNotifications(std::move(rule));
    };
    actions.sort = [state](std::optional<QString> sort) {
        if (state)
            state->changeRuleSort(sort);
    };
    actions.check = [state](QString id, bool checked) {
        if (state)
            state->setChecked(id, checked);
    };
    actions.checkAll = [state](bool checked) {
        if (state)
            state->setAllChecked(checked);
    };
    actions.clearChecked = [state] {
        if (state)
            state->clearChecked();
    };
    actions.bulkSetActive = [state](bool active) {
        if (state)
            state->bulkSetActive(active);
    };
    actions.bulkCopy = [state] {
        if (state)
            state->bulkCopy();
    };
    actions.loadMore = [state] {
        // True asks for more of the list, unlike the refresh shortcut, which passes false.
        if (state)
            state->loadList(true);
    };
    return actions;
}

// The rules table where the rules list is at least 560 wide.
bool MaintenanceWorkspace::showRulesTable()
{
    // True means the table has been filled and made current; false leaves the choice of widget to
    // refreshCollection.
    const MaintenanceWorkspaceController &state = *m_controller;
    const int width = m_collection->width() > 0 ? m_collection->width() : m_content->width();
    // At 559 the rules stay in the record list, at 560 the table takes over. The page test also
    // covers the dereference below.
    if (!m_rulesTable || state.section() != MaintenanceSection::rules || width < 560
        || !state.page())
        return false;
    MaintenanceRulesTableContent content;
    content.rules = state.page()->items;
    content.bootstrap = state.bootstrap();
    content.selectedId = state.selectedId();
    content.activeBusyIds = state.busyRuleIds();
    content.checkedIds = state.checkedIds();
    content.sort = state.ruleSort();
    content.sortable = state.supports(u"rule_sort");
    content.canCopy = state.canCopyRules();
    content.loading = state.loadingList();
    content.footer = state.listFooter();
    // Made of search and filter alone, so sorting or ticking rules leaves the key as it was.
    content.stateKey
        = QStringLiteral("maintenance-rules-") + state.search().trimmed() + u'-' + state.filter();
    m_rulesTable->setContent(std::move(content));
    m_collection->setCurrentWidget(m_rulesTable->widget());
    return true;
}
