/*
 * Builds the input fields and hints for one action on a maintenance record. The entry point at the
 * end looks at the form's action and either adds the fields itself or hands over to a helper for
 * orders, stock, purchasing or service notes. All helpers write to the same form, and fields
 * appear in the order of the calls. Option lists come from the form's data or from its bootstrap,
 * and values are stored under the wire keys. Saving happens elsewhere; this code only describes
 * what to ask.
 */
#include "app/maintenance/records/maintenance_action_form.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/data/maintenance_views.h"
#include "app/maintenance/records/maintenance_record_form.h"
#include "app/maintenance/records/maintenance_record_rows.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

using Form = MaintenanceRecordForm;

// Turns a key literal into the name under which the form stores a value. Keys must stay within
// Latin-1, and a changed key changes the name of the stored field, not just its label.
QString wire(const char *key)
{
    return QString::fromLatin1(key);
}

// The switch starts from the record's covered_by_contract but stores the answer under covered, so
// the two names are not interchangeable.
void coveredSwitch(Form &form)
{
    form.toggle(QStringLiteral("Covered by agreement"), wire("covered"),
                form.data()[u"covered_by_contract"].isTrue());
}

void stockChoice(Form &form)
{
    // A sole stock item is chosen in advance, but only if the form holds no value yet, so an
    // earlier choice is not overwritten. It is set before the select is built.
    if (!form.hasValue(wire("stock_item_id")))
        if (const std::optional<QString> only = maintenanceSingleStockItem(form.data()))
            form.setValue(wire("stock_item_id"), *only);
    form.select(QStringLiteral("Stock location"), wire("stock_item_id"),
                maintenanceStockOptions(form.data()), {.required = true});
}

// The action is passed along because the orders on offer depend on it; ordering, receiving and
// cancelling share this field.
void purchaseOrderChoice(Form &form)
{
    form.select(QStringLiteral("Purchase order"), wire("purchase_order_id"),
                maintenancePurchaseOrderOptions(form.data(), form.action()), {.required = true});
}

// Receiving has two shapes. Without line details the user picks an order and types quantity and
// cost; with them the user picks a line, and the ordered cost is only shown as a hint, not asked
// for.
void receiptFields(Form &form)
{
    if (!maintenanceReceiveByLine(form.data(), form.action())) {
        purchaseOrderChoice(form);
        form.numberField(QStringLiteral("Quantity received"), wire("quantity"), {.positive = true});
        form.numberField(QStringLiteral("Unit cost"), wire("unit_cost"), {.required = true});
        return;
    }
    // This must come before the hint below, which looks up the line by the stored line_id. With a
    // single line the hint can therefore appear without the user choosing anything.
    if (!form.hasValue(wire("line_id")))
        if (const std::optional<QString> only = maintenanceSingleReceiptLine(form.data()))
            form.setValue(wire("line_id"), *only);
    form.select(QStringLiteral("Purchase order line"), wire("line_id"),
                maintenancePurchaseOrderLineOptions(form.data()), {.required = true});
    // No hint is added while no line matches. A line with unit_cost 4.20 and outstanding 6 reads
    // "Ordered unit cost: 4.20. Receive up to 6 units."
    if (const std::optional<MaintenanceValue> line
        = maintenanceReceiptLine(form.data(), maintenanceText(form.value(wire("line_id")))))
        form.hint(QStringLiteral("Ordered unit cost: ") + maintenanceText((*line)[u"unit_cost"])
                  + QStringLiteral(". Receive up to ") + maintenanceText((*line)[u"outstanding"])
                  + QStringLiteral(" units."));
    form.numberField(QStringLiteral("Quantity received"), wire("quantity"), {.positive = true});
}

// Adds a notes field with a live counter and a length check. The room is what the form reports as
// left for service notes, not the length of the field alone.
void serviceNotes(Form &form)
{
    const int room = form.serviceNoteRoom();
    // With no room left the field is omitted altogether and a red hint says what to do, so there
    // is no input that could only fail the check.
    if (room < 1) {
        form.hint(QStringLiteral("This notification’s notes leave no room for service notes. "
                                 "Shorten them first with Edit details."),
                  kMaintenanceRed);
        return;
    }
    const bool hasNotes = !maintenanceText(form.data()[u"notes"]).isEmpty();
    QWidget *field = form.textField(QStringLiteral("Service notes"), wire("notes"), {.lines = 4});
    auto *counter = new QLabel(form.host());
    counter->setObjectName(QStringLiteral("maintenance-service-notes-counter"));
    counter->setAlignment(Qt::AlignRight);
    // The form is captured by reference and so must outlive the counter and the check below. The
    // room is copied and stays as it was when the form was built.
    const auto count = [&form, counter, room] {
        counter->setText(QString::number(form.text(wire("notes")).size()) + u'/'
                         + QString::number(room));
    };
    // The counter is the context object of the connection, so Qt drops the connection when the
    // label is destroyed. If the field is some other widget, the label just keeps its first value.
    if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
        QObject::connect(edit, &QPlainTextEdit::textChanged, counter, count);
    // The signal fires only on a change, so the label is filled once by hand. With an empty field
    // and room for 240 it starts as "0/240".
    count();
    form.add(counter);
    if (hasNotes)
        form.hint(QStringLiteral("Added after the notification’s notes."));
    // The check reads the text when it runs, not when it is added, so it judges what the user has
    // typed by then.
    form.addCheck(field->parentWidget(), [&form, room, hasNotes] {
        return maintenanceServiceNotesError(form.text(wire("notes")), room, hasNotes);
    });
}

// Parts and labour differ in the rows listed and in the wording, while both store the chosen row
// as line_id.
void lineRemoval(Form &form, bool parts)
{
    form.select(parts ? QStringLiteral("Part line") : QStringLiteral("Labour line"),
                wire("line_id"), maintenanceLineOptions(form.data(), parts ? u"parts" : u"labour"),
                {.required = true});
    form.hint(parts ? QStringLiteral("Issued stock will be returned to its original location and "
                                     "the part line will be removed.")
                    : QStringLiteral("The selected labour line will be removed from this work "
                                     "order."));
}

// Covers counting, writing off and moving stock. The location from stockChoice is the one being
// changed, and for a transfer it is the source.
void stockMovement(Form &form)
{
    const QString &action = form.action();
    const MaintenanceBootstrap &bootstrap = form.inputs().bootstrap;
    stockChoice(form);
    if (action == u"transfer_stock")
        form.choice(QStringLiteral("Destination location"), wire("to_location_id"),
                    bootstrap.locations, true);
    const bool adjust = action == u"adjust_stock";
    // A count may find nothing on the shelf, so a positive number is not demanded for it, though a
    // value is. Quantities written off or moved must be positive.
    form.numberField(adjust ? QStringLiteral("Counted stock on hand") : QStringLiteral("Quantity"),
                     wire("quantity"), {.positive = !adjust, .required = true});
    // A transfer has no reason field. A write-off requires a reason, while for a count it is
    // optional.
    if (action != u"transfer_stock")
        form.textField(QStringLiteral("Reason"), wire("reason"),
                       {.required = action == u"write_off_stock", .lines = 2});
    // A count is entered as the new total, not as a difference: 7 units found are entered as 7,
    // whatever was recorded before.
    if (adjust)
        form.hint(QStringLiteral("Enter the total counted quantity at this location. A stock "
                                 "movement records the correction."));
    else if (action == u"transfer_stock")
        form.hint(QStringLiteral(
            "Stock moves between these locations and remains in the same client inventory."));
    else
        form.hint(QStringLiteral("Record damaged, lost or expired stock with a reason."));
}

QList<MaintenanceChoice> assignableAssets(const Form &form)
{
    QList<MaintenanceChoice> choices;
    for (const MaintenanceValue &row : maintenanceRows(form.data(), u"assignable_assets")) {
        const QString id = maintenanceText(row[u"id"]);
        // A row without an id could not be assigned, so it is left out. One without a label is
        // still usable and shows its id instead.
        if (id.isEmpty())
            continue;
        const QString label = maintenanceText(row[u"label"]);
        choices.append({id, label.isEmpty() ? id : label});
    }
    return choices;
}

// Expects one of the names in kOrderActions and adds nothing for any other. A new order action
// needs both an entry in that list and a branch here.
void orderActions(Form &form)
{
    const QString &action = form.action();
    const MaintenanceBootstrap &bootstrap = form.inputs().bootstrap;
    if (action == u"add_part") {
        form.choice(QStringLiteral("Catalogue part"), wire("part_id"), bootstrap.parts, true);
        form.choice(QStringLiteral("Stock location"), wire("location_id"), bootstrap.locations,
                    true);
        form.numberField(QStringLiteral("Required quantity"), wire("quantity"),
                         {.defaultValue = QStringLiteral("1"), .positive = true});
        // The sale price is not marked as required here, unlike the one for a part outside the
        // catalogue further down.
        form.numberField(QStringLiteral("Unit sale price"), wire("unit_price"));
        coveredSwitch(form);
        form.hint(QStringLiteral("Available stock is issued from this location. Review the "
                                 "quantity and price before saving."));
    } else if (action == u"add_labour") {
        form.textField(QStringLiteral("Description"), wire("description"), {.required = true});
        form.numberField(QStringLiteral("Labour hours"), wire("hours"), {.positive = true});
        form.numberField(QStringLiteral("Hourly rate"), wire("rate"), {.required = true});
        coveredSwitch(form);
    } else if (action == u"add_adhoc_part") {
        form.hint(QStringLiteral("Record a part that is not in the catalogue. This does not draw "
                                 "inventory stock."));
        form.textField(QStringLiteral("Part number"), wire("part_no"));
        form.textField(QStringLiteral("Description"), wire("description"), {.required = true});
        form.textField(QStringLiteral("Supplier"), wire("supplier"));
        // Quantity, cost and price are required but start at 1, 0 and 0, so the form can be
        // submitted without touching them. There is no location field, as no stock is drawn.
        form.numberField(QStringLiteral("Quantity"), wire("quantity"),
                         {.defaultValue = QStringLiteral("1"), .required = true});
        form.numberField(QStringLiteral("Unit cost"), wire("unit_cost"),
                         {.defaultValue = QStringLiteral("0"), .required = true});
        form.numberField(QStringLiteral("Unit sale price"), wire("unit_price"),
                         {.defaultValue = QStringLiteral("0"), .required = true});
        coveredSwitch(form);
    } else if (action == u"apply_kit") {
        form.choice(QStringLiteral("Service kit"), wire("kit_id"), bootstrap.kits, true);
        form.choice(QStringLiteral("Stock location"), wire("location_id"), bootstrap.locations,
                    true);
        // The number multiplies the kit as a whole and is stored as multiplier, not as quantity.
        form.numberField(QStringLiteral("Kit quantity"), wire("multiplier"),
                         {.defaultValue = QStringLiteral("1"), .positive = true});
        form.hint(QStringLiteral("Available parts in the kit are issued from the selected "
                                 "location. Shortfalls stay on the work order."));
    }
}

void partActions(Form &form)
{
    const QString &action = form.action();
    const MaintenanceBootstrap &bootstrap = form.inputs().bootstrap;
    if (action == u"receive_stock") {
        // Without any locations the field would be an empty list, so it is left out and the
        // receipt is entered without a location.
        if (!bootstrap.locations.isEmpty())
            form.choice(QStringLiteral("Stock location"), wire("location_id"), bootstrap.locations);
        form.numberField(QStringLiteral("Quantity received"), wire("quantity"), {.positive = true});
        form.numberField(QStringLiteral("Unit cost"), wire("unit_cost"), {.required = true});
        form.textField(QStringLiteral("Receipt reason or reference"), wire("reason"), {.lines = 2});
    } else if (action == u"create_po") {
        form.choice(QStringLiteral("Supplier"), wire("supplier_id"), bootstrap.suppliers, true);
        form.choice(QStringLiteral("Stock location"), wire("location_id"), bootstrap.locations,
                    true);
        form.numberField(QStringLiteral("Order quantity"), wire("quantity"), {.positive = true});
        form.numberField(QStringLiteral("Unit cost"), wire("unit_cost"), {.required = true});
        form.textField(QStringLiteral("Purchase order reference"), wire("reference"));
        form.dateField(QStringLiteral("Expected delivery"), wire("expected_date"), false, false);
    } else if (action == u"order_po") {
        purchaseOrderChoice(form);
        form.hint(QStringLiteral("Place the selected purchase order with the supplier."));
    } else if (action == u"receive_po") {
        receiptFields(form);
    } else if (action == u"cancel_po") {
        purchaseOrderChoice(form);
        form.hint(QStringLiteral("Cancel the remaining quantities on the selected purchase order. "
                                 "Stock already received stays in inventory."));
    }
}

// These lists decide which helper handles an action, so their names must match the branches inside
// the helpers. An action missing here would end up with the general confirmation text.
const QStringList kOrderActions {QStringLiteral("add_part"), QStringLiteral("add_labour"),
                                 QStringLiteral("add_adhoc_part"), QStringLiteral("apply_kit")};
const QStringList kStockActions {QStringLiteral("adjust_stock"), QStringLiteral("write_off_stock"),
                                 QStringLiteral("transfer_stock")};
const QStringList kPartActions {QStringLiteral("receive_stock"), QStringLiteral("create_po"),
                                QStringLiteral("order_po"), QStringLiteral("receive_po"),
                                QStringLiteral("cancel_po")};

} // namespace

// Picks the fields by action name, with the lists tested between the single names. No name stands
// in two branches, so their order does not change the result.
void buildMaintenanceActionForm(MaintenanceRecordForm &form)
{
    const QString &action = form.action();
    const bool active = form.data()[u"active"].isTrue();
    if (action == u"add_note") {
        form.hint(
            QStringLiteral("Leave a clear update for the next person working on this order."));
        form.textField(QStringLiteral("Handover note"), wire("notes"),
                       {.required = true, .lines = 5});
    } else if (action == u"reopen") {
        form.hint(QStringLiteral(
            "Reopen this work order for further repairs. The checklist and photos are retained. A "
            "new outcome and signature are required when the work is completed again."));
        form.textField(QStringLiteral("Reason for reopening"), wire("notes"),
                       {.required = true, .lines = 4});
    } else if (action == u"assign_assets") {
        form.hint(QStringLiteral("Select the assets that should use this guide. Existing "
                                 "assignments outside your editable asset scope are retained."));
        form.assetChecklist(assignableAssets(form));
    } else if (kOrderActions.contains(action)) {
        orderActions(form);
    } else if (action == u"remove_part" || action == u"remove_labour") {
        lineRemoval(form, action == u"remove_part");
    } else if (kStockActions.contains(action)) {
        stockMovement(form);
    } else if (kPartActions.contains(action)) {
        partActions(form);
    } else if (action == u"record_service") {
        form.dateField(QStringLiteral("Service completed on"), wire("completed_at"), true, true);
        form.numberField(QStringLiteral("Final engine hours"), wire("engine_hours"));
        form.numberField(QStringLiteral("Final odometer · km"), wire("odometer"));
        serviceNotes(form);
        form.hint(QStringLiteral(
            "Confirm the final meter readings. Recording this service clears the notification."));
    } else if (action == u"create_work_order") {
        form.hint(QStringLiteral(
            "Create a work order for this service notification and open it in the work queue."));
    } else if (action == u"set_active") {
        // The hint describes what the change will do, not the present state: a rule that is active
        // now gets the text about pausing.
        form.hint(active
                      ? QStringLiteral("Pause this rule to stop future service notifications for "
                                       "its schedule.")
                      : QStringLiteral("Enable this rule to resume its service schedule."));
    } else if (action == u"copy") {
        // The form may have no record, so the title is read only if there is one. A guide called
        // "Brake check" is offered as "Brake check copy".
        const QString title = form.inputs().record ? form.inputs().record->title : QString();
        form.textField(QStringLiteral("Name for copied guide"), wire("title"),
                       {.required = true, .defaultValue = title + QStringLiteral(" copy")});
        form.hint(QStringLiteral("The copy includes the questions and evidence settings."));
    } else if (action == u"archive") {
        form.hint(QStringLiteral(
            "Archive this guide. Existing work orders keep their inspection records."));
    } else {
        // An action without a branch of its own still gets a line to confirm, so the form is never
        // blank.
        form.hint(QStringLiteral("Confirm this change to the maintenance record."));
    }
}
