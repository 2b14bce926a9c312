#pragma once

#include "toolkit/engine/method_channel.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <optional>

class MainWindow;
class QAction;
class QKeyEvent;
class QMenu;

// The File menu's web-tab commands and their keyboard shortcuts. Every
// command goes to the library on "corvessen/web_tabs" with the view id of
// the workspace window it came from: the menu's items belong to the main
// window that carries the menu bar, and each additional window has its own
// shortcut items. The library says with "setAvailable" whether the commands
// apply: true or false for all of them, or the list of the commands that do
// (the app's home takes a new tab and the saved tabs, no other). Until it
// says, every tab item is disabled and no shortcut is taken.
class WebTabMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kChannelName = "corvessen/web_tabs";

    // Builds the File menu for `mainWindow` and opens the channel.
    WebTabMenu(MainWindow &mainWindow, UiEngine &engine);
    ~WebTabMenu() override;

    QMenu *menu() const { return m_menu; }
    // The eight tab items of the menu, "New Tab" to "Previous Tab".
    const QList<QAction *> &webTabMenuItems() const { return m_webTabMenuItems; }
    QAction *closeWindowAction() const { return m_closeWindowAction; }
    bool commandsAvailable() const { return !m_available.isEmpty(); }
    bool commandAvailable(const QString &method) const { return m_available.contains(method); }

    // Gives the additional workspace window `window` the File menu's
    // shortcuts, as items of its own that act on it (the menu bar lives in
    // the main window, which may be hidden).
    void attachShortcutsTo(MainWindow &window);

    void sendWebTabCommand(const QString &method, ViewId viewId) const;

    // The shortcut monitor's decision for a key event of `window`, the window
    // being active: consumes the event (true) after sending its command when
    // it is one of the four web-tab shortcuts and the commands are available.
    bool handleShortcutEvent(MainWindow &window, QEvent &event) const;

    // The command for a key press, or none: Ctrl+[ and Alt+Left (unless text
    // input has the focus) go back, Ctrl+Tab and Ctrl+Shift+Tab step tabs.
    static std::optional<QString> shortcutCommand(const QKeyEvent &event, bool textInputFocused);
    // Whether the window's focus is in a text input or a web page.
    static bool isTextInputFocused(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TabCommand
    {
        QString title;
        QString method;
        QKeySequence shortcut;
    };

    static QCoro::Task<QVariant> handleWebTabCall(QPointer<WebTabMenu> self, MethodCall call);
    static const QList<TabCommand> &tabCommands();
    QAction *makeTabItem(const TabCommand &command, MainWindow &window, QObject *owner);
    QAction *makeCloseWindowItem(MainWindow &window, QObject *owner) const;
    void setAvailable(const QSet<QString> &methods);
    static QSet<QString> allMethods();

    QPointer<MainWindow> m_mainWindow;
    std::unique_ptr<MethodChannel> m_webTabsChannel;
    QMenu *m_menu = nullptr;
    QList<QAction *> m_webTabMenuItems;
    QAction *m_closeWindowAction = nullptr;
    // Every tab item, the menu's and the additional windows' own.
    QList<QPointer<QAction>> m_allTabItems;
    // The methods whose items are enabled.
    QSet<QString> m_available;
};
