/*
 * Answers four record tools, "evidence", "documents", "comments" and "guide_tools", through one
 * handler that is told its name at registration. The handler settles the section, finds the
 * record, fetches or makes its tool state, and then either applies a write or builds a reading.
 * The state is one JSON object per section and record that all four tools share, so saving a
 * comment also outdates the revision held for the same order's photos. Files are made on request
 * and pass through fileOf(), which can break the next one. Generating or e-mailing a document
 * changes no state and leaves the revision alone.
 */
#include "tools/demo_platform/routes/maintenance_evidence_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/maintenance_write_checks.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

namespace {

// Draws a plain picture with a white line on every fortieth row, six in all from row 0 to row 200,
// and returns it encoded in the given format and not as raw pixels.
QByteArray imageBytes(const QColor &colour, const char *format)
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    for (int y = 0; y < image.height(); y += 40)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray bytes;
    // The buffer writes into `bytes` in memory, so no temporary file is needed.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// A one-page PDF with the title and a few lines, built by hand so that it
// needs no fonts or paint device.
QByteArray pdfBytes(const QString &title, const QStringList &lines)
{
    // Parentheses delimit a PDF string, so those in the text need a backslash. Existing
    // backslashes are doubled first; done last, that step would double the ones just added. "Brake
    // (front)" becomes "Brake \(front\)".
    const auto escaped = [](QString text) {
        // The standard font's encoding has no dashes beyond the hyphen.
        return text.replace(QChar(0x2013), '-')
            .replace('\\', "\\\\")
            .replace('(', "\\(")
            .replace(')', "\\)")
            .toLatin1();
    };
    // Each text has its own BT and ET pair, so its position counts from the page's origin and not
    // from the text before it.
    QByteArray content = "BT /F1 22 Tf 56 770 Td (" + escaped(title) + ") Tj ET\n";
    // Three lines land at heights 730, 710 and 690, below the title at 770. Nothing starts a
    // second page, so the list has to stay short.
    int y = 730;
    for (const QString &line : lines) {
        content
            += "BT /F1 12 Tf 56 " + QByteArray::number(y) + " Td (" + escaped(line) + ") Tj ET\n";
        y -= 20;
    }
    // The order gives the objects their numbers: the catalogue is 1, the page tree 2, the page 3,
    // its content 4 and the font 5. References such as "4 0 R" rely on it, so an object added in
    // the middle means renumbering them. /Length counts the bytes of the content alone.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    return pdfOfObjects(objects);
}

// {"name", "mime", "base64"}, broken as the knob asks.
QJsonObject fileOf(DemoMaintenanceEvidence &evidence, QString name, QString mime, QByteArray bytes)
{
    QString base64 = QString::fromLatin1(bytes.toBase64());
    // Reading the knob also resets it, so one file is broken and the next is sent whole.
    switch (std::exchange(evidence.badFile, DemoMaintenanceEvidence::BadFile::none)) {
    case DemoMaintenanceEvidence::BadFile::none:
        break;
    case DemoMaintenanceEvidence::BadFile::name:
        name = "../" + name;
        break;
    // The bytes stay what they were, so the declared type no longer matches them.
    case DemoMaintenanceEvidence::BadFile::type:
        mime = "image/gif";
        break;
    case DemoMaintenanceEvidence::BadFile::base64:
        base64 = "not*base64";
        break;
    // One byte more than the 4194304 that upload_reference accepts.
    case DemoMaintenanceEvidence::BadFile::oversize:
        base64 = QString::fromLatin1(QByteArray(4194305, 'x').toBase64());
        break;
    // Sets the type as well, so the file claims to be a PDF without a PDF header, whatever was
    // asked for.
    case DemoMaintenanceEvidence::BadFile::notPdf:
        base64 = QString::fromLatin1(QByteArray("%PNG not a document").toBase64());
        mime = "application/pdf";
        break;
    }
    return QJsonObject {{"name", name}, {"mime", mime}, {"base64", base64}};
}

// Returns a pointer into the client's record list, or null when the id is not there. Use it at
// once; it is good only while that list stays as it is.
const QJsonObject *findRecord(DemoMaintenanceResourceCall &call, const QString &section)
{
    const QList<QJsonObject> &records = demoMaintenanceRecords(call.knobs, call.clientId, section);
    for (const QJsonObject &record : records) {
        if (record.value("id").toString() == call.id)
            return &record;
    }
    return nullptr;
}

// Makes the state a record starts with, at revision 1. Guides get reference images and questions;
// the other section, orders, gets photos, a signature and handover notes.
QJsonObject fixtureOf(const QString &section, const QJsonObject &record)
{
    QJsonObject tools {{"revision", 1}};
    if (section == "guides") {
        // "ref:gone" is listed like the others, but a request for its file is answered as
        // unavailable.
        tools.insert("items",
                     QJsonArray {
                         QJsonObject {{"id", "ref:51"},
                                      {"title", "Brake lines"},
                                      {"kind", "reference"},
                                      {"question_id", "51"},
                                      {"can_delete", true}},
                         QJsonObject {{"id", "ref:52"},
                                      {"title", "Tyre tread gauge"},
                                      {"kind", "reference"},
                                      {"question_id", "52"},
                                      {"can_delete", true}},
                         QJsonObject {{"id", "ref:gone"},
                                      {"title", "Retired step"},
                                      {"kind", "reference"},
                                      {"question_id", "59"},
                                      {"can_delete", false}},
                     });
        // Question 53 has no reference image at first, so an upload for it adds an item, while one
        // for 51 or 52 replaces an item.
        tools.insert("questions",
                     QJsonArray {QJsonObject {{"id", "51"}, {"label", "Brake lines"}},
                                 QJsonObject {{"id", "52"}, {"label", "Tyres"}},
                                 QJsonObject {{"id", "53"}, {"label", "Lights"}}});
    } else {
        // A photo's id has three parts, and remove_photo sends the last one: "301" stands for
        // "q71:photo:301".
        tools.insert("items",
                     QJsonArray {
                         QJsonObject {{"id", "q71:photo:301"},
                                      {"title", "Brakes hold"},
                                      {"kind", "photo"},
                                      {"can_delete", true}},
                         QJsonObject {{"id", "q72:photo:302"},
                                      {"title", "Tyres photographed"},
                                      {"kind", "photo"},
                                      {"can_delete", true}},
                         QJsonObject {{"id", "signature:1"},
                                      {"title", "Technician signature"},
                                      {"kind", "signature"}},
                     });
        // These ids are numbers, while the ids of items are texts. withoutItem() has to cope with
        // both.
        tools.insert("comments",
                     QJsonArray {QJsonObject {{"id", 1},
                                              {"notes", "Left rear tyre close to the limit."},
                                              {"cleared", false},
                                              {"created_by", "Sam Carter"},
                                              {"created_at", "2026-03-01T08:10:00Z"}},
                                 QJsonObject {{"id", 2},
                                              {"notes", "Wipers replaced."},
                                              {"cleared", true},
                                              {"created_by", "Ava Lim"},
                                              {"created_at", "2026-02-27T14:00:00Z"},
                                              {"clear_notes", "Checked on handover."},
                                              {"cleared_by", "Sam Carter"},
                                              {"cleared_at", "2026-02-28T07:45:00Z"}}});
    }
    // Copied so that a generated PDF can take its title from the tool state.
    tools.insert("title", record.value("title"));
    return tools;
}

QString revisionOf(const QJsonObject &tools)
{
    return "e" + QString::number(tools.value("revision").toInt());
}

DemoResponse refused(int status, const QString &text)
{
    return DemoResponse::json(QJsonObject {{"error", text}}, status);
}

// Returns a copy without the matching items. When nothing matches the copy is equal to the
// original, so removing an unknown id still counts as a successful write and moves the revision
// on.
QJsonArray withoutItem(const QJsonArray &items, const QString &key, const QString &value,
                       bool lastPiece = false)
{
    QJsonArray kept;
    for (const QJsonValue &item : items) {
        // Going through a variant turns the number 2 and the text "2" into the same text.
        // toString() on the JSON value itself would give an empty text for a number.
        QString id = item.toObject().value(key).toVariant().toString();
        if (lastPiece)
            id = id.split(':').last();
        if (id != value)
            kept.append(item);
    }
    return kept;
}

// Lists the client's work orders that pass both filters; an empty filter lets everything through.
QJsonArray historyOf(DemoMaintenanceResourceCall &call)
{
    QJsonArray items;
    const QString status = call.request.queryValue("status").value_or(QString());
    const QString query = call.request.queryValue("q").value_or(QString());
    for (const QJsonObject &order :
         demoMaintenanceRecords(call.knobs, call.clientId, QStringLiteral("orders"))) {
        // The request names a status by its key, while the record holds the label shown to people,
        // so the key is translated before the two are compared.
        if (!status.isEmpty()
            && order.value("status").toString() != demoMaintenanceStatusLabel(status))
            continue;
        if (!query.isEmpty()
            && !order.value("title").toString().contains(query, Qt::CaseInsensitive))
            continue;
        items.append(QJsonObject {{"id", order.value("id")},
                                  {"title", order.value("title")},
                                  {"subtitle", order.value("subtitle")},
                                  {"status", order.value("status")},
                                  {"data", QJsonObject {{"created_at", "2026-03-01T09:00:00Z"}}}});
    }
    return items;
}

// Checks run in a fixed order: record, revision, action, then the action's own data. A stale write
// with an unknown action is therefore answered 409 and not 400.
DemoResponse answer(DemoMaintenanceResourceCall &call, DemoMaintenanceEvidence &evidence,
                    const QString &name)
{
    const bool post = call.request.method == "POST";
    const QJsonObject body = post ? call.request.json()->object() : QJsonObject();
    const QJsonObject data = body.value("data").toObject();
    // A write names its section inside "data", a reading in the query.
    QString section = post ? data.value("section").toString()
                           : call.request.queryValue("section").value_or(QString());
    // Comments belong to orders and guide tools to guides, whatever section the request names.
    // This has to be settled before the record is looked up.
    if (name == "comments")
        section = "orders";
    if (name == "guide_tools")
        section = "guides";
    const QJsonObject *record = findRecord(call, section);
    if (!record || (section != "orders" && section != "guides"))
        return refused(404, "This record is no longer available.");
    // The lookup inserts an empty object for a record not used before, and emptiness is the sign
    // to fill it. As `tools` is a reference, the inserts below change the stored state directly.
    QJsonObject &tools = evidence.records[section + '/' + call.id];
    if (tools.isEmpty())
        tools = fixtureOf(section, *record);
    QJsonObject reply = call.reply;
    if (post) {
        if (body.value("revision").toString() != revisionOf(tools))
            return refused(409,
                           "These maintenance tools changed elsewhere. Refresh and try again.");
        const QString action = body.value("action").toString();
        // Called once, after the chain of actions. The refusing branches return before they change
        // `tools`, so a refused write leaves the revision as it was.
        const auto bump = [&] { tools.insert("revision", tools.value("revision").toInt() + 1); };
        // Each branch tests the tool's name as well as the action, so an action sent to the wrong
        // tool ends as unknown.
        if (name == "evidence" && action == "remove_photo") {
            tools.insert("items",
                         withoutItem(tools.value("items").toArray(), "id",
                                     data.value("photo_id").toString(), true));
        } else if (name == "evidence" && action == "remove_reference") {
            tools.insert("items",
                         withoutItem(tools.value("items").toArray(), "question_id",
                                     data.value("question_id").toString()));
        } else if (name == "evidence" && action == "upload_reference") {
            const QByteArray image
                = QByteArray::fromBase64(data.value("image").toString().toLatin1());
            // The limit applies to the decoded bytes: 4194304 pass and one more does not. Text
            // that decodes to nothing is refused by the same test.
            if (image.isEmpty() || image.size() > 4194304)
                return refused(422, "Choose an image smaller than 4 MB.");
            // The question's earlier image is taken out first, so the upload replaces it and moves
            // to the end of the list.
            QJsonArray items = withoutItem(tools.value("items").toArray(), "question_id",
                                           data.value("question_id").toString());
            items.append(QJsonObject {{"id", "ref:" + data.value("question_id").toString()},
                                      {"title", "Uploaded reference"},
                                      {"kind", "reference"},
                                      {"question_id", data.value("question_id")},
                                      {"can_delete", true}});
            tools.insert("items", items);
            tools.insert("uploaded", QString::fromLatin1(image.toBase64()));
        } else if (name == "documents" && action == "generate") {
            const QString kind = data.value("kind").toString();
            // For the kind "summary" and order 1001 the name is "summary-1001.pdf". This branch
            // and the e-mail branch return themselves and so never reach bump().
            reply.insert("file",
                         fileOf(evidence, kind + '-' + call.id + ".pdf", "application/pdf",
                                pdfBytes(tools.value("title").toString(),
                                         {"Work order " + call.id, "Kind: " + kind,
                                          "Generated by the demo platform."})));
            reply.insert("revision", revisionOf(tools));
            return DemoResponse::json(reply);
        } else if (name == "documents" && action == "email") {
            if (data.value("recipient_ids").toArray().isEmpty())
                return refused(400, "Choose a recipient.");
            reply.insert("message", "Email accepted for delivery.");
            reply.insert("revision", revisionOf(tools));
            return DemoResponse::json(reply);
        } else if (name == "comments" && action == "save") {
            QJsonArray comments = tools.value("comments").toArray();
            // The presence of "comment_id" decides between editing a note and adding one. New
            // notes go to the front.
            if (data.contains("comment_id")) {
                // toObject() hands out a copy, so the edited note has to be assigned back through
                // the reference to reach the array.
                for (QJsonValueRef comment : comments) {
                    QJsonObject edited = comment.toObject();
                    if (edited.value("id") == data.value("comment_id")) {
                        edited.insert("notes", data.value("notes"));
                        comment = edited;
                    }
                }
            } else {
                comments.prepend(QJsonObject {{"id", comments.size() + 10},
                                              {"notes", data.value("notes")},
                                              {"cleared", false},
                                              {"created_by", "Demo Manager"},
                                              {"created_at", "2026-03-02T10:00:00Z"}});
            }
            // The array was a copy as well, and without this insert the change would be lost.
            tools.insert("comments", comments);
        } else if (name == "comments" && (action == "clear" || action == "reopen")) {
            QJsonArray comments = tools.value("comments").toArray();
            for (QJsonValueRef comment : comments) {
                QJsonObject edited = comment.toObject();
                if (edited.value("id") == data.value("comment_id")) {
                    // Clearing and reopening differ only in this flag; both stamp a name and time.
                    // A request without "clear_notes" removes that key, because inserting an
                    // undefined value does so.
                    edited.insert("cleared", action == "clear");
                    edited.insert("clear_notes", data.value("clear_notes"));
                    edited.insert("cleared_by", "Demo Manager");
                    edited.insert("cleared_at", "2026-03-02T10:05:00Z");
                    comment = edited;
                }
            }
            tools.insert("comments", comments);
        } else if (name == "comments" && action == "delete") {
            tools.insert("comments",
                         withoutItem(tools.value("comments").toArray(), "id",
                                     data.value("comment_id").toVariant().toString()));
        } else if (name == "guide_tools" && action == "copy_questions") {
            if (data.value("question_ids").toArray().isEmpty())
                return refused(400, "Choose questions to copy.");
            // Replaces the earlier selection and leaves the guide's own questions untouched.
            tools.insert("copied", data.value("question_ids"));
        } else {
            return refused(400, "Unknown maintenance tool action.");
        }
        bump();
        // Sent after the bump, so the client can make its next write without reading again.
        reply.insert("revision", revisionOf(tools));
        return DemoResponse::json(reply);
    }
    reply.insert("revision", revisionOf(tools));
    if (name == "evidence") {
        if (const std::optional<QString> media = call.request.queryValue("media_id")) {
            if (*media == "ref:gone") {
                reply.insert("unavailable", true);
                return DemoResponse::json(reply);
            }
            // The id's prefix alone decides the format, and its last part the name: "signature:1"
            // gives "1.png", "ref:51" gives "51.png" and "q71:photo:301" gives "301.jpg".
            const bool png = media->startsWith("signature") || media->startsWith("ref:");
            reply.insert(
                "file",
                fileOf(evidence, media->split(':').last() + (png ? ".png" : ".jpg"),
                       png ? "image/png" : "image/jpeg",
                       imageBytes(png ? QColor(0x2E, 0x86, 0xC1) : QColor(0x1E, 0x84, 0x49),
                                  png ? "PNG" : "JPEG")));
            return DemoResponse::json(reply);
        }
        reply.insert("items", tools.value("items"));
        // An order's state has no questions. toArray() turns that into an empty array, where
        // inserting the undefined value would leave the key out.
        reply.insert("questions", tools.value("questions").toArray());
        reply.insert("completed", false);
        reply.insert("can_upload", section == "guides");
    } else if (name == "documents") {
        // The "id" of a kind is what a later generate action sends back as "kind".
        reply.insert(
            "kinds",
            QJsonArray {QJsonObject {{"id", "summary"}, {"label", "Work order summary"}},
                        QJsonObject {{"id", "inspection"}, {"label", "Inspection report"}}});
        reply.insert(
            "recipients",
            QJsonArray {
                QJsonObject {{"id", 31}, {"label", "Sam Carter"}, {"email", "sam@example.test"}},
                QJsonObject {{"id", 32}, {"label", "Ava Lim"}, {"email", "ava@example.test"}}});
        reply.insert("can_email", true);
    } else if (name == "comments") {
        reply.insert("items", tools.value("comments"));
        reply.insert("can_edit", true);
    } else {
        // "guide_tools" is the one registered name left for this branch.
        reply.insert("can_copy", true);
        reply.insert("sources",
                     QJsonArray {QJsonObject {{"id", "9001"}, {"label", "Annual inspection"}},
                                 QJsonObject {{"id", "9002"}, {"label", "Hydraulics check"}}});
        // Sent once a source has been chosen, and the same questions whichever source it is.
        if (call.request.queryValue("source_id"))
            reply.insert("source_questions",
                         QJsonArray {QJsonObject {{"id", "81"},
                                                  {"label", "Hoses free of leaks"},
                                                  {"required_yes", true}},
                                     QJsonObject {{"id", "82"},
                                                  {"label", "Ram extends fully"},
                                                  {"photo_required_on_yes", true}},
                                     QJsonObject {{"id", "83"}, {"label", "Oil level"}}});
        const QJsonArray all = historyOf(call);
        // The cursor is a plain offset into the filtered history, so it holds only while the
        // filters stay the same. Seven orders at three a page give the cursors "3" and "6", then
        // none.
        const int offset = call.request.queryValue("cursor").value_or("0").toInt();
        QJsonArray page;
        for (int i = offset; i < all.size() && i < offset + evidence.historyPage; ++i)
            page.append(all.at(i));
        reply.insert("items", page);
        if (offset + evidence.historyPage < all.size())
            reply.insert("next_cursor", QString::number(offset + evidence.historyPage));
    }
    return DemoResponse::json(reply);
}

} // namespace

void registerMaintenanceEvidenceRoutes(DemoState &state)
{
    // Each handler keeps this pointer and its own copy of the name, as the loop variable is gone
    // by the time a call arrives. The state must outlive the routes.
    DemoState *platform = &state;
    for (const QString &name : {QStringLiteral("evidence"), QStringLiteral("documents"),
                                QStringLiteral("comments"), QStringLiteral("guide_tools")})
        addDemoMaintenanceResource(
            state, name, [platform, name](DemoMaintenanceResourceCall &call) {
                return answer(call, platform->feature<DemoMaintenanceEvidence>(), name);
            });
}
