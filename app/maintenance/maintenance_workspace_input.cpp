// What the workspace takes from the user beyond its controls: keys and
// shortcuts, the tab's back step for the details page, the focus click,
// the client picker and the shortcuts sheet.
#include "app/maintenance/maintenance_workspace.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/maintenance_client_picker.h"
#include "app/maintenance/maintenance_record_list.h"
#include "app/maintenance/maintenance_shortcuts.h"
#include "app/maintenance/service/maintenance_service_table.h"
#include "app/workspace/native_tab_scopes.h"
#include "toolkit/widgets/route.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace {

// Whether a dialog or page of the tab lies over the workspace: the tab's
// back step is then theirs.
bool covered(const QWidget *workspace)
{
    // The nearest Route up the parent chain decides. With no route above, or a route without a
    // navigator, the workspace counts as uncovered.
    for (const QWidget *at = workspace; at; at = at->parentWidget()) {
        if (const auto *route = qobject_cast<const Route *>(at))
            return route->navigator() && !route->isCurrent();
    }
    return false;
}

// Both arguments are taken by value, so they live in the coroutine's frame: the step stays
// callable through the await even if the page behind it clears m_pageBack. False means the back
// press was not used here.
QCoro::Task<bool> takePageBack(QPointer<MaintenanceWorkspace> workspace,
                               std::function<QCoro::Task<bool>()> step)
{
    if (!workspace || !step)
        co_return false;
    const bool taken = co_await step();
    co_return taken;
}

} // namespace

void MaintenanceWorkspace::registerBackAction()
{
    // A page pushed over the workspace takes the tab's back first, so that a
    // changed editor asks before it goes; the details page is a step of its
    // own below it.
    NativeWorkspaceTabScope *scope = NativeWorkspaceTabScope::maybeOf(this);
    // The pushed page outranks the details page, and with neither the workspace holds no back step
    // at all.
    const BackStep wanted = m_pageBack ? BackStep::page
        : showsDetailsPage()           ? BackStep::details
                                       : BackStep::none;
    // Every refresh ends here, so an unchanged kind of step returns early instead of registering
    // again.
    if (!scope || wanted == m_registeredBack)
        return;
    m_registeredBack = wanted;
    if (wanted == BackStep::none) {
        scope->registerBackAction(std::nullopt);
        return;
    }
    QPointer<MaintenanceWorkspace> self(this);
    NativeWorkspaceBackAction action;
    action.persistent = true;
    if (wanted == BackStep::page) {
        action.label = QStringLiteral("Back");
        // The handler reads m_pageBack when back is pressed, not when it is registered. A page
        // that replaces another therefore needs no new registration, and a cleared step makes
        // takePageBack answer false.
        action.handler = std::make_shared<const std::function<QCoro::Task<bool>()>>(
            [self]() { return takePageBack(self, self ? self->m_pageBack : nullptr); });
        scope->registerBackAction(action);
        return;
    }
    action.label = QStringLiteral("Back to ")
        + maintenanceSectionText(m_controller->section()).title.toLower();
    action.handler
        = std::make_shared<const std::function<QCoro::Task<bool>()>>([self]() -> QCoro::Task<bool> {
              // The registration can outlive the moment it was made for: with the workspace gone
              // or another route on top, back is declined and details stay open.
              if (!self || covered(self))
                  co_return false;
              self->m_controller->setDetailsOpen(false);
              co_return true;
          });
    scope->registerBackAction(action);
}

// Asks for another client and hands the answer to the controller. The bootstrap is copied rather
// than referenced, since the controller may replace its own while the picker is open.
QCoro::Task<void> MaintenanceWorkspace::chooseClient()
{
    const std::optional<MaintenanceBootstrap> bootstrap = m_controller->bootstrap();
    if (!bootstrap || bootstrap->clients.size() < 2)
        co_return;
    QPointer<MaintenanceWorkspace> self(this);
    // Kept to tell afterwards whether the answer still belongs to the client it was asked for.
    const QString before = bootstrap->selectedClientId;
    m_controller->raiseDialogDepth();
    std::optional<QString> chosen;
    try {
        chosen = co_await showMaintenanceClientPicker(this, bootstrap->clients, before);
    } catch (const std::exception &) { }
    // The workspace may have been destroyed during the await, so no member is touched before this
    // test.
    if (!self)
        co_return;
    // Lowered before the stale check below, so that both ways out balance the raise above.
    m_controller->lowerDialogDepth();
    // Another client loaded meanwhile: this answer is stale.
    if (!m_controller->bootstrap() || m_controller->bootstrap()->selectedClientId != before)
        co_return;
    co_await m_controller->chooseClient(chosen);
}

QCoro::Task<void> MaintenanceWorkspace::showShortcuts()
{
    const std::optional<MaintenanceBootstrap> &bootstrap = m_controller->bootstrap();
    const MaintenanceSection section = m_controller->section();
    // The same condition that shows the create button in refreshHeader: the client's right to
    // create in this section, and an editor screen supplied for it. Rules have an editor of their
    // own.
    const bool canCreate = bootstrap && bootstrap->canCreateIn(section)
        && (section == MaintenanceSection::rules
                ? bool(m_controller->inputs().screens.ruleEditor)
                : bool(m_controller->inputs().screens.recordEditor));
    // After the await the workspace may be gone, so the depth is lowered through this guarded
    // pointer and not through the member.
    QPointer<MaintenanceWorkspaceController> controller(m_controller);
    m_controller->raiseDialogDepth();
    try {
        co_await showMaintenanceShortcuts(this, section, canCreate);
    } catch (const std::exception &) { }
    if (controller)
        controller->lowerDialogDepth();
}

// Walks from the focus widget upward, so focus on an inner part of a text editor counts too. The
// walk ends at the workspace; when focus lies outside it, it runs on to the top, and a text field
// there also counts as typing.
bool MaintenanceWorkspace::typing() const
{
    const QWidget *focus = QApplication::focusWidget();
    for (const QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(widget) || widget->inherits("QTextEdit")
            || widget->inherits("QPlainTextEdit"))
            return true;
        if (widget == this)
            break;
    }
    return false;
}

void MaintenanceWorkspace::keyPressEvent(QKeyEvent *event)
{
    if (!handleShortcut(event))
        QWidget::keyPressEvent(event);
}

// Runs the shortcut for a key, called from keyPressEvent and from the app-wide filter. True means
// the key is used up, even where the action was not possible just then, such as create while the
// list loads. False lets the key travel on.
bool MaintenanceWorkspace::handleShortcut(QKeyEvent *event)
{
    // Before the bootstrap is there, or after it failed, no shortcut is taken.
    if (m_controller->loadingBootstrap() || m_controller->bootstrapError())
        return false;
    const MaintenanceShortcutMatch match
        = maintenanceShortcutFor(event->key(), event->modifiers(), event->text());
    if (match.shortcut == MaintenanceShortcut::none)
        return false;
    if (match.skipWhileTyping && typing())
        return false;
    const std::optional<MaintenanceBootstrap> &bootstrap = m_controller->bootstrap();
    switch (match.shortcut) {
    case MaintenanceShortcut::create:
        if (bootstrap && bootstrap->canCreateIn(m_controller->section())
            && !m_controller->loadingList())
            m_controller->edit();
        break;
    case MaintenanceShortcut::search:
        m_search->setFocus();
        m_search->selectAll();
        break;
    case MaintenanceShortcut::refresh:
        // Passes the current selection along with the reload; a reload already running is left
        // alone.
        if (!m_controller->loadingList())
            m_controller->loadList(false, false, m_controller->selectedId());
        break;
    case MaintenanceShortcut::next:
        step(1);
        break;
    case MaintenanceShortcut::previous:
        step(-1);
        break;
    case MaintenanceShortcut::escape:
        escape();
        break;
    case MaintenanceShortcut::tick:
        m_controller->toggleChecked();
        break;
    case MaintenanceShortcut::help:
        // The task is not awaited here: the key press returns while the sheet is still open.
        showShortcuts();
        break;
    case MaintenanceShortcut::none:
        break;
    }
    return true;
}

// Moves the selection by delta within the loaded items, without wrapping round at the ends.
void MaintenanceWorkspace::step(int delta)
{
    const std::optional<MaintenancePage> &page = m_controller->page();
    if (typing() || !page || page->items.isEmpty() || m_controller->loadingList())
        return;
    const QList<MaintenanceRecord> &items = page->items;
    // Stays -1 when nothing is selected or the selected record is not among the loaded items, for
    // example after a filter change.
    int index = -1;
    if (const std::optional<QString> &selected = m_controller->selectedId()) {
        for (int i = 0; i < items.size(); ++i) {
            if (items.at(i).id == *selected)
                index = i;
        }
    }
    int target = 0;
    // With five items and no selection, next opens index 0 and previous index 4. From index 4,
    // next gives 5, clamped back to 4, and the test below returns without opening the record
    // again.
    if (index < 0)
        target = delta > 0 ? 0 : int(items.size()) - 1;
    else
        target = std::clamp(index + delta, 0, int(items.size()) - 1);
    if (target == index)
        return;
    // Copied before openRecord, because items refers to the controller's own page, which that call
    // may change.
    const QString id = items.at(target).id;
    m_controller->openRecord(id);
    QPointer<MaintenanceRecordList> list(m_list);
    QPointer<MaintenanceServiceTable> table(m_serviceTable);
    // Waits for the event loop, so that the reveal comes after the work of this key press. The
    // list and table are guarded in case they go before then.
    QTimer::singleShot(0, this, [list, table, id, delta] {
        if (list)
            list->revealRecord(id, delta < 0);
        if (table && table->isVisible())
            table->revealRecord(id, delta < 0);
    });
    if (m_rulesTable)
        m_rulesTable->revealRule(id);
}

// Undoes one layer a press. With a search, ticked records and open details, the first press clears
// the search, the second the ticks, the third closes the details.
void MaintenanceWorkspace::escape()
{
    const QWidget *focus = QApplication::focusWidget();
    // In a text field other than the search, Escape changes nothing here.
    if (typing() && focus != m_search)
        return;
    if (focus == m_search || !m_search->text().isEmpty()) {
        if (!m_search->text().isEmpty()) {
            m_search->clear();
            m_controller->searchChanged(QString());
        }
        // Focus leaves the search field, otherwise the next press would end in this branch again
        // and not reach the ticks.
        setFocus();
        return;
    }
    if (!m_controller->checkedIds().isEmpty()) {
        m_controller->clearChecked();
        return;
    }
    if (m_controller->detailsOpen())
        m_controller->setDetailsOpen(false);
}

bool MaintenanceWorkspace::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        m_controller->setVisible(true);
        break;
    case QEvent::Hide:
        m_controller->setVisible(false);
        break;
    case QEvent::ShortcutOverride: {
        // Keys the focused field leaves alone reach the workspace; Escape
        // and the Ctrl keys win over the field.
        auto *key = static_cast<QKeyEvent *>(event);
        const MaintenanceShortcutMatch match
            = maintenanceShortcutFor(key->key(), key->modifiers(), key->text());
        // Accepting the override makes Qt deliver the key as a normal key press instead of
        // triggering a QShortcut. Keys that are skipped while typing are not claimed here.
        if (match.shortcut != MaintenanceShortcut::none && !match.skipWhileTyping) {
            event->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

bool MaintenanceWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the whole app passes here, once per open workspace:
    // the type is the cheap test, the parent chain is walked only for the
    // few this workspace takes.
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease && type != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // isAncestorOf is true just within one window, so events in separate dialog windows pass
    // untouched.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The controller hears of the press before it is asked about absorbing, so its answer can
        // take this press into account. True keeps the press from the control under the pointer.
        m_controller->pointerDown();
        return m_controller->absorbing();
    case QEvent::MouseButtonRelease:
        // The release belonging to an absorbed press is swallowed as well and ends the absorbing;
        // the next click works normally.
        if (m_controller->absorbing()) {
            m_controller->endFocusClick();
            return true;
        }
        return false;
    case QEvent::KeyPress: {
        // Keys sent to the workspace itself go through keyPressEvent, which also handles those
        // skipped while typing.
        if (watched == this)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const MaintenanceShortcutMatch match
            = maintenanceShortcutFor(key->key(), key->modifiers(), key->text());
        // Runs before the focused child sees the key, which is how these keys win over a field.
        // Other keys go to the child first and reach keyPressEvent if it ignores them.
        if (match.shortcut != MaintenanceShortcut::none && !match.skipWhileTyping)
            return handleShortcut(key);
        return false;
    }
    default:
        return false;
    }
}
