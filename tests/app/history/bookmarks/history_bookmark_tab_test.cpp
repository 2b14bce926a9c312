// Bookmarks in a history tab against the demo platform: the moment saved
// through the editor, the list, a jump to another day and one refused for
// being in the future; pictures of the list and the editor, light and dark.
#include "app/history/asset_history_screen.h"
#include "app/history/bookmarks/history_bookmark_actions.h"
#include "app/history/bookmarks/history_bookmark_editor.h"
#include "app/history/bookmarks/history_bookmarks_dialog.h"
#include "app/history/bookmarks/history_bookmarks_store.h"
#include "app/history/controls/history_time_format.h"
#include "app/history/map/history_map_selection.h"
#include "app/history/map/history_map_view.h"
#include "app/history/native_history_workspace.h"
#include "tests/app/live_map/screen/live_map_screen_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace live_map_screen_fixture;
using namespace Qt::StringLiterals;

namespace {

// Opens a history tab on the demo platform and takes bookmarks through it from the screen, the way
// a user would. openHistory builds the tab inside a bare host widget, loaded says when its day is
// there, and awaitChild waits for the dialogs the actions raise. The tab and the tests share one
// bookmarks store, so what a test puts in directly also shows in the tab's list. A step that
// starts a bookmark action waits for busy() to fall before it reads the outcome.
constexpr auto kLoadLimit = 15s;

// The screen may still be null while the workspace opens, which counts as not loaded. The history
// is checked besides the loading flag, because a load that has ended need not have brought one.
bool loaded(const NativeHistoryWorkspace *workspace)
{
    const HistoryScreenController *state
        = workspace->screen() ? workspace->screen()->controller() : nullptr;
    return state && !state->loading() && state->history();
}

} // namespace

class HistoryBookmarkTabTest : public LiveMapTabTest
{
protected:
    // The tab holds a pointer to the bookmarks store of this fixture, so the tab goes first and
    // the base class clears up after it. After a test that opened nothing the pointer is null and
    // the delete does nothing.
    void TearDown() override
    {
        delete host.data();
        LiveMapTabTest::TearDown();
    }

    // Opens today's history of the manager client's first asset. An earlier tab is deleted first,
    // so a test can call this again, but pointers into the old tab are then dead. The workspace
    // belongs to the host.
    NativeHistoryWorkspace *openHistory(bool dark = false)
    {
        const QString assetId = fleet().assetsOf({DemoFleet::kManagerClientId}).first();
        delete host.data();
        host = new QWidget;
        host->resize(1400, 900);
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        NativeHistoryTabOptions options;
        options.darkMap = dark;
        const NativeHistoryTabRequest request(assetId, u"Truck 7"_s, DemoFleet::kManagerClientId,
                                              QDate::currentDate(), options);
        // The scope is captured by value, so verifyAccount answers for the account that was
        // current when the context was made.
        auto *workspace = qobject_cast<NativeHistoryWorkspace *>(historyTabBuilder([this] {
            LiveMapTabContext made = context();
            const AccountScope scope = accountScope();
            made.verifyAccount = [scope] { return verifiedAs(scope); };
            made.bookmarks = &bookmarks;
            return made;
        })(host, request));
        column->addWidget(workspace);
        host->show();
        return workspace;
    }

    QString account() const { return accountScope().accountNamespace(); }

    // The search is repeated on each poll, since the dialogs appear some time after the call that
    // asks for them. When the wait runs out, the last find is returned: null, or a child that is
    // not visible yet.
    template<typename T> T *awaitChild(QWidget *root)
    {
        T *found = nullptr;
        awaitCondition([&] {
            found = root->findChild<T *>();
            return found && found->isVisible();
        });
        return found;
    }

    // Must stay above the store: members are initialised in the order declared, and the store's
    // initialiser reads this path.
    QTemporaryDir folder;
    // The first function hands out a null sync, so these bookmarks stay in the temporary folder.
    HistoryBookmarksStore bookmarks {
        [](const QString &) { return QPointer<NativePreferencesSync>(); },
        [path = folder.path()] { return readPath(path); }};
    QPointer<QWidget> host;
};

TEST_F(HistoryBookmarkTabTest, aSavedMomentIsListedAndABookmarkOfAnotherDayLoadsThatDay)
{
    NativeHistoryWorkspace *workspace = openHistory();
    ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
    AssetHistoryScreen *screen = workspace->screen();
    HistoryBookmarkActions *actions = screen->bookmarks();
    // The toolbar is rebuilt with the layout: look the button up each time.
    const auto button = [&] { return screen->findChild<QPushButton *>(u"history-bookmarks"_s); };
    ASSERT_TRUE(button());
    // The address of this record goes to _select further down, before another day is loaded.
    const AssetHistoryRecord &record = screen->controller()->history()->records().at(3);

    actions->_saveBookmark(record.time());
    EXPECT_TRUE(actions->busy());
    // This wait is meant to run out: for 200 ms the button must not come back while the editor is
    // open.
    EXPECT_FALSE(awaitCondition([&] { return button()->isEnabled(); }, 200ms));
    auto *editor = awaitChild<HistoryBookmarkEditor>(screen);
    ASSERT_TRUE(editor);
    editor->findChild<QLineEdit *>(u"history-bookmark-title"_s)->setText(u"Depot"_s);
    editor->save();
    ASSERT_TRUE(awaitCondition([&] { return !actions->busy(); }));
    EXPECT_EQ(screen->findChild<QLabel *>(u"history-message"_s)->text(),
              HistoryBookmarkActions::kSaved);
    EXPECT_TRUE(button()->isEnabled());

    // The map's record card offers the same, disabled while it runs.
    screen->selection()->_select(&record);
    const auto cardBookmark
        = [&] { return screen->map()->findChild<QPushButton *>(u"history-record-bookmark"_s); };
    ASSERT_TRUE(awaitCondition([&] { return cardBookmark() && cardBookmark()->isVisible(); }));
    cardBookmark()->click();
    EXPECT_TRUE(actions->busy());
    EXPECT_FALSE(cardBookmark()->isEnabled());
    editor = awaitChild<HistoryBookmarkEditor>(screen);
    ASSERT_TRUE(editor);
    // Cancelling ends the action as well and saves nothing, which the count of three further down
    // confirms: Depot and the two bookmarks put in directly.
    editor->reject();
    ASSERT_TRUE(awaitCondition([&] { return !actions->busy(); }));
    EXPECT_TRUE(cardBookmark()->isEnabled());

    const QString assetId = screen->controller()->asset().id();
    const QDate yesterday = QDate::currentDate().addDays(-1);
    const HistoryInstant earlier = HistoryTimeFormat::instantAt(yesterday, 10, 30, 0);
    // Goes past the editor, straight into the shared store. Account, asset and client have to
    // match those of the tab, or its list would not show the entry.
    awaitTask(bookmarks.put(account(),
                            HistoryBookmark(u"e1"_s, assetId, u"Truck 7"_s, u"Yesterday"_s,
                                            u"Check the gate"_s, earlier),
                            DemoFleet::kManagerClientId));
    // Two hours ahead is in the future even when it crosses midnight: at 23:00 it gives 01:00 of
    // the next day.
    const HistoryInstant later = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now() + std::chrono::hours(2));
    awaitTask(bookmarks.put(account(),
                            HistoryBookmark(u"f1"_s, assetId, u"Truck 7"_s, u"Later"_s, {}, later),
                            DemoFleet::kManagerClientId));

    button()->click();
    auto *list = awaitChild<HistoryBookmarksDialog>(screen);
    ASSERT_TRUE(list);
    // Saved in the order Depot, Yesterday, Later, but listed by time, so index 0 is yesterday at
    // 10:30 and index 2 the one in the future.
    ASSERT_EQ(list->bookmarks().size(), 3);
    EXPECT_EQ(list->bookmarks().at(0).title(), u"Yesterday"_s);
    EXPECT_EQ(list->bookmarks().at(1).title(), u"Depot"_s);
    saveScreenshot(list, u"history-bookmarks-list"_s);
    list->choose(list->bookmarks().at(2));
    ASSERT_TRUE(awaitCondition([&] { return !actions->busy(); }));
    EXPECT_EQ(screen->findChild<QLabel *>(u"history-message"_s)->text(),
              HistoryBookmarkActions::kFuture);

    // Leaves the data point view on purpose, so the check after the jump shows that the jump
    // itself brought that view back.
    screen->choosePanel(HistoryPanelType::usageGraph);
    const quint64 generation = screen->controller()->loadGeneration();
    button()->click();
    list = awaitChild<HistoryBookmarksDialog>(screen);
    ASSERT_TRUE(list);
    list->choose(list->bookmarks().at(0));
    ASSERT_TRUE(awaitCondition([&] { return !actions->busy(); }, kLoadLimit));
    HistoryScreenController *state = screen->controller();
    // One more than before the jump: the other day was loaded once, not twice.
    EXPECT_EQ(state->loadGeneration(), generation + 1);
    EXPECT_EQ(state->day(), yesterday);
    EXPECT_EQ(state->view(), HistoryPanelType::dataPoint);
    ASSERT_TRUE(state->replay() && state->replay()->position());
    EXPECT_EQ(*state->replay()->position(), earlier);
    // Compares pointers: the map's selection and the replay must stand on the very same record.
    EXPECT_EQ(screen->selection()->selectedRecord(), state->replay()->record());
}

TEST_F(HistoryBookmarkTabTest, screenshotsOfTheBookmarkEditorLightAndDark)
{
    if (!screenshotsWanted())
        GTEST_SKIP() << "CORVESSEN_SHOTS_DIR is not set";
    for (const bool dark : {false, true}) {
        platformTheme().setValue(dark ? CVTheme::dark : CVTheme::light);
        NativeHistoryWorkspace *workspace = openHistory(dark);
        ASSERT_TRUE(awaitCondition([&] { return loaded(workspace); }, kLoadLimit));
        AssetHistoryScreen *screen = workspace->screen();
        screen->bookmarks()->_saveBookmark(screen->controller()->history()->records().at(2).time());
        auto *editor = awaitChild<HistoryBookmarkEditor>(screen);
        ASSERT_TRUE(editor);
        awaitTask(QCoro::sleepFor(300ms));
        saveScreenshot(
            editor, dark ? u"history-bookmark-editor-dark"_s : u"history-bookmark-editor-light"_s);
        saveScreenshot(
            host, dark ? u"history-bookmark-screen-dark"_s : u"history-bookmark-screen-light"_s);
        // The next pass deletes this tab, so the running action is ended and waited for first.
        editor->reject();
        ASSERT_TRUE(awaitCondition([&] { return !screen->bookmarks()->busy(); }));
    }
}
