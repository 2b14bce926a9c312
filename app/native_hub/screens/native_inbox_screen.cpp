/*
 * Shows the inbox feed as a page of cards with a toolbar, and turns clicks into calls on the feed.
 * The feed owns the state: a click goes to it, its changed() signal comes back, and rebuild()
 * makes the page anew from what the feed then says. Only the cards widget survives a rebuild; a
 * change of the selection alone takes the shorter way through showSelection(). What the user opens
 * leaves through select() to the host's onSelect. Callbacks that run after asynchronous work look
 * the item up by id again and first check that the screen still exists.
 */
#include "app/native_hub/screens/native_inbox_screen.h"

#include "app/desktop/macos_app_bar.h"
#include "app/native_hub/screens/native_client_picker.h"
#include "app/native_hub/screens/native_hub_theme.h"
#include "app/native_hub/screens/native_inbox_cards.h"
#include "app/native_hub/screens/native_notification_sections.h"
#include "app/native_hub/screens/native_statistics_screen.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_button.h"
#include "app/widgets/cv_card.h"
#include "app/widgets/cv_icon.h"
#include "app/widgets/cv_icon_button.h"
#include "app/widgets/cv_theme_host.h"
#include "app/widgets/cv_wrap_layout.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kInboxMaxWidth = 1000;

// Makes the button used across the page. Its parent may be left out, since the layout it is added
// to gives it one; an empty icon name is passed for a button without a mark.
CVButton *button(const QString &label, const QString &icon, std::function<void()> pressed,
                 QWidget *parent = nullptr)
{
    auto *made = new CVButton(label, std::move(pressed), parent);
    made->setIconName(icon);
    // A feed shows many actions at once: only a retry stands out.
    made->setQuiet(true);
    // Maximum lets the button shrink but not grow past its size hint, so a wide row or column does
    // not stretch it.
    made->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return made;
}

// The route a page is shown in.
Route *routeOf(QWidget *widget)
{
    // The search starts at the widget itself and stops at the innermost route. It gives null for a
    // null widget or one that is in no route.
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(at))
            return route;
    }
    return nullptr;
}

// Takes a route off its navigator together with whatever lies above it. It does nothing for a
// route that is gone or has no navigator, so a second call for a destroyed route is harmless.
void removeRoute(const QPointer<Route> &route)
{
    Navigator *navigator = route ? route->navigator() : nullptr;
    if (!navigator)
        return;
    // popUntil() stops with the route itself on top, and pop() then removes it. With inbox,
    // statistics and a dialog stacked, the dialog goes first, then statistics, and the inbox
    // stays.
    navigator->popUntil([shown = route.data()](const Route *top) { return top == shown; });
    navigator->pop();
}

} // namespace

QString nativeInboxActionLabel(const NativeHubAction &action)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (action.kind()) {
    case NativeHubAction::Kind::map:
        return u"Locate"_s;
    case NativeHubAction::Kind::history:
        return u"History"_s;
    case NativeHubAction::Kind::prestart:
        return u"Pre-start"_s;
    case NativeHubAction::Kind::web:
        return u"Open"_s;
    }
    // Reached only for a kind without a case above; the caller gets an empty label.
    return {};
}

// The order matters: the app bar, scroll area and cards must exist before rebuild(), which uses
// them all, and the signals are connected before start(), so the feed's first changes reach a
// finished page.
NativeInboxScreen::NativeInboxScreen(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(u"native-inbox"_s);
    // The page paints its own background instead of letting its parent show through.
    setAutoFillBackground(true);
    m_feed = new NativeInboxFeed(m_inputs.api, m_inputs.initialItemId, this);
    // Set before start(), so that the first count the feed reports already has a receiver.
    m_feed->onCount = m_inputs.onCount;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new MacosAppBar(u"Notifications · My account"_s, this);
    m_appBar->setBackgroundColour(CV::headerColour(this));
    m_appBar->setForegroundColour(QColor(Qt::white));
    // The bar's Refresh stands for pulling the list down.
    m_refresh = new CVIconButton(u"refresh"_s, u"Refresh notifications"_s, QSize(36, 36), 20);
    m_refresh->setObjectName(u"native-inbox-refresh"_s);
    m_refresh->setColour(QColor(Qt::white));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_feed->refresh(); });
    m_appBar->setActions({m_refresh});
    layout->addWidget(m_appBar);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_scroll, 1);
    // The callbacks carry item ids rather than pointers, because the feed may replace its items
    // between showing a card and the click. They capture this, which holds since the destructor
    // deletes the cards.
    m_cards = new NativeInboxCards(
        {.tap = [this](const QString &id) { tapCard(id); },
         .check = [this](const QString &id, bool on) { m_feed->setSelected(id, on); },
         .options = [this](const QString &id, QPoint at) { showOptions(id, at); },
         .open = [this](const QString &id, NativeHubAction::Kind kind) { openAction(id, kind); },
         .flag = [this](const QString &id,
                        NativeInboxMutation mutation) { m_feed->update(id, mutation); }},
        this);
    connect(m_feed, &NativeInboxFeed::changed, this, &NativeInboxScreen::rebuild);
    connect(m_feed, &NativeInboxFeed::notice, this, &NativeInboxScreen::tell);
    connect(m_feed, &NativeInboxFeed::selectionChanged, this, &NativeInboxScreen::showSelection);
    // A picker left open could still apply its client through onChosen and so replace the target
    // just shown.
    connect(m_feed, &NativeInboxFeed::targetApplied, this, [this] {
        if (m_picker)
            m_picker->reject();
    });
    rebuild();
    m_feed->start();
}

NativeInboxScreen::~NativeInboxScreen()
{
    // Between rebuilds the cards may hang on no page.
    delete m_cards.data();
}

// Without a messenger for this widget the message is dropped.
void NativeInboxScreen::tell(const QString &message)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar({.message = message});
}

// The single way out to the host, for edits, alert actions and choices made in statistics. Without
// an onSelect handler it does nothing.
void NativeInboxScreen::select(const NativeHubAction &action, const QString &label,
                               std::optional<QDateTime> time)
{
    if (m_inputs.onSelect)
        m_inputs.onSelect({action, label, time});
}

// Made anew in each rebuild(), so labels, check marks and enabled states are read once here and
// not kept up to date afterwards.
QWidget *NativeInboxScreen::toolbar()
{
    auto *row = new QWidget;
    auto *layout = new CVWrapLayout(8, 8, row);
    if (m_feed->focusId()) {
        CVButton *all = button(u"All notifications"_s, u"inbox"_s, [this] { m_feed->showAll(); });
        all->setObjectName(u"native-inbox-all"_s);
        all->setEnabled(!m_feed->bulkRunning());
        layout->addWidget(all);
    }
    // The first pass makes the All button, the second Unread. With unreadOnly() false, All gets
    // the check icon and the checked state, and Unread gets neither.
    for (const bool unread : {false, true}) {
        CVButton *choice = button(unread ? u"Unread"_s : u"All"_s,
                                  m_feed->unreadOnly() == unread ? u"check"_s : QString(),
                                  [this, unread] { m_feed->setUnreadOnly(unread); });
        choice->setObjectName(unread ? u"native-inbox-unread"_s : u"native-inbox-all-items"_s);
        choice->setCheckable(true);
        choice->setChecked(m_feed->unreadOnly() == unread);
        choice->setEnabled(!m_feed->bulkRunning());
        layout->addWidget(choice);
    }
    if (m_feed->clientFilterSupported()) {
        const QString name = m_feed->client() ? m_feed->client()->name : u"All clients"_s;
        CVButton *filter = button(name, u"business"_s, [this] { chooseClient(); });
        filter->setObjectName(u"native-inbox-client-filter"_s);
        // A long client name is held to 280 pixels so that it cannot take over the row.
        filter->setMaximumWidth(280);
        // The visible text is just the client's name, so the accessible name adds what the button
        // does.
        filter->setAccessibleName(u"Filter notifications by client: "_s + name);
        filter->setEnabled(!m_feed->bulkRunning());
        layout->addWidget(filter);
    }
    CVButton *select = button(m_feed->selecting() ? u"Done selecting"_s : u"Select alerts"_s,
                              u"checklist"_s, [this] { m_feed->toggleSelection(); });
    select->setObjectName(u"native-inbox-select"_s);
    // maySelect() covers both directions, as the same button enters and leaves selection mode.
    select->setEnabled(m_feed->maySelect());
    layout->addWidget(select);
    return row;
}

// Builds the card for selection mode but leaves two things open: the text of the selected count
// and the enabled state of the two bulk buttons. showSelection() fills them in at the end of
// rebuild() and again on later selection changes.
QWidget *NativeInboxScreen::selectionCard()
{
    const NativeInboxFeed &feed = *m_feed;
    const qsizetype loaded = feed.items().size();
    qsizetype acknowledged = 0;
    // Counts over the loaded items, not the selected ones: 50 loaded items with 12 acknowledged
    // read "50 loaded asset alerts · 12 acknowledged".
    for (const NativeInboxItem &item : feed.items())
        acknowledged += item.acknowledged ? 1 : 0;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(nativeHubPlainLabel(
        CV::body(this), u"%1 loaded asset alerts · %2 acknowledged"_s.arg(loaded).arg(acknowledged),
        content));
    m_selectedCount = nativeHubPlainLabel(CV::small(this), QString(), content);
    column->addWidget(m_selectedCount);
    auto *actions = new QWidget(content);
    auto *row = new CVWrapLayout(8, 8, actions);
    CVButton *all = button(u"Select all %1 loaded alerts"_s.arg(loaded), u"select_all"_s,
                           [this] { m_feed->selectAllLoaded(); });
    all->setObjectName(u"native-inbox-select-all"_s);
    CVButton *none
        = button(u"Clear selection"_s, u"deselect"_s, [this] { m_feed->clearSelection(); });
    for (CVButton *choice : {all, none}) {
        choice->setEnabled(!feed.bulkRunning());
        row->addWidget(choice);
    }
    CVButton *acknowledge = button(u"Acknowledge selected"_s, u"done_all"_s, [this] {
        m_feed->bulkUpdate(NativeInboxMutation::acknowledge);
    });
    acknowledge->setObjectName(u"native-inbox-acknowledge-selected"_s);
    // Undoes the quiet look that button() gives, so this action stands out from its neighbours.
    acknowledge->setQuiet(false);
    CVButton *unacknowledge = button(u"Unacknowledge selected"_s, u"undo"_s, [this] {
        m_feed->bulkUpdate(NativeInboxMutation::unacknowledge);
    });
    unacknowledge->setObjectName(u"native-inbox-unacknowledge-selected"_s);
    // Pairs each button with its mutation, so showSelection() can ask mayBulkUpdate() for the two
    // separately.
    m_bulkButtons = {{NativeInboxMutation::acknowledge, acknowledge},
                     {NativeInboxMutation::unacknowledge, unacknowledge}};
    row->addWidget(acknowledge);
    row->addWidget(unacknowledge);
    column->addWidget(actions);
    auto *card = new CVCard(content);
    card->setObjectName(u"native-inbox-selection"_s);
    return card;
}

QWidget *NativeInboxScreen::bulkProgress()
{
    const NativeInboxFeed &feed = *m_feed;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *progress = new QProgressBar(box);
    // The lower bound of 0 keeps the range from being inverted. A total of 0 gives the range 0 to
    // 0, which QProgressBar shows as a busy bar without a value.
    progress->setRange(0, std::max(feed.bulkTotal(), 0));
    // The range must be set first, since QProgressBar ignores a value outside it. With 100 of 250
    // done the bar stands at 40 per cent.
    progress->setValue(feed.bulkDone());
    progress->setTextVisible(false);
    progress->setFixedHeight(4);
    column->addWidget(progress);
    column->addWidget(nativeHubPlainLabel(
        CV::small(this),
        u"Updating %1 of %2 selected alerts…"_s.arg(feed.bulkDone()).arg(feed.bulkTotal()), box));
    box->setObjectName(u"native-inbox-bulk-progress"_s);
    return box;
}

// Shows an error in place with a button that runs `retry`. The callback is moved into the button
// and lives as long as it does.
QWidget *NativeInboxScreen::failure(const QString &message, std::function<void()> retry)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nativeHubPlainLabel(CV::body(this), message, box));
    CVButton *again = button(u"Retry"_s, u"refresh"_s, std::move(retry), box);
    again->setQuiet(false);
    layout->addWidget(again, 0, Qt::AlignLeft);
    return box;
}

// Needs a summary: it is dereferenced unchecked, and rebuild() calls this only when there is one.
QWidget *NativeInboxScreen::sections()
{
    const NativeInboxFeed &feed = *m_feed;
    qsizetype counted = 0;
    for (const NativeNotificationSection &section : feed.summary()->sections)
        counted += section.count >= 1 ? 1 : 0;
    // A lone source may open by itself only when the alert list has settled as empty: not loading,
    // not failed and without items.
    const bool expandSingle = !feed.loading() && !feed.loadError() && feed.items().isEmpty();
    // A change of the single-source case starts the tiles afresh.
    const bool single = expandSingle && counted == 1;
    // Counts of 3, 0 and 0 with no alerts give counted 1 and single true. Once an alert arrives,
    // expandSingle and with it single turn false, and the remembered tiles are dropped. While
    // single keeps its value, they carry over from one rebuild to the next.
    if (single != m_singleSection) {
        m_singleSection = single;
        m_sectionExpansion.clear();
    }
    // The expansion state is handed over by pointer: it belongs to the screen, since the sections
    // widget itself is replaced in a rebuild.
    NativeNotificationSections::Inputs inputs {.sections = feed.summary()->sections,
                                               .expandSingle = expandSingle,
                                               .expansion = &m_sectionExpansion};
    inputs.onOpen = [this](const NativeHubAction &action, const QString &label,
                           std::optional<QDateTime> time) { select(action, label, time); };
    return new NativeNotificationSections(std::move(inputs));
}

// Hands the cards the feed's whole state at once. rebuild() calls it for an empty list too, so the
// cards keep no items from an earlier page.
void NativeInboxScreen::showCards()
{
    const NativeInboxFeed &feed = *m_feed;
    m_cards->setContent(
        {.items = feed.items(),
         .selectedIds = feed.selectedIds(),
         .pendingIds = feed.pendingIds(),
         .selecting = feed.selecting(),
         .busy = feed.busy(),
         .bulkRunning = feed.bulkRunning(),
         .acknowledgeSupported = feed.supports(NativeInboxMutation::acknowledge),
         .unacknowledgeSupported = feed.supports(NativeInboxMutation::unacknowledge)});
}

// In selection mode a tap flips the item's selection and opens nothing. Otherwise it opens
// statistics, provided the item is still loaded, has a statistics action and the feed is not busy.
void NativeInboxScreen::tapCard(const QString &itemId)
{
    const NativeInboxFeed &feed = *m_feed;
    if (feed.selecting()) {
        m_feed->setSelected(itemId, !feed.selectedIds().contains(itemId));
        return;
    }
    const NativeInboxItem *item = feed.item(itemId);
    if (item && item->statsAction && !feed.busy())
        openStatistics(itemId);
}

// Updates the selection in place, without a new page, so the scroll position and the keyboard
// focus stay put. Outside selection mode there is no count label and no bulk button, and only the
// cards are told.
void NativeInboxScreen::showSelection()
{
    const NativeInboxFeed &feed = *m_feed;
    m_cards->setSelectedIds(feed.selectedIds());
    if (m_selectedCount)
        m_selectedCount->setText(u"%1 selected"_s.arg(feed.selectedIds().size()));
    for (const auto &[mutation, button] : m_bulkButtons) {
        if (button)
            button->setEnabled(feed.mayBulkUpdate(mutation));
    }
}

// `item` is used only while the menu is built. The entries capture the id by value, because
// popup() returns at once and the feed may change its items while the menu is open.
void NativeInboxScreen::showOptions(const QString &itemId, QPoint at)
{
    const NativeInboxItem *item = m_feed->item(itemId);
    if (!item)
        return;
    auto *menu = new QMenu(this);
    // Nothing else keeps hold of the menu, so it deletes itself on closing; otherwise one would
    // pile up under the screen for each opening.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(u"native-inbox-options-menu"_s);
    if (item->editAction)
        menu->addAction(u"Edit notification"_s, this, [this, itemId] { editNotification(itemId); });
    // Fixed when the menu opens: a read item offers "Mark unread" and sends unread. If the item
    // changes meanwhile, the entry still sends what its text says.
    const NativeInboxMutation readState
        = item->read ? NativeInboxMutation::unread : NativeInboxMutation::read;
    menu->addAction(item->read ? u"Mark unread"_s : u"Mark read"_s, this,
                    [this, itemId, readState] { chooseOption(itemId, readState); });
    menu->addAction(u"Snooze for 1 hour"_s, this,
                    [this, itemId] { chooseOption(itemId, NativeInboxMutation::snooze); });
    menu->popup(at);
}

// Checks the feed again at the time of the click, since an update, a bulk run or selection mode
// may have begun while the menu was open. The choice is then dropped.
void NativeInboxScreen::chooseOption(const QString &itemId, NativeInboxMutation mutation)
{
    if (m_feed->isPending(itemId) || m_feed->bulkRunning() || m_feed->selecting())
        return;
    m_feed->update(itemId, mutation);
}

void NativeInboxScreen::editNotification(const QString &itemId)
{
    if (m_feed->isPending(itemId) || m_feed->bulkRunning() || m_feed->selecting())
        return;
    // The lookup answers later, when the screen may be gone, so the callback holds a guarded
    // pointer instead of this.
    QPointer<NativeInboxScreen> self(this);
    m_feed->editNotification(itemId, [self, itemId](const NativeHubAction &edit) {
        // Finds the item once more for its current asset name. If the screen or the item has gone
        // in the meantime, nothing opens.
        const NativeInboxItem *item = self ? self->m_feed->item(itemId) : nullptr;
        if (item)
            self->select(edit, u"Edit notification · "_s + item->assetName);
    });
}

// Opens the client picker only once the filter is ready and supported, with no bulk update running
// and no picker already open.
void NativeInboxScreen::chooseClient()
{
    const NativeInboxFeed &feed = *m_feed;
    if (feed.bulkRunning() || !feed.clientFilterReady() || !feed.clientFilterSupported()
        || m_picker)
        return;
    const std::optional<NativeNotificationClient> &client = feed.client();
    NativeClientPicker::Inputs inputs {.api = feed.api(),
                                       .chosenClientId
                                       = client ? std::optional<QString>(client->id) : std::nullopt,
                                       .firstPage = feed.clientsPage()};
    // Capturing this is enough here: the picker is a child of the screen and does not outlive it.
    inputs.onChosen
        = [this](const NativeNotificationClient &chosen) { m_feed->chooseClient(chosen); };
    auto *picker = new NativeClientPicker(std::move(inputs), this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Remembered so that a second click opens no second picker and targetApplied can close this
    // one.
    m_picker = picker;
    picker->open();
}

// The conditions are tested before beginStatistics() is called, because a flag once given out has
// to be handed back, and only showStatistics() does that. The screen must be the current route, so
// nothing is pushed while another route covers it.
void NativeInboxScreen::openStatistics(const QString &itemId)
{
    Route *own = routeOf(this);
    Navigator *navigator = own ? own->navigator() : nullptr;
    const NativeInboxItem *item = m_feed->item(itemId);
    if (!navigator || !own->isCurrent() || !item || !item->statsAction)
        return;
    ValueNotifier<bool> *active = m_feed->beginStatistics(itemId);
    if (!active)
        return;
    detach(showStatistics(*item->statsAction, active, navigator));
}

// Pushes the statistics screen, waits for it to close, then passes on what was chosen there. The
// action is taken by value, since the coroutine's own copy lasts across the wait while the feed's
// item may not.
QCoro::Task<> NativeInboxScreen::showStatistics(NativeNotificationStatisticsAction action,
                                                ValueNotifier<bool> *active, Navigator *navigator)
{
    QPointer<NativeInboxScreen> self(this);
    // The flag, the inbox route and the screen can each be destroyed during the wait, so they are
    // held by QPointer and read as null afterwards.
    const QPointer<ValueNotifier<bool>> flag(active);
    const QPointer<Route> inbox(routeOf(this));
    // Shared between the callbacks and this coroutine: the callback writes the choice and the
    // coroutine reads it after the wait. It stays empty when the user just closes the screen.
    const auto chosen = std::make_shared<std::optional<NativeStatisticsNavigation>>();
    // The callbacks are made before the route exists, so they share a slot that is filled in once
    // the route has been created.
    const auto shown = std::make_shared<QPointer<Route>>();
    // A reference into the feed, read only before the first co_await; after it the feed may show
    // another client.
    const std::optional<NativeNotificationClient> &client = m_feed->client();
    NativeStatisticsScreen::Inputs inputs {
        .feed = {.api = m_feed->api(),
                 .action = action,
                 .clientId = client ? client->id : u"all"_s,
                 .clientLabel = client ? client->name : u"All clients"_s,
                 .active = active}};
    // The choice is stored before the route is removed, because removing it ends the wait below
    // and the coroutine then looks for the choice.
    inputs.onNavigate = [chosen, shown](const NativeStatisticsNavigation &navigation) {
        *chosen = navigation;
        removeRoute(*shown);
    };
    inputs.onClose = [shown] { removeRoute(*shown); };
    auto *route = new Route(u"/native-hub/statistics"_s,
                            new CVThemeHost(new NativeStatisticsScreen(std::move(inputs))));
    *shown = route;
    co_await navigator->push(route);
    // With the screen its feed is gone too, so there is nothing left to hand the flag back to.
    if (!self)
        co_return;
    // A choice counts only while the flag is still true and the inbox is on top again. If the feed
    // moved on during the wait, the choice is dropped, as it belongs to an older state.
    if (*chosen && flag && flag->value() && inbox && inbox->isCurrent())
        self->select((*chosen)->action, (*chosen)->assetName, (*chosen)->occurredAt);
    // Handed back whether or not something was chosen, and only after its value was read above.
    self->m_feed->endStatistics(flag);
}

void NativeInboxScreen::openAction(const QString &itemId, NativeHubAction::Kind kind)
{
    // The reply may come after the screen is destroyed, so the callback tests this pointer first.
    QPointer<NativeInboxScreen> self(this);
    // Opening an alert reads it; what opens is the platform's latest word.
    m_feed->update(itemId, NativeInboxMutation::read,
                   [self, kind](const std::optional<NativeInboxItem> &updated) {
                       // Nothing opens after a failed update, nor when the user has left the
                       // screen while the reply was on its way.
                       if (!self || !updated || !self->isVisible())
                           return;
                       // Matches by kind, not by the action that was clicked, since the reply may
                       // carry a newer one. The first match opens; if the reply no longer has that
                       // kind, nothing does.
                       for (const NativeHubAction &action : updated->actions) {
                           if (action.kind() == kind) {
                               self->select(action, updated->assetName, updated->occurredAt);
                               return;
                           }
                       }
                   });
}

// Replaces the page with one made from the feed's current state. The old page's position, the
// cards and the keyboard focus are taken from it first, and given to the new page at the end.
void NativeInboxScreen::rebuild()
{
    const NativeInboxFeed &feed = *m_feed;
    // The old page is deleted later, not here, so without this its label and buttons could still
    // be reached through these members.
    m_bulkButtons.clear();
    m_selectedCount.clear();
    m_refresh->setEnabled(!feed.loading() && !feed.mutating() && !feed.bulkRunning());
    const int position = m_scroll->verticalScrollBar()->value();
    // The cards move to the new page; the rest is made afresh. Taken off
    // the old page they lose the keyboard, which they get back on the new.
    const std::optional<NativeInboxCards::FocusMark> focus
        = m_cards->hasFocus() ? std::optional(m_cards->focusMark()) : std::nullopt;
    // Must come before the old page goes, which would otherwise delete the cards as its children.
    m_cards->setParent(nullptr);
    // takeWidget() passes ownership to the caller. Deletion is deferred because a rebuild can
    // start from a click on a button of this very page, whose handler is still running.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    auto *page = new QWidget;
    auto *outer = new QHBoxLayout(page);
    auto *body = new QWidget(page);
    // On a window wider than this the body stops growing and leaves room at its sides.
    body->setMaximumWidth(kInboxMaxWidth);
    outer->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(toolbar());
    if (feed.loading() || feed.summaryLoading()) {
        layout->addWidget(nativeHubBusyBar(body));
    }
    if (feed.selecting())
        layout->addWidget(selectionCard());
    bool anyAcknowledged = false;
    for (const NativeInboxItem &item : feed.items())
        anyAcknowledged = anyAcknowledged || item.acknowledged;
    // The note appears only where unacknowledging would come up: in selection mode, or when a
    // loaded alert is acknowledged.
    if (!feed.supports(NativeInboxMutation::unacknowledge) && (feed.selecting() || anyAcknowledged))
        layout->addWidget(
            nativeHubPlainLabel(CV::small(this), u"Unacknowledge needs a server update."_s, body));
    if (feed.bulkRunning())
        layout->addWidget(bulkProgress());
    if (feed.bulkStatus()) {
        QLabel *status = nativeHubPlainLabel(CV::body(this), *feed.bulkStatus(), body);
        status->setObjectName(u"native-inbox-bulk-status"_s);
        layout->addWidget(status);
    }
    if (feed.clientNotice()) {
        QLabel *notice = nativeHubPlainLabel(CV::small(this), *feed.clientNotice(), body);
        notice->setObjectName(u"native-inbox-client-notice"_s);
        layout->addWidget(notice);
        // A notice can also appear while filtering works; then there is nothing to retry and the
        // text stands alone.
        if (!feed.clientFilterSupported()) {
            CVButton *retry = button(
                u"Retry client filtering"_s, u"refresh"_s, [this] { m_feed->retryClientFilter(); },
                body);
            retry->setEnabled(!feed.clientFilterLoading() && !feed.bulkRunning());
            layout->addWidget(retry, 0, Qt::AlignLeft);
        }
    }
    if (feed.client())
        layout->addWidget(
            nativeHubPlainLabel(CV::small(this), u"Platform issues apply to all clients."_s, body));
    // The other sources belong to the whole feed only, so they are left out for a selection, the
    // unread filter or a focused item. An error and a summary can both be present, and then both
    // are shown.
    if (!feed.selecting() && !feed.unreadOnly() && !feed.focusId()) {
        if (feed.summaryError())
            layout->addWidget(failure(*feed.summaryError(), [this] { m_feed->refresh(); }));
        if (feed.summary())
            layout->addWidget(sections());
    }
    // The heading is shown during loading as well, before there are items under it.
    if (!feed.items().isEmpty() || feed.loading())
        layout->addWidget(nativeHubPlainLabel(
            CV::heading(this), feed.unreadOnly() ? u"Unread asset alerts"_s : u"Asset alerts"_s,
            body));
    if (feed.loadError())
        layout->addWidget(failure(*feed.loadError(), [this] { m_feed->refresh(); }));
    if (feed.showsEmptyText())
        layout->addWidget(
            nativeHubPlainLabel(CV::body(this), u"No notifications to show."_s, body));
    showCards();
    // Adding the cards makes them a child of the new page. With no items they stay without a
    // parent until a later rebuild adds them or the destructor deletes them.
    if (!feed.items().isEmpty())
        layout->addWidget(m_cards);
    if (feed.hasMore()) {
        CVButton *more = button(
            feed.loadingMore() ? u"Loading…"_s : u"Load more"_s, {}, [this] { m_feed->loadMore(); },
            body);
        more->setObjectName(u"native-inbox-load-more"_s);
        // Disabled for work the feed would refuse the request under, including a pending update to
        // a single item.
        more->setEnabled(!feed.loadingMore() && !feed.mutating() && !feed.bulkRunning()
                         && !feed.hasPending());
        layout->addWidget(more, 0, Qt::AlignHCenter);
    }
    // Takes up the spare height, so a short page keeps its content at the top.
    layout->addStretch(1);
    m_scroll->setWidget(page);
    // Set after the new page is in, because the scroll bar clamps a value to its range: if the
    // page has become shorter, the view ends at its bottom.
    m_scroll->verticalScrollBar()->setValue(position);
    // Only with items are the cards on the page and able to take the keyboard back.
    if (focus && !feed.items().isEmpty())
        m_cards->restoreFocus(*focus);
    // Comes last, as it needs the label and buttons that selectionCard() may have just made.
    showSelection();
}
