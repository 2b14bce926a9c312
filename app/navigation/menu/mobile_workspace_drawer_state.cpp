/*
 * Works out which rows the mobile menu has, which of them show and which messages replace or join
 * them. A new catalogue or current page first opens the default groups, then builds two full
 * lists, one for the menu and one for searching. Expanding, collapsing and typing only recompute a
 * list of indexes into whichever of the two is in use. That makes those steps cheap and leaves the
 * rows at fixed addresses, which the list's height cache depends on. Load state is kept apart and
 * affects the messages only.
 */
#include "app/navigation/menu/mobile_workspace_drawer_state.h"

#include "app/navigation/package_group.h"

#include <QRegularExpression>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// Anything but 1 takes the plural, 0 included.
QString countText(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

// A labelled group counts its apps that are not overview entries, unless
// every one of them is.
qsizetype groupCount(const QList<NavigationApp> &apps)
{
    const qsizetype plain = std::count_if(apps.cbegin(), apps.cend(),
                                          [](const NavigationApp &app) { return !app.isOverview; });
    // Two plain apps and one overview count as 2; a group of two overviews alone counts as 2 as
    // well, never as 0.
    return plain == 0 ? apps.size() : plain;
}

// Missing parts are skipped and repeated ones appear once, at their first place: a group and an
// app both called "Sales" give just "Sales".
QString captionOf(const QList<std::optional<QString>> &keywords)
{
    QStringList parts;
    for (const std::optional<QString> &keyword : keywords) {
        if (keyword && !parts.contains(*keyword))
            parts.append(*keyword);
    }
    return parts.join(u" · "_s);
}

// Terms get the same normalising as the stored search texts, without which the plain contains()
// test would miss matches that differ in case or spelling.
QStringList searchTerms(const QString &query)
{
    static const QRegularExpression whiteSpace(u"\\s+"_s);
    QStringList terms = query.split(whiteSpace, Qt::SkipEmptyParts);
    for (QString &term : terms)
        term = MobileWorkspaceDrawerState::normalizeSearchTerm(term);
    return terms;
}

} // namespace

void MobileWorkspaceDrawerState::setCatalog(std::shared_ptr<const NavigationCatalog> catalog,
                                            std::optional<QUrl> currentUrl, bool noCurrentPage)
{
    // Catalogues are compared by pointer, so a new object counts as a change even with equal
    // content. The synced flag lets the first call through when its arguments happen to equal the
    // initial values.
    if (m_synced && catalog == m_catalog && currentUrl == m_currentUrl
        && noCurrentPage == m_noCurrentPage)
        return;
    m_synced = true;
    m_catalog = std::move(catalog);
    m_currentUrl = std::move(currentUrl);
    m_noCurrentPage = noCurrentPage;
    // Has to follow the assignments, since it looks for the current page, and come before the
    // rebuild, which ends by reading what is expanded.
    syncDefaultExpansion();
    rebuildRows();
}

// No rows depend on these values, so nothing is rebuilt; loadMessage() and emptyMessage() read
// them when asked.
void MobileWorkspaceDrawerState::setLoadState(bool loading, std::optional<QString> errorMessage)
{
    if (loading == m_loading && errorMessage == m_errorMessage)
        return;
    m_loading = loading;
    m_errorMessage = std::move(errorMessage);
}

void MobileWorkspaceDrawerState::setSearchText(const QString &text)
{
    // Changes in case or outer spaces alone leave the query equal and cost no refresh.
    const QString query = text.trimmed().toLower();
    if (query == m_query)
        return;
    m_query = query;
    refreshVisible();
}

void MobileWorkspaceDrawerState::toggleGroup(const QString &id)
{
    m_expansion->toggleGroup(id);
    refreshVisible();
}

void MobileWorkspaceDrawerState::toggleApp(const QString &id)
{
    m_expansion->toggleApp(id);
    refreshVisible();
}

void MobileWorkspaceDrawerState::setExpansion(
    std::shared_ptr<MobileWorkspaceDrawerExpansion> expansion)
{
    // A null pointer is ignored and the present expansion kept, because the rest of the class uses
    // it without checking.
    if (!expansion || expansion == m_expansion)
        return;
    m_expansion = std::move(expansion);
    // The new expansion may not have the current page's group open yet. Rows need no rebuild, as
    // they do not hold their expanded state.
    syncDefaultExpansion();
    refreshVisible();
}

// The expansion is shared, so it can change without going through toggleGroup() or toggleApp();
// this brings the visible rows back in line with it.
void MobileWorkspaceDrawerState::expansionChanged()
{
    refreshVisible();
}

// The visible indexes belong to the list returned here. Whatever switches between searching and
// the menu must therefore also call refreshVisible(), as setSearchText() does.
const QList<MobileWorkspaceDrawerRow> &MobileWorkspaceDrawerState::rows() const
{
    return searching() ? m_searchRows : m_menuRows;
}

std::optional<NavigationPage> MobileWorkspaceDrawerState::allAppsLink(bool hasQuickActions) const
{
    // During a search the all-apps page is an ordinary candidate among the results, so the
    // separate link would show it twice.
    if (searching() || hasQuickActions || !m_catalog)
        return std::nullopt;
    return m_catalog->allApps();
}

bool MobileWorkspaceDrawerState::allAppsLinkActive() const
{
    return m_catalog && m_catalog->allApps() && isPageActive(*m_catalog->allApps());
}

std::optional<MobileWorkspaceDrawerLoadMessage> MobileWorkspaceDrawerState::loadMessage() const
{
    // While a load runs, what is there stays on show without the message.
    if (m_loading)
        return std::nullopt;
    // An incomplete catalogue is reported even without an error. When both are there, the error's
    // text is preferred to the list of failed apps.
    if (!m_errorMessage && m_catalog && m_catalog->complete())
        return std::nullopt;
    MobileWorkspaceDrawerLoadMessage message;
    message.title = m_catalog ? u"Some pages are unavailable"_s : u"Menu unavailable"_s;
    if (m_errorMessage)
        message.text = *m_errorMessage;
    else if (m_catalog && !m_catalog->failedApps().isEmpty())
        message.text
            = u"Could not load all pages for "_s + m_catalog->failedApps().join(u", "_s) + u'.';
    else
        message.text = u"Your menu could not be loaded."_s;
    return message;
}

std::optional<QString> MobileWorkspaceDrawerState::emptyMessage() const
{
    // Without a catalogue it is loadMessage() that explains the gap.
    if (m_loading || !m_catalog)
        return std::nullopt;
    if (searching())
        return m_visible.isEmpty() ? std::optional(u"No matching menu items"_s) : std::nullopt;
    if (!m_catalog->favourites().isEmpty() || !m_catalog->apps().isEmpty())
        return std::nullopt;
    // With pages missing or an error set, an empty menu does not prove that the account has none,
    // so this leaves the word to loadMessage().
    if (!m_catalog->complete() || m_errorMessage)
        return std::nullopt;
    return u"No menu items for this account"_s;
}

// Three sources in order: no current page at all beats everything, then a known URL decides, and
// only without one does the catalogue's own mark count. isAppActive() follows the same order.
bool MobileWorkspaceDrawerState::isPageActive(const NavigationPage &page) const
{
    if (m_noCurrentPage)
        return false;
    return m_currentUrl ? urlsMatch(*m_currentUrl, page.url) : page.active;
}

bool MobileWorkspaceDrawerState::isAppActive(const NavigationApp &app) const
{
    if (m_noCurrentPage)
        return false;
    return m_currentUrl ? urlsMatch(*m_currentUrl, app.url) : app.isCurrent;
}

// The arguments are not interchangeable: the current URL may carry more query items than the
// menu's, but not fewer. With /users?tab=2&x=1 as current, a menu entry /users/?tab=2 matches and
// /users?tab=3 does not. Beyond the exact comparison, scheme and host are not looked at.
bool MobileWorkspaceDrawerState::urlsMatch(const QUrl &current, const QUrl &menu)
{
    if (current == menu)
        return true;
    if (normalizePath(current.path()) != normalizePath(menu.path()))
        return false;
    const QUrlQuery menuQuery(menu);
    // An entry without a query matches its path whatever the current query is.
    if (menuQuery.isEmpty())
        return true;
    const QUrlQuery currentQuery(current);
    const auto items = menuQuery.queryItems(QUrl::FullyDecoded);
    return std::all_of(items.cbegin(), items.cend(), [&](const auto &item) {
        // These two are left out of the comparison, so a different value or none at all does not
        // stop an entry from matching.
        if (item.first == u"ctx"_s || item.first == u"group_id"_s)
            return true;
        return currentQuery.allQueryItemValues(item.first, QUrl::FullyDecoded)
            .contains(item.second);
    });
}

QString MobileWorkspaceDrawerState::normalizePath(const QString &path)
{
    if (path.isEmpty())
        return u"/"_s;
    // Takes off one trailing slash, so "/a/" becomes "/a", while the root "/" is kept.
    if (path.size() >= 2 && path.endsWith(u'/'))
        return path.chopped(1);
    return path;
}

QString MobileWorkspaceDrawerState::normalizeSearchTerm(const QString &text)
{
    return text.toLower().replace(u"favorite"_s, u"favourite"_s);
}

// Pages at exactly the app's own URL are left out, as the app's entry already stands for them. An
// app with no others is shown as a plain link. hasActiveSubpage() repeats this test and must
// change along with it.
QList<NavigationPage> MobileWorkspaceDrawerState::subpagesOf(const NavigationApp &app)
{
    QList<NavigationPage> pages;
    for (const NavigationPage &page : app.pages) {
        if (page.url != app.url)
            pages.append(page);
    }
    return pages;
}

bool MobileWorkspaceDrawerState::hasActiveSubpage(const NavigationApp &app) const
{
    return std::any_of(app.pages.cbegin(), app.pages.cend(), [&](const NavigationPage &page) {
        return page.url != app.url && isPageActive(page);
    });
}

// Opens the favourites, the group and apps of the page the user is on (or
// else the first labelled group), but never what the user collapsed; it
// only ever adds.
void MobileWorkspaceDrawerState::syncDefaultExpansion()
{
    if (!m_catalog)
        return;
    if (!m_catalog->favourites().isEmpty())
        m_expansion->openGroup(favouritesGroupId);
    const QList<PackageGroup> groups = groupedApps(*m_catalog);
    bool anyQualified = false;
    for (const PackageGroup &group : groups) {
        const auto holdsCurrent
            = [&](const NavigationApp &app) { return isAppActive(app) || hasActiveSubpage(app); };
        if (std::none_of(group.apps.cbegin(), group.apps.cend(), holdsCurrent))
            continue;
        // Set for groups without a label too: the current page is then already in view, so no
        // other group is opened in its place.
        anyQualified = true;
        if (group.label)
            m_expansion->openGroup(group.id);
        for (const NavigationApp &app : group.apps) {
            // Apps without sub-pages have no expandable row, so there is nothing to open.
            if (holdsCurrent(app) && !subpagesOf(app).isEmpty())
                m_expansion->openApp(app.id);
        }
    }
    if (anyQualified)
        return;
    const auto firstLabelled
        = std::find_if(groups.cbegin(), groups.cend(),
                       [](const PackageGroup &group) { return group.label.has_value(); });
    if (firstLabelled != groups.cend())
        m_expansion->openGroup(firstLabelled->id);
}

void MobileWorkspaceDrawerState::rebuildRows()
{
    // Marks that rows have been made afresh. Addresses of earlier rows mean nothing from here on,
    // and heights stored under them have to go.
    ++m_rowsGeneration;
    m_menuRows.clear();
    m_searchRows.clear();
    m_searchTexts.clear();
    if (m_catalog) {
        buildMenuRows();
        buildSearchCandidates();
    }
    refreshVisible();
}

void MobileWorkspaceDrawerState::buildMenuRows()
{
    const QList<NavigationPage> &favourites = m_catalog->favourites();
    if (!favourites.isEmpty()) {
        MobileWorkspaceDrawerRow header;
        header.kind = MobileWorkspaceDrawerRow::Kind::groupHeader;
        header.id = favouritesGroupId;
        header.label = u"Favourites"_s;
        header.count = countText(favourites.size(), u"link"_s, u"links"_s);
        header.accentKey = favouritesGroupId;
        header.favourites = true;
        // Taken before the header is appended, so it is the header's own index. Rows refer to
        // their parents by index, and a parent always comes before its children.
        const int headerRow = int(m_menuRows.size());
        m_menuRows.append(header);
        for (const NavigationPage &page : favourites) {
            MobileWorkspaceDrawerRow row;
            row.page = page;
            row.accentKey = favouritesGroupId;
            row.active = isPageActive(page);
            row.groupRow = headerRow;
            m_menuRows.append(row);
        }
    }
    for (const PackageGroup &group : groupedApps(*m_catalog)) {
        // Stays -1 for a group without a label: its apps have no header to hide behind and always
        // show.
        int groupRow = -1;
        if (group.label) {
            MobileWorkspaceDrawerRow header;
            header.kind = MobileWorkspaceDrawerRow::Kind::groupHeader;
            header.id = group.id;
            header.label = *group.label;
            header.count = countText(groupCount(group.apps), u"app"_s, u"apps"_s);
            header.accentKey = group.key;
            // Only a header with something above it gets a line, so the menu never starts with
            // one.
            header.separatorAbove = !m_menuRows.isEmpty();
            groupRow = int(m_menuRows.size());
            m_menuRows.append(header);
        }
        for (const NavigationApp &app : group.apps)
            addApplication(app, group.key, groupRow);
    }
}

void MobileWorkspaceDrawerState::addApplication(const NavigationApp &app, const QString &accentKey,
                                                int groupRow)
{
    const QList<NavigationPage> subpages = subpagesOf(app);
    QList<bool> subpageActive;
    for (const NavigationPage &page : subpages)
        subpageActive.append(isPageActive(page));
    const bool anyPageActive = subpageActive.contains(true);
    // A sub-page takes the mark from its app. With /app?tab=2 current, an app at /app matches as
    // well, because its URL has no query, but only the sub-page at /app?tab=2 is highlighted.
    const bool appActive = !anyPageActive && isAppActive(app);

    MobileWorkspaceDrawerRow entry;
    entry.page = app.landingPage();
    entry.accentKey = accentKey;
    entry.active = appActive;
    entry.groupRow = groupRow;
    if (subpages.isEmpty()) {
        entry.overview = app.isOverview;
        m_menuRows.append(entry);
        return;
    }
    entry.kind = MobileWorkspaceDrawerRow::Kind::app;
    entry.id = app.id;
    entry.label = app.name;
    entry.emphasised = appActive || anyPageActive;
    const int appRow = int(m_menuRows.size());
    m_menuRows.append(entry);

    std::optional<QString> previousSection;
    for (qsizetype i = 0; i < subpages.size(); ++i) {
        const NavigationPage &page = subpages.at(i);
        // A heading starts each run of equal sections; pages are not sorted or gathered. Sections
        // A, A, none, A give two headings, since the page without a section ends the first run.
        if (page.section && page.section != previousSection) {
            MobileWorkspaceDrawerRow heading;
            heading.kind = MobileWorkspaceDrawerRow::Kind::sectionHeading;
            heading.label = *page.section;
            heading.accentKey = accentKey;
            heading.groupRow = groupRow;
            heading.appRow = appRow;
            m_menuRows.append(heading);
        }
        previousSection = page.section;
        MobileWorkspaceDrawerRow row;
        row.kind = MobileWorkspaceDrawerRow::Kind::subpage;
        row.page = page;
        row.accentKey = accentKey;
        row.active = subpageActive.at(i);
        row.groupRow = groupRow;
        row.appRow = appRow;
        m_menuRows.append(row);
    }
}

// Every entry the search can find, in the order results show, with the text
// it is found by; made once per catalogue so that typing only compares.
void MobileWorkspaceDrawerState::buildSearchCandidates()
{
    // Appends to the rows and the texts together, as refreshSearchVisible() pairs them by index.
    // The extra keyword can be searched for but is not shown in the caption.
    const auto add
        = [this](const NavigationPage &page, const QList<std::optional<QString>> &keywords,
                 const QString &accentKey, const QString &extraKeyword) {
              MobileWorkspaceDrawerRow row;
              row.page = page;
              row.caption = captionOf(keywords);
              row.accentKey = accentKey;
              row.active = isPageActive(page);
              m_searchRows.append(row);
              m_searchTexts.append(
                  normalizeSearchTerm(page.title + u' ' + row.caption + u' ' + extraKeyword));
          };
    // Order matters for entries with the same URL, because the first match is the one shown: an
    // app's own entry, with its group as caption, goes before its pages, and those before
    // favourites.
    for (const NavigationApp &app : m_catalog->apps()) {
        const QString accentKey = resolveGroupKey(app.groupKey, app.group);
        add(app.landingPage(), {app.group}, accentKey, {});
        for (const NavigationPage &page : app.pages)
            add(page, {app.group, app.name, page.section}, accentKey, {});
    }
    // The extra keyword makes a search for "favourites" list them all. The app entries for the
    // same pages do not normally contain that word and so do not take their place.
    for (const NavigationPage &page : m_catalog->favourites())
        add(page, {page.section}, favouritesGroupId, u"favourites"_s);
    if (const std::optional<NavigationPage> &allApps = m_catalog->allApps())
        add(*allApps, {}, u"default"_s, {});
}

void MobileWorkspaceDrawerState::refreshVisible()
{
    m_visible.clear();
    if (searching())
        refreshSearchVisible();
    else
        refreshMenuVisible();
}

void MobileWorkspaceDrawerState::refreshMenuVisible()
{
    // One pass is enough, because each header or app records whether it is open before its
    // children look it up. Starting from true means that other kinds of row hide nothing.
    QList<bool> open(m_menuRows.size(), true);
    for (qsizetype i = 0; i < m_menuRows.size(); ++i) {
        const MobileWorkspaceDrawerRow &row = m_menuRows.at(i);
        if (row.kind == MobileWorkspaceDrawerRow::Kind::groupHeader)
            open[i] = groupExpanded(row.id);
        else if (row.kind == MobileWorkspaceDrawerRow::Kind::app)
            open[i] = appExpanded(row.id);
        // Both parents are checked, so a sub-page stays hidden under a closed group even if its
        // app is expanded; the app is still open when the group opens again.
        const bool shown = (row.groupRow < 0 || open.at(row.groupRow))
            && (row.appRow < 0 || open.at(row.appRow));
        if (shown)
            m_visible.append(int(i));
    }
}

void MobileWorkspaceDrawerState::refreshSearchVisible()
{
    const QStringList terms = searchTerms(m_query);
    QSet<QUrl> shown;
    for (qsizetype i = 0; i < m_searchRows.size(); ++i) {
        const QString &text = m_searchTexts.at(i);
        // Every term must occur somewhere in the text, in any order and also inside words: "rep
        // fin" finds a page "Reports" in the group "Finance".
        const bool matches = std::all_of(terms.cbegin(), terms.cend(),
                                         [&](const QString &term) { return text.contains(term); });
        if (!matches)
            continue;
        const QUrl &url = m_searchRows.at(i).page.url;
        if (shown.contains(url))
            continue;
        // Only rows that matched are remembered. Noting a URL before the match test would let an
        // entry that does not match hide a later one that does.
        shown.insert(url);
        m_visible.append(int(i));
    }
}
