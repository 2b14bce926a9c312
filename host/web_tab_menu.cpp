#include "host/web_tab_menu.h"

#include "host/channel_arguments.h"
#include "host/main_window.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWindow>

WebTabMenu::WebTabMenu(MainWindow &mainWindow, UiEngine &engine)
    : QObject(&mainWindow)
    , m_mainWindow(&mainWindow)
    , m_webTabsChannel(std::make_unique<MethodChannel>(QString::fromLatin1(kChannelName),
                                                       MethodChannel::Side::Host, &engine))
    , m_menu(new QMenu(QStringLiteral("&File"), &mainWindow))
{
    m_webTabsChannel->setMethodCallHandler([self = QPointer(this)](MethodCall call) {
        return handleWebTabCall(self, std::move(call));
    });

    addTabItem(QStringLiteral("New Tab"), "newTab", QKeySequence(Qt::CTRL | Qt::Key_T));
    addTabItem(QStringLiteral("Close Tab"), "closeTab", QKeySequence(Qt::CTRL | Qt::Key_W));
    m_menu->addSeparator();
    addTabItem(QStringLiteral("Back"), "back", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    m_menu->addSeparator();
    addTabItem(QStringLiteral("Save Tab\u2026"), "saveTab", QKeySequence(Qt::CTRL | Qt::Key_D));
    addTabItem(QStringLiteral("Save Tab Set\u2026"), "saveTabSet",
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    addTabItem(QStringLiteral("Saved Tabs\u2026"), "savedTabs", QKeySequence());
    m_menu->addSeparator();
    addTabItem(QStringLiteral("Next Tab"), "nextTab", QKeySequence(Qt::CTRL | Qt::Key_Tab));
    addTabItem(QStringLiteral("Previous Tab"), "previousTab",
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    m_menu->addSeparator();

    m_closeWindowAction = m_menu->addAction(QStringLiteral("Close Window"));
    m_closeWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(m_closeWindowAction, &QAction::triggered, this, [this] {
        auto *active = qobject_cast<MainWindow *>(QApplication::activeWindow());
        if (QWidget *target = active ? active : m_mainWindow.data())
            target->close();
    });

    // Application-wide, like the menu: the keys must win over a web page or
    // any other widget that has the focus.
    qApp->installEventFilter(this);
}

WebTabMenu::~WebTabMenu() = default;

QAction *WebTabMenu::addTabItem(const QString &title, const char *method,
                                const QKeySequence &shortcut)
{
    QAction *action = m_menu->addAction(title);
    action->setShortcut(shortcut);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this,
            [this, command = QString::fromLatin1(method)] { sendWebTabCommand(command); });
    m_webTabMenuItems.append(action);
    return action;
}

bool WebTabMenu::commandsAvailable() const
{
    return !m_webTabMenuItems.isEmpty() && m_webTabMenuItems.first()->isEnabled();
}

void WebTabMenu::attachShortcutsTo(QWidget &window) const
{
    window.addActions(m_menu->actions());
}

void WebTabMenu::sendWebTabCommand(const QString &method) const
{
    auto *active = qobject_cast<MainWindow *>(QApplication::activeWindow());
    sendWebTabCommand(method, active ? active->workspaceViewIdentifier() : ViewId(0));
}

void WebTabMenu::sendWebTabCommand(const QString &method, ViewId viewId) const
{
    if (!m_webTabsChannel)
        return;
    ChannelArguments::sendWithoutWaiting(*m_webTabsChannel, method,
                                         QVariantMap {{QStringLiteral("viewId"), viewId}});
}

QCoro::Task<QVariant> WebTabMenu::handleWebTabCall(QPointer<WebTabMenu> self, MethodCall call)
{
    if (call.method != u"setAvailable" || call.arguments.typeId() != QMetaType::Bool)
        throw MissingPluginException(QString::fromLatin1(kChannelName), call.method);
    if (self) {
        const bool available = call.arguments.toBool();
        for (QAction *item : std::as_const(self->m_webTabMenuItems))
            item->setEnabled(available);
    }
    co_return QVariant();
}

std::optional<QString> WebTabMenu::shortcutCommand(const QKeyEvent &event, bool textInputFocused)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    if (modifiers == Qt::ControlModifier && key == Qt::Key_BracketLeft)
        return QStringLiteral("back");
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (modifiers == Qt::ControlModifier && key == Qt::Key_Tab)
            return QStringLiteral("nextTab");
        if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            return QStringLiteral("previousTab");
        return std::nullopt;
    }
    if (key == Qt::Key_Left && modifiers == Qt::AltModifier && !textInputFocused)
        return QStringLiteral("back");
    return std::nullopt;
}

bool WebTabMenu::isTextInputFocused(const QWidget &window)
{
    const QWidget *focus = window.focusWidget();
    if (!focus)
        return false;
    if (focus->testAttribute(Qt::WA_InputMethodEnabled))
        return true;
    for (const QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        // By name, so that the host needs no web engine to tell a page.
        if (widget->inherits("QWebEngineView"))
            return true;
    }
    return false;
}

bool WebTabMenu::handleShortcutEvent(MainWindow &window, QEvent &event) const
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return false;
    if (!commandsAvailable() || !window.isActiveWindow())
        return false;
    auto &key = static_cast<QKeyEvent &>(event);
    const auto command = shortcutCommand(key, isTextInputFocused(window));
    if (!command)
        return false;
    if (event.type() == QEvent::ShortcutOverride) {
        // Claimed here so that no menu shortcut fires; the key press that
        // follows sends the command.
        key.accept();
        return true;
    }
    sendWebTabCommand(*command, window.workspaceViewIdentifier());
    return true;
}

bool WebTabMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_mainWindow)
        return false;
    // Key presses are taken where they enter the window, overrides where the
    // shortcut map asks the focus widget.
    if (event->type() == QEvent::KeyPress && watched == m_mainWindow->windowHandle())
        return handleShortcutEvent(*m_mainWindow, *event);
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_mainWindow)
        return handleShortcutEvent(*m_mainWindow, *event);
    return false;
}
