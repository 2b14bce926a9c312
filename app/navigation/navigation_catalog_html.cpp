/*
 * Turns the platform's rendered navigation, and the JSON replies of its lazy menus, into one list
 * of apps with their pages. parseDocument checks that the page is a signed-in one, then lets a
 * DocumentReader walk the drawer, the rail or the switcher; rows pass through addApp, links
 * through pageOf and safeUrl. Rows with a menu address leave a MenuJob that names its app by
 * index, so the order of the apps matters until the jobs are done. parseMenu and applyMenu later
 * bring a fetched menu into its app. Pages are matched by address throughout, and broken input is
 * reported by exception through fail.
 */
#include "app/navigation/navigation_catalog_html.h"

#include "app/navigation/navigation_text.h"
#include "toolkit/html/css_selector.h"
#include "toolkit/html/html_document.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>

namespace navigation_html {

namespace {

using navigation_text::cut;
using navigation_text::jsTrim;
using navigation_text::textOf;

// The id of the list parseMenu wraps around a menu fragment, by which it finds the rows again
// after parsing.
const QString kFragmentId = QStringLiteral("corvessen-catalog-fragment");

// The kind of markup a row comes from. It decides which link linkOfRow accepts and which nested
// lists mergeSubPages reads.
enum class Source {
    Mobile,
    Rail,
    Flyout,
    Switcher,
};

// Doesn't return, so code after a failed check can rely on the checked condition. During a menu
// job the exception only marks the app as failed; from parseDocument it ends the load.
[[noreturn]] void fail(const char *message)
{
    throw NavigationCatalogApiException(QString::fromLatin1(message));
}

// Compares whole class names: "is-active" doesn't count as "active". A null element has no class,
// so callers may pass the result of a failed lookup.
bool hasClass(const HtmlElement &element, QStringView name)
{
    if (!element)
        return false;
    const QStringList classes = element.classes();
    return std::any_of(classes.begin(), classes.end(),
                       [&](const QString &candidate) { return candidate == name; });
}

// The simple test "tag.class": an empty tag or class tests nothing.
bool is(const HtmlElement &element, QStringView tag, QStringView className)
{
    return element && (tag.isEmpty() || element.tagName() == tag)
        && (className.isEmpty() || hasClass(element, className));
}

// Looks at direct children only, so a link in a nested list isn't mistaken for the row's own.
HtmlElement firstChild(const HtmlElement &element, QStringView tag, QStringView className)
{
    if (!element)
        return {};
    for (const HtmlElement &child : element.children()) {
        if (is(child, tag, className))
            return child;
    }
    return {};
}

// The search starts at the element itself, and a null element gives a null result.
HtmlElement ancestorOrSelf(HtmlElement element, QStringView tag, QStringView className)
{
    for (; element; element = element.parent()) {
        if (is(element, tag, className))
            return element;
    }
    return {};
}

bool isInside(HtmlElement element, const HtmlElement &container)
{
    for (; element; element = element.parent()) {
        if (element == container)
            return true;
    }
    return false;
}

// A missing attribute and an empty one give the same empty string; callers that must tell them
// apart read the attribute directly.
QString attributeOf(const HtmlElement &element, QStringView name)
{
    return element ? element.attribute(name).value_or(QString()) : QString();
}

// Prefers a label element, then the element's text without icons, badges and locks, then its title
// attribute cut to 180 characters. A label that exists but is empty leads straight to the title,
// not to the rest of the text.
QString nameOf(const HtmlElement &element)
{
    static const CssSelector labels(
        u".cv-sb__label, .cv-mob__app-label, .cv-mob__sublabel, .card-text");
    static const CssSelector decorations(u"i, svg, .badge, .cv-mob__badge, .cv-mob__lock, "
                                         u".cv-mob__app-chevron, .app-switcher-flyout__caret, "
                                         u".app-switcher-lock");
    const HtmlElement label = element.querySelector(labels);
    QString name = label ? textOf(label.text()) : textOf(element.textWithout(decorations));
    if (name.isEmpty())
        name = cut(jsTrim(attributeOf(element, u"title")), 180);
    return name;
}

// Keeps the classes that name the icon and drops those for size, spin or width, as well as
// unrelated ones: "fa-solid fa-chart-line fa-2x me-2" gives "fa-solid fa-chart-line". An icon
// inside the icon tile goes before any other.
QString iconOf(const HtmlElement &element)
{
    static const QRegularExpression kept(QStringLiteral("^(?:fa[a-z]*|fa-[a-z0-9-]+)$"));
    static const QRegularExpression dropped(QStringLiteral("^fa-(?:2x|[0-9]+x|spin|fw)$"));
    const HtmlElement tile = element.querySelector(u".cv-mob__icon-tile");
    const HtmlElement icon = (tile ? tile : element).querySelector(u"i");
    // A chevron or a lock is decoration of the row, so it yields no icon at all.
    if (!icon || hasClass(icon, u"cv-mob__app-chevron") || hasClass(icon, u"cv-mob__lock"))
        return {};
    QStringList classes;
    for (const QString &name : navigation_text::jsSplit(attributeOf(icon, u"class"))) {
        if (kept.match(name).hasMatch() && !dropped.match(name).hasMatch())
            classes.append(name);
    }
    return cut(classes.join(u' '), 160);
}

bool sameOrigin(const QUrl &url, const QUrl &origin)
{
    const auto port
        = [](const QUrl &address) { return address.port(address.scheme() == u"http" ? 80 : 443); };
    return url.scheme() == origin.scheme() && url.host() == origin.host()
        && port(url) == port(origin);
}

QString decodedName(const QString &encoded)
{
    QByteArray bytes = encoded.toUtf8();
    // Must come before the percent-decoding: a plain "+" stands for a space, but "%2B" has to end
    // up as a real plus sign.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QStringList queryNames(const QUrl &url)
{
    QStringList names;
    // Splits while the query is still encoded, so a "%26" inside a value doesn't start a new pair.
    // "a=1&b" gives "a" and "b".
    for (const QString &pair : url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts))
        names.append(decodedName(pair.section(u'=', 0, 0)));
    return names;
}

struct Context
{
    QUrl origin;
    // What the links' addresses are resolved against.
    QUrl base;
};

// Accepts a link only if following it opens a page: links that run a script, download, act as a
// button or are disabled or locked give nothing, and so do links without a name or with an address
// safeUrl refuses. The section comes from the caller, which knows the heading above the row.
std::optional<MutablePage> pageOf(const HtmlElement &link, const QString &section,
                                  const Context &context)
{
    if (!link || link.hasAttribute(u"onclick") || link.hasAttribute(u"download")
        || link.hasAttribute(u"data-nav-layout") || attributeOf(link, u"role") == u"button"
        || attributeOf(link, u"aria-disabled") == u"true")
        return std::nullopt;
    for (const char16_t *refused : {u"disabled", u"cv-sb__edit", u"is-locked", u"is-fav-edit"}) {
        if (hasClass(link, refused))
            return std::nullopt;
    }
    // The lock is marked on the app's row rather than on its links, hence the look at the
    // ancestors.
    if (ancestorOrSelf(link, {}, u"cv-sb__app--locked")
        || ancestorOrSelf(link, {}, u"app-switcher-locked"))
        return std::nullopt;
    MutablePage page;
    page.title = nameOf(link);
    const std::optional<QUrl> url = safeUrl(link.attribute(u"href"), context.origin, context.base);
    if (page.title.isEmpty() || !url)
        return std::nullopt;
    page.url = *url;
    page.section = section;
    page.badge = cut(textOf(link.querySelector(u".cv-mob__badge").text()), 40);
    page.icon = iconOf(link);
    page.active = hasClass(link, u"is-active") || hasClass(link, u"active");
    return page;
}

// Gives the row's own link, or null when the row has none of the expected kind. parseMenu also
// uses it to see whether a fragment has the markup it expects.
HtmlElement linkOfRow(const HtmlElement &row, Source source)
{
    switch (source) {
    case Source::Mobile:
        return firstChild(row, u"a", u"cv-mob__sublink");
    case Source::Rail:
        return firstChild(row, u"a", u"cv-sb__link");
    case Source::Flyout:
    case Source::Switcher:
        break;
    }
    return firstChild(row, u"a", {});
}

// A heading row gives its text as the section to the links after it, until the next heading. Links
// above the first heading have an empty section. Rows without an acceptable link are passed over,
// and duplicates stay in until mergePages.
QList<MutablePage> pagesFrom(const HtmlElement &root, Source source, const Context &context)
{
    QList<MutablePage> pages;
    QString section;
    for (const HtmlElement &row : root.children()) {
        if (hasClass(row, u"cv-sb__heading") || hasClass(row, u"app-switcher-subheading")
            || hasClass(row, u"cv-mob__subheading")) {
            section = textOf(row.text());
            continue;
        }
        if (std::optional<MutablePage> page = pageOf(linkOfRow(row, source), section, context))
            pages.append(*page);
    }
    return pages;
}

// Adds pages while keeping each address once. The first entry keeps its place, title and icon; a
// later one only fills an empty section or badge and can turn `active` on. So the order of the
// merges decides whose title is shown.
void mergePages(QList<MutablePage> &into, const QList<MutablePage> &pages)
{
    for (const MutablePage &page : pages) {
        const auto found = std::find_if(into.begin(), into.end(), [&](const MutablePage &known) {
            return known.url == page.url;
        });
        if (found == into.end()) {
            into.append(page);
            continue;
        }
        if (found->section.isEmpty())
            found->section = page.section;
        if (found->badge.isEmpty())
            found->badge = page.badge;
        found->active = found->active || page.active;
    }
    // Checked after the merge, so `into` has already grown when this throws.
    if (into.size() > kMaxPages)
        fail("Navigation catalog exceeds the page limit.");
}

// Gives the address of the row's lazy menu, or nothing when the row has none or it isn't
// acceptable; the app then just gets no job.
std::optional<QUrl> menuUrlOf(const HtmlElement &row, const Context &context)
{
    static const QRegularExpression menuPath(QStringLiteral("^/nav/menu/[a-zA-Z0-9_-]+/$"));
    const std::optional<QString> attribute = row.attribute(u"data-menu-url");
    if (!attribute)
        return std::nullopt;
    const QString raw = jsTrim(*attribute);
    if (raw.isEmpty() || raw.contains(u'#'))
        return std::nullopt;
    const QUrl relative(raw);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl url = context.base.resolved(relative);
    // The path is tested after resolving, so dot segments can't lead elsewhere. "/nav/menu/crm/"
    // passes; "/nav/menu/crm" and "/nav/menu/crm/edit/" don't.
    if (!url.isValid() || !sameOrigin(url, context.origin) || !url.userInfo().isEmpty()
        || url.hasFragment() || !menuPath.match(url.path(QUrl::FullyEncoded)).hasMatch())
        return std::nullopt;
    return url;
}

// Makes a readable id from the path: "/crm/orders/" becomes "crm-orders", the root becomes "home".
// The query plays no part, so two addresses can share a base; uniqueId separates them.
QString idBase(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    if (path == u"/")
        return QStringLiteral("home");
    static const QRegularExpression edges(QStringLiteral("^/+|/+$"));
    QString base = path;
    base.remove(edges);
    base.replace(u'/', u'-');
    return base.isEmpty() ? QStringLiteral("home") : base;
}

// Gathers the apps, favourites and menu jobs of one page in `result`. The read methods differ only
// in how they find rows, triggers and groups; addApp does the merging for all of them.
class DocumentReader
{
public:
    explicit DocumentReader(Context context)
        : m_context(std::move(context))
    { }

    ParsedDocument result;

    // Adds the app a row stands for, or merges the row into the app that already has the same
    // landing address. A row without a usable landing is dropped whole, with its sub-pages and its
    // menu.
    void addApp(const HtmlElement &row, const HtmlElement &trigger, const QString &group,
                Source source, const QString &groupKey)
    {
        std::optional<Landing> landing = landingOf(row, trigger, source);
        if (!landing)
            return;
        auto found
            = std::find_if(result.apps.begin(), result.apps.end(),
                           [&](const MutableApp &app) { return app.url == landing->page.url; });
        if (found == result.apps.end()) {
            MutableApp app;
            app.id = uniqueId(idBase(landing->page.url));
            app.name = landing->page.title;
            app.icon = landing->page.icon;
            app.url = landing->page.url;
            app.group = group;
            app.groupKey = groupKey;
            app.isOverview = landing->overview;
            app.isCurrent = landing->current;
            result.apps.append(app);
            found = result.apps.end() - 1;
        } else {
            // A repeated row can add a missing group key or turn a flag on, but the app keeps its
            // first name, icon and group label.
            if (found->groupKey.isEmpty())
                found->groupKey = groupKey;
            found->isOverview = found->isOverview || landing->overview;
            found->isCurrent = found->isCurrent || landing->current;
        }
        const qsizetype index = found - result.apps.begin();
        // The landing page goes in before the sub-pages, so for a new app it stands first in the
        // list, even if the sub-list names it again.
        mergePages(result.apps[index].pages, {landing->page});
        mergeSubPages(result.apps[index], row, source);
        const std::optional<QUrl> menu = menuUrlOf(row, m_context);
        if (!menu)
            return;
        // The same app may appear in several rows with the same menu; one request for it is
        // enough.
        const bool known
            = std::any_of(result.jobs.begin(), result.jobs.end(),
                          [&](const MenuJob &job) { return job.app == index && job.url == *menu; });
        if (!known)
            result.jobs.append({index, *menu});
    }

    // Reads the mobile drawer: the link to all apps, then each group. The favourites group feeds
    // result.favourites instead of making apps, so a favourite app doesn't appear as an app of
    // that group.
    void readDrawer(const HtmlElement &drawer)
    {
        if (std::optional<MutablePage> all
            = pageOf(drawer.querySelector(u"a.cv-mob__all-link"), {}, m_context))
            result.allApps = *all;
        for (const HtmlElement &section : drawer.querySelectorAll(u"section.cv-mob__group")) {
            const QString key = cut(jsTrim(attributeOf(section, u"data-group")), 80);
            const HtmlElement list = firstChild(section, u"ul", u"cv-mob__group-list");
            if (!list)
                continue;
            if (key == u"favourites") {
                for (const HtmlElement &row : list.children())
                    mergeFavourite(
                        pageOf(firstChild(row, u"a", u"cv-mob__app-link"), {}, m_context));
                continue;
            }
            const QString label = textOf(firstChild(section, u"button", u"cv-mob__group-btn")
                                             .querySelector(u".cv-mob__group-name")
                                             .text());
            for (const HtmlElement &row : list.children()) {
                if (!is(row, u"li", u"cv-mob__app"))
                    continue;
                // An app without sub-pages in the drawer may be a plain link, one that unfolds may
                // be a button; landingOf reads the two differently.
                HtmlElement trigger = firstChild(row, u"a", u"cv-mob__app-link");
                if (!trigger)
                    trigger = firstChild(row, u"button", u"cv-mob__app-btn");
                addApp(row, trigger, label, Source::Mobile, key);
            }
        }
    }

    void readRail(const HtmlElement &rail)
    {
        for (const HtmlElement &row : rail.querySelectorAll(u".cv-sb__app")) {
            if (hasClass(row, u"cv-sb__app--locked"))
                continue;
            const HtmlElement group = ancestorOrSelf(row, {}, u"cv-sb__group");
            const QString key = cut(jsTrim(attributeOf(group, u"data-group")), 80);
            const QString label = textOf(firstChild(group, {}, u"cv-sb__group-label").text());
            const HtmlElement trigger
                = firstChild(firstChild(row, {}, u"cv-sb__item"), u"a", u"cv-sb__link");
            addApp(row, trigger, label, Source::Rail, key);
        }
        // The favourites may be rendered both as an unfolded list and as a flyout. Both are read,
        // and merging by address leaves one entry for each page.
        for (const HtmlElement &list :
             rail.querySelectorAll(u".cv-sb__fav .cv-sb__children, .cv-sb__fav .cv-sb__flyout")) {
            const Source source
                = hasClass(list, u"cv-sb__children") ? Source::Rail : Source::Flyout;
            mergePages(result.favourites, pagesFrom(list, source, m_context));
        }
    }

    // Reads the app switcher, whose rows are flat: a group row names the group of the rows after
    // it. The pages of the app now open aren't in the switcher but in the navigation bar, and are
    // joined to their app at the end.
    void readSwitcher(const HtmlElement &switcher, const HtmlElement &nav)
    {
        QString group;
        for (const HtmlElement &row : switcher.children()) {
            if (hasClass(row, u"app-switcher-group")) {
                group = textOf(row.text());
                continue;
            }
            if (hasClass(row, u"app-switcher-locked") || hasClass(row, u"app-switcher-navlayout"))
                continue;
            addApp(row, firstChild(row, u"a", u"dropdown-item"), group, Source::Switcher, {});
        }
        // With no pages in the bar there is nothing to attach, so the apps stay as read.
        const QList<MutablePage> current = currentPages(nav);
        if (current.isEmpty())
            return;
        const HtmlElement button = nav.querySelector(u"#appSwitcherDropdown");
        const QString name = attributeOf(button, u"title");
        if (!name.isEmpty()) {
            // The switcher button's title is matched with the app names exactly; the first app of
            // that name gets the pages.
            for (MutableApp &app : result.apps) {
                if (app.name == name) {
                    mergePages(app.pages, current);
                    return;
                }
            }
        }
        // Each run of other characters becomes one hyphen: a title of "Stock & Orders" gives the
        // id "current-stock-orders". Without a title it is "current-pages".
        static const QRegularExpression notAlphanumeric(QStringLiteral("[^a-z0-9]+"));
        MutableApp app;
        app.id = QStringLiteral("current-")
            + (name.isEmpty() ? QStringLiteral("pages") : name.toLower());
        app.id.replace(notAlphanumeric, QStringLiteral("-"));
        app.name = name.isEmpty() || name == u"Apps" ? QStringLiteral("Current app") : name;
        app.icon = iconOf(button);
        app.url = current.first().url;
        app.pages = current;
        // Putting the app in front moves all others up by one, and the jobs name apps by index. A
        // job for app 0 must now say 1, or its menu would be merged into the wrong app.
        result.apps.prepend(app);
        for (MenuJob &job : result.jobs)
            ++job.app;
    }

    void mergeFavourite(const std::optional<MutablePage> &page)
    {
        if (page)
            mergePages(result.favourites, {*page});
    }

private:
    // What a row's trigger says about its app: the page it opens, and the two flags that belong to
    // the app rather than to the page.
    struct Landing
    {
        MutablePage page;
        bool overview = false;
        bool current = false;
    };

    // Finds the page an app opens. Nothing is returned when the trigger is missing, disabled or
    // has no usable name or address.
    std::optional<Landing> landingOf(const HtmlElement &row, const HtmlElement &trigger,
                                     Source source) const
    {
        if (!trigger)
            return std::nullopt;
        const bool rowCurrent = attributeOf(row, u"data-current-app") == u"1";
        // A drawer button has no href: its address is in data-app-url and its spare name in
        // data-app-name, so pageOf can't read it. The address still goes through safeUrl like a
        // link's.
        if (source == Source::Mobile && is(trigger, u"button", u"cv-mob__app-btn")) {
            if (trigger.hasAttribute(u"onclick")
                || attributeOf(trigger, u"aria-disabled") == u"true"
                || hasClass(trigger, u"disabled") || hasClass(trigger, u"is-locked"))
                return std::nullopt;
            Landing landing;
            landing.page.title = nameOf(trigger);
            if (landing.page.title.isEmpty())
                landing.page.title = cut(jsTrim(attributeOf(trigger, u"data-app-name")), 180);
            const std::optional<QUrl> url
                = safeUrl(trigger.attribute(u"data-app-url"), m_context.origin, m_context.base);
            if (landing.page.title.isEmpty() || !url)
                return std::nullopt;
            landing.page.url = *url;
            landing.page.icon = iconOf(trigger);
            landing.current = hasClass(trigger, u"is-current") || rowCurrent;
            return landing;
        }
        const std::optional<MutablePage> page = pageOf(trigger, {}, m_context);
        if (!page)
            return std::nullopt;
        Landing landing {*page, hasClass(trigger, u"is-overview"), false};
        landing.current = page->active || hasClass(trigger, u"is-current")
            || hasClass(trigger, u"is-active") || rowCurrent;
        return landing;
    }

    // The first app keeps the plain base and later ones are numbered from 2: "crm", "crm-2",
    // "crm-3". The loop ends because only finitely many ids are taken.
    QString uniqueId(const QString &base) const
    {
        const auto taken = [&](const QString &id) {
            return std::any_of(result.apps.begin(), result.apps.end(),
                               [&](const MutableApp &app) { return app.id == id; });
        };
        QString id = base;
        for (int suffix = 2; taken(id); ++suffix)
            id = base + u'-' + QString::number(suffix);
        return id;
    }

    // Merges the sub-pages already rendered in the row. A rail row can have an unfolded list and a
    // flyout, so both are read; the other sources have one list.
    void mergeSubPages(MutableApp &app, const HtmlElement &row, Source source) const
    {
        static const CssSelector mobile(u"ul.cv-mob__sublist");
        static const CssSelector rail(u".cv-sb__children");
        static const CssSelector switcher(u".app-switcher-submenu");
        const CssSelector &selector = source == Source::Mobile ? mobile
            : source == Source::Rail                           ? rail
                                                               : switcher;
        if (const HtmlElement list = row.querySelector(selector))
            mergePages(app.pages, pagesFrom(list, source, m_context));
        if (source != Source::Rail)
            return;
        if (const HtmlElement flyout = row.querySelector(u".cv-sb__flyout"))
            mergePages(app.pages, pagesFrom(flyout, Source::Flyout, m_context));
    }

    // Collects the pages of the open app from the navigation bar. An item without a drop-down is a
    // page itself; otherwise the pages of its drop-down are taken.
    QList<MutablePage> currentPages(const HtmlElement &nav) const
    {
        QList<MutablePage> current;
        const HtmlElement bar = nav.querySelector(u"#navbarNav");
        if (!bar)
            return current;
        for (const HtmlElement &item : bar.querySelectorAll(u".nav-item")) {
            const HtmlElement trigger = firstChild(item, u"a", u"nav-link");
            const HtmlElement menu = firstChild(item, {}, u"dropdown-menu");
            if (!menu) {
                if (std::optional<MutablePage> page = pageOf(trigger, {}, m_context))
                    mergePages(current, {*page});
                continue;
            }
            const QString label = trigger ? nameOf(trigger) : QString();
            QList<MutablePage> pages = pagesFrom(menu, Source::Switcher, m_context);
            for (MutablePage &page : pages) {
                // Joins the drop-down's label with the heading inside it: label "Sales" and
                // section "Orders" give "Sales · Orders". A page without a section gets just
                // "Sales", and one whose section equals the label keeps it unrepeated.
                if (!label.isEmpty() && !page.section.isEmpty() && label != page.section)
                    page.section = label + QStringLiteral(" · ") + page.section;
                else if (page.section.isEmpty())
                    page.section = label;
            }
            mergePages(current, pages);
        }
        return current;
    }

    Context m_context;
};

} // namespace

// The badge and the active flag are written only when set, so a reader of the JSON has to take a
// missing key as none or false.
QJsonObject MutablePage::toJson() const
{
    QJsonObject object {
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("section"), section},
    };
    if (!badge.isEmpty())
        object.insert(QStringLiteral("badge"), badge);
    if (active)
        object.insert(QStringLiteral("active"), true);
    return object;
}

QJsonObject MutableApp::toJson() const
{
    QJsonObject object {
        {QStringLiteral("id"), id},       {QStringLiteral("name"), name},
        {QStringLiteral("icon"), icon},   {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
        {QStringLiteral("group"), group},
    };
    if (!groupKey.isEmpty())
        object.insert(QStringLiteral("groupKey"), groupKey);
    if (isOverview)
        object.insert(QStringLiteral("isOverview"), true);
    if (isCurrent)
        object.insert(QStringLiteral("isCurrent"), true);
    QJsonArray list;
    for (const MutablePage &page : pages)
        list.append(page.toJson());
    object.insert(QStringLiteral("pages"), list);
    return object;
}

// Counts entries, not distinct addresses: a page listed under two apps counts twice. Favourites
// aren't counted.
int ParsedDocument::pageCount() const
{
    int count = 0;
    for (const MutableApp &app : apps)
        count += int(app.pages.size());
    return count;
}

// Any failed app makes `complete` false, though the pages already rendered for that app are still
// in the list.
QJsonObject ParsedDocument::toCatalogueDocument(const QStringList &failedApps) const
{
    QJsonArray appList;
    for (const MutableApp &app : apps)
        appList.append(app.toJson());
    QJsonArray favouriteList;
    for (const MutablePage &page : favourites)
        favouriteList.append(page.toJson());
    QJsonObject document {
        {QStringLiteral("version"), 1},
        {QStringLiteral("apps"), appList},
        {QStringLiteral("favourites"), favouriteList},
        {QStringLiteral("complete"), failedApps.isEmpty()},
        {QStringLiteral("failedApps"), QJsonArray::fromStringList(failedApps)},
    };
    if (allApps)
        document.insert(QStringLiteral("allApps"), allApps->toJson());
    return document;
}

ParsedDocument parseDocument(const QString &html, const QUrl &origin, const QUrl &pageUrl)
{
    const std::optional<HtmlDocument> document = HtmlDocument::parseWithin(html);
    if (!document)
        fail("Authenticated platform navigation is unavailable.");
    return parseDocument(*document, origin, pageUrl);
}

// Checks come first, from cheap to specific: the address, the signs of a signed-in page, then a
// known form of navigation. Only then are apps read, and the limits are tested on the result.
ParsedDocument parseDocument(const HtmlDocument &document, const QUrl &origin, const QUrl &pageUrl)
{
    // The word must start a path segment and end at a slash, hyphen, underscore or the path's end:
    // "/accounts/login/" matches, "/loginhelp/" doesn't.
    static const QRegularExpression signInPath(
        QStringLiteral("/(?:login|logout|sign-?in|kiosk)(?:[/_-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (signInPath.match(pageUrl.path(QUrl::FullyEncoded)).hasMatch())
        fail("Navigation requires an authenticated platform page.");
    const HtmlElement account = document.getElementById(u"userDropdown");
    const HtmlElement nav = ancestorOrSelf(account, u"nav", u"navbar");
    const HtmlElement bell = document.getElementById(u"bellNotificationsDropdown");
    // The account menu and the notification bell must both sit in the same navigation bar. A page
    // that has only one of them isn't taken for a signed-in page.
    if (!nav || !bell || !isInside(bell, nav))
        fail("Authenticated platform navigation is unavailable.");

    const HtmlElement drawer = document.getElementById(u"cv_mobile_drawer");
    const HtmlElement rail = document.querySelector(u".cv-sb");
    const HtmlElement switcher
        = nav.querySelector(u".dropdown-menu[aria-labelledby=\"appSwitcherDropdown\"]");
    if (!drawer && !rail && !switcher)
        fail("Unrecognised platform navigation.");
    DocumentReader reader(Context {origin, pageUrl});
    if (drawer)
        reader.readDrawer(drawer);
    // The drawer goes first. The rail is read only if the drawer gave no app, and the switcher
    // only if there is no rail either, so the forms don't mix their apps. Favourites already found
    // in the drawer are kept.
    if (reader.result.apps.isEmpty() && rail)
        reader.readRail(rail);
    else if (reader.result.apps.isEmpty() && switcher)
        reader.readSwitcher(switcher, nav);
    for (const HtmlElement &tile : document.querySelectorAll(u"#qa_tiles a.card-link"))
        reader.mergeFavourite(pageOf(tile, {}, Context {origin, pageUrl}));
    if (reader.result.apps.isEmpty())
        fail("No recognised platform pages are available.");
    if (reader.result.apps.size() > kMaxApps || reader.result.pageCount() > kMaxPages)
        fail("Navigation catalog exceeds its limits.");
    return reader.result;
}

// Checks a menu reply step by step and returns its pages, not yet merged. Each failed check
// throws, which costs only this one menu. An empty result is valid and differs from a failure.
QList<MutablePage> parseMenu(const QByteArray &body, const QByteArray &contentType,
                             const QUrl &menuUrl, const QUrl &origin)
{
    // Accepts "application/json; charset=utf-8" and suffixed types such as
    // "application/problem+json", but not "text/html".
    static const QRegularExpression jsonType(
        QStringLiteral("^application/(?:json|[a-z0-9.+-]+\\+json)(?:\\s*;|$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (!jsonType.match(QString::fromLatin1(contentType)).hasMatch())
        fail("Invalid menu content type.");
    QJsonParseError error;
    // Going through QString replaces malformed UTF-8 with the replacement character, so a stray
    // byte in a title doesn't make the JSON parser refuse the whole menu.
    const QJsonDocument json = QJsonDocument::fromJson(QString::fromUtf8(body).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        fail("Invalid menu JSON.");
    const QJsonObject reply = json.object();
    const QJsonValue count = reply.value(u"count");
    // A missing or non-numeric count becomes -1. JSON numbers are doubles, so 3.5 has to be
    // refused explicitly.
    const double number = count.toDouble(-1);
    if (!count.isDouble() || number != std::floor(number) || number < 0 || number > kMaxPages)
        fail("Invalid menu page count.");

    const QJsonValue mobile = reply.value(u"mobile");
    const QJsonValue rail = reply.value(u"rail");
    Source source = Source::Switcher;
    QJsonValue chosen = reply.value(u"switcher");
    // A non-empty mobile fragment wins. The rail's is taken when mobile is empty or absent and
    // rail is a string, even an empty one. With neither a string, the check below refuses the
    // reply.
    if ((mobile.isString() && !mobile.toString().isEmpty()) || !rail.isString()) {
        source = Source::Mobile;
        chosen = mobile;
    } else {
        source = Source::Rail;
        chosen = rail;
    }
    if (!chosen.isString() || chosen.toString().size() > kMaxFragment)
        fail("Invalid menu fragment.");

    // The wrapper makes the fragment's rows direct children of one known list, the shape pagesFrom
    // and linkOfRow expect.
    const std::optional<HtmlDocument> document
        = HtmlDocument::parseWithin(QStringLiteral("<ul id=\"%1\">").arg(kFragmentId)
                                    + chosen.toString() + QStringLiteral("</ul>"));
    const HtmlElement list = document ? document->getElementById(kFragmentId) : HtmlElement();
    if (!list)
        fail("Unsafe menu fragment.");
    const QList<HtmlElement> inside = list.querySelectorAll(u"*");
    if (inside.size() > kMaxFragmentElements || list.querySelector(u"script, iframe, form, base"))
        fail("Unsafe menu fragment.");

    // Relative links in a fragment are resolved against the menu's own address, not the page's.
    const Context context {origin, menuUrl};
    // If the reply announces pages but no row has the expected link, the markup isn't understood;
    // failing marks the app instead of passing it off as empty. A count of 0 may come with no
    // rows. The count isn't compared with the number of pages read.
    if (number >= 1) {
        const QList<HtmlElement> rows = list.children();
        const bool recognised = std::any_of(rows.begin(), rows.end(), [&](const HtmlElement &row) {
            return bool(linkOfRow(row, source));
        });
        if (!recognised)
            fail("Unrecognised menu fragment.");
    }
    return pagesFrom(list, source, context);
}

// Puts the menu's pages first, then the rendered ones it doesn't list, and moves the app's own
// page to the front. With Home as the app's page, rendered [Home, Old, Sales] and menu [Sales,
// Stock] give [Home, Sales, Stock, Old]. For a page in both, the menu's entry replaces the
// rendered one.
void applyMenu(MutableApp &app, const QList<MutablePage> &menu)
{
    // Built apart from the app, so a merge that throws at the limit leaves app.pages as it was.
    QList<MutablePage> pages;
    mergePages(pages, menu);
    QList<MutablePage> rendered;
    for (const MutablePage &page : std::as_const(app.pages)) {
        const bool listed = std::any_of(menu.begin(), menu.end(), [&](const MutablePage &known) {
            return known.url == page.url;
        });
        if (!listed)
            rendered.append(page);
    }
    mergePages(pages, rendered);
    const auto own = std::find_if(pages.begin(), pages.end(),
                                  [&](const MutablePage &page) { return page.url == app.url; });
    // Rotating moves only this page: the ones before it shift back by one and keep their order.
    if (own != pages.end() && own != pages.begin())
        std::rotate(pages.begin(), own, own + 1);
    app.pages = pages;
}

// Decides whether an address may become a page in the catalogue: it must stay on the platform's
// origin and not look like an action, a sign-in step or a raw endpoint. Links, drawer buttons and
// menu rows all pass through here.
std::optional<QUrl> safeUrl(const std::optional<QString> &raw, const QUrl &origin, const QUrl &base)
{
    static const QRegularExpression refusedStart(
        QStringLiteral("^\\s*(?:#|javascript:|data:|mailto:|tel:)"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches a whole segment anywhere in the path, not just at the start: "/crm/api/items" is
    // refused, while "/apps/" passes because "app" must end there.
    static const QRegularExpression refusedRoot(QStringLiteral("/(?:api|app|kiosk)(?:/|$)"),
                                                QRegularExpression::CaseInsensitiveOption);
    // Refuses "/users/delete/5" and "/reset-password/", whose word ends at a separator, but lets
    // "/exports/" through.
    static const QRegularExpression refusedStep(
        QStringLiteral("/(?:login|logout|sign-?in|sign-?out|log-?out|session|switch[-_]?client|"
                       "set[-_]?client|delete|remove|destroy|activate|deactivate|reset|toggle|"
                       "export|download)(?:[/_-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression refusedName(
        QStringLiteral("^(?:action|logout|delete|download|export|nav_layout|switch_client)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!raw || jsTrim(*raw).isEmpty() || raw->contains(u'#')
        || refusedStart.match(*raw).hasMatch())
        return std::nullopt;
    const QUrl relative(jsTrim(*raw));
    if (!relative.isValid())
        return std::nullopt;
    // The tests below look at the resolved address, since a relative one shows neither its host
    // nor its full path.
    const QUrl url = base.resolved(relative);
    if (!url.isValid() || !sameOrigin(url, origin)
        || (url.scheme() != u"https" && url.scheme() != u"http") || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString path = url.path(QUrl::FullyEncoded);
    // The two exceptions are exact paths and lift only the first test. Menu addresses are refused
    // because they return JSON fragments, not pages.
    if ((refusedRoot.match(path).hasMatch() && path != u"/api/docs/" && path != u"/kiosk/screens/")
        || refusedStep.match(path).hasMatch() || path.startsWith(u"/nav/menu/"))
        return std::nullopt;
    // Names are compared decoded and whole, so "?download=1" is refused even when percent-encoded,
    // while "?downloads=1" passes. Values aren't looked at.
    for (const QString &name : queryNames(url)) {
        if (refusedName.match(name).hasMatch())
            return std::nullopt;
    }
    return navigation_text::platformPageUri(url, origin);
}

} // namespace navigation_html
