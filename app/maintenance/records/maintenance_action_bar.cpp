/*
 * Decides which actions and links the inspector offers for a record on a given tab. Fixed tables
 * per section and tab give the candidates in order of preference, and these are then narrowed to
 * what the record or the bootstrap offers. Known actions that find no place as a button go to the
 * menu, so none is lost, while unknown ones are dropped. The price helper at the end is
 * independent of this and formats the total of one line. Nothing here keeps state between calls.
 */
#include "app/maintenance/records/maintenance_action_bar.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/records/maintenance_record_rows.h"

#include <algorithm>
#include <array>

namespace {

// An action missing from this list is dropped before sorting and appears nowhere, not even in the
// menu. The order here has no effect on display.
constexpr std::array kKnownActions {
    u"save",
    u"complete",
    u"save_draft",
    u"reopen",
    u"add_note",
    u"add_part",
    u"add_adhoc_part",
    u"add_labour",
    u"remove_part",
    u"remove_labour",
    u"apply_kit",
    u"receive_stock",
    u"adjust_stock",
    u"write_off_stock",
    u"writeoff_stock",
    u"transfer_stock",
    u"create_work_order",
    u"record_service",
    u"set_active",
    u"copy",
    u"archive",
    u"assign_assets",
    u"create_po",
    u"order_po",
    u"receive_po",
    u"cancel_po",
};

struct TabActions
{
    QStringList primary;
    QStringList secondary;
};

// The primary list is a ranking of which only the first offered entry is used; the secondary list
// is shown as far as it is offered. An action may stand in both, since the caller removes the
// duplicate.
TabActions tabActions(MaintenanceSection section, int tab)
{
    using L = QStringList;
    switch (section) {
    case MaintenanceSection::orders:
        if (tab == 2)
            return {L {u"add_part"_qs, u"add_labour"_qs, u"save"_qs},
                    L {u"add_labour"_qs, u"apply_kit"_qs}};
        if (tab == 3)
            return {L {u"add_note"_qs, u"save"_qs}, {}};
        // Overview and checklist share this set. With complete and save offered, complete is
        // filled and save outlined; with save alone, save becomes the filled button.
        return {L {u"complete"_qs, u"reopen"_qs, u"save"_qs}, L {u"save"_qs}};
    case MaintenanceSection::parts:
        if (tab == 0)
            return {L {u"receive_stock"_qs, u"save"_qs}, {}};
        if (tab == 2)
            return {L {u"create_po"_qs, u"receive_po"_qs, u"order_po"_qs, u"save"_qs},
                    L {u"order_po"_qs, u"receive_po"_qs}};
        return {L {u"save"_qs}, {}};
    default:
        return {L {u"save"_qs, u"set_active"_qs}, {}};
    }
}

// Pairs of resource name and label, not yet checked against what the client may use. Guides ignore
// the tab, and sections without links get an empty list.
QList<QPair<QString, QString>> candidateLinks(MaintenanceSection section, int tab)
{
    using Links = QList<QPair<QString, QString>>;
    switch (section) {
    case MaintenanceSection::orders:
        if (tab == 2)
            return Links {{u"billing"_qs, u"Quotes & invoices"_qs}};
        if (tab == 3)
            return Links {{u"comments"_qs, u"Manage handover notes"_qs}};
        return Links {{u"evidence"_qs, u"Photos & signature"_qs},
                      {u"documents"_qs, u"Documents"_qs}};
    case MaintenanceSection::guides:
        return Links {{u"evidence"_qs, u"Reference images"_qs},
                      {u"guide_tools"_qs, u"History & copying"_qs},
                      {u"documents"_qs, u"Printable guide"_qs}};
    case MaintenanceSection::parts:
        return Links {{u"purchase_orders"_qs, u"Purchase orders"_qs},
                      {u"kits"_qs, u"Service kits"_qs},
                      {u"suppliers"_qs, u"Suppliers"_qs},
                      {u"locations"_qs, u"Stock locations"_qs},
                      {u"catalogue"_qs, u"Import & export"_qs}};
    default:
        return {};
    }
}

bool known(const QString &action)
{
    // The view makes the search compare text; two bare character pointers would be compared by
    // address.
    return std::find(kKnownActions.begin(), kKnownActions.end(), QStringView(action))
        != kKnownActions.end();
}

} // namespace

// On the costs tab of an order offering add_labour, apply_kit and archive, add_part is passed over
// and add_labour becomes primary. It is then skipped as secondary, leaving apply_kit there, and
// archive goes to the menu.
std::optional<MaintenanceActionBar> maintenanceActionBar(const MaintenanceRecord &record, int tab)
{
    QStringList offered;
    // Filters and removes duplicates but keeps the record's order, which becomes the order of the
    // menu.
    for (const QString &action : record.actions) {
        if (known(action) && !offered.contains(action))
            offered.append(action);
    }
    if (offered.isEmpty())
        return std::nullopt;
    const TabActions candidates = tabActions(record.section, tab);
    MaintenanceActionBar bar;
    for (const QString &action : candidates.primary) {
        if (offered.contains(action)) {
            bar.primary = action;
            break;
        }
    }
    for (const QString &action : candidates.secondary) {
        if (offered.contains(action) && action != bar.primary)
            bar.secondary.append(action);
    }
    for (const QString &action : offered) {
        if (action != bar.primary && !bar.secondary.contains(action))
            bar.menu.append(action);
    }
    return bar;
}

QList<QPair<QString, QString>> maintenanceResourceLinks(const MaintenanceRecord &record, int tab,
                                                        const MaintenanceBootstrap &bootstrap)
{
    QList<QPair<QString, QString>> links;
    for (const auto &link : candidateLinks(record.section, tab)) {
        if (bootstrap.offersResource(link.first))
            links.append(link);
    }
    return links;
}

QString maintenanceLineTotal(const MaintenanceValue &line, QStringView quantityKey,
                             QStringView priceKey)
{
    // An existing total wins over everything else, even for a covered line. Only without one does
    // the cover matter, and quantity times price comes last: 3 at 12.50 gives 37.50.
    const MaintenanceValue &total = line[u"line_total"];
    if (!total.isNull())
        return maintenanceCurrency(total);
    const MaintenanceValue &covered = line[u"covered"];
    // A missing flag is not read as uncovered, because that would show a price the customer may
    // not owe.
    if (!covered.isBool())
        return kMaintenanceNoValue;
    if (covered.isTrue())
        return maintenanceCurrency(qint64(0));
    return maintenanceCurrency(maintenanceRowNumber(line[quantityKey])
                               * maintenanceRowNumber(line[priceKey]));
}
