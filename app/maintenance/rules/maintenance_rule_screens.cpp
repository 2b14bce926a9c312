/*
 * Registers the rule screens as callables in a shared set of entries, so a widget or dialog is
 * built when an entry is invoked and not during registration. Entries that open a dialog resolve
 * their parent at that moment, from the caller's context or else from the host pointer. Embedded
 * widgets take the parent they are given. Expired sessions go back through the screen context's
 * callback, except for bulk runs, which use the one captured at registration.
 */
#include "app/maintenance/rules/maintenance_rule_screens.h"

#include "app/maintenance/data/maintenance_exception.h"
#include "app/maintenance/rules/maintenance_rule_bulk.h"
#include "app/maintenance/rules/maintenance_rule_complete_service.h"
#include "app/maintenance/rules/maintenance_rule_details.h"
#include "app/maintenance/rules/maintenance_rule_editor.h"
#include "app/maintenance/rules/maintenance_rule_filter_views.h"
#include "app/maintenance/rules/maintenance_rules_table.h"

namespace {

// The host is read through its QPointer at call time. If it has been destroyed since registration
// and no context is given, the result is null.
QWidget *contextOr(QWidget *context, const QPointer<QWidget> &host)
{
    return context ? context : host.data();
}

// Hands an expired session on; the screens show every other failure.
std::function<void(std::exception_ptr)> sessionHandler(std::function<void()> onSessionExpired)
{
    // The callback is captured by copy, so the handler stays usable after the screen context it
    // came from is gone. An error that is not a maintenance exception, or an empty callback, ends
    // here without effect.
    return [onSessionExpired](std::exception_ptr error) {
        const std::optional<MaintenanceException> known = asMaintenanceException(error);
        if (known && known->sessionExpired() && onSessionExpired)
            onSessionExpired();
    };
}

// Entries filled already (a test's own screens) stay as they are.
template<typename Entry, typename Screen> void fill(Entry &entry, Screen screen)
{
    if (!entry)
        entry = std::move(screen);
}

} // namespace

void addMaintenanceRuleScreens(MaintenanceScreens &screens, QPointer<QWidget> host,
                               std::function<void()> onSessionExpired)
{
    fill(screens.rulesTable,
         [](QWidget *parent, MaintenanceRulesTableActions actions) -> MaintenanceRulesTableView * {
             return new MaintenanceRulesTable(std::move(actions), parent);
         });
    // Rules only, until the record inspector hosts the rule details itself.
    fill(screens.recordInspector,
         [](QWidget *parent, const MaintenanceRecord &record, const MaintenanceBootstrap &bootstrap,
            MaintenanceDetailsActions actions) -> QWidget * {
             // A record from another section yields null, so whoever calls this entry has to cope
             // with getting no widget.
             if (record.section != MaintenanceSection::rules)
                 return nullptr;
             return new MaintenanceRuleDetails(record, bootstrap, std::move(actions), parent);
         });
    // Service completion takes a handler for the raw exception, so the plain session callback is
    // wrapped first.
    fill(screens.completeService,
         [host](QWidget *context, MaintenanceScreenContext screen,
                MaintenanceCompleteServiceRequest request) {
             return showMaintenanceCompleteService(contextOr(context, host), std::move(request),
                                                   sessionHandler(screen.onSessionExpired));
         });
    fill(screens.ruleEditor,
         [host](QWidget *context, MaintenanceScreenContext screen,
                MaintenanceRuleEditorRequest request) {
             return showMaintenanceRuleEditor(contextOr(context, host), std::move(screen),
                                              std::move(request));
         });
    // This signature carries no screen context, which is why the session callback is captured here
    // instead of being read from an argument.
    fill(screens.runBulk,
         [host, onSessionExpired](QWidget *context, QString title, QString donePhrase,
                                  QList<MaintenanceRecord> records,
                                  std::function<QCoro::Task<void>(MaintenanceRecord)> action) {
             return runMaintenanceRuleBulk(contextOr(context, host), std::move(title),
                                           std::move(donePhrase), std::move(records),
                                           std::move(action), onSessionExpired);
         });
    // Unlike service completion, the copy dialog gets the session callback unwrapped.
    fill(screens.copyRules,
         [host](QWidget *context, MaintenanceScreenContext screen,
                MaintenanceCopyRulesRequest request) {
             return showMaintenanceCopyRules(contextOr(context, host), std::move(request),
                                             screen.onSessionExpired);
         });
    fill(screens.ruleFilters,
         [host](QWidget *context, MaintenanceBootstrap bootstrap, MaintenanceRuleFilters filters,
                bool intervalTypes, QString title) {
             return showMaintenanceRuleFilters(contextOr(context, host), std::move(bootstrap),
                                               std::move(filters), intervalTypes, std::move(title));
         });
    fill(screens.ruleFilterChips,
         [](QWidget *parent, const MaintenanceRuleFilters &filters,
            const MaintenanceBootstrap &bootstrap,
            std::function<void(MaintenanceRuleFilters)> onChange) -> QWidget * {
             return new MaintenanceRuleFilterChips(filters, bootstrap, std::move(onChange), parent);
         });
}
