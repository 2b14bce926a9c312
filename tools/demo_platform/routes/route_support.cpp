/*
 * Helpers shared by the route handlers: building pages, guarding routes behind a session,
 * splitting form uploads and writing PDFs. Guarded routes look up the account on each request and
 * either redirect to the login page or run the handler and then top up its cookies. The PDF side
 * has two layers: one lays out page objects under fixed numbers, the other numbers objects by list
 * position and records their byte offsets. The functions keep no state of their own; sessions live
 * in DemoState.
 */
#include "tools/demo_platform/routes/route_support.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"

#include <QRegularExpression>
#include <QUrl>

QString escapeHtml(const QString &text)
{
    return text.toHtmlEscaped();
}

QString htmlPage(const QString &title, const QString &bodyHtml)
{
    // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the title or
    // body stays as text.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width\">\n"
                          "<title>%1</title>\n"
                          "<style>body{background:#f4f6f8;color:#1c2430;font-family:sans-serif;"
                          "margin:2em;max-width:40em}"
                          "label{display:block;margin:.5em 0}"
                          ".error{color:#b00020}</style>\n"
                          "</head>\n<body>\n%2\n</body>\n</html>\n")
        .arg(escapeHtml(title), bodyHtml);
}

DemoResponse loginRedirect(const DemoRequest &request)
{
    // Slashes stay readable while characters such as "?" and "&" are encoded, so the path remains
    // one query value: "/a b/" becomes "/a%20b/".
    const QByteArray next = QUrl::toPercentEncoding(request.path, "/");
    return DemoResponse::redirect(QStringLiteral("/login/?next=") + QString::fromLatin1(next));
}

void addSignedInRoute(Router &router, DemoState &state, const QString &path,
                      SignedInHandler handler)
{
    // The closure owns the handler but only refers to `state`, which must outlive the router.
    router.add("GET", path, [&state, handler = std::move(handler)](const DemoRequest &request) {
        const DemoAccount *account = state.sessionAccount(request);
        if (!account)
            return loginRedirect(request);
        DemoResponse response = handler(*account, request);
        // As Django does for a page with a CSRF form: a browser that lost
        // the CSRF cookie (it keeps none on disk) gets it back with the page.
        const std::optional<QString> key = request.cookie(QStringLiteral("sessionid"));
        const std::optional<DemoState::Session> session = key ? state.session(*key) : std::nullopt;
        // Redirects and errors from the handler pass through without the cookie.
        if (session && !request.cookie(QStringLiteral("csrftoken")) && response.status == 200)
            response.setCookie("csrftoken", session->csrfToken.toLatin1());
        return response;
    });
}

QList<DemoFormPart> multipartParts(const DemoRequest &request)
{
    static const QRegularExpression boundaryPattern(QStringLiteral("boundary=\"?([^\";]+)\"?"));
    const QRegularExpressionMatch match
        = boundaryPattern.match(QString::fromLatin1(request.header("content-type")));
    QList<DemoFormPart> parts;
    if (!match.hasMatch())
        return parts;
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    qsizetype at = request.body.indexOf(delimiter);
    while (at >= 0) {
        const qsizetype start = at + delimiter.size();
        // "--" straight after a delimiter marks the end of the body.
        if (request.body.mid(start, 2) == "--")
            break;
        const qsizetype next = request.body.indexOf(delimiter, start);
        if (next < 0)
            break;
        // Leaves out the line break after this delimiter and the one before the next. With
        // boundary B, "--B\r\nH\r\n\r\nhi\r\n--B--" has start 3 and next 14, so 7 bytes from 5
        // give "H\r\n\r\nhi".
        const QByteArray chunk = request.body.mid(start + 2, next - start - 4);
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        if (split >= 0) {
            DemoFormPart part;
            const QByteArray head = chunk.left(split);
            static const QRegularExpression name(QStringLiteral("name=\"([^\"]*)\""));
            static const QRegularExpression file(QStringLiteral("filename=\"([^\"]*)\""));
            part.name = name.match(QString::fromUtf8(head)).captured(1).toUtf8();
            part.fileName = file.match(QString::fromUtf8(head)).captured(1).toUtf8();
            part.body = chunk.mid(split + 4);
            parts.append(part);
        }
        at = next;
    }
    return parts;
}

QByteArray pdfOfObjects(const QList<QByteArray> &objects)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is written; the first is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the ten-digit padding and the space before the
    // newline.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
        + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray pdfOfPages(const QStringList &pages)
{
    QList<QByteArray> objects;
    QByteArray kids;
    // Objects 1 to 3 are the catalogue, page tree and font. Page i is then 4 + 2i and its content
    // 5 + 2i, so two pages are 4 and 6 with contents 5 and 7. The appends below must keep this
    // order.
    const int first = 4;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(first + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size())
                   + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages.size(); ++i) {
        QByteArray text = pages[i].toLatin1();
        // Backslashes go first, or those added before the parentheses would be doubled.
        text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        const QByteArray stream = "BT /F1 24 Tf 72 760 Td (" + text + ") Tj ET";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents "
                       + QByteArray::number(first + 2 * i + 1)
                       + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        objects.append("<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream
                       + "\nendstream");
    }
    return pdfOfObjects(objects);
}
