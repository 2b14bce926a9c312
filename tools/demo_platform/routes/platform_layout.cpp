/*
 * Builds the HTML of the demo platform's pages as strings, from small fragments up to whole
 * documents. platformPage gathers the navigation bar, drawer, assistant panel and scripts around a
 * page's content, framedPage adds just a main element, and both finish in document, which writes
 * the shared style sheet into the page. The heading, table, cell and pill helpers return fragments
 * meant for that content. Titles, account names and asset texts are escaped where they enter a
 * fragment, while parameters that already hold HTML go in untouched, so a caller has to know which
 * kind it passes.
 */
#include "tools/demo_platform/routes/platform_layout.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/routes/ai_chat_routes.h"
#include "tools/demo_platform/routes/native_hub_routes.h"
#include "tools/demo_platform/routes/navbar_menus.h"
#include "tools/demo_platform/routes/navigation_routes.h"
#include "tools/demo_platform/routes/profile_routes.h"
#include "tools/demo_platform/routes/route_support.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QStringList>

namespace {

// One style sheet for every page, so that they read as one product. The
// body paints its own background: a page that left it transparent would
// show whatever the web view lies on.
const QString kStyle = QStringLiteral(R"CSS(
*{box-sizing:border-box}
html,body{margin:0;background:#f3f5f9;color:#1c2430;
  font:14px/1.45 "DejaVu Sans","Segoe UI",Roboto,Arial,sans-serif}
a{color:#007ea3;text-decoration:none}
a:hover{text-decoration:underline}
.navbar{display:flex;align-items:center;gap:8px;height:56px;padding:0 20px;
  background:#1e1c54;color:#fff;box-shadow:0 1px 4px rgba(0,0,0,.25);position:sticky;top:0;z-index:5}
.navbar-brand{display:flex;align-items:center;margin-right:18px}
.navbar-brand img{height:22px;display:block}
#navbarNav{flex:1}
.navbar-nav{display:flex;gap:2px;list-style:none;margin:0;padding:0}
.nav-link{display:block;color:#c9cde8;padding:18px 12px 15px;border-bottom:3px solid transparent}
.nav-link:hover{color:#fff;text-decoration:none}
.nav-link.active{color:#fff;border-bottom-color:#00a3d1}
.nav-tools{display:flex;align-items:center;gap:6px}
.icon-btn{display:flex;align-items:center;justify-content:center;width:38px;height:38px;
  border-radius:19px;color:#c9cde8;position:relative}
.icon-btn:hover{background:rgba(255,255,255,.1);color:#fff}
.icon-btn svg{width:22px;height:22px;fill:currentColor}
.icon-btn .badge{position:absolute;top:4px;right:3px;min-width:16px;height:16px;border-radius:8px;
  background:#e5484d;color:#fff;font-size:10px;line-height:16px;text-align:center;padding:0 4px}
.dropdown{position:relative}
.dropdown-menu{display:none;position:absolute;right:0;top:100%;min-width:220px;list-style:none;
  margin:0;padding:6px 0;background:#fff;color:#1c2430;border-radius:8px;
  box-shadow:0 8px 24px rgba(20,24,48,.25)}
.dropdown:hover .dropdown-menu,.dropdown:focus-within .dropdown-menu{display:block}
.dropdown-item{display:block;padding:7px 16px;color:#1c2430}
.dropdown-item:hover{background:#eef3f8;text-decoration:none}
.app-switcher-group{padding:8px 16px 2px;font-size:11px;font-weight:bold;color:#6b7488;
  text-transform:uppercase;letter-spacing:.04em}
#userDropdown{display:flex;align-items:center;gap:8px;color:#fff;padding:4px 8px;border-radius:20px}
#userDropdown:hover{background:rgba(255,255,255,.1);text-decoration:none}
.avatar{width:30px;height:30px;border-radius:15px;background:#007ea3;color:#fff;font-weight:bold;
  font-size:12px;display:flex;align-items:center;justify-content:center}
main{max-width:1240px;margin:0 auto;padding:24px}
.framed main{padding:12px}
.page-head{display:flex;align-items:flex-end;justify-content:space-between;margin:4px 0 20px}
h1{font-size:24px;margin:0;font-weight:600}
h2{font-size:16px;margin:0 0 12px;font-weight:600}
.subtitle{color:#6b7488;margin:4px 0 0}
.kpis{display:grid;grid-template-columns:repeat(auto-fill,minmax(170px,1fr));gap:14px;margin-bottom:20px}
.kpi{background:#fff;border-radius:10px;padding:14px 16px;box-shadow:0 1px 3px rgba(20,24,48,.12);
  border-top:4px solid #007ea3}
.kpi .label{color:#6b7488;font-size:12px;text-transform:uppercase;letter-spacing:.04em}
.kpi .value{font-size:30px;font-weight:600;margin-top:2px}
.kpi .hint{color:#6b7488;font-size:12px}
.kpi.good{border-top-color:#2f9e44}.kpi.warn{border-top-color:#f08c00}.kpi.bad{border-top-color:#e03131}
.kpi.muted{border-top-color:#868e96}
.grid{display:grid;grid-template-columns:2fr 1fr;gap:20px;align-items:start}
.card{background:#fff;border-radius:10px;padding:18px;box-shadow:0 1px 3px rgba(20,24,48,.12);
  margin-bottom:20px}
.card-head{display:flex;justify-content:space-between;align-items:baseline}
table.data{width:100%;border-collapse:collapse}
.data th{text-align:left;font-size:11px;text-transform:uppercase;letter-spacing:.04em;color:#6b7488;
  padding:8px;border-bottom:1px solid #dde2ea}
.data td{padding:9px 8px;border-bottom:1px solid #eef1f5;vertical-align:middle}
.data tr:hover td{background:#f7f9fc}
.data .muted{color:#6b7488;font-size:12px}
.actions a{margin-right:10px;white-space:nowrap}
.pill{display:inline-block;padding:2px 9px;border-radius:11px;font-size:12px;font-weight:600;
  background:#e9ecef;color:#495057;white-space:nowrap}
.pill.good{background:#d3f9d8;color:#2b8a3e}.pill.info{background:#d0ebff;color:#1864ab}
.pill.warn{background:#fff3bf;color:#a0580a}.pill.bad{background:#ffe3e3;color:#c92a2a}
.bars{list-style:none;margin:0;padding:0}
.bars li{margin:0 0 12px}
.bars .row{display:flex;justify-content:space-between;font-size:13px}
.bar{height:8px;border-radius:4px;background:#e9ecef;margin-top:4px;overflow:hidden}
.bar span{display:block;height:100%;background:#007ea3}
#qa_tiles,#all_apps{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:14px}
.card-link{display:flex;gap:12px;align-items:center;background:#fff;border-radius:10px;padding:16px;
  box-shadow:0 1px 3px rgba(20,24,48,.12);color:#1c2430}
.card-link:hover{box-shadow:0 3px 10px rgba(20,24,48,.18);text-decoration:none}
.card-link .mark{width:40px;height:40px;border-radius:10px;background:#e7f5fa;color:#007ea3;
  font-weight:bold;display:flex;align-items:center;justify-content:center;flex:none}
.card-link .about{color:#6b7488;font-size:12px;display:block}
.empty{color:#6b7488;padding:20px 0;text-align:center}
.notice{background:#e7f5fa;border-left:4px solid #007ea3;padding:10px 14px;border-radius:6px;margin-bottom:16px}
label{display:block;margin:10px 0 4px;font-weight:600}
input,select{font:inherit;padding:7px 10px;border:1px solid #ced4da;border-radius:6px;background:#fff;
  min-width:260px}
.checklist{list-style:none;padding:0;margin:0}
.checklist li{padding:10px 0;border-bottom:1px solid #eef1f5;display:flex;justify-content:space-between}
@media (max-width:900px){.grid{grid-template-columns:1fr}.nav-link{padding:18px 8px 15px}}
)CSS");

// The path sets no fill of its own: the ".icon-btn svg" rule paints it in the link's text colour,
// so the icon follows the hover colour too.
const QString kBellIcon = QStringLiteral(
    "<svg viewBox=\"0 0 24 24\" aria-hidden=\"true\"><path d=\"M12 22a2 2 0 0 0 2-2h-4a2 2 0 0 0 2 "
    "2zm6-6V11c0-3.07-1.64-5.64-4.5-6.32V4a1.5 1.5 0 0 0-3 0v.68C7.63 5.36 6 7.92 6 11v5l-2 "
    "2v1h16v-1z\"/></svg>");
// Nine small squares in a three by three grid, coloured the same way as the bell.
const QString kAppsIcon = QStringLiteral(
    "<svg viewBox=\"0 0 24 24\" aria-hidden=\"true\"><path d=\"M4 8h4V4H4zm6 12h4v-4h-4zm-6 "
    "0h4v-4H4zm0-6h4v-4H4zm6 0h4v-4h-4zm6-10v4h4V4zm-6 4h4V4h-4zm6 6h4v-4h-4zm0 6h4v-4h-4z\"/>"
    "</svg>");

// One link of the navigation bar. Plain character pointers to literals let the table below be
// constexpr, which a QString member would not; the users wrap them in QLatin1String, so both texts
// must stay within Latin-1.
struct NavItem
{
    const char *label;
    // Ends in a slash so that a prefix match covers whole path segments: "/map/" takes "/map/x"
    // but not "/mapping/".
    const char *path;
};

// The order here is the order of the links in the bar. It has no effect on which one is active,
// since activeSection decides by length.
constexpr NavItem kSections[] = {
    {"Dashboard", "/"},
    {"Live map", "/map/"},
    {"Assets", "/asset-control-2/"},
    {"History", "/location-history/"},
    {"Pre-starts", "/pre-starts/"},
    {"Maintenance", "/service-reminders/"},
};

// The section a path belongs to: the longest section path it starts with.
QString activeSection(const QString &path)
{
    // Stays empty when no section matches, as for "/profile/"; sectionLinks then marks no link.
    QString best;
    for (const NavItem &item : kSections) {
        const QString candidate = QLatin1String(item.path);
        // The root is compared whole because every absolute path starts with "/"; as a prefix it
        // would light up Dashboard on pages that belong to no section.
        const bool matches = candidate == u"/" ? path == u"/" : path.startsWith(candidate);
        // The longer match wins, so a section nested under another one could be added anywhere in
        // the table and still be found.
        if (matches && candidate.size() > best.size())
            best = candidate;
    }
    return best;
}

QString sectionLinks(const QString &path)
{
    const QString active = activeSection(path);
    QString links;
    for (const NavItem &item : kSections) {
        const QString target = QLatin1String(item.path);
        // The leading space in " active" separates it from "nav-link", as the placeholder follows
        // that class name directly.
        links += QStringLiteral(
                     "<li class=\"nav-item\"><a class=\"nav-link%1\" href=\"%2\">%3</a></li>")
                     .arg(target == active ? QStringLiteral(" active") : QString(), target,
                          QLatin1String(item.label));
    }
    return links;
}

QString appSwitcher(const DemoNavigation &navigation, const QString &path)
{
    // These rows are ready HTML and go into the list unescaped. The button itself links to
    // "/apps/", so it leads somewhere even without opening the menu, which the style sheet shows
    // on hover or keyboard focus.
    const QString rows = platformAppSwitcherRows(navigation, path);
    return QStringLiteral(
               "<div class=\"dropdown\"><a id=\"appSwitcherDropdown\" class=\"icon-btn\" "
               "href=\"/apps/\" title=\"Apps\" aria-label=\"Apps\">%1</a>"
               "<ul class=\"dropdown-menu\" aria-labelledby=\"appSwitcherDropdown\">%2</ul></div>")
        .arg(kAppsIcon, rows);
}

// Takes the first letter of the first two words, in upper case: "anna maria lee" gives "AM",
// "Anna" gives "A", and an empty name gives an empty text.
QString initials(const QString &name)
{
    QString letters;
    // Skipping empty parts matters for more than looks: with two spaces in a row a word would be
    // empty, and front() must not be called on an empty string.
    for (const QString &word : name.split(u' ', Qt::SkipEmptyParts).mid(0, 2))
        letters += word.front().toUpper();
    return letters;
}

QString accountMenu(const DemoAccount &account, const QString &path)
{
    // The profile rows come first, then the fixed links, with Help last; the two administration
    // links are added between them for superusers alone. This decides what the menu shows, not
    // what those pages allow.
    QString rows = profileAccountMenuRows(account, path)
        + QStringLiteral("<li><a class=\"dropdown-item\" href=\"/profile/\">Profile</a></li>");
    if (account.isSuperuser)
        rows += QStringLiteral(
            "<li><a class=\"dropdown-item\" href=\"/users-2/\">Users &amp; permissions</a></li>"
            "<li><a class=\"dropdown-item\" href=\"/settings/\">System settings</a></li>");
    rows += QStringLiteral("<li><a class=\"dropdown-item\" href=\"/guides/\">Help</a></li>");
    // The initials need escaping as well as the name, since a word may begin with a character such
    // as "<" or "&".
    return QStringLiteral(
               "<div class=\"dropdown\"><a id=\"userDropdown\" href=\"/profile/\">"
               "<b class=\"avatar\">%1</b><span>%2</span></a>"
               "<ul class=\"dropdown-menu\" aria-labelledby=\"userDropdown\">%3</ul></div>")
        .arg(escapeHtml(initials(account.name)), escapeHtml(account.name), rows);
}

// The last step of both page kinds. It escapes the title itself, so callers pass plain text, but
// bodyClass and body are written as they are; the class is one of the fixed words "signed-in" and
// "framed", and the style sheet has a rule that depends on the latter.
QString document(const QString &title, const QString &bodyClass, const QString &body)
{
    // The texts are filled in by one arg call with several arguments, which replaces all markers
    // in a single pass. Chained calls would search the inserted text again, and a "%4" inside a
    // page's title or style would be taken for a marker. The navigation rules follow kStyle, so
    // they win where both have equal specificity.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width\">\n"
                          "<title>%1</title>\n<style>%2</style>\n</head>\n"
                          "<body class=\"%3\">\n%4\n</body>\n</html>\n")
        .arg(escapeHtml(title), kStyle + platformNavigationStyle(), bodyClass, body);
}

// How a status is shown: the words on the pill and the class that colours it.
struct StatusLook
{
    QString label;
    // One of the ".pill" colour classes "good", "info", "warn" or "bad"; empty leaves the grey of
    // the plain pill.
    const char *tone;
};

// Maps a platform status to its label and colour. The table is built once, on the first call.
StatusLook lookOf(const QString &status)
{
    static const QHash<QString, StatusLook> looks {
        {QStringLiteral("active"), {QStringLiteral("Running"), "good"}},
        {QStringLiteral("transporting"), {QStringLiteral("Transporting"), "info"}},
        {QStringLiteral("no_comms_24_hours"), {QStringLiteral("No comms 24 h"), "warn"}},
        {QStringLiteral("no_comms_72_hours"), {QStringLiteral("No comms 72 h+"), "bad"}},
        {QStringLiteral("immobilised"), {QStringLiteral("Immobilised"), "bad"}},
        {QStringLiteral("pre_start_breach"), {QStringLiteral("Pre-start breach"), "bad"}},
        {QStringLiteral("service_due"), {QStringLiteral("Service due"), "warn"}},
    };
    // Whatever the table lacks, including "normal" and an empty status, reads as a grey "Parked".
    // statusPill relies on this starting point and refines it for "normal".
    return looks.value(status, {QStringLiteral("Parked"), ""});
}

} // namespace

QString platformPage(const QString &title, const DemoAccount &account, const QString &path,
                     const QString &content)
{
    // One default-constructed navigation is shared by all calls of this overload; it is const, so
    // no page can change it for the next.
    static const DemoNavigation usual;
    return platformPage(title, account, path, content, usual);
}

namespace {

// The bell counts what the app's inbox counts.
int bellCount(const DemoAccount &account)
{
    // An account that no state owns gives a null pointer here, and the bell then counts zero
    // instead of failing.
    DemoState *state = DemoState::owning(account);
    return state ? demoNotificationCount(*state, account) : 0;
}

} // namespace

QString platformPage(const QString &title, const DemoAccount &account, const QString &path,
                     const QString &content, const DemoNavigation &navigation)
{
    // Asked for once and used in two places: the toggle goes among the bar's tools, the panel
    // after the bar.
    const DemoAiChatNavbarParts assistant = aiChatNavbarParts(account);
    const QString navbar
        = QStringLiteral(
              "<nav class=\"navbar\">\n<a class=\"navbar-brand\" href=\"/\"><img src=\"%1\" "
              "alt=\"Corvessen\"></a>\n<div id=\"navbarNav\"><ul "
              "class=\"navbar-nav\">%2</ul></div>\n"
              "<div class=\"nav-tools\">%3%6%4%5</div>\n</nav>")
              .arg(kBrandLogoPath, sectionLinks(path), appSwitcher(navigation, path),
                   notificationsDropdown(kBellIcon, bellCount(account)), accountMenu(account, path),
                   assistant.toggle);
    // The navigation panel gets the same path and navigation as the app switcher, so the two agree
    // on the page they describe. The menu script and the profile parts come after main, behind the
    // markup of the bar and the content.
    return document(title, QStringLiteral("signed-in"),
                    navbar + QStringLiteral("\n") + assistant.panel
                        + platformNavigationPanel(navigation, path) + QStringLiteral("<main>\n")
                        + content + QStringLiteral("\n</main>\n") + navbarMenusScript()
                        + profilePageParts(account));
}

QString framedPage(const QString &title, const QString &content)
{
    // The "framed" class halves the padding around main from 24 to 12 pixels, which suits a narrow
    // frame. No account is needed, because nothing here depends on who is signed in.
    return document(title, QStringLiteral("framed"),
                    QStringLiteral("<main>\n") + content + QStringLiteral("\n</main>"));
}

QString heading(const QString &title, const QString &subtitle)
{
    // The title is escaped here, so escaping it beforehand would show entities to the reader; text
    // in the subtitle has to be escaped by the caller.
    return QStringLiteral("<div class=\"page-head\"><div><h1>%1</h1><p class=\"subtitle\">%2</p>"
                          "</div></div>\n")
        .arg(escapeHtml(title), subtitle);
}

QString table(const QString &headings, const QString &rows)
{
    // Headings and rows are finished "th" and "tr" markup. The empty row cannot tell how many
    // columns the headings make, so its cell spans nine, enough for tables up to that width.
    return QStringLiteral("<section class=\"card\"><table class=\"data\"><thead><tr>%1</tr></thead>"
                          "<tbody>%2</tbody></table></section>")
        .arg(headings,
             rows.isEmpty() ? QStringLiteral("<tr><td class=\"empty\" colspan=\"9\">"
                                             "Nothing to show.</td></tr>")
                            : rows);
}

QString assetCell(const QJsonObject &asset)
{
    // A missing field reads as empty text, so the cell keeps its shape and the dot between
    // reference and registration stays.
    return QStringLiteral("<td><strong>%1</strong><div class=\"muted\">%2 · %3</div></td>")
        .arg(escapeHtml(asset.value("name").toString()),
             escapeHtml(asset.value("reference").toString()),
             escapeHtml(asset.value("registration").toString()));
}

QString assetStatus(const QJsonObject &asset)
{
    const QJsonValue status = asset.value("status");
    // first() on an empty list gives an undefined value, which turns into an empty text just as a
    // missing status does; lookOf then falls back to its default.
    return status.isArray() ? status.toArray().first().toString() : status.toString();
}

bool assetServiceDue(const QJsonObject &asset)
{
    // Each reminder's "is_due" holds [rule, due, overdue] entries.
    for (const QJsonValue &reminder : asset.value("service_reminders").toArray()) {
        // A reminder without "is_due" gives an empty array and is passed over.
        for (const QJsonValue &entry : reminder["is_due"].toArray()) {
            // Looks at the overdue flag, not the due one: [rule, true, false] does not count,
            // [rule, true, true] does. The comparison wants a JSON true, so a 1, a text or an
            // entry shorter than three values counts as not overdue.
            if (entry.toArray().at(2) == QJsonValue(true))
                return true;
        }
    }
    return false;
}

// Starts from the look of the first status and lets the checks below replace it. Their order is
// their priority, as a later one overwrites an earlier one: a "normal" asset that is moving and
// overdue for service ends as "Service due".
QString statusPill(const QJsonObject &asset)
{
    const QString first = assetStatus(asset);
    StatusLook look = lookOf(first);
    // Movement and service refine "normal" alone, so an asset reported as "immobilised" keeps that
    // label even while it moves.
    if (first == u"normal"
        && asset.value("location").toObject().value("movement_trip_status").toBool())
        look = {QStringLiteral("Moving"), "good"};
    if (first == u"normal" && assetServiceDue(asset))
        look = lookOf(QStringLiteral("service_due"));
    // Comes last and looks at no status, so an asset without a "location" key reads "Tag only"
    // whatever else it reports. The key's presence is what counts; a null location still passes as
    // one.
    if (!asset.contains("location"))
        look = {QStringLiteral("Tag only"), "info"};
    return QStringLiteral("<span class=\"pill %1\">%2</span>")
        .arg(QLatin1String(look.tone), escapeHtml(look.label));
}

QString timeAgo(const QDateTime &time, const QDateTime &now)
{
    // Negative for a time ahead of now and zero when either time is invalid, so both cases read
    // "just now".
    const qint64 seconds = time.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    // Whole units are cut off, not rounded: 119 seconds is "1 min ago" and 3599 seconds is "59 min
    // ago".
    if (seconds < 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    // Hours run up to 47 so that the days below start at 2, and the fixed plural "days" stays
    // right.
    if (seconds < 48 * 3600)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    return QStringLiteral("%1 days ago").arg(seconds / 86400);
}

QString assetMapPath(const QString &assetId)
{
    // The id is appended unencoded, here and in the two paths below, so it must already be fit for
    // a query string.
    return QStringLiteral("/map/?asset_id=") + assetId;
}

QString assetHistoryPath(const QString &assetId)
{
    return QStringLiteral("/location-history/?asset_id=") + assetId;
}

QString assetPrestartPath(const QString &assetId)
{
    // Singular, unlike the "/pre-starts/" section: activeSection does not match this path to that
    // link.
    return QStringLiteral("/pre-start/?asset_id=") + assetId;
}
