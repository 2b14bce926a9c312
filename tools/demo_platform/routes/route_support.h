#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DemoState;
class Router;
struct DemoAccount;

// A whole small page: UTF-8, no scripts or resources from elsewhere.
// `title` is plain text; `bodyHtml` is inserted as it is, so escape what it
// takes from a request or the fixtures with escapeHtml().
QString htmlPage(const QString &title, const QString &bodyHtml);
QString escapeHtml(const QString &text);

// Where the platform sends a request without a session:
// "/login/?next=<path>".
DemoResponse loginRedirect(const DemoRequest &request);

// Answers a request of the signed-in `account`.
using SignedInHandler
    = std::function<DemoResponse(const DemoAccount &account, const DemoRequest &request)>;

// A GET route of the signed-in platform: a request without a session goes
// to the login page instead.
void addSignedInRoute(Router &router, DemoState &state, const QString &path,
                      SignedInHandler handler);

// One part of a "multipart/form-data" body.
struct DemoFormPart
{
    QByteArray name;
    // Empty for a plain field.
    QByteArray fileName;
    QByteArray body;
};

// The parts of a "multipart/form-data" request, in order; none when the
// body is not one.
QList<DemoFormPart> multipartParts(const DemoRequest &request);

// A PDF of `objects` (numbered from 1, the first the catalogue) with its
// cross-reference table, as the demo's documents are written.
QByteArray pdfOfObjects(const QList<QByteArray> &objects);
// An A4 PDF with one page per text, each drawn in 24 pt Helvetica near the
// top (Latin-1); an empty text gives a blank page.
QByteArray pdfOfPages(const QStringList &pages);
