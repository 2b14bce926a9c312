/*
 * Runs the actions a user can take on a service notification: completing, editing notes, deleting,
 * booking, assigning and opening its work order. Most writes follow one path: a BusyRow marks the
 * row, send() or writeNotes() makes the call under a WriteInFlight count, and acted() shows a
 * banner and reloads. Actions that first ask something in another dialog hand it save and conflict
 * callbacks, and finish through actedOn(). The dialog can close or be deleted during any co_await,
 * so the steps that go on to use it hold a QPointer and test it together with isShowing() before
 * they continue.
 */
#include "app/maintenance/service/maintenance_rule_notifications.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/native_maintenance_api.h"
#include "app/maintenance/service/maintenance_rule_notification_views_p.h"
#include "app/maintenance/service/maintenance_service_actions.h"

#include <QPointer>

#include <memory>

using namespace MaintenanceRuleNotificationsPrivate;

namespace {

int noteRoom(const MaintenanceValue &row)
{
    return maintenanceServiceNoteRoom(row[u"notes"]);
}

// Looks for one action name in the row's own action list; the first match decides, and a row whose
// list has no items allows nothing.
bool allows(const MaintenanceValue &row, QStringView action)
{
    for (const MaintenanceValue &each : row[u"actions"].items())
        if (text(each) == action)
            return true;
    return false;
}

// A row the complete dialog can retry with: it still takes its notes there.
bool completesWithNotes(const MaintenanceValue &row)
{
    // The same conditions markComplete() applies before it opens the complete dialog, so a retry
    // is offered just for a row that could have opened it: with a room of 0 it is refused here and
    // there alike.
    return allows(row, u"clear") && !maintenanceServiceCompletesInOrder(row) && noteRoom(row) >= 1;
}

// Any listed action is enough, whichever it is; a row with an empty list does not go back to the
// notes dialog after a conflict.
bool takesNotes(const MaintenanceValue &row)
{
    return !row[u"actions"].items().empty();
}

// Counts one write in flight for as long as it lives; the count is the
// dialog's, so it is left alone once the dialog is gone.
class WriteInFlight
{
public:
    // Takes the counter by reference, so it must be a member of the same dialog that is passed
    // first: the pointer to the dialog is what tells the destructor whether the reference still
    // refers to anything.
    WriteInFlight(QObject *dialog, int &writes)
        : m_dialog(dialog)
        , m_writes(writes)
    {
        ++m_writes;
    }
    ~WriteInFlight()
    {
        if (m_dialog)
            --m_writes;
    }
    // A copy would lower the count a second time for a single increment.
    Q_DISABLE_COPY_MOVE(WriteInFlight)

private:
    QPointer<QObject> m_dialog;
    int &m_writes;
};

} // namespace

// Keeps a row's id in m_busy for the length of a scope, which in a coroutine includes every wait.
// The constructor does not render, so the caller has to do that for the row to look busy: act()
// and assign() get it from setBanner(), actedOn() calls render() itself.
class MaintenanceRuleNotificationsDialog::BusyRow
{
public:
    BusyRow(MaintenanceRuleNotificationsDialog *dialog, QString id)
        : m_dialog(dialog)
        , m_id(std::move(id))
    {
        dialog->m_busy.insert(m_id);
    }
    // The row is idle again, and shown so, if the dialog still shows.
    ~BusyRow()
    {
        // In the coroutines below the guard is declared before the try block, so this runs after
        // failed() has put up its banner. That banner is drawn with the row still busy, and the
        // render here then shows it idle.
        if (!m_dialog || !m_dialog->isShowing())
            return;
        m_dialog->m_busy.remove(m_id);
        m_dialog->render();
    }
    Q_DISABLE_COPY_MOVE(BusyRow)

private:
    QPointer<MaintenanceRuleNotificationsDialog> m_dialog;
    QString m_id;
};

// Replaces the current banner, or removes it when given nullopt. It renders in both cases, and
// callers rely on that to show other state they have just changed, such as a new busy mark.
void MaintenanceRuleNotificationsDialog::setBanner(std::optional<Banner> banner)
{
    m_banner = std::move(banner);
    render();
}

void MaintenanceRuleNotificationsDialog::failed(std::exception_ptr error)
{
    // An expired session is reported to the screen's callback first, if one is set; the banner
    // follows for this failure as for the others.
    if (const auto failure = asMaintenanceException(error);
        failure && failure->sessionExpired() && m_screen.onSessionExpired)
        m_screen.onSessionExpired();
    setBanner(Banner {maintenanceErrorMessage(error), kNotificationRed, std::nullopt});
}

// Sends one action on a service history row and returns the reply without touching banner or list,
// so both act() and the complete dialog can use it. The parameters are taken by value because they
// must live in the coroutine frame while the call is waiting.
QCoro::Task<MaintenanceValue> MaintenanceRuleNotificationsDialog::send(MaintenanceValue row,
                                                                       QString action,
                                                                       MaintenanceValue data)
{
    const MaintenanceValue &revision = row[u"revision"];
    // A revision may be absent or text. Any other type is refused before anything is sent, since
    // passing the row on without its revision would hide that the data is malformed.
    if (!revision.isNull() && !revision.isText())
        throw MaintenanceFormatException(QStringLiteral("Invalid maintenance revision."));
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    // The cast yields null for a missing repository as well as for one that lacks the resource
    // interface, so this one test covers both.
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.action = std::move(action);
    call.data = std::move(data);
    call.id = text(row[u"id"]);
    if (revision.isText())
        call.revision = revision.toText();
    // Created after the checks above, so a row that is refused never counts as a write. It is
    // released when the reply arrives or the call throws.
    const WriteInFlight counted(this, m_writes);
    MaintenanceValue reply
        = co_await api->resource(QStringLiteral("service_history"), m_clientId, call);
    // No member is used after the wait, because the dialog may be gone by then; the reply lives in
    // this frame.
    co_return reply;
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::writeNotes(QString id, QString notes,
                                                                 QString base)
{
    const WriteInFlight counted(this, m_writes);
    co_await saveMaintenanceNotes(m_screen.repository, m_clientId, id, notes, base);
}

// Common ending of a successful write. The change is noted and the banner set before the reload,
// so both hold even if load() fails. An empty or missing message falls back to a general one.
QCoro::Task<void> MaintenanceRuleNotificationsDialog::acted(MaintenanceValue result)
{
    m_changed = true;
    const QString message = text(result[u"message"]);
    setBanner(Banner {message.isEmpty() ? QStringLiteral("Service notification updated.") : message,
                      kNotificationGreen, maintenanceOrderToOpen(result)});
    co_await load();
}

// For writes that another dialog has already carried out: it sends nothing and just reports the
// result, keeping the row busy until the reload is over. act() is the counterpart that sends the
// write as well.
QCoro::Task<void> MaintenanceRuleNotificationsDialog::actedOn(QString id, MaintenanceValue result)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const BusyRow busy(this, id);
    render();
    try {
        co_await acted(std::move(result));
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::act(MaintenanceValue row, QString action,
                                                          MaintenanceValue data)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const BusyRow busy(this, text(row[u"id"]));
    setBanner(std::nullopt);
    try {
        const MaintenanceValue reply = co_await send(row, action, data);
        // If the dialog went away during the call, there is nothing left to show the reply in, so
        // neither banner nor reload follows.
        if (!self || !isShowing())
            co_return;
        co_await acted(reply);
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
}

// Searches the loaded history and returns a copy, which stays valid when a later load() replaces
// the list. An id that is no longer there gives nullopt.
std::optional<MaintenanceValue>
MaintenanceRuleNotificationsDialog::historyRowWith(const QString &id) const
{
    for (const MaintenanceValue &row : m_history)
        if (text(row[u"id"]) == id)
            return row;
    return std::nullopt;
}

// Reloads after a conflicting write and returns the fresh row if `retries` accepts it, so the open
// sub-dialog can try again. It is handed a QPointer in place of using `this`, because the conflict
// callback may run when the dialog no longer exists. nullopt means there is nothing to retry.
QCoro::Task<std::optional<MaintenanceValue>> MaintenanceRuleNotificationsDialog::rowAfterConflict(
    QPointer<MaintenanceRuleNotificationsDialog> dialog, QString id, std::exception_ptr why,
    bool (*retries)(const MaintenanceValue &))
{
    if (!dialog || !dialog->isShowing())
        co_return std::nullopt;
    co_await dialog->load();
    if (!dialog || !dialog->isShowing())
        co_return std::nullopt;
    // With an error from the reload the list cannot be trusted to hold the current row, so that
    // error is thrown in place of the conflict.
    if (dialog->m_error)
        throw MaintenanceException(*dialog->m_error);
    std::optional<MaintenanceValue> fresh = dialog->historyRowWith(id);
    if (fresh && retries(*fresh))
        co_return fresh;
    // The row is gone or no longer takes this action, so the error of the first attempt is shown
    // in the dialog's own banner.
    dialog->setBanner(Banner {maintenanceErrorMessage(why), kNotificationRed, std::nullopt});
    co_return std::nullopt;
}

QCoro::Task<std::optional<MaintenanceMarkCompleteRetry>>
MaintenanceRuleNotificationsDialog::completionAfterConflict(
    QPointer<MaintenanceRuleNotificationsDialog> dialog, std::shared_ptr<MaintenanceValue> kept,
    QString id, std::exception_ptr why)
{
    const std::optional<MaintenanceValue> fresh
        = co_await rowAfterConflict(dialog, id, why, completesWithNotes);
    // Past this check the fresh row overwrites `kept`, the object the save callback of
    // markComplete() reads. If the first attempt carried revision "a" and the reload brought "b",
    // the next save sends "b"; without the overwrite it would repeat "a" and conflict again.
    if (!fresh)
        co_return std::nullopt;
    *kept = *fresh;
    co_return MaintenanceMarkCompleteRetry {!text((*fresh)[u"notes"]).isEmpty(), noteRoom(*fresh)};
}

QCoro::Task<std::optional<QString>> MaintenanceRuleNotificationsDialog::notesAfterConflict(
    QPointer<MaintenanceRuleNotificationsDialog> dialog, QString id, std::exception_ptr why)
{
    const std::optional<MaintenanceValue> fresh
        = co_await rowAfterConflict(dialog, id, why, takesNotes);
    if (!fresh)
        co_return std::nullopt;
    // Empty notes are still a value here: the optional then holds an empty string, which means the
    // edit can be retried, unlike nullopt.
    co_return text((*fresh)[u"notes"]);
}

// Completes a notification in one of three ways: a row that completes in its order is cleared at
// once with no data, a row without room for notes gets a banner, and the rest go through the
// complete dialog.
QCoro::Task<void> MaintenanceRuleNotificationsDialog::markComplete(MaintenanceValue row)
{
    if (maintenanceServiceCompletesInOrder(row)) {
        const MaintenanceValue nothing = MaintenanceValue::map({});
        co_await act(row, QStringLiteral("clear"), nothing);
        co_return;
    }
    const int room = noteRoom(row);
    if (room < 1) {
        setBanner(Banner {QStringLiteral("This notification’s notes leave no room for service "
                                         "notes. Shorten them with Edit notes first."),
                          kNotificationRed, std::nullopt});
        co_return;
    }
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    // Shared by the save and conflict callbacks, so that a row refreshed after a conflict is the
    // one the next save sends.
    auto target = std::make_shared<MaintenanceValue>(row);
    MaintenanceMarkCompleteRequest request;
    request.room = room;
    request.hasNotes = !text(row[u"notes"]).isEmpty();
    // Not a coroutine itself: it returns the task of send(), so its captures need not outlive the
    // call. The old banner is cleared first, so an earlier error does not stay up during a new
    // attempt.
    request.save = [self, target](QString notes) -> QCoro::Task<MaintenanceValue> {
        if (!self)
            throw MaintenanceException(maintenanceFallbackMessage());
        if (self->isShowing())
            self->setBanner(std::nullopt);
        return self->send(*target, QStringLiteral("clear"),
                          MaintenanceValue::map({{QStringLiteral("notes"), notes}}));
    };
    request.conflict = [self, target, id](std::exception_ptr error) {
        return completionAfterConflict(self, target, id, std::move(error));
    };
    const std::optional<MaintenanceValue> result
        = co_await showMaintenanceMarkComplete(this, m_screen, std::move(request));
    if (!result || !self || !isShowing())
        co_return;
    co_await actedOn(id, *result);
}

// Notes are saved by id and `base` instead of by row and revision, so unlike markComplete() no
// shared row has to be kept up to date between attempts.
QCoro::Task<void> MaintenanceRuleNotificationsDialog::editNotes(MaintenanceValue row)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    MaintenanceEditNotesRequest request;
    request.notes = text(row[u"notes"]);
    request.save = [self, id](QString notes, QString base) -> QCoro::Task<void> {
        if (!self)
            throw MaintenanceException(maintenanceFallbackMessage());
        if (self->isShowing())
            self->setBanner(std::nullopt);
        return self->writeNotes(id, std::move(notes), std::move(base));
    };
    request.conflict = [self, id](std::exception_ptr error) {
        return notesAfterConflict(self, id, std::move(error));
    };
    const bool saved = co_await showMaintenanceEditNotes(this, m_screen, std::move(request));
    if (!saved || !self || !isShowing())
        co_return;
    // Saving notes returns no reply, so a result holding just a message is made up for actedOn()
    // to show.
    const MaintenanceValue result
        = MaintenanceValue::map({{QStringLiteral("message"), QStringLiteral("Notes saved.")}});
    co_await actedOn(id, result);
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::remove(MaintenanceValue row)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    const bool yes = co_await confirmMaintenanceNotificationDelete(this, id);
    if (!yes || !self || !isShowing())
        co_return;
    // The id goes along as the "confirm" value too, and is the same one the user was asked about.
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("confirm"), id}});
    co_await act(row, QStringLiteral("delete"), data);
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::book(MaintenanceValue row)
{
    auto *api = dynamic_cast<MaintenanceResourceRepository *>(m_screen.repository);
    MaintenanceBookServiceRequest request;
    request.title = QStringLiteral("Service booking: ") + m_request.rule.title
        + QStringLiteral(" – ") + m_request.assetLabel;
    // Captures the repository pointer and copies of both ids, not the dialog, so loading the
    // technicians does not depend on this object.
    request.loadTechnicians = [api, client = m_clientId, id = text(row[u"id"])] {
        return readResource(api, QStringLiteral("service_technicians"), client, id);
    };
    co_await showMaintenanceBook(this, m_screen, std::move(request));
}

QCoro::Task<void> MaintenanceRuleNotificationsDialog::assign(MaintenanceValue row)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const QString id = text(row[u"id"]);
    const QString orderId = text(row[u"work_order_id"]);
    const std::optional<MaintenanceChoice> chosen = co_await showMaintenanceAssign(
        this, m_screen.bootstrap.technicians, text(row[u"assigned_to"]));
    if (!chosen || !self || !isShowing())
        co_return;
    const BusyRow busy(this, id);
    setBanner(std::nullopt);
    MaintenanceRepository *repository = m_screen.repository;
    try {
        if (!repository)
            throw MaintenanceException(maintenanceFallbackMessage());
        // The notification row carries no revision of the work order, so the order is read first.
        // That gives the revision to save against and shows whether it may still be saved.
        const MaintenanceRecord order
            = co_await repository->detail(MaintenanceSection::orders, orderId, m_clientId);
        if (!order.hasAction(u"save"))
            throw MaintenanceException(
                QStringLiteral("This work order can no longer be reassigned."));
        {
            const WriteInFlight counted(this, m_writes);
            const MaintenanceValue data
                = MaintenanceValue::map({{QStringLiteral("assigned_to"), chosen->id}});
            co_await repository->mutate(MaintenanceSection::orders, QStringLiteral("save"),
                                        m_clientId, data, orderId, order.revision);
        }
        if (!self || !isShowing())
            co_return;
        m_changed = true;
        setBanner(Banner {QStringLiteral("Assigned to ") + chosen->label
                              + QStringLiteral(". They’ve been emailed a link to the work order."),
                          kNotificationGreen, std::nullopt});
        co_await load();
    } catch (...) {
        if (self && isShowing())
            failed(std::current_exception());
    }
}

// The request's callback does the recording. A false result, or a dialog that closed meanwhile,
// ends it without a banner or reload.
QCoro::Task<void> MaintenanceRuleNotificationsDialog::completeEarly(QString intervalId)
{
    QPointer<MaintenanceRuleNotificationsDialog> self(this);
    const bool recorded = co_await m_request.completeEarly(intervalId);
    if (!recorded || !self || !isShowing())
        co_return;
    m_changed = true;
    setBanner(Banner {QStringLiteral("Service recorded as completed."), kNotificationGreen,
                      std::nullopt});
    co_await load();
}

void MaintenanceRuleNotificationsDialog::openOrder(const QString &orderId)
{
    if (!isShowing())
        return;
    // Only a record of the workspace can be opened; anything else reloads.
    if (!isMaintenanceId(orderId)) {
        load();
        return;
    }
    // Closed before the callback runs, so the order is not opened while this dialog is still up.
    closeDialog();
    if (m_request.openOrder)
        m_request.openOrder(orderId);
}
