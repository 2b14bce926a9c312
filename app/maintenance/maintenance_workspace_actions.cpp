// The service and rule actions of the workspace and the menus that offer
// them.
#include "app/maintenance/maintenance_workspace_controller.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/service/maintenance_service_actions.h"

#include <QScopeGuard>

#include <algorithm>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Short local name for maintenanceText, used wherever a field of a reply or record is shown,
// compared or passed on as an id.
QString text(const MaintenanceValue &value)
{
    return maintenanceText(value);
}

// Collects the action names listed in a history item. The decisions on restoring, clearing and
// retrying rest on this list, so an item without actions counts as one that can't be completed
// here.
QStringList historyActions(const MaintenanceValue &item)
{
    QStringList actions;
    for (const MaintenanceValue &value : item[u"actions"].items())
        actions.append(text(value));
    return actions;
}

// Reads one history item for the client. The strings are taken by value because a coroutine keeps
// its parameters in its own frame, while references could outlive the caller's variables across
// the await.
QCoro::Task<MaintenanceValue> readHistory(NativeMaintenanceApi *api, QString client, QString id)
{
    // A missing api becomes an exception with the general message, so callers can pass a null
    // pointer and handle it in the same way as a failed request.
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.id = std::move(id);
    const MaintenanceValue reply
        = co_await api->resource(QStringLiteral("service_history"), client, call);
    const MaintenanceValue item = reply[u"item"];
    // A reply whose item isn't a map gives an empty map instead. Callers can then look up actions,
    // notes and revision as usual and find no actions, which completeInPlace turns into its "can
    // no longer be completed" message.
    co_return item.isMap() ? item : MaintenanceValue::map({});
}

// Sends one action on a history item. The item is the one the decision was based on, as its
// revision goes along with the action; passing an older copy would send an older revision.
QCoro::Task<MaintenanceValue> sendHistory(NativeMaintenanceApi *api, QString client, QString id,
                                          MaintenanceValue item, QString action,
                                          MaintenanceValue data)
{
    if (!api)
        throw MaintenanceException(maintenanceFallbackMessage());
    MaintenanceResourceCall call;
    call.action = std::move(action);
    // Data that isn't a map is left out of the call, which is how actions such as "restore" and
    // "unclear" are sent without a body.
    if (data.isMap())
        call.data = std::move(data);
    call.id = std::move(id);
    // The revision is set just when the item holds one as text, so the empty map that readHistory
    // may return leads to a call without a revision.
    if (item[u"revision"].isText())
        call.revision = item[u"revision"].toText();
    const MaintenanceValue reply
        = co_await api->resource(QStringLiteral("service_history"), client, call);
    co_return reply;
}

// After a conflict the user may try again with the fresh notification, as
// long as it can still be completed here; otherwise the conflict is kept
// for the report.
QCoro::Task<std::optional<MaintenanceMarkCompleteRetry>>
completionAfterConflict(QPointer<MaintenanceWorkspaceController> self, QString client, QString id,
                        std::shared_ptr<MaintenanceValue> current,
                        std::shared_ptr<std::exception_ptr> kept, std::exception_ptr error)
{
    // Stays empty if the read throws. A controller that has gone gives a null api, so that case
    // also ends in the catch, with the read's own error kept in place of the conflict.
    std::optional<MaintenanceValue> fresh;
    try {
        fresh = co_await readHistory(self ? self->platformClient() : nullptr, client, id);
    } catch (...) {
        *kept = std::current_exception();
    }
    if (!fresh)
        co_return std::nullopt;
    // The limits are worked out again from the fresh item, because the change behind the conflict
    // may have added notes, removed the "clear" action or moved the completion into the work
    // order. A room of 0 ends the retry.
    const int room = maintenanceServiceNoteRoom((*fresh)[u"notes"]);
    // Refusing the retry stores the conflict in kept before returning. completeInPlace rethrows it
    // once the dialog returns, so the user still gets a report although the dialog was given no
    // retry.
    if (!historyActions(*fresh).contains(u"clear") || maintenanceServiceCompletesInOrder(*fresh)
        || room < 1) {
        *kept = error;
        co_return std::nullopt;
    }
    *current = *fresh;
    // Started without awaiting, so the dialog gets its retry at once while the list behind it
    // catches up. The selection is passed along to be kept.
    if (self)
        self->loadList(false, true, self->selectedId());
    MaintenanceMarkCompleteRetry retry;
    // Uses the same test as hasNotes in completeInPlace, but on the fresh notes: a notification
    // that had none when the dialog opened may have some now.
    retry.appended = !text((*fresh)[u"notes"]).isEmpty();
    retry.room = room;
    co_return retry;
}

} // namespace

// True when there is an api to call and the loaded bootstrap offers the resource. The menus ask
// this before they show an entry that depends on a resource, so it is false until a bootstrap is
// there.
bool MaintenanceWorkspaceController::hasResource(QStringView name) const
{
    return platformClient() && _bootstrap && _bootstrap->offersResource(name);
}

// Switches one rule on or off and patches the page on show from the reply instead of reloading the
// list. A second call for the same rule is dropped while the first is running; other rules can be
// switched meanwhile.
QCoro::Task<void> MaintenanceWorkspaceController::toggleRuleActive(MaintenanceRecord rule,
                                                                   bool active)
{
    if (!_repository || !_bootstrap || _busyRuleIds.contains(rule.id))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    // Remembered so that a reply which arrives after the bootstrap has changed is dropped. After
    // each await self is tested first, since reading the member of a destroyed controller would be
    // invalid.
    const int generation = _bootstrapGeneration;
    setState([&] { _busyRuleIds.insert(rule.id); });
    // Clears the busy mark on each way out, including early returns and failures; otherwise the
    // rule would refuse further switching. It goes through self because the coroutine may end
    // after the controller is gone.
    const auto release = qScopeGuard([self, id = rule.id] {
        if (self)
            self->setState([&] { self->_busyRuleIds.remove(id); });
    });
    const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("active"), active}});
    try {
        const MaintenanceMutationResult result = co_await _repository->mutate(
            MaintenanceSection::rules, QStringLiteral("set_active"), _bootstrap->selectedClientId,
            data, rule.id, rule.revision);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        // The user may have changed section during the request, so the page is patched just when
        // rules are still on show. The work is done on a copy and set in one step.
        if (_page && _section == MaintenanceSection::rules) {
            MaintenancePage updated = *_page;
            const MaintenanceValue &after = result.item.data;
            // Counts shift just when the rule really changed sides and isn't a draft. The reply is
            // compared with the record from before the request, so a reply with an unchanged state
            // leaves the counts alone.
            const bool moved = !after[u"draft"].isTrue()
                && after[u"active"].isTrue() != rule.data[u"active"].isTrue();
            if (moved) {
                const bool nowActive = after[u"active"].isTrue();
                // For example, enabling a rule with counts active 4 and paused 1 gives 5 and 0. If
                // the count for paused was already 0 it stays 0 rather than becoming -1. Other
                // keys keep their value.
                for (auto &[key, count] : updated.counts) {
                    if (key == u"active")
                        count = std::max<qint64>(0, count + (nowActive ? 1 : -1));
                    else if (key == u"inactive" || key == u"paused")
                        count = std::max<qint64>(0, count + (nowActive ? -1 : 1));
                }
            }
            // The whole record is replaced, not just its active flag, so the next action on this
            // row sends the revision from the reply.
            for (MaintenanceRecord &item : updated.items) {
                if (item.id == result.item.id)
                    item = result.item;
            }
            // The reply is used for the rule itself; upcoming entries aren't recalculated here, so
            // the patched page carries none.
            updated.upcoming.clear();
            setState([&] { _page = std::move(updated); });
        }
        // The open details hold their own data and would go on showing the old state, so they are
        // loaded again when this rule is the selected one.
        if (_selectedId == rule.id)
            loadDetail(rule.id);
        Q_EMIT message(
            active ? rule.title + QStringLiteral(" enabled.")
                   : rule.title
                    + QStringLiteral(" paused. No new service notifications will be created."),
            4s);
    } catch (...) {
        if (!self || generation != _bootstrapGeneration)
            co_return;
        reportFailure(std::current_exception());
        // A conflict means the rule held here is out of date, so the list is loaded again after
        // the report. The load isn't awaited because C++ doesn't allow co_await inside a catch
        // block.
        const std::optional<MaintenanceException> error
            = asMaintenanceException(std::current_exception());
        if (error && error->conflict())
            loadList(false, false, _selectedId);
    }
}

// The common frame for actions on a notification: it blocks a second action on the same one, holds
// the dialog depth up, runs the action, then shows its message and moves on. Actions report
// failure by throwing and a cancelled step by returning nullopt.
QCoro::Task<void> MaintenanceWorkspaceController::serviceAction(MaintenanceRecord notification,
                                                                ServiceAction action)
{
    if (_busyServiceIds.contains(notification.id))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    setState([&] { _busyServiceIds.insert(notification.id); });
    raiseDialogDepth();
    // Undoes both the dialog depth and the busy mark, however the coroutine ends. As it lives to
    // the end of the body, the notification stays busy through the awaited list reload too.
    const auto release = qScopeGuard([self, id = notification.id] {
        if (!self)
            return;
        self->lowerDialogDepth();
        self->setState([&] { self->_busyServiceIds.remove(id); });
    });
    std::exception_ptr failure;
    try {
        const std::optional<ActionResult> result = co_await action();
        // An action without a result ends quietly: no message and no reload, as when the user
        // closes the dialog.
        if (!result || !self || generation != _bootstrapGeneration)
            co_return;
        Q_EMIT message(result->message, 4s);
        // A result that names a work order leads to that order in its own section. An empty id
        // counts as none, so the current list is reloaded instead.
        if (result->workOrder && !result->workOrder->isEmpty())
            openOrder(*result->workOrder);
        else
            co_await loadList(false, false, _selectedId);
    } catch (...) {
        // The error is carried out of the handler because the reload after a conflict is awaited,
        // which a catch block doesn't permit.
        failure = std::current_exception();
    }
    if (!failure || !self || generation != _bootstrapGeneration)
        co_return;
    reportFailure(failure);
    const std::optional<MaintenanceException> error = asMaintenanceException(failure);
    if (error && error->conflict())
        co_await loadList(false, false, _selectedId);
}

// Reads the current history item, since the record from the list doesn't carry the actions and
// revision used here. No member is touched after the await, so the check that the controller still
// exists is left to the callers.
QCoro::Task<MaintenanceValue>
MaintenanceWorkspaceController::serviceHistoryItem(MaintenanceRecord notification)
{
    const QString client = _bootstrap ? _bootstrap->selectedClientId : QString();
    const MaintenanceValue item = co_await readHistory(platformClient(), client, notification.id);
    co_return item;
}

// Turns a reply into the result that serviceAction acts on. A reply without a message gets a
// general one, and a work order is set just when the reply asks to open something in the orders
// section; other sections are ignored.
MaintenanceWorkspaceController::ActionResult
MaintenanceWorkspaceController::historyResult(const MaintenanceValue &reply)
{
    ActionResult result;
    result.message = text(reply[u"message"]);
    if (result.message.isEmpty())
        result.message = QStringLiteral("Service notification updated.");
    const MaintenanceValue &open = reply[u"open"];
    if (open.isMap() && open[u"section"] == MaintenanceValue(QStringLiteral("orders")))
        result.workOrder = text(open[u"id"]);
    return result;
}

// Runs an action that needs no dialog of its own. It reads the item first, so the action goes out
// with the revision from that moment rather than one from when the list was loaded.
QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::historyAction(MaintenanceRecord notification, QString action,
                                              MaintenanceValue data)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const MaintenanceValue item = co_await serviceHistoryItem(notification);
    if (!self || !_bootstrap)
        co_return std::nullopt;
    const MaintenanceValue reply = co_await sendHistory(
        platformClient(), _bootstrap->selectedClientId, notification.id, item, action, data);
    co_return historyResult(reply);
}

// Chooses how a notification is completed, from its fresh actions: restore a recorded service,
// clear it directly when the completion belongs in the work order, or ask for service notes. It
// runs inside serviceAction, which reports what it throws.
QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::completeInPlace(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const MaintenanceValue item = co_await serviceHistoryItem(notification);
    if (!self)
        co_return std::nullopt;
    const QStringList actions = historyActions(item);
    // Tested before "clear", so when both are offered the recorded service goes first. Declining
    // the question ends the whole step and doesn't fall through to a manual completion.
    if (actions.contains(u"restore")) {
        const bool restore = co_await confirm(
            QStringLiteral("Restore recorded service?"),
            QStringLiteral("Its work order was signed off ")
                + maintenanceDateTime(item[u"restore_completed_at"])
                + QStringLiteral(
                    ". The notification is marked complete with that service’s reading."),
            QStringLiteral("Restore"));
        if (!restore || !self)
            co_return std::nullopt;
        // historyAction reads the item again, which matters because the question may have been
        // open for a while and the item read above may be stale.
        co_return co_await historyAction(notification, QStringLiteral("restore"));
    }
    if (!actions.contains(u"clear"))
        throw MaintenanceException(
            QStringLiteral("This notification can no longer be completed here."));
    if (maintenanceServiceCompletesInOrder(item))
        co_return co_await historyAction(notification, QStringLiteral("clear"));
    // New notes share the space with the existing ones, so a full field is refused before the
    // dialog opens. With a room of 0 the user is told to shorten the notes; with 1 or more the
    // dialog gets that number as its limit.
    const int room = maintenanceServiceNoteRoom(item[u"notes"]);
    if (room < 1)
        throw MaintenanceException(
            QStringLiteral("This notification’s notes leave no room for service notes. Shorten "
                           "them with Edit notes first."));
    if (!m_inputs.screens.markComplete || !_bootstrap)
        co_return std::nullopt;
    const QString client = _bootstrap->selectedClientId;
    // Shared between the two callbacks: save sends the revision of this item, and a conflict
    // replaces it with the fresh one. If the dialog opened on revision "7" and the conflict finds
    // "8", the next save sends "8" without a new dialog.
    const auto current = std::make_shared<MaintenanceValue>(item);
    // Carries an error out of the conflict callback, which can merely answer with a retry or none.
    // It stays null as long as each conflict could be retried.
    const auto kept = std::make_shared<std::exception_ptr>();
    MaintenanceMarkCompleteRequest request;
    request.room = room;
    request.hasNotes = !text(item[u"notes"]).isEmpty();
    // The lambda isn't a coroutine itself; it hands its values to sendHistory, which takes them by
    // value. The item is therefore copied at the moment of saving, and a controller that has gone
    // shows up as a null api.
    request.save = [self, client, id = notification.id, current](QString notes) {
        const MaintenanceValue data = MaintenanceValue::map({{QStringLiteral("notes"), notes}});
        return sendHistory(self ? self->platformClient() : nullptr, client, id, *current,
                           QStringLiteral("clear"), data);
    };
    request.conflict
        = [self, client, id = notification.id, current, kept](std::exception_ptr error) {
              return completionAfterConflict(self, client, id, current, kept, std::move(error));
          };
    const MaintenanceScreenContext context = screenContext();
    const std::optional<MaintenanceValue> reply
        = co_await m_inputs.screens.markComplete(nullptr, context, request);
    // Checked before the reply, because a dialog that ended on a refused retry may return nothing
    // and would otherwise look like a plain cancel. serviceAction catches the error, reports it
    // and reloads the list on a conflict.
    if (*kept)
        std::rethrow_exception(*kept);
    if (!reply || !self)
        co_return std::nullopt;
    co_return historyResult(*reply);
}

QCoro::Task<void>
MaintenanceWorkspaceController::markServiceComplete(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    // A plain lambda that returns the member's task. The record is copied into it and then into
    // the member's parameter, so the running step doesn't depend on the caller's record.
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->completeInPlace(notification);
    };
    co_await serviceAction(notification, action);
}

// Reopens a cleared notification by sending "unclear" without asking first; serviceAction supplies
// the busy mark, the message and the reload.
QCoro::Task<void> MaintenanceWorkspaceController::reopenService(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->historyAction(notification, QStringLiteral("unclear"));
    };
    co_await serviceAction(notification, action);
}

void MaintenanceWorkspaceController::openRule(const QString &id)
{
    changeSection(MaintenanceSection::rules, id);
}

void MaintenanceWorkspaceController::openOrder(const QString &id)
{
    changeSection(MaintenanceSection::orders, id);
}

// Builds the menu from what the record allows and what the workspace has: an entry appears when
// its screen or resource exists and the record permits it. The entries hold a guarded pointer and
// copies, as a menu may outlive the controller or the list row.
QList<MaintenanceMenuItem>
MaintenanceWorkspaceController::serviceMenu(const MaintenanceRecord &notification)
{
    QList<MaintenanceMenuItem> items;
    QPointer<MaintenanceWorkspaceController> self(this);
    // Completing, reopening and deleting go through the history resource, so they share this
    // condition. The cleared flag then decides between "Mark complete" and "Mark incomplete",
    // which can't appear together.
    const bool history = notification.canEdit && hasResource(u"service_history");
    const bool cleared = notification.data[u"cleared"].isTrue();
    const QString order = text(notification.data[u"work_order_id"]);
    if (!order.isEmpty())
        items.append({QStringLiteral("View work order"), QStringLiteral("assignment"),
                      maintenanceDisplayId(MaintenanceSection::orders, order), [self, order] {
                          if (self)
                              self->openOrder(order);
                      }});
    if (history && !cleared)
        items.append({QStringLiteral("Mark complete"), QStringLiteral("task_alt"),
                      QStringLiteral("Record this service as done"), [self, notification] {
                          if (self)
                              self->markServiceComplete(notification);
                      }});
    if (history && cleared)
        items.append({QStringLiteral("Mark incomplete"), QStringLiteral("check_box_outline_blank"),
                      QStringLiteral("Reopen this notification"), [self, notification] {
                          if (self)
                              self->reopenService(notification);
                      }});
    const bool editor = bool(m_inputs.screens.recordEditor);
    if (editor && notification.canEdit && notification.hasAction(u"record_service"))
        items.append(
            {QStringLiteral("Record service"), QStringLiteral("fact_check"),
             QStringLiteral("Choose the completion date and final readings"), [self, notification] {
                 if (self)
                     self->edit(QStringLiteral("record_service"), false, {}, false, notification);
             }});
    if (editor && notification.canEdit && notification.hasAction(u"create_work_order"))
        items.append({QStringLiteral("Create work order"), QStringLiteral("post_add"),
                      QStringLiteral("Raise a work order for this service"), [self, notification] {
                          if (self)
                              self->edit(QStringLiteral("create_work_order"), false, {}, false,
                                         notification);
                      }});
    // The entry is the same for a first assignment and a change; just the label depends on whether
    // a technician's name is set.
    if (canAssignService(notification))
        items.append({text(notification.data[u"assigned_to_name"]).isEmpty()
                          ? QStringLiteral("Assign technician")
                          : QStringLiteral("Change technician"),
                      QStringLiteral("person_add"),
                      QStringLiteral("They’re emailed a link to the work order"),
                      [self, notification] {
                          if (self)
                              self->assignService(notification);
                      }});
    if (canBookService(notification))
        items.append({QStringLiteral("Book service"), QStringLiteral("event_available"),
                      QStringLiteral("Call or email a service technician"), [self, notification] {
                          if (self)
                              self->bookService(notification);
                      }});
    if (m_inputs.screens.editNotes && notification.canEdit && notification.hasAction(u"save"))
        items.append({QStringLiteral("Edit notes"), QStringLiteral("edit_note"), QString(),
                      [self, notification] {
                          if (self)
                              self->editServiceNotes(notification);
                      }});
    if (history && m_inputs.screens.confirmNotificationDelete)
        items.append({QStringLiteral("Delete"), QStringLiteral("delete"),
                      QStringLiteral("Work order history is kept"), [self, notification] {
                          if (self)
                              self->deleteService(notification);
                      }});
    return items;
}

// Builds the menu of a service that is coming up and has no notification record yet, so the values
// are read from the raw entry and its permission from "can_edit".
QList<MaintenanceMenuItem>
MaintenanceWorkspaceController::upcomingMenu(const MaintenanceValue &entry)
{
    QList<MaintenanceMenuItem> items;
    QPointer<MaintenanceWorkspaceController> self(this);
    const bool canEdit = entry[u"can_edit"].isTrue();
    const QString ruleId = text(entry[u"rule_id"]);
    if (canEdit && _bootstrap && _bootstrap->canCreateIn(MaintenanceSection::orders)
        && m_inputs.screens.recordEditor) {
        // Each guide gives its own "Create work order" entry, with the guide's label telling them
        // apart. An entry without guides therefore offers no work order.
        for (const MaintenanceValue &guide : entry[u"guides"].items()) {
            if (!guide.isMap())
                continue;
            const QString ruleName = text(entry[u"rule_name"]).trimmed();
            const QString interval = text(entry[u"interval_label"]).trimmed();
            QStringList title;
            // Joins the parts that aren't blank. With the rule "Oil change" and the interval "500
            // h" the title is "Oil change – 500 h" and the details are "500 h due"; without an
            // interval both are "Oil change".
            for (const QString &part : {ruleName, interval}) {
                if (!part.isEmpty())
                    title.append(part);
            }
            const QVariantMap values {
                {QStringLiteral("asset_id"), text(entry[u"asset_id"])},
                {QStringLiteral("guide_id"), text(guide[u"id"])},
                {QStringLiteral("title"), title.join(QStringLiteral(" – "))},
                {QStringLiteral("details"),
                 interval.isEmpty() ? ruleName : interval + QStringLiteral(" due")},
            };
            items.append({QStringLiteral("Create work order"), QStringLiteral("post_add"),
                          text(guide[u"label"]), [self, values] {
                              if (self)
                                  self->edit(QStringLiteral("create"), false, values, false,
                                             std::nullopt, MaintenanceSection::orders);
                          }});
        }
    }
    // Needs a rule id besides the right to edit, while opening the rule below needs just the id,
    // so a reader without editing rights can still get there.
    if (canEdit && !ruleId.isEmpty() && m_inputs.screens.completeService)
        items.append({QStringLiteral("Complete early"), QStringLiteral("task_alt"),
                      QStringLiteral("Record this service as done now"), [self, entry] {
                          if (self)
                              self->completeUpcoming(entry);
                      }});
    if (!ruleId.isEmpty())
        items.append({QStringLiteral("Open rule"), QStringLiteral("account_tree"),
                      QStringLiteral("Its schedule and notifications"), [self, ruleId] {
                          if (self)
                              self->openRule(ruleId);
                      }});
    return items;
}

// "View details" is offered for each rule; the other entries depend on rights, screens and
// resources.
QList<MaintenanceMenuItem> MaintenanceWorkspaceController::ruleMenu(const MaintenanceRecord &rule)
{
    QList<MaintenanceMenuItem> items;
    QPointer<MaintenanceWorkspaceController> self(this);
    items.append({QStringLiteral("View details"), QStringLiteral("info"),
                  QStringLiteral("Schedule, next service and recipients"), [self, id = rule.id] {
                      if (self)
                          self->openRecord(id);
                  }});
    const bool editor = bool(m_inputs.screens.ruleEditor);
    if (editor && rule.canEdit && rule.hasAction(u"save"))
        items.append({QStringLiteral("Edit rule"), QStringLiteral("edit"),
                      QStringLiteral("Change its schedule or recipients"), [self, rule] {
                          if (self)
                              self->editRule(rule);
                      }});
    // Copying depends on the right to create rules, not on the right to edit this one, so a rule
    // that can't be changed can still serve as the starting point.
    if (editor && _bootstrap && _bootstrap->canCreateIn(MaintenanceSection::rules))
        items.append({QStringLiteral("Copy rule"), QStringLiteral("content_copy"),
                      QStringLiteral("Start a new rule from this one"), [self, rule] {
                          if (self)
                              self->editRule(rule, true);
                      }});
    // Both sides must be there: a screen registered under this name to show the tools and the
    // resource behind it.
    if (m_inputs.screens.toolScreens.contains(QStringLiteral("rule_tools"))
        && hasResource(u"rule_tools"))
        items.append({QStringLiteral("Copy to several assets"), QStringLiteral("library_add"),
                      QStringLiteral("Clone, bulk create or delete rules"), [self, rule] {
                          if (self)
                              self->openResource(QStringLiteral("rule_tools"), rule);
                      }});
    if (hasResource(u"schedule"))
        items.append({QStringLiteral("Upcoming services"), QStringLiteral("event_note"),
                      QStringLiteral("Coming up next, and past notifications"), [self, rule] {
                          if (self)
                              self->openRuleNotifications(rule);
                      }});
    return items;
}

// Asks a yes or no question with the dialog depth raised. Without a way to ask, the answer is no,
// so a step that needs consent doesn't run. It is also no when the controller went away during the
// question.
QCoro::Task<bool> MaintenanceWorkspaceController::confirm(QString title, QString message,
                                                          QString confirmLabel)
{
    if (!m_inputs.confirm)
        co_return false;
    QPointer<MaintenanceWorkspaceController> self(this);
    raiseDialogDepth();
    const bool yes = co_await m_inputs.confirm(title, message, confirmLabel);
    if (self)
        lowerDialogDepth();
    co_return yes &&self;
}

// Assigning changes the work order's technician, so it needs an order, an open notification and at
// least one technician to choose. The menu and assignService share this test, so a stale menu
// entry is checked again when used.
bool MaintenanceWorkspaceController::canAssignService(const MaintenanceRecord &notification) const
{
    return m_inputs.screens.assignTechnician && notification.canEdit
        && !notification.data[u"cleared"].isTrue()
        && !text(notification.data[u"work_order_id"]).isEmpty() && _bootstrap
        && !_bootstrap->technicians.isEmpty();
}

// Lets the user choose a technician and saves the choice on the work order. It relies on
// canAssignService having passed, as it uses the bootstrap and the screen straight away.
QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::reassign(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const QList<MaintenanceChoice> technicians = _bootstrap->technicians;
    const std::optional<MaintenanceChoice> chosen = co_await m_inputs.screens.assignTechnician(
        nullptr, technicians, text(notification.data[u"assigned_to"]));
    if (!chosen || !self || !_repository || !_bootstrap)
        co_return std::nullopt;
    const QString client = _bootstrap->selectedClientId;
    // The notification holds just the order's id, so the order is read to learn whether it may
    // still be saved and which revision to send.
    const MaintenanceRecord order = co_await _repository->detail(
        MaintenanceSection::orders, text(notification.data[u"work_order_id"]), client);
    if (!self || !_repository)
        co_return std::nullopt;
    if (!order.hasAction(u"save"))
        throw MaintenanceException(QStringLiteral("This work order can no longer be reassigned."));
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("assigned_to"), chosen->id}});
    co_await _repository->mutate(MaintenanceSection::orders, QStringLiteral("save"), client, data,
                                 order.id, order.revision);
    // From here on just local values are used, so no further check of the controller is needed;
    // serviceAction makes its own before it shows the message.
    ActionResult result;
    result.message = QStringLiteral("Assigned to ") + chosen->label
        + QStringLiteral(". They’ve been emailed a link to the work order.");
    co_return result;
}

QCoro::Task<void> MaintenanceWorkspaceController::assignService(MaintenanceRecord notification)
{
    if (!canAssignService(notification))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->reassign(notification);
    };
    co_await serviceAction(notification, action);
}

// Returns the ticked records in the page's order. Ticked ids that aren't among the page's items
// are left out, and without a page the list is empty.
QList<MaintenanceRecord> MaintenanceWorkspaceController::checkedRecords() const
{
    QList<MaintenanceRecord> ticked;
    if (!_page)
        return ticked;
    for (const MaintenanceRecord &item : _page->items) {
        if (_checkedIds.contains(item.id))
            ticked.append(item);
    }
    return ticked;
}

QCoro::Task<void> MaintenanceWorkspaceController::bulkSetActive(bool active)
{
    if (!_repository || !_bootstrap)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    QList<MaintenanceRecord> targets;
    for (const MaintenanceRecord &rule : checkedRecords()) {
        // Drafts and rules already in the wanted state are skipped. With a draft, an active and a
        // paused rule ticked, activating has one target, the paused rule, and the texts count 1
        // rather than 3.
        if (!rule.data[u"draft"].isTrue() && rule.data[u"active"].isTrue() != active)
            targets.append(rule);
    }
    if (targets.isEmpty())
        co_return;
    const auto rules = [](qsizetype count) {
        return QString::number(count)
            + (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"));
    };
    // Just deactivating asks first, as it stops notifications; activating goes straight on.
    if (!active) {
        const bool yes = co_await confirm(
            QStringLiteral("Deactivate ") + rules(targets.size()) + u'?',
            QStringLiteral(
                "Deactivated rules raise no service notifications until they are activated again."),
            QStringLiteral("Deactivate"));
        if (!yes || !self)
            co_return;
    }
    // The title carries the count and the closing text doesn't, because bulk puts the number of
    // finished records in front: "Activating 3 rules" ends as "3 rules activated."
    const QString title = (active ? QStringLiteral("Activating ") : QStringLiteral("Deactivating "))
        + rules(targets.size());
    const QString done = (targets.size() == 1 ? QStringLiteral("rule") : QStringLiteral("rules"))
        + (active ? QStringLiteral(" activated") : QStringLiteral(" deactivated"));
    MaintenanceRepository *repository = _repository.get();
    const QString client = _bootstrap->selectedClientId;
    const std::function<QCoro::Task<void>(MaintenanceRecord)> action
        = [repository, client, active](MaintenanceRecord rule) -> QCoro::Task<void> {
        // The inner lambda captures nothing and takes what it needs as parameters. A coroutine
        // lambda keeps its captures in the lambda object, not in its frame, so captures would be
        // lost if that object went away before the task ended.
        return [](MaintenanceRepository *repository, QString client, bool active,
                  MaintenanceRecord rule) -> QCoro::Task<void> {
            const MaintenanceValue data
                = MaintenanceValue::map({{QStringLiteral("active"), active}});
            co_await repository->mutate(MaintenanceSection::rules, QStringLiteral("set_active"),
                                        client, data, rule.id, rule.revision);
        }(repository, client, active, std::move(rule));
    };
    co_await bulk(targets, done, action, title);
}

// Runs an action over several records through the bulk screen and tidies up afterwards. Nothing
// happens for an empty list or without that screen.
QCoro::Task<void>
MaintenanceWorkspaceController::bulk(QList<MaintenanceRecord> records, QString done,
                                     std::function<QCoro::Task<void>(MaintenanceRecord)> action,
                                     QString title)
{
    if (records.isEmpty() || !m_inputs.screens.runBulk)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    raiseDialogDepth();
    const MaintenanceBulkResult result
        = co_await m_inputs.screens.runBulk(nullptr, title, done, records, action);
    if (!self)
        co_return;
    // Lowered before the generation check, so the raise above is matched even when the bootstrap
    // changed while the screen was open.
    lowerDialogDepth();
    if (generation != _bootstrapGeneration)
        co_return;
    // Finished records lose their tick, while failed ones keep theirs and can be tried again. The
    // closing message appears just when there were no failures and something was done.
    setState([&] { _checkedIds.subtract(result.done); });
    if (result.failures.isEmpty() && !result.done.isEmpty())
        Q_EMIT message(QString::number(result.done.size()) + u' ' + done + u'.', 4s);
    // Reloaded after partial failures too, since the records that did succeed have changed.
    co_await loadList(false, false, _selectedId);
}
