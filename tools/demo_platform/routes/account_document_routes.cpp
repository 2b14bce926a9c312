// The account's history and documents as the platform serves them: the
// history frame with its download, pre-start answers with their photos and
// signature, and the qualification documents.
#include "tools/demo_platform/routes/account_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_support.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QMessageAuthenticationCode>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace {

// These prefixes serve two ends: answers() puts them into its image addresses, and
// registerAccountDocumentRoutes() appends a name segment for the patterns that prestartMedia()
// answers. Both begin with "/media/", whose seven characters documentRedirect() cuts off.
const QString kAnswerPhotos = QStringLiteral("/media/prestart/answers/");
const QString kSignatures = QStringLiteral("/media/prestart/signatures/");

// Computes the reflected CRC-32 that zip uses, bit by bit. The register starts with every bit set
// and is inverted at the end, so empty input gives 0 and the text "123456789" gives 0xCBF43926.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        // Where char is signed, byte 0xFF would widen to -1 without the cast and flip all 32 bits
        // instead of the low eight.
        crc ^= static_cast<quint8>(byte);
        // The term 0u - (crc & 1u) is all ones when the bit about to be shifted out is 1, and zero
        // otherwise, so the polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the lowest bytes first: 0x0102 in two bytes becomes 02 01. Higher bytes are dropped
// silently. The count must not pass 8, because a 64-bit value cannot be shifted by 64 or more.
void appendLittleEndian(QByteArray &out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// What a zip's local and central headers both say of a stored file, from its
// flags to the length of its name: no flags, no compression, no time.
void appendStoredEntry(QByteArray &out, quint32 crc, quint32 size, quint32 nameSize)
{
    // Zip readers find these fields by position: flags, method, time with date, checksum, stored
    // size, original size, name length. A changed width would shift everything behind it. The size
    // appears twice because nothing is compressed.
    appendLittleEndian(out, 0, 2);
    appendLittleEndian(out, 0, 2);
    appendLittleEndian(out, 0, 4);
    appendLittleEndian(out, crc, 4);
    appendLittleEndian(out, size, 4);
    appendLittleEndian(out, size, 4);
    appendLittleEndian(out, nameSize, 2);
}

// A zip archive holding one stored (uncompressed) file.
QByteArray zipOf(const QByteArray &name, const QByteArray &content)
{
    const quint32 crc = crc32(content);
    QByteArray local = "PK\x03\x04";
    appendLittleEndian(local, 20, 2);
    appendStoredEntry(local, crc, quint32(content.size()), quint32(name.size()));
    appendLittleEndian(local, 0, 2);
    local += name + content;
    QByteArray central = "PK\x01\x02";
    appendLittleEndian(central, 20, 2);
    appendLittleEndian(central, 20, 2);
    appendStoredEntry(central, crc, quint32(content.size()), quint32(name.size()));
    appendLittleEndian(central, 0, 6);
    appendLittleEndian(central, 0, 4);
    appendLittleEndian(central, 0, 4);
    central += name;
    QByteArray end = "PK\x05\x06";
    appendLittleEndian(end, 0, 4);
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, 1, 2);
    appendLittleEndian(end, quint32(central.size()), 4);
    // The directory starts right behind the local part, so the length of that part is the
    // directory's offset. This depends on the order in the return below.
    appendLittleEndian(end, quint32(local.size()), 4);
    appendLittleEndian(end, 0, 2);
    return local + central + end;
}

// Draws a lighter circle and a darker box on a plain ground and returns the encoded picture. The
// seed moves the shapes: 0 puts the circle's centre at x 120 and the box at y 60, 2 puts them at
// 200 and 100.
QByteArray imageOf(const QColor &colour, const char *format, int seed)
{
    QImage image(480, 320, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour.lighter(150));
    painter.drawEllipse(QPoint(120 + 40 * seed, 160), 90, 90);
    painter.setBrush(colour.darker(160));
    painter.drawRect(260, 60 + 20 * seed, 160, 120);
    // Painting ends before encoding, so no active painter holds the image when save() reads it.
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// Each curve starts where the one before it ended, so the stroke runs unbroken from (20, 80) to
// (340, 70).
QByteArray signatureImage()
{
    QImage image(360, 120, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 30, 90), 4));
    QPainterPath path(QPointF(20, 80));
    path.cubicTo(60, 10, 90, 110, 140, 60);
    path.cubicTo(180, 20, 220, 100, 260, 50);
    path.cubicTo(290, 20, 320, 90, 340, 70);
    painter.drawPath(path);
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The texts point to string literals, which live as long as the program, so records can be copied
// freely. They are UTF-8, because of the dot in the asset names, and need fromUtf8() when shown.
struct Prestart
{
    qint64 id;
    const char *when;
    const char *asset;
    const char *check;
    const char *result;
};

// A user's pre-starts: ids are the user id times 100 plus 1 to 3.
QList<Prestart> prestartsOf(qint64 websiteUserId)
{
    const qint64 base = websiteUserId * 100;
    return {
        {base + 1, "18 Dec 2026 06:42", "Hino 500 · BNE-101", "Daily truck check", "Passed"},
        {base + 2, "17 Dec 2026 06:35", "Hino 500 · BNE-101", "Daily truck check",
         "Failed: left indicator"},
        {base + 3, "12 Dec 2026 14:10", "CAT 320 Excavator · BNE-301", "Plant check", "Passed"},
    };
}

// Undoes the numbering of prestartsOf(): 10102 / 100 gives user 101, whose rows are then searched.
// 10104 leads to the same user but matches no row, so the result is empty. Callers find a record's
// owner by the same division.
std::optional<Prestart> prestart(qint64 id)
{
    for (const Prestart &each : prestartsOf(id / 100)) {
        if (each.id == id)
            return each;
    }
    return std::nullopt;
}

// The return address is encoded because its own "?" and "=" would mix with the outer query. The
// values must go in with one arg() call: the encoded text contains "%2F", and a further arg()
// would take "%2" for a place marker.
QString answersPath(qint64 id)
{
    return QStringLiteral("%1?pre_start_history_id=%2&return_to=%3")
        .arg(DemoAccountPages::kAnswersPath, QString::number(id),
             QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("/profile/?tab=history"))));
}

// The history page and its download both use this table, so they list the same rows. The link is
// escaped because it stands in an attribute and contains "&".
QString prestartTable(qint64 websiteUserId)
{
    QString rows;
    for (const Prestart &each : prestartsOf(websiteUserId))
        rows += QStringLiteral("<tr><td><a href=\"%1\">%2</a></td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td><a href=\"%1\">View</a></td></tr>")
                    .arg(escapeHtml(answersPath(each.id)), QString::fromUtf8(each.when),
                         QString::fromUtf8(each.asset), QString::fromUtf8(each.check),
                         QString::fromUtf8(each.result));
    return QStringLiteral("<table class=\"data\"><thead><tr><th>Date</th><th>Asset</th><th>Check"
                          "</th><th>Result</th><th>Actions</th></tr></thead><tbody>%1</tbody>"
                          "</table>")
        .arg(rows);
}

QString driverIdTable(const DemoAccountUser &user)
{
    QString rows;
    for (const DemoAccountDriverId &driverId : user.driverIds)
        rows += QStringLiteral("<tr><td>%1</td><td>Hino 500 · BNE-101</td><td>16 Dec 2026 07:02"
                               "</td></tr>")
                    .arg(escapeHtml(driverId.storedCode));
    return QStringLiteral("<table class=\"data\"><thead><tr><th>Driver ID</th><th>Asset</th>"
                          "<th>Used</th></tr></thead><tbody>%1</tbody></table>")
        .arg(rows);
}

// What "Download pre-start history" saves: a page of its own, with the
// platform's page chrome around the table.
DemoResponse historyDownload(const DemoAccount &account)
{
    const QString page
        = QStringLiteral(
              "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Pre-start "
              "history"
              "</title><style>body{background:#fff;font-family:sans-serif}</style>"
              "<script>window.print && void 0;</script></head><body><header>Corvessen</header>"
              "<nav class=\"navbar\"><a href=\"/\">Home</a></nav><main><h1>Pre-start history of "
              "%1</h1>"
              "<form><input type=\"hidden\" name=\"website_user_id\" value=\"%2\">"
              "<input type=\"password\" name=\"secret\" value=\"not shown\">"
              "<label>Include failed checks <input type=\"checkbox\" name=\"failed\" "
              "checked></label>"
              "<label>Include archived checks <input type=\"checkbox\" name=\"archived\"></label>"
              "<label>Period <select name=\"period\"><option>Last 30 days</option>"
              "<option selected>Last 90 days</option></select></label>"
              "<button type=\"submit\">Refresh</button></form>%3</main><footer>Printed from the "
              "platform</footer></body></html>")
              .arg(escapeHtml(account.name), QString::number(account.websiteUserId),
                   prestartTable(account.websiteUserId));
    DemoResponse response = DemoResponse::html(page);
    response.setHeader("Content-Disposition",
                       "attachment; filename=\"pre-start-history-"
                           + QByteArray::number(account.websiteUserId) + ".html\"");
    return response;
}

// Takes the user to show from website_user_id and not from the session: viewers get their own
// history, a superuser that of any account found. A missing or non-numeric id is looked up as 0.
DemoResponse history(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *viewer = state.sessionAccount(request);
    if (!viewer)
        return loginRedirect(request);
    const QString asked = request.queryValue(QStringLiteral("website_user_id")).value_or(QString());
    const DemoAccount *subject = state.account(asked.toLongLong());
    // Accounts are compared by address, so the owner passes only if both lookups return the same
    // stored object. An unknown user and someone else's history get the same page, which does not
    // tell the two apart.
    if (!subject || (subject != viewer && !viewer->isSuperuser))
        return DemoResponse::html(
            framedPage(QStringLiteral("History"),
                       QStringLiteral("<p class=\"empty\">No history to show.</p>")));
    // Stands after the access check, so the download follows the same rule as the page, and before
    // paddedPage(), so pagePadding does not reach the saved file.
    if (request.queryValue(QStringLiteral("action")) == u"download")
        return historyDownload(*subject);
    const DemoAccountUser &user = state.feature<DemoAccountPages>().user(*subject);
    const QString content
        = QStringLiteral(
              "<div class=\"alert alert-info\">Pre-start checks and driver ID use of the last 90 "
              "days.</div><p><a href=\"mailto:support@corvessen.test\">Ask about this history</a>"
              "</p><div id=\"nav-pre-start\"><h2>Pre-starts</h2><p><a class=\"btn\" "
              "href=\"%1?website_user_id=%2&amp;action=download\">Download pre-start history</a>"
              "</p>%3</div><div id=\"nav-driver-id\"><h2>Driver ID use</h2>%4</div>")
              .arg(DemoAccountPages::kHistoryPath, QString::number(subject->websiteUserId),
                   prestartTable(subject->websiteUserId), driverIdTable(user));
    return paddedPage(DemoResponse::html(framedPage(QStringLiteral("History"), content)),
                      state.feature<DemoAccountPages>().pagePadding);
}

// The questions are fixed, and the picture names come from the record id: 10102 points to
// 10102-1.jpg, 10102-2.jpg and 10102.png, which prestartMedia() takes apart again.
DemoResponse answers(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *viewer = state.sessionAccount(request);
    if (!viewer)
        return loginRedirect(request);
    const qint64 id = request.queryValue(QStringLiteral("pre_start_history_id"))
                          .value_or(QString())
                          .toLongLong();
    const std::optional<Prestart> record = prestart(id);
    // Another user's record is answered like one that does not exist.
    if (!record || (id / 100 != viewer->websiteUserId && !viewer->isSuperuser))
        return DemoResponse::error(404, QStringLiteral("No such pre-start."));
    const QString number = QString::number(id);
    const QString content
        = QStringLiteral(
              "<h1>%1</h1><dl><dt>Asset</dt><dd>%2</dd><dt>Completed</dt><dd>%3</dd><dt>Result</dt>"
              "<dd>%4</dd></dl>"
              "<div class=\"question\"><h3>Tyres and wheels</h3><div class=\"question-body\">"
              "<p>No damage, pressures checked.</p><img class=\"answer-photo\" src=\"%5%6-1.jpg\" "
              "alt=\"Front tyre\"></div></div>"
              "<div class=\"question\"><h3>Lights and indicators</h3><div class=\"question-body\">"
              "<p>All working.</p><img class=\"answer-photo\" src=\"%5%6-2.jpg\" alt=\"Rear "
              "lights\"></div></div>"
              "<div class=\"question\"><h3>Fit for work</h3><div class=\"question-body\"><p>Yes"
              "</p></div></div>"
              "<div class=\"signature\"><h3>Operator signature</h3><img alt=\"Signature Image\" "
              "src=\"%7%6.png\"></div>")
              .arg(QString::fromUtf8(record->check), QString::fromUtf8(record->asset),
                   QString::fromUtf8(record->when), QString::fromUtf8(record->result),
                   kAnswerPhotos, number, kSignatures);
    DemoResponse response
        = DemoResponse::html(framedPage(QString::fromUtf8(record->check), content));
    response.setHeader("Content-Disposition",
                       "inline; filename=\"pre-start-" + number.toLatin1() + ".html\"");
    return response;
}

// Signs the media addresses that a redirect sends to another origin.
struct MediaSigningKey
{
    QByteArray key;
};

// Returns an HMAC-SHA-256 as 64 hex digits. The path is signed without its query. Since mayRead()
// computes this again from request.path, the redirect must sign that same text and not its
// percent-encoded form.
QByteArray mediaSignature(DemoState &state, const QString &path)
{
    // A reference, so that the key made on first use stays in the state. With a copy, every call
    // would sign with a new key and no signature would match later.
    QByteArray &key = state.routeState<MediaSigningKey>().key;
    if (key.isEmpty()) {
        key.resize(32);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    }
    return QMessageAuthenticationCode::hash(path.toUtf8(), key, QCryptographicHash::Sha256).toHex();
}

// Whether the request may read a file of `owner`: with the owner's (or a
// superuser's) session, or with the signed address a redirect handed out.
bool mayRead(DemoState &state, const DemoRequest &request, qint64 owner)
{
    // A session decides alone: a user signed in to another account is refused even with a matching
    // signature. The signature counts for requests without a session, as when the cookie is not
    // sent to another host.
    if (const DemoAccount *viewer = state.sessionAccount(request))
        return viewer->websiteUserId == owner || viewer->isSuperuser;
    const QByteArray signature
        = request.queryValue(QStringLiteral("signature")).value_or(QString()).toLatin1();
    return !signature.isEmpty()
        && constantTimeEquals(signature, mediaSignature(state, request.path));
}

// The test's redirects of a document, before it is answered.
std::optional<DemoResponse> documentRedirect(DemoState &state, const DemoRequest &request)
{
    const DemoAccountPages &pages = state.feature<DemoAccountPages>();
    switch (pages.documentRedirect) {
    case DemoDocumentRedirect::none:
        return std::nullopt;
    case DemoDocumentRedirect::toStatic:
        // Cuts off "/media/", so "/media/prestart/signatures/10101.png" becomes
        // "/static/prestart/signatures/10101.png".
        return DemoResponse::redirect(QStringLiteral("/static/") + request.path.mid(7));
    case DemoDocumentRedirect::toLocalhost: {
        // The redirected request carries the signature and falls through to the file here;
        // otherwise it would be redirected without end.
        if (request.queryValue(QStringLiteral("signature")))
            return std::nullopt;
        const QString port = QString::fromLatin1(request.header("host")).section(u':', 1);
        return DemoResponse::redirect(
            QStringLiteral("https://localhost:%1%2?signature=%3")
                .arg(port, QString::fromLatin1(QUrl::toPercentEncoding(request.path, "/")),
                     QString::fromLatin1(mediaSignature(state, request.path))));
    }
    case DemoDocumentRedirect::fourDeep: {
        // The count travels in the address. A request without hop counts as 0 and is sent on to 1,
        // 2, 3 and 4, so the file comes after four redirects. The new query holds nothing but hop,
        // so access rests on the session.
        const int hop = request.queryValue(QStringLiteral("hop")).value_or(QString()).toInt();
        if (hop >= 4)
            return std::nullopt;
        return DemoResponse::redirect(
            QString::fromLatin1(QUrl::toPercentEncoding(request.path, "/"))
            + QStringLiteral("?hop=%1").arg(hop + 1));
    }
    }
    return std::nullopt;
}

// The headers describe the real document in every case. documentOversize then decides whether its
// bytes are the body or a stream of filler takes their place.
DemoResponse fileResponse(DemoState &state, const DemoAccountDocument &document)
{
    DemoResponse response;
    response.setHeader("Content-Type", document.contentType);
    const QByteArray encoded = QUrl::toPercentEncoding(document.fileName);
    QByteArray fallback = document.fileName.toLatin1();
    // A quote would end the quoted name early. The filename* part carries the exact name, so
    // a"b.pdf is sent as a_b.pdf and as a%22b.pdf.
    fallback.replace('"', '_');
    response.setHeader("Content-Disposition",
                       "inline; filename=\"" + fallback + "\"; filename*=UTF-8''" + encoded);
    switch (state.feature<DemoAccountPages>().documentOversize) {
    case DemoDocumentOversize::none:
        response.body = document.bytes;
        break;
    case DemoDocumentOversize::declared:
        // Supplies one chunk of 65,536 bytes beside a size of 52,428,801, which is 50 MiB plus one
        // byte.
        response.stream = DemoBodyStream {
            {QByteArray(64 * 1024, 'x')}, std::chrono::milliseconds(0), qint64(52'428'801)};
        break;
    case DemoDocumentOversize::streamed: {
        const QByteArray mebibyte(1024 * 1024, 'x');
        // Adds up to 51 MiB, with no size given. The list entries share one buffer, as unchanged
        // QByteArray copies do, so memory use stays near 1 MiB.
        response.stream = DemoBodyStream {QList<QByteArray>(51, mebibyte),
                                          std::chrono::milliseconds(0), std::nullopt};
        break;
    }
    }
    return response;
}

// Searches every account, since the address names a document and not its owner. pages.user()
// creates an account's data on first use, so a document is found even before its owner has opened
// a page. Id and file name must both match.
DemoResponse qualificationDocument(DemoState &state, const DemoRequest &request)
{
    const qint64 id = request.pathParameter(QStringLiteral("id")).toLongLong();
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    for (const DemoAccount &account : state.accounts()) {
        for (const DemoAccountQualification &qualification : pages.user(account).qualifications) {
            if (qualification.id != id || !qualification.document
                || qualification.document->fileName
                    != request.pathParameter(QStringLiteral("name")))
                continue;
            if (!mayRead(state, request, account.websiteUserId))
                return DemoResponse::error(403);
            // Redirects wait for the access check because one of them hands out a signed address,
            // which opens the file without a session.
            if (auto moved = documentRedirect(state, request))
                return *moved;
            return fileResponse(state, *qualification.document);
        }
    }
    return DemoResponse::error(404);
}

// The file name is the whole key: 10102-2.jpg is the second photo of record 10102. Leading zeros
// and photo numbers other than 1 and 2 do not match.
DemoResponse prestartMedia(DemoState &state, const DemoRequest &request, bool signature)
{
    static const QRegularExpression photo(QStringLiteral("^([1-9][0-9]*)-([12])\\.jpg$"));
    static const QRegularExpression signed_(QStringLiteral("^([1-9][0-9]*)\\.png$"));
    const QRegularExpressionMatch match
        = (signature ? signed_ : photo).match(request.pathParameter(QStringLiteral("name")));
    // Without a match the captured text is empty and the id 0; a number too large for 64 bits
    // gives 0 as well. No record has that id.
    const qint64 id = match.captured(1).toLongLong();
    if (!match.hasMatch() || !prestart(id))
        return DemoResponse::error(404);
    if (!mayRead(state, request, id / 100))
        return DemoResponse::error(403);
    if (auto moved = documentRedirect(state, request))
        return *moved;
    // The pictures are drawn once, on the first request that gets this far, and shared by all
    // records.
    static const QByteArray signatureBytes = signatureImage();
    static const QByteArray firstPhoto = imageOf(QColor(70, 90, 60), "JPEG", 0);
    static const QByteArray secondPhoto = imageOf(QColor(150, 120, 40), "JPEG", 2);
    if (signature)
        return fileResponse(
            state, {request.pathParameter(QStringLiteral("name")), "image/png", signatureBytes});
    return fileResponse(state,
                        {request.pathParameter(QStringLiteral("name")), "image/jpeg",
                         match.captured(2) == u"1" ? firstPhoto : secondPhoto});
}

} // namespace

// Goes by the ending, ignoring case: "Card.JPG" is image/jpeg. An unknown ending gives an empty
// type.
QByteArray accountDocumentType(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(u".pdf"))
        return "application/pdf";
    if (lower.endsWith(u".jpg") || lower.endsWith(u".jpeg"))
        return "image/jpeg";
    if (lower.endsWith(u".png"))
        return "image/png";
    if (lower.endsWith(u".zip"))
        return "application/zip";
    return {};
}

// The name's ending picks the kind of bytes. The title appears in the PDF and in the text inside
// the zip, not in the pictures. A name with an unknown ending also gets zip bytes, while its type
// stays empty.
DemoAccountDocument accountFixtureDocument(const QString &fileName, const QString &title)
{
    const QByteArray type = accountDocumentType(fileName);
    QByteArray bytes;
    if (type == "application/pdf")
        bytes = pdfOfPages({title, title + QStringLiteral(" - page 2")});
    else if (type == "image/jpeg")
        bytes = imageOf(QColor(190, 60, 50), "JPEG", 0);
    else if (type == "image/png")
        bytes = imageOf(QColor(40, 110, 180), "PNG", 1);
    else
        bytes = zipOf("induction-notes.txt",
                      title.toUtf8()
                          + "\nSign in at the gatehouse and wear high-visibility "
                            "clothing on site.\n");
    return {fileName, type, bytes};
}

// The handlers keep a reference to state, so it must outlive the router. Photos and signatures
// share one handler, and the flag tells it which form of name to expect.
void registerAccountDocumentRoutes(Router &router, DemoState &state)
{
    router.add("GET", DemoAccountPages::kHistoryPath,
               [&state](const DemoRequest &request) { return history(state, request); });
    router.add("GET", DemoAccountPages::kAnswersPath,
               [&state](const DemoRequest &request) { return answers(state, request); });
    router.add(
        "GET", DemoAccountPages::kQualificationMediaPath + QStringLiteral("<id>/<name>"),
        [&state](const DemoRequest &request) { return qualificationDocument(state, request); });
    router.add(
        "GET", kAnswerPhotos + QStringLiteral("<name>"),
        [&state](const DemoRequest &request) { return prestartMedia(state, request, false); });
    router.add("GET", kSignatures + QStringLiteral("<name>"), [&state](const DemoRequest &request) {
        return prestartMedia(state, request, true);
    });
}
