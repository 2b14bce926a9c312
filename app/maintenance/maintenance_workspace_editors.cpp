// The editors and tool screens the workspace opens, and what it does with
// their results.
#include "app/maintenance/maintenance_workspace_controller.h"

#include "app/maintenance/data/maintenance_texts.h"

#include <QScopeGuard>

namespace {

using namespace std::chrono_literals;

} // namespace

// Builds the context handed to each tool screen and editor. The repository goes in as a raw
// pointer while the controller keeps ownership, and the bootstrap is copied, so a later refresh
// does not change what an open screen holds.
MaintenanceScreenContext MaintenanceWorkspaceController::screenContext() const
{
    MaintenanceScreenContext context;
    context.repository = _repository.get();
    if (_bootstrap)
        context.bootstrap = *_bootstrap;
    context.onSessionExpired = m_inputs.onSessionExpired;
    context.registerCloseGuard = m_inputs.registerCloseGuard;
    context.registerCloseGuardReadiness = m_inputs.registerCloseGuardReadiness;
    context.registerBackStep = m_inputs.registerBackStep;
    return context;
}

void MaintenanceWorkspaceController::selectOrderAfterTool(const QString &id)
{
    _selectedOrder = id;
}

// Runs a tool screen to its end, then rereads the bootstrap and reloads the list, since the tool
// may have changed either. Parameters are taken by value because the coroutine outlives the
// caller's arguments once it suspends.
QCoro::Task<void>
MaintenanceWorkspaceController::openResource(QString name, std::optional<MaintenanceRecord> record)
{
    if (!_repository || !_bootstrap || !_bootstrap->offersResource(name)
        || !m_inputs.screens.toolScreens.contains(name))
        co_return;
    // These tools work on one record and do not open without it; other offered tools may start
    // with none.
    static const QStringList recordTools {QStringLiteral("evidence"), QStringLiteral("documents"),
                                          QStringLiteral("comments"), QStringLiteral("guide_tools"),
                                          QStringLiteral("billing")};
    if (recordTools.contains(name) && !record)
        co_return;
    // The controller can be destroyed or load another bootstrap while a screen is open, so each
    // resumption checks this pointer before touching members, then the generation.
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    MaintenanceRepository *repository = _repository.get();
    MaintenanceToolRequest request {name, record, std::nullopt};
    // The start id is set only when tool and record section match: rule_tools on rule "7" starts
    // at "7", while rule_tools on a service record gets no start id.
    if (record
        && ((name == u"rule_tools" && record->section == MaintenanceSection::rules)
            || (name == u"service_history" && record->section == MaintenanceSection::service)))
        request.startId = record->id;
    raiseDialogDepth();
    // Held until the coroutine ends, so the depth also stays raised during the reloads below, and
    // every early return lowers it.
    const auto lower = qScopeGuard([self] {
        if (self)
            self->lowerDialogDepth();
    });
    const MaintenanceScreenContext context = screenContext();
    const std::optional<QString> order
        = co_await m_inputs.screens.toolScreens.value(name)(nullptr, context, request);
    if (!self || generation != _bootstrapGeneration || _repository.get() != repository)
        co_return;
    const std::optional<QString> failed = co_await refreshBootstrap(repository);
    if (!self || generation != _bootstrapGeneration)
        co_return;
    // A failed refresh is only reported; the order or list below still loads.
    if (failed)
        Q_EMIT message(
            QStringLiteral("Refresh the workspace to update available choices. ") + *failed, 4s);
    if (order)
        changeSection(MaintenanceSection::orders, order);
    else
        co_await loadList(false, false, _selectedId);
}

QCoro::Task<void> MaintenanceWorkspaceController::edit(QString action, bool copyRule,
                                                       QVariantMap initialValues, bool pickAsset,
                                                       std::optional<MaintenanceRecord> record,
                                                       std::optional<MaintenanceSection> section)
{
    if (!_repository || !_bootstrap)
        co_return;
    const MaintenanceSection edited = section.value_or(_section);
    // Only creating and saving rules use the rule editor; any other action on a rule goes to the
    // record editor.
    const bool ruleEditor
        = edited == MaintenanceSection::rules && (action == u"create" || action == u"save");
    if ((ruleEditor && !m_inputs.screens.ruleEditor)
        || (!ruleEditor && !m_inputs.screens.recordEditor))
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    std::optional<MaintenanceMutationResult> saved;
    bool copyRequested = false;
    // The inner block lowers the depth as soon as the editor closes. Held to the end of the
    // method, it would still count as an open dialog when applySharedClient() runs below.
    raiseDialogDepth();
    {
        const auto lower = qScopeGuard([self] {
            if (self)
                self->lowerDialogDepth();
        });
        const MaintenanceScreenContext context = screenContext();
        if (ruleEditor) {
            const MaintenanceRuleEditorRequest request {record, copyRule, pickAsset};
            const MaintenanceRuleEditorResult result
                = co_await m_inputs.screens.ruleEditor(nullptr, context, request);
            saved = result.saved;
            copyRequested = result.copyRequested;
        } else {
            const MaintenanceEditorRequest request {edited, record, action, initialValues};
            saved = co_await m_inputs.screens.recordEditor(nullptr, context, request);
        }
    }
    if (!self || generation != _bootstrapGeneration)
        co_return;
    if (!saved) {
        // The editor closed without saving but asked for a copy: editRule() reads the rule again
        // and comes back here with "create", the copy flag and the asset picker on.
        if (copyRequested && record) {
            co_await editRule(*record, true, true);
            co_return;
        }
        // Not awaited: the detail read continues by itself while a waiting client choice is
        // applied.
        if (record)
            loadDetail(record->id);
        applySharedClient();
        co_return;
    }
    QString done = QStringLiteral("Changes saved.");
    // Search and list filters are cleared and the quick filter follows the saved rule, so that the
    // new row is not filtered out. A non-draft with active false gets "inactive" if the server
    // supports rule_status, else "paused"; a missing or non-boolean active counts as "active".
    if (_section == MaintenanceSection::rules && action == u"create") {
        const MaintenanceValue &data = saved->item.data;
        const bool draft = data[u"draft"].isTrue();
        setState([&] {
            _search.clear();
            _ruleFilters = {};
            if (draft)
                _filter = QStringLiteral("draft");
            else if (data[u"active"].isBool() && !data[u"active"].isTrue())
                _filter = supports(u"rule_status") ? QStringLiteral("inactive")
                                                   : QStringLiteral("paused");
            else
                _filter = QStringLiteral("active");
        });
        Q_EMIT searchTextReplaced(QString());
        done = draft ? QStringLiteral("Draft rule saved.")
                     : QStringLiteral("Maintenance rule saved.");
    }
    // Raised before the bootstrap read, because loadList() starts only after it.
    setState([&] { _loadingList = true; });
    const std::optional<QString> failed = co_await refreshBootstrap(_repository.get());
    if (!self || generation != _bootstrapGeneration)
        co_return;
    // The record is already stored at this point, so the text still confirms the save and replaces
    // any rule wording chosen above.
    if (failed)
        done = QStringLiteral("Changes saved. Refresh this workspace to update available choices.");
    // A destination named by the save result wins, but only with both section and id. Otherwise
    // the saved record is selected in the current list, or its section is opened first: a rule
    // saved from the service section switches to rules.
    if (saved->openSection && saved->openId)
        changeSection(*saved->openSection, saved->openId);
    else if (edited == _section)
        co_await loadList(false, false, saved->item.id);
    else
        changeSection(edited, saved->item.id);
    if (!self || generation != _bootstrapGeneration)
        co_return;
    Q_EMIT message(done, 4s);
    applySharedClient();
}

// Fetches the rule from the server before editing, so the editor starts from its current state and
// not from the possibly older list row.
QCoro::Task<void> MaintenanceWorkspaceController::editRule(MaintenanceRecord rule, bool copy,
                                                           bool pickAsset)
{
    if (!_repository || !_bootstrap)
        co_return;
    QPointer<MaintenanceWorkspaceController> self(this);
    const int generation = _bootstrapGeneration;
    try {
        const MaintenanceRecord fresh = co_await _repository->detail(
            MaintenanceSection::rules, rule.id, _bootstrap->selectedClientId);
        if (!self || generation != _bootstrapGeneration)
            co_return;
        // A copy is saved as a new rule, hence "create"; the fetched record only supplies the
        // source.
        const QString action = copy ? QStringLiteral("create") : QStringLiteral("save");
        const QVariantMap noValues;
        co_await edit(action, copy, noValues, pickAsset, fresh, MaintenanceSection::rules);
    } catch (...) {
        // A failure that arrives after the controller went away or another bootstrap started is
        // dropped without a message.
        if (!self || generation != _bootstrapGeneration)
            co_return;
        reportFailure(std::current_exception());
    }
}
