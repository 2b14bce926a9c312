/*
 * Builds the history screen's date, action and view controls and carries out what they ask for.
 * Date steps, presets and pickers end in the controller's load or loadRange, while view choices go
 * to choosePanel. Labels, ticks and enabled states are read from the controller and the screen's
 * members when a widget is built. After that, signals keep the view selector's face and the export
 * progress current, and refreshBookmarkButtons does the same for bookmarks. The pickers and the
 * comparison finish later, so their continuations hold a QPointer to the screen and check it
 * before touching members.
 */
#include "app/history/asset_history_screen.h"

#include "app/config/config.h"
#include "app/history/asset_history_screen_p.h"
#include "app/history/bookmarks/history_bookmark_actions.h"
#include "app/history/comparison/history_comparison_screen.h"
#include "app/history/controls/history_action_switches.h"
#include "app/history/controls/history_look.h"
#include "app/history/controls/history_replay_bar.h"
#include "app/history/exports/history_export_actions.h"
#include "app/history/history_date_pickers.h"
#include "app/history/history_range.h"
#include "app/history/map/history_map_view.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace AssetHistoryScreenPrivate;

namespace {

// Pixels for the whole desktop date row. The range button takes what its neighbours leave, so a
// longer date label doesn't widen the row.
constexpr int kDesktopDateWidth = 430;

// The key becomes the object name. With a null parent the caller must place the button under a
// widget itself, as desktopDateControls and workspaceColumn do.
QToolButton *iconButton(const QString &key, const QString &text, const QString &tooltip,
                        QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(key);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

// A button that opens its menu at once, its arrow beside the text rather
// than in the corner where the style puts it.
void opensMenu(QToolButton *button)
{
    button->setPopupMode(QToolButton::InstantPopup);
    // The 14 px on the right keep the text clear of the arrow. This sets the whole style sheet, so
    // a caller with further rules has to append to it, as rangeMenu does.
    button->setStyleSheet(u"QToolButton { padding-right: 14px; }"
                          " QToolButton::menu-indicator { subcontrol-origin: padding;"
                          " subcontrol-position: right center; }"_s);
}

// "Previous day" and "Next day": chevrons named by their tooltips.
QToolButton *dayStep(int delta, QWidget *parent)
{
    // The sign of delta picks the name, tooltip and chevron: -1 gives the previous day, 1 the
    // next. The caller connects the click and passes the same delta to step.
    const bool back = delta < 0;
    auto *button = iconButton(back ? u"history-previous-day"_s : u"history-next-day"_s, QString(),
                              back ? u"Previous day"_s : u"Next day"_s, parent);
    button->setIcon(historyThemedIcon(back ? u"chevron_left"_s : u"chevron_right"_s, 22));
    button->setIconSize(QSize(22, 22));
    // The button has no text, so its tooltip also serves as the name a screen reader speaks.
    button->setAccessibleName(button->toolTip());
    return button;
}

} // namespace

// Returns a button without a parent, which the caller must adopt. The desktop form adds the day
// picker and shows the loaded day or range as its text; the other form keeps a fixed label.
QToolButton *AssetHistoryScreen::rangeMenu(bool desktop)
{
    auto *button = iconButton(u"history-range"_s, CV::literalLabel(u"Date & time"_s),
                              u"Choose history date range"_s, nullptr);
    opensMenu(button);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(historyThemedIcon(desktop ? u"calendar_today"_s : u"date_range"_s, 18));
    auto *menu = new QMenu(button);
    if (desktop) {
        connect(menu->addAction(u"Pick a day…"_s), &QAction::triggered, this,
                [this] { pickDay(); });
    }
    for (const HistoryRange::Preset &preset : HistoryRange::presets()) {
        // The lambda runs long after the loop has ended, so it holds its own copy of the value.
        const QString value = QString::fromLatin1(preset.value);
        connect(menu->addAction(QString::fromLatin1(preset.label)), &QAction::triggered, this,
                [this, value] { chooseRangePreset(value); });
    }
    menu->addSeparator();
    connect(menu->addAction(CV::literalLabel(u"Custom date & time…"_s)), &QAction::triggered, this,
            [this] { chooseRangePreset(u"custom"_s); });
    // Appended after the rules of opensMenu, so the later padding wins and the arrow gets 18 px
    // instead of 14. HexArgb keeps the line colour's alpha.
    if (!desktop) {
        // Outlined like the chips beside it, in the line colour of the theme.
        button->setStyleSheet(button->styleSheet()
                              + u" QToolButton { border: 1px solid %1; border-radius: 8px;"
                                " padding: 4px 18px 4px 8px; }"_s.arg(
                                    HistoryLook::of(this).line.name(QColor::HexArgb)));
    }
    if (desktop) {
        menu->addSeparator();
        menu->addAction(u"Times shown in your local time"_s)->setEnabled(false);
        button->setText(CV::literalLabel(
            HistoryRange::desktopLabel(m_controller->day(), m_controller->range())));
        // Replaces the name given above with the one the compact day button carries, so a lookup
        // by name finds the date picker in either layout.
        button->setObjectName(u"history-date-picker"_s);
        button->setToolTip(HistoryRange::desktopTooltip(m_controller->range()));
        // A tool button is fixed in size by default; without this it would not fill the stretch it
        // gets in the desktop row.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    button->setMenu(menu);
    return button;
}

// The row shows the controller's day and range as they are at the time of building; nothing here
// updates it when they change.
QWidget *AssetHistoryScreen::desktopDateControls()
{
    auto *row = new QWidget;
    row->setObjectName(u"history-desktop-date"_s);
    row->setFixedWidth(kDesktopDateWidth);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QDate today = HistoryScreenController::today();
    auto *previous = dayStep(-1, row);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    layout->addWidget(previous);
    QToolButton *range = rangeMenu(true);
    range->setParent(row);
    layout->addWidget(range, 1);
    auto *next = dayStep(1, row);
    // No stepping past today: with today the 10th, the button works on the 9th and is off on the
    // 10th.
    next->setEnabled(m_controller->day() < today);
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    layout->addWidget(next);
    auto *todayButton = keyed(new QPushButton(u"Today"_s, row), u"history-today"_s);
    todayButton->setFlat(true);
    // Stays enabled on today's date while a range is loaded, since the button then leads from the
    // range back to the single day.
    todayButton->setEnabled(m_controller->day() != today || m_controller->range());
    // Asks for today again at the click, so a screen left open past midnight goes to the new day.
    connect(todayButton, &QPushButton::clicked, this,
            [this] { m_controller->load(HistoryScreenController::today()); });
    layout->addWidget(todayButton);
    auto *local = plainLabel(u"Local time"_s, row);
    local->setToolTip(u"History dates and times use your device’s local timezone"_s);
    layout->addWidget(local);
    return row;
}

// The narrow counterpart of desktopDateControls. The day button opens the day picker directly
// instead of a menu, and a loaded range is spelled out in the note below the row.
QWidget *AssetHistoryScreen::compactDateControls()
{
    auto *box = new QWidget;
    box->setObjectName(u"history-compact-date"_s);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    const QDate today = HistoryScreenController::today();
    auto *previous = dayStep(-1, box);
    connect(previous, &QToolButton::clicked, this, [this] { step(-1); });
    row->addWidget(previous);
    auto *day = keyed(new QPushButton(HistoryRange::dayText(m_controller->day()), box),
                      u"history-date-picker"_s);
    day->setFlat(true);
    connect(day, &QPushButton::clicked, this, [this] { pickDay(); });
    row->addWidget(day, 1);
    auto *next = dayStep(1, box);
    next->setEnabled(m_controller->day() < today);
    connect(next, &QToolButton::clicked, this, [this] { step(1); });
    row->addWidget(next);
    auto *todayButton = keyed(new QPushButton(u"Today"_s, box), u"history-today"_s);
    todayButton->setFlat(true);
    todayButton->setEnabled(m_controller->day() != today || m_controller->range());
    connect(todayButton, &QPushButton::clicked, this,
            [this] { m_controller->load(HistoryScreenController::today()); });
    row->addWidget(todayButton);
    column->addLayout(row);
    const auto &range = m_controller->range();
    auto *line = plainLabel(
        range ? HistoryRange::rangeText(*range) : u"Times shown in your local time"_s, box);
    line->setObjectName(u"history-date-note"_s);
    column->addWidget(line);
    return box;
}

// Bookmarks and Compare are left out altogether when bookmarks are unavailable or no comparison
// picker was supplied, rather than shown disabled.
QWidget *AssetHistoryScreen::desktopActions()
{
    auto *actions = new QWidget;
    actions->setObjectName(u"history-desktop-actions"_s);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *events = keyed(new QPushButton(HistoryEventsToggle::label(matchingCount()), actions),
                         u"history-events-toggle"_s);
    events->setCheckable(true);
    // Set before the connection is made, so restoring the state doesn't call
    // setEventControlsShown.
    events->setChecked(m_eventControlsShown);
    connect(events, &QPushButton::toggled, this, &AssetHistoryScreen::setEventControlsShown);
    row->addWidget(events);
    if (m_bookmarks->available())
        row->addWidget(bookmarksButton(actions));
    if (m_inputs.comparisonPicker)
        row->addWidget(compareButton(actions));
    auto *markers = iconButton(u"history-markers"_s,
                               m_allIcons ? u"Markers: All"_s : u"Markers: Key points"_s,
                               u"Map markers"_s, actions);
    opensMenu(markers);
    auto *menu = new QMenu(markers);
    // An action group is exclusive by default, so ticking one choice clears the other.
    auto *group = new QActionGroup(menu);
    QAction *keyPoints = menu->addAction(u"Key points only"_s);
    QAction *all = menu->addAction(u"All locations"_s);
    for (QAction *action : {keyPoints, all}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    keyPoints->setChecked(!m_allIcons);
    all->setChecked(m_allIcons);
    // triggered comes from the user's choice and not from setChecked, so the ticks set above don't
    // call setAllIcons.
    connect(keyPoints, &QAction::triggered, this, [this] { setAllIcons(false); });
    connect(all, &QAction::triggered, this, [this] { setAllIcons(true); });
    markers->setMenu(menu);
    row->addWidget(exportMenu(actions));
    row->addWidget(markers);
    return actions;
}

// refreshBookmarkButtons finds this button by its object name, so the two names must stay the
// same.
QPushButton *AssetHistoryScreen::bookmarksButton(QWidget *parent)
{
    auto *button
        = keyed(new QPushButton(historyThemedIcon(u"bookmarks"_s, 18), u"Bookmarks"_s, parent),
                u"history-bookmarks"_s);
    button->setFlat(true);
    button->setEnabled(!m_bookmarks->busy());
    connect(button, &QPushButton::clicked, m_bookmarks, &HistoryBookmarkActions::_showBookmarks);
    return button;
}

QToolButton *AssetHistoryScreen::exportMenu(QWidget *parent)
{
    const bool exporting = m_exports->exporting();
    auto *button
        = iconButton(u"history-export"_s, u"Export"_s, u"Export trips and stops"_s, parent);
    button->setIcon(historyThemedIcon(exporting ? u"hourglass_empty"_s : u"download"_s, 18));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A CSV of months of records takes seconds: the button counts them up,
    // in the room of its widest text, so that nothing beside it moves.
    button->setText(u"Export 100%"_s);
    button->setMinimumWidth(button->sizeHint().width());
    // Turns a fraction into a rounded percentage: 0.426 gives 43%. Without a value the text is
    // plain "Export".
    const auto showProgress = [this, button] {
        const std::optional<double> done = m_exports->progress();
        button->setText(done ? u"Export %1%"_s.arg(qRound(*done * 100)) : u"Export"_s);
    };
    // Replaces the measuring text at once and picks up an export already under way when the
    // toolbar is rebuilt.
    showProgress();
    // With the button as context, the connection ends when the button is destroyed.
    connect(m_exports, &HistoryExportActions::progressChanged, button, showProgress);
    button->setEnabled(m_exports->available());
    opensMenu(button);
    auto *menu = new QMenu(button);
    const QStringList texts {u"Save PDF"_s, u"Save Excel"_s, u"Save CSV records"_s,
                             u"Email report…"_s};
    // Texts and formats are paired by index, so kFormats must keep the order of the texts and have
    // an entry for each of them.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString format = HistoryExportActions::kFormats.at(i);
        QAction *action = menu->addAction(CV::literalLabel(texts.at(i)));
        action->setObjectName(u"history-export-"_s + format);
        connect(action, &QAction::triggered, m_exports,
                [this, format] { m_exports->_export(format); });
    }
    button->setMenu(menu);
    return button;
}

// Enabled when a history is loaded and holds at least one record, as found at the time of
// building.
QPushButton *AssetHistoryScreen::compareButton(QWidget *parent)
{
    auto *button
        = keyed(new QPushButton(historyThemedIcon(u"compare_arrows"_s, 18), u"Compare"_s, parent),
                u"history-compare"_s);
    button->setFlat(true);
    const std::optional<AssetHistory> &history = m_controller->history();
    button->setEnabled(history && !history->records().empty());
    connect(button, &QPushButton::clicked, this, [this] { _compare(); });
    return button;
}

// Asks for something to compare with, then opens the comparison page. The screen may be gone,
// hidden or showing another history by the time the picker answers, so everything is checked again
// after the wait.
QCoro::Task<> AssetHistoryScreen::_compare()
{
    if (!m_controller || !m_controller->history() || !m_inputs.comparisonPicker)
        co_return;
    if (HistoryReplayController *replay = m_controller->replay())
        replay->pause();
    // Copies, because the controller may load something else during the wait. The copy is what the
    // later check compares against and what the comparison receives.
    const AssetHistory history = *m_controller->history();
    const AssetHistoryWindow window = m_controller->window();
    const QPointer<AssetHistoryScreen> self(this);
    const std::optional<HistoryComparisonSelection> chosen
        = co_await m_inputs.comparisonPicker(this, m_inputs.asset, window);
    // The test of self must come first, since the others read members. A cancelled picker, a
    // hidden screen or a changed history ends the comparison without a message.
    if (!self || !chosen || !isVisible() || !m_controller->history()
        || !m_controller->history()->sameAs(history))
        co_return;
    HistoryComparisonInputs inputs(m_inputs.asset, window, history, *chosen);
    inputs.api = m_inputs.api;
    inputs.mapboxToken
        = m_inputs.preparedBootstrap ? m_inputs.preparedBootstrap->mapboxToken : QString();
    // An origin given in the inputs wins; an empty one falls back to https and the host from the
    // build's configuration.
    inputs.mapboxOrigin = m_inputs.mapboxOrigin.isEmpty()
        ? QUrl(u"https://"_s + CorvessenConfig::fromBuild().mapboxApiHost())
        : m_inputs.mapboxOrigin;
    inputs.darkMap = m_inputs.darkMap;
    inputs.satellite = m_inputs.satellite;
    inputs.mapStyle = m_inputs.mapboxStyle;
    inputs.onSessionExpired = [self] {
        if (self)
            self->m_controller->reportAuthExpired();
    };
    // The page is deleted once control returns to the event loop, so it isn't destroyed while its
    // own code is calling this.
    inputs.onClose = [self] {
        if (self && self->m_comparison)
            self->m_comparison->deleteLater();
    };
    // Leaves at most one comparison page on the screen. Deleting null does nothing, so the first
    // opening needs no check.
    delete m_comparison.data();
    // A page over the screen, which stays as it was underneath.
    auto *page = new HistoryComparisonScreen(std::move(inputs), this);
    // The page is in no layout, so it must be given the screen's area by hand.
    page->setGeometry(rect());
    m_comparison = page;
    page->show();
    page->raise();
}

// Brings the map's bookmark action and the toolbar buttons in line with the busy state. It neither
// adds nor removes buttons; that is settled when desktopActions builds the row.
void AssetHistoryScreen::refreshBookmarkButtons()
{
    m_mapView->setBookmarkAction(m_bookmarks->available(), !m_bookmarks->busy());
    for (QPushButton *button : findChildren<QPushButton *>(u"history-bookmarks"_s))
        button->setEnabled(!m_bookmarks->busy());
}

QWidget *AssetHistoryScreen::viewSelector()
{
    auto *button = iconButton(u"history-view-selector"_s,
                              CV::literalLabel(HistoryLayout::viewTitle(m_controller->view())),
                              u"Choose history view"_s, nullptr);
    opensMenu(button);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(historyThemedIcon(HistoryLayout::viewIcon(m_controller->view()), 18));
    QFont semibold = button->font();
    semibold.setWeight(QFont::DemiBold);
    button->setFont(semibold);
    auto *menu = new QMenu(button);
    const CVThemeScope *theme = CVThemeScope::of(this);
    // Without a theme scope the menu counts as light; a theme other than light counts as dark.
    const bool dark = theme && theme->theme() != CVTheme::light;
    if (dark)
        menu->setStyleSheet(u"QMenu { background: #242930; color: white; }"
                            " QMenu::item:selected { background: #303a43; }"_s);
    const QColor iconColour = dark ? QColor(Qt::white) : menu->palette().color(QPalette::Text);
    for (HistoryPanelType view : HistoryLayout::views()) {
        QAction *action = menu->addAction(historyIcon(HistoryLayout::viewIcon(view), iconColour),
                                          CV::literalLabel(HistoryLayout::viewTitle(view)));
        action->setCheckable(true);
        action->setChecked(view == m_controller->view());
        connect(action, &QAction::triggered, this, [this, view] { choosePanel(view); });
    }
    button->setMenu(menu);
    // Text and icon follow view changes made elsewhere too, for as long as the button lives.
    connect(m_controller, &HistoryScreenController::viewChanged, button,
            [button](HistoryPanelType view) {
                button->setText(CV::literalLabel(HistoryLayout::viewTitle(view)));
                button->setIcon(historyThemedIcon(HistoryLayout::viewIcon(view), 18));
            });
    return button;
}

QWidget *AssetHistoryScreen::viewTabs()
{
    auto *strip = new QWidget;
    strip->setObjectName(u"history-view-tabs"_s);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(strip);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The strip scrolls with the wheel; "All history views" reaches every view.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(36);
    auto *chips = new QWidget(scroll);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    for (HistoryPanelType view : HistoryLayout::views()) {
        auto *chip = keyed(new QPushButton(CV::literalLabel(HistoryLayout::viewTitle(view)), chips),
                           u"history-view-"_s + historyPanelTypeName(view));
        chip->setCheckable(true);
        chip->setChecked(view == m_controller->view());
        // clicked isn't emitted by setChecked, so marking the current view above doesn't choose it
        // again.
        connect(chip, &QPushButton::clicked, this, [this, view] { choosePanel(view); });
        chipRow->addWidget(chip);
    }
    // Comes after the chips' layout is filled, because a scroll area needs the layout in place to
    // size its widget.
    scroll->setWidget(chips);
    row->addWidget(scroll, 1);
    auto *all = iconButton(u"history-all-views"_s, u"⋯"_s, u"All history views"_s, strip);
    opensMenu(all);
    auto *menu = new QMenu(all);
    for (HistoryPanelType view : HistoryLayout::views()) {
        QAction *action = menu->addAction(CV::literalLabel(HistoryLayout::viewTitle(view)));
        action->setCheckable(true);
        action->setChecked(view == m_controller->view());
        connect(action, &QAction::triggered, this, [this, view] { choosePanel(view); });
    }
    all->setMenu(menu);
    row->addWidget(all);
    return strip;
}

// Counts from the loaded day across month ends: 31 March plus 1 is 1 April. There is no limit
// here; the disabled next button holds the line at today.
void AssetHistoryScreen::step(int delta)
{
    m_controller->load(m_controller->day().addDays(delta));
}

void AssetHistoryScreen::pickDay()
{
    const QDate day = m_controller->day();
    // The picker starts at 1970 unless the loaded day is earlier: 30 December 1969 becomes its own
    // first day, so the starting day is never before the first.
    const QDate first = std::min(day, QDate(1970, 1, 1));
    const QPointer<AssetHistoryScreen> self(this);
    HistoryDayPicker::open(this, first, day, HistoryScreenController::today(),
                           u"Review asset history"_s, [self](QDate picked) {
                               if (!self || !self->m_controller)
                                   return;
                               HistoryScreenController &state = *self->m_controller;
                               // Picking the day already shown loads nothing, unless a range is
                               // loaded; then the pick replaces the range with that day.
                               if (!state.range() && picked == state.day())
                                   return;
                               state.load(picked);
                           });
}

// Turns a menu value into a load. "custom" opens the dialog, and a value that gives no choice does
// nothing.
void AssetHistoryScreen::chooseRangePreset(const QString &value)
{
    if (value == u"custom"_s) {
        pickRange();
        return;
    }
    // Resolved against the time of the click, not the time the menu was built.
    const std::optional<HistoryRange::Choice> choice
        = HistoryRange::preset(value, QDateTime::currentDateTime());
    if (!choice)
        return;
    if (const QDate *day = std::get_if<QDate>(&*choice)) {
        m_controller->load(*day);
        return;
    }
    // std::get throws if the choice holds another type, so a new kind of choice needs its own
    // branch above.
    m_controller->loadRange(std::get<AssetHistoryWindow>(*choice));
}

void AssetHistoryScreen::pickRange()
{
    if (HistoryReplayController *replay = m_controller->replay())
        replay->pause();
    auto *dialog = new HistoryRangeDialog(m_controller->window(), this);
    dialog->setObjectName(u"history-range-dialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<AssetHistoryScreen> self(this);
    // The dialog deletes itself on closing, but Qt defers that to the event loop, so its choice
    // can still be read here.
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (self && self->isVisible() && dialog->chosen())
            self->m_controller->loadRange(*dialog->chosen());
    });
    // Returns at once; the result arrives through accepted.
    dialog->open();
}
