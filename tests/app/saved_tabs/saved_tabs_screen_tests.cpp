/*
 * Drives the saved-tabs screen, its dialogs, the edit functions and the save flow against a store
 * in a temporary folder. A screen test typically saves a sample document, shows a widget in
 * ScreenWindow, clicks or types, waits until the controller is idle and then reads the store
 * again, so that the file counts and not just the display. Dialog calls return a task that
 * finishes once the dialog is done with; the task is started first, the dialog awaited and
 * operated, and the task awaited last. Awaiting it earlier would wait for input that has not been
 * sent.
 */
#include "app/account/saved_tabs_account_exception.h"
#include "app/saved_tabs/saved_tabs_dialogs.h"
#include "app/saved_tabs/saved_tabs_edits.h"
#include "app/saved_tabs/saved_tabs_save_flow.h"
#include "app/saved_tabs/saved_tabs_screen.h"
#include "app/saved_tabs/saved_tabs_store.h"
#include "app/workspace/native_tab_scopes.h"
#include "tests/app/map_preferences/preferences_test_support.h"
#include "tests/app/saved_tabs/saved_tabs_test_support.h"
#include "tests/support/screenshots.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "toolkit/widgets/scope.h"
#include "toolkit/widgets/snack_bar_messenger.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QLabel>

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

SavedTabEntry page(const QString &id, const QString &title, const QString &path)
{
    SavedTabEntry entry;
    entry.id = id;
    entry.title = title;
    // The path is appended as text, so it must start with a slash; it may carry a query, as
    // /maintenance/overdue/?sort=due does.
    entry.url = QUrl(kOrigin.toString() + path);
    return entry;
}

// An entry bound to another user. The editor shows whom it opens as, and has to hand back the id,
// the user and the colour unchanged.
SavedTabEntry isolatedPage()
{
    SavedTabEntry entry = page(QStringLiteral("t3"), QStringLiteral("Depot schedule"),
                               QStringLiteral("/schedules/depot/"));
    entry.targetWebsiteUserId = 77;
    entry.userName = QStringLiteral("Sam Ortiz");
    entry.colour = 0xFF2E7D32;
    return entry;
}

// Two sets that cover both states: s1 has three tabs, a selected tab and the startup role, while
// s2 has no tabs and so no selection. The tests use these ids and counts, also inside button names
// such as open-set-s2, so a change here has to be carried through them.
SavedTabsDocument sampleDocument()
{
    SavedTabSet morning {QStringLiteral("s1"),
                         QStringLiteral("Morning checks"),
                         {page(QStringLiteral("t1"), QStringLiteral("Fleet overview"),
                               QStringLiteral("/dashboard/")),
                          page(QStringLiteral("t2"), QStringLiteral("Overdue services"),
                               QStringLiteral("/maintenance/overdue/?sort=due")),
                          isolatedPage()},
                         QStringLiteral("t1")};
    SavedTabSet empty {QStringLiteral("s2"), QStringLiteral("Month end"), {}, std::nullopt};
    return SavedTabsDocument {{morning, empty}, QStringLiteral("s1")};
}

QStringList labelTexts(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        // isVisibleTo asks whether the label would show if root were shown. Hidden labels are left
        // out, and root itself need not be on screen.
        if (label->isVisibleTo(root))
            texts.append(label->text());
    }
    return texts;
}

// A window as the app shows a screen: a navigator under a snack-bar
// messenger, the page as its first route.
struct ScreenWindow
{
    SnackBarMessenger messenger;
    // Members are initialised in the order they are declared, and the constructor's initialiser
    // for root already pushes onto navigator, so navigator has to stay above root.
    Navigator *navigator = new Navigator;
    // Held as a member so that the task of the first route lives as long as the window.
    QCoro::Task<QVariant> root;

    explicit ScreenWindow(QWidget *page)
        : root(navigator->push(new Route(QStringLiteral("/"), page)))
    {
        messenger.setChild(navigator);
        messenger.resize(760, 820);
        messenger.show();
    }

    // The widget of the dialog on top, once one is shown.
    QWidget *dialog()
    {
        Route *top = navigator->currentRoute();
        // The page is the first route, so a dialog exists only from the second route on. Null
        // means that none is open, and the tests poll for that to change after starting a dialog.
        return navigator->routes().size() > 1 ? top : nullptr;
    }
};

class SavedTabsScreenTest : public ::testing::Test
{
protected:
    // Declared before store, whose initialiser needs the path. Members are destroyed in reverse
    // order, so the folder is deleted after the store has gone. Each test gets its own fixture and
    // therefore starts without a saved file.
    QTemporaryDir folder;
    SavedTabsStore store {nullptr, directoryAt(folder.path())};
    SavedTabsAccount account = accountAt(kOrigin);
    QList<SavedTabSet> openedSets;

    SavedTabsScreenInputs inputs()
    {
        SavedTabsScreenInputs made;
        made.account = account;
        made.store = &store;
        made.openSet = [this](SavedTabSet set) { return recordOpening(set); };
        return made;
    }

    // Takes the place of opening tabs: it notes the set and finishes at once. The set is taken by
    // value, so the coroutine frame has its own copy.
    QCoro::Task<void> recordOpening(SavedTabSet set)
    {
        openedSets.append(set);
        co_return;
    }

    // Reads through the store instead of asking the controller, so a change that reached only the
    // screen does not pass.
    SavedTabsDocument stored() { return awaitTask(store.load(account)); }

    // Loading and saving go on after a constructor or click has returned, and a check made before
    // both flags clear could see the former state. The helper returns void because ASSERT_TRUE
    // leaves its function with a plain return.
    static void waitIdle(SavedTabsScreen &screen)
    {
        ASSERT_TRUE(awaitCondition(
            [&] { return !screen.controller().loading() && !screen.controller().busy(); }));
    }
};

} // namespace

TEST_F(SavedTabsScreenTest, ShowsEachSetWithItsPagesAndStartupChoice)
{
    // Saved before the screen is made, because the screen loads the document by itself.
    awaitTask(store.save(account, sampleDocument()));
    auto *screen = new SavedTabsScreen(inputs());
    ScreenWindow window(screen);
    waitIdle(*screen);
    QTest::qWait(50);
    saveScreenshot(&window.messenger, QStringLiteral("saved_tabs_screen"));

    const QStringList texts = labelTexts(screen);
    EXPECT_TRUE(texts.contains(QStringLiteral("3 tabs · Opens at startup")));
    EXPECT_TRUE(texts.contains(QStringLiteral("0 tabs")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Add pages to this set.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Sam Ortiz")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Saved for Dana Manager")));
    // s2 has no tabs, so there is nothing to open, now or at startup, and both of its buttons must
    // be disabled.
    auto *emptyOpen = screen->findChild<QAbstractButton *>(QStringLiteral("open-set-s2"));
    auto *emptyStartup = screen->findChild<QAbstractButton *>(QStringLiteral("startup-set-s2"));
    ASSERT_TRUE(emptyOpen && emptyStartup);
    EXPECT_FALSE(emptyOpen->isEnabled());
    EXPECT_FALSE(emptyStartup->isEnabled());
    EXPECT_EQ(screen->findChild<QAbstractButton *>(QStringLiteral("startup-set-s1"))->toolTip(),
              QStringLiteral("Do not open at startup"));

    // s1 is already the startup set, so this click is the off side of the toggle and leaves the
    // document with no startup set.
    screen->findChild<QAbstractButton *>(QStringLiteral("startup-set-s1"))->click();
    waitIdle(*screen);
    EXPECT_FALSE(stored().startupSetId.has_value());
    screen->findChild<QAbstractButton *>(QStringLiteral("open-set-s1"))->click();
    waitIdle(*screen);
    ASSERT_EQ(openedSets.size(), 1);
    EXPECT_EQ(openedSets.first().id, QStringLiteral("s1"));
}

TEST_F(SavedTabsScreenTest, AsATabItClosesOnceASetOpensAndStaysWhenOpeningFails)
{
    awaitTask(store.save(account, sampleDocument()));
    bool refuse = true;
    SavedTabsScreenInputs made = inputs();
    // This lambda is not a coroutine, as it has no co_ keyword: the refusal is thrown straight out
    // of the call, before there is a task to hold it. Since refuse is captured by reference, the
    // same screen meets both outcomes.
    made.openSet = [this, &refuse](SavedTabSet set) -> QCoro::Task<void> {
        if (refuse)
            throw SavedTabsAccountException(QStringLiteral("A tab set is already opening."));
        return recordOpening(std::move(set));
    };
    auto *tab = new QWidget;
    int closes = 0;
    NativeWorkspaceTabScopeData data;
    data.closeTab = nativeScopeAction<void()>([&closes] { ++closes; });
    // The scope is attached before the screen is built inside the tab. Its closeTab action only
    // counts here, so the widgets stay alive for the checks.
    attachScope(tab, new NativeWorkspaceTabScope(data, tab));
    auto *screen = new SavedTabsScreen(std::move(made), nullptr, tab);
    ScreenWindow window(tab);
    waitIdle(*screen);

    const auto openFirstSet = [&] {
        screen->findChild<QAbstractButton *>(QStringLiteral("open-set-s1"))->click();
        waitIdle(*screen);
    };
    openFirstSet();
    refuse = false;
    openFirstSet();
    // waitIdle watches the controller and not the close, so this polls. One close after two tries
    // means that the refused try closed nothing; otherwise the count would be 2.
    ASSERT_TRUE(awaitCondition([&] { return closes > 0; }));
    EXPECT_EQ(closes, 1) << "a set that did not open leaves the screen for another try";
    EXPECT_EQ(openedSets.size(), 1);
}

TEST_F(SavedTabsScreenTest, ASetNameThatLooksLikeMarkupShowsAsTyped)
{
    const QString name = QStringLiteral("<img src=\"x\"><b>Night</b> shift");
    awaitTask(store.save(
        account,
        SavedTabsDocument {{{QStringLiteral("s9"), name, {}, std::nullopt}}, std::nullopt}));
    auto *screen = new SavedTabsScreen(inputs());
    ScreenWindow window(screen);
    waitIdle(*screen);

    const QList<QLabel *> labels = screen->findChildren<QLabel *>();
    // text() gives back the raw string whether or not the label renders it as markup, so finding
    // the label does not settle the matter yet.
    const auto shown = std::find_if(labels.begin(), labels.end(),
                                    [&](const QLabel *label) { return label->text() == name; });
    ASSERT_NE(shown, labels.end());
    // The format decides. Under QLabel's default, Qt::AutoText, this name would be taken for rich
    // text and drawn as an image and bold letters.
    EXPECT_EQ((*shown)->textFormat(), Qt::PlainText);
}

TEST_F(SavedTabsScreenTest, ANewSetIsNamedInADialogAndSavedBeforeItShows)
{
    auto *screen = new SavedTabsScreen(inputs());
    ScreenWindow window(screen);
    waitIdle(*screen);
    ASSERT_NE(screen->findChild<QWidget *>(QStringLiteral("saved-tabs-empty")), nullptr);
    QTest::qWait(50);
    saveScreenshot(&window.messenger, QStringLiteral("saved_tabs_screen_empty"));

    QCoro::Task<void> naming = screen->newSet();
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    QLineEdit *name = window.dialog()->findChild<QLineEdit *>();
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().isEmpty());
    // A name of blanks counts as no name: the dialog stays open with a message, and the naming
    // task is still pending.
    name->setText(QStringLiteral("   "));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(labelTexts(window.dialog()).contains(QStringLiteral("Enter a name.")));
    // The name is trimmed at both ends but keeps its inner space, so "Night shift" is stored.
    name->setText(QStringLiteral("  Night shift "));
    QTest::qWait(50);
    saveScreenshot(&window.messenger, QStringLiteral("saved_tabs_name_dialog"));
    QTest::keyClick(name, Qt::Key_Return);
    awaitTask(std::move(naming));
    waitIdle(*screen);
    ASSERT_EQ(stored().sets.size(), 1);
    EXPECT_EQ(stored().sets.first().name, QStringLiteral("Night shift"));
    EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Night shift")));
}

TEST_F(SavedTabsScreenTest, AnotherAccountReloadsAndDropsTheOldAccountsDialog)
{
    awaitTask(store.save(account, sampleDocument()));
    auto *screen = new SavedTabsScreen(inputs());
    ScreenWindow window(screen);
    waitIdle(*screen);

    // Opened for the first account and left open across the switch below.
    QCoro::Task<void> naming = screen->newSet();
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    SavedTabsScreenInputs other = inputs();
    // The origin is the same and only the user id differs. That is enough for a separate saved
    // document, which is still empty.
    other.account = accountAt(kOrigin, 202);
    screen->controller().setInputs(other);
    waitIdle(*screen);
    EXPECT_TRUE(screen->controller().document().sets.isEmpty());

    // The old dialog still takes input after the switch, but its result belongs to an account that
    // is no longer shown. The name must therefore reach neither account's file.
    QLineEdit *name = window.dialog()->findChild<QLineEdit *>();
    name->setText(QStringLiteral("Late"));
    QTest::keyClick(name, Qt::Key_Return);
    awaitTask(std::move(naming));
    waitIdle(*screen);
    EXPECT_TRUE(awaitTask(store.load(other.account)).sets.isEmpty());
    EXPECT_EQ(stored(), sampleDocument());
}

TEST_F(SavedTabsScreenTest, AFailedLoadOffersRetryAndAFailedSaveKeepsThePage)
{
    // Nothing has been saved yet, so the folder may be absent, and QFile does not create
    // directories.
    QDir().mkpath(folder.filePath(QStringLiteral("saved_tabs")));
    // Has to match the name the store gives this account's file; under another path the broken
    // bytes would not be read.
    const QString path = folder.filePath(QStringLiteral("saved_tabs/") + account.scope()->fileStem()
                                         + QStringLiteral(".json"));
    // Truncate drops the former content, and the QFile destructor flushes and closes the file
    // before the lambda returns, so the next load sees all the bytes.
    const auto writeFile = [&](const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    writeFile("not json");
    auto *screen = new SavedTabsScreen(inputs());
    ScreenWindow window(screen);
    waitIdle(*screen);
    EXPECT_EQ(screen->controller().error(), QStringLiteral("Saved tabs could not be loaded."));
    // Without a loaded document there is nothing a new set could be added to, so the button is
    // disabled until a retry succeeds.
    EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("saved-tabs-new-set"))->isEnabled());
    QTest::qWait(50);
    saveScreenshot(&window.messenger, QStringLiteral("saved_tabs_screen_error"));

    // The broken file is removed first so that the save does not meet it. Retry then finds the
    // sample document.
    QFile::remove(path);
    awaitTask(store.save(account, sampleDocument()));
    screen->findChild<QAbstractButton *>(QStringLiteral("saved-tabs-retry"))->click();
    waitIdle(*screen);
    ASSERT_FALSE(screen->controller().error().has_value());

    // Now the screen holds a good document while the file behind it is broken. An edit made in
    // this state fails to save, and the user is told so in the snack bar.
    writeFile("not json");
    screen->findChild<QAbstractButton *>(QStringLiteral("startup-set-s1"))->click();
    waitIdle(*screen);
    EXPECT_EQ(window.messenger.currentMessage(),
              QStringLiteral("Changes could not be saved. Please try again."));
    // The click would have cleared the startup set. As the save failed, the controller keeps the
    // document it had, with s1 still opening at startup.
    EXPECT_EQ(screen->controller().document(), sampleDocument());
}

TEST_F(SavedTabsScreenTest, TheSaveTabsDialogNamesTheCapturedTabsAndKeepsTheSelection)
{
    auto *page = new QWidget;
    ScreenWindow window(page);
    // The local variable page hides the helper of the same name, hence ::page, which also finds
    // names in the unnamed namespace.
    const QList<SavedTabEntry> entries {
        ::page(QStringLiteral("a"), QStringLiteral("Reports"), QStringLiteral("/reports/")),
        ::page(QStringLiteral("b"), QStringLiteral("Live map"), QStringLiteral("/map/")),
        isolatedPage()};
    QCoro::Task<std::optional<SavedTabSet>> saving
        = showSaveTabsDialog(page, QStringLiteral("b"), false, entries, kOrigin);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    QLineEdit *name = window.dialog()->findChild<QLineEdit *>();
    EXPECT_EQ(name->text(), QStringLiteral("Saved tabs"));
    QTest::qWait(50);
    saveScreenshot(&window.messenger, QStringLiteral("save_tabs_dialog"));
    name->setText(QStringLiteral(" Depot run "));
    QTest::keyClick(name, Qt::Key_Return);
    const std::optional<SavedTabSet> set = awaitTask(std::move(saving));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->name, QStringLiteral("Depot run"));
    // The entries come back whole and in order, including the one that belongs to another user.
    EXPECT_EQ(set->tabs, entries);
    EXPECT_EQ(set->selectedTabId, QStringLiteral("b"));

    // No entry has the id "gone", so the selection falls back to the first entry, a. For a single
    // tab the suggested name is that entry's title instead of the general "Saved tabs".
    QCoro::Task<std::optional<SavedTabSet>> single
        = showSaveTabsDialog(page, QStringLiteral("gone"), true, {entries.first()}, kOrigin);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    EXPECT_EQ(window.dialog()->findChild<QLineEdit *>()->text(), QStringLiteral("Reports"));
    // One page is a tab to the user, not a set.
    const auto labels = window.dialog()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                            [](const QLabel *label) { return label->text() == u"Tab name"; }));
    EXPECT_FALSE(std::any_of(labels.cbegin(), labels.cend(),
                             [](const QLabel *label) { return label->text() == u"Set name"; }));
    QTest::keyClick(window.dialog()->findChild<QLineEdit *>(), Qt::Key_Return);
    EXPECT_EQ(awaitTask(std::move(single))->selectedTabId, QStringLiteral("a"));
}

TEST_F(SavedTabsScreenTest, TheTabEditorTakesOnlyReusableAddressesAndKeepsTheOwner)
{
    auto *page = new QWidget;
    ScreenWindow window(page);
    QCoro::Task<std::optional<SavedTabEntry>> editing
        = showSavedTabEditor(page, isolatedPage(), kOrigin);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    // The second input is the address. The size check guards the index used from here on.
    const QList<QLineEdit *> fields = window.dialog()->findChildren<QLineEdit *>();
    ASSERT_EQ(fields.size(), 2);
    EXPECT_TRUE(labelTexts(window.dialog()).contains(QStringLiteral("Opens as Sam Ortiz")));
    // One address for each kind of refusal: another host, an account page and a token in the
    // query. The dialog has to stay open each time, because the next round types into the same
    // field.
    for (const QString &address :
         {QStringLiteral("https://other.example/map/"), kOrigin.toString() + "/accounts/",
          kOrigin.toString() + "/map/?token=x"}) {
        fields[1]->setText(address);
        QTest::keyClick(fields[1], Qt::Key_Return);
        EXPECT_TRUE(
            labelTexts(window.dialog())
                .contains(QStringLiteral("Enter a reusable page address on this platform.")))
            << address.toStdString();
    }
    // Blanks around the address are trimmed before it is checked and stored.
    fields[1]->setText(QStringLiteral("  ") + kOrigin.toString() + QStringLiteral("/yard/  "));
    QTest::qWait(50);
    saveScreenshot(&window.messenger, QStringLiteral("saved_tab_editor"));
    QTest::keyClick(fields[1], Qt::Key_Return);
    const std::optional<SavedTabEntry> edited = awaitTask(std::move(editing));
    ASSERT_TRUE(edited.has_value());
    EXPECT_EQ(edited->url, QUrl(kOrigin.toString() + QStringLiteral("/yard/")));
    // The id, the user and the colour have no input in the dialog, so they must be carried over
    // from the entry passed in. Without the user id the page would no longer belong to anyone in
    // particular.
    EXPECT_EQ(edited->id, QStringLiteral("t3"));
    EXPECT_EQ(edited->targetWebsiteUserId, 77);
    EXPECT_EQ(edited->colour, 0xFF2E7D32u);

    // Passing no entry means adding one; the address then starts as the origin plus a slash.
    QCoro::Task<std::optional<SavedTabEntry>> adding
        = showSavedTabEditor(page, std::nullopt, kOrigin);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    EXPECT_EQ(window.dialog()->findChildren<QLineEdit *>()[1]->text(),
              kOrigin.toString() + QStringLiteral("/"));
    // Closing the dialog without confirming gives an empty optional, not an entry with the
    // prefilled address.
    window.navigator->maybePop();
    EXPECT_FALSE(awaitTask(std::move(adding)).has_value());
}

TEST(SavedTabsEditsTest, DeletingKeepsSelectionAndStartupConsistent)
{
    // The edit functions return a changed copy. This document stays as built, which is why the
    // later checks can start from it again.
    const SavedTabsDocument document = sampleDocument();
    SavedTabsDocument edited
        = SavedTabsEdits::deleteTab(document, QStringLiteral("s1"), QStringLiteral("t1"));
    // The selected tab t1 is the one deleted, so the tab after it, t2, takes over.
    EXPECT_EQ(edited.set(QStringLiteral("s1"))->selectedTabId, QStringLiteral("t2"));
    edited = SavedTabsEdits::deleteTab(edited, QStringLiteral("s1"), QStringLiteral("t2"));
    edited = SavedTabsEdits::deleteTab(edited, QStringLiteral("s1"), QStringLiteral("t3"));
    // With t2 and t3 gone as well, no tab is left to select, and an empty set cannot stay the
    // startup set.
    EXPECT_FALSE(edited.set(QStringLiteral("s1"))->selectedTabId.has_value());
    EXPECT_FALSE(edited.startupSetId.has_value());
    // There is no place before the first set, so this returns the document unchanged instead of
    // failing.
    EXPECT_EQ(SavedTabsEdits::moveSet(document, 0, -1), document);
    EXPECT_EQ(SavedTabsEdits::moveSet(document, 0, 1).sets.first().id, QStringLiteral("s2"));
    // s1 was the startup set, and a startup id must not outlive the set it names.
    EXPECT_FALSE(
        SavedTabsEdits::deleteSet(document, QStringLiteral("s1")).startupSetId.has_value());
    // s2 had no selection, so its first tab also becomes the selected one.
    const SavedTabsDocument added = SavedTabsEdits::putTab(
        document, QStringLiteral("s2"),
        page(QStringLiteral("n"), QStringLiteral("N"), QStringLiteral("/n/")));
    EXPECT_EQ(added.set(QStringLiteral("s2"))->selectedTabId, QStringLiteral("n"));
}

namespace {

// Hands out the accounts in turn and then repeats the last: with two in the list, the first call
// gives the first and every later call the second. The list must not start empty, as first() needs
// an element. The pointer is taken by value, so the coroutine frame keeps the list alive.
QCoro::Task<SavedTabsAccount> nextAccount(std::shared_ptr<QList<SavedTabsAccount>> accounts)
{
    SavedTabsAccount account = accounts->size() > 1 ? accounts->takeFirst() : accounts->first();
    co_return account;
}

} // namespace

TEST_F(SavedTabsScreenTest, SavingCapturedTabsAppendsASetAndSaysWhatWasLeftOut)
{
    awaitTask(store.save(account, sampleDocument()));
    auto *page = new QWidget;
    ScreenWindow window(page);
    auto accounts = std::make_shared<QList<SavedTabsAccount>>(QList<SavedTabsAccount> {account});
    SavedTabsSaveFlow flow {[accounts] { return nextAccount(accounts); }, &store, kOrigin, {}};

    // An empty snapshot ends with a message and no dialog, so this task can be awaited directly.
    EXPECT_EQ(
        awaitTask(saveCapturedTabs(page, {}, flow)),
        QStringLiteral("This page has no reusable address. Save the page that opens it instead."));

    SavedTabsSnapshot snapshot;
    snapshot.entries
        = {::page(QStringLiteral("e1"), QStringLiteral("Yard"), QStringLiteral("/yard/")),
           ::page(QStringLiteral("e2"), QStringLiteral("Gate"), QStringLiteral("/gate/"))};
    snapshot.selectedEntryId = QStringLiteral("e2");
    // The two counts stay apart because each has its own wording, both in the dialog and in the
    // final message.
    snapshot.skipped = 3;
    snapshot.nativeLeftOut = 5;
    QCoro::Task<std::optional<QString>> saving = saveCapturedTabs(page, snapshot, flow);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    // Before saving, the dialog says why the other tabs are not in the list.
    const QLabel *leftOut
        = window.dialog()->findChild<QLabel *>(QStringLiteral("save-tabs-left-out"));
    ASSERT_TRUE(leftOut);
    EXPECT_EQ(leftOut->text(),
              QStringLiteral("Not in this set: 5 native screens (tab sets hold platform pages "
                             "only) and 3 pages without a reusable address."));
    QLineEdit *name = window.dialog()->findChild<QLineEdit *>();
    name->setText(QStringLiteral("Evening"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(awaitTask(std::move(saving)),
              QStringLiteral("Saved \u201CEvening\u201D. 3 generated or unavailable tabs were "
                             "skipped. 5 native screens were left out: tab sets hold platform "
                             "pages only."));
    const SavedTabsDocument after = stored();
    // The two sample sets plus the new one, which goes to the end.
    ASSERT_EQ(after.sets.size(), 3);
    EXPECT_EQ(after.sets.last().name, QStringLiteral("Evening"));
    EXPECT_EQ(after.sets.last().selectedTabId, QStringLiteral("e2"));

    // The account changed while the dialog was open: nothing is saved.
    *accounts = {account, accountAt(kOrigin, 303)};
    snapshot.skipped = 0;
    snapshot.nativeLeftOut = 0;
    // The list was refilled in place, so the flow built above sees it. Its first request gets the
    // old account and any later one gets 303; that mismatch, found after the dialog, stops the
    // save.
    QCoro::Task<std::optional<QString>> late = saveCapturedTabs(page, snapshot, flow);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    QTest::keyClick(window.dialog()->findChild<QLineEdit *>(), Qt::Key_Return);
    EXPECT_EQ(awaitTask(std::move(late)),
              QStringLiteral("Your account changed. Save the tabs again."));
    EXPECT_EQ(stored(), after);

    // Cancelling is not an error: the flow returns no message at all, so there is nothing to show
    // the user.
    QCoro::Task<std::optional<QString>> cancelled = saveCapturedTabs(page, snapshot, flow);
    ASSERT_TRUE(awaitCondition([&] { return window.dialog() != nullptr; }));
    window.navigator->maybePop();
    EXPECT_FALSE(awaitTask(std::move(cancelled)).has_value());
}
