/*
 * Runs a history screen's bookmark features as coroutines. Each of the two public flows, the list
 * and the save, gets the verified account first and hands it on by value; sameAccount asks again
 * before a store write. The list flow stays suspended while its dialog is open, and edit and
 * remove work beside it, writing through the store and pushing a fresh list into the same dialog.
 * Since the screen can close during a wait, the flows hold a QPointer to this object and test it
 * before touching members again. The busy flag and the pinned account are shared by all of them.
 */
#include "app/history/bookmarks/history_bookmark_actions.h"

#include "app/history/asset_history_screen.h"
#include "app/history/bookmarks/history_bookmark_editor.h"
#include "app/history/bookmarks/history_bookmarks_dialog.h"
#include "app/history/bookmarks/history_bookmarks_store.h"
#include "app/history/controls/history_time_format.h"
#include "app/history/map/history_map_selection.h"
#include "toolkit/foundation/poll_wait.h"
#include "toolkit/widgets/dialogs.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// How often a jump to another day looks whether that day has loaded.
constexpr std::chrono::milliseconds kLoadPoll(20);

} // namespace

const QString HistoryBookmarkActions::kUnverified
    = u"Your account could not be verified for local bookmarks. Reopen history after signing in."_s;
const QString HistoryBookmarkActions::kAccountChanged
    = u"Your account changed. Reopen this history tab."_s;
const QString HistoryBookmarkActions::kFuture
    = u"This bookmark is in the future. Choose an earlier time."_s;
const QString HistoryBookmarkActions::kSaved = u"Bookmark saved on this computer."_s;

// The screen is the QObject parent, so this object goes when the screen does, even with a
// coroutine suspended.
HistoryBookmarkActions::HistoryBookmarkActions(HistoryBookmarkActionsInputs inputs,
                                               AssetHistoryScreen *screen)
    : QObject(screen)
    , m_inputs(std::move(inputs))
    , m_screen(screen)
{ }

void HistoryBookmarkActions::setBusy(bool busy)
{
    // Only a real change is signalled, so a repeated setBusy(false) emits nothing.
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

std::optional<HistoryInstant> HistoryBookmarkActions::currentTime() const
{
    if (!m_screen || !m_screen->controller())
        return std::nullopt;
    // A replay that has no position yet does not end the search: the selected record is asked
    // next.
    if (const HistoryReplayController *replay = m_screen->controller()->replay()) {
        if (replay->position())
            return replay->position();
    }
    if (const AssetHistoryRecord *record = m_screen->selection()->selectedRecord())
        return record->time();
    return std::nullopt;
}

// The first account that passes is pinned for the life of this object. With "u1" pinned, a later
// answer of "u2" throws kAccountChanged, and it keeps throwing until the answer is "u1" again or
// the tab is reopened.
QCoro::Task<QString> HistoryBookmarkActions::_verifiedBookmarkAccount()
{
    std::optional<QString> read;
    // Without a callback `read` stays empty and ends in the same kUnverified error as a lookup
    // that finds no account.
    if (m_inputs.accountNamespace)
        read = co_await m_inputs.accountNamespace();
    // Trimming serves the blank test only; the account is pinned, compared and returned exactly as
    // it was read.
    if (!read || read->trimmed().isEmpty())
        throw HistoryBookmarksStorageException(kUnverified);
    if (m_pinnedAccount && *m_pinnedAccount != *read)
        throw HistoryBookmarksStorageException(kAccountChanged);
    if (!m_pinnedAccount)
        m_pinnedAccount = read;
    const QString account = *read;
    co_return account;
}

// Asks for the account anew instead of trusting the pin. A switched account normally leaves here
// as the exception of _verifiedBookmarkAccount, so callers need both the false branch and a catch.
QCoro::Task<bool> HistoryBookmarkActions::sameAccount(QString account)
{
    const QPointer<HistoryBookmarkActions> self(this);
    const QString now = co_await _verifiedBookmarkAccount();
    co_return self &&m_screen &&now == account;
}

// Needs a live screen with a controller. The asset id is read before the wait, so the list belongs
// to the asset shown at the time of the call.
QCoro::Task<QList<HistoryBookmark>> HistoryBookmarkActions::loaded(QString account)
{
    const QString assetId = m_screen->controller()->asset().id();
    QList<HistoryBookmark> bookmarks
        = co_await m_inputs.store->load(account, assetId, m_inputs.clientId);
    co_return bookmarks;
}

// An edit or a delete can finish after the list has closed; its result is then dropped, and the
// next opening loads the list again.
void HistoryBookmarkActions::listChanged(const QList<HistoryBookmark> &bookmarks)
{
    if (m_dialog)
        m_dialog->setBookmarks(bookmarks);
}

QCoro::Task<> HistoryBookmarkActions::_showBookmarks()
{
    if (m_busy || !available() || !m_screen || !m_screen->controller())
        co_return;
    // Held from here until the dialog has closed and any jump has ended, which keeps a second list
    // or a save from starting in between.
    setBusy(true);
    const QPointer<HistoryBookmarkActions> self(this);
    try {
        const QString account = co_await _verifiedBookmarkAccount();
        if (!self)
            co_return;
        const QList<HistoryBookmark> bookmarks = co_await loaded(account);
        if (!self)
            co_return;
        // The load may have taken a while, so the account is checked once more before its
        // bookmarks are put on screen.
        const bool same = co_await sameAccount(account);
        if (!self)
            co_return;
        if (same) {
            auto *dialog
                = new HistoryBookmarksDialog(bookmarks, currentTime().has_value(), m_screen);
            m_dialog = dialog;
            // The handlers capture the account the list was loaded for, so a later edit or delete
            // is checked against that one. The tasks run on their own; nobody awaits them.
            connect(dialog, &HistoryBookmarksDialog::editRequested, this,
                    [this, account](const HistoryBookmark &bookmark) { edit(account, bookmark); });
            connect(
                dialog, &HistoryBookmarksDialog::deleteRequested, this,
                [this, account](const HistoryBookmark &bookmark) { remove(account, bookmark); });
            dialog->open();
            co_await dialogFinished(dialog);
            if (!self)
                co_return;
            // The dialog is a child of the screen and may be gone after the wait. That counts as
            // no choice.
            const std::optional<HistoryBookmark> chosen
                = m_dialog ? m_dialog->chosen() : std::nullopt;
            const bool add = m_dialog && m_dialog->addChosen();
            if (m_dialog)
                m_dialog->deleteLater();
            // Taken before the account check below, which waits. If it reads 4 here and 5
            // afterwards, another load has begun meanwhile and the choice is dropped.
            const quint64 generation
                = m_screen && m_screen->controller() ? m_screen->controller()->loadGeneration() : 0;
            if (m_screen && (chosen || add)) {
                const bool stillSame = co_await sameAccount(account);
                if (!self)
                    co_return;
                const bool unchanged = stillSame && m_screen && m_screen->controller()
                    && m_screen->controller()->loadGeneration() == generation;
                if (unchanged && add) {
                    // _saveBookmark returns at once while busy is set, so the flag is released
                    // first. It then sets and clears the flag itself, hence the return past the
                    // reset at the end.
                    setBusy(false);
                    co_await _saveBookmark();
                    co_return;
                }
                if (unchanged && chosen)
                    co_await jump(*chosen);
            }
        }
    } catch (const AppException &error) {
        // Control goes on to the reset below, so a failed load does not leave the actions busy.
        if (self && m_screen)
            m_screen->_historyMessage(error.message());
    }
    if (self)
        setBusy(false);
}

// Runs while _showBookmarks holds the busy flag, so it must not test that flag: it would refuse
// every edit.
QCoro::Task<> HistoryBookmarkActions::edit(QString account, HistoryBookmark bookmark)
{
    if (!m_screen || !m_dialog)
        co_return;
    const QPointer<HistoryBookmarkActions> self(this);
    QWidget *over = m_dialog;
    const LiveMapAsset asset = m_screen->controller()->asset();
    const std::optional<HistoryBookmark> existing = bookmark;
    // Passing the existing bookmark keeps its id, and passing its time keeps the moment; the user
    // changes only the name and notes.
    const std::optional<HistoryBookmark> edited
        = co_await showHistoryBookmarkEditor(over, asset, existing, bookmark.time());
    if (!self || !edited || !m_screen || !m_dialog)
        co_return;
    try {
        // The editor may have been open for long, so the account is checked after it closes and
        // right before the write.
        const bool same = co_await sameAccount(account);
        if (!self || !same)
            co_return;
        co_await m_inputs.store->put(account, *edited, m_inputs.clientId);
        if (!self || !m_screen)
            co_return;
        // The list is read back from the store instead of being patched here, so the dialog shows
        // what was really kept.
        const QList<HistoryBookmark> bookmarks = co_await loaded(account);
        if (self)
            listChanged(bookmarks);
    } catch (const AppException &error) {
        if (self && m_screen)
            m_screen->_historyMessage(error.message());
    }
}

QCoro::Task<> HistoryBookmarkActions::remove(QString account, HistoryBookmark bookmark)
{
    if (!m_screen)
        co_return;
    const QPointer<HistoryBookmarkActions> self(this);
    try {
        const bool same = co_await sameAccount(account);
        if (!self || !same)
            co_return;
        // The asset id comes from the bookmark, not from the screen, which may show another asset
        // by now.
        co_await m_inputs.store->remove(account, bookmark.id(), bookmark.assetId(),
                                        m_inputs.clientId);
        if (!self || !m_screen)
            co_return;
        const QList<HistoryBookmark> bookmarks = co_await loaded(account);
        if (self)
            listChanged(bookmarks);
    } catch (const AppException &error) {
        if (self && m_screen)
            m_screen->_historyMessage(error.message());
    }
}

QCoro::Task<> HistoryBookmarkActions::jump(HistoryBookmark bookmark)
{
    const QPointer<HistoryBookmarkActions> self(this);
    QPointer<HistoryScreenController> controller = m_screen->controller();
    const HistoryInstant time = bookmark.time();
    const auto now
        = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Tested before anything else changes, so a refused jump leaves the replay running and the
    // selection as it was.
    if (time > now) {
        m_screen->_historyMessage(kFuture);
        co_return;
    }
    if (HistoryReplayController *replay = controller->replay())
        replay->pause();
    if (!controller->window().contains(time)) {
        // The load below is expected to raise the generation by exactly one. From 7 it becomes 8;
        // a 9 means that another load has replaced this one, which ends both the polling and the
        // jump.
        const quint64 before = controller->loadGeneration();
        // The day is the local one: 23:30 UTC on 1 May is loaded as 2 May where clocks are two
        // hours ahead.
        controller->load(HistoryTimeFormat::localDate(time));
        // Polled: QCoro's wait for a signal with a timeout can still run its
        // queued slot after the timeout ended the wait and freed it.
        while (self && controller && controller->loading()
               && controller->loadGeneration() == before + 1)
            co_await waitUnlessGone(kLoadPoll, controller.data());
        if (!self || !m_screen || !controller || controller->loadGeneration() != before + 1)
            co_return;
    }
    HistoryMapSelection *selection = m_screen->selection();
    selection->clearTrip();
    selection->setHighlightedLocation(std::nullopt);
    m_screen->setEventFilters({});
    m_screen->choosePanel(HistoryPanelType::dataPoint);
    // Fetched again because the load may have replaced the replay that was paused above.
    HistoryReplayController *replay = controller->replay();
    if (!replay)
        co_return;
    replay->clearRange();
    replay->seek(time);
    // Where the replay has no record at that time, the seek still stands and no record is
    // selected.
    if (const AssetHistoryRecord *record = replay->record())
        selection->_select(record);
}

QCoro::Task<> HistoryBookmarkActions::_saveBookmark(std::optional<HistoryInstant> selectedTime)
{
    // Fixed before the first wait, so a replay that runs on while the editor is open does not
    // shift the bookmark.
    const std::optional<HistoryInstant> time = selectedTime ? selectedTime : currentTime();
    if (!time || m_busy || !available() || !m_screen)
        co_return;
    setBusy(true);
    const QPointer<HistoryBookmarkActions> self(this);
    try {
        const QString account = co_await _verifiedBookmarkAccount();
        if (self && m_screen) {
            const LiveMapAsset asset = m_screen->controller()->asset();
            QWidget *over = m_screen;
            const std::optional<HistoryBookmark> none;
            const std::optional<HistoryBookmark> made
                = co_await showHistoryBookmarkEditor(over, asset, none, *time);
            if (!self)
                co_return;
            // Stays false when the editor was cancelled, which skips the account check, the write
            // and the message, but still reaches the busy reset.
            bool same = false;
            if (made && m_screen)
                same = co_await sameAccount(account);
            if (self && same) {
                co_await m_inputs.store->put(account, *made, m_inputs.clientId);
                if (self && m_screen)
                    m_screen->_historyMessage(kSaved);
            }
        }
    } catch (const AppException &error) {
        if (self && m_screen)
            m_screen->_historyMessage(error.message());
    }
    if (self)
        setBusy(false);
}
