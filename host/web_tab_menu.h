#pragma once

#include "toolkit/engine/method_channel.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class MainWindow;
class QAction;
class QKeyEvent;
class QMenu;

// The File menu's web-tab commands and their keyboard shortcuts. Every
// command goes to the library on "corvessen/web_tabs" with the view id of
// the workspace window the user is in; the library says with "setAvailable"
// whether the commands apply, and until it says true every tab item is
// disabled and no shortcut is taken.
class WebTabMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kChannelName = "corvessen/web_tabs";

    // Builds the File menu for `mainWindow` and opens the channel.
    WebTabMenu(MainWindow &mainWindow, UiEngine &engine);
    ~WebTabMenu() override;

    QMenu *menu() const { return m_menu; }
    // The eight tab items, "New Tab" to "Previous Tab"; enabled together.
    const QList<QAction *> &webTabMenuItems() const { return m_webTabMenuItems; }
    QAction *closeWindowAction() const { return m_closeWindowAction; }
    bool commandsAvailable() const;

    // Makes the File menu's shortcuts work while `window` is active (the
    // menu bar lives in the main window, which may be hidden).
    void attachShortcutsTo(QWidget &window) const;

    // Sends `method` with {"viewId"} of the active workspace window, or of
    // the main window when another kind of window is active.
    void sendWebTabCommand(const QString &method) const;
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
    static QCoro::Task<QVariant> handleWebTabCall(QPointer<WebTabMenu> self, MethodCall call);
    QAction *addTabItem(const QString &title, const char *method, const QKeySequence &shortcut);

    QPointer<MainWindow> m_mainWindow;
    std::unique_ptr<MethodChannel> m_webTabsChannel;
    QMenu *m_menu = nullptr;
    QList<QAction *> m_webTabMenuItems;
    QAction *m_closeWindowAction = nullptr;
};
