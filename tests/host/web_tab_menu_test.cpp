#include "host/web_tab_menu.h"
#include "tests/host/workspace_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Focusable content that records the keys that reach it.
class KeyRecorder : public QWidget
{
public:
    // A plain QWidget has Qt::NoFocus; strong focus lets it take the keyboard by click and by Tab
    // as well.
    KeyRecorder() { setFocusPolicy(Qt::StrongFocus); }
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The modifier keys themselves come first, as they do from a keyboard.
        static const QList<int> modifierKeys {Qt::Key_Control, Qt::Key_Shift, Qt::Key_Alt,
                                              Qt::Key_Meta};
        // Ctrl+Tab arrives as Control, then Tab, and only Tab is stored, so keys.size() equals the
        // number of combinations that got through. The base handler is not called, and key events
        // start out accepted, so a recorded key does not travel on to a parent widget.
        if (!modifierKeys.contains(event->key()))
            keys.append(event->keyCombination());
    }
};

class WebTabMenuTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        recorder = new KeyRecorder;
        mainWindow->engineView()->setContent(recorder);
        // Focus is set after the recorder has become the view's content, so that keys typed into
        // the main window end up in it.
        recorder->setFocus();
    }

    WebTabMenu &menu() const { return *mainWindow->webTabMenu(); }

    void makeAvailable(bool available)
    {
        // An accepted call answers with an invalid QVariant, meaning no result. A refused one
        // throws MissingPluginException instead.
        EXPECT_FALSE(tabs.call(QStringLiteral("setAvailable"), available).isValid());
    }

    // Types a key into `window` as the windowing system would deliver it.
    static void type(QWidget &window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The key goes to the QWindow and not to the focused widget, so Qt itself decides between
        // shortcut and focus. windowHandle() is null until the widget has a native window, so
        // `window` must be a top-level widget that already has one.
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }

    // Names in order of arrival, duplicates kept. Comparing the whole list therefore also catches
    // a command sent twice or one that nobody expected.
    QStringList commandsSent() const
    {
        QStringList methods;
        for (const MethodCall &call : tabs.received())
            methods.append(call.method);
        return methods;
    }

    LibrarySide tabs {QStringLiteral("corvessen/web_tabs"), engine};
    KeyRecorder *recorder = nullptr;
};

} // namespace

TEST_F(WebTabMenuTest, theFileMenuHoldsTheTabItemsDisabledUntilTheLibraryAllowsThem)
{
    QStringList titles;
    QStringList shortcuts;
    for (QAction *action : menu().menu()->actions()) {
        // Separators have no title or shortcut to compare. Skipping them keeps both lists to the
        // real entries.
        if (action->isSeparator())
            continue;
        titles.append(action->text());
        // PortableText gives the same spelling on every platform. An action without a shortcut
        // still adds an empty entry, which keeps both lists aligned.
        shortcuts.append(action->shortcut().toString(QKeySequence::PortableText));
    }
    // title() returns a copy, so stripping the mnemonic marker leaves the menu itself unchanged.
    EXPECT_EQ(menu().menu()->title().remove(u'&'), QStringLiteral("File"));
    EXPECT_EQ(
        titles,
        (QStringList {"New Tab", "Close Tab", "Back", "Save Tab\u2026", "Save Tab Set\u2026",
                      "Saved Tabs\u2026", "Next Tab", "Previous Tab", "Close Window", "&Quit"}));
    EXPECT_EQ(shortcuts,
              (QStringList {"Ctrl+T", "Ctrl+W", "Ctrl+[", "Ctrl+D", "Ctrl+Shift+D", "", "Ctrl+Tab",
                            "Ctrl+Shift+Tab", "Ctrl+Shift+W", "Ctrl+Q"}));
    // Eight of the ten entries follow the library; Close Window and Quit are not among them. Other
    // tests pick items by their position in this list.
    ASSERT_EQ(menu().webTabMenuItems().size(), 8);
    const auto enabledItems = [this] {
        QStringList enabled;
        for (QAction *item : menu().webTabMenuItems()) {
            if (item->isEnabled())
                enabled.append(item->text());
        }
        return enabled;
    };
    EXPECT_EQ(enabledItems(), QStringList());
    EXPECT_TRUE(menu().closeWindowAction()->isEnabled());

    makeAvailable(true);
    EXPECT_EQ(enabledItems(),
              (QStringList {"New Tab", "Close Tab", "Back", "Save Tab\u2026", "Save Tab Set\u2026",
                            "Saved Tabs\u2026", "Next Tab", "Previous Tab"}));
    makeAvailable(false);
    EXPECT_EQ(enabledItems(), QStringList());
    EXPECT_FALSE(menu().commandsAvailable());
}

// The workspace gives the tab keys up to the menu once it is available: the
// saved-tab items must then act, from whichever window has the keys.
TEST_F(WebTabMenuTest, savedTabItemsAndShortcutsSendTheirCommands)
{
    makeAvailable(true);
    type(*mainWindow, Qt::Key_D, Qt::ControlModifier);
    type(*mainWindow, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    MainWindow *other = openWindow();
    auto *otherRecorder = new KeyRecorder;
    other->engineView()->setContent(otherRecorder);
    otherRecorder->setFocus();
    type(*other, Qt::Key_D, Qt::ControlModifier);
    // Saved Tabs has no shortcut, so it is triggered directly. Counting from 0: New Tab, Close
    // Tab, Back, Save Tab, Save Tab Set, Saved Tabs.
    menu().webTabMenuItems().at(5)->trigger();

    LibrarySide::settle();
    EXPECT_EQ(commandsSent(), (QStringList {"saveTab", "saveTabSet", "saveTab", "savedTabs"}));
    // Index 2 is the second "saveTab", the one typed into the other window, so it has to carry
    // that window's view.
    EXPECT_EQ(tabs.received().value(2).arguments,
              QVariant(viewIdMap(other->workspaceViewIdentifier())));
    EXPECT_TRUE(recorder->keys.isEmpty());
    EXPECT_TRUE(otherRecorder->keys.isEmpty());
}

TEST_F(WebTabMenuTest, onlyABooleanOrAListOfTheMenusCommandsSetsAvailability)
{
    EXPECT_THROW(tabs.call(QStringLiteral("setAvailable"), 1), MissingPluginException);
    EXPECT_THROW(tabs.call(QStringLiteral("setAvailable")), MissingPluginException);
    EXPECT_THROW(tabs.call(QStringLiteral("newTab"), true), MissingPluginException);
    // One unknown name spoils the whole list: newTab is a valid command, yet together with "quit"
    // the call is refused and availability stays false.
    EXPECT_THROW(tabs.call(QStringLiteral("setAvailable"),
                           QVariantList {QStringLiteral("newTab"), QStringLiteral("quit")}),
                 MissingPluginException);
    EXPECT_FALSE(menu().commandsAvailable());
}

// The app's home takes a new tab and the saved tabs, and no command that
// needs a tab in front.
TEST_F(WebTabMenuTest, aListOfCommandsEnablesThoseItemsAndTheirShortcutsOnly)
{
    EXPECT_FALSE(tabs.call(QStringLiteral("setAvailable"),
                           QVariantList {QStringLiteral("newTab"), QStringLiteral("savedTabs")})
                     .isValid());
    QStringList enabled;
    for (const QAction *item : menu().webTabMenuItems()) {
        if (item->isEnabled())
            enabled.append(item->text());
    }
    EXPECT_EQ(enabled, (QStringList {"New Tab", "Saved Tabs\u2026"}));
    EXPECT_TRUE(menu().closeWindowAction()->isEnabled());

    type(*mainWindow, Qt::Key_T, Qt::ControlModifier);
    type(*mainWindow, Qt::Key_Tab, Qt::ControlModifier);
    type(*mainWindow, Qt::Key_BracketLeft, Qt::ControlModifier);
    LibrarySide::settle();
    EXPECT_EQ(commandsSent(), (QStringList {"newTab"}));
    // Ctrl+T became newTab. Ctrl+Tab and Ctrl+[ belong to items left disabled, so these two reach
    // the recorder.
    EXPECT_EQ(recorder->keys.size(), 2) << "the tab keys reach the window";
}

TEST_F(WebTabMenuTest, commandsCarryTheViewOfTheWindowTheyCameFrom)
{
    makeAvailable(true);
    MainWindow *other = openWindow();
    auto *otherRecorder = new KeyRecorder;
    other->engineView()->setContent(otherRecorder);
    otherRecorder->setFocus();

    // The other window is the active one, but the menu bar is the main
    // window's: its items act on the main window.
    menu().webTabMenuItems().at(0)->trigger();
    ASSERT_TRUE(tabs.waitFor(QStringLiteral("newTab")));
    type(*other, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(tabs.waitFor(QStringLiteral("closeTab")));
    // The window's own items follow the library's reports too.
    makeAvailable(false);
    // Typed while the commands are off, this Ctrl+T goes to the other window's recorder: it is the
    // single key counted at the end, and only the second Ctrl+T sends newTab.
    type(*other, Qt::Key_T, Qt::ControlModifier);
    makeAvailable(true);
    type(*other, Qt::Key_T, Qt::ControlModifier);

    LibrarySide::settle();
    EXPECT_EQ(commandsSent(), (QStringList {"newTab", "closeTab", "newTab"}));
    const QVariant otherView = QVariant(viewIdMap(other->workspaceViewIdentifier()));
    // The main window's view has the identifier 0.
    EXPECT_EQ(tabs.received().value(0).arguments, QVariant(viewIdMap(0)));
    EXPECT_EQ(tabs.received().value(1).arguments, otherView);
    EXPECT_EQ(tabs.received().value(2).arguments, otherView);
    EXPECT_EQ(otherRecorder->keys.size(), 1);
}

// No availability is reported here, so this covers the state at startup: four combinations typed,
// four recorded, nothing sent.
TEST_F(WebTabMenuTest, shortcutsPassThroughWhileTheCommandsAreUnavailable)
{
    type(*mainWindow, Qt::Key_BracketLeft, Qt::ControlModifier);
    type(*mainWindow, Qt::Key_Tab, Qt::ControlModifier);
    type(*mainWindow, Qt::Key_Left, Qt::AltModifier);
    type(*mainWindow, Qt::Key_T, Qt::ControlModifier);

    LibrarySide::settle();
    EXPECT_TRUE(tabs.received().isEmpty());
    EXPECT_EQ(recorder->keys.size(), 4);
}

struct ShortcutCase
{
    // Becomes the suffix of the test's name, so it must be unique and free of spaces and
    // punctuation.
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char *command; // null: the key reaches the focused widget
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WebTabShortcutTest : public WebTabMenuTest, public testing::WithParamInterface<ShortcutCase>
{
};

TEST_P(WebTabShortcutTest, inTheMainWindow)
{
    makeAvailable(true);
    type(*mainWindow, GetParam().key, GetParam().modifiers);
    LibrarySide::settle();

    // Rows without a command end here, since the checks below demand the opposite: one command and
    // an empty recorder.
    if (!GetParam().command) {
        EXPECT_TRUE(tabs.received().isEmpty());
        EXPECT_EQ(recorder->keys.size(), 1);
        return;
    }
    // Once, from the monitor or the menu but never both, and never to the page.
    EXPECT_EQ(commandsSent(), QStringList {QString::fromLatin1(GetParam().command)});
    EXPECT_EQ(tabs.received().value(0).arguments, QVariant(viewIdMap(0)));
    EXPECT_TRUE(recorder->keys.isEmpty());
}

TEST_P(WebTabShortcutTest, inAnAdditionalWindow)
{
    makeAvailable(true);
    // Opened after availability was reported, so the new window has to start from the current
    // state without a further report.
    MainWindow *window = openWindow();
    auto *other = new KeyRecorder;
    window->engineView()->setContent(other);
    other->setFocus();

    type(*window, GetParam().key, GetParam().modifiers);
    LibrarySide::settle();

    if (!GetParam().command) {
        EXPECT_TRUE(tabs.received().isEmpty());
        EXPECT_EQ(other->keys.size(), 1);
        return;
    }
    EXPECT_EQ(commandsSent(), QStringList {QString::fromLatin1(GetParam().command)});
    EXPECT_EQ(tabs.received().value(0).arguments,
              QVariant(viewIdMap(window->workspaceViewIdentifier())));
    EXPECT_TRUE(other->keys.isEmpty());
}

// Each row runs in both tests above, once per kind of window. Shift+Tab is delivered by Qt as
// Key_Backtab, hence that key for previousTab. The passing rows show that modifiers must match
// exactly: Ctrl+[ is back, but Ctrl+Shift+[ belongs to the page.
INSTANTIATE_TEST_SUITE_P(
    Keys, WebTabShortcutTest,
    testing::Values(
        ShortcutCase {"ctrlBracketIsBack", Qt::Key_BracketLeft, Qt::ControlModifier, "back"},
        ShortcutCase {"altLeftIsBack", Qt::Key_Left, Qt::AltModifier, "back"},
        ShortcutCase {"ctrlTabIsNext", Qt::Key_Tab, Qt::ControlModifier, "nextTab"},
        ShortcutCase {"ctrlShiftTabIsPrevious", Qt::Key_Backtab,
                      Qt::ControlModifier | Qt::ShiftModifier, "previousTab"},
        ShortcutCase {"ctrlTIsTheMenusNewTab", Qt::Key_T, Qt::ControlModifier, "newTab"},
        ShortcutCase {"ctrlShiftBracketPasses", Qt::Key_BracketLeft,
                      Qt::ControlModifier | Qt::ShiftModifier, nullptr},
        ShortcutCase {"ctrlAltTabPasses", Qt::Key_Tab, Qt::ControlModifier | Qt::AltModifier,
                      nullptr},
        ShortcutCase {"plainLeftPasses", Qt::Key_Left, Qt::NoModifier, nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WebTabMenuTest, altLeftInATextFieldMovesTheCaretInstead)
{
    makeAvailable(true);
    auto *field = new QLineEdit(QStringLiteral("some text"));
    // The field takes the recorder's place as content, so `recorder` is not used from here on.
    mainWindow->engineView()->setContent(field);
    field->setFocus();
    // Puts the caret at the end without selecting, which leaves text to its left for the key to
    // act on.
    field->end(false);

    type(*mainWindow, Qt::Key_Left, Qt::AltModifier);
    LibrarySide::settle();

    // With the same availability, Alt+Left sends "back" when the recorder has focus; here the
    // focused text field keeps it from being sent.
    EXPECT_TRUE(tabs.received().isEmpty());
    EXPECT_TRUE(WebTabMenu::isTextInputFocused(*mainWindow));
}

TEST_F(WebTabMenuTest, closeWindowClosesTheWindowItCameFrom)
{
    MainWindow *window = openWindow();
    // Works without any availability report, because closing a window does not depend on the tab
    // library.
    type(*window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(windows.waitFor(QStringLiteral("closeRequested")));
    // The menu's item, though the other window is active: the main window
    // hides, as it does while other windows are open.
    menu().closeWindowAction()->trigger();
    LibrarySide::settle();

    // Exactly one request, from the additional window; hiding the main window sends none. The
    // request alone does not close the window either, which is why it is still visible below.
    EXPECT_EQ(windows.argumentsOf(QStringLiteral("closeRequested")),
              QVariantList {viewIdMap(window->workspaceViewIdentifier())});
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(mainWindow->isVisible());
}
