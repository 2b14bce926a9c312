// The account preferences of the platform's pages: the theme selector saved
// through "/ajax/save-theme/" by the page's own code, the client selector
// form, and the feedback dialog of the account menu.
#include "tools/demo_platform/routes/profile_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Both the list of accepted values and the order of the selector's options. A theme added here is
// accepted and offered at once, but needs rules in kStyle to look different from the light one.
const QStringList kThemes {QStringLiteral("light"), QStringLiteral("dark"),
                           QStringLiteral("glass")};

// Django's check: the form's token or the header equals the CSRF cookie.
bool csrfPasses(const DemoRequest &request)
{
    const std::optional<QString> cookie = request.cookie(QStringLiteral("csrftoken"));
    // An empty cookie is refused before any comparison, since an empty form field would otherwise
    // equal it.
    if (!cookie || cookie->isEmpty())
        return false;
    // Plain forms send the token as a field, the script's post() as a header; either one is
    // enough.
    const std::optional<QString> field = request.formValue(QStringLiteral("csrfmiddlewaretoken"));
    return (field && constantTimeEquals(field->toUtf8(), cookie->toUtf8()))
        || DemoState::csrfMatches(request);
}

// Back where the form was sent from: a path of this platform only.
QString nextPath(const DemoRequest &request)
{
    const QString next = request.formValue(QStringLiteral("next")).value_or(QString());
    // Two leading slashes would name another host, and browsers may read a backslash as a slash,
    // so both fall back to "/". "/fleet/?page=2" is kept, "//host/x" becomes "/".
    if (next.startsWith(u'/') && !next.startsWith(QStringLiteral("//")) && !next.contains(u'\\'))
        return next;
    return QStringLiteral("/");
}

// The same list decides what the menu offers and what setClient() accepts. For other users it is
// empty, so they see no selector and a client posted anyway is refused.
QStringList clientsOf(DemoState &state, const DemoAccount &account)
{
    // Only users who work for several clients choose one.
    if (!account.isSuperuser)
        return {};
    return state.feature<DemoFleet>().visibleClients(account);
}

// Answers the page script's background request, so a missing session gives a JSON 401 here and not
// the login redirect that the form handlers send. The script treats any status outside the 2xx
// range as a failure and sets the selector back.
DemoResponse saveTheme(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return DemoResponse::json(QJsonObject {{"error", "Sign in again."}}, 401);
    if (!csrfPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoProfilePreferences &preferences = state.feature<DemoProfilePreferences>();
    // Lets a test make the save fail with a chosen status. It comes after the session and CSRF
    // checks and before anything is stored, so the old theme and the save counter stay as they
    // were.
    if (preferences.themeSaveFailure)
        return DemoResponse::json(QJsonObject {{"error", "The theme could not be saved."}},
                                  *preferences.themeSaveFailure);
    const QString theme = request.formValue(QStringLiteral("theme")).value_or(QString());
    // The comparison is exact: "dark" is accepted, while "Dark" or a missing field gives 400.
    if (!kThemes.contains(theme))
        return DemoResponse::json(QJsonObject {{"error", "Unknown theme."}}, 400);
    // One theme per account, replacing the one before, so it holds for all sessions of that
    // account.
    preferences.themes.insert(account->websiteUserId, theme);
    ++preferences.themeSaves;
    return DemoResponse::json(QJsonObject {{"ok", true}, {"theme", theme}});
}

// The theme's save as a plain form, answered with the page it came from.
DemoResponse setTheme(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!csrfPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    const QString theme = request.formValue(QStringLiteral("theme")).value_or(QString());
    if (!kThemes.contains(theme))
        return DemoResponse::error(400, QStringLiteral("Unknown theme."));
    // Stores and counts like saveTheme(), so a test reads the same fields whichever way the page
    // saves. The failure switch is not looked at here.
    DemoProfilePreferences &preferences = state.feature<DemoProfilePreferences>();
    preferences.themes.insert(account->websiteUserId, theme);
    ++preferences.themeSaves;
    // The redirect makes the browser load the page again, and profilePageParts() then writes the
    // new theme into it.
    return DemoResponse::redirect(nextPath(request));
}

DemoResponse setClient(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!csrfPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    const QString client = request.formValue(QStringLiteral("client")).value_or(QString());
    // Checked against the account's own list, because the posted id may be one the selector did
    // not offer.
    if (!clientsOf(state, *account).contains(client))
        return DemoResponse::error(403, QStringLiteral("This client is not available."));
    // The choice is kept twice: by account for the option marked in the menu, and by session
    // cookie in DemoFleet. Both are written here, so change them together or the menu may show
    // another client than the session has.
    state.feature<DemoProfilePreferences>().clients.insert(account->websiteUserId, client);
    state.feature<DemoFleet>().chosenClients.insert(
        request.cookie(QStringLiteral("sessionid")).value_or(QString()), client);
    return DemoResponse::redirect(nextPath(request));
}

DemoResponse sendFeedback(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!csrfPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    // Keeps the first 2000 UTF-16 units of the message. An empty or missing message is stored as
    // an empty string, so each accepted post adds one entry.
    state.feature<DemoProfilePreferences>().feedback.append(
        request.formValue(QStringLiteral("message")).value_or(QString()).left(2000));
    return DemoResponse::redirect(nextPath(request));
}

// Builds one option for the theme and client selectors. Value and label are both escaped, since
// client names may contain characters that mean something in HTML.
QString optionRow(const QString &value, const QString &label, bool selected)
{
    // One arg() call with all three texts fills the places in a single pass, so a "%1" inside a
    // client's name stays as it is. Chained calls would replace it.
    return QStringLiteral("<option value=\"%1\"%2>%3</option>")
        .arg(escapeHtml(value), selected ? QStringLiteral(" selected") : QString(),
             escapeHtml(label));
}

// The platform's own small jQuery: selection, val(), on(), trigger() and
// post(), whose answer is a promise with done() and fail() as jQuery's is.
const QString kPageScript = QStringLiteral(R"JS(
(function () {
    'use strict';
    function Selection(elements) { this.elements = elements; }
    Selection.prototype.val = function (value) {
        if (value === undefined)
            return this.elements.length ? this.elements[0].value : undefined;
        this.elements.forEach(function (element) { element.value = value; });
        return this;
    };
    Selection.prototype.on = function (type, handler) {
        this.elements.forEach(function (element) { element.addEventListener(type, handler); });
        return this;
    };
    Selection.prototype.trigger = function (type) {
        this.elements.forEach(function (element) {
            element.dispatchEvent(new Event(type, {bubbles: true}));
        });
        return this;
    };
    function csrfToken() {
        var match = /(?:^|;\s*)csrftoken=([^;]*)/.exec(document.cookie);
        return match ? decodeURIComponent(match[1]) : '';
    }
    function jQuery(target) {
        if (typeof target === 'string')
            return new Selection(Array.prototype.slice.call(document.querySelectorAll(target)));
        return new Selection(target ? [target] : []);
    }
    jQuery.post = function (url, data) {
        var request = fetch(url, {
            method: 'POST',
            credentials: 'same-origin',
            headers: {'X-CSRFToken': csrfToken()},
            body: new URLSearchParams(data || {})
        }).then(function (response) {
            if (!response.ok)
                throw new Error('HTTP ' + response.status);
            return response.json();
        });
        request.done = function (handler) { request.then(handler, function () {}); return request; };
        request.fail = function (handler) { request.then(null, handler); return request; };
        return request;
    };
    window.jQuery = window.$ = jQuery;

    document.documentElement.setAttribute('data-theme', THEME);
    var forms = document.querySelectorAll('form[data-csrf-form]');
    for (var i = 0; i < forms.length; i++) {
        forms[i].elements.csrfmiddlewaretoken.value = csrfToken();
        forms[i].elements.next.value = window.location.pathname + window.location.search;
    }
    function saveByForm(chosen) {
        var form = document.createElement('form');
        form.method = 'post';
        form.action = '/profile/set-theme/';
        form.hidden = true;
        [['csrfmiddlewaretoken', csrfToken()], ['theme', chosen],
         ['next', window.location.pathname + window.location.search]].forEach(function (field) {
            var input = document.createElement('input');
            input.type = 'hidden';
            input.name = field[0];
            input.value = field[1];
            form.appendChild(input);
        });
        document.body.appendChild(form);
        form.submit();
    }
    $('select.theme-selector').on('change', function () {
        var select = this;
        var chosen = select.value;
        if (THEME_BY_RELOAD) {
            saveByForm(chosen);
            return;
        }
        $.post('/ajax/save-theme/', {theme: chosen}).done(function () {
            document.documentElement.setAttribute('data-theme', chosen);
        }).fail(function () {
            select.value = document.documentElement.getAttribute('data-theme');
        });
    });
    $('#client-selector-dropdown').on('change', function () {
        this.form.submit();
    });
    var feedback = document.getElementById('feedbackModal');
    $('[data-bs-target="#feedbackModal"]').on('click', function (event) {
        event.preventDefault();
        feedback.hidden = false;
    });
    $('#feedbackModal [data-dismiss]').on('click', function () {
        feedback.hidden = true;
    });
})();
)JS");

// Dark and glass share their colours; light has no rules here and keeps the page's own style. The
// rules follow the "data-theme" attribute that the script sets, so a theme change shows without a
// reload. The rule for "[hidden]" is needed because "display:flex" on the dialog would otherwise
// override the attribute and leave it open.
const QString kStyle = QStringLiteral(R"CSS(
html[data-theme=dark],html[data-theme=glass],
html[data-theme=dark] body,html[data-theme=glass] body{background:#16181d;color:#e4e7ee}
html[data-theme=dark] .card,html[data-theme=dark] .kpi,html[data-theme=dark] .card-link,
html[data-theme=glass] .card,html[data-theme=glass] .kpi,html[data-theme=glass] .card-link,
html[data-theme=dark] .dropdown-menu,html[data-theme=glass] .dropdown-menu{
  background:#23262e;color:#e4e7ee}
html[data-theme=dark] .dropdown-item,html[data-theme=glass] .dropdown-item{color:#e4e7ee}
html[data-theme=dark] .dropdown-item:hover,html[data-theme=glass] .dropdown-item:hover{
  background:#2e323c}
html[data-theme=dark] input,html[data-theme=dark] select,
html[data-theme=glass] input,html[data-theme=glass] select{
  background:#16181d;color:#e4e7ee;border-color:#3a3f4b}
html[data-theme=dark] .data th,html[data-theme=dark] .data td,
html[data-theme=glass] .data th,html[data-theme=glass] .data td{border-bottom-color:#2e323c}
html[data-theme=dark] .data tr:hover td,html[data-theme=glass] .data tr:hover td{
  background:#2a2e37}
.menu-preference{padding:6px 16px}
.menu-preference label{margin:0 0 4px;font-size:11px;text-transform:uppercase;color:#6b7488}
.menu-preference select{min-width:0;width:100%}
#feedbackModal{position:fixed;inset:0;background:rgba(10,12,24,.45);display:flex;
  align-items:center;justify-content:center;z-index:20}
#feedbackModal[hidden]{display:none}
#feedbackModal .card{width:420px;max-width:90vw}
#feedbackModal textarea{width:100%;min-height:120px;font:inherit;padding:8px}
)CSS");

} // namespace

// The handlers keep a reference to the state, so it must outlive the router's use of them. The
// routes answer POST only, as each of them changes stored data.
void registerProfileRoutes(Router &router, DemoState &state)
{
    router.add("POST", DemoProfilePreferences::kSaveThemePath,
               [&state](const DemoRequest &request) { return saveTheme(state, request); });
    router.add("POST", DemoProfilePreferences::kSetThemePath,
               [&state](const DemoRequest &request) { return setTheme(state, request); });
    router.add("POST", DemoProfilePreferences::kSetClientPath,
               [&state](const DemoRequest &request) { return setClient(state, request); });
    router.add("POST", DemoProfilePreferences::kFeedbackPath,
               [&state](const DemoRequest &request) { return sendFeedback(state, request); });
}

// Builds the preference rows of the account menu. They depend on profilePageParts() being in the
// same page: its script handles the selectors, fills in the forms and opens the dialog.
QString profileAccountMenuRows(const DemoAccount &account, const QString &path)
{
    // The state is found through the account, as the caller passes none. Without one the menu
    // simply gets no extra rows.
    DemoState *state = DemoState::owning(account);
    if (!state)
        return {};
    DemoProfilePreferences &preferences = state->feature<DemoProfilePreferences>();
    const QString theme = preferences.themeOf(account.websiteUserId);
    QString themes;
    for (const QString &value : kThemes) {
        // Only the label gets a capital: "glass" is shown as "Glass", while the option's value
        // stays "glass", the spelling the save handlers compare with.
        QString label = value;
        label[0] = label[0].toUpper();
        themes += optionRow(value, label, value == theme);
    }
    QString rows = QStringLiteral("<li class=\"menu-preference\"><label for=\"theme-selector\">"
                                  "Theme</label><select id=\"theme-selector\" "
                                  "class=\"theme-selector\">%1</select></li>")
                       .arg(themes);
    // A single client leaves nothing to choose, so the selector appears from two on.
    const QStringList clients = clientsOf(*state, account);
    // The map page carries the client selector in its own content, under
    // the same id: a page has it once.
    if (clients.size() > 1 && path != u"/map/") {
        // Empty until the account has chosen a client. If no option matches, none is marked as
        // selected and the browser shows the first.
        const QString chosen = preferences.clients.value(account.websiteUserId);
        QString options;
        const DemoFleet &fleet = state->feature<DemoFleet>();
        for (const QString &id : clients) {
            // A client without an entry in the fleet is still offered, with its id as the label.
            const std::optional<DemoFleetClient> client = fleet.client(id);
            options += optionRow(id, client ? client->name : id, id == chosen);
        }
        // The two hidden fields are filled by the script, which finds the form by
        // "data-csrf-form": the token comes from the cookie and "next" from the current address.
        // Without the script the token would stay empty and setClient() would answer 403. The form
        // has no button; a change of the selector submits it.
        rows += QStringLiteral(
                    "<li class=\"menu-preference\"><form method=\"post\" action=\"%1\" "
                    "data-csrf-form><label for=\"client-selector-dropdown\">Client</label>"
                    "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"\">"
                    "<input type=\"hidden\" name=\"next\" value=\"/\">"
                    "<select id=\"client-selector-dropdown\" name=\"client\">%2</select>"
                    "</form></li>")
                    .arg(DemoProfilePreferences::kSetClientPath, options);
    }
    // The script finds this link by its "data-bs-target" and shows the dialog, so that value must
    // match the dialog's id in profilePageParts().
    rows += QStringLiteral("<li><a class=\"dropdown-item\" href=\"#\" data-bs-toggle=\"modal\" "
                           "data-bs-target=\"#feedbackModal\">Send feedback</a></li>");
    return rows;
}

// Returns the style, the feedback dialog and the script as one block. It belongs after the account
// menu in the page, because the script runs at once and attaches its handlers only to selectors,
// links and forms that already exist.
QString profilePageParts(const DemoAccount &account)
{
    DemoState *state = DemoState::owning(account);
    if (!state)
        return {};
    const DemoProfilePreferences &preferences = state->feature<DemoProfilePreferences>();
    const QString theme = preferences.themeOf(account.websiteUserId);
    // The dialog starts hidden, and the script shows and hides it by that attribute. Its empty
    // token and "next" fields are filled in the same way as those of the client form.
    const QString modal
        = QStringLiteral(
              "<div id=\"feedbackModal\" hidden><section class=\"card\"><h2>Send feedback</h2>"
              "<form method=\"post\" action=\"%1\" data-csrf-form>"
              "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"\">"
              "<input type=\"hidden\" name=\"next\" value=\"/\">"
              "<textarea name=\"message\" aria-label=\"Your feedback\"></textarea>"
              "<p><button type=\"submit\">Send</button> "
              "<button type=\"button\" data-dismiss>Cancel</button></p></form></section></div>")
              .arg(DemoProfilePreferences::kFeedbackPath);
    QString script = kPageScript;
    // This longer name has to be replaced first, because it begins with "THEME". In the other
    // order "THEME_BY_RELOAD" would turn into "dark"_BY_RELOAD, with the quotes, and the script
    // would not parse.
    script.replace(QStringLiteral("THEME_BY_RELOAD"),
                   preferences.themeSavedByReload ? QStringLiteral("true")
                                                  : QStringLiteral("false"));
    // JSON supplies the quotes and escapes of a script string. QJsonDocument takes an array or an
    // object but no bare string, so the theme is wrapped and the brackets are cut off again:
    // ["dark"] becomes "dark". The search is case-sensitive and leaves "data-theme" in the script
    // alone.
    script.replace(
        QStringLiteral("THEME"),
        QString::fromUtf8(QJsonDocument(QJsonArray {theme}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1));
    // The dialog must stand before the script, which looks up "feedbackModal" as it runs. All
    // three texts go in with one arg() call, so percent signs in the CSS or the script are not
    // taken for places to fill.
    return QStringLiteral("<style>%1</style>\n%2\n<script>%3</script>\n")
        .arg(kStyle, modal, script);
}
