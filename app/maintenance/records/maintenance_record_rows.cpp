/*
 * Turns the loosely typed rows of a record into the choices and limits that the action forms work
 * with. Calls build on one another: maintenanceRows picks the maps out of a list, the eligibility
 * filter narrows purchase orders by status and outstanding quantity, and the option builders turn
 * what is left into id and label pairs. maintenanceDropdown then merges such pairs with the
 * current selection. The functions keep no state, so a caller gets the same answer for the same
 * data each time.
 */
#include "app/maintenance/records/maintenance_record_rows.h"

#include "app/maintenance/data/maintenance_texts.h"

#include <algorithm>
#include <cmath>

namespace {

std::optional<double> parsedNumber(const MaintenanceValue &value)
{
    // A value that is already a number is returned as it stands; the finite check below covers
    // only parsed text.
    if (value.isNumber())
        return value.toReal();
    bool ok = false;
    const double number = maintenanceText(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool hasId(const MaintenanceValue &row)
{
    return !maintenanceText(row[u"id"]).isEmpty();
}

bool eligible(const MaintenanceValue &row, const QString &action)
{
    const QString status = maintenanceText(row[u"status"]);
    if (action == u"order_po")
        return status == u"draft";
    // Status alone does not make an order receivable. A partial order for 10 with 4 received has 6
    // left and stays, but with 10 received it has 0 left and drops out.
    if (action == u"receive_po")
        return (status == u"ordered" || status == u"partial") && maintenanceOutstanding(row) > 0;
    if (action == u"cancel_po")
        return status == u"draft" || status == u"ordered" || status == u"partial";
    return true;
}

} // namespace

QList<MaintenanceValue> maintenanceRows(const MaintenanceValue &data, QStringView key)
{
    QList<MaintenanceValue> rows;
    for (const MaintenanceValue &item : data[key].items()) {
        if (item.isMap())
            rows.append(item);
    }
    return rows;
}

double maintenanceRowNumber(const MaintenanceValue &value)
{
    // Folds "no number" into 0, so callers that must tell a real 0 from an unreadable value use
    // parsedNumber instead.
    return parsedNumber(value).value_or(0);
}

QList<MaintenanceValue> maintenanceEligiblePurchaseOrders(const MaintenanceValue &data,
                                                          const QString &action)
{
    QList<MaintenanceValue> rows;
    for (const MaintenanceValue &row : maintenanceRows(data, u"purchase_orders")) {
        if (eligible(row, action))
            rows.append(row);
    }
    return rows;
}

double maintenanceOutstanding(const MaintenanceValue &row)
{
    // The optional matters here: a stored outstanding of 0 is a real answer and must not fall
    // through to the subtraction. The result can be negative, since quantity 5 with 7 received
    // gives -2.
    if (const std::optional<double> outstanding = parsedNumber(row[u"outstanding"]))
        return *outstanding;
    return maintenanceRowNumber(row[u"quantity"]) - maintenanceRowNumber(row[u"received"]);
}

bool maintenanceReceiveByLine(const MaintenanceValue &data, const QString &action)
{
    if (action != u"receive_po")
        return false;
    // Looks at all order rows, not just the eligible ones, and one row with both keys is enough to
    // switch the whole receipt to lines.
    for (const MaintenanceValue &row : maintenanceRows(data, u"purchase_orders")) {
        if (row.contains(u"outstanding") && row.contains(u"unit_cost"))
            return true;
    }
    return false;
}

QList<MaintenanceChoice> maintenanceStockOptions(const MaintenanceValue &data)
{
    QList<MaintenanceChoice> options;
    for (const MaintenanceValue &row : maintenanceRows(data, u"stock")) {
        if (hasId(row))
            options.append({maintenanceText(row[u"id"]),
                            maintenanceText(row[u"location"]) + QStringLiteral(" · ")
                                + maintenanceText(row[u"quantity"]) + QStringLiteral(" on hand")});
    }
    return options;
}

QList<MaintenanceChoice> maintenancePurchaseOrderOptions(const MaintenanceValue &data,
                                                         const QString &action)
{
    QList<MaintenanceChoice> options;
    for (const MaintenanceValue &row : maintenanceEligiblePurchaseOrders(data, action)) {
        if (!hasId(row))
            continue;
        const QString id = maintenanceText(row[u"id"]);
        const QString number = maintenanceText(row[u"number"]);
        // An order without a number is labelled by its id, so its label does not begin with a bare
        // separator.
        const MaintenanceChoice option {id,
                                        (number.isEmpty() ? id : number) + QStringLiteral(" · ")
                                            + maintenanceText(row[u"status"])};
        const auto same = std::find_if(options.begin(), options.end(),
                                       [&](const MaintenanceChoice &o) { return o.id == id; });
        // Assigning in place keeps the position of the first occurrence. Rows A (ordered), B, A
        // (partial) give A labelled partial, then B.
        if (same == options.end())
            options.append(option);
        else
            *same = option;
    }
    return options;
}

QList<MaintenanceChoice> maintenancePurchaseOrderLineOptions(const MaintenanceValue &data)
{
    QList<MaintenanceChoice> options;
    for (const MaintenanceValue &row : maintenanceEligiblePurchaseOrders(data, u"receive_po"_qs)) {
        const QString number = maintenanceText(row[u"number"]);
        const QString line = maintenanceText(row[u"line_id"]);
        // The option's value is the line id, not the order id, because several lines can belong to
        // one order. maintenanceReceiptLine looks the row up again by this value.
        options.append({line,
                        (number.isEmpty() ? maintenanceText(row[u"id"]) : number)
                            + QStringLiteral(" · ") + maintenanceText(row[u"outstanding"])
                            + QStringLiteral(" outstanding · line ") + line});
    }
    return options;
}

QList<MaintenanceChoice> maintenanceLineOptions(const MaintenanceValue &data, QStringView key)
{
    QList<MaintenanceChoice> options;
    for (const MaintenanceValue &row : maintenanceRows(data, key)) {
        if (!hasId(row))
            continue;
        const QString id = maintenanceText(row[u"id"]);
        const QString description = maintenanceText(row[u"description"]);
        options.append({id, description.isEmpty() ? QStringLiteral("Line ") + id : description});
    }
    return options;
}

std::optional<QString> maintenanceSingleStockItem(const MaintenanceValue &data)
{
    const QList<MaintenanceChoice> options = maintenanceStockOptions(data);
    // Rows without an id were already dropped and do not count, but two rows sharing an id count
    // as two and give nothing.
    if (options.size() != 1)
        return std::nullopt;
    return options.first().id;
}

std::optional<QString> maintenanceSingleReceiptLine(const MaintenanceValue &data)
{
    const QList<MaintenanceValue> rows = maintenanceEligiblePurchaseOrders(data, u"receive_po"_qs);
    if (rows.size() != 1)
        return std::nullopt;
    return maintenanceText(rows.first()[u"line_id"]);
}

std::optional<MaintenanceValue> maintenanceReceiptLine(const MaintenanceValue &data,
                                                       const QString &lineId)
{
    // Searches eligible rows only, so a line that is no longer receivable is not found even when
    // its id still exists. The first match wins.
    for (const MaintenanceValue &row : maintenanceEligiblePurchaseOrders(data, u"receive_po"_qs)) {
        if (maintenanceText(row[u"line_id"]) == lineId)
            return row;
    }
    return std::nullopt;
}

MaintenanceDropdown maintenanceDropdown(const QList<MaintenanceChoice> &options,
                                        const QString &current, bool required, bool allowUnknown)
{
    MaintenanceDropdown dropdown;
    dropdown.entries.append({QString(), required ? u"Choose…"_qs : u"None"_qs});
    for (const MaintenanceChoice &option : options) {
        // The search starts after the first entry so that an option with an empty id cannot
        // relabel "Choose…" or "None".
        const auto same
            = std::find_if(dropdown.entries.begin() + 1, dropdown.entries.end(),
                           [&](const MaintenanceChoice &o) { return o.id == option.id; });
        if (same == dropdown.entries.end())
            dropdown.entries.append(option);
        else
            same->label = option.label;
    }
    // The blank entry is included in this search, so an empty current counts as listed.
    const bool listed
        = std::any_of(dropdown.entries.begin(), dropdown.entries.end(),
                      [&](const MaintenanceChoice &entry) { return entry.id == current; });
    if (!current.isEmpty() && !listed && allowUnknown)
        dropdown.entries.append({current, u"Current selection ("_qs + current + u')'});
    // The || binds tighter than the ?:, so both tests together decide between current and the
    // blank. With options A and B and current C, the result is C when unknown values are allowed
    // and empty otherwise.
    dropdown.shown = listed || (!current.isEmpty() && allowUnknown) ? current : QString();
    return dropdown;
}
