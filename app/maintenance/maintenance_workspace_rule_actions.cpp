// Recording services against rules, a rule's notifications, removing,
// annotating and booking a notification's service, and copying rules.
#include "app/maintenance/maintenance_workspace_controller.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/service/maintenance_service_actions.h"

#include <QScopeGuard>

#include <memory>

namespace {

using namespace std::chrono_literals;

// Only a count of exactly one takes the singular, so 0 gives "0 rules", 1 gives "1 rule" and 3
// gives "3 rules".
QString rulesCount(qsizetype count)
{
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" rule") : QStringLiteral(" rules"));
}

// Stands for a repository or client that no longer exists when a callback finally runs. It carries
// the general fallback text, since no server reply is there to quote.
MaintenanceException gone()
{
    return MaintenanceException(maintenanceFallbackMessage());
}

// A finished task with the answer false. The early completion callback has to return a task on
// both sides of its conditional, so a plain false would not do there.
QCoro::Task<bool> nothingRecorded()
{
    co_return false;
}

// The strings are taken by value because the coroutine outlives the call that starts it;
// references to a caller's temporaries would dangle after the first suspension.
QCoro::Task<MaintenanceRecord> readRecord(MaintenanceRepository *repository,
                                          MaintenanceSection section, QString id, QString client)
{
    // The check sits inside the coroutine, so the exception is stored in the task and reaches the
    // screen that awaits it, like any failed read.
    if (!repository)
        throw gone();
    const MaintenanceRecord read = co_await repository->detail(section, id, client);
    co_return read;
}

// Sends the complete_early action for one interval of a rule. The basis goes out as
// next_service_from, next to the interval's id.
QCoro::Task<MaintenanceMutationResult> writeCompletion(MaintenanceRepository *repository,
                                                       QString client, MaintenanceRecord rule,
                                                       QString intervalId, QString basis)
{
    if (!repository)
        throw gone();
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("interval_id"), std::move(intervalId)},
                                 {QStringLiteral("next_service_from"), std::move(basis)}});
    // Id and revision come from the same record, so the write names exactly the state of the rule
    // that the caller read. Pass the freshly loaded rule here, not an older copy.
    const MaintenanceMutationResult written
        = co_await repository->mutate(MaintenanceSection::rules, QStringLiteral("complete_early"),
                                      client, data, rule.id, rule.revision);
    co_return written;
}

// Shared read for the named resources. With an id the call concerns one record; with nullopt, as
// copyTargets uses it, the call names no record.
QCoro::Task<MaintenanceValue> readResource(NativeMaintenanceApi *api, QString name, QString client,
                                           std::optional<QString> id)
{
    if (!api)
        throw gone();
    MaintenanceResourceCall call;
    call.id = std::move(id);
    const MaintenanceValue reply = co_await api->resource(name, client, call);
    co_return reply;
}

// After a conflict the user checks the fresh notes and saves again, as
// long as the notification can still be edited; otherwise the conflict
// is kept for the report.
QCoro::Task<std::optional<QString>>
notesAfterConflict(QPointer<MaintenanceWorkspaceController> self, QString id, QString client,
                   std::shared_ptr<std::exception_ptr> kept, std::exception_ptr error)
{
    // The pointer is looked up at the time of the conflict, because the controller may have gone
    // while the notes were being edited.
    MaintenanceRepository *repository = self ? self->repository() : nullptr;
    if (!repository) {
        *kept = error;
        co_return std::nullopt;
    }
    std::optional<MaintenanceRecord> fresh;
    try {
        // A failed read replaces the conflict as the error to report: the handler stores its own
        // exception in kept, and fresh stays empty, which ends the coroutine just below.
        fresh = co_await repository->detail(MaintenanceSection::service, id, client);
    } catch (...) {
        *kept = std::current_exception();
    }
    if (!fresh)
        co_return std::nullopt;
    if (!fresh->canEdit || !fresh->hasAction(u"save")) {
        *kept = error;
        co_return std::nullopt;
    }
    // The controller is tested again because it can be destroyed during the read above. The list
    // is reloaded with the current selection passed along, as the conflict showed that its data
    // had changed elsewhere.
    if (self)
        self->loadList(false, true, self->selectedId());
    // Returning text, even empty text, means the user may go on editing. Only nullopt means stop,
    // and on each of those paths kept has been filled first.
    co_return maintenanceText(fresh->data[u"notes"]);
}

QCoro::Task<MaintenanceRuleTimelines> readTimeline(NativeMaintenanceApi *api, QString ruleId,
                                                   QString client)
{
    if (!api)
        throw gone();
    const MaintenanceRuleTimelines timelines = co_await api->ruleTimeline(ruleId, client);
    co_return timelines;
}

// Finds the revision under item in a rule_tools reply. A missing item or a revision that is not
// text gives nullopt, and the write then goes out without a revision.
std::optional<QString> toolRevision(const MaintenanceValue &reply)
{
    const MaintenanceValue &item = reply[u"item"];
    if (!item.isMap() || !item[u"revision"].isText())
        return std::nullopt;
    return item[u"revision"].toText();
}

// Asks rule_tools without a rule id, since the possible targets are wanted for the whole
// selection. Entries that are not maps are skipped instead of becoming blank choices.
QCoro::Task<QList<MaintenanceChoice>> copyTargets(NativeMaintenanceApi *api, QString client)
{
    const MaintenanceValue reply
        = co_await readResource(api, QStringLiteral("rule_tools"), client, std::nullopt);
    QList<MaintenanceChoice> targets;
    for (const MaintenanceValue &asset : reply[u"target_assets"].items()) {
        if (asset.isMap())
            targets.append({maintenanceText(asset[u"id"]), maintenanceText(asset[u"label"])});
    }
    co_return targets;
}

// Copies one rule to all chosen assets. It is run once for each ticked rule, so it takes its own
// copy of the choices.
QCoro::Task<void> cloneRule(NativeMaintenanceApi *api, QString client, MaintenanceRuleCopy copy,
                            MaintenanceRecord rule)
{
    // The read comes first because its reply holds the revision that the write has to carry. It
    // also throws for a null api, so the direct call at the end is never reached with one.
    const MaintenanceValue read
        = co_await readResource(api, QStringLiteral("rule_tools"), client, rule.id);
    MaintenanceValue::List ids;
    for (const QString &id : copy.assetIds)
        ids.emplace_back(id);
    MaintenanceResourceCall write;
    write.action = QStringLiteral("clone");
    write.id = rule.id;
    write.data = MaintenanceValue::map({{QStringLiteral("asset_ids"), MaintenanceValue::list(ids)},
                                        {QStringLiteral("active"), copy.active}});
    write.revision = toolRevision(read);
    co_await api->resource(QStringLiteral("rule_tools"), client, write);
}

} // namespace

// Prefers the name from the bootstrap's asset list, with the rule's subtitle as the fallback
// handed to the lookup. Without a bootstrap or an asset id the trimmed subtitle is used, and a
// blank result becomes "Asset".
QString MaintenanceWorkspaceController::ruleAssetLabel(const MaintenanceRecord &rule) const
{
    const QString subtitle = rule.subtitle.trimmed();
    const QString label = _bootstrap && rule.assetId
        ? maintenanceChoiceLabel(MaintenanceValue(*rule.assetId), _bootstrap->assets, subtitle)
        : subtitle;
    return label.isEmpty() ? QStringLiteral("Asset") : label;
}

// Opens the completion screen and returns true only if it reported a recorded service and the
// workspace was not reloaded meanwhile. Callers that refresh the list themselves pass false for
// refresh and get just the answer.
QCoro::Task<bool> MaintenanceWorkspaceController::completeService(MaintenanceRecord rule,
                                                                  std::optional<QString> intervalId,
                                                                  bool refresh)
{
    if (!_repository || !_bootstrap || !m_inputs.screens.completeService)
        co_return false;
    QPointer<MaintenanceWorkspaceController> self(this);
    // Generation and client are noted before the first suspension. The generation shows afterwards
    // whether the bootstrap has changed, and the client keeps every request of this dialog on the
    // one it was opened for.
    const int generation = _bootstrapGeneration;
    const QString client = _bootstrap->selectedClientId;
    MaintenanceCompleteServiceRequest request;
    request.rule = rule;
    request.assetLabel = ruleAssetLabel(rule);
    request.intervalId = intervalId;
    // The lambda only forwards. The coroutine behind it owns its arguments, so nothing it needs
    // depends on the captures once it has started.
    request.loadRule = [self, client, id = rule.id] {
        return readRecord(self ? self->repository() : nullptr, MaintenanceSection::rules, id,
                          client);
    };
    request.save = [self, client](MaintenanceRecord fresh, QString interval, QString basis) {
        return writeCompletion(self ? self->repository() : nullptr, client, std::move(fresh),
                               std::move(interval), std::move(basis));
    };
    const MaintenanceScreenContext context = screenContext();
    raiseDialogDepth();
    const std::optional<QString> recorded
        = co_await m_inputs.screens.completeService(nullptr, context, request);
    // After a suspension the controller may be gone, so this test has to come before any member is
    // touched, the dialog depth included.
    if (!self)
        co_return false;
    // The depth is lowered before the other early returns, so that a cancelled dialog or a changed
    // bootstrap still balances the raise above.
    lowerDialogDepth();
    if (!recorded || generation != _bootstrapGeneration)
        co_return false;
    if (refresh) {
        Q_EMIT message(*recorded, 4s);
        loadList(false, false, _selectedId);
    }
    co_return true;
}

// Completes a service picked from an upcoming entry, which holds only the ids of rule and
// interval. The full rule is read first, because the completion screen needs the record and its
// list of actions.
QCoro::Task<void> MaintenanceWorkspaceController::completeUpcoming(MaintenanceValue entry)
{
    if (!_repository || !_bootstrap)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    const QString ruleId = maintenanceText(entry[u"rule_id"]);
    const QString intervalId = maintenanceText(entry[u"interval_id"]);
    std::exception_ptr failure;
    try {
        const MaintenanceRecord rule = co_await _repository->detail(
            MaintenanceSection::rules, ruleId, _bootstrap->selectedClientId);
        // The read may finish after the user has moved on. Opening a dialog then would show a rule
        // of the earlier bootstrap, so the result is dropped without a message.
        if (!self || generation != _bootstrapGeneration)
            co_return;
        // The entry itself does not say whether early completion is allowed; the rule's own
        // actions decide it.
        if (!rule.hasAction(u"complete_early")) {
            Q_EMIT message(
                QStringLiteral("Only engine hours and distance services can be completed early."),
                4s);
            co_return;
        }
        co_await completeService(rule, intervalId);
    } catch (...) {
        // The exception is kept so that reporting happens after the handler has ended. Failures of
        // the rule read and of the completion dialog both arrive here.
        failure = std::current_exception();
    }
    // An error that belongs to an earlier bootstrap is dropped just like a late result would be.
    if (!failure || !self || generation != _bootstrapGeneration)
        co_return;
    reportFailure(failure);
}

QCoro::Task<void> MaintenanceWorkspaceController::openRuleNotifications(MaintenanceRecord rule)
{
    if (!hasResource(u"schedule") || !m_inputs.screens.ruleNotifications) {
        // Without the schedule the notifications list, searched for the
        // rule's name, is the nearest view.
        changeSection(MaintenanceSection::service);
        Q_EMIT searchTextReplaced(rule.title);
        searchChanged(rule.title);
        co_return;
    }
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    MaintenanceRuleNotificationsRequest request;
    request.rule = rule;
    request.assetLabel = ruleAssetLabel(rule);
    // Passes false for refresh because the notifications dialog is still open on top of the list.
    // The list is reloaded once at the end instead of after each recorded service.
    request.completeEarly = [self, rule](QString intervalId) {
        return self ? self->completeService(rule, intervalId, false) : nothingRecorded();
    };
    request.openOrder = [self](QString id) {
        if (self)
            self->openOrder(id);
    };
    request.offersBooking = hasResource(u"service_technicians");
    const MaintenanceScreenContext context = screenContext();
    raiseDialogDepth();
    const bool changed = co_await m_inputs.screens.ruleNotifications(nullptr, context, request);
    if (!self)
        co_return;
    lowerDialogDepth();
    // Reload only when the dialog changed something and the rules list is still the one shown; in
    // another section the reload would be wasted on unrelated rows.
    if (changed && generation == _bootstrapGeneration && _section == MaintenanceSection::rules)
        co_await loadList(false, false, _selectedId);
}

// Asks for confirmation, deletes through historyAction and then clears the selection. Declining
// gives nullopt, which tells the caller that nothing was done.
QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::removeNotification(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const bool yes = co_await m_inputs.screens.confirmNotificationDelete(nullptr, notification.id);
    if (!yes || !self)
        co_return std::nullopt;
    // The notification's id is repeated as the confirm value, so the request itself names what the
    // user agreed to delete.
    const MaintenanceValue data
        = MaintenanceValue::map({{QStringLiteral("confirm"), notification.id}});
    const std::optional<ActionResult> result
        = co_await historyAction(notification, QStringLiteral("delete"), data);
    // The selection is compared now, not before the wait: if the user has opened another
    // notification meanwhile, its details stay open. Panel, id and record are reset in one state
    // change, so they do not disagree in between.
    if (self && _selectedId == notification.id)
        setState([&] {
            _detailsOpen = false;
            _selectedId.reset();
            _record.reset();
        });
    co_return result;
}

// The checks for the resource and the confirmation screen are made here, before removeNotification
// calls that screen without testing it.
QCoro::Task<void> MaintenanceWorkspaceController::deleteService(MaintenanceRecord notification)
{
    if (!notification.canEdit || !hasResource(u"service_history")
        || !m_inputs.screens.confirmNotificationDelete)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->removeNotification(notification);
    };
    co_await serviceAction(notification, action);
}

// Runs the notes editor. It relies on editServiceNotes having checked the bootstrap and the
// screen, and it reports a lasting conflict by throwing.
QCoro::Task<std::optional<MaintenanceWorkspaceController::ActionResult>>
MaintenanceWorkspaceController::rewriteNotes(MaintenanceRecord notification)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    const QString client = _bootstrap->selectedClientId;
    // Shared between this coroutine and the conflict callback. The callback can only answer with
    // text or nothing, so an error it cannot resolve is left here.
    const auto kept = std::make_shared<std::exception_ptr>();
    MaintenanceEditNotesRequest request;
    request.notes = maintenanceText(notification.data[u"notes"]);
    request.save = [self, client, id = notification.id](QString notes, QString base) {
        return saveMaintenanceNotes(self ? self->repository() : nullptr, client, id,
                                    std::move(notes), std::move(base));
    };
    request.conflict = [self, client, id = notification.id, kept](std::exception_ptr error) {
        return notesAfterConflict(self, id, client, kept, std::move(error));
    };
    const MaintenanceScreenContext context = screenContext();
    const bool saved = co_await m_inputs.screens.editNotes(nullptr, context, request);
    // Tested before the saved flag, because a conflict that ended the editing also comes back as
    // not saved and would otherwise look like a plain cancel. No member is touched, so it may
    // precede the test of self.
    if (*kept)
        std::rethrow_exception(*kept);
    if (!saved || !self)
        co_return std::nullopt;
    ActionResult result;
    result.message = QStringLiteral("Notes saved.");
    co_return result;
}

QCoro::Task<void> MaintenanceWorkspaceController::editServiceNotes(MaintenanceRecord notification)
{
    if (!_repository || !_bootstrap || !notification.canEdit || !notification.hasAction(u"save")
        || !m_inputs.screens.editNotes)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const ServiceAction action
        = [self, notification]() -> QCoro::Task<std::optional<ActionResult>> {
        return self->rewriteNotes(notification);
    };
    co_await serviceAction(notification, action);
}

// A booking needs the screen, the technicians resource, a true book_service flag and a
// notification not yet cleared. Missing flags count as not true, so without book_service no
// booking is offered.
bool MaintenanceWorkspaceController::canBookService(const MaintenanceRecord &notification) const
{
    return m_inputs.screens.bookService && !notification.data[u"cleared"].isTrue()
        && notification.data[u"book_service"].isTrue() && hasResource(u"service_technicians");
}

QCoro::Task<void> MaintenanceWorkspaceController::bookService(MaintenanceRecord notification)
{
    if (!canBookService(notification))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const QString client = _bootstrap->selectedClientId;
    const QString rule = maintenanceText(notification.data[u"rule_name"]).trimmed();
    const QString asset = notification.subtitle.trimmed();
    MaintenanceBookServiceRequest request;
    // Blank parts are replaced one by one. A rule_name of " Oil change " with an empty subtitle
    // gives "Service booking: Oil change – Asset"; with a blank rule_name the notification's title
    // takes its place.
    request.title = QStringLiteral("Service booking: ")
        + (rule.isEmpty() ? notification.title : rule) + QStringLiteral(" – ")
        + (asset.isEmpty() ? QStringLiteral("Asset") : asset);
    // The platform client is fetched when the screen asks for technicians, not when it opens, so a
    // controller destroyed in between leads to an error and not to a stale pointer.
    request.loadTechnicians = [self, client, id = notification.id] {
        return readResource(self ? self->platformClient() : nullptr,
                            QStringLiteral("service_technicians"), client, id);
    };
    const MaintenanceScreenContext context = screenContext();
    raiseDialogDepth();
    co_await m_inputs.screens.bookService(nullptr, context, request);
    if (self)
        lowerDialogDepth();
}

// Checks the bulk runner along with the copy screen, so the user is not asked for targets when the
// copying could not be run afterwards.
bool MaintenanceWorkspaceController::canCopyRules() const
{
    return m_inputs.screens.copyRules && m_inputs.screens.runBulk && hasResource(u"rule_tools");
}

QCoro::Task<void> MaintenanceWorkspaceController::bulkCopy()
{
    // The ticked rules are fixed before the dialog opens. Ticks changed during the wait affect
    // neither the count shown nor the rules copied.
    const QList<MaintenanceRecord> ticked = checkedRecords();
    if (!canCopyRules() || ticked.isEmpty())
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const QString client = _bootstrap->selectedClientId;
    MaintenanceCopyRulesRequest request;
    request.count = ticked.size();
    request.loadTargets
        = [self, client] { return copyTargets(self ? self->platformClient() : nullptr, client); };
    const MaintenanceScreenContext context = screenContext();
    raiseDialogDepth();
    const std::optional<MaintenanceRuleCopy> copy
        = co_await m_inputs.screens.copyRules(nullptr, context, request);
    if (!self)
        co_return;
    lowerDialogDepth();
    if (!copy)
        co_return;
    const qsizetype assets = copy->assetIds.size();
    // Three rules and one asset give "rules copied to 1 asset" here and "Copying 3 rules" as the
    // title below. The first text begins with the noun and leaves out the number of rules.
    const QString done = (ticked.size() == 1 ? QStringLiteral("rule") : QStringLiteral("rules"))
        + QStringLiteral(" copied to ") + QString::number(assets)
        + (assets == 1 ? QStringLiteral(" asset") : QStringLiteral(" assets"));
    NativeMaintenanceApi *api = platformClient();
    const std::function<QCoro::Task<void>(MaintenanceRecord)> action
        = [api, client, chosen = *copy](MaintenanceRecord rule) {
              return cloneRule(api, client, chosen, std::move(rule));
          };
    const QString title = QStringLiteral("Copying ") + rulesCount(ticked.size());
    co_await bulk(ticked, done, action, title);
}

// Fills in only the handlers that apply to the record; one that is left empty means the action is
// not available. The handlers capture the record by value and the controller through a guarded
// pointer, so calling one after the controller has gone does nothing.
MaintenanceDetailsActions
MaintenanceWorkspaceController::detailsActions(const MaintenanceRecord &record)
{
    QPointer<MaintenanceWorkspaceController> self(this);
    MaintenanceDetailsActions actions;
    actions.openOrder = [self](QString id) {
        if (self)
            self->openOrder(id);
    };
    actions.openRule = [self](QString id) {
        if (self)
            self->openRule(id);
    };
    if (record.section == MaintenanceSection::service) {
        // A notification is locked while details load and while an action on this same id is
        // running, but not by work on other notifications.
        actions.enabled = !_loadingDetail && !_busyServiceIds.contains(record.id);
        actions.menu = serviceMenu(record);
        if (record.canEdit && hasResource(u"service_history") && !record.data[u"cleared"].isTrue())
            actions.markComplete = [self, record] {
                if (self)
                    self->markServiceComplete(record);
            };
        if (canAssignService(record))
            actions.assign = [self, record] {
                if (self)
                    self->assignService(record);
            };
        if (m_inputs.screens.editNotes && record.canEdit && record.hasAction(u"save"))
            actions.editNotes = [self, record] {
                if (self)
                    self->editServiceNotes(record);
            };
        // Notifications leave here, so the general edit and tool handlers below are never set for
        // them.
        return actions;
    }
    actions.enabled = !_loadingDetail;
    // A rule is edited in the rule editor.
    const bool rule = record.section == MaintenanceSection::rules;
    // The two screens are separate callbacks, so each is reduced to whether it is set. A rule
    // stays without an edit handler if only the general record editor exists.
    if (rule ? bool(m_inputs.screens.ruleEditor) : bool(m_inputs.screens.recordEditor))
        actions.edit = [self, record](QString action) {
            if (self)
                self->edit(action, false, {}, false, record);
        };
    // A tool link without its screen would lead nowhere.
    if (platformClient() && !m_inputs.screens.toolScreens.isEmpty())
        actions.openResource = [self, record](QString name) {
            if (self)
                self->openResource(name, record);
        };
    // What follows exists for rules alone; orders, parts and guides are complete at this point.
    if (record.section != MaintenanceSection::rules)
        return actions;
    if (m_inputs.screens.ruleEditor && _bootstrap
        && _bootstrap->canCreateIn(MaintenanceSection::rules))
        actions.copyRule = [self, record] {
            if (self)
                self->editRule(record, true);
        };
    actions.setActive = [self, record](bool active) {
        if (self)
            self->toggleRuleActive(record, active);
    };
    actions.busy = _busyRuleIds.contains(record.id);
    actions.notifications = [self, record] {
        if (self)
            self->openRuleNotifications(record);
    };
    NativeMaintenanceApi *api = platformClient();
    if (api && _bootstrap && _bootstrap->supports(u"rule_timeline")) {
        const QString client = _bootstrap->selectedClientId;
        // The client id is fixed now, while the platform client is looked up again on each load,
        // because the one tested above may be gone by then.
        actions.loadTimeline = [self, client, id = record.id] {
            return readTimeline(self ? self->platformClient() : nullptr, id, client);
        };
    }
    actions.recordService = [self, record] {
        if (self)
            self->completeService(record);
    };
    return actions;
}

// Serves both lists that can be filtered: the section at the time of opening decides the title and
// is passed to the screen as a flag.
QCoro::Task<void> MaintenanceWorkspaceController::openRuleFilters()
{
    if (!_bootstrap || !hasListFilters() || !m_inputs.screens.ruleFilters)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const bool rules = _section == MaintenanceSection::rules;
    // The screen gets a copy, so a bootstrap replaced while the dialog is open cannot change what
    // it is reading.
    const MaintenanceBootstrap bootstrap = *_bootstrap;
    const MaintenanceRuleFilters filters = listFilters();
    const QString title
        = rules ? QStringLiteral("Filter rules") : QStringLiteral("Filter notifications");
    raiseDialogDepth();
    const std::optional<MaintenanceRuleFilters> chosen
        = co_await m_inputs.screens.ruleFilters(nullptr, bootstrap, filters, rules, title);
    if (!self)
        co_return;
    lowerDialogDepth();
    // A cancelled dialog returns nothing and leaves the filters alone. Filters that come back
    // empty are still a choice and are applied.
    if (chosen)
        changeRuleFilters(*chosen);
}
