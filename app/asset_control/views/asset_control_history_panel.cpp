/*
 * Shows one asset's change history or its device log, fetched page by page from the history API
 * and redrawn as a whole after each state change. Loading starts when the panel becomes both
 * visible and in the foreground, and losing either drops the loaded data. The coroutines take a
 * generation number before they suspend and recheck it on resuming, so a reply to a superseded
 * request changes nothing. Results, filters, errors and busy flags live in members that rebuild()
 * reads to make the widgets, so code that changes them must call rebuild() or load() afterwards.
 * An expired session or a refused request stops the panel until it is given a different asset,
 * client, kind or API.
 */
#include "app/asset_control/views/asset_control_history_panel.h"

#include "app/asset_control/data/native_asset_control_history_api.h"
#include "app/asset_control/views/asset_control_view_style.h"
#include "app/desktop/app_lifecycle.h"
#include "app/widgets/cv.h"
#include "app/widgets/cv_theme.h"
#include "toolkit/widgets/dialogs.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using namespace AssetControlStyle;

// The first string is the key stored in the filter, the second the text on screen. There is no
// entry for "All" because the filter menu adds that itself and stands for it with an empty key.
const QList<AssetControlHistoryChoice> kAuthorKinds {
    {QStringLiteral("people"), QStringLiteral("People")},
    {QStringLiteral("system"), QStringLiteral("System")}};

// Picks the badge on a change card. The kind label matches on a substring in any letter case, so
// "System job" counts, while the actor's name must be exactly "system", so that a person or team
// whose name merely contains the word is not shown as a machine.
bool automated(const AssetControlChange &change)
{
    const QString kind = change.actorKindLabel.toLower();
    return kind.contains(u"system") || kind.contains(u"automatic")
        || change.actor.toLower() == u"system";
}

// Drops empty parts before joining, so no stray separator appears: an empty action with the label
// "Van 4" gives "Van 4", not " · Van 4".
QString joined(const QStringList &parts, const QString &separator)
{
    QStringList kept;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            kept.append(part);
    }
    return kept.join(separator);
}

// Reduces a column list to text so that two pages can be compared. Columns a of type int and b of
// type text give "a:int,b:text". Order, keys and types count, while a changed label or default
// visibility does not make pages differ.
QString columnSignature(const QList<AssetControlDeviceLogColumn> &columns)
{
    QStringList parts;
    for (const AssetControlDeviceLogColumn &column : columns)
        parts.append(column.key + u':' + column.type);
    return parts.join(u',');
}

} // namespace

// Converts to the viewer's zone before formatting, so 2024-03-05 09:07:02 UTC reads "05/03/2024
// 10:07:02" for someone one hour ahead. This is separate from the zone that the dates row names,
// which is the one reported by the page.
QString assetControlHistoryTime(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Builds the parts that survive every redraw: the content layout, the optional scroll area and the
// author field. Nothing is fetched here; the first load comes from showEvent() once the panel is
// active. The scrollable input is read here alone, so changing it later through setInputs() does
// not alter the layout.
NativeAssetControlHistoryPanel::NativeAssetControlHistoryPanel(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_foreground(AppLifecycle::instance().resumed())
{
    setObjectName(QStringLiteral("asset-history-panel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(m_inputs.scrollable ? 16 : 0, 0, m_inputs.scrollable ? 16 : 0, 0);
    auto *holder = new QWidget;
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(0, 0, 0, 0);
    if (m_inputs.scrollable) {
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(holder);
        outer->addWidget(scroll);
    } else {
        holder->setParent(this);
        outer->addWidget(holder);
    }
    // One field is kept for the panel's whole life and moved in and out of the redrawn content, so
    // that the typed text survives a rebuild. Typing by itself requests nothing; the text is read
    // when load() runs.
    m_authorField = new QLineEdit(this);
    m_authorField->setObjectName(QStringLiteral("asset-history-author"));
    m_authorField->setPlaceholderText(QStringLiteral("Filter changes by author"));
    m_authorField->setAccessibleName(QStringLiteral("Person or system"));
    m_authorField->setMaxLength(120);
    // Placed only while the change log's filters show.
    m_authorField->hide();
    connect(m_authorField, &QLineEdit::returnPressed, this, [this] { load(); });
    connect(&AppLifecycle::instance(), &AppLifecycle::resumedChanged, this, [this](bool resumed) {
        // The old state has to be taken before the flag changes, since activeChanged() acts on the
        // difference between the two.
        const bool was = active();
        m_foreground = resumed;
        activeChanged(was);
    });
    // Must come last, because rebuild() uses both m_content and m_authorField.
    rebuild();
}

// An open dialog is released here as well, since its coroutine finds the panel gone when it
// resumes and returns without touching it.
NativeAssetControlHistoryPanel::~NativeAssetControlHistoryPanel()
{
    ++m_generation;
    if (m_overlay)
        m_overlay->deleteLater();
}

// Both conditions are needed: a visible panel in a suspended application counts as inactive, and
// so does a hidden panel in a running one.
bool NativeAssetControlHistoryPanel::active() const
{
    return m_visible && m_foreground;
}

// A repeated show event while the panel is already active leaves the state unchanged, so it does
// not trigger another load.
void NativeAssetControlHistoryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const bool was = active();
    m_visible = true;
    activeChanged(was);
}

void NativeAssetControlHistoryPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    const bool was = active();
    m_visible = false;
    activeChanged(was);
}

// Acts on a change of state only. Becoming active fetches from the first page again, as
// invalidate() threw away the earlier results when the panel went inactive. Filters, dates and
// chosen columns are left alone, so they apply again on return.
void NativeAssetControlHistoryPanel::activeChanged(bool wasActive)
{
    if (active() && !wasActive) {
        load();
    } else if (!active() && wasActive) {
        invalidate();
        // Hiding may come from the window going away: the panel shows its
        // emptied state on a later turn, if it is still there.
        QMetaObject::invokeMethod(
            this, [this] { rebuild(); }, Qt::QueuedConnection);
    }
}

// Takes over new inputs but starts afresh only if the API, asset, client or kind differs. With
// just new callbacks, the loaded pages and filters stay as they are.
void NativeAssetControlHistoryPanel::setInputs(Inputs inputs)
{
    const bool fresh = inputs.api != m_inputs.api || inputs.assetId != m_inputs.assetId
        || inputs.clientId != m_inputs.clientId || inputs.kind != m_inputs.kind;
    m_inputs = std::move(inputs);
    if (!fresh)
        return;
    // Runs before the filters are cleared so that requests for the previous asset are already out
    // of date and any dialog opened for it is on its way out.
    invalidate();
    m_visibleColumns.reset();
    m_authorField->clear();
    m_kindFilter.clear();
    m_recordFilter.clear();
    m_fieldFilter.clear();
    m_dates = {};
    // This is the one place that lifts the stop set by failure(); until then load() and more()
    // return at once.
    m_stopped = false;
    rebuild();
    // load() redraws by itself, but it returns early when there is no API, and an inactive panel
    // does not load at all. The rebuild above covers those cases.
    if (active())
        load();
}

// Tells a resumed coroutine whether its result is still wanted. If one load takes generation 5 and
// a second takes 6 before the first reply arrives, the first finds 5 != 6 and gives up. Test the
// QPointer before calling this, as the panel may have been destroyed during the wait.
bool NativeAssetControlHistoryPanel::current(quint64 generation) const
{
    return active() && m_generation == generation;
}

QString NativeAssetControlHistoryPanel::historyLabel() const
{
    return m_inputs.kind == AssetControlHistoryKind::changes ? QStringLiteral("change history")
                                                             : QStringLiteral("device log");
}

// The zone comes from the latest page, so it is empty before the first reply and after an
// invalidation, and the line about dates is then left out.
std::optional<QString> NativeAssetControlHistoryPanel::timezone() const
{
    if (m_inputs.kind == AssetControlHistoryKind::changes)
        return m_lastChanges ? std::optional<QString>(m_lastChanges->timezone) : std::nullopt;
    return m_lastDevice ? std::optional<QString>(m_lastDevice->timezone) : std::nullopt;
}

// Applies only when the inputs name a client. A page that carries no client then counts as a
// mismatch too. The exception ends up in failure(), which shows its message.
void NativeAssetControlHistoryPanel::checkOwner(const std::optional<QString> &clientId) const
{
    if (m_inputs.clientId && clientId != m_inputs.clientId)
        throw AssetControlException(
            QStringLiteral("The asset allocation changed. Reopen its history."));
}

// Shared by both kinds of page, which need only have clientId and assetId. It runs before anything
// from the page is stored, so a page for another asset or client is never displayed.
template<class Page>
void NativeAssetControlHistoryPanel::checkFirstPage(const Page &page, const QString &assetId,
                                                    const QString &mismatch) const
{
    checkOwner(page.clientId);
    if (page.assetId != assetId)
        throw AssetControlException(mismatch);
}

// Passes the panel on as a QPointer to a static coroutine, whose body can then notice that the
// panel was destroyed while it was suspended. QCoro tasks start at once, so the busy state is
// already drawn when this call returns to a button handler.
QCoro::Task<void> NativeAssetControlHistoryPanel::load()
{
    co_await _load(this);
}

QCoro::Task<void> NativeAssetControlHistoryPanel::more()
{
    co_await _more(this);
}

// Fetches the first page and replaces what was loaded. Calling it during another load or a "load
// more" is allowed: the new generation makes the earlier one drop its reply. The QPointer and
// generation are tested again after each await, because the panel may have been destroyed, hidden
// or given new inputs in the meantime.
QCoro::Task<void>
NativeAssetControlHistoryPanel::_load(QPointer<NativeAssetControlHistoryPanel> self)
{
    if (!self->active() || self->m_stopped || !self->m_inputs.api)
        co_return;
    // Taking a new number is what cancels earlier requests. m_loadingMore is reset below because a
    // superseded _more() returns without clearing it.
    const quint64 generation = ++self->m_generation;
    self->m_lastChanges.reset();
    self->m_lastDevice.reset();
    self->m_changes.clear();
    self->m_records.clear();
    self->m_error.reset();
    self->m_loading = true;
    self->m_loadingMore = false;
    self->rebuild();
    NativeAssetControlHistoryApi *api = self->m_inputs.api;
    const QString assetId = self->m_inputs.assetId;
    std::exception_ptr failure;
    try {
        // The account is verified before each history request, here and in _more(), and a failure
        // takes the same path as a failed request.
        co_await api->verifyAccount();
        if (!self || !self->current(generation))
            co_return;
        if (self->m_inputs.kind == AssetControlHistoryKind::changes) {
            const AssetControlChangesFilter filter(self->m_authorField->text().trimmed(),
                                                   self->m_kindFilter, self->m_recordFilter,
                                                   self->m_fieldFilter, self->m_dates);
            // Remembered so that _more() asks for later pages with the filter that produced the
            // first one, even if the author field has been edited since without being applied.
            self->m_lastFilter = filter;
            const AssetControlChangesPage page = co_await api->changes(assetId, filter);
            if (!self || !self->current(generation))
                co_return;
            self->checkFirstPage(page, assetId,
                                 QStringLiteral("The change history did not match this asset."));
            self->m_lastChanges = page;
            self->m_changes = page.items;
        } else {
            const AssetControlHistoryDates dates = self->m_dates;
            const AssetControlDeviceLogPage page = co_await api->deviceLog(assetId, dates);
            if (!self || !self->current(generation))
                co_return;
            self->checkFirstPage(page, assetId,
                                 QStringLiteral("The device log did not match this asset."));
            self->m_lastDevice = page;
            self->m_records = page.items;
            // The defaults are applied only when no choice exists yet, so a refresh or a new date
            // range keeps the user's columns. setInputs() clears the choice for a different asset.
            if (!self->m_visibleColumns) {
                QSet<QString> shown;
                for (const AssetControlDeviceLogColumn &column : page.columns) {
                    if (column.defaultVisible)
                        shown.insert(column.key);
                }
                // With no column marked as default, the first one is shown so that the table has
                // something beside the recorded time.
                if (shown.isEmpty())
                    shown.insert(page.columns.first().key);
                self->m_visibleColumns = shown;
            }
        }
        self->m_loading = false;
        self->rebuild();
    } catch (...) {
        failure = std::current_exception();
    }
    // The panel is tested once more because the exception may have come from an await during which
    // it was destroyed. failure() itself checks the generation.
    if (failure && self)
        self->failure(failure, generation);
}

// Appends the next page to what is loaded. It keeps the current generation instead of taking a new
// one, so a load() started meanwhile supersedes it, and it never replaces the first page. New data
// is stored after the checks pass, so a rejected page leaves the loaded entries on screen.
QCoro::Task<void>
NativeAssetControlHistoryPanel::_more(QPointer<NativeAssetControlHistoryPanel> self)
{
    const bool changes = self->m_inputs.kind == AssetControlHistoryKind::changes;
    const bool hasMore = changes ? self->m_lastChanges && self->m_lastChanges->nextPage
                                 : self->m_lastDevice && self->m_lastDevice->nextCursor;
    // A remaining error blocks further pages: the user has to retry, which loads from the first
    // page again. The busy flags keep two requests from appending the same page twice.
    if (!self->active() || self->m_stopped || self->m_loading || self->m_loadingMore
        || self->m_error || !hasMore)
        co_return;
    const quint64 generation = self->m_generation;
    self->m_loadingMore = true;
    self->m_error.reset();
    self->rebuild();
    NativeAssetControlHistoryApi *api = self->m_inputs.api;
    const QString assetId = self->m_inputs.assetId;
    std::exception_ptr failure;
    try {
        co_await api->verifyAccount();
        if (!self || !self->current(generation))
            co_return;
        if (changes) {
            // A copy, because m_lastChanges can be reset while the request is pending.
            const AssetControlChangesPage last = *self->m_lastChanges;
            const int next = *last.nextPage;
            const std::optional<AssetControlChangesFilter> filter = self->m_lastFilter;
            const AssetControlChangesPage page = co_await api->changes(assetId, filter, next);
            if (!self || !self->current(generation))
                co_return;
            self->checkOwner(page.clientId);
            // The reply must be the page that was asked for and use the same time zone; otherwise
            // the list would mix entries that do not belong to one sequence.
            if (page.assetId != assetId || page.page != next || page.timezone != last.timezone)
                throw AssetControlException(
                    QStringLiteral("The change history moved. Refresh before loading more."));
            // Page numbers shift when new changes are recorded between requests, so an entry can
            // come back on the next page. With c9, c8 and c7 loaded, a page holding c7 and c6 adds
            // only c6.
            QSet<QString> loaded;
            for (const AssetControlChange &change : std::as_const(self->m_changes))
                loaded.insert(change.id);
            for (const AssetControlChange &change : page.items) {
                if (!loaded.contains(change.id))
                    self->m_changes.append(change);
            }
            self->m_lastChanges = page;
        } else {
            const AssetControlDeviceLogPage last = *self->m_lastDevice;
            const AssetControlHistoryDates dates = self->m_dates;
            const std::optional<QString> cursor = last.nextCursor;
            const AssetControlDeviceLogPage page = co_await api->deviceLog(assetId, dates, cursor);
            if (!self || !self->current(generation))
                co_return;
            self->checkOwner(page.clientId);
            QSet<QString> loaded;
            for (const AssetControlDeviceLogRecord &record : std::as_const(self->m_records))
                loaded.insert(record.id);
            // Device pages follow a cursor and are held to a stricter rule than changes: a
            // different zone, column set, backend or tracker, or a single record that is already
            // loaded, rejects the whole page instead of being skipped.
            bool fits = page.assetId == assetId && page.timezone == last.timezone
                && columnSignature(page.columns) == columnSignature(last.columns)
                && page.backend == last.backend && page.trackerId == last.trackerId;
            for (const AssetControlDeviceLogRecord &record : page.items)
                fits = fits && !loaded.contains(record.id);
            // Keeps the newest-first order across the seam between pages. If the last loaded
            // record is from 10:05, a page starting at 10:05 or 10:04 fits and one starting at
            // 10:06 does not. A first record without a time skips the test, but one with a time
            // fails if the last loaded record has none.
            if (fits && !self->m_records.isEmpty() && !page.items.isEmpty()
                && page.items.first().recordedAt) {
                const std::optional<QDateTime> &previous = self->m_records.last().recordedAt;
                fits = previous && *page.items.first().recordedAt <= *previous;
            }
            if (!fits)
                throw AssetControlException(
                    QStringLiteral("The device records changed. Refresh before loading more."));
            self->m_lastDevice = page;
            self->m_records.append(page.items);
        }
        self->m_loadingMore = false;
        self->rebuild();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        self->failure(failure, generation);
}

// Turns any exception into a message on the panel and a call to the host. Errors from superseded
// requests are dropped without either. Exceptions of unknown type get a general text naming the
// history or log, so their details do not reach the screen.
void NativeAssetControlHistoryPanel::failure(std::exception_ptr error, quint64 generation)
{
    if (!current(generation))
        return;
    std::optional<AssetControlException> reported;
    try {
        // The argument type is caught ahead of the general one so that an empty message can be
        // replaced by a hint about the filters.
        std::rethrow_exception(error);
    } catch (const AssetControlArgumentException &argument) {
        reported
            = AssetControlException(argument.message().isEmpty()
                                        ? QStringLiteral("Check the history filters and try again.")
                                        : argument.message());
    } catch (const AssetControlException &exception) {
        reported = exception;
    } catch (...) {
        reported
            = AssetControlException(QStringLiteral("Could not load ") + historyLabel()
                                    + QStringLiteral(". Check your connection and try again."));
    }
    const std::optional<int> status = reported->statusCode();
    // Loaded data is cleared and the panel stopped when access is gone, so that entries fetched
    // earlier do not stay visible. The order matters: invalidate() resets m_error, so the message
    // has to be set after it.
    if (reported->sessionExpired() || status == 401 || status == 403) {
        invalidate();
        m_stopped = true;
        m_authorField->clear();
        m_kindFilter.clear();
        m_recordFilter.clear();
        m_fieldFilter.clear();
    }
    m_loading = false;
    m_loadingMore = false;
    m_error = reported->message();
    rebuild();
    // Called after the redraw, so the panel already shows the error when the host reacts to it.
    if (m_inputs.onError)
        m_inputs.onError(*reported);
}

// Cancels pending requests and forgets what they loaded, without redrawing; callers rebuild when
// it suits them. Filters, dates and columns are not touched here.
void NativeAssetControlHistoryPanel::invalidate()
{
    ++m_generation;
    if (m_overlay) {
        // The member is emptied at once while the dialog is deleted on a later turn of the event
        // loop. The timer is tied to the dialog, so nothing happens if it has gone by then.
        QPointer<Route> overlay = std::exchange(m_overlay, nullptr);
        QTimer::singleShot(0, overlay, [overlay] {
            if (overlay)
                overlay->deleteLater();
        });
    }
    m_lastChanges.reset();
    m_lastDevice.reset();
    m_lastFilter.reset();
    m_changes.clear();
    m_records.clear();
    m_error.reset();
    m_loadingMore = false;
    m_loading = false;
}

// Stores one menu choice and loads from the first page. An empty value means no restriction, and
// any name other than "kind" or "what" sets the field filter.
void NativeAssetControlHistoryPanel::setFilter(const QString &which, const QString &value)
{
    if (which == u"kind")
        m_kindFilter = value;
    else if (which == u"what")
        m_recordFilter = value;
    else
        m_fieldFilter = value;
    load();
}

// Applies a range given in order, earliest first. Both the construction and the check work on a
// local value, so a refused range leaves m_dates as it was and only shows the error. The limit on
// the length of the range applies to the device log alone.
void NativeAssetControlHistoryPanel::chooseDates(const QDate &first, const QDate &last)
{
    try {
        AssetControlHistoryDates dates(AssetControlHistoryDates::day(first),
                                       AssetControlHistoryDates::day(last));
        if (m_inputs.kind == AssetControlHistoryKind::deviceLog)
            dates.validateDeviceRange();
        m_dates = dates;
    } catch (const AssetControlException &error) {
        m_error = error.message();
        rebuild();
        return;
    }
    load();
}

// Redraws from the records already held; a change of columns needs no request.
void NativeAssetControlHistoryPanel::setVisibleColumns(QSet<QString> columns)
{
    m_visibleColumns = std::move(columns);
    rebuild();
}

// Asks for a date range in a modal dialog and applies it if the panel is still in the state it had
// when the dialog opened. A load or invalidation in between changes the generation, and the choice
// is then ignored.
QCoro::Task<void>
NativeAssetControlHistoryPanel::_pickDates(QPointer<NativeAssetControlHistoryPanel> self)
{
    const quint64 generation = self->m_generation;
    auto *picker = new QWidget;
    follow(picker);
    auto *layout = new QVBoxLayout(picker);
    layout->addWidget(label(self->m_inputs.kind == AssetControlHistoryKind::changes
                                ? QStringLiteral("Choose change history dates")
                                : QStringLiteral("Choose up to 31 calendar days"),
                            picker, 15, true));
    auto *calendars = new QHBoxLayout;
    auto *from = new QCalendarWidget(picker);
    auto *to = new QCalendarWidget(picker);
    for (QCalendarWidget *calendar : {from, to}) {
        calendar->setDateRange(QDate(2000, 1, 1), QDate::currentDate());
        calendars->addWidget(calendar);
    }
    // Without a chosen range the calendars keep their own initial selection.
    if (self->m_dates.from() && self->m_dates.to()) {
        from->setSelectedDate(QDate::fromString(*self->m_dates.from(), Qt::ISODate));
        to->setSelectedDate(QDate::fromString(*self->m_dates.to(), Qt::ISODate));
    }
    layout->addLayout(calendars);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), picker);
    auto *apply = new QPushButton(QStringLiteral("Apply"), picker);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, picker,
                     [picker] { Navigator::of(picker)->pop(); });
    // Popping with a list marks the choice as made. Cancel pops with no value, which arrives below
    // as an invalid QVariant.
    QObject::connect(apply, &QPushButton::clicked, picker, [picker, from, to] {
        Navigator::of(picker)->pop(QVariantList {from->selectedDate(), to->selectedDate()});
    });
    QCoro::Task<QVariant> shown = showModalDialog(self, picker);
    // The dialog must have been shown before its route can be found, and the route must be
    // recorded before the wait so that invalidate() and the destructor can remove it while it is
    // open.
    self->m_overlay = enclosingRoute(picker);
    const QVariant chosen = co_await std::move(shown);
    if (!self)
        co_return;
    self->m_overlay = nullptr;
    if (!chosen.isValid() || !self->current(generation))
        co_return;
    const QVariantList range = chosen.toList();
    QDate first = range.value(0).toDate();
    QDate last = range.value(1).toDate();
    // The two calendars are independent, so picking 20 May as the start and 3 May as the end is
    // accepted and read as 3 to 20 May.
    if (last < first)
        std::swap(first, last);
    self->chooseDates(first, last);
}

// Lets the user choose columns of the loaded device log. Ticks change a working copy, which
// replaces the visible set only after Apply and only if the generation is unchanged.
QCoro::Task<void>
NativeAssetControlHistoryPanel::_pickColumns(QPointer<NativeAssetControlHistoryPanel> self)
{
    if (!self->m_lastDevice)
        co_return;
    const quint64 generation = self->m_generation;
    // Shared ownership, as the checkbox handlers and this coroutine both use the set, and it is
    // read after the dialog has closed.
    auto working
        = std::make_shared<QSet<QString>>(self->m_visibleColumns.value_or(QSet<QString>()));
    auto *chooser = new QWidget;
    chooser->setFixedWidth(360);
    follow(chooser);
    auto *layout = new QVBoxLayout(chooser);
    layout->addWidget(label(QStringLiteral("Device log columns"), chooser, 15, true));
    auto *apply = new QPushButton(QStringLiteral("Apply"), chooser);
    for (const AssetControlDeviceLogColumn &column : self->m_lastDevice->columns) {
        auto *row = new QCheckBox(column.label, chooser);
        row->setChecked(working->contains(column.key));
        const QString key = column.key;
        QObject::connect(row, &QCheckBox::toggled, chooser, [working, key, apply](bool on) {
            if (on)
                working->insert(key);
            else
                working->remove(key);
            // Unticking the last box disables Apply, so an empty selection cannot be confirmed
            // this way.
            apply->setEnabled(!working->isEmpty());
        });
        layout->addWidget(row);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), chooser);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, chooser,
                     [chooser] { Navigator::of(chooser)->pop(); });
    QObject::connect(apply, &QPushButton::clicked, chooser,
                     [chooser] { Navigator::of(chooser)->pop(true); });
    QCoro::Task<QVariant> shown = showModalDialog(self, chooser);
    self->m_overlay = enclosingRoute(chooser);
    const QVariant chosen = co_await std::move(shown);
    if (!self)
        co_return;
    self->m_overlay = nullptr;
    if (chosen.toBool() && self->current(generation))
        self->setVisibleColumns(*working);
}

// Discards the previous content and builds it again from the members, making no requests itself.
// It may be called at any time after construction, including from a button inside the content it
// replaces.
void NativeAssetControlHistoryPanel::rebuild()
{
    while (QLayoutItem *item = m_content->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The author field is a child of the old panel while the filters show, so it has to be
            // moved out first or it would be deleted along with that panel.
            if (widget == m_authorField->parentWidget())
                m_authorField->setParent(this);
            // Deletion is deferred because the call may come from a signal of a widget in this
            // very panel. Hiding it keeps the old content from showing beside the new until then.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool changes = m_inputs.kind == AssetControlHistoryKind::changes;
    // Handlers that start a dialog coroutine pass this pointer on, so the coroutine can detect
    // that the panel has been destroyed.
    QPointer<NativeAssetControlHistoryPanel> self(this);

    auto *controls = new QHBoxLayout;
    const QString dates = m_dates.from() && m_dates.to()
        ? *m_dates.from() + QStringLiteral(" – ") + *m_dates.to()
        : QStringLiteral("All dates");
    const QColor iconColour = CV::linkOnPaperFor(CV::brandAccent());
    auto *datesButton = new QPushButton(dates, panel);
    datesButton->setIcon(buttonIcon(QStringLiteral("calendar_today"), iconColour));
    datesButton->setObjectName(QStringLiteral("asset-history-dates"));
    datesButton->setEnabled(!m_stopped);
    connect(datesButton, &QPushButton::clicked, this, [self] { _pickDates(self); });
    controls->addWidget(datesButton);
    if (m_dates.from()) {
        auto *clear = new QPushButton(QStringLiteral("Clear dates"), panel);
        clear->setEnabled(!m_stopped);
        connect(clear, &QPushButton::clicked, this, [this] {
            m_dates = {};
            load();
        });
        controls->addWidget(clear);
    }
    // The available columns come from the loaded page, so the button is absent until there is one.
    if (!changes && m_lastDevice) {
        auto *columns = new QPushButton(QStringLiteral("Columns"), panel);
        columns->setIcon(buttonIcon(QStringLiteral("view_column"), iconColour));
        columns->setObjectName(QStringLiteral("asset-history-columns"));
        connect(columns, &QPushButton::clicked, this, [self] { _pickColumns(self); });
        controls->addWidget(columns);
    }
    auto *refresh = new QPushButton(panel);
    refresh->setIcon(buttonIcon(QStringLiteral("refresh"), iconColour));
    refresh->setObjectName(QStringLiteral("asset-history-refresh"));
    refresh->setToolTip(QStringLiteral("Refresh ") + historyLabel());
    refresh->setEnabled(!m_loading && !m_stopped);
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    controls->addWidget(refresh);
    controls->addStretch(1);
    layout->addLayout(controls);

    if (const std::optional<QString> zone = timezone())
        layout->addWidget(mutedLabel(QStringLiteral("Dates use ") + *zone
                                         + QStringLiteral(" · Timestamps shown in your local time"),
                                     panel, 12));
    if (changes && !m_stopped) {
        auto *author = new QHBoxLayout;
        // Changing a widget's parent hides it, so show() is needed after each move. When this
        // branch is skipped, the field stays hidden under the main widget.
        m_authorField->setParent(panel);
        m_authorField->show();
        author->addWidget(m_authorField, 1);
        auto *apply = new QPushButton(panel);
        apply->setIcon(buttonIcon(QStringLiteral("search"), iconColour));
        apply->setToolTip(QStringLiteral("Apply author filter"));
        connect(apply, &QPushButton::clicked, this, [this] { load(); });
        author->addWidget(apply);
        layout->addLayout(author);
        auto *chips = new QHBoxLayout;
        // Adds one filter button with its menu. The arguments "kind", "Author" and the value
        // "people" give a button reading "Author: People" whose first entry is "All authors". The
        // menu handlers run long after this lambda has returned, so they copy the filter name and
        // key instead of referring to them.
        const auto chip
            = [&](const QString &which, const QString &title,
                  const QList<AssetControlHistoryChoice> &choices, const QString &value) {
                  QString shown = QStringLiteral("All");
                  for (const AssetControlHistoryChoice &choice : choices) {
                      if (choice.key == value)
                          shown = choice.label;
                  }
                  auto *button = new QToolButton(panel);
                  button->setObjectName(QStringLiteral("asset-history-filter-") + which);
                  button->setText(title + QStringLiteral(": ") + shown);
                  button->setToolTip(QStringLiteral("Filter by ") + title.toLower());
                  button->setPopupMode(QToolButton::InstantPopup);
                  auto *menu = new QMenu(button);
                  QAction *all = menu->addAction(QStringLiteral("All ") + title.toLower() + u's');
                  all->setCheckable(true);
                  all->setChecked(value.isEmpty());
                  connect(all, &QAction::triggered, this, [this, which] { setFilter(which, {}); });
                  for (const AssetControlHistoryChoice &choice : choices) {
                      QAction *action = menu->addAction(choice.label);
                      action->setCheckable(true);
                      action->setChecked(choice.key == value);
                      const QString key = choice.key;
                      connect(action, &QAction::triggered, this,
                              [this, which, key] { setFilter(which, key); });
                  }
                  button->setMenu(menu);
                  chips->addWidget(button);
              };
        chip(QStringLiteral("kind"), QStringLiteral("Author"), kAuthorKinds, m_kindFilter);
        // Record and field choices are supplied by the loaded page, so these two buttons disappear
        // during a first-page load and come back with the reply.
        if (m_lastChanges && !m_lastChanges->recordGroups.isEmpty())
            chip(QStringLiteral("what"), QStringLiteral("Record"), m_lastChanges->recordGroups,
                 m_recordFilter);
        if (m_lastChanges && !m_lastChanges->fieldChoices.isEmpty())
            chip(QStringLiteral("field"), QStringLiteral("Field"), m_lastChanges->fieldChoices,
                 m_fieldFilter);
        chips->addStretch(1);
        layout->addLayout(chips);
    }
    if (m_loading) {
        auto *busy = new QProgressBar(panel);
        // An empty range makes Qt draw a moving bar with no percentage, as the length of the
        // request is not known.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setAccessibleName(QStringLiteral("Loading asset history"));
        layout->addWidget(busy);
    }
    if (m_error) {
        QLabel *message = label(*m_error, panel);
        message->setObjectName(QStringLiteral("asset-history-error"));
        message->setAccessibleDescription(QStringLiteral("alert"));
        layout->addWidget(message);
        // Retrying is offered only while the panel can still load; once stopped, load() would
        // return without doing anything.
        if (!m_stopped) {
            auto *retry = new QPushButton(QStringLiteral("⟳ Retry history"), panel);
            retry->setObjectName(QStringLiteral("asset-history-retry"));
            retry->setEnabled(!m_loadingMore);
            connect(retry, &QPushButton::clicked, this, [this] { load(); });
            layout->addWidget(retry, 0, Qt::AlignLeft);
        }
    }
    // Needs a loaded page, not just an empty list, so "No changes match" appears after a reply and
    // not before one. The entries stay visible while a further page is being fetched.
    if (changes && !m_loading && !m_stopped && m_lastChanges) {
        layout->addWidget(mutedLabel(QString::number(m_changes.size())
                                         + QStringLiteral(" changes loaded · Latest first"),
                                     panel, 12));
        if (m_changes.isEmpty())
            layout->addWidget(mutedLabel(QStringLiteral("No changes match these filters."), panel));
        for (const AssetControlChange &change : std::as_const(m_changes))
            layout->addWidget(changeCard(change, panel));
        if (m_lastChanges->startedAt)
            layout->addWidget(mutedLabel(QStringLiteral("Change recording started ")
                                             + assetControlHistoryTime(*m_lastChanges->startedAt)
                                             + u'.',
                                         panel, 12));
    }
    if (!changes && !m_loading && !m_stopped && m_lastDevice) {
        layout->addWidget(
            mutedLabel(QString::number(m_records.size())
                           + QStringLiteral(" device records loaded · Manual refresh"),
                       panel, 12));
        layout->addWidget(
            mutedLabel(QStringLiteral("Newest stored records first. Stored record time, "
                                      "device / GPS time and received time can differ. "
                                      "Canonical map corrections are applied."),
                       panel, 12));
        if (m_records.isEmpty())
            layout->addWidget(
                mutedLabel(QStringLiteral("No device records match these dates."), panel));
        else
            layout->addWidget(deviceTable(panel));
    }
    // The same test as in _more(), so the button is offered only when there is a next page. An
    // error disables it, which leaves Retry as the way on.
    const bool hasMore = changes ? m_lastChanges && m_lastChanges->nextPage
                                 : m_lastDevice && m_lastDevice->nextCursor;
    if (!m_stopped && hasMore) {
        auto *moreButton = new QPushButton(
            m_loadingMore ? QStringLiteral("Loading…") : QStringLiteral("Load more ▾"), panel);
        moreButton->setObjectName(QStringLiteral("asset-history-more"));
        moreButton->setEnabled(!m_loadingMore && !m_error);
        connect(moreButton, &QPushButton::clicked, this, [this] { more(); });
        layout->addWidget(moreButton, 0, Qt::AlignHCenter);
    }
    auto *open = new QPushButton(QStringLiteral("Open full asset page"), panel);
    open->setObjectName(QStringLiteral("asset-history-open-page"));
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_inputs.onOpenAssetPage)
            m_inputs.onOpenAssetPage();
    });
    layout->addWidget(open, 0, Qt::AlignLeft);
    layout->addStretch(1);
    m_content->addWidget(panel);
}

// Builds the card for one change, from its heading down to the attachment names. The card is a
// child of the given parent and goes away with it at the next rebuild.
QWidget *NativeAssetControlHistoryPanel::changeCard(const AssetControlChange &change,
                                                    QWidget *parent)
{
    // Any theme other than the light one is treated as dark and gets lighter accent and "added"
    // colours for contrast.
    const bool dark = CV::of(this) != CVTheme::light;
    const QColor accent = dark ? CV::mix(CV::brand(), Qt::white, 0.45) : CV::brand();
    const QColor added = dark ? QColor(0x6F, 0xD2, 0x9A) : kGood;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("asset-history-change-") + change.id);
    card->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(card);
    auto *head = new QHBoxLayout;
    auto *badge = new QLabel(card);
    badge->setPixmap(
        buttonIcon(automated(change) ? QStringLiteral("computer") : QStringLiteral("person"),
                   CV::muted(this))
            .pixmap(18, 18));
    head->addWidget(badge);
    // Without a summary, the title is made from the action and the object, leaving out whichever
    // is empty.
    const QString title = change.summary.isEmpty()
        ? joined({change.action, change.objectLabel}, QStringLiteral(" · "))
        : change.summary;
    head->addWidget(label(title, card, 14, true), 1);
    layout->addLayout(head);
    // A missing time or author is stated in words, while an empty kind label is simply dropped by
    // joined().
    layout->addWidget(mutedLabel(
        joined({change.occurredAt ? assetControlHistoryTime(*change.occurredAt)
                                  : QStringLiteral("Time not recorded"),
                change.actor.isEmpty() ? QStringLiteral("Author not recorded") : change.actor,
                change.actorKindLabel},
               QStringLiteral(" · ")),
        card, 12));
    if (!change.source.isEmpty())
        layout->addWidget(mutedLabel(change.source, card, 12));
    if (change.legacy)
        layout->addWidget(mutedLabel(QStringLiteral("Legacy record"), card, 12));
    if (change.detailsTruncated)
        layout->addWidget(mutedLabel(
            QStringLiteral("Some details are omitted. Open web Changes for the full entry."), card,
            12));
    // One tinted box per changed field, with the values before and after. The added and removed
    // lines appear only when the row lists such items.
    for (const AssetControlChangeRow &row : change.rows) {
        auto *box = new QWidget(card);
        box->setAttribute(Qt::WA_StyledBackground);
        QColor tint = accent;
        tint.setAlphaF(0.05);
        box->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, %4); border-radius: 6px;")
                               .arg(tint.red())
                               .arg(tint.green())
                               .arg(tint.blue())
                               .arg(tint.alpha()));
        auto *rowLayout = new QVBoxLayout(box);
        rowLayout->addWidget(label(row.label, box, 12, true));
        auto *values = new QHBoxLayout;
        values->addWidget(
            mutedLabel(QStringLiteral("Before: ") + assetControlHistoryValue(row.before), box, 12));
        values->addWidget(label(QStringLiteral("→"), box, 12));
        QLabel *after
            = label(QStringLiteral("After: ") + assetControlHistoryValue(row.after), box, 12, true);
        after->setStyleSheet(QStringLiteral("color: %1;").arg(added.name()));
        values->addWidget(after);
        values->addStretch(1);
        rowLayout->addLayout(values);
        if (!row.added.isEmpty()) {
            QLabel *line
                = label(QStringLiteral("Added: ") + row.added.join(QStringLiteral(", ")), box, 12);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(added.name()));
            rowLayout->addWidget(line);
        }
        if (!row.removed.isEmpty()) {
            QLabel *line = label(
                QStringLiteral("Removed: ") + row.removed.join(QStringLiteral(", ")), box, 12);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(kAlarm.name()));
            rowLayout->addWidget(line);
        }
        layout->addWidget(box);
    }
    for (const QString &file : change.files)
        layout->addWidget(label(QStringLiteral("📎 ") + file, card, 12));
    if (!change.files.isEmpty())
        layout->addWidget(mutedLabel(
            QStringLiteral("Open the full asset page to download attachments."), card, 12));
    return card;
}

// Lays out the loaded records as a read-only table. The caller must make sure that m_lastDevice is
// set, as it is read without a check. Columns follow the order of the page, not the order in which
// they were ticked, and selected keys that the page lacks are ignored.
QWidget *NativeAssetControlHistoryPanel::deviceTable(QWidget *parent)
{
    QList<AssetControlDeviceLogColumn> shown;
    for (const AssetControlDeviceLogColumn &column : m_lastDevice->columns) {
        if (m_visibleColumns && m_visibleColumns->contains(column.key))
            shown.append(column);
    }
    // The extra column is the fixed "Recorded" one at position 0, which is why chosen columns are
    // placed at index + 1 below.
    auto *table = new QTableWidget(int(m_records.size()), int(shown.size()) + 1, parent);
    table->setObjectName(QStringLiteral("asset-history-device-table"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    auto *recorded = new QTableWidgetItem(QStringLiteral("Recorded"));
    recorded->setToolTip(
        QStringLiteral("Stored device record time · used for latest-first ordering"));
    table->setHorizontalHeaderItem(0, recorded);
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const AssetControlDeviceLogColumn &column = shown[index];
        // The record_time column gets its own heading to tell it from "Recorded" beside it. The
        // tooltip still gives the original label and key.
        auto *header = new QTableWidgetItem(
            column.key == u"record_time" ? QStringLiteral("Device / GPS time") : column.label);
        header->setToolTip(column.label + QStringLiteral(" · ") + column.key);
        table->setHorizontalHeaderItem(int(index) + 1, header);
    }
    for (qsizetype row = 0; row < m_records.size(); ++row) {
        const AssetControlDeviceLogRecord &record = m_records[row];
        table->setItem(int(row), 0,
                       new QTableWidgetItem(record.recordedAt
                                                ? assetControlHistoryTime(*record.recordedAt)
                                                : QStringLiteral("—")));
        for (qsizetype index = 0; index < shown.size(); ++index) {
            const AssetControlDeviceLogColumn &column = shown[index];
            const QJsonValue raw = record.value(column.key);
            QString text;
            // Only strings are parsed as times; numbers, nulls and other JSON values give an
            // invalid QDateTime and go on to the branches below.
            const QDateTime time
                = raw.isString() ? QDateTime::fromString(raw.toString(), Qt::ISODate) : QDateTime();
            // Three sources in order of preference: a parsed time in a date column, then the
            // record's own display text, then the raw value formatted. A date column holding text
            // that does not parse therefore still shows something.
            if (column.isDateTime() && time.isValid())
                text = assetControlHistoryTime(time);
            else if (const std::optional<QString> display = record.displayValue(column.key))
                text = *display;
            else
                text = assetControlHistoryValue(raw);
            table->setItem(int(row), int(index) + 1, new QTableWidgetItem(text));
        }
    }
    table->resizeColumnsToContents();
    // Adds 24 pixels of room but stops at 260: a column of 100 becomes 124, and one of 300 is cut
    // to 260. Widths are settled before the rows are sized, since wrapped text needs taller rows
    // in a narrow column.
    for (int column = 0; column < table->columnCount(); ++column)
        table->setColumnWidth(column, std::min(table->columnWidth(column) + 24, 260));
    // The table scrolls sideways only: its host scrolls it up and down, so
    // it stands as tall as its rows.
    table->verticalHeader()->setMinimumSectionSize(42);
    table->resizeRowsToContents();
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Adds up everything that takes vertical space, after the row heights are final. With a header
    // of 30, ten rows of 42, a scroll bar of 14 and a frame of 1, the height is 30 + 420 + 14 + 2
    // = 466. The horizontal bar is always on, so the space counted for it is always used.
    table->setFixedHeight(
        table->horizontalHeader()->sizeHint().height() + table->verticalHeader()->length()
        + table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth());
    return table;
}
