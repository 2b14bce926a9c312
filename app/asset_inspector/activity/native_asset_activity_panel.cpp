/*
 * Shows one asset's activity with its period, filter, address and refresh controls, in a wide and
 * a compact layout. The constructor builds both layouts once. User actions go to the panel state;
 * its changed signal leads to refresh(), which builds a new timeline from the feed and brings the
 * widgets into line. Answers to address lookups take a shorter path, straight to the timeline
 * view. Pressed rows leave as signals for the host to act on. The widgets hold no state of their
 * own that refresh() would need to keep, apart from the scroll of the kind row.
 */
#include "app/asset_inspector/activity/native_asset_activity_panel.h"

#include "app/asset_inspector/activity/asset_activity_timeline.h"
#include "app/asset_inspector/activity/asset_activity_timeline_view.h"
#include "app/asset_inspector/activity/native_asset_activity_panel_state.h"
#include "app/asset_inspector/asset_date_range_dialog.h"
#include "app/asset_inspector/inspector_symbol.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_progress_indicator.h"
#include "app/widgets/cv_theme.h"

#include <QAccessible>
#include <QActionGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text, so that markup in a notice or an error is shown as typed and not rendered.
QLabel *plainLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Anything but the two presets, a hand-picked range included, reads "Dates".
QString periodLabel(std::optional<int> presetDays)
{
    if (presetDays == 1)
        return u"Today"_s;
    if (presetDays == 7)
        return u"7 days"_s;
    return u"Dates"_s;
}

// Rounds down to whole milliseconds, also before 1970, so the result is never later than the
// instant.
QDateTime utc(HistoryInstant instant)
{
    const qint64 ms
        = std::chrono::floor<std::chrono::milliseconds>(instant).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

} // namespace

NativeAssetActivityPanel::NativeAssetActivityPanel(AssetInspectorPageContext context,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_state(new NativeAssetActivityPanelState(std::move(context), this))
{
    setObjectName(u"native-asset-activity"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    buildControls();
    buildCompactToolbar();
    m_period = plainLabel(u"asset-activity-period-line"_s, this);
    m_periodIcon = new QLabel(this);
    m_periodIcon->setObjectName(u"asset-activity-period-symbol"_s);
    m_periodIcon->setAlignment(Qt::AlignTop);
    auto *periodRow = new QHBoxLayout;
    periodRow->setSpacing(6);
    periodRow->addWidget(m_periodIcon);
    periodRow->addWidget(m_period, 1);

    m_kindRow = new QScrollArea(this);
    m_kindRow->setObjectName(u"asset-activity-type"_s);
    m_kindRow->setFrameShape(QFrame::NoFrame);
    m_kindRow->setWidgetResizable(true);
    m_kindRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kindRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *kinds = new QWidget(m_kindRow);
    m_kindPills = new QHBoxLayout(kinds);
    m_kindPills->setContentsMargins(0, 0, 0, 0);
    m_kindPills->setSpacing(6);
    // The stretch stays last: refreshKinds() inserts the pills by index in front of it, which
    // keeps them to the left.
    m_kindPills->addStretch();
    m_kindRow->setWidget(kinds);
    // The page's surface shows through: a host may paint it in a colour of
    // its own while the palette stays the application's.
    m_kindRow->viewport()->setAutoFillBackground(false);
    kinds->setAutoFillBackground(false);

    m_spinner = new CVProgressIndicator(28, 3, accentColour(), this);
    m_spinner->setObjectName(u"asset-activity-loading"_s);
    m_spinner->setAccessibleName(u"Loading asset activity"_s);

    // Builds a message with a button below it and sets the caller's label pointer through the
    // reference. The returned box is what refreshStatus() shows and hides, so message and button
    // come and go together.
    auto retryRow = [this](QLabel *&label, const QString &name, const QString &button,
                           std::function<void()> action) {
        auto *box = new QWidget(this);
        auto *row = new QVBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        label = plainLabel(name, box);
        auto *retry = new QPushButton(button, box);
        connect(retry, &QPushButton::clicked, this, std::move(action));
        row->addWidget(label);
        row->addWidget(retry, 0, Qt::AlignLeft);
        return box;
    };
    m_errorBox = retryRow(m_error, u"asset-activity-error"_s, u"Retry activity"_s,
                          [this] { m_state->load(); });
    m_locationErrorBox = retryRow(m_locationError, u"asset-activity-address-error"_s,
                                  u"Retry addresses"_s, [this] { m_state->retryAddresses(); });

    m_pending = new QProgressBar(this);
    m_pending->setObjectName(u"asset-activity-trips-pending"_s);
    // An empty range makes Qt draw a busy bar without a percentage.
    m_pending->setRange(0, 0);
    m_pending->setTextVisible(false);
    m_pending->setFixedHeight(3);
    m_pending->setAccessibleName(u"Preparing trip summaries"_s);

    m_noticeBox = new QWidget(this);
    m_notices = new QVBoxLayout(m_noticeBox);
    m_notices->setContentsMargins(0, 0, 0, 0);
    m_noticeRetry = new QPushButton(u"Retry activity"_s, this);
    m_noticeRetry->setObjectName(u"asset-activity-notice-retry"_s);
    connect(m_noticeRetry, &QPushButton::clicked, this, [this] { m_state->load(); });

    m_empty = new QWidget(this);
    auto *empty = new QVBoxLayout(m_empty);
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyText = plainLabel(u"asset-activity-empty"_s, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon);
    empty->addWidget(m_emptyText);

    m_view = new AssetActivityTimelineView(this);
    m_view->setObjectName(u"asset-activity-timeline"_s);
    m_attribution = plainLabel(u"asset-activity-attribution"_s, this);
    m_attribution->setText(u"Address and places © Mapbox"_s);

    layout->addWidget(m_controls);
    layout->addWidget(m_compactBar);
    layout->addLayout(periodRow);
    layout->addWidget(m_kindRow);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    layout->addWidget(m_errorBox);
    layout->addWidget(m_locationErrorBox);
    layout->addWidget(m_pending);
    layout->addWidget(m_noticeBox);
    layout->addWidget(m_noticeRetry, 0, Qt::AlignLeft);
    layout->addWidget(m_empty);
    layout->addWidget(m_view);
    layout->addWidget(m_attribution);
    // Takes up spare height, so a short list stays at the top.
    layout->addStretch();

    connect(m_state, &NativeAssetActivityPanelState::changed, this,
            &NativeAssetActivityPanel::refresh);
    // Skips refresh(): the timeline stays as it is, and the view fetches the new answers through
    // the lookup function that setContent() gave it.
    connect(m_state, &NativeAssetActivityPanelState::locationsChanged, m_view,
            &AssetActivityTimelineView::refreshAddresses);
    connect(m_view, &AssetActivityTimelineView::rowPressed, this,
            &NativeAssetActivityPanel::openRow);
    // Pills and menus carry theme colours in their style sheets.
    new CVThemeDependency(this, [this] { refresh(); });
    // The first refresh creates m_timeline, which openRow() and the refresh helpers use without a
    // null test. attach() comes last, so any change signalled from it meets finished widgets and
    // connected slots.
    refresh();
    m_state->attach();
}

NativeAssetActivityPanel::~NativeAssetActivityPanel() = default;

void NativeAssetActivityPanel::setContext(AssetInspectorPageContext context)
{
    m_state->setContext(std::move(context));
}

// Only the origin is set. The timeout keeps its default, and the repository fills in the empty
// clock functions itself.
void NativeAssetActivityPanel::setMapServiceOrigin(const QUrl &origin)
{
    NativeAssetActivityLocationRepository::Options options;
    options.mapServiceOrigin = origin;
    m_state->setLocationOptions(std::move(options));
}

// Both layouts already exist, so switching only changes what is visible and which one refresh()
// keeps up to date.
void NativeAssetActivityPanel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    refresh();
}

void NativeAssetActivityPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // refresh() sets style sheets on child widgets only. Setting one on the panel itself would
    // send a StyleChange back here and recurse.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

// Every theme other than the light one counts as dark.
bool NativeAssetActivityPanel::dark() const
{
    return CV::of(this) != CVTheme::light;
}

QColor NativeAssetActivityPanel::accentColour() const
{
    return AssetActivityTimeline::accent(palette().color(QPalette::Highlight), dark());
}

// The button has no parent yet; the caller's layout or setParent() must adopt it. The icon's name
// is kept as a property, because stylePill() draws the icon in the current text colour.
QPushButton *NativeAssetActivityPanel::pill(const QString &text, const QString &name,
                                            const QString &icon)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty())
        button->setProperty("symbol", icon);
    return button;
}

void NativeAssetActivityPanel::stylePill(QPushButton *button, bool selected) const
{
    const QColor accent = accentColour();
    const QString key = u"%1|%2"_s.arg(selected).arg(accent.name());
    // A click toggles a checkable button by itself; this puts the mark back to what the state
    // says.
    button->setChecked(selected);
    // The key joins selection and accent, for example "1|#3366cc". While it is unchanged, the
    // style sheet and icon are left alone, which spares a restyling on every refresh.
    if (button->property("styled").toString() == key)
        return;
    button->setProperty("styled", key);
    const QColor foreground = selected ? accent : CV::ink(this);
    QColor fill = accent;
    fill.setAlphaF(selected ? 0.15f : 0.0f);
    button->setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 14px;"
                          " padding: 3px 7px; color: %2; background: %3; }"_s.arg(
                              selected ? accent.name() : CV::border(this).name(), foreground.name(),
                              fill.name(QColor::HexArgb)));
    const QString icon = button->property("symbol").toString();
    if (!icon.isEmpty())
        button->setIcon(inspectorSymbol(icon, foreground));
}

void NativeAssetActivityPanel::buildControls()
{
    m_controls = new QWidget(this);
    m_controls->setObjectName(u"asset-activity-controls"_s);
    // Two lines, so that the controls fit the inspector's narrowest page.
    auto *lines = new QVBoxLayout(m_controls);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    auto *window = new QHBoxLayout;
    window->setSpacing(4);
    auto *view = new QHBoxLayout;
    view->setSpacing(4);
    lines->addLayout(window);
    lines->addLayout(view);
    m_today = pill(u"Today"_s, u"asset-activity-today"_s);
    m_week = pill(u"7 days"_s, u"asset-activity-week"_s);
    m_dates = pill(u"Dates"_s, u"asset-activity-date-range"_s, u"date_range"_s);
    m_addresses = pill(u"Show addresses"_s, u"asset-activity-show-addresses"_s, u"place"_s);
    m_refresh = new CVIconButton(u"refresh"_s, u"Refresh asset activity"_s, QSize(32, 32), 20,
                                 m_controls);
    m_refresh->setObjectName(u"asset-activity-refresh"_s);
    connect(m_today, &QPushButton::clicked, this, [this] { m_state->preset(1); });
    connect(m_week, &QPushButton::clicked, this, [this] { m_state->preset(7); });
    connect(m_dates, &QPushButton::clicked, this, &NativeAssetActivityPanel::chooseDates);
    connect(m_addresses, &QPushButton::clicked, this, [this] { m_state->toggleAddresses(); });
    connect(m_refresh, &CVIconButton::clicked, this, [this] { m_state->load(false, true); });
    window->addWidget(m_today);
    window->addWidget(m_week);
    window->addWidget(m_dates);
    window->addStretch();
    view->addWidget(m_addresses);
    view->addWidget(m_refresh);
    view->addStretch();
}

// Some object names match those of the wide controls, and both bars exist at the same time. A
// search by name has to start from m_controls or m_compactBar to find the right one.
void NativeAssetActivityPanel::buildCompactToolbar()
{
    m_compactBar = new QWidget(this);
    m_compactBar->setObjectName(u"asset-activity-compact-toolbar"_s);
    auto *row = new QHBoxLayout(m_compactBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    m_periodMenu = new QToolButton(m_compactBar);
    m_periodMenu->setObjectName(u"asset-activity-period"_s);
    m_periodMenu->setPopupMode(QToolButton::InstantPopup);
    m_periodMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_periodMenu->setMinimumHeight(48);
    m_periodMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_periodMenu->setAccessibleName(u"Activity period"_s);
    auto *periods = new QMenu(m_periodMenu);
    periods->setStyleSheet(u"QMenu::item { min-height: 48px; padding: 0 24px; }"_s);
    auto *periodGroup = new QActionGroup(periods);
    // The number is the preset's length in days; 0 stands for no preset and opens the date dialog.
    // refreshCompactToolbar() compares the same numbers to place the tick.
    for (const auto &[label, value] :
         {std::pair {u"Today"_s, 1}, std::pair {u"7 days"_s, 7}, std::pair {u"Dates"_s, 0}}) {
        QAction *action = periods->addAction(label);
        action->setCheckable(true);
        action->setData(value);
        periodGroup->addAction(action);
        if (value == 0)
            action->setObjectName(u"asset-activity-date-range"_s);
        connect(action, &QAction::triggered, this, [this, days = value] {
            if (days == 0)
                chooseDates();
            else
                m_state->preset(days);
        });
    }
    m_periodMenu->setMenu(periods);

    m_compactAddresses
        = new CVIconButton(u"location_on"_s, u"Show addresses"_s, QSize(48, 48), 22, m_compactBar);
    m_compactAddresses->setObjectName(u"asset-activity-show-addresses"_s);
    connect(m_compactAddresses, &CVIconButton::clicked, this,
            [this] { m_state->toggleAddresses(); });

    m_filterMenu = new QToolButton(m_compactBar);
    m_filterMenu->setObjectName(u"asset-activity-filter"_s);
    m_filterMenu->setPopupMode(QToolButton::InstantPopup);
    m_filterMenu->setFixedSize(48, 48);
    m_filterMenu->setAutoRaise(true);
    m_filterMenu->setIconSize(QSize(20, 20));
    auto *filters = new QMenu(m_filterMenu);
    filters->setStyleSheet(u"QMenu::item { min-height: 48px; padding: 0 24px; }"_s);
    // Left empty here; refreshCompactToolbar() fills it, since its entries and counts depend on
    // the feed.
    m_filterMenu->setMenu(filters);

    m_compactRefresh = new CVIconButton(u"refresh"_s, u"Refresh asset activity"_s, QSize(48, 48),
                                        22, m_compactBar);
    m_compactRefresh->setObjectName(u"asset-activity-refresh"_s);
    connect(m_compactRefresh, &CVIconButton::clicked, this, [this] { m_state->load(false, true); });

    row->addWidget(m_periodMenu, 1);
    row->addWidget(m_compactAddresses);
    row->addWidget(m_filterMenu);
    row->addWidget(m_compactRefresh);
}

// Safe to call at any time after construction, and the order matters: the helpers read m_timeline,
// so it is replaced first. The view is given a bare pointer to it, so each replacement must be
// followed by setContent(), as at the end here. Without a feed the timeline is built from an empty
// list.
void NativeAssetActivityPanel::refresh()
{
    const NativeAssetActivityFeed *feed = m_state->shownFeed();
    m_timeline
        = std::make_unique<AssetActivityTimeline>(feed ? feed->items : QList<AssetActivityItem>(),
                                                  m_state->kindFilter(), QDate::currentDate());
    m_controls->setVisible(!m_compact);
    m_compactBar->setVisible(m_compact);
    m_kindRow->setVisible(!m_compact);
    if (m_compact)
        refreshCompactToolbar();
    else
        refreshControls();

    const AssetHistoryWindow &window = m_state->window();
    const QString period = AssetActivityTimeline::periodText(window);
    // The compact line also takes the kind filter; the tooltip gives the plain period in both
    // layouts.
    m_period->setText(m_compact
                          ? AssetActivityTimeline::compactPeriodText(window, m_state->kindFilter())
                          : period);
    m_period->setToolTip(period);
    // Symbols take the theme's colours as they are drawn.
    m_periodIcon->setPixmap(inspectorSymbol(u"calendar_today"_s, CV::ink(this)).pixmap(20, 20));
    m_emptyIcon->setPixmap(inspectorSymbol(u"event_busy"_s, CV::muted(this)).pixmap(20, 20));
    // While compact, the pills are left as they were; the refresh on leaving compact mode catches
    // up.
    if (!m_compact)
        refreshKinds();
    refreshStatus();

    NativeAssetActivityPanelState *state = m_state;
    m_view->setContent(
        m_timeline.get(), m_state->showAddresses(),
        [state](const QString &id) -> const QList<ResolvedAssetActivityLocation> * {
            const AssetActivityLocationState *location = state->locationState(id);
            return location && location->resolved ? &*location->resolved : nullptr;
        },
        m_state->locationError().has_value());
}

void NativeAssetActivityPanel::refreshControls()
{
    stylePill(m_today, m_state->presetDays() == 1);
    stylePill(m_week, m_state->presetDays() == 7);
    // "Dates" always carries the accent.
    stylePill(m_dates, true);
    stylePill(m_addresses, m_state->showAddresses());
    m_refresh->setColour(CV::ink(this));
    m_refresh->setEnabled(!m_state->loading());
}

void NativeAssetActivityPanel::refreshCompactToolbar()
{
    const QColor accent = accentColour();
    const QString label = periodLabel(m_state->presetDays());
    m_periodMenu->setText(label + u"  ▾"_s);
    m_periodMenu->setToolTip(u"Activity period: "_s + label);
    m_periodMenu->setAccessibleDescription(label);
    m_periodMenu->setStyleSheet(
        u"QToolButton { color: %1; border: 1px solid %1;"
        " border-radius: 24px; padding: 0 14px; }"
        " QToolButton::menu-indicator { image: none; }"_s.arg(accent.name()));
    // With no preset the value is 0, so a hand-picked range ticks "Dates".
    for (QAction *action : m_periodMenu->menu()->actions())
        action->setChecked(action->data().toInt() == m_state->presetDays().value_or(0));

    const bool on = m_state->showAddresses();
    m_compactAddresses->setColour(on ? accent : CV::ink(this));
    m_compactAddresses->setLabel(on ? u"Hide addresses"_s : u"Show addresses"_s);

    const std::optional<AssetActivityKind> filter = m_state->kindFilter();
    m_filterMenu->setIcon(
        inspectorSymbol(u"filter_list"_s, filter ? accent : CV::ink(this), filter.has_value()));
    m_filterMenu->setToolTip(u"Activity filter: "_s
                             + (filter ? assetActivityKindLabel(*filter) : u"All"_s));
    QMenu *menu = m_filterMenu->menu();
    // Deletes the old actions together with their connections, so repeated refreshes do not pile
    // up handlers.
    menu->clear();
    const bool hasFeed = m_state->shownFeed() != nullptr;
    // The total appears only once a feed exists, so "All 0" means an empty feed and a bare "All"
    // means nothing loaded yet.
    QAction *all = menu->addAction(hasFeed ? u"All %1"_s.arg(m_timeline->total()) : u"All"_s);
    all->setData(u"all"_s);
    all->setCheckable(true);
    all->setChecked(!filter);
    connect(all, &QAction::triggered, this, [this] { m_state->chooseKind(std::nullopt); });
    for (AssetActivityKind kind : m_timeline->shownKinds()) {
        QAction *action = menu->addAction(
            u"%1 %2"_s.arg(assetActivityKindLabel(kind)).arg(m_timeline->count(kind)));
        action->setData(assetActivityKindName(kind));
        action->setCheckable(true);
        action->setChecked(filter == kind);
        connect(action, &QAction::triggered, this, [this, kind] { m_state->chooseKind(kind); });
    }
    m_compactRefresh->setColour(CV::ink(this));
    m_compactRefresh->setEnabled(!m_state->loading());
}

// Works in two steps: the buttons are remade only if their names differ from the wanted ones, then
// texts and marks are set on all of them. Index 0 is "All" and index i stands for kinds[i - 1], so
// two shown kinds give three pills.
void NativeAssetActivityPanel::refreshKinds()
{
    const std::optional<AssetActivityKind> filter = m_state->kindFilter();
    const bool hasFeed = m_state->shownFeed() != nullptr;
    const QList<AssetActivityKind> &kinds = m_timeline->shownKinds();
    // One pill for "All" and one per shown kind; remade only when the kinds
    // differ, so a count or a filter change keeps the row's scroll.
    QStringList wanted {u"asset-activity-type-all"_s};
    for (AssetActivityKind kind : kinds)
        wanted.append(u"asset-activity-type-"_s + assetActivityKindName(kind));
    QStringList have;
    for (QPushButton *button : std::as_const(m_kindButtons))
        have.append(button->objectName());
    if (have != wanted) {
        // Deleting a widget also takes it out of its layout, so only the list is left to clear.
        qDeleteAll(m_kindButtons);
        m_kindButtons.clear();
        for (int i = 0; i < wanted.size(); ++i) {
            const std::optional<AssetActivityKind> kind
                = i == 0 ? std::nullopt : std::optional(kinds[i - 1]);
            QPushButton *button = pill(QString(), wanted[i],
                                       kind ? AssetActivityTimeline::symbol(*kind) : QString());
            button->setParent(m_kindRow->widget());
            // The kind is captured by value, because `kinds` refers into a timeline that the next
            // refresh replaces.
            connect(button, &QPushButton::clicked, this,
                    [this, kind] { m_state->chooseKind(kind); });
            m_kindPills->insertWidget(i, button);
            // The layout would show it only later, and the row's height
            // below is measured now.
            button->show();
            m_kindButtons.append(button);
        }
    }
    for (int i = 0; i < m_kindButtons.size(); ++i) {
        QPushButton *button = m_kindButtons[i];
        if (i == 0) {
            button->setText(hasFeed ? u"All %1"_s.arg(m_timeline->total()) : u"All"_s);
            stylePill(button, !filter);
            continue;
        }
        const AssetActivityKind kind = kinds[i - 1];
        button->setText(u"%1 %2"_s.arg(assetActivityKindLabel(kind)).arg(m_timeline->count(kind)));
        stylePill(button, filter == kind);
    }
    // Leaves room for the horizontal scroll bar even when it is hidden. The vertical bar is
    // switched off, so a row too low for both would cut the pills off.
    m_kindRow->setFixedHeight(m_kindRow->widget()->sizeHint().height()
                              + m_kindRow->horizontalScrollBar()->sizeHint().height() + 2);
}

void NativeAssetActivityPanel::refreshStatus()
{
    const NativeAssetActivityFeed *feed = m_state->shownFeed();
    // Only for a load with nothing to show; during a reload the earlier feed stays visible without
    // the spinner.
    m_spinner->setVisible(m_state->loading() && !feed);
    const std::optional<QString> &error = m_state->error();
    // The alert for screen readers is raised only when the message differs from the label's text,
    // so refreshes during the same error do not repeat it.
    if (error.value_or(QString()) != m_error->text() && error) {
        m_error->setText(*error);
        QAccessibleEvent alert(m_error, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    m_errorBox->setVisible(error.has_value());

    const bool addresses = feed && m_state->showAddresses();
    // An address failure concerns the user only while a feed is shown with addresses switched on.
    m_locationErrorBox->setVisible(addresses && m_state->locationError());
    m_locationError->setText(m_state->locationError().value_or(QString()));
    m_pending->setVisible(feed && feed->tripSummariesPending);

    QStringList shown;
    // The cast holds because this layout contains nothing but the labels added below.
    for (int i = 0; i < m_notices->count(); ++i)
        shown.append(static_cast<QLabel *>(m_notices->itemAt(i)->widget())->text());
    const QStringList notices = feed ? feed->notices : QStringList();
    // The labels are remade only when the texts or their order differ. takeAt() hands over the
    // layout item but not its widget, so both are deleted.
    if (shown != notices) {
        while (QLayoutItem *item = m_notices->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const QString &notice : notices) {
            QLabel *label = plainLabel(u"asset-activity-notice"_s, m_noticeBox);
            label->setFont(CV::small(this).font(font()));
            label->setText(notice);
            m_notices->addWidget(label);
        }
    }
    m_noticeBox->setVisible(!notices.isEmpty());
    m_noticeRetry->setVisible(!notices.isEmpty());

    m_emptyText->setText(m_timeline->emptyText());
    // Needs a feed, so an unfinished first load does not claim that there is no activity. A filter
    // that leaves no rows shows this text too.
    m_empty->setVisible(feed && m_timeline->rows().isEmpty());
    m_view->setVisible(feed != nullptr);
    bool positioned = false;
    // The attribution appears only when addresses are on and at least one listed row has a
    // position; one match settles it. row.index is the item's place in the timeline's items, not
    // the row's own number.
    if (addresses)
        for (const AssetActivityTimeline::Row &row : m_timeline->rows()) {
            const QList<AssetActivityLocation> places = m_timeline->item(row.index).locations();
            positioned = std::any_of(places.begin(), places.end(),
                                     [](const auto &place) { return place.hasPosition(); });
            if (positioned)
                break;
        }
    m_attribution->setVisible(positioned);
}

void NativeAssetActivityPanel::chooseDates()
{
    // Read when the dialog opens, not when it is accepted. open() does not block, so the state may
    // change in between, and chooseDates() receives the generation the choice was based on.
    const quint64 generation = m_state->generation();
    const AssetHistoryWindow &window = m_state->window();
    auto *dialog
        = new AssetDateRangeDialog(AssetActivityTimeline::localDate(window.start()),
                                   AssetActivityTimeline::localDate(window.end()),
                                   QDate::currentDate(), u"Choose up to 31 calendar days"_s, this);
    dialog->setObjectName(u"asset-activity-date-range-dialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog can still be read here, since closing it only schedules its deletion.
    connect(dialog, &QDialog::accepted, this, [this, dialog, generation] {
        m_state->chooseDates(generation, dialog->start(), dialog->end());
    });
    dialog->open();
}

// A prestart row opens its own record and never the history; without an id it does nothing. Every
// other kind opens the history at the time the item occurred, given in UTC.
void NativeAssetActivityPanel::openRow(int index)
{
    const AssetActivityItem &item = m_timeline->item(index);
    if (item.kind == AssetActivityKind::prestart) {
        if (const std::optional<QString> id = item.prestartId())
            Q_EMIT openPrestartRequested(*id);
        return;
    }
    Q_EMIT openHistoryRequested(utc(item.occurredAt));
}
