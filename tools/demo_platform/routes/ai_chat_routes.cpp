// The AI assistant's endpoints: the session list that tells the app whether
// the account may use it, and the embedded chat panel.
#include "tools/demo_platform/routes/ai_chat_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/profile_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// An address the page's links and frame may name, written for a script.
QString jsonText(const QString &text)
{
    // QJsonDocument takes an array or an object but no bare string, so the text goes into an array
    // of one and the brackets are cut off again: /map/ becomes ["/map/"] and then "/map/". The
    // quotes stay, and JSON has escaped quotes and backslashes inside the text.
    return QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

// Counts the request, waits out the stall, then answers by the first rule that applies: no
// session, a redirect status, another status, a custom body, the list with one fixed session. The
// request is held by value because it is read again after the wait.
QCoro::Task<DemoResponse> answerSessions(DemoState *state, DemoRequest request)
{
    DemoAiChatKnobs &knobs = state->feature<DemoAiChatKnobs>();
    ++knobs.sessionsRequests;
    knobs.lastSessionsCookie = request.header("Cookie");
    // The answer follows the switches as they stood on arrival. The count and cookie above go into
    // the shared knobs instead, so they can be read while the request is still waiting.
    const DemoAiChatKnobs settings = knobs;
    const bool waited = co_await state->delays().wait(settings.sessionsStall);
    if (!waited)
        co_return DemoResponse::error(503);
    // The session check comes before the status and body switches, so a request that is not signed
    // in gets the login redirect whatever they are set to.
    if (!state->sessionAccount(request))
        co_return loginRedirect(request);
    // The login redirect keeps its form and just its status is replaced, so a client can be tried
    // with 301 or 307 as well.
    if (settings.sessionsStatus >= 300 && settings.sessionsStatus <= 399) {
        DemoResponse moved = loginRedirect(request);
        moved.status = settings.sessionsStatus;
        co_return moved;
    }
    if (settings.sessionsStatus != 0)
        co_return DemoResponse::error(settings.sessionsStatus);
    // The text is sent without being parsed, so a test can also hand the client malformed JSON
    // under a JSON content type.
    if (settings.sessionsBody) {
        DemoResponse custom;
        custom.body = *settings.sessionsBody;
        custom.setHeader("Content-Type", "application/json");
        co_return custom;
    }
    const QJsonObject session {{QStringLiteral("id"), 1},
                               {QStringLiteral("title"), QStringLiteral("Fleet questions")}};
    co_return DemoResponse::json(QJsonObject {{QStringLiteral("sessions"), QJsonArray {session}}});
}

// The fleet's first asset whose service is due.
QString firstServiceDue()
{
    // Walks the indexes up from 0 and stops at the first overdue one: if 0 and 1 are not due and 2
    // is, the id of asset 2 is returned. The loop ends on a hit, so the fixture fleet must hold at
    // least one overdue asset.
    int index = 0;
    while (!demoFleetServiceOverdue(index))
        ++index;
    return demoFleetAssetId(index);
}

// The chat panel: its header with the dock and close buttons, the page's own
// resize bar, the messages (linking to a platform page, an asset on the map
// and an outside site) and the input. The embedded page marks it as embedded.
QString chatPanel(const QString &agent, const QString &name, bool embedded)
{
    // The element ids are what kPanelStyle and kPanelScript look for, so a renamed id must change
    // there too. The four values go in through one arg() call, which fills the places in a single
    // pass: a name that itself holds "%1" is shown as typed and not filled in again. The agent
    // appears twice, in the attribute and in the greeting, both times escaped.
    return QStringLiteral(
               "<aside id=\"ai-chat-panel\"%3 data-agent=\"%1\">\n"
               "<header><strong>Corvessen AI</strong>"
               "<button id=\"ai-chat-dock\" type=\"button\">Dock</button>"
               "<button id=\"ai-chat-close\" type=\"button\">Close</button></header>\n"
               "<div id=\"ai-chat-resizer\"></div>\n"
               "<div id=\"ai-chat-messages\">\n"
               "<p class=\"bot\">Hello %2. Ask about your %1 data: which assets are due for a "
               "service, where a tool was last seen.</p>\n"
               "<p class=\"bot\">See the <a id=\"ai-link-platform\" href=\"/guides/\">help "
               "centre</a> or <a id=\"ai-link-outside\" "
               "href=\"https://www.example.org/fleet-guide\">this fleet guide</a>.</p>\n"
               "<p class=\"bot\">The asset due first is <a id=\"ai-link-map\" "
               "href=\"/map/?asset_id=%4\">on the map</a>.</p>\n"
               "</div>\n"
               "<form id=\"ai-chat-form\">"
               "<input id=\"ai-chat-input\" type=\"text\" placeholder=\"Ask a question\" "
               "autocomplete=\"off\" aria-label=\"Ask a question\">"
               "<button id=\"ai-chat-send\" type=\"submit\">Send</button></form>\n"
               "</aside>\n")
        .arg(escapeHtml(agent), escapeHtml(name),
             embedded ? QStringLiteral(" data-embed=\"1\"") : QString(), firstServiceDue());
}

// The panel's look in every theme, in the platform's face, and its code:
// the toggle opens it, the close button closes it, the dock button
// remembers the docked state in the page's storage, and a question sent
// (Enter or Send) shows with the assistant's answer under it.
const QString kPanelStyle = QStringLiteral(
    "#ai-chat-panel{display:none;flex-direction:column;background:#fff;color:#1c2430;"
    "border-left:1px solid #ccd;"
    "font:14px/1.45 \"DejaVu Sans\",\"Segoe UI\",Roboto,Arial,sans-serif}\n"
    "#ai-chat-panel.open{display:flex}\n"
    "#ai-chat-panel header{display:flex;gap:8px;align-items:center;padding:10px 12px;"
    "background:#1976d2;color:#fff}\n"
    "#ai-chat-panel header strong{flex:1}\n"
    "#ai-chat-panel button,#ai-chat-panel input{font:inherit}\n"
    "#ai-chat-dock.active{background:#fff;color:#1976d2}\n"
    "#ai-chat-messages{flex:1;padding:12px;overflow:auto}\n"
    ".bot,.you{border-radius:8px;padding:10px;margin:0 0 10px}\n"
    ".bot{background:#eef3fb}\n"
    ".you{background:#1976d2;color:#fff;margin-left:40px}\n"
    "#ai-chat-form{display:flex;gap:8px;margin:12px}\n"
    "#ai-chat-input{flex:1;min-width:0;padding:8px;border:1px solid #ced4da;border-radius:6px;"
    "background:#fff;color:inherit}\n"
    "#ai-chat-send{padding:8px 14px;border:0;border-radius:6px;background:#1976d2;color:#fff;"
    "font-weight:600;cursor:pointer}\n"
    "#ai-chat-send:disabled{opacity:.6;cursor:default}\n"
    "html[data-theme=dark] #ai-chat-panel,html[data-theme=glass] #ai-chat-panel{"
    "background:#16181d;color:#e4e7ee;border-left-color:#2c313b}\n"
    "html[data-theme=dark] .bot,html[data-theme=glass] .bot{background:#23262e}\n"
    "html[data-theme=dark] #ai-chat-input,html[data-theme=glass] #ai-chat-input{"
    "background:#23262e;border-color:#3a404c}\n");

// Runs as soon as the browser reaches it, so the panel and the toggle must stand earlier in the
// page. Without a panel it stops quietly. Opening and closing just switch the "open" class that
// the style sheet turns into display:flex. Lines are added through textContent, so markup in a
// question shows as text. Send stays disabled until the reply or the failure line is shown, which
// holds the user to one question at a time. An HTTP error is thrown so that it ends in the same
// failure line as a lost connection.
const QString kPanelScript = QStringLiteral(
    "<script>\n"
    "(function () {\n"
    "  var panel = document.getElementById('ai-chat-panel');\n"
    "  if (!panel) return;\n"
    "  var dock = document.getElementById('ai-chat-dock');\n"
    "  if (localStorage.getItem('aichat:docked') === '1') dock.classList.add('active');\n"
    "  document.getElementById('ai-chat-toggle').addEventListener('click', function () {\n"
    "    panel.classList.add('open'); });\n"
    "  document.getElementById('ai-chat-close').addEventListener('click', function () {\n"
    "    panel.classList.remove('open'); });\n"
    "  dock.addEventListener('click', function () {\n"
    "    var docked = dock.classList.toggle('active');\n"
    "    localStorage.setItem('aichat:docked', docked ? '1' : ''); });\n"
    "  var messages = document.getElementById('ai-chat-messages');\n"
    "  var input = document.getElementById('ai-chat-input');\n"
    "  var send = document.getElementById('ai-chat-send');\n"
    "  function say(kind, text) {\n"
    "    var line = document.createElement('p');\n"
    "    line.className = kind;\n"
    "    line.textContent = text;\n"
    "    messages.appendChild(line);\n"
    "    messages.scrollTop = messages.scrollHeight; }\n"
    "  function csrfToken() {\n"
    "    var match = /(?:^|;\\s*)csrftoken=([^;]*)/.exec(document.cookie);\n"
    "    return match ? decodeURIComponent(match[1]) : ''; }\n"
    "  document.getElementById('ai-chat-form').addEventListener('submit', function (event) {\n"
    "    event.preventDefault();\n"
    "    var question = input.value.trim();\n"
    "    if (!question || send.disabled) return;\n"
    "    say('you', question);\n"
    "    input.value = '';\n"
    "    send.disabled = true;\n"
    "    fetch('/aichat/messages/', {method: 'POST', credentials: 'same-origin',\n"
    "        headers: {'Content-Type': 'application/json', 'X-CSRFToken': csrfToken()},\n"
    "        body: JSON.stringify({message: question})})\n"
    "      .then(function (response) {\n"
    "        if (!response.ok) throw new Error('HTTP ' + response.status);\n"
    "        return response.json(); })\n"
    "      .then(function (reply) { say('bot', reply.reply); },\n"
    "            function () { say('bot', 'The assistant could not answer. Try again.'); })\n"
    "      .then(function () { send.disabled = false; input.focus(); });\n"
    "  });\n"
    "})();\n"
    "</script>\n");

// The assistant's canned answer: whatever the question, what the fleet
// shows of the services due.
QString cannedReply(DemoState &state, const DemoAccount &account)
{
    // Goes through the assets of the clients this account may see, so two accounts can get
    // different answers.
    const DemoFleet &fleet = state.feature<DemoFleet>();
    QStringList due;
    for (const QString &id : fleet.assetsOf(fleet.visibleClients(account))) {
        if (assetServiceDue(fleet.asset(id)))
            due.append(fleet.asset(id).value("name").toString());
    }
    if (due.isEmpty())
        return QStringLiteral("I can only give canned answers on the demo platform: no asset of "
                              "your fleet is due for a service.");
    // The count is filled in before the names. It is a plain number and brings no placeholder of
    // its own, and a percent sign in an asset's name comes in last and is left alone. Two due
    // assets A and B give "2 of your assets are due for a service: A, B."
    return QStringLiteral("I can only give canned answers on the demo platform. %1 of your "
                          "assets are due for a service: %2.")
        .arg(due.size())
        .arg(due.join(QStringLiteral(", ")));
}

// Answers the panel script's fetch. The checks run from session to token to question, giving 401,
// 403 or 400; the script treats these alike and shows its failure line. The token is the one the
// script copies from the "csrftoken" cookie into the "X-CSRFToken" header.
DemoResponse answerMessage(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return DemoResponse::error(401);
    if (!DemoState::csrfMatches(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    const std::optional<QJsonDocument> body = request.json();
    // A body that is missing, is not JSON or is not an object gives an empty question, and so does
    // a "message" that is not a string, as toString() returns an empty text for it. With blanks
    // trimmed, these cases all end in the 400 below.
    const QString question = body && body->isObject()
        ? body->object().value(QStringLiteral("message")).toString().trimmed()
        : QString();
    if (question.isEmpty())
        return DemoResponse::json(QJsonObject {{QStringLiteral("error"), "Ask a question."}}, 400);
    return DemoResponse::json(
        QJsonObject {{QStringLiteral("reply"), cannedReply(state, *account)}});
}

// The chat panel page as the platform embeds it.
QString panelPage(const DemoAiChatKnobs &knobs, const QString &agent, const QString &name,
                  const QString &theme)
{
    // The embedded page has no navigation bar, so it brings its own toggle, which the script needs
    // to attach its click handler. It is placed ahead of the panel and so ahead of the script.
    const QString panel
        = QStringLiteral(
              "<button id=\"ai-chat-toggle\" type=\"button\">Ask Corvessen AI</button>\n")
        + chatPanel(agent, name, true);
    // Stays empty with the default switches, and the page then has nothing between the panel and
    // its script.
    QString extras;
    if (knobs.subFrame)
        extras += QStringLiteral("<iframe id=\"ai-frame\" src=\"%1\"></iframe>\n")
                      .arg(escapeHtml(*knobs.subFrame));
    // The address is written as a script string, unlike the frame's, which is escaped for an HTML
    // attribute. jsonText() brings the quotes, so the placeholder stands bare: /guides/ gives
    // window.location.href = "/guides/". The move comes 50 ms after the load event, so the page
    // counts as loaded first.
    if (knobs.scriptRedirect)
        extras += QStringLiteral("<script>window.addEventListener('load', function () {"
                                 " setTimeout(function () { window.location.href = %1; }, 50);"
                                 " });</script>\n")
                      .arg(jsonText(*knobs.scriptRedirect));
    // The account's theme until the app's page script sets its own.
    return QStringLiteral("<!DOCTYPE html>\n<html class=\"aichat-embed\" lang=\"en\" "
                          "data-theme=\"%5\"><head>"
                          "<meta charset=\"utf-8\"><title>Corvessen AI</title><style>\n"
                          "body{margin:0;background:#fff}\n"
                          "html[data-theme=dark] body,html[data-theme=glass] body{"
                          "background:#16181d}\n"
                          "#ai-chat-panel{height:100vh}\n%3"
                          "</style></head><body>\n%1%2%4</body></html>\n")
        .arg(panel, extras, kPanelStyle, kPanelScript, escapeHtml(theme));
}

} // namespace

void registerAiChatRoutes(Router &router, DemoState &state)
{
    // The handlers keep this pointer, so the state must live as long as the router can call them.
    DemoState *platform = &state;
    // Registered as asynchronous because this answer can stall; the other two routes are answered
    // at once. The request is moved into the coroutine, which then owns it across the wait.
    router.addAsync("GET", QStringLiteral("/aichat/sessions/"), [platform](DemoRequest request) {
        return answerSessions(platform, std::move(request));
    });
    router.add("POST", QStringLiteral("/aichat/messages/"), [platform](const DemoRequest &request) {
        return answerMessage(*platform, request);
    });
    addSignedInRoute(
        router, state, QStringLiteral("/aichat/panel/"),
        [platform](const DemoAccount &account, const DemoRequest &request) {
            // Read afresh on each request, with no copy, since nothing here waits. The count goes
            // up before the status switch is tested, so refused requests are counted too. A status
            // wins over the page without the assistant, and that page leaves out the script
            // redirect and the frame.
            DemoAiChatKnobs &knobs = platform->feature<DemoAiChatKnobs>();
            ++knobs.panelRequests;
            if (knobs.panelStatus != 0)
                return DemoResponse::error(knobs.panelStatus);
            // Without the assistant the platform shows its usual signed-in
            // page, with no chat panel in it.
            if (knobs.panelWithoutAssistant)
                return DemoResponse::html(platformPage(
                    QStringLiteral("Corvessen AI"), account, request.path,
                    QStringLiteral("<div class=\"page-head\"><h1>Corvessen AI</h1></div>"
                                   "<p>The assistant is not available for this account.</p>")));
            // A request that names no agent gets "fleet", the same one the navigation bar's panel
            // is built with.
            const QString agent
                = request.queryValue(QStringLiteral("agent")).value_or(QStringLiteral("fleet"));
            // The greeting uses the name up to its first space, so "Alex Example" is greeted as
            // Alex and a name of one word is used whole.
            return DemoResponse::html(panelPage(
                knobs, agent, account.name.section(u' ', 0, 0),
                platform->feature<DemoProfilePreferences>().themeOf(account.websiteUserId)));
        });
}

// Finds the platform state through the account, as the caller passes no state, and gives empty
// parts when the account belongs to none. It reads the switches of the two routes, so the bar
// agrees with them: with sessionsStatus at 403 both toggle and panel disappear. The sessionsBody
// switch has no say here.
DemoAiChatNavbarParts aiChatNavbarParts(const DemoAccount &account)
{
    DemoState *state = DemoState::owning(account);
    if (!state)
        return {};
    const DemoAiChatKnobs &knobs = state->feature<DemoAiChatKnobs>();
    // Only an account the assistant serves sees it on the platform's pages.
    if (knobs.sessionsStatus != 0 || knobs.panelWithoutAssistant)
        return {};
    DemoAiChatNavbarParts parts;
    // Carries the same id as the embedded page's toggle, so one script serves both. The caller
    // must place it in the page before the panel part, whose script looks it up at once.
    parts.toggle = QStringLiteral("<button id=\"ai-chat-toggle\" class=\"nav-ai\" type=\"button\" "
                                  "title=\"Corvessen AI\" aria-label=\"Corvessen AI\">AI</button>");
    // The order is style, panel, script, because the script searches for the panel the moment it
    // runs. The arg() call belongs to the style text alone; the panel and the script are joined on
    // afterwards. The fixed position makes a drawer of the panel, which fills the window in the
    // embedded page.
    parts.panel = QStringLiteral("<style>\n#ai-chat-panel{position:fixed;top:56px;right:0;"
                                 "bottom:0;width:380px;z-index:30;"
                                 "box-shadow:-8px 0 28px rgba(0,0,0,.18)}\n"
                                 ".nav-ai{border:0;border-radius:8px;padding:6px 10px;"
                                 "background:#eef3fb;color:#1976d2;font-weight:600;"
                                 "cursor:pointer}\n%1</style>\n")
                      .arg(kPanelStyle)
        + chatPanel(QStringLiteral("fleet"), account.name.section(u' ', 0, 0), false)
        + kPanelScript;
    return parts;
}
