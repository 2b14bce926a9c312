/*
 * Answers the request for an isolated-session ticket, with which a superuser gets a ticket aimed
 * at another account. The request is counted and its user id kept first, then the test knobs may
 * replace the answer, and only then do the session and account checks run.
 */
#include "tools/demo_platform/routes/compact_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonObject>
#include <QRandomGenerator>

namespace {

// The alphabet has 64 characters, all usable in a URL unescaped.
QString newTicket()
{
    static const QByteArray alphabet
        = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    QString ticket;
    for (int i = 0; i < 48; ++i)
        ticket.append(QChar(alphabet.at(QRandomGenerator::global()->bounded(alphabet.size()))));
    return ticket;
}

DemoResponse answerTicket(DemoState &state, const DemoRequest &request)
{
    DemoIsolatedSessionKnobs &knobs = state.feature<DemoIsolatedSessionKnobs>();
    ++knobs.requests;
    knobs.lastUserId
        = request.formValue(QStringLiteral("website_user_id")).value_or(QString()).toUtf8();
    // A forced status wins over a forced body, and both skip the checks below.
    if (knobs.status != 0)
        return DemoResponse::error(knobs.status);
    if (knobs.body) {
        DemoResponse custom;
        custom.body = *knobs.body;
        custom.setHeader("Content-Type", "application/json");
        return custom;
    }
    const DemoAccount *admin = state.sessionAccount(request);
    // Comes before the account lookup, so a caller without the rights gets 403 whether or not the
    // id exists.
    if (!admin || !DemoState::csrfMatches(request) || !admin->isSuperuser)
        return DemoResponse::error(403);
    bool ok = false;
    const qint64 userId = knobs.lastUserId.toLongLong(&ok);
    // A missing or non-numeric id ends in the same 404 as an unknown one.
    const DemoAccount *target = ok ? state.account(userId) : nullptr;
    if (!target)
        return DemoResponse::error(404);
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("ticket"), newTicket()},
        {QStringLiteral("exchange_path"), QStringLiteral("/app-isolated-session/exchange/")},
        {QStringLiteral("target"),
         QJsonObject {{QStringLiteral("website_user_id"), target->websiteUserId},
                      {QStringLiteral("name"), target->name},
                      {QStringLiteral("email"), target->email}}},
    });
}

} // namespace

void registerCompactRoutes(Router &router, DemoState &state)
{
    // The handler keeps this pointer after the function returns, so the state must outlive the
    // router's use of it.
    DemoState *platform = &state;
    router.add("POST", QStringLiteral("/app-isolated-session/ticket/"),
               [platform](const DemoRequest &request) { return answerTicket(*platform, request); });
}
