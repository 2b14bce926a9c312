/*
 * Decides whether a maintenance write is refused and, separately, folds an accepted write into the
 * stored record. Refusals are plain text, an empty string meaning the write passes, and checking
 * changes nothing. Applying a write repeats none of those checks, so a caller must ask for the
 * refusal first. Both halves read JSON loosely, taking ids and amounts as text or numbers, and
 * both match answers to questions by id. The photo counts kept when a draft is applied feed back
 * into the check made at completion.
 */
#include "tools/demo_platform/routes/maintenance_write_checks.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

// Text that is not a number, like a missing value, counts as 0, so the comparisons below need no
// separate test for absent fields.
double numberOf(const QJsonValue &value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}

// Finds the first row whose `key` equals `id`, comparing as text so that a stored 12 matches a
// sent "12". An empty `id` matches nothing, and the empty object returned then stands for "no such
// row".
QJsonObject rowWith(const QJsonArray &rows, const QString &key, const QString &id)
{
    for (const QJsonValue &row : rows) {
        const QJsonValue value = row.toObject().value(key);
        if (!id.isEmpty()
            && (value.isString() ? value.toString() : QString::number(value.toInt())) == id)
            return row.toObject();
    }
    return {};
}

QString textOf(const QJsonValue &value)
{
    return value.isString() ? value.toString()
        : value.isDouble()  ? QString::number(value.toDouble())
                            : QString();
}

// What the client refuses before it sends, refused again here as the
// platform would for a client that did not.
QString completionRefusal(const QJsonObject &stored, const QJsonObject &data)
{
    const QJsonArray questions = stored.value("questions").toArray();
    const QJsonArray answers = data.value("answers").toArray();
    bool failedSafety = false;
    QString missingPhoto;
    for (const QJsonValue &each : answers) {
        const QJsonObject answer = each.toObject();
        const QJsonObject question = rowWith(questions, "id", textOf(answer.value("id")));
        const QJsonValue given = answer.value("answer");
        // Only an explicit no can fail safety; an unanswered question is not a boolean and is
        // passed over. Likewise "no_still_operates" has to be present and false, since a missing
        // value does not equal false.
        if (given.isBool() && !given.toBool()
            && (question.value("required_yes").toBool()
                || question.value("no_still_operates") == QJsonValue(false)))
            failedSafety = true;
        // Photos saved with an earlier draft count too: with a stored "photo_count" of 2, a yes
        // sent without pictures passes. Only the first question lacking a photo is kept, as the
        // refusal names just one.
        if (given.toBool() && question.value("photo_required_on_yes").toBool()
            && numberOf(question.value("photo_count")) == 0
            && answer.value("photos").toArray().isEmpty() && missingPhoto.isEmpty())
            missingPhoto = question.value("title").toString();
    }
    // A failed safety check blocks completion only when the asset is also marked usable; with
    // "usable" false the work can still be completed.
    if (data.value("usable").toBool() && failedSafety)
        return "This inspection includes a failed safety check. The asset cannot be marked usable.";
    if (!missingPhoto.isEmpty())
        return "Attach photo evidence for \"" + missingPhoto + "\" before completing.";
    if (stored.value("signature_required").toBool() && data.value("signature").toString().isEmpty())
        return "Draw the completion signature before completing.";
    return {};
}

// A work order's questions with the answers of a completion or its progress.
QJsonArray answered(const QJsonArray &questions, const QJsonArray &answers)
{
    // Walks the stored questions rather than the answers, so their order is kept, an answer to an
    // unknown question is dropped, and a question not answered this time keeps its earlier answer.
    QJsonArray out;
    for (const QJsonValue &each : questions) {
        QJsonObject question = each.toObject();
        const QJsonObject answer = rowWith(answers, "id", textOf(question.value("id")));
        if (!answer.isEmpty()) {
            question.insert("answer", answer.value("answer"));
            question.insert("notes", answer.value("notes"));
            // The count grows with each save: 1 stored and 2 sent gives 3. The pictures themselves
            // are not kept.
            question.insert("photo_count",
                            numberOf(question.value("photo_count"))
                                + answer.value("photos").toArray().size());
        }
        out.append(question);
    }
    return out;
}

} // namespace

// Tests run by action, and the first refusal found is returned. An action with no test here
// passes.
QString demoMaintenanceWriteRefusal(const QString &section, const QString &action,
                                    const QJsonObject &stored, const QJsonObject &data)
{
    if (action == "receive_po" && data.contains("line_id")) {
        const QJsonObject line = rowWith(stored.value("purchase_orders").toArray(), "line_id",
                                         textOf(data.value("line_id")));
        if (line.isEmpty())
            return "Choose an open purchase order line.";
        // Receiving exactly what is outstanding passes: with 5 outstanding, 5 is accepted and 6
        // refused.
        const double outstanding = numberOf(line.value("outstanding"));
        if (numberOf(data.value("quantity")) > outstanding)
            return "Receive no more than " + QString::number(outstanding) + " units on this line.";
    }
    if (action == "write_off_stock" || action == "transfer_stock") {
        const QJsonObject row
            = rowWith(stored.value("stock").toArray(), "id", textOf(data.value("stock_item_id")));
        // Both stock tests apply only when the item is found in the stored rows.
        if (!row.isEmpty() && numberOf(data.value("quantity")) > numberOf(row.value("quantity")))
            return "The quantity exceeds the stock on hand at this location.";
        if (!row.isEmpty() && action == "transfer_stock"
            && textOf(row.value("location_id")) == textOf(data.value("to_location_id")))
            return "Choose a different destination location.";
    }
    if (section == "parts" && (action == "create" || action == "save")) {
        // A maximum of 0, or none at all, means no target is set and skips the comparison. A
        // maximum of 10 with a minimum of 12 is refused, while equal figures pass.
        const double most = numberOf(data.value("reorder_max"));
        if (most > 0 && most < numberOf(data.value("reorder_min")))
            return "Target stock must be at least the reorder minimum.";
    }
    if (action == "complete")
        return completionRefusal(stored, data);
    return {};
}

void applyDemoMaintenanceData(QJsonObject &record, const QString &action, const QJsonObject &data)
{
    // This is a copy, so every path below has to insert it back into `record` or its changes are
    // lost.
    QJsonObject stored = record.value("data").toObject();
    if (action == "complete" || action == "save_draft") {
        stored.insert(
            "questions",
            answered(stored.value("questions").toArray(), data.value("answers").toArray()));
        // Only keys that were sent overwrite, so a draft leaving out "odometer" does not erase the
        // stored one.
        for (const char *key : {"notes", "engine_hours", "odometer", "usable"}) {
            if (data.contains(key))
                stored.insert(key, data.value(key));
        }
        // A draft stops short of this block, leaving the status, filters and available actions as
        // they were.
        if (action == "complete") {
            stored.insert("completed_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
            stored.insert("status", "3");
            stored.insert("_filters", QJsonArray {"completed"});
            record.insert("status", demoMaintenanceStatusLabel(QStringLiteral("completed")));
            record.insert("actions", QJsonArray {"reopen", "add_note"});
        }
        record.insert("data", stored);
        return;
    }
    if (action == "record_service") {
        const QString before = stored.value("notes").toString();
        const QString added = data.value("notes").toString();
        stored.insert("cleared", true);
        stored.insert("cleared_at", data.value("completed_at"));
        // Service notes are added after the existing ones, separated by a blank line, so earlier
        // notes survive.
        stored.insert("notes", before.isEmpty() ? added : before + "\n\n" + added);
        stored.insert("_filters", QJsonArray {"completed"});
        record.insert("status", demoMaintenanceStatusLabel(QStringLiteral("cleared")));
        record.insert("data", stored);
        return;
    }
    // Every other action is a shallow merge: sent keys replace stored ones whole, nested arrays
    // included, and the rest stay.
    for (auto it = data.begin(); it != data.end(); ++it)
        stored.insert(it.key(), it.value());
    // Must follow the merge, because it reads the new "active" value from `stored`.
    if (action == "set_active" && record.value("section") == "rules") {
        QJsonArray filters;
        for (const QJsonValue &key : stored.value("_filters").toArray()) {
            // Both markers are removed before one is added, so a rule is never listed as active
            // and inactive at once, and other filters stay. Turning a rule off files it under
            // "inactive" but gives it the status "paused".
            if (key != "active" && key != "inactive")
                filters.append(key);
        }
        filters.append(stored.value("active").toBool() ? "active" : "inactive");
        stored.insert("_filters", filters);
        record.insert("status", stored.value("active").toBool() ? "active" : "paused");
    }
    record.insert("data", stored);
}

QString demoMaintenanceStatusLabel(const QString &code)
{
    QString label = code;
    label.replace(u'_', u' ');
    // Indexing the first character needs a non-empty string, so an empty code comes back empty.
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}
