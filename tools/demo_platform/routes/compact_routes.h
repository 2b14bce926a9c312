#pragma once

#include <QByteArray>

#include <optional>

class DemoState;
class Router;

// "/app-isolated-session/ticket/": the one-time ticket that opens another
// platform user in a session of their own. Only a superuser of a signed-in
// session with a matching CSRF token gets one, for an account the platform
// knows.
void registerCompactRoutes(Router &router, DemoState &state);

// Tests reach these through DemoState::feature<DemoIsolatedSessionKnobs>().
struct DemoIsolatedSessionKnobs
{
    // Answer with this status (and a short body) instead; 0 answers normally.
    int status = 0;
    // Answer 200 with this body in place of the ticket.
    std::optional<QByteArray> body;
    // Ticket requests seen, and the form's user id of the last.
    int requests = 0;
    QByteArray lastUserId;
};
