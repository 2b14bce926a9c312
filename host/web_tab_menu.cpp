/*
 * Builds the File menu's tab items from one command table and turns their triggers, and a few keys
 * caught by an application-wide event filter, into messages on a method channel. Each message
 * carries the view id of the window it acts for. In the other direction, the library's
 * setAvailable call replaces the set of usable methods, which enables or disables the tab items
 * and decides whether the filter takes a key. That set starts empty. Additional windows get items
 * of their own through attachShortcutsTo, tracked in the same list as the menu's.
 */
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
    // The handler holds a QPointer rather than a bare this, so a call handled after the menu is
    // gone finds null instead of a dead object.
    m_webTabsChannel->setMethodCallHandler([self = QPointer(this)](MethodCall call) {
        return handleWebTabCall(self, std::move(call));
    });

    // The last item of each group, before a separator.
    static const QStringList groupEnds {QStringLiteral("closeTab"), QStringLiteral("back"),
                                        QStringLiteral("savedTabs"), QStringLiteral("previousTab")};
    // Items are appended in table order and without the separators, so an index in
    // m_webTabMenuItems is also the index in tabCommands(). attachShortcutsTo relies on that.
    for (const TabCommand &command : tabCommands()) {
        QAction *item = makeTabItem(command, mainWindow, m_menu);
        m_menu->addAction(item);
        m_webTabMenuItems.append(item);
        if (groupEnds.contains(command.method))
            m_menu->addSeparator();
    }
    // Not entered in m_allTabItems, so setAvailable leaves it enabled whatever the library allows.
    m_closeWindowAction = makeCloseWindowItem(mainWindow, m_menu);
    m_menu->addAction(m_closeWindowAction);

    // Application-wide, like the menu: the keys must win over a web page or
    // any other widget that has the focus.
    qApp->installEventFilter(this);
}

WebTabMenu::~WebTabMenu() = default;

const QList<WebTabMenu::TabCommand> &WebTabMenu::tabCommands()
{
    // The method string is the name sent on the channel, the item's data and the name setAvailable
    // matches. The keys of back, nextTab and previousTab are matched again in shortcutCommand, so
    // changing one means changing both places.
    static const QList<TabCommand> commands {
        {QStringLiteral("New Tab"), QStringLiteral("newTab"), QKeySequence(Qt::CTRL | Qt::Key_T)},
        {QStringLiteral("Close Tab"), QStringLiteral("closeTab"),
         QKeySequence(Qt::CTRL | Qt::Key_W)},
        {QStringLiteral("Back"), QStringLiteral("back"),
         QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
        {QStringLiteral("Save Tab\u2026"), QStringLiteral("saveTab"),
         QKeySequence(Qt::CTRL | Qt::Key_D)},
        {QStringLiteral("Save Tab Set\u2026"), QStringLiteral("saveTabSet"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {QStringLiteral("Saved Tabs\u2026"), QStringLiteral("savedTabs"), QKeySequence()},
        {QStringLiteral("Next Tab"), QStringLiteral("nextTab"),
         QKeySequence(Qt::CTRL | Qt::Key_Tab)},
        {QStringLiteral("Previous Tab"), QStringLiteral("previousTab"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
    };
    return commands;
}

// The owner decides how long the item lives, the window which view its command names. Taking the
// current availability here gives a window opened late the right state at once, and the entry in
// m_allTabItems lets later setAvailable calls reach it.
QAction *WebTabMenu::makeTabItem(const TabCommand &command, MainWindow &window, QObject *owner)
{
    auto *item = new QAction(command.title, owner);
    item->setShortcut(command.shortcut);
    item->setEnabled(commandAvailable(command.method));
    item->setData(command.method);
    // The connection ends with this object or the item, not with the window, hence the QPointer.
    // The view id is read when the item fires.
    connect(item, &QAction::triggered, this,
            [this, window = QPointer(&window), method = command.method] {
                if (window)
                    sendWebTabCommand(method, window->workspaceViewIdentifier());
            });
    m_allTabItems.append(item);
    return item;
}

QAction *WebTabMenu::makeCloseWindowItem(MainWindow &window, QObject *owner) const
{
    auto *item = new QAction(QStringLiteral("Close Window"), owner);
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    connect(item, &QAction::triggered, &window, &QWidget::close);
    return item;
}

// The main window's tab and close items cannot be shared, since they act on the main window; each
// gets a twin owned by the given window, which goes when that window does.
void WebTabMenu::attachShortcutsTo(MainWindow &window)
{
    for (QAction *item : m_menu->actions()) {
        if (item->isSeparator())
            continue;
        if (m_webTabMenuItems.contains(item)) {
            // For example, Back is the third tab item, so index 2 finds its row in the table
            // whatever separators stand before it in the menu.
            const TabCommand &command = tabCommands().at(m_webTabMenuItems.indexOf(item));
            window.addAction(makeTabItem(command, window, &window));
        } else if (item == m_closeWindowAction) {
            window.addAction(makeCloseWindowItem(window, &window));
        } else {
            // Application-wide items (Quit) act the same from every window.
            window.addAction(item);
        }
    }
}

QSet<QString> WebTabMenu::allMethods()
{
    QSet<QString> methods;
    for (const TabCommand &command : tabCommands())
        methods.insert(command.method);
    return methods;
}

void WebTabMenu::setAvailable(const QSet<QString> &methods)
{
    m_available = methods;
    // Items of closed windows were deleted with their owner and left null pointers behind. They
    // must go before the loop, which dereferences each entry.
    m_allTabItems.removeAll(nullptr);
    for (QAction *item : std::as_const(m_allTabItems))
        item->setEnabled(commandAvailable(item->data().toString()));
}

// Availability is not checked here: a disabled action does not trigger, and handleShortcutEvent
// asks before it calls.
void WebTabMenu::sendWebTabCommand(const QString &method, ViewId viewId) const
{
    if (!m_webTabsChannel)
        return;
    ChannelArguments::sendWithoutWaiting(*m_webTabsChannel, method,
                                         QVariantMap {{QStringLiteral("viewId"), viewId}});
}

namespace {

// The methods a "setAvailable" names: all or none for a boolean, else those
// listed, each one of the menu's; none when the argument is neither.
std::optional<QSet<QString>> availableMethods(const QVariant &arguments, const QSet<QString> &known)
{
    if (arguments.typeId() == QMetaType::Bool)
        return arguments.toBool() ? known : QSet<QString>();
    if (arguments.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    // A list counts whole or not at all: one unknown name or one entry that is not a string
    // rejects it. An empty list is valid and has the same effect as false.
    QSet<QString> methods;
    for (const QVariant &method : arguments.toList()) {
        if (method.typeId() != QMetaType::QString || !known.contains(method.toString()))
            return std::nullopt;
        methods.insert(method.toString());
    }
    return methods;
}

} // namespace

QCoro::Task<QVariant> WebTabMenu::handleWebTabCall(QPointer<WebTabMenu> self, MethodCall call)
{
    const std::optional<QSet<QString>> methods = call.method == u"setAvailable"
        ? availableMethods(call.arguments, allMethods())
        : std::nullopt;
    // An unknown method and an unusable argument both end here, before any state changes, so a
    // rejected call leaves the earlier availability in force.
    if (!methods)
        throw MissingPluginException(QString::fromLatin1(kChannelName), call.method);
    if (self)
        self->setAvailable(*methods);
    co_return QVariant();
}

std::optional<QString> WebTabMenu::shortcutCommand(const QKeyEvent &event, bool textInputFocused)
{
    // Other flags, such as the keypad's, are masked out so that the exact comparisons below hold.
    // Exact also means that Ctrl+Shift+[ is not taken for Ctrl+[.
    const Qt::KeyboardModifiers modifiers = event.modifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event.key();
    if (modifiers == Qt::ControlModifier && key == Qt::Key_BracketLeft)
        return QStringLiteral("back");
    // Tab with Shift held can arrive as Key_Backtab, so previousTab accepts either key. Plain Tab
    // and Shift+Tab give no command and keep moving the focus.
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
    // The focus inside a web page can sit on a child of the view, so the parents are searched as
    // well.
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
    // The cast is valid because both event types let through above are delivered as QKeyEvent.
    auto &key = static_cast<QKeyEvent &>(event);
    const auto command = shortcutCommand(key, isTextInputFocused(window));
    if (!command || !commandAvailable(*command))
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
    // Asked first: the window's own destruction sends other events here, when
    // it is no longer a MainWindow to look at.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    if (!m_mainWindow)
        return false;
    // Key presses are taken where they enter the window, overrides where the
    // shortcut map asks the focus widget.
    if (event->type() == QEvent::KeyPress && watched == m_mainWindow->windowHandle())
        return handleShortcutEvent(*m_mainWindow, *event);
    // An override goes to the focus widget, so its top-level window is compared. Events of other
    // windows pass through untouched.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_mainWindow)
        return handleShortcutEvent(*m_mainWindow, *event);
    return false;
}
