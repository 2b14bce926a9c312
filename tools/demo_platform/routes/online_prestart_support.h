#pragma once

#include "tools/demo_platform/demo_request.h"
#include "tools/demo_platform/demo_response.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class DemoState;
struct DemoAccount;

// Who calls the online pre-start API: the account of the handset token, the
// request's "Origin" being the platform's own, and, for a call made for the
// signed-in user, "X-Prestart-Web-Session" naming a live session of that
// same account. `refused` holds the answer otherwise.
struct DemoOnlinePrestartCaller
{
    const DemoAccount *account = nullptr;
    // The handset token as sent.
    QString token;
    std::optional<DemoResponse> refused;
};

// The handset token and the origin only (PIN-mode calls, look-ups).
DemoOnlinePrestartCaller admitOnlinePrestartHandset(DemoState &state, const DemoRequest &request);
// Also the web session of the token's account.
DemoOnlinePrestartCaller admitOnlinePrestartUser(DemoState &state, const DemoRequest &request);
// The web session for a user-mode identity, the handset alone for a PIN one.
DemoOnlinePrestartCaller admitOnlinePrestart(DemoState &state, const DemoRequest &request,
                                             const QJsonObject &identity);

// {"detail": detail, "code": code}.
DemoResponse onlinePrestartRefusal(int status, const QString &detail,
                                   const QString &code = QString());
