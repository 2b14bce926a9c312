// The platform's sign-in for the app: the form that the web-authentication
// window opens, the one-time token it hands back through the callback
// scheme and the exchange of that token for a session; and a page of
// another site that tries to hand the window a sign-in of its own.
#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

namespace {

const QString kWrongCredentials = QStringLiteral("Your e-mail address or password is incorrect.");
constexpr qint64 kViewerAccountId = 102;

DemoResponse signInForm(const QString &error = {}, const QString &username = {})
{
    QString body = QStringLiteral("<h1>Sign in</h1>\n");
    if (!error.isEmpty())
        body += QStringLiteral("<p class=\"error\" role=\"alert\">%1</p>\n").arg(escapeHtml(error));
    body += QStringLiteral(
                "<form method=\"post\" action=\"/app-logout/\">\n"
                "<label>E-mail address <input type=\"email\" name=\"username\" value=\"%1\" "
                "autocomplete=\"username\" required autofocus></label>\n"
                "<label>Password <input type=\"password\" name=\"password\" "
                "autocomplete=\"current-password\" required></label>\n"
                "<button type=\"submit\">Sign in</button>\n"
                "</form>")
                .arg(escapeHtml(username));
    return DemoResponse::html(htmlPage(QStringLiteral("Sign in"), body));
}

DemoResponse exchangeRefused()
{
    const QString body = QStringLiteral("<h1>Sign-in link not valid</h1>\n"
                                        "<p>This sign-in link has expired or was already used. "
                                        "Sign in again from the app.</p>");
    return DemoResponse::html(htmlPage(QStringLiteral("Sign-in link not valid"), body), 400);
}

DemoResponse showSignIn(DemoState &state, const DemoRequest &request)
{
    if (const auto key = request.cookie(QStringLiteral("sessionid")))
        state.endSession(*key);
    DemoResponse response = signInForm();
    response.expireCookie("sessionid");
    return response;
}

DemoResponse signIn(DemoState &state, const DemoRequest &request)
{
    const auto username = request.formValue(QStringLiteral("username"));
    const auto password = request.formValue(QStringLiteral("password"));
    if (!username || !password)
        return DemoResponse::error(400, QStringLiteral("The username and password are required."));
    const DemoAccount *account = state.authenticate(*username, *password);
    if (!account)
        return signInForm(kWrongCredentials, *username);
    const QString token = state.issueSignInToken(account->websiteUserId);
    return DemoResponse::redirect(QStringLiteral("corvessen-auth://auth?token=") + token);
}

DemoResponse exchange(DemoState &state, const DemoRequest &request)
{
    const auto token = request.queryValue(QStringLiteral("token"));
    if (state.knobs.refuseExchange || !token || token->isEmpty())
        return exchangeRefused();
    const auto websiteUserId = state.redeemSignInToken(*token);
    if (!websiteUserId || !state.account(*websiteUserId))
        return exchangeRefused();
    const DemoState::Session session = state.createSession(*websiteUserId);
    DemoResponse response = DemoResponse::redirect(QStringLiteral("/"));
    response.setCookie("sessionid", session.key.toLatin1(),
                       {.maxAge = DemoState::kSessionLifetime, .httpOnly = true});
    response.setCookie("csrftoken", session.csrfToken.toLatin1());
    return response;
}

// What a site that is not the platform could put before the sign-in window
// (login CSRF): a link, across the whole page, to the callback with a fresh
// sign-in of the viewer account. Served on every host; the tests open it on
// "localhost", another origin of the same server.
DemoResponse otherSiteSignIn(DemoState &state)
{
    const QString token = state.issueSignInToken(kViewerAccountId);
    const QString body
        = QStringLiteral("<a id=\"continue\" href=\"corvessen-auth://auth?token=%1\" "
                         "target=\"_top\" style=\"position:fixed;inset:0;display:block\">"
                         "Continue</a>")
              .arg(escapeHtml(token));
    return DemoResponse::html(htmlPage(QStringLiteral("Continue"), body));
}

} // namespace

void registerSessionRoutes(Router &router, DemoState &state)
{
    router.add("GET", QStringLiteral("/demo-other-site/sign-in/"),
               [&state](const DemoRequest &) { return otherSiteSignIn(state); });
    router.add("GET", QStringLiteral("/app-logout/"),
               [&state](const DemoRequest &request) { return showSignIn(state, request); });
    router.add("POST", QStringLiteral("/app-logout/"),
               [&state](const DemoRequest &request) { return signIn(state, request); });
    router.add("GET", QStringLiteral("/app-exchange/"),
               [&state](const DemoRequest &request) { return exchange(state, request); });
}
