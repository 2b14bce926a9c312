#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <QString>

#include <optional>

class DemoState;
struct DemoAccount;
struct DemoAccountDocument;
struct DemoAccountUser;

// What the account route files share.

// The token the platform renders into its forms: the request's "csrftoken"
// cookie when it is a well-formed one, else the session's.
QString accountCsrfToken(DemoState &state, const DemoRequest &request);
// Django's checks of a POST: the form's token (`formToken`, else the
// url-encoded field) or "X-CSRFToken" equals the "csrftoken" cookie, and the
// referer is this very server.
bool accountPostPasses(const DemoRequest &request, std::optional<QString> formToken = std::nullopt);
// Ends the request's session and signs the account in again, with the new
// "sessionid" cookie on `response`.
void rotateSession(DemoState &state, const DemoAccount &account, const DemoRequest &request,
                   DemoResponse &response);
// Pads an HTML answer with a comment to at least `bytes`.
DemoResponse paddedPage(DemoResponse response, qint64 bytes);
// The media type of an account document by its file name; empty for a kind
// the platform does not keep.
QByteArray accountDocumentType(const QString &fileName);
// A real file of the kind the name says, titled `title`.
DemoAccountDocument accountFixtureDocument(const QString &fileName, const QString &title);
// The fixture grants, qualifications and driver IDs of a new account user.
void seedAccountSections(DemoAccountUser &user, const DemoAccount &account);
