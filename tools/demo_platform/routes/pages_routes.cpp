// Plain platform pages that the web workspace shows around the native
// features.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

namespace {

DemoResponse home(const DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    const QString body
        = QStringLiteral("<h1>Home</h1>\n"
                         "<p>Signed in as <span class=\"account-name\">%1</span>.</p>\n"
                         "<ul class=\"links\">\n"
                         "<li><a href=\"/map/\">Live map</a></li>\n"
                         "<li><a href=\"/map/?asset_id=7\">Asset 7 on the map</a></li>\n"
                         "<li><a href=\"/native-hub/notifications/\">Notifications</a></li>\n"
                         "<li><a href=\"/apps/\">Apps</a></li>\n"
                         "<li><a href=\"/profile/\">Profile</a></li>\n"
                         "</ul>")
              .arg(escapeHtml(account->name));
    return DemoResponse::html(htmlPage(QStringLiteral("Home"), body));
}

DemoResponse login()
{
    const QString body = QStringLiteral("<h1>Sign in</h1>\n"
                                        "<p>Your session has ended. "
                                        "Sign in again from the app.</p>");
    return DemoResponse::html(htmlPage(QStringLiteral("Sign in"), body));
}

} // namespace

void registerPagesRoutes(Router &router, DemoState &state)
{
    router.add("GET", QStringLiteral("/"),
               [&state](const DemoRequest &request) { return home(state, request); });
    router.add("GET", QStringLiteral("/login/"), [](const DemoRequest &) { return login(); });
}
