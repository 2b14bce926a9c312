/*
 * Defines the words, form fields, entry checks and sent values of the inventory screen as free
 * functions, with no widgets. One constant table of collections supplies the keys and labels, and
 * small builders put together the field lists of the detail, line, plan and receipt forms. An
 * entry goes first through the check, which gives a message or none, and then through the
 * conversion, which reports no failure of its own. For a receipt, the line ids become field ids
 * and are turned back into line ids when the entries are made. Apart from constant tables built on
 * first use, nothing is kept between calls.
 */
#include "app/maintenance/records/maintenance_inventory_fields.h"

#include "app/maintenance/data/maintenance_texts.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace {

// One row of the collection table. The noun is placed after a fixed "Select a ", so it has to be
// singular, lower case and read well after "a". The catalogue has none, because its details text
// is answered before the noun is read.
struct Collection
{
    QString key;
    QString label;
    QString noun;
    QString newLabel;
};

const QList<Collection> &collections()
{
    // The order here is the order of the keys handed out, and so of the chips. The first row
    // doubles as the fallback of collectionOf(), so the list must not be empty and purchase orders
    // must stay in front. Being static, it lets callers hold references to its rows.
    static const QList<Collection> all {
        {QStringLiteral("purchase_orders"), QStringLiteral("Purchase orders"),
         QStringLiteral("purchase order"), QStringLiteral("New purchase order")},
        {QStringLiteral("kits"), QStringLiteral("Service kits"), QStringLiteral("service kit"),
         QStringLiteral("New kit")},
        {QStringLiteral("suppliers"), QStringLiteral("Suppliers"), QStringLiteral("supplier"),
         QStringLiteral("New supplier")},
        {QStringLiteral("locations"), QStringLiteral("Stock locations"),
         QStringLiteral("stock location"), QStringLiteral("New location")},
        {QStringLiteral("catalogue"), QStringLiteral("Catalogue files"), QString(),
         QStringLiteral("New purchase order")},
    };
    return all;
}

// The purchase-order wording stands in for every other key.
const Collection &collectionOf(const QString &resource)
{
    for (const Collection &each : collections()) {
        if (each.key == resource)
            return each;
    }
    return collections().first();
}

// Tests the whole text and not a part of it: anchoredPattern() also groups the pattern, so an
// alternative such as "a|b" is anchored at both ends on both sides.
bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Builds a field from the parts that nearly every form sets. The others keep the defaults of the
// struct: no choices, no maximum, no help text and a length of 10000, until choice(), limited() or
// the caller changes them.
MaintenanceInventoryField field(QString id, QString label, QString kind, bool required = false,
                                MaintenanceValue initial = {})
{
    MaintenanceInventoryField made;
    made.id = std::move(id);
    made.label = std::move(label);
    made.kind = std::move(kind);
    made.required = required;
    made.initial = std::move(initial);
    return made;
}

// The kind stays "text", so a chosen id is checked just for being present when required, and is
// sent as trimmed text. It is the filled list of choices, not the kind, that marks the field as a
// drop-down.
MaintenanceInventoryField choice(QString id, QString label, QList<MaintenanceChoice> choices,
                                 bool required)
{
    MaintenanceInventoryField made = field(std::move(id), std::move(label), u"text"_qs, required);
    made.choices = std::move(choices);
    return made;
}

// Takes and returns the field by value, so it can wrap a field() call inside a braced list of
// fields.
MaintenanceInventoryField limited(MaintenanceInventoryField made, int maxLength)
{
    made.maxLength = maxLength;
    return made;
}

// An integer when the text is one, else a decimal.
std::optional<double> quantityOf(const QString &text)
{
    // "12" is read as an integer, "2.5" fails that and is read as a decimal, and "" or "abc" give
    // none. "inf" parses as a double, so the finite test is what turns it away.
    bool whole = false;
    const qlonglong integer = text.toLongLong(&whole);
    if (whole)
        return double(integer);
    bool ok = false;
    const double decimal = text.toDouble(&ok);
    if (ok && std::isfinite(decimal))
        return decimal;
    return std::nullopt;
}

} // namespace

const QStringList &maintenanceInventoryResources()
{
    // The lambda runs once, on the first call, and copies the keys in table order. A new row in
    // the table therefore reaches the chips and the key check without a change here.
    static const QStringList keys = [] {
        QStringList all;
        for (const Collection &each : collections())
            all.append(each.key);
        return all;
    }();
    return keys;
}

bool isMaintenanceInventoryResource(const QString &resource)
{
    return maintenanceInventoryResources().contains(resource);
}

QString maintenanceInventoryLabel(const QString &resource)
{
    return collectionOf(resource).label;
}

QString maintenanceInventoryNewLabel(const QString &resource)
{
    return collectionOf(resource).newLabel;
}

QString maintenanceInventoryEmptyDetails(const QString &resource)
{
    // This has to come before the general sentence, since the catalogue's noun is empty and would
    // leave a gap after "Select a".
    if (resource == u"catalogue")
        return QStringLiteral("Import CSV or XLSX, download a template, or export the catalogue. "
                              "Files use this client\u2019s parts and stock locations.");
    return QStringLiteral("Select a ") + collectionOf(resource).noun
        + QStringLiteral(" to review its details.");
}

QString maintenanceInventoryStatusLabel(const MaintenanceValue &status)
{
    static const QList<QPair<QString, QString>> labels {
        {QStringLiteral("draft"), QStringLiteral("Draft")},
        {QStringLiteral("ordered"), QStringLiteral("Ordered")},
        {QStringLiteral("partial"), QStringLiteral("Part received")},
        {QStringLiteral("received"), QStringLiteral("Received")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled")},
        {QStringLiteral("active"), QStringLiteral("Active")},
        {QStringLiteral("inactive"), QStringLiteral("Inactive")},
    };
    const QString text = maintenanceText(status);
    for (const auto &[value, label] : labels) {
        if (value == text)
            return label;
    }
    return text;
}

std::optional<QString> maintenanceInventoryFieldError(const MaintenanceInventoryField &field,
                                                      const QString &entered)
{
    // Trimming first makes an entry of spaces count as empty. A required field then refuses it,
    // while an optional one accepts it here and skips the checks of its kind, so an optional email
    // or date may be left blank.
    const QString text = entered.trimmed();
    if (text.isEmpty()) {
        if (field.required)
            return field.label + QStringLiteral(" is required.");
        return std::nullopt;
    }
    const QString &kind = field.kind;
    if (kind == u"number" || kind == u"positive" || kind == u"integer") {
        bool ok = false;
        const double number = text.toDouble(&ok);
        bool valid = ok && std::isfinite(number) && number >= 0 && number <= 9'999'999'999.0;
        if (kind == u"positive" && number == 0)
            valid = false;
        // The digits pattern is needed beside the floor test: "5.0" and "1e2" are whole as
        // doubles, but toLongLong() could not read them when the value is made.
        if (kind == u"integer" && (number != std::floor(number) || !matches(u"[0-9]+"_qs, text)))
            valid = false;
        if (!valid)
            return QStringLiteral("Enter a valid ")
                + (kind == u"positive" ? QStringLiteral("positive ") : QString())
                + QStringLiteral("number.");
        // Comes after the range test, so "abc" is reported as no valid number and "12.345" as
        // having too many decimals. The pattern wants a digit before the point and refuses
        // exponents: "0.5" and "12.50" pass, ".5" and "1e2" do not.
        if (kind != u"integer" && !matches(u"[0-9]+(?:\\.[0-9]{1,2})?"_qs, text))
            return QStringLiteral("Use no more than two decimal places.");
        // The maximum itself is allowed: with 2.5, the entry "2.5" passes and "2.51" is refused.
        if (field.maximum && number > *field.maximum)
            return QStringLiteral("Maximum ") + maintenanceNumber(*field.maximum) + u'.';
        // Holds for any field of kind "integer", and its message speaks of days. 36500 passes and
        // 36501 does not. An integer field that counts something else would get the same limit and
        // wording.
        if (kind == u"integer" && number > 36'500)
            return QStringLiteral("Maximum 36,500 days.");
        return std::nullopt;
    }
    if (kind == u"email") {
        if (!matches(u"[^\\s@]+@[^\\s@]+\\.[^\\s@]+"_qs, text))
            return QStringLiteral("Enter a valid email address.");
        return std::nullopt;
    }
    if (kind == u"date") {
        const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_qs);
        // The pattern demands the padded form, so "2024-2-9" is refused, and QDate refuses days
        // that don't exist: "2024-02-29" passes and "2025-02-29" fails.
        if (!matches(u"[0-9]{4}-[0-9]{2}-[0-9]{2}"_qs, text) || !date.isValid()
            || date.toString(u"yyyy-MM-dd"_qs) != text)
            return QStringLiteral("Use a valid date: YYYY-MM-DD.");
    }
    return std::nullopt;
}

MaintenanceValue maintenanceInventoryFieldValue(const MaintenanceInventoryField &field,
                                                const QString &entered)
{
    const QString text = entered.trimmed();
    // Expects an entry that has passed the check, because toLongLong() gives 0 for text it can't
    // read. The kinds "number" and "positive" are not converted: they go out as text, so "10.50"
    // keeps the digits that were typed.
    if (field.kind == u"integer")
        return qint64(text.toLongLong());
    if (field.kind == u"date" && text.isEmpty())
        return nullptr;
    return text;
}

QList<MaintenanceChoice> maintenanceInventoryChoiceList(const MaintenanceValue &choices,
                                                        const QString &key,
                                                        const MaintenanceValue &include,
                                                        const QString &idKey,
                                                        const QString &labelKey)
{
    QList<MaintenanceChoice> list;
    for (const MaintenanceValue &entry : choices[key].items()) {
        if (entry.isMap())
            list.append({maintenanceText(entry[u"id"]), maintenanceText(entry[u"label"])});
    }
    if (idKey.isEmpty())
        return list;
    // Keeps the current selection on offer when the list no longer has it. With choices 1 and 2
    // and a current id "7", a third choice with id 7 is added, while a current id "2" leaves the
    // list alone. The comparison is by id, so equal labels don't matter.
    const MaintenanceValue &current = include[idKey];
    if (!current.isText())
        return list;
    const QString id = current.toText();
    for (const MaintenanceChoice &each : list) {
        if (each.id == id)
            return list;
    }
    const MaintenanceValue &label = include[labelKey];
    list.append(
        {id, label.isNull() ? QStringLiteral("Current selection") : maintenanceText(label)});
    return list;
}

QList<MaintenanceInventoryField> maintenanceInventoryDetailFields(const QString &resource,
                                                                  const MaintenanceValue &data,
                                                                  const MaintenanceValue &choices)
{
    if (resource == u"suppliers")
        return {limited(field(u"name"_qs, u"Supplier name"_qs, u"text"_qs, true), 128),
                limited(field(u"contact_name"_qs, u"Contact name"_qs, u"text"_qs), 128),
                limited(field(u"email"_qs, u"Email"_qs, u"email"_qs), 254),
                limited(field(u"phone"_qs, u"Phone"_qs, u"phone"_qs), 40),
                field(u"lead_time_days"_qs, u"Typical lead time (days)"_qs, u"integer"_qs, false,
                      u"0"_qs),
                field(u"notes"_qs, u"Notes"_qs, u"multiline"_qs),
                field(u"is_active"_qs, u"Active supplier"_qs, u"bool"_qs, false, true)};
    if (resource == u"locations")
        return {limited(field(u"name"_qs, u"Location name"_qs, u"text"_qs, true), 120),
                choice(u"site_id"_qs, u"Physical site (optional)"_qs,
                       maintenanceInventoryChoiceList(choices, u"sites"_qs), false),
                field(u"is_default"_qs, u"Default store"_qs, u"bool"_qs, false, false)};
    if (resource == u"kits")
        return {limited(field(u"name"_qs, u"Kit name"_qs, u"text"_qs, true), 128),
                field(u"description"_qs, u"Description"_qs, u"multiline"_qs),
                field(u"is_active"_qs, u"Active kit"_qs, u"bool"_qs, false, true)};
    // The order form serves every key not handled above, in line with the fallback of
    // collectionOf(). The data is passed along so that an order's present supplier stays
    // selectable even when it is missing from the choices.
    return {choice(u"supplier_id"_qs, u"Supplier"_qs,
                   maintenanceInventoryChoiceList(choices, u"suppliers"_qs, data, u"supplier_id"_qs,
                                                  u"supplier"_qs),
                   true),
            field(u"expected_date"_qs, u"Expected delivery"_qs, u"date"_qs),
            field(u"notes"_qs, u"Order notes"_qs, u"multiline"_qs)};
}

QList<MaintenanceInventoryField> maintenanceInventoryLineFields(const QString &resource,
                                                                const MaintenanceValue &choices)
{
    // Part and quantity are shared by both kinds of line, and a kit line ends there. An order line
    // adds a cost, which is required but starts at "0", a value that "number" accepts, and an
    // optional location.
    QList<MaintenanceInventoryField> fields {
        choice(u"part_id"_qs, u"Catalogue part"_qs,
               maintenanceInventoryChoiceList(choices, u"parts"_qs), true),
        field(u"quantity"_qs, u"Quantity"_qs, u"positive"_qs, true, u"1"_qs)};
    if (resource == u"kits")
        return fields;
    fields.append(field(u"unit_cost"_qs, u"Unit cost (AUD)"_qs, u"number"_qs, true, u"0"_qs));
    fields.append(choice(u"location_id"_qs, u"Receiving location (optional)"_qs,
                         maintenanceInventoryChoiceList(choices, u"locations"_qs), false));
    return fields;
}

QList<MaintenanceInventoryField> maintenanceInventoryPlanFields(const MaintenanceValue &choices,
                                                                const QString &kitCount)
{
    // The multiplier may be left empty, but a typed zero is refused by its kind "positive". It
    // starts with the kit count passed in.
    return {choice(u"supplier_id"_qs, u"Supplier"_qs,
                   maintenanceInventoryChoiceList(choices, u"suppliers"_qs), true),
            field(u"multiplier"_qs, u"Number of kits"_qs, u"positive"_qs, false, kitCount)};
}

QList<MaintenanceInventoryField> maintenanceInventoryReceiveFields(const MaintenanceValue &lines)
{
    QList<MaintenanceInventoryField> fields;
    for (const MaintenanceValue &line : lines.items()) {
        if (!line.isMap())
            continue;
        // A line whose outstanding quantity is missing, unreadable, zero or negative gets no
        // field, so a fully received order yields an empty form.
        const std::optional<double> outstanding
            = quantityOf(maintenanceText(line[u"outstanding"]).trimmed());
        if (!outstanding || *outstanding <= 0)
            continue;
        // The line's id becomes the field's id, and maintenanceInventoryReceiveEntries() relies on
        // that to name the line. The kind is "number" and not "positive", so that lines left at
        // the initial "0" pass the check.
        MaintenanceInventoryField made
            = field(maintenanceText(line[u"id"]), maintenanceInventoryLineName(line), u"number"_qs,
                    false, u"0"_qs);
        // Limits the entry to what is still due: with 4 outstanding, "4" passes and "5" is
        // refused.
        made.maximum = outstanding;
        made.helpText = maintenanceNumber(line[u"outstanding"])
            + QStringLiteral(" outstanding \u00B7 ") + maintenanceText(line[u"location"]);
        fields.append(made);
    }
    return fields;
}

MaintenanceValue::List
maintenanceInventoryReceiveEntries(const QList<MaintenanceInventoryField> &fields,
                                   const MaintenanceValue &values)
{
    MaintenanceValue::List entries;
    for (const MaintenanceInventoryField &each : fields) {
        const QString text = maintenanceText(values[each.id]).trimmed();
        if (quantityOf(text).value_or(0) <= 0)
            continue;
        entries.push_back(MaintenanceValue::map(
            {{QStringLiteral("line_id"), each.id}, {QStringLiteral("quantity"), text}}));
    }
    return entries;
}

bool isMaintenanceInventoryExportName(const QString &name)
{
    // The whole name has to match, in lower case, so a folder in front or a second extension such
    // as "parts_export.csv.zip" is refused.
    return matches(u"parts_(export|template)\\.(csv|xlsx)"_qs, name);
}

QStringList maintenanceInventoryImportSummary(const MaintenanceValue &summary)
{
    const auto count = [&](QStringView key) {
        // A count that is absent shows as "0". The number of row errors is taken from the list
        // itself, so it agrees with the lines that follow.
        const MaintenanceValue &value = summary[key];
        return value.isNull() ? QStringLiteral("0") : maintenanceText(value);
    };
    const MaintenanceValue::List &errors = summary[u"errors"].items();
    QStringList lines {count(u"created") + QStringLiteral(" created \u00B7 ") + count(u"updated")
                       + QStringLiteral(" updated \u00B7 ") + QString::number(errors.size())
                       + QStringLiteral(" row errors")};
    for (const MaintenanceValue &error : errors)
        lines.append(QStringLiteral("Row ") + maintenanceText(error[u"row"]) + QStringLiteral(": ")
                     + maintenanceText(error[u"message"]));
    return lines;
}

QString maintenanceInventoryLineName(const MaintenanceValue &line)
{
    const QString part = maintenanceText(line[u"part"]);
    return part.isEmpty() ? maintenanceText(line[u"description"]) : part;
}

std::optional<double> maintenanceInventoryNumber(const MaintenanceValue &value)
{
    // A stored number is returned as it is. Text is trimmed and must be finite, so " 2.5 " gives
    // 2.5 and "nan" gives none, as do null and other types.
    if (value.isNumber())
        return value.toReal();
    if (!value.isText())
        return std::nullopt;
    bool ok = false;
    const double number = value.toText().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}
