/*
 * Turns the value maps of part lines, labour lines, purchase orders, stock and checklist questions
 * into the titles, facts, pills and totals to be listed. The functions read members by key and
 * keep no state. Displayed amounts go through the shared number and currency formatting, while
 * sums and differences are worked out on the raw members with maintenanceRowNumber.
 */
#include "app/maintenance/records/maintenance_inspector_entries.h"

#include "app/maintenance/data/maintenance_texts.h"
#include "app/maintenance/records/maintenance_action_bar.h"
#include "app/maintenance/records/maintenance_record_rows.h"

#include <algorithm>

namespace {

MaintenanceValue numberText(const MaintenanceValue &value)
{
    return maintenanceNumber(value);
}

MaintenanceValue currencyText(const MaintenanceValue &value)
{
    return maintenanceCurrency(value);
}

} // namespace

QString maintenanceHumanised(const MaintenanceValue &value)
{
    QString text = maintenanceText(value).replace(u'_', u' ');
    // Writing to position 0 needs at least one character, so empty text is returned as it is.
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

MaintenanceEntryFacts maintenancePartLineFacts(const MaintenanceValue &line)
{
    MaintenanceEntryFacts facts {{u"Required"_qs, numberText(line[u"quantity"])},
                                 {u"Issued"_qs, numberText(line[u"issued"])}};
    const double awaiting
        = maintenanceRowNumber(line[u"quantity"]) - maintenanceRowNumber(line[u"issued"]);
    // The row appears only for a shortfall: 5 required and 3 issued adds 2, while issuing as much
    // as required, or more, adds nothing.
    if (awaiting > 0)
        facts.append({u"Awaiting stock"_qs, numberText(awaiting)});
    facts.append({u"Unit cost"_qs, currencyText(line[u"unit_cost"])});
    facts.append({u"Unit price"_qs, currencyText(line[u"unit_price"])});
    facts.append({u"Covered by agreement"_qs, line[u"covered"]});
    facts.append({u"Line total"_qs, maintenanceLineTotal(line, u"quantity", u"unit_price")});
    return facts;
}

MaintenanceEntryFacts maintenanceLabourLineFacts(const MaintenanceValue &line)
{
    return {{u"Hours"_qs, numberText(line[u"hours"])},
            {u"Hourly rate"_qs, currencyText(line[u"rate"])},
            {u"Covered by agreement"_qs, line[u"covered"]},
            {u"Line total"_qs, maintenanceLineTotal(line, u"hours", u"rate")}};
}

QString maintenancePurchaseOrderTitle(const MaintenanceValue &order)
{
    // An order without a number is named by its id, so id 42 gives PO-42.
    if (order[u"number"].isNull())
        return u"PO-"_qs + maintenanceText(order[u"id"]);
    return maintenanceText(order[u"number"]);
}

MaintenanceEntryFacts maintenancePurchaseOrderFacts(const MaintenanceValue &order)
{
    // Receiving more than was ordered leaves nothing outstanding: 10 ordered and 12 received gives
    // 0, not -2.
    const double outstanding = std::max(
        0.0, maintenanceRowNumber(order[u"quantity"]) - maintenanceRowNumber(order[u"received"]));
    return {{u"Status"_qs, maintenanceHumanised(order[u"status"])},
            {u"Ordered"_qs, numberText(order[u"quantity"])},
            {u"Received"_qs, numberText(order[u"received"])},
            {u"Outstanding"_qs, numberText(outstanding)}};
}

double maintenanceOnHand(const MaintenanceValue &data)
{
    double total = 0;
    for (const MaintenanceValue &row : maintenanceRows(data, u"stock"))
        total += maintenanceRowNumber(row[u"quantity"]);
    return total;
}

QStringList maintenanceQuestionPills(const MaintenanceValue &question, bool isOrder)
{
    QStringList pills;
    if (isOrder) {
        const MaintenanceValue &answer = question[u"answer"];
        // Null means not answered yet and has to be tested first, or it would show as No.
        pills.append(answer.isNull() ? u"Unanswered"_qs : (answer.isTrue() ? u"Yes"_qs : u"No"_qs));
    }
    if (question[u"required_yes"].isTrue())
        pills.append(u"Must pass"_qs);
    const MaintenanceValue &operates = question[u"no_still_operates"];
    // Only an explicit false earns this pill; a null is not a boolean and adds nothing.
    if (operates.isBool() && !operates.isTrue())
        pills.append(u"No makes asset unusable"_qs);
    if (question[u"photo_required_on_yes"].isTrue())
        pills.append(u"Photo on yes"_qs);
    const MaintenanceValue &photos = question[u"photo_count"];
    if (photos.isNumber() && photos.toReal() > 0)
        pills.append(maintenanceText(photos) + u" photos attached"_qs);
    return pills;
}
