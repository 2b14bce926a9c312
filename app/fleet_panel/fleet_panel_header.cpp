/*
 * Builds the panel's header and shows the state it is handed. Data flows one way: setState()
 * stores the state and writes it into the widgets, while clicks emit requests and leave m_state as
 * it is until a new state arrives. Menus are filled from m_state when they open. The rows fold by
 * width: arrangeLines() measures the labels and moves the trailing controls and the view buttons
 * onto a second line when they do not fit, so it must run after anything that changes visibility,
 * font or button size.
 */
#include "app/fleet_panel/fleet_panel_header.h"

#include "app/fleet_panel/fleet_quick_status_chips.h"
#include "app/fleet_panel/fleet_search_field.h"
#include "app/fleet_panel/fleet_selection_bar.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QPushButton *textButton(const QString &text, const QString &key, bool checkable)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    button->setCheckable(checkable);
    button->setFlat(true);
    // The map keeps its keyboard shortcuts: buttons never hold the focus.
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The button does not own a menu given to it, so the menu is parented to owner, which deletes it.
// The menu starts empty; its fill method runs when it is about to show.
QToolButton *menuButton(const QString &key, const QString &tooltip, QWidget *owner)
{
    auto *button = new QToolButton;
    button->setObjectName(key);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(owner));
    button->menu()->setObjectName(key + u"-menu"_s);
    return button;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// m_bar is built on m_actionBar and the menus are parented to this, so m_actionBar has to be
// declared before m_bar in the class. m_trailing and m_viewGroup get their contents here, but
// their grid cells are chosen in arrangeLines() and arrangeBar().
FleetPanelHeader::FleetPanelHeader(QWidget *parent)
    : QWidget(parent)
    , m_scope(new QLabel)
    , m_count(new QLabel)
    , m_assetsTab(textButton(u"Assets"_s, u"map-fleet-assets-tab"_s, true))
    , m_statusTab(textButton(u"Status"_s, u"map-fleet-stats-tab"_s, true))
    , m_search(new FleetSearchField(true))
    , m_actionBar(new QWidget)
    , m_tree(textButton(u"Tree"_s, u"map-fleet-tree-view"_s, true))
    , m_select(textButton(u"Select"_s, u"map-select-assets"_s, false))
    , m_favourites(textButton(u"Favourites"_s, u"map-favourites-filter"_s, true))
    , m_favouritesChip(new QWidget)
    , m_favouritesChipText(new QLabel)
    , m_list(new CVIconButton(u"view_list"_s, u"Show asset list"_s, QSize(36, 36), 20))
    , m_table(new CVIconButton(u"table_rows"_s, u"Show fleet table"_s, QSize(36, 36), 20))
    , m_selectionBar(new FleetSelectionBar)
    , m_notice(new QWidget)
    , m_noticeText(new QLabel)
    , m_retry(textButton(u"Retry"_s, u"map-fleet-metadata-retry"_s, false))
    , m_allAssets(textButton(u"All assets"_s, u"map-all-assets-filter"_s, true))
    , m_grouping(menuButton(u"map-asset-grouping"_s, QString(), this))
    , m_sort(menuButton(u"map-asset-sort"_s, u"Sort assets by"_s, this))
    , m_columns(menuButton(u"map-fleet-columns"_s, u"Fleet table columns"_s, this))
    , m_locate(new CVIconButton(u"refresh"_s, QString(), QSize(36, 36), 20))
    , m_trailing(new QWidget)
    , m_quickChips(new FleetQuickStatusChips)
    , m_filterChips(new FleetFilterChips)
    , m_navigation(new QGridLayout)
    , m_viewGroup(new QWidget)
    , m_bar(new QGridLayout(m_actionBar))
{
    setObjectName(u"map-fleet-header"_s);
    // The viewport gives the header its width; long names wrap or elide.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Scope and client names come from the platform: plain text only.
    for (QLabel *label : {m_scope, m_count, m_noticeText}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    m_scope->setObjectName(u"map-fleet-scope"_s);
    m_count->setObjectName(u"map-fleet-count"_s);
    QFont scopeFont = m_scope->font();
    scopeFont.setWeight(QFont::DemiBold);
    // Relative to the system's font size: 10 pt becomes 11.5 pt.
    scopeFont.setPointSizeF(scopeFont.pointSizeF() * 1.15);
    m_scope->setFont(scopeFont);
    m_list->setObjectName(u"map-fleet-list-view"_s);
    m_table->setObjectName(u"map-fleet-table-view"_s);
    m_notice->setObjectName(u"map-fleet-metadata-error"_s);
    for (QPushButton *button : {m_allAssets, m_favourites, m_tree, m_select})
        button->setMinimumHeight(m_buttonSize);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 6);
    layout->setSpacing(6);

    auto *title = new QHBoxLayout;
    title->addWidget(m_scope, 1);
    title->addWidget(m_count, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(title);

    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(8);
    tabRow->addWidget(m_assetsTab);
    tabRow->addWidget(m_statusTab);
    tabRow->addStretch();
    m_navigation->setContentsMargins(0, 0, 0, 0);
    m_navigation->setHorizontalSpacing(12);
    m_navigation->setVerticalSpacing(4);
    m_navigation->addLayout(tabRow, 0, 0);
    // The list's grouping and sort, and the location refresh of distance
    // grouping, at the right of the tabs.
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(2);
    m_grouping->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_sort->setText(u"Sort"_s);
    m_locate->setObjectName(u"map-distance-refresh"_s);
    trailing->addWidget(m_grouping);
    trailing->addWidget(m_sort);
    trailing->addWidget(m_locate);
    layout->addLayout(m_navigation);

    layout->addWidget(m_search);
    layout->addWidget(divider());

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    buttons->addWidget(m_allAssets);
    buttons->addWidget(m_favourites);
    buttons->addWidget(m_tree);
    buttons->addWidget(m_select);
    buttons->addStretch();
    auto *views = new QHBoxLayout(m_viewGroup);
    views->setContentsMargins(0, 0, 0, 0);
    views->setSpacing(3);
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::VLine);
    rule->setFixedHeight(20);
    views->addWidget(rule);
    views->addWidget(m_list);
    views->addWidget(m_table);
    m_columns->setText(u"Columns"_s);
    views->addWidget(m_columns);
    m_bar->setContentsMargins(0, 0, 0, 0);
    m_bar->setSpacing(4);
    m_bar->addLayout(buttons, 0, 0);
    layout->addWidget(m_actionBar);
    layout->addWidget(m_quickChips);

    // While favourites show, a chip says so and leads back out of them.
    m_favouritesChip->setObjectName(u"map-active-favourites"_s);
    // Lets the style sheet from applyTheme() paint the rounded ground on this plain widget.
    m_favouritesChip->setAttribute(Qt::WA_StyledBackground);
    auto *chip = new QHBoxLayout(m_favouritesChip);
    chip->setContentsMargins(8, 2, 2, 2);
    chip->setSpacing(4);
    auto *star = new CVIconButton(u"star"_s, QString(), QSize(20, 20), 16);
    star->setObjectName(u"map-active-favourites-star"_s);
    // A picture, not a button: disabled so that it takes no clicks.
    star->setEnabled(false);
    auto *showAll = new CVIconButton(u"close"_s, u"Show all assets"_s, QSize(28, 28), 16);
    showAll->setObjectName(u"map-active-favourites-clear"_s);
    chip->addWidget(star);
    chip->addWidget(m_favouritesChipText);
    chip->addWidget(showAll);
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(m_favouritesChip);
    chipRow->addStretch();
    layout->addLayout(chipRow);
    layout->addWidget(m_selectionBar);

    auto *notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addWidget(m_noticeText, 1);
    notice->addWidget(m_retry, 0, Qt::AlignTop);
    layout->addWidget(m_notice);
    layout->addWidget(m_filterChips);

    connect(m_assetsTab, &QPushButton::clicked, this,
            [this] { Q_EMIT statisticsModeRequested(false); });
    connect(m_statusTab, &QPushButton::clicked, this,
            [this] { Q_EMIT statisticsModeRequested(true); });
    // The request is the opposite of the state at the time of the click, not of the button's own
    // check mark, which Qt has already flipped by then.
    connect(m_tree, &QPushButton::clicked, this,
            [this] { Q_EMIT treeViewRequested(!m_state.treeView); });
    connect(m_select, &QPushButton::clicked, this,
            [this] { Q_EMIT selectionModeRequested(!m_state.selection.selectionMode()); });
    connect(m_list, &CVIconButton::clicked, this, [this] { Q_EMIT tableViewRequested(false); });
    connect(m_table, &CVIconButton::clicked, this, [this] { Q_EMIT tableViewRequested(true); });
    connect(m_retry, &QPushButton::clicked, this, &FleetPanelHeader::metadataRetryRequested);
    connect(m_favourites, &QPushButton::clicked, this,
            [this] { Q_EMIT favouritesOnlyRequested(!m_state.favouritesOnly); });
    connect(showAll, &CVIconButton::clicked, this,
            [this] { Q_EMIT favouritesOnlyRequested(false); });
    connect(m_allAssets, &QPushButton::clicked, this, [this] {
        // The click has flipped the button's check mark by itself. It is put back to the stored
        // state, because asking for all assets may change nothing, and setState() would skip an
        // equal state without correcting it.
        m_allAssets->setChecked(m_state.allAssetsSelected);
        Q_EMIT allAssetsRequested();
    });
    connect(m_locate, &CVIconButton::clicked, this, &FleetPanelHeader::locationRefreshRequested);
    // Filling on opening keeps the check marks in step with m_state without rebuilding the menus
    // at each setState().
    connect(m_sort->menu(), &QMenu::aboutToShow, this, &FleetPanelHeader::fillSortMenu);
    connect(m_grouping->menu(), &QMenu::aboutToShow, this, &FleetPanelHeader::fillGroupingMenu);
    connect(m_columns->menu(), &QMenu::aboutToShow, this, &FleetPanelHeader::fillColumnsMenu);
    new CVThemeDependency(this, [this] { applyTheme(); });
    // Puts all rows into their starting visibility. It needs every widget, layout and connection
    // above, so it stays last.
    setState({});
}

// The noun follows the total, not the number shown: 1 of 1 gives "1 asset", 3 of 10 gives "3 of 10
// assets", 0 of 1 gives "0 of 1 asset", and an empty fleet gives "0 assets".
QString FleetPanelHeader::countText(int shown, int total)
{
    const QString noun = total == 1 ? u"asset"_s : u"assets"_s;
    if (shown == total)
        return QString::number(total) + u' ' + noun;
    return QString::number(shown) + u" of "_s + QString::number(total) + u' ' + noun;
}

QString FleetPanelHeader::scopeText() const
{
    return m_scope->text();
}

QString FleetPanelHeader::countText() const
{
    return m_count->text();
}

void FleetPanelHeader::setTitleRowShown(bool shown)
{
    m_scope->setVisible(shown);
    m_count->setVisible(shown);
}

void FleetPanelHeader::setState(const FleetPanelHeaderState &state)
{
    // The panel sets its header at every change of the screen, mostly to
    // what it shows already: that asks for no layout.
    if (std::exchange(m_stateShown, true) && state == m_state)
        return;
    // Compared with the labels before they are overwritten below. Comparing the finished text
    // means a change of counts is reported when it can be read in the title.
    const bool titleChanges = state.scopeLabel != m_scope->text()
        || countText(state.shown, state.total) != m_count->text();
    // Stored before anything else is updated: updateMenus() and applyTheme() read m_state, not the
    // argument.
    m_state = state;
    m_scope->setText(state.scopeLabel);
    m_count->setText(countText(state.shown, state.total));
    m_assetsTab->setChecked(!state.statisticsMode);
    m_statusTab->setChecked(state.statisticsMode);

    const bool selecting = state.selection.selectionMode();
    m_actionBar->setVisible(!state.statisticsMode);
    m_select->setText(selecting ? u"Done"_s : u"Select"_s);
    m_viewGroup->setVisible(!selecting);
    // While selecting the bar holds only "Done".
    for (QWidget *other : {static_cast<QWidget *>(m_tree), static_cast<QWidget *>(m_list),
                           static_cast<QWidget *>(m_table)})
        other->setVisible(!selecting);
    m_tree->setChecked(state.treeView);
    // A user of one client keeps the favourites among that client's
    // assets; with several, the favourites of every client show.
    m_favourites->setVisible(!selecting);
    m_favourites->setChecked(state.favouritesOnly);
    // The chip is hidden in the Status view, although the favourites filter itself may still be
    // on.
    m_favouritesChip->setVisible(state.favouritesOnly && !state.statisticsMode);
    m_favouritesChipText->setText(state.favouritesAvailable ? u"Favourites · All clients"_s
                                                            : u"Favourites"_s);

    const bool wanted = FleetSelectionBar::wanted(state.selection, state.statisticsMode);
    m_selectionBar->setVisible(wanted);
    m_selectionBar->setDoneOffered(state.selectionDone);
    // Filled only when it is to be shown; a hidden bar keeps its old contents until then.
    if (wanted)
        m_selectionBar->setState(state.selection, state.visibleIds, state.circleEnabled);

    m_allAssets->setVisible(!selecting && state.allAssetsAvailable);
    m_allAssets->setChecked(state.allAssetsSelected);
    // Has to come before arrangeLines(), which checks whether the location and columns buttons
    // show in order to measure the rows.
    updateMenus();
    m_quickChips->setChips(state.quickChips, state.filters.filters.statusFilters);
    m_filterChips->setState(state.filters);

    m_notice->setVisible(state.metadataError.has_value());
    m_noticeText->setText(state.metadataError.value_or(QString()));
    m_retry->setEnabled(!state.metadataLoading);
    // Run for each new state, not just a new theme, because the colours of the list and table
    // icons follow the chosen view.
    applyTheme();
    arrangeLines();
    // Rows shown or hidden change the height the panel bounds at once.
    layout()->invalidate();
    updateGeometry();
    // Sent last, so a listener reading scopeText() and countText() gets the new words.
    if (titleChanges)
        Q_EMIT titleChanged();
}

void FleetPanelHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The host sets the palette before its scope's tokens: read them after.
    if (event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(this, &FleetPanelHeader::applyTheme, Qt::QueuedConnection);
}

void FleetPanelHeader::applyTheme()
{
    const CVTokens tokens = CV::tokens(this);
    // The list and table buttons are selected only while the tree is off.
    m_list->setColour(!m_state.treeView && !m_state.tableView ? tokens.accent : tokens.muted);
    m_table->setColour(!m_state.treeView && m_state.tableView ? tokens.accent : tokens.muted);
    m_locate->setColour(tokens.ink);
    // Style sheets cost a polish of every button: set them once per theme.
    const QString styledFor = tokens.ink.name() + tokens.accent.name() + tokens.muted.name();
    if (styledFor == m_styledFor)
        return;
    m_styledFor = styledFor;
    const QString tab = u"QPushButton { border: none; border-bottom: 2px solid transparent;"
                        " padding: 6px 10px; color: %1; font-weight: 500; }"
                        " QPushButton:checked { border-bottom: 2px solid %2; color: %3; }"_s;
    for (QPushButton *button : {m_assetsTab, m_statusTab}) {
        // %1 is the resting text, %2 the line under the chosen tab, %3 its text.
        button->setStyleSheet(
            tab.arg(tokens.muted.name(QColor::HexArgb), tokens.accent.name(), tokens.ink.name()));
    }
    const QString action = u"QPushButton { border: none; border-radius: 8px; padding: 6px 10px;"
                           " color: %1; }"
                           " QPushButton:checked { background: %2; color: %3; }"_s;
    QColor selected = tokens.accent;
    // The tint's strength lies in the alpha channel, so the colour is written with HexArgb below;
    // the plain name() drops alpha and would give a solid accent ground.
    selected.setAlphaF(0.16);
    for (QPushButton *button : {m_allAssets, m_favourites, m_tree, m_select, m_retry}) {
        button->setStyleSheet(
            action.arg(tokens.ink.name(), selected.name(QColor::HexArgb), tokens.accent.name()));
    }
    QColor chip = tokens.accent;
    chip.setAlphaF(0.12);
    m_favouritesChip->setStyleSheet(
        u"#map-active-favourites { background: %1; border-radius: 14px; }"_s.arg(
            chip.name(QColor::HexArgb)));
    QPalette muted = m_count->palette();
    muted.setColor(QPalette::WindowText, tokens.muted);
    m_count->setPalette(muted);
    QPalette warning = m_noticeText->palette();
    // A fixed colour rather than a token, so the notice looks the same in every theme.
    warning.setColor(QPalette::WindowText, QColor(0xB9, 0x77, 0x0E));
    m_noticeText->setPalette(warning);
}

void FleetPanelHeader::setColumnSource(std::function<QList<QPair<QString, QString>>()> source)
{
    m_columnSource = std::move(source);
}

void FleetPanelHeader::setStatusIndicator(
    const std::function<QIcon(const QString &colour)> &indicator)
{
    m_quickChips->setStatusIndicator(indicator);
}

// Grouping and sort belong to the list, so they hide in the table, the tree and the Status view.
// The columns button belongs to the table and also hides while assets are being selected.
void FleetPanelHeader::updateMenus()
{
    const bool list = !m_state.tableView && !m_state.treeView;
    const bool assets = !m_state.statisticsMode;
    m_trailing->setVisible(assets && list);
    const QString groupingLabel = MapFleetHeaderFilters::groupingLabel(m_state.grouping);
    m_grouping->setText(groupingLabel);
    m_grouping->setToolTip(u"Group assets by: "_s + groupingLabel);
    const bool distance = m_state.grouping == MapAssetGrouping::distance;
    // Refreshing the position is of use only when the list is grouped by distance. While a
    // position is being found the button stays visible but disabled, with an hourglass.
    m_locate->setVisible(distance);
    m_locate->setEnabled(!m_state.locating);
    m_locate->setIconName(m_state.locating ? u"hourglass_empty"_s : u"refresh"_s);
    // A tooltip handed in by the panel takes precedence over the two standard texts.
    if (!m_state.locationTooltip.isEmpty())
        m_locate->setLabel(m_state.locationTooltip);
    else
        m_locate->setLabel(m_state.locating ? u"Locating…"_s : u"Refresh my location"_s);
    const bool selecting = m_state.selection.selectionMode();
    m_columns->setVisible(!selecting && m_state.tableView && !m_state.treeView);
}

void FleetPanelHeader::fillSortMenu()
{
    QMenu *menu = m_sort->menu();
    // Clearing deletes the actions the menu owns and their connections with them, so reopening
    // does not make one choice fire twice.
    menu->clear();
    for (MapAssetSort sort : MapFleetHeaderFilters::sortOrders()) {
        QAction *action = menu->addAction(MapFleetHeaderFilters::sortLabel(sort));
        action->setCheckable(true);
        action->setChecked(sort == m_state.assetSort);
        // The check mark a click sets here is of no account: the menu is rebuilt from m_state the
        // next time it opens.
        connect(action, &QAction::triggered, this, [this, sort] { Q_EMIT assetSortChosen(sort); });
    }
}

void FleetPanelHeader::fillGroupingMenu()
{
    QMenu *menu = m_grouping->menu();
    menu->clear();
    for (MapAssetGrouping grouping : MapFleetHeaderFilters::groupings()) {
        QAction *action = menu->addAction(MapFleetHeaderFilters::groupingLabel(grouping));
        action->setCheckable(true);
        action->setChecked(grouping == m_state.grouping);
        connect(action, &QAction::triggered, this,
                [this, grouping] { Q_EMIT assetGroupingChosen(grouping); });
    }
}

void FleetPanelHeader::fillColumnsMenu()
{
    QMenu *menu = m_columns->menu();
    menu->clear();
    // Without a source the list is empty; columnItems() still gets the shown columns, and the
    // reset entry is still added.
    const QList<QPair<QString, QString>> discovered
        = m_columnSource ? m_columnSource() : QList<QPair<QString, QString>>();
    for (const MapFleetColumnItem &item :
         MapFleetHeaderFilters::columnItems(discovered, m_state.columns)) {
        QAction *action = menu->addAction(item.label);
        action->setObjectName(u"map-fleet-column-"_s + item.id);
        action->setCheckable(true);
        action->setChecked(item.shown);
        // columnItems() decides which columns may be toggled; a disabled entry cannot emit
        // columnToggled.
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this,
                [this, id = item.id] { Q_EMIT columnToggled(id); });
    }
    menu->addSeparator();
    QAction *reset = menu->addAction(u"Reset to default columns"_s);
    reset->setObjectName(u"map-fleet-columns-reset"_s);
    connect(reset, &QAction::triggered, this, &FleetPanelHeader::columnsResetRequested);
}

// The width the action bar needs on one line: each label plus c, the gaps, two square view buttons
// and, if shown, the columns button counted as one more square. Without touch, with 36 px buttons
// and labels of 65, 70, 40 and 28 px, "All assets" adds 65 + 28 + 2 = 95, and the whole comes to
// 95 + 138 + 84 + 4 + 72 + 9 = 402; the columns button raises it to 438. The words are fixed, so
// "Done" in place of "Select" does not alter the result.
int FleetPanelHeader::actionBarWidth(const QFontMetrics &metrics, bool touch, int buttonSize,
                                     bool allAssets, bool columns)
{
    const int c = touch ? 34 : 28;
    const int b = touch ? 4 : 2;
    const auto tw = [&metrics](const QString &label) { return metrics.horizontalAdvance(label); };
    const int a = allAssets ? tw(u"All assets"_s) + c + b : 0;
    const int m = columns ? buttonSize : 0;
    return a + tw(u"Favourites"_s) + tw(u"Select"_s) + tw(u"Tree"_s) + 3 * c + 2 * b
        + 2 * buttonSize + 9 + m;
}

// The width at which tabs and trailing controls share a line. With tab labels of 45 and 43 px and
// a text scale of 1 that is 45 + 43 + 88 + 100 + 12 = 288, or 332 with the location button. Only
// the 100 grows with the scale: at 1.5 the same row needs 338 without the button.
int FleetPanelHeader::navigationWidth(const QFontMetrics &metrics, qreal textScale,
                                      bool trailingIcon)
{
    return metrics.horizontalAdvance(u"Assets"_s) + metrics.horizontalAdvance(u"Status"_s) + 88
        + qRound(100 * textScale) + (trailingIcon ? 44 : 0) + 12;
}

void FleetPanelHeader::setButtonSize(int size)
{
    if (size == m_buttonSize)
        return;
    m_buttonSize = size;
    for (CVIconButton *button : {m_list, m_table, m_locate})
        button->setExtent(size, 20);
    for (QPushButton *button : {m_allAssets, m_favourites, m_tree, m_select})
        button->setMinimumHeight(size);
    // The size is part of the key arrangeLines() compares, so the new size makes it measure again.
    arrangeLines();
}

void FleetPanelHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrangeLines();
}

void FleetPanelHeader::arrangeLines()
{
    // The space inside the layout's side margins: with 12 px on each side, a header 360 px wide
    // leaves 336.
    const int available = contentsRect().width() - layout()->contentsMargins().left()
        - layout()->contentsMargins().right();
    // Holds what the measuring below depends on. Anything new that affects a row's width must join
    // it, or the rows would keep an outdated arrangement. isVisibleTo() asks whether a button
    // would show if the header did, so the answer also holds while the header itself is hidden.
    const LinesKey key {available,
                        font(),
                        logicalDpiY(),
                        m_locate->isVisibleTo(this),
                        m_allAssets->isVisibleTo(this),
                        m_columns->isVisibleTo(this),
                        m_buttonSize};
    // Stores the new key and compares the old one in a single step. Resizes that change just the
    // height stop here.
    if (std::exchange(m_linesArrangedFor, key) == key)
        return;
    QFont label = font();
    label.setPixelSize(14);
    label.setWeight(QFont::Medium);
    const QFontMetrics metrics(label);
    // The text scale is what the system font makes of a 14 px label.
    const qreal scale = qMax(1.0, fontMetrics().height() / qreal(QFontMetrics(label).height()));

    const bool navigationOneLine
        = available >= navigationWidth(metrics, scale, m_locate->isVisibleTo(this));
    // Tabs that stay as they are end the work on this row only; the action bar has its own
    // threshold and still has to be checked.
    if (std::exchange(m_navigationOneLine, navigationOneLine) == navigationOneLine)
        return arrangeBar(available, metrics);
    // Moved only when the answer changes. On one line the controls sit in the column beside the
    // tabs; otherwise they take the second row across both columns, still at the right.
    m_navigation->removeWidget(m_trailing);
    if (navigationOneLine)
        m_navigation->addWidget(m_trailing, 0, 1, Qt::AlignRight);
    else
        m_navigation->addWidget(m_trailing, 1, 0, 1, 2, Qt::AlignRight);
    arrangeBar(available, metrics);
}

// Folds the action bar like the tab row, but by its own width: with 336 px available and 402
// needed, the view buttons go to a second row. There they start at the left, under the text
// buttons, while on one line they stand at the right.
void FleetPanelHeader::arrangeBar(int available, const QFontMetrics &metrics)
{
    const bool barOneLine
        = available >= actionBarWidth(metrics, false, m_buttonSize, m_allAssets->isVisibleTo(this),
                                      m_columns->isVisibleTo(this));
    // An unchanged answer leaves the grid alone, so dragging the panel's edge moves the buttons
    // only when the width crosses the threshold.
    if (std::exchange(m_barOneLine, barOneLine) == barOneLine)
        return;
    m_bar->removeWidget(m_viewGroup);
    if (barOneLine)
        m_bar->addWidget(m_viewGroup, 0, 1, Qt::AlignRight);
    else
        m_bar->addWidget(m_viewGroup, 1, 0, Qt::AlignLeft);
}
