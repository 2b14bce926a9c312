// The platform's navigation: the drawer, rail and app switcher that every
// signed-in page renders, the apps' lazy menus, and the pages they lead to
// that no other route serves.
#include "tools/demo_platform/routes/navigation_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/fleet_pages.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/platform_layout.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QJsonObject>
#include <QList>
#include <QRegularExpression>

#include <functional>

namespace {

// One row of a menu. An empty section adds no heading, and an empty badge is not drawn. Only the
// drawer's rows show badges.
struct NavLink
{
    QString title;
    QString path;
    QString section;
    QString badge;
};

// Filled by position in usualApps() and appsOf(), so a new or moved field changes the meaning of
// every entry there; the three flags in a row are the easiest to mix up.
struct NavApp
{
    QString name;
    QString path;
    QString icon;
    // The group is the heading people read, the key goes into the markup. Apps with the same key
    // must stand next to each other, because the menus open a new group whenever it changes.
    QString group;
    QString groupKey;
    bool overview = false;
    // Shown with a lock: the account may not open it.
    bool locked = false;
    // An app without a link of its own: a button that names its address.
    bool button = false;
    // The slug of the app's lazy menu, served by menu() below. Empty means that the app has none.
    QString menu;
    // The sub-pages rendered with the page itself, as opposed to those that the lazy menu adds.
    QList<NavLink> pages;
};

const QString kAllAppsPath = QStringLiteral("/apps/");
const QString kToolsPath = QStringLiteral("/fleet-tools/");

// The order of this list is the order on screen, and the entries of one group are kept together.
QList<NavApp> usualApps()
{
    const QString fleet = QStringLiteral("Fleet");
    const QString safety = QStringLiteral("Safety");
    const QString operations = QStringLiteral("Operations");
    const QString hub = QStringLiteral("Customer hub");
    return {
        {QStringLiteral("Dashboard"),
         QStringLiteral("/"),
         QStringLiteral("fa-solid fa-gauge-high"),
         fleet,
         QStringLiteral("fleet"),
         true,
         false,
         false,
         {},
         {}},
        {QStringLiteral("Live map"),
         QStringLiteral("/map/"),
         QStringLiteral("fa-solid fa-map-location-dot"),
         fleet,
         QStringLiteral("fleet"),
         false,
         false,
         false,
         {},
         {{QStringLiteral("Live map"), QStringLiteral("/map/"), QStringLiteral("Views"), {}},
          {QStringLiteral("Geofences"),
           QStringLiteral("/geofences/"),
           QStringLiteral("Views"),
           {}}}},
        {QStringLiteral("Asset control"),
         QStringLiteral("/asset-control-2/"),
         QStringLiteral("fa-solid fa-truck"),
         fleet,
         QStringLiteral("fleet"),
         false,
         false,
         false,
         {},
         {}},
        {QStringLiteral("Location history"),
         QStringLiteral("/location-history/"),
         QStringLiteral("fa-solid fa-route"),
         fleet,
         QStringLiteral("fleet"),
         false,
         false,
         false,
         {},
         {}},
        {QStringLiteral("Install tracker"),
         QStringLiteral("/installer-page/"),
         QStringLiteral("fa-solid fa-screwdriver-wrench"),
         fleet,
         QStringLiteral("fleet"),
         false,
         false,
         false,
         {},
         {}},
        {QStringLiteral("Pre-starts"),
         QStringLiteral("/pre-starts/"),
         QStringLiteral("fa-solid fa-clipboard-check"),
         safety,
         QStringLiteral("safety"),
         false,
         false,
         false,
         QStringLiteral("pre-starts"),
         {{QStringLiteral("Pre-starts"), QStringLiteral("/pre-starts/"), {}, {}}}},
        {QStringLiteral("Inductions"),
         QStringLiteral("/inductions/"),
         QStringLiteral("fa-solid fa-id-badge"),
         safety,
         QStringLiteral("safety"),
         false,
         false,
         true,
         {},
         {}},
        {QStringLiteral("Maintenance"),
         QStringLiteral("/service-reminders/"),
         QStringLiteral("fa-solid fa-wrench"),
         safety,
         QStringLiteral("safety"),
         false,
         false,
         false,
         QStringLiteral("maintenance"),
         {{QStringLiteral("Service reminders"), QStringLiteral("/service-reminders/"), {}, {}}}},
        {QStringLiteral("Shipping logs"),
         QStringLiteral("/shipping-logs-2/"),
         QStringLiteral("fa-solid fa-ship"),
         operations,
         QStringLiteral("operations"),
         false,
         false,
         false,
         {},
         {}},
        {QStringLiteral("Reports"),
         QStringLiteral("/reports/"),
         QStringLiteral("fa-solid fa-chart-line"),
         operations,
         QStringLiteral("operations"),
         false,
         false,
         false,
         QStringLiteral("reports"),
         {{QStringLiteral("Reports"), QStringLiteral("/reports/"), {}, {}},
          {QStringLiteral("Fleet utilisation"), QStringLiteral("/reports/utilisation/"), {}, {}}}},
        {QStringLiteral("Billing"),
         QStringLiteral("/billing/"),
         QStringLiteral("fa-solid fa-file-invoice"),
         operations,
         QStringLiteral("operations"),
         false,
         true,
         false,
         {},
         {}},
        {QStringLiteral("Help"),
         QStringLiteral("/guides/"),
         QStringLiteral("fa-solid fa-circle-question"),
         hub,
         QStringLiteral("customer_hub"),
         false,
         false,
         false,
         {},
         {}},
    };
}

// Pages count from 1, so 0 stands for the app itself: toolPath(3) is "/fleet-tools/tool-3/" and
// toolPath(3, 2) is "/fleet-tools/tool-3/page-2/".
QString toolPath(int app, int page = 0)
{
    return page == 0 ? kToolsPath + QStringLiteral("tool-%1/").arg(app)
                     : kToolsPath + QStringLiteral("tool-%1/page-%2/").arg(app).arg(page);
}

// Builds the list afresh on each call, so a change to the navigation settings shows on the next
// page. The extra tools go last, in a group of their own, which keeps each group in one piece.
QList<NavApp> appsOf(const DemoNavigation &navigation)
{
    QList<NavApp> apps = usualApps();
    for (int app = 1; app <= navigation.extraApps; ++app) {
        NavApp tool {QStringLiteral("Fleet tool %1").arg(app),
                     toolPath(app),
                     QStringLiteral("fa-solid fa-toolbox"),
                     QStringLiteral("Fleet tools"),
                     QStringLiteral("fleet_tools"),
                     false,
                     false,
                     false,
                     navigation.extraAppMenus ? QStringLiteral("tool-%1").arg(app) : QString(),
                     {}};
        // These sub-pages are in the page from the start; the settings page of a tool comes with
        // its lazy menu instead.
        for (int page = 1; page <= navigation.extraPagesPerApp; ++page)
            tool.pages.append({QStringLiteral("Tool %1 page %2").arg(app).arg(page),
                               toolPath(app, page),
                               QStringLiteral("Pages"),
                               {}});
        apps.append(tool);
    }
    return apps;
}

const QList<NavLink> &favourites()
{
    static const QList<NavLink> links {
        {QStringLiteral("Live map"), QStringLiteral("/map/"), {}, {}},
        {QStringLiteral("Help"), QStringLiteral("/guides/"), {}, {}},
    };
    return links;
}

// What each lazy menu lists; the platform filters it by the user's rights.
// How many assets of the account's fleet (every client it sees, as the
// dashboard counts them) `counts` counts: the menus' badges.
QString assetCount(DemoState &state, const DemoAccount &account,
                   const std::function<bool(const QJsonObject &)> &counts)
{
    // Reads the live fleet, so the badge follows changes to the assets as soon as the menu is
    // fetched again.
    const DemoFleet &fleet = state.feature<DemoFleet>();
    int count = 0;
    for (const QString &id : fleet.assetsOf(fleet.visibleClients(account)))
        count += counts(fleet.asset(id)) ? 1 : 0;
    // Zero becomes an empty text, which the row writers take as no badge.
    return count == 0 ? QString() : QString::number(count);
}

// An empty result means that the slug is unknown, and menu() answers it with 404. A known menu
// must therefore list at least one link.
QList<NavLink> menuLinks(DemoState &state, const DemoAccount &account, const QString &slug)
{
    // Any number matches, whether or not the navigation currently has that many extra tools.
    // "tool-4" lists "Tool 4 settings" at "/fleet-tools/tool-4/settings/", which the wildcard
    // route for the tools serves.
    static const QRegularExpression tool(QStringLiteral("^tool-(\\d+)$"));
    if (const QRegularExpressionMatch match = tool.match(slug); match.hasMatch()) {
        const int app = match.captured(1).toInt();
        return {{QStringLiteral("Tool %1 settings").arg(app),
                 toolPath(app) + QStringLiteral("settings/"),
                 QStringLiteral("Pages"),
                 {}}};
    }
    if (slug == u"pre-starts")
        return {
            {QStringLiteral("Pre-starts"),
             QStringLiteral("/pre-starts/"),
             QStringLiteral("Checks"),
             {}},
            {QStringLiteral("Check templates"),
             QStringLiteral("/pre-starts/templates/"),
             QStringLiteral("Checks"),
             {}},
            {QStringLiteral("Breaches"), QStringLiteral("/pre-starts/breaches/"),
             QStringLiteral("Follow-up"),
             assetCount(state, account,
                        [](const QJsonObject &asset) {
                            // The badge counts assets by their status, so an asset in breach
                            // counts once.
                            return assetStatus(asset) == u"pre_start_breach";
                        })},
        };
    if (slug == u"maintenance")
        return {
            {QStringLiteral("Service reminders"),
             QStringLiteral("/service-reminders/"),
             QStringLiteral("Service"),
             {}},
            {QStringLiteral("Work orders"), QStringLiteral("/service-reminders/work-orders/"),
             QStringLiteral("Service"), assetCount(state, account, &assetServiceDue)},
        };
    if (slug == u"reports")
        return {
            {QStringLiteral("Idle time"), QStringLiteral("/reports/idle-time/"), {}, {}},
        };
    return {};
}

// Pages that only the navigation leads to.
const QList<NavLink> &ownPages()
{
    // Each entry gets a route in registerNavigationRoutes(). A link added to a menu needs an entry
    // here unless another route already serves its path, and a path listed here should not be
    // registered elsewhere as well.
    static const QList<NavLink> pages {
        {QStringLiteral("Geofences"), QStringLiteral("/geofences/"), {}, {}},
        {QStringLiteral("Check templates"), QStringLiteral("/pre-starts/templates/"), {}, {}},
        {QStringLiteral("Breaches"), QStringLiteral("/pre-starts/breaches/"), {}, {}},
        {QStringLiteral("Work orders"), QStringLiteral("/service-reminders/work-orders/"), {}, {}},
        {QStringLiteral("Reports"), QStringLiteral("/reports/"), {}, {}},
        {QStringLiteral("Fleet utilisation"), QStringLiteral("/reports/utilisation/"), {}, {}},
        {QStringLiteral("Idle time"), QStringLiteral("/reports/idle-time/"), {}, {}},
        {QStringLiteral("Billing"), QStringLiteral("/billing/"), {}, {}},
        {QStringLiteral("Service schedule"), QStringLiteral("/service-schedule/"), {}, {}},
        {QStringLiteral("Issues"), QStringLiteral("/issues/"), {}, {}},
        {QStringLiteral("Asset"), QStringLiteral("/asset-details/"), {}, {}},
        {QStringLiteral("Notifications"), QStringLiteral("/notifications/"), {}, {}},
    };
    return pages;
}

// Compares whole paths, with the app's own pages but not with those of its lazy menu.
// "/geofences/" makes "Live map" current, while "/pre-starts/templates/" makes no app current,
// since only the lazy menu lists it.
bool isCurrentApp(const NavApp &app, const QString &path)
{
    if (app.path == path)
        return true;
    for (const NavLink &page : app.pages) {
        if (page.path == path)
            return true;
    }
    return false;
}

// Adds extra after a space when the flag is set, and otherwise returns base unchanged.
QString classes(const QString &base, bool flag, const QString &extra)
{
    return flag ? base + u' ' + extra : base;
}

QString icon(const QString &classList)
{
    return QStringLiteral("<i class=\"%1\" aria-hidden=\"true\"></i>").arg(classList);
}

// Starts with a space, so it can follow a tag name or another attribute directly and leaves no
// trace when empty. The address must match the route that registerNavigationRoutes() adds for the
// menus.
QString menuAttribute(const NavApp &app)
{
    return app.menu.isEmpty() ? QString()
                              : QStringLiteral(" data-menu-url=\"/nav/menu/%1/\"").arg(app.menu);
}

// Sub-page rows, with a heading row where the section changes.
using RowWriter = QString (*)(const NavLink &, bool active);

// A link without a section stays under the heading before it. Links of one section must be
// adjacent, or their heading is repeated. The "pre-starts" menu, with the sections Checks, Checks
// and Follow-up, gives two headings and three rows.
QString subRows(const QList<NavLink> &links, const QString &path, const QString &headingClass,
                RowWriter row)
{
    QString rows;
    QString section;
    for (const NavLink &link : links) {
        if (!link.section.isEmpty() && link.section != section) {
            section = link.section;
            rows += QStringLiteral("<li class=\"%1\">%2</li>")
                        .arg(headingClass, escapeHtml(section));
        }
        // Active is an exact match of the path. An empty path, as fragment() passes, marks no row.
        rows += row(link, link.path == path);
    }
    return rows;
}

QString mobileRow(const NavLink &link, bool active)
{
    const QString badge = link.badge.isEmpty()
        ? QString()
        : QStringLiteral("<span class=\"cv-mob__badge\">%1</span>").arg(escapeHtml(link.badge));
    // All values go into one arg() call, which replaces the markers in a single pass. Chained
    // calls would also replace a "%1" that happens to be part of a title.
    return QStringLiteral("<li><a class=\"%1\" href=\"%2\"><span "
                          "class=\"cv-mob__sublabel\">%3</span>%4</a></li>")
        .arg(classes(QStringLiteral("cv-mob__sublink"), active, QStringLiteral("is-active")),
             link.path, escapeHtml(link.title), badge);
}

// Leaves out the badge, and marks the active row with "active" where the drawer uses "is-active".
QString railRow(const NavLink &link, bool active)
{
    return QStringLiteral(
               "<li><a class=\"%1\" href=\"%2\"><span class=\"cv-sb__label\">%3</span></a></li>")
        .arg(classes(QStringLiteral("cv-sb__link"), active, QStringLiteral("active")), link.path,
             escapeHtml(link.title));
}

// A plain dropdown item without a badge. It has the signature of the other two writers so that
// subRows() can take any of them.
QString switcherRow(const NavLink &link, bool active)
{
    return QStringLiteral("<li><a class=\"%1\" href=\"%2\">%3</a></li>")
        .arg(classes(QStringLiteral("dropdown-item"), active, QStringLiteral("active")), link.path,
             escapeHtml(link.title));
}

// Renders one app of the drawer with its sub-pages. An app is current when the path is its own or
// that of a sub-page, but its link is active only on its own path. On "/geofences/" the entry of
// "Live map" is current, its link is not active, and the sub-row "Geofences" is.
QString mobileApp(const NavApp &app, const QString &path)
{
    const bool current = isCurrentApp(app, path);
    const QString label = QStringLiteral("<span class=\"cv-mob__icon-tile\">%1</span>"
                                         "<span class=\"cv-mob__app-label\">%2</span>")
                              .arg(icon(app.icon), escapeHtml(app.name));
    QString trigger;
    // These apps get no href, so a click does not navigate by itself; the name and the address are
    // left in data attributes for the page's code. A lock is drawn only for locked apps, so a
    // plain button looks like any other entry.
    if (app.locked || app.button) {
        const QString buttonClasses = QStringLiteral("cv-mob__app-btn")
            + (app.locked ? QStringLiteral(" is-locked") : QString())
            + (current ? QStringLiteral(" is-current") : QString());
        trigger = QStringLiteral("<button type=\"button\" class=\"%1\" data-app-name=\"%2\" "
                                 "data-app-url=\"%3\">%4%5</button>")
                      .arg(buttonClasses, escapeHtml(app.name), app.path, label,
                           app.locked ? QStringLiteral("<i class=\"fa-solid fa-lock cv-mob__lock\">"
                                                       "</i>")
                                      : QString());
    } else {
        QString linkClasses = QStringLiteral("cv-mob__app-link");
        if (app.overview)
            linkClasses += QStringLiteral(" is-overview");
        if (app.path == path)
            linkClasses += QStringLiteral(" is-active");
        trigger = QStringLiteral("<a class=\"%1\" href=\"%2\">%3</a>")
                      .arg(linkClasses, app.path, label);
    }
    const QString sublist = app.pages.isEmpty()
        ? QString()
        : QStringLiteral("<ul class=\"cv-mob__sublist\">%1</ul>")
              .arg(subRows(app.pages, path, QStringLiteral("cv-mob__subheading"), mobileRow));
    return QStringLiteral("<li class=\"cv-mob__app\"%1%2>%3%4</li>")
        .arg(menuAttribute(app), current ? QStringLiteral(" data-current-app=\"1\"") : QString(),
             trigger, sublist);
}

// The rows are finished markup and go in as they are; only the name is escaped here.
QString mobileGroup(const QString &key, const QString &name, const QString &rows)
{
    return QStringLiteral("<section class=\"cv-mob__group\" data-group=\"%1\">"
                          "<button type=\"button\" class=\"cv-mob__group-btn\">"
                          "<span class=\"cv-mob__group-name\">%2</span>"
                          "<i class=\"fa-solid fa-chevron-down cv-mob__app-chevron\"></i></button>"
                          "<ul class=\"cv-mob__group-list\">%3</ul></section>\n")
        .arg(key, escapeHtml(name), rows);
}

QString mobileDrawer(const DemoNavigation &navigation, const QString &path)
{
    // Favourites carry no active mark and no lazy menu, so the current page is highlighted only in
    // its own group below.
    QString favouriteRows;
    for (const NavLink &link : favourites())
        favouriteRows
            += QStringLiteral("<li class=\"cv-mob__app\"><a class=\"cv-mob__app-link\" href=\"%1\">"
                              "<span class=\"cv-mob__icon-tile\">%2</span>"
                              "<span class=\"cv-mob__app-label\">%3</span></a></li>")
                   .arg(link.path, icon(QStringLiteral("fa-solid fa-star")),
                        escapeHtml(link.title));
    QString groups
        = mobileGroup(QStringLiteral("favourites"), QStringLiteral("Favourites"), favouriteRows);
    const QList<NavApp> apps = appsOf(navigation);
    // Each round takes one run of apps with the same key. The usual apps give the runs 0 to 5, 5
    // to 8, 8 to 11 and 11 to 12. The inner loop always takes at least the app at first, so the
    // outer loop advances.
    for (qsizetype first = 0; first < apps.size();) {
        qsizetype end = first;
        QString rows;
        while (end < apps.size() && apps[end].groupKey == apps[first].groupKey)
            rows += mobileApp(apps[end++], path);
        groups += mobileGroup(apps[first].groupKey, apps[first].group, rows);
        first = end;
    }
    return QStringLiteral("<div id=\"cv_mobile_drawer\" class=\"cv-mob\" aria-hidden=\"true\">\n"
                          "<a class=\"%1\" href=\"%2\">%3<span>All apps</span></a>\n%4</div>\n")
        .arg(classes(QStringLiteral("cv-mob__all-link"), path == kAllAppsPath,
                     QStringLiteral("is-active")),
             kAllAppsPath, icon(QStringLiteral("fa-solid fa-grip")), groups);
}

// Unlike the drawer, the rail draws every app as a link: a locked one differs by its class alone,
// and a button app not at all. The current class covers the app's sub-pages too.
QString railApp(const NavApp &app, const QString &path)
{
    const bool current = isCurrentApp(app, path);
    QString linkClasses = QStringLiteral("cv-sb__link");
    if (app.overview)
        linkClasses += QStringLiteral(" is-overview");
    if (current)
        linkClasses += QStringLiteral(" is-current");
    const QString children = app.pages.isEmpty()
        ? QString()
        : QStringLiteral("<ul class=\"cv-sb__children\">%1</ul>")
              .arg(subRows(app.pages, path, QStringLiteral("cv-sb__heading"), railRow));
    return QStringLiteral("<div class=\"%1\"%2><div class=\"cv-sb__item\"><a class=\"%3\" "
                          "href=\"%4\">%5<span class=\"cv-sb__label\">%6</span></a></div>%7</div>")
        .arg(
            classes(QStringLiteral("cv-sb__app"), app.locked, QStringLiteral("cv-sb__app--locked")),
            menuAttribute(app), linkClasses, app.path, icon(app.icon), escapeHtml(app.name),
            children);
}

QString rail(const DemoNavigation &navigation, const QString &path)
{
    QString favouriteRows;
    // Passing false keeps a favourite from being highlighted as well as the same page in its
    // group.
    for (const NavLink &link : favourites())
        favouriteRows += railRow(link, false);
    QString groups = QStringLiteral("<div class=\"cv-sb__fav\"><ul class=\"cv-sb__children\">%1"
                                    "</ul></div>\n")
                         .arg(favouriteRows);
    const QList<NavApp> apps = appsOf(navigation);
    // Groups the apps by runs of equal keys as mobileDrawer() does, so both forms depend on the
    // order of appsOf() in the same way.
    for (qsizetype first = 0; first < apps.size();) {
        qsizetype end = first;
        QString rows;
        while (end < apps.size() && apps[end].groupKey == apps[first].groupKey)
            rows += railApp(apps[end++], path);
        groups += QStringLiteral("<div class=\"cv-sb__group\" data-group=\"%1\">"
                                 "<div class=\"cv-sb__group-label\">%2</div>%3</div>\n")
                      .arg(apps[first].groupKey, escapeHtml(apps[first].group), rows);
        first = end;
    }
    return QStringLiteral("<aside class=\"cv-sb\" aria-hidden=\"true\">\n%1</aside>\n").arg(groups);
}

// Rows for a lazy menu. Its request does not say which page asked, so the empty path leaves all
// rows without an active mark.
QString fragment(const QList<NavLink> &links, const QString &headingClass, RowWriter row)
{
    return subRows(links, QString(), headingClass, row);
}

// Answers a lazy menu after an optional delay. The request is taken by value because the coroutine
// goes on after its caller has returned. What is read before the wait must not be relied on after
// it, so the navigation and the account are looked up a second time.
QCoro::Task<DemoResponse> menu(DemoRequest request, DemoState *state)
{
    DemoNavigation &navigation = state->feature<DemoNavigation>();
    if (!state->sessionAccount(request))
        co_return DemoResponse::error(403);
    // Keeps the id rather than the account, since a pointer held across the wait could dangle.
    const qint64 userId = state->sessionAccount(request)->websiteUserId;
    const QString slug = request.pathParameter(QStringLiteral("slug"));
    // Counted once the account is known, so refused requests do not appear. mostMenusInFlight
    // keeps the highest number that waited at the same time: three overlapping requests leave it
    // at 3 after they are done.
    ++navigation.menuRequests;
    ++navigation.menusInFlight;
    navigation.mostMenusInFlight = std::max(navigation.mostMenusInFlight, navigation.menusInFlight);
    std::chrono::milliseconds delay {0};
    // Only "maintenance" and the extra tools can be slowed down; the other menus wait for zero
    // milliseconds.
    if (slug == u"maintenance" && navigation.slowMenuDelay > std::chrono::milliseconds::zero())
        delay = navigation.slowMenuDelay;
    else if (slug.startsWith(u"tool-"))
        delay = navigation.toolMenuDelay;
    // False means that the wait did not run its course. The request then ends without looking at
    // the state again.
    const bool waited = co_await state->delays().wait(delay);
    if (!waited)
        co_return DemoResponse::error(503);
    // The platform state may have been reset meanwhile: count on the live one.
    DemoNavigation &now = state->feature<DemoNavigation>();
    // After a reset the counter starts over and no longer includes this request. Without the lower
    // bound, a count of 0 would drop to -1 and later requests would be counted too low.
    now.menusInFlight = std::max(0, now.menusInFlight - 1);
    // The account may have gone while the menu waited.
    const DemoAccount *account = state->account(userId);
    if (!account)
        co_return DemoResponse::error(403);
    const QList<NavLink> links = menuLinks(*state, *account, slug);
    // Read from the state after the wait, so a switch set while the menu was waiting already
    // applies.
    if (slug == u"reports" && now.reportsMenuFails)
        co_return DemoResponse::error(500, QStringLiteral("The reports menu is unavailable."));
    if (links.isEmpty())
        co_return DemoResponse::error(404);
    // The same links in the three forms of the navigation, so the page can pick the one it shows.
    // The count is that of the links and leaves out heading rows.
    co_return DemoResponse::json(QJsonObject {
        {QStringLiteral("count"), links.size()},
        {QStringLiteral("mobile"),
         fragment(links, QStringLiteral("cv-mob__subheading"), mobileRow)},
        {QStringLiteral("rail"), fragment(links, QStringLiteral("cv-sb__heading"), railRow)},
        {QStringLiteral("switcher"),
         fragment(links, QStringLiteral("app-switcher-subheading"), switcherRow)},
    });
}

// Uses the fleet's content for the path when there is one, and otherwise a placeholder built from
// the title, which fills both places marked %1. The path also goes to the page layout.
DemoResponse navigationPage(DemoState &state, const NavLink &page, const DemoAccount &account,
                            const DemoRequest &request)
{
    const QString content
        = demoFleetPageContent(state, account, page.path, request.query)
              .value_or(QStringLiteral("<div class=\"page-head\"><h1>%1</h1></div>\n"
                                       "<section class=\"card\"><p>The %1 tool of your "
                                       "fleet.</p></section>")
                            .arg(escapeHtml(page.title)));
    return DemoResponse::html(platformPage(page.title, account, page.path, content));
}

} // namespace

// Only the drawer and the rail have a panel. The switcher form returns an empty text, and its rows
// come from platformAppSwitcherRows().
QString platformNavigationPanel(const DemoNavigation &navigation, const QString &path)
{
    switch (navigation.form) {
    case DemoNavigation::Form::Drawer:
        return mobileDrawer(navigation, path);
    case DemoNavigation::Form::Rail:
        return rail(navigation, path);
    case DemoNavigation::Form::Switcher:
        break;
    }
    return {};
}

// Lists the apps other than the current one. The headings follow the displayed group name, not the
// key.
QString platformAppSwitcherRows(const DemoNavigation &navigation, const QString &path)
{
    QString rows;
    QString group;
    for (const NavApp &app : appsOf(navigation)) {
        // Skipped before the heading is written, so a group that holds nothing but the current app
        // leaves no empty heading: on "/guides/", "Customer hub" does not appear. It also means
        // that no sub-row here is ever active.
        if (isCurrentApp(app, path))
            continue;
        if (app.group != group) {
            group = app.group;
            rows += QStringLiteral("<li class=\"app-switcher-group\">%1</li>")
                        .arg(escapeHtml(group));
        }
        const QString submenu = app.pages.isEmpty()
            ? QString()
            : QStringLiteral("<ul class=\"app-switcher-submenu\">%1</ul>")
                  .arg(subRows(app.pages, path, QStringLiteral("app-switcher-subheading"),
                               switcherRow));
        // A locked app stays a link and is marked by a class on its row; button apps look like the
        // rest.
        rows += QStringLiteral("<li%1%2><a class=\"dropdown-item\" href=\"%3\">%4 %5</a>%6</li>")
                    .arg(app.locked ? QStringLiteral(" class=\"app-switcher-locked\"") : QString(),
                         menuAttribute(app), app.path, icon(app.icon), escapeHtml(app.name),
                         submenu);
    }
    return rows;
}

// The selectors must match the id and classes that mobileDrawer(), rail() and
// platformAppSwitcherRows() write, or the menus would show in the page.
QString platformNavigationStyle()
{
    // The drawer and the rail are the platform's narrow-screen forms: off
    // screen until the page opens them, so pages look as they always did.
    return QStringLiteral("#cv_mobile_drawer,.cv-sb,.app-switcher-submenu{display:none}\n");
}

// The handlers keep a reference to the state, which must therefore outlive the router's use of
// them.
void registerNavigationRoutes(Router &router, DemoState &state)
{
    // The lambda is not a coroutine itself: it hands the state to menu() as an argument, so the
    // running task does not depend on the lambda's captures.
    router.addAsync("GET", QStringLiteral("/nav/menu/<slug>/"),
                    [&state](DemoRequest request) { return menu(std::move(request), &state); });
    // Each handler captures its own copy of the page, which carries the title and the path it
    // answers with.
    for (const NavLink &page : ownPages()) {
        addSignedInRoute(router, state, page.path,
                         [&state, page](const DemoAccount &account, const DemoRequest &request) {
                             return navigationPage(state, page, account, request);
                         });
    }
    // One wildcard serves the tools, their pages and their settings, however many extra apps are
    // set.
    addSignedInRoute(router, state, kToolsPath + QStringLiteral("*"),
                     [&state](const DemoAccount &account, const DemoRequest &request) {
                         // The requested path takes the place of a fixed one, so the layout is
                         // told which tool page this is; the title is the same for all of them.
                         return navigationPage(state,
                                               {QStringLiteral("Fleet tool"), request.path, {}, {}},
                                               account, request);
                     });
}
