// The signed-in user's profile page: its eight tabs with the profile and
// password forms, linked sign-in providers, registered devices, the history
// frame, the sections loaded into their tabs, and the account deletion
// step; the forms it posts, the provider pages and the deletion.
#include "tools/demo_platform/routes/account_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/account_support.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QRegularExpression>
#include <QUrl>

#include <array>

namespace {

// Fills the time zone list of the profile form and is also what profileErrors() accepts, so a zone
// added here can be both chosen and saved. The zone that DemoAccountPages::user() gives a new user
// has to be in it, or that user's form would have no matching option.
const QStringList kTimeZones {
    QStringLiteral("Australia/Brisbane"),
    QStringLiteral("Australia/Sydney"),
    QStringLiteral("Australia/Melbourne"),
    QStringLiteral("Australia/Adelaide"),
    QStringLiteral("Australia/Darwin"),
    QStringLiteral("Australia/Hobart"),
    QStringLiteral("Australia/Perth"),
    QStringLiteral("Pacific/Auckland"),
    QStringLiteral("UTC"),
};

// The key is the provider's identity: it is stored in the user's providers and forms the paths and
// button ids, as in /connect-google/ and connect_google_btn. The label is only for display.
struct Provider
{
    const char *key;
    const char *label;
};

constexpr std::array<Provider, 3> kProviders {{
    {"google", "Google"},
    {"microsoft", "Microsoft"},
    {"apple", "Apple"},
}};

struct Tab
{
    const char *target;
    const char *label;
};

// Each target is used three ways: as the value of ?tab=, as the id of a pane, and after "#" as the
// button's data-bs-target. The page script looks up the pane of every button and would stop with
// an error at one that has none, so a new entry needs a pane in profileContent().
constexpr std::array<Tab, 8> kTabs {{
    {"profile", "Profile"},
    {"permissions", "Permissions"},
    {"qualifications", "Qualifications"},
    {"security", "Security"},
    {"driver-ids", "Driver IDs"},
    {"devices", "Devices"},
    {"history", "History"},
    {"delete-account", "Delete account"},
}};

const QString kDeleteTab = QStringLiteral("/profile/?tab=delete-account");
const QString kSecurityTab = QStringLiteral("/profile/?tab=security");

// Escapes the value but not the name, so names have to be fixed text from the code.
QString hidden(const QString &name, const QString &value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(name, escapeHtml(value));
}

// Uses the id as the field name too, so it must be the name that the post handler reads. The
// values go in with one arg() call, so a "%2" typed by a user stays text and is not replaced.
QString textInput(const QString &id, const QString &label, const QString &value,
                  const QString &type, bool readOnly = false)
{
    return QStringLiteral("<label for=\"%1\">%2</label><input type=\"%3\" id=\"%1\" name=\"%1\" "
                          "value=\"%4\"%5>")
        .arg(id, label, type, escapeHtml(value),
             readOnly ? QStringLiteral(" readonly") : QString());
}

QString alert(const QString &kind, const QString &text)
{
    return QStringLiteral("<div class=\"alert alert-%1 alert-dismissible\" role=\"alert\">%2"
                          "<button type=\"button\" class=\"btn-close\" "
                          "data-bs-dismiss=\"alert\" aria-label=\"Close\"></button></div>")
        .arg(kind, escapeHtml(text));
}

// Shows the messages that earlier requests left for this user, then the errors of the current one.
// Messages are how a handler that answers with a redirect tells the user its outcome on the next
// page.
QString alerts(DemoAccountUser &user, const QStringList &errors)
{
    QString html;
    for (const auto &[kind, text] : std::as_const(user.flashes))
        html += alert(kind, text);
    // Each message is shown once. Building the page therefore changes the user's data, and a
    // reload comes without the messages.
    user.flashes.clear();
    for (const QString &error : errors)
        html += alert(QStringLiteral("error"), error);
    return html;
}

// Marks one button as active on the server, so the page is right before any script runs. The name
// passed here must be the one passed to pane(), or the marked button and the visible pane would
// differ.
QString tabList(const QString &active)
{
    QString items;
    for (const Tab &tab : kTabs) {
        const bool shown = active == QLatin1String(tab.target);
        items
            += QStringLiteral("<li class=\"nav-item\"><button type=\"button\" class=\"nav-link%1\" "
                              "data-bs-toggle=\"tab\" data-bs-target=\"#%2\">%3</button></li>")
                   .arg(shown ? QStringLiteral(" active") : QString(), QLatin1String(tab.target),
                        QLatin1String(tab.label));
    }
    return QStringLiteral("<ul class=\"nav nav-tabs\" id=\"profileTabs\">%1</ul>").arg(items);
}

// Every pane is in the page from the start and all but the active one are hidden. Switching tabs
// then needs no request; the script just changes the hidden attribute.
QString pane(const QString &id, const QString &active, const QString &content)
{
    return QStringLiteral("<div class=\"tab-pane card\" id=\"%1\"%2>%3</div>\n")
        .arg(id, id == active ? QString() : QStringLiteral(" hidden"), content);
}

QString profilePane(const DemoAccountPages &pages, const DemoAccountUser &user,
                    const DemoAccount &account, const QString &token)
{
    QString zones;
    for (const QString &zone : kTimeZones) {
        // With timezoneSetByScript no option is marked, so the browser first shows the top entry,
        // Australia/Brisbane, until the page script sets the stored zone.
        const bool selected = zone == user.timezone && !pages.timezoneSetByScript;
        zones += QStringLiteral("<option value=\"%1\"%2>%1</option>")
                     .arg(zone, selected ? QStringLiteral(" selected") : QString());
    }
    QString fields = textInput(QStringLiteral("first_name"), QStringLiteral("First name"),
                               user.firstName, QStringLiteral("text"))
        + textInput(QStringLiteral("last_name"), QStringLiteral("Last name"), user.lastName,
                    QStringLiteral("text"))
        + textInput(QStringLiteral("email"), QStringLiteral("E-mail address"), user.email,
                    QStringLiteral("email"))
        + textInput(QStringLiteral("phone_number"), QStringLiteral("Phone number"),
                    user.phoneNumber, QStringLiteral("tel"));
    // The username is the account's e-mail address, not the editable one of the profile, so it
    // stays the same when the user saves a new address. It is read-only, and saveProfile() does
    // not read it.
    if (!pages.withoutUsername)
        fields += textInput(QStringLiteral("username"), QStringLiteral("Username"), account.email,
                            QStringLiteral("text"), true);
    // The hidden update_profile field is what postProfile() recognises this form by; the password
    // form posts to the same address and differs in that field.
    return QStringLiteral("<h2>Profile</h2><form method=\"post\" action=\"/profile/\">%1%2%3"
                          "<label for=\"timezone\">Time zone</label>"
                          "<select id=\"timezone\" name=\"timezone\">%4</select>"
                          "<p><button type=\"submit\">Save profile</button></p></form>")
        .arg(hidden(QStringLiteral("csrfmiddlewaretoken"), token),
             hidden(QStringLiteral("update_profile"), QStringLiteral("1")), fields, zones);
}

// A linked provider gets a form that posts, because disconnecting changes data at once. One that
// is not linked gets a plain link to connectPage(), where the change is made by a second form. The
// next field brings the user back to the security tab.
QString providerRows(const DemoAccountUser &user, const QString &token)
{
    QString rows;
    for (const Provider &provider : kProviders) {
        const QString key = QLatin1String(provider.key);
        const QString label = QLatin1String(provider.label);
        if (user.providers.contains(key)) {
            rows += QStringLiteral(
                        "<p>%1: Connected</p><form method=\"post\" action=\"/disconnect-%2/\">%3%4"
                        "<button type=\"submit\" id=\"disconnect_%2_btn\">Disconnect %1</button>"
                        "</form>")
                        .arg(label, key, hidden(QStringLiteral("csrfmiddlewaretoken"), token),
                             hidden(QStringLiteral("next"), kSecurityTab));
        } else {
            rows += QStringLiteral("<p>%1: Not connected</p><a class=\"btn\" id=\"connect_%2_btn\" "
                                   "href=\"/connect-%2/\">Connect %1</a>")
                        .arg(label, key);
        }
    }
    return rows;
}

// Shows the password form to every user, also to those with a linked provider. passwordError()
// refuses them when the form is posted.
QString securityPane(const DemoAccountUser &user, const QString &token)
{
    return QStringLiteral(
               "<h2>Security</h2><h6>Change password</h6>"
               "<form method=\"post\" action=\"/profile/\">%1%2"
               "<label for=\"new_password\">New password</label><input type=\"password\" "
               "id=\"new_password\" name=\"new_password\" autocomplete=\"new-password\">"
               "<label for=\"confirm_password\">Confirm password</label><input type=\"password\" "
               "id=\"confirm_password\" name=\"confirm_password\" autocomplete=\"new-password\">"
               "<p><button type=\"submit\">Change password</button></p></form>"
               "<h6>Connected sign-in</h6>%3")
        .arg(hidden(QStringLiteral("csrfmiddlewaretoken"), token),
             hidden(QStringLiteral("change_password"), QStringLiteral("1")),
             providerRows(user, token));
}

// Shows one device with its alert status. The device id appears in the heading's id and as a
// visible fact, and it goes back in a hidden field so that deviceAction() can find the device.
QString deviceCard(const DemoAccountDevice &device, const QString &token)
{
    const QString status
        = device.alertsOn ? QStringLiteral("Alerts on") : QStringLiteral("Alerts off");
    QString actions;
    // A managed device gets a note and no buttons. deviceAction() skips managed devices too, so a
    // form posted by hand changes nothing either.
    if (!device.managed) {
        // Both buttons share one name, and the browser sends the value of the one pressed. The
        // first offers the opposite of the present state: "disable" while alerts are on, "enable"
        // while they are off.
        actions = QStringLiteral(
                      "<form method=\"post\" action=\"/profile/\" class=\"native-device-actions\">"
                      "%1%2<button type=\"submit\" name=\"device_alert_action\" value=\"%3\">%4"
                      "</button> <button type=\"submit\" name=\"device_alert_action\" "
                      "value=\"remove\">Remove</button></form>")
                      .arg(hidden(QStringLiteral("csrfmiddlewaretoken"), token),
                           hidden(QStringLiteral("device_id"), QString::number(device.id)),
                           device.alertsOn ? QStringLiteral("disable") : QStringLiteral("enable"),
                           device.alertsOn ? QStringLiteral("Disable alerts")
                                           : QStringLiteral("Enable alerts"));
    }
    const QString note = device.managed
        ? QStringLiteral("<p>Your organisation manages this device, so its alerts cannot be "
                         "changed here.</p>")
        : QStringLiteral("<p>Alerts for pre-starts and service reminders reach this device.</p>");
    return QStringLiteral(
               "<div class=\"native-device-card\"><div class=\"native-device-heading\">"
               "<h6 id=\"native-device-%1\">%2</h6>"
               "<span class=\"native-device-status\">%3</span></div>"
               "<p>%4</p>%5<dl class=\"native-device-facts\"><dt>Device ID</dt><dd>%1</dd>"
               "<dt>Alerts</dt><dd>%3</dd></dl>%6</div>")
        .arg(QString::number(device.id), escapeHtml(device.name), status,
             escapeHtml(device.platform), note, actions);
}

QString devicesPane(const DemoAccountUser &user, const QString &token)
{
    QString cards;
    for (const DemoAccountDevice &device : user.devices)
        cards += deviceCard(device, token);
    // Empty when the user has no devices left, for example after the last one was removed.
    if (cards.isEmpty())
        cards = QStringLiteral("<p class=\"subtitle\">No devices are registered for alerts.</p>");
    return QStringLiteral("<h2>Devices</h2>") + cards;
}

// Names the account to be deleted from its own data, not from the edited profile, so a changed
// first name or e-mail address does not show here. The typed word and the checkbox are checked
// again in deleteAccount().
QString deletePane(const DemoAccountUser &user, const DemoAccount &account, const QString &token)
{
    // The checkbox is present only when work is pending. deleteAccount() uses the same flag and
    // then insists on the value "1", so the two conditions must stay alike.
    const QString pending = user.pendingWork
        ? QStringLiteral("<p><input type=\"checkbox\" id=\"acct_del_ack_pending\" "
                         "name=\"acknowledge_pending\" value=\"1\"> <label "
                         "for=\"acct_del_ack_pending\">I understand that 2 pre-start checks "
                         "waiting to sync from my devices will be lost.</label></p>")
        : QString();
    return QStringLiteral(
               "<h2>Delete account</h2>"
               "<p class=\"acct-del-warning\">Deleting your account cannot be undone.</p>"
               "<div id=\"acct_del_step_confirm\">"
               "<p class=\"acct-del-strong\">Your account, your sign-in and your personal "
               "settings are deleted permanently.</p>"
               "<dl class=\"acct-del-identity\"><dt>Name</dt><dd>%1</dd><dt>E-mail</dt><dd>%2</dd>"
               "<dt>User ID</dt><dd>%3</dd></dl>"
               "<h6 class=\"acct-del-subhead\">What is deleted</h6>"
               "<ul><li>Your profile and sign-in</li><li>Your permissions and driver IDs</li>"
               "<li>Alerts to your devices</li></ul>"
               "<p>Linked sign-in providers are disconnected.</p>"
               "<h6 class=\"acct-del-subhead\">What your organisation keeps</h6>"
               "<p>Pre-start checks and trips you recorded stay with your organisation's "
               "records.</p>"
               "<div class=\"alert alert-danger\">You are signed out on every device.</div>"
               "<form id=\"acct_delete_form\" method=\"post\" action=\"/account/delete/\">%4%5"
               "<label for=\"acct_del_confirm\">Type DELETE to confirm</label>"
               "<input type=\"text\" id=\"acct_del_confirm\" name=\"confirm\" "
               "autocomplete=\"off\"><p><button type=\"submit\">Delete my account</button></p>"
               "</form></div>")
        .arg(escapeHtml(account.name), escapeHtml(account.email),
             QString::number(account.websiteUserId),
             hidden(QStringLiteral("csrfmiddlewaretoken"), token), pending);
}

// Writes a placeholder that the page script fills: it fetches the hx-get address and puts the
// answer into the div. The class u2-slot also matters, since the script sends forms inside such a
// slot itself and replaces the slot's content. The extra text is added as it is and has to start
// with "&".
QString sectionPane(const QString &path, qint64 userId, const QString &extra)
{
    return QStringLiteral("<div class=\"u2-slot\" hx-get=\"%1?user_id=%2%3\" hx-trigger=\"load\">"
                          "<p class=\"subtitle\">Loading…</p></div>")
        .arg(path, QString::number(userId), extra);
}

// Tabs, the sections' loading into their tabs, and the row buttons of the
// sections, which fill the section's form.
const QString kProfileScript = QStringLiteral(R"JS(
(function () {
    'use strict';
    function show(target) {
        document.querySelectorAll('#profileTabs [data-bs-target]').forEach(function (tab) {
            var on = tab.getAttribute('data-bs-target') === target;
            tab.classList.toggle('active', on);
            document.querySelector(tab.getAttribute('data-bs-target')).hidden = !on;
        });
    }
    document.querySelectorAll('#profileTabs [data-bs-target]').forEach(function (tab) {
        tab.addEventListener('click', function () { show(tab.getAttribute('data-bs-target')); });
    });
    function load(slot) {
        fetch(slot.getAttribute('hx-get'), {credentials: 'same-origin'})
            .then(function (response) { return response.text(); })
            .then(function (html) { slot.innerHTML = html; });
    }
    document.querySelectorAll('[hx-get]').forEach(load);
    // The sections' forms change the section in place, as the platform's
    // own page does; a refusal shows its code under the form.
    document.addEventListener('submit', function (event) {
        var form = event.target;
        var slot = form.closest('.u2-slot');
        if (!slot)
            return;
        event.preventDefault();
        fetch(form.action, {method: 'POST', credentials: 'same-origin', body: new FormData(form)})
            .then(function (response) {
                var json = (response.headers.get('content-type') || '').indexOf('json') >= 0;
                return (json ? response.json() : response.text()).then(function (body) {
                    if (!json && response.ok) {
                        slot.innerHTML = body;
                        return;
                    }
                    var error = document.createElement('p');
                    error.className = 'u2-error';
                    error.textContent = 'Not saved: ' + ((body && body.error) || response.status);
                    form.appendChild(error);
                });
            });
    });
    function fill(formId, values) {
        var form = document.getElementById(formId);
        if (!form)
            return;
        Object.keys(values).forEach(function (name) {
            if (form.elements[name])
                form.elements[name].value = values[name];
        });
        form.scrollIntoView();
    }
    window.u2EditGrant = function (id, level, object, label, detail, role, until) {
        fill('u2-grant-form', {grant_id: id, level: level, object_id: object, scope_label: label,
                               role: role, until: until, lasts: until ? 'until' : ''});
    };
    window.u2QualEdit = function (id, qualification, expiry, notes) {
        fill('u2-qual-form', {qual_id: id, qualification_id: qualification,
                              expiry_date: expiry, notes: notes});
    };
    window.u2DidEdit = function (id, type, code) {
        fill('u2-did-form', {driverid_id: id, data_type: type, stored_code: code});
    };
    document.addEventListener('DOMContentLoaded', function () {
        if (TIMEZONE_BY_SCRIPT)
            $('#timezone').val(TIMEZONE).trigger('change');
    });
})();
)JS");

// The first rule is needed because a display value set for the card class would override the
// browser's own handling of the hidden attribute and show several panes at once.
const QString kProfileStyle = QStringLiteral(
    ".tab-pane[hidden]{display:none}"
    ".u2-ge__grant{border-bottom:1px solid #e3e7ee;padding:8px 0}"
    ".u2-ge__grant button{margin-left:8px}.is-expired,.u2-error{color:#c0392b}"
    ".u2-chip__role,.u2-chip__lvl,.u2-when,.u2-qual__meta{color:#5b6577}"
    "#delete-account input[type=checkbox]{width:auto;display:inline;margin-right:6px}"
    "#delete-account label[for=acct_del_ack_pending]{display:inline}"
    "#profileTabs{display:flex;flex-wrap:wrap;gap:4px;list-style:none;padding:0}"
    "#profileTabs .nav-link{border:0;background:none;padding:8px 12px;cursor:pointer;color:inherit}"
    "#profileTabs .nav-link.active{border-bottom:2px solid #2a6fdb;font-weight:600}"
    ".alert{padding:10px 14px;border-radius:6px;margin:8px 0}"
    ".alert-success{background:#e3f4e8}.alert-error,.alert-danger{background:#fbe4e1}"
    ".native-device-card{border:1px solid #d5dae3;border-radius:8px;padding:12px;margin:8px 0}"
    ".tab-pane iframe{width:100%;height:420px;border:0}");

// Turns text into a single-quoted JavaScript string: it's becomes 'it\'s'. Backslashes and quotes
// are the only characters changed. The one caller passes the user's time zone, which a profile
// save limits to the entries of kTimeZones.
QString scriptLiteral(const QString &text)
{
    QString escaped = text;
    // Backslashes go first. In the other order, the backslash just added before a quote would be
    // doubled, and the quote would end the string.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

// Puts the whole page body together: style, heading, messages, tab buttons, the panes and the
// script. The user's data is created here if this is the first visit. alerts() empties the stored
// messages, so this must run once for each page sent.
QString profileContent(DemoState &state, const DemoAccount &account, const QString &token,
                       const QString &tab, const QStringList &errors)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    DemoAccountUser &user = pages.user(account);
    // Tests can make the frame or the loaded sections point to another user than the one signed
    // in. Without these settings both use the account's own id.
    const qint64 frameUser = pages.frameUserId.value_or(account.websiteUserId);
    const qint64 fragmentUser = pages.fragmentAddressUserId.value_or(account.websiteUserId);
    bool known = false;
    for (const Tab &each : kTabs)
        known = known || tab == QLatin1String(each.target);
    // The tab comes from the address, so any text can arrive. An unknown or empty one shows the
    // profile tab; otherwise every pane would be hidden.
    const QString active = known ? tab : QStringLiteral("profile");

    QString script = kProfileScript;
    // The longer marker has to be replaced first, because it starts with the shorter one. The
    // other way round, TIMEZONE_BY_SCRIPT would become 'Australia/Brisbane'_BY_SCRIPT and break
    // the script. The match is case-sensitive, so "#timezone" in the script is left alone.
    script.replace(QStringLiteral("TIMEZONE_BY_SCRIPT"),
                   pages.timezoneSetByScript ? QStringLiteral("true") : QStringLiteral("false"));
    script.replace(QStringLiteral("TIMEZONE"), scriptLiteral(user.timezone));
    const QString name = user.firstName + u' ' + user.lastName;
    return QStringLiteral("<style>%1</style><div class=\"page-head\"><div><h1>%2</h1>"
                          "<p class=\"subtitle\">%3</p></div></div>\n")
               .arg(kProfileStyle, escapeHtml(name.trimmed()), escapeHtml(user.email))
        + alerts(user, errors) + tabList(active)
        + pane(QStringLiteral("profile"), active, profilePane(pages, user, account, token))
        + pane(QStringLiteral("permissions"), active,
               QStringLiteral("<h2>Permissions</h2>")
                   + sectionPane(QStringLiteral("/users-2/grants/"), fragmentUser,
                                 QStringLiteral("&hide_account=1")))
        + pane(QStringLiteral("qualifications"), active,
               QStringLiteral("<h2>Qualifications</h2>")
                   + sectionPane(QStringLiteral("/users-2/qualifications/"), fragmentUser, {}))
        + pane(QStringLiteral("security"), active, securityPane(user, token))
        + pane(QStringLiteral("driver-ids"), active,
               QStringLiteral("<h2>Driver IDs</h2>")
                   + sectionPane(QStringLiteral("/users-2/driver-ids/"), fragmentUser, {}))
        + pane(QStringLiteral("devices"), active, devicesPane(user, token))
        + pane(QStringLiteral("history"), active,
               QStringLiteral("<h2>History</h2><iframe title=\"History\" "
                              "src=\"/website-user-history/?website_user_id=%1\"></iframe>")
                   .arg(frameUser))
        + pane(QStringLiteral("delete-account"), active, deletePane(user, account, token))
        + QStringLiteral("<script>%1</script>").arg(script);
}

// Sends the page both for a plain visit and for a refused form. Refused forms pass their errors in
// directly, since no redirect follows that would need them stored. The fields then show the saved
// values again, not what was typed.
DemoResponse profileResponse(DemoState &state, const DemoAccount &account,
                             const DemoRequest &request, const QString &tab,
                             const QStringList &errors = {})
{
    // The panes get the token as they are built. The replacement further down is for forms with an
    // empty token field, and it works on the exact text that hidden() writes, so a change to that
    // format must be made in both places.
    const QString token = accountCsrfToken(state, request);
    QString page = platformPage(QStringLiteral("Profile"), account, DemoAccountPages::kProfilePath,
                                profileContent(state, account, token, tab, errors));
    // The platform renders its token into every form of the page.
    page.replace(QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"\""),
                 QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"%1\"").arg(token));
    return paddedPage(DemoResponse::html(page), state.feature<DemoAccountPages>().pagePadding);
}

// Checks the whole form and returns every problem found, so the user can mend them together. A
// missing field is read as empty text. An empty list means that the names, the e-mail address and
// the time zone are present, which saveProfile() relies on.
QStringList profileErrors(const DemoState &state, const DemoAccount &account,
                          const DemoRequest &request)
{
    const QString first = request.formValue(QStringLiteral("first_name")).value_or(QString());
    const QString last = request.formValue(QStringLiteral("last_name")).value_or(QString());
    const QString email = request.formValue(QStringLiteral("email")).value_or(QString()).trimmed();
    const QString phone = request.formValue(QStringLiteral("phone_number")).value_or(QString());
    const QString zone = request.formValue(QStringLiteral("timezone")).value_or(QString());
    static const QRegularExpression address(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    QStringList errors;
    // Emptiness is judged after trimming, so a name of blanks fails. The length is counted with
    // the blanks, although the trimmed text is what gets saved.
    if (first.trimmed().isEmpty() || last.trimmed().isEmpty() || first.size() > 150
        || last.size() > 150)
        errors.append(QStringLiteral("First and last name are required (150 characters at most)."));
    if (email.size() > 254 || !address.match(email).hasMatch())
        errors.append(QStringLiteral("Enter a valid email address."));
    else if (const DemoAccount *other = state.accountByEmail(email);
             other && other->websiteUserId != account.websiteUserId)
        errors.append(QStringLiteral("This email address is already in use by another user."));
    if (phone.size() > 100)
        errors.append(QStringLiteral("Phone number is too long (100 characters at most)."));
    // Must equal a list entry exactly, so a missing field or a different case is refused.
    if (!kTimeZones.contains(zone))
        errors.append(QStringLiteral("Select a valid time zone."));
    return errors;
}

// Changes nothing until the whole form has passed. Success ends in a redirect, so that reloading
// the page does not post the form again, and the message waits in the user's data for the page
// that follows.
DemoResponse saveProfile(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    if (const QStringList errors = profileErrors(state, account, request); !errors.isEmpty())
        return profileResponse(state, account, request, QStringLiteral("profile"), errors);
    DemoAccountUser &user = pages.user(account);
    // These optionals are read without a check because profileErrors() has refused a form that
    // lacks them. The phone number is optional there, so it alone needs a default. The values go
    // into the page's user data; the account itself keeps its name and e-mail address.
    user.firstName = request.formValue(QStringLiteral("first_name"))->trimmed();
    user.lastName = request.formValue(QStringLiteral("last_name"))->trimmed();
    user.email = request.formValue(QStringLiteral("email"))->trimmed();
    user.phoneNumber
        = request.formValue(QStringLiteral("phone_number")).value_or(QString()).trimmed();
    user.timezone = *request.formValue(QStringLiteral("timezone"));
    user.flashes.append({QStringLiteral("success"), QStringLiteral("Your profile was updated.")});
    ++pages.profileSaves;
    QString location = pages.profileSaveLocation.value_or(DemoAccountPages::kProfilePath);
    // A location set by the test wins. Otherwise more than one redirect starts the chain that
    // accountProfilePage() continues: with profileRedirects at 3 this redirect leads to hop1, then
    // hop2, then hop3, which shows the page.
    if (pages.profileRedirects > 1 && !pages.profileSaveLocation)
        location = QStringLiteral("/profile/?tab=hop1");
    DemoResponse response = DemoResponse::redirect(location);
    // The session changes after the redirect is built, because rotateSession() works on the
    // response that is sent.
    if (pages.rotateOnProfileSave)
        rotateSession(state, account, request, response);
    return response;
}

// Returns the first rule that the password breaks, or an empty text if it passes, so the order
// decides which message is seen. "12345678" is reported as too common and "87654321" as numeric.
// Two empty fields match each other and fail on length.
QString passwordError(const DemoAccountUser &user, const DemoAccount &account,
                      const QString &password, const QString &confirmation)
{
    static const QStringList common {QStringLiteral("password"), QStringLiteral("password1"),
                                     QStringLiteral("12345678"), QStringLiteral("qwertyui")};
    // Comes before any check of the password, so a user with a linked provider is told to
    // disconnect it whatever was typed. A newly connected provider has the same effect from then
    // on.
    if (!user.providers.isEmpty())
        return QStringLiteral("Disconnect your linked sign-in before you set a password.");
    if (password != confirmation)
        return QStringLiteral("The two password fields didn't match.");
    if (password.size() < 8)
        return QStringLiteral("This password is too short. It must contain at least 8 characters.");
    if (common.contains(password.toLower())
        || password.compare(account.email, Qt::CaseInsensitive) == 0)
        return QStringLiteral("This password is too common.");
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (digits.match(password).hasMatch())
        return QStringLiteral("This password is entirely numeric.");
    return {};
}

// The platform signs the user in again after a new password: a new session
// in place of the old one, so other devices have to sign in again.
DemoResponse changePassword(DemoState &state, const DemoAccount &account,
                            const DemoRequest &request)
{
    DemoAccountPages &pages = state.feature<DemoAccountPages>();
    DemoAccountUser &user = pages.user(account);
    const QString password = request.formValue(QStringLiteral("new_password")).value_or(QString());
    const QString error
        = passwordError(user, account, password,
                        request.formValue(QStringLiteral("confirm_password")).value_or(QString()));
    // A refused password shows the security tab again in the same response and leaves the
    // password, the counter and the session as they were.
    if (!error.isEmpty())
        return profileResponse(state, account, request, QStringLiteral("security"), {error});
    state.setPassword(account.websiteUserId, password);
    ++pages.passwordChanges;
    user.flashes.append({QStringLiteral("success"), QStringLiteral("Your password was changed.")});
    DemoResponse response = DemoResponse::redirect(kSecurityTab);
    // Unlike saveProfile(), this does so on every success and not by a setting. The password is
    // stored first, so the new session starts with it in force.
    rotateSession(state, account, request, response);
    return response;
}

// Finds the device by its id in the signed-in user's own list, so the id of another user's device
// matches nothing. A missing or non-numeric id is read as 0. Success redirects to the devices tab
// with a message; every other outcome ends in the error page at the bottom.
DemoResponse deviceAction(DemoState &state, const DemoAccount &account, const DemoRequest &request)
{
    DemoAccountUser &user = state.feature<DemoAccountPages>().user(account);
    const QString action
        = request.formValue(QStringLiteral("device_alert_action")).value_or(QString());
    const qint64 id
        = request.formValue(QStringLiteral("device_id")).value_or(QString()).toLongLong();
    for (qsizetype i = 0; i < user.devices.size(); ++i) {
        DemoAccountDevice &device = user.devices[i];
        if (device.id != id || device.managed)
            continue;
        if (action == u"remove") {
            // The message is written before the removal because device refers into the list, and
            // its name could not be read afterwards. Returning straight away also keeps the loop
            // from going on with a shifted index.
            user.flashes.append(
                {QStringLiteral("success"), QStringLiteral("%1 was removed.").arg(device.name)});
            user.devices.removeAt(i);
            return DemoResponse::redirect(QStringLiteral("/profile/?tab=devices"));
        }
        // Accepts only the action that changes the present state. If a page opened earlier sends
        // "disable" for a device whose alerts are already off, nothing is changed and the error
        // page follows. This way a repeated post cannot switch the alerts back on.
        if (action == (device.alertsOn ? u"disable" : u"enable")) {
            // Switched before the message is built, so that the message names the new state.
            device.alertsOn = !device.alertsOn;
            user.flashes.append({QStringLiteral("success"),
                                 device.alertsOn
                                     ? QStringLiteral("Alerts are on for %1.").arg(device.name)
                                     : QStringLiteral("Alerts are off for %1.").arg(device.name)});
            return DemoResponse::redirect(QStringLiteral("/profile/?tab=devices"));
        }
        // The device was found but the action did not fit it, so searching on is of no use.
        break;
    }
    return profileResponse(state, account, request, QStringLiteral("devices"),
                           {QStringLiteral("That device is no longer registered for alerts.")});
}

// Three kinds of form post to this address. The session comes first, so that a signed-out user is
// sent to sign in and does not get a 403, then the CSRF check, and last the marker field that
// tells the forms apart. Handlers called from here rely on both checks.
DemoResponse postProfile(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!accountPostPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    // The presence of the field counts, not its value. If a request carries several markers, the
    // first one tested wins.
    if (request.formValue(QStringLiteral("update_profile")))
        return saveProfile(state, *account, request);
    if (request.formValue(QStringLiteral("change_password")))
        return changePassword(state, *account, request);
    if (request.formValue(QStringLiteral("device_alert_action")))
        return deviceAction(state, *account, request);
    return DemoResponse::error(400, QStringLiteral("Unknown profile form."));
}

// The page the provider's consent screen would lead to: here one button
// links the provider.
DemoResponse connectPage(DemoState &state, const DemoRequest &request, const Provider &provider)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    const QString label = QLatin1String(provider.label);
    const QString content
        = QStringLiteral(
              "<div class=\"page-head\"><h1>Connect %1</h1></div><section class=\"card\">"
              "<p>Sign in with %1 from now on, in place of your password.</p>"
              "<form method=\"post\" action=\"/connect-%2/\">%3"
              "<button type=\"submit\">Connect %1</button></form>"
              "<p><a href=\"/profile/?tab=security\">Back to your profile</a></p></section>")
              .arg(label, QLatin1String(provider.key),
                   hidden(QStringLiteral("csrfmiddlewaretoken"), accountCsrfToken(state, request)));
    // Opening this page links nothing. The change waits for the post, which connectProvider()
    // answers at the same path.
    return DemoResponse::html(
        platformPage(QStringLiteral("Connect ") + label, *account, request.path, content));
}

// Adds the provider to the user's set. Connecting twice leaves one entry and still reports
// success. No provider is contacted; the post is enough.
DemoResponse connectProvider(DemoState &state, const DemoRequest &request, const Provider &provider)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!accountPostPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoAccountUser &user = state.feature<DemoAccountPages>().user(*account);
    user.providers.insert(QLatin1String(provider.key));
    user.flashes.append({QStringLiteral("success"),
                         QStringLiteral("%1 is connected.").arg(QLatin1String(provider.label))});
    return DemoResponse::redirect(kSecurityTab);
}

// Back to the profile page the form names; anything else goes to the
// security tab.
QString profileNext(const DemoRequest &request)
{
    const QUrl next(request.formValue(QStringLiteral("next")).value_or(QString()));
    // All three tests are needed. An address such as //other.example/profile/ has no scheme and so
    // counts as relative, although it names a host. /profile/?tab=devices passes with its query
    // kept, while an empty or missing value has no path and falls back.
    if (next.isRelative() && next.host().isEmpty() && next.path() == DemoAccountPages::kProfilePath)
        return next.toString();
    return kSecurityTab;
}

// Redirects to the page the form names, while connecting always returns to the security tab.
DemoResponse disconnectProvider(DemoState &state, const DemoRequest &request,
                                const Provider &provider)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!accountPostPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoAccountUser &user = state.feature<DemoAccountPages>().user(*account);
    const QString label = QLatin1String(provider.label);
    // The result of remove() tells whether the provider was linked, so a second post from an old
    // page gets the error message and changes nothing.
    if (user.providers.remove(QLatin1String(provider.key)))
        user.flashes.append(
            {QStringLiteral("success"), label + QStringLiteral(" is disconnected.")});
    else
        user.flashes.append(
            {QStringLiteral("error"), label + QStringLiteral(" is not connected.")});
    return DemoResponse::redirect(profileNext(request));
}

// Asks for the typed word and, with work pending, for the ticked checkbox as well. The browser
// does not enforce either, so this is where both are decided.
DemoResponse deleteAccount(DemoState &state, const DemoRequest &request)
{
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (!accountPostPasses(request))
        return DemoResponse::error(403, QStringLiteral("CSRF verification failed."));
    DemoAccountUser &user = state.feature<DemoAccountPages>().user(*account);
    // Blanks around the word and its case do not matter: " delete " is accepted.
    const QString confirmation
        = request.formValue(QStringLiteral("confirm")).value_or(QString()).trimmed().toUpper();
    QString error;
    if (confirmation != u"DELETE")
        error = QStringLiteral("Type DELETE to confirm the deletion.");
    else if (user.pendingWork && request.formValue(QStringLiteral("acknowledge_pending")) != u"1")
        error = QStringLiteral("Confirm that the pre-start checks waiting to sync will be lost.");
    if (!error.isEmpty()) {
        // The error is stored as a message because the answer is a redirect; deletePane() takes no
        // errors, and alerts() shows it above the tabs on the next page.
        user.flashes.append({QStringLiteral("danger"), error});
        return DemoResponse::redirect(kDeleteTab);
    }
    // Nothing below this line uses account or user, which belong to the account just deleted. Code
    // that needs the name or id afterwards has to copy it before this call.
    state.deleteAccount(account->websiteUserId);
    DemoResponse response = DemoResponse::redirect(QStringLiteral("/account-deleted/"));
    // The browser is told to drop its session cookie too, so it does not go on sending one that
    // belonged to the deleted account.
    response.expireCookie("sessionid");
    return response;
}

// Adds three routes for each provider: the page to connect, its post, and the post to disconnect.
// As disconnecting has no GET route, opening that address as a link is answered with 405 by the
// router.
void addProviderRoutes(Router &router, DemoState &state)
{
    for (const Provider &provider : kProviders) {
        const QString key = QLatin1String(provider.key);
        router.add("GET", QStringLiteral("/connect-%1/").arg(key),
                   [&state, provider](const DemoRequest &request) {
                       return connectPage(state, request, provider);
                   });
        router.add("POST", QStringLiteral("/connect-%1/").arg(key),
                   [&state, provider](const DemoRequest &request) {
                       return connectProvider(state, request, provider);
                   });
        router.add("POST", QStringLiteral("/disconnect-%1/").arg(key),
                   [&state, provider](const DemoRequest &request) {
                       return disconnectProvider(state, request, provider);
                   });
    }
}

} // namespace

// Returns the page data of an account and creates it on first use, so callers need no setup step.
// The result is a reference into users: changes made through it last until later requests, whereas
// a caller that keeps a copy would lose them.
DemoAccountUser &DemoAccountPages::user(const DemoAccount &account)
{
    auto found = users.find(account.websiteUserId);
    if (found != users.end())
        return *found;
    DemoAccountUser user;
    // Splits the name at the first blank: "Mary Ann Lee" gives "Mary" and "Ann Lee". A name of one
    // word leaves the last name empty, and profileErrors() then wants one before the form can be
    // saved.
    user.firstName = account.name.section(u' ', 0, 0);
    user.lastName = account.name.section(u' ', 1);
    user.email = account.email;
    // The id is padded to four digits, so user 101 gets +61 7 3000 0101. A longer id is written in
    // full.
    user.phoneNumber
        = QStringLiteral("+61 7 3000 %1").arg(account.websiteUserId, 4, 10, QChar(u'0'));
    user.timezone = QStringLiteral("Australia/Brisbane");
    // This account starts with a linked provider, so passwordError() refuses it a new password
    // until the provider is disconnected.
    if (account.websiteUserId == 101)
        user.providers.insert(QStringLiteral("google"));
    // Ten numbers are set aside for each user, so device ids do not clash between accounts: user
    // 101 has 1011 and 1012. The second device is managed and shows the case without buttons.
    const qint64 base = account.websiteUserId * 10;
    user.devices = {
        {base + 1, QStringLiteral("Pixel 8"), QStringLiteral("Android 14 · Corvessen 1.0.5"), true,
         false},
        {base + 2, QStringLiteral("Depot iPad"),
         QStringLiteral("iPadOS 17 · managed by your organisation"), true, true},
    };
    // Must run before the insert, which stores a copy of the local object; anything added to it
    // later would be lost.
    seedAccountSections(user, account);
    return *users.insert(account.websiteUserId, user);
}

// Answers a visit to the profile page of the account passed in. The tab comes from the query and
// may be missing or unknown, which profileContent() turns into the profile tab.
DemoResponse accountProfilePage(DemoState &state, const DemoAccount &account,
                                const DemoRequest &request)
{
    const DemoAccountPages &pages = state.feature<DemoAccountPages>();
    const QString tab = request.queryValue(QStringLiteral("tab")).value_or(QString());
    // The redirects a profile save may be sent through.
    static const QRegularExpression hop(QStringLiteral("^hop([0-9]+)$"));
    if (const QRegularExpressionMatch match = hop.match(tab); match.hasMatch()) {
        // Continues the chain begun by saveProfile(). With profileRedirects at 3, hop1 leads to
        // hop2 and hop2 to hop3. There 3 < 3 fails and the page is shown, which makes three
        // redirects counting the one after the save. With 0 or 1, hop1 shows the page at once.
        const int at = match.captured(1).toInt();
        if (at < pages.profileRedirects)
            return DemoResponse::redirect(QStringLiteral("/profile/?tab=hop%1").arg(at + 1));
    }
    return profileResponse(state, account, request, tab);
}

// Registers the posts of the profile page and, through the two calls at the end, the sections and
// documents that it links to, so one call sets up the whole feature. The handlers keep a reference
// to state, which must therefore outlive the router.
void registerAccountRoutes(Router &router, DemoState &state)
{
    router.add("POST", DemoAccountPages::kProfilePath,
               [&state](const DemoRequest &request) { return postProfile(state, request); });
    router.add("POST", QStringLiteral("/account/delete/"),
               [&state](const DemoRequest &request) { return deleteAccount(state, request); });
    addProviderRoutes(router, state);
    registerAccountSectionRoutes(router, state);
    registerAccountDocumentRoutes(router, state);
}
