#pragma once

#include "app/navigation/menu/mobile_workspace_drawer_expansion.h"
#include "app/navigation/navigation_catalog.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

// One row of the navigation menu's list, as the menu draws it. Rows are made
// once per catalogue and current address; expanding, collapsing and typing
// only change which of them show.
struct MobileWorkspaceDrawerRow
{
    enum class Kind {
        // A collapsible group's header: favourites or a labelled package group.
        groupHeader,
        // An icon tile with title, caption and badge: favourites, apps without
        // sub-pages and search results.
        link,
        // An app with sub-pages: its name and the expand button.
        app,
        // A heading over a run of an app's sub-pages.
        sectionHeading,
        // One of an app's sub-pages.
        subpage,
    };

    Kind kind = Kind::link;
    // The group's id for a header ("favourites" for the favourites group),
    // the app's id for an app row.
    QString id;
    // A header's label, a section's heading, an app's name.
    QString label;
    // What a collapsed header shows after its label ("3 apps", "1 link").
    QString count;
    // The group key whose accent the row is drawn in.
    QString accentKey;
    // A header marked with a star rather than a dot.
    bool favourites = false;
    // A line above a header that follows something else in the menu.
    bool separatorAbove = false;
    // The page a tap opens: a link's or sub-page's page, an app's landing page.
    NavigationPage page;
    // Under a search result's title: where it sits in the menu.
    QString caption;
    // An overview entry of its group (link rows).
    bool overview = false;
    // Drawn as the page the user is on.
    bool active = false;
    // An app row's name in semibold: the app or one of its pages is active.
    bool emphasised = false;
    // Menu rows: the header row and app row this row shows under, or -1.
    int groupRow = -1;
    int appRow = -1;
};

// The load message over the menu: a title, a text and "Try again".
struct MobileWorkspaceDrawerLoadMessage
{
    QString title;
    QString text;

    bool operator==(const MobileWorkspaceDrawerLoadMessage &) const = default;
};

// The navigation menu without its widgets: the query, which groups and apps
// are open, which page is active, and the rows to show. It reads a catalogue
// and never changes it; nothing here is stored beyond the menu's life.
class MobileWorkspaceDrawerState
{
public:
    static inline const QString favouritesGroupId = QStringLiteral("favourites");

    // The catalogue to show (none while nothing has loaded) and the address of
    // the page the user is on (none: the catalogue's own active flags decide;
    // `noCurrentPage`: the user is on a screen that is none of its pages, the
    // app's home, and nothing is marked). A catalogue that is not the very
    // object of the last call, or another place, runs the default expansion
    // again; otherwise nothing changes.
    void setCatalog(std::shared_ptr<const NavigationCatalog> catalog,
                    std::optional<QUrl> currentUrl, bool noCurrentPage = false);
    const std::shared_ptr<const NavigationCatalog> &catalog() const { return m_catalog; }
    const std::optional<QUrl> &currentUrl() const { return m_currentUrl; }

    // The host's load state: a load is under way, the message of a failed one.
    void setLoadState(bool loading, std::optional<QString> errorMessage);
    bool loading() const { return m_loading; }

    // The search field's text; trimmed and lower-cased it is the query, and
    // an empty query shows the menu.
    void setSearchText(const QString &text);
    const QString &query() const { return m_query; }
    bool searching() const { return !m_query.isEmpty(); }

    // Collapses an open group or app and expands a closed one; what the user
    // collapsed stays collapsed through later default expansions.
    void toggleGroup(const QString &id);
    void toggleApp(const QString &id);
    bool groupExpanded(const QString &id) const { return m_expansion->groupExpanded(id); }
    bool appExpanded(const QString &id) const { return m_expansion->appExpanded(id); }
    // Which groups and apps are open, shared with the account's other menus
    // (a menu of its own until it is given one).
    void setExpansion(std::shared_ptr<MobileWorkspaceDrawerExpansion> expansion);
    const std::shared_ptr<MobileWorkspaceDrawerExpansion> &expansion() const { return m_expansion; }
    // Another menu sharing the expansion opened or closed something.
    void expansionChanged();

    // Every row of the current mode (the menu, or the search candidates),
    // and the indexes of those that show, in order.
    const QList<MobileWorkspaceDrawerRow> &rows() const;
    const QList<int> &visibleRows() const { return m_visible; }
    // Moves on whenever the rows are made afresh (a new catalogue or address).
    int rowsGeneration() const { return m_rowsGeneration; }
    // The row of the all-apps link under the search field, when it shows.
    std::optional<NavigationPage> allAppsLink(bool hasQuickActions) const;
    bool allAppsLinkActive() const;

    // A thin progress bar in place of the list.
    bool progressShown() const { return m_loading && !m_catalog; }
    std::optional<MobileWorkspaceDrawerLoadMessage> loadMessage() const;
    // "No menu items for this account" or "No matching menu items", centred
    // where the rows would be.
    std::optional<QString> emptyMessage() const;

    bool isPageActive(const NavigationPage &page) const;
    bool isAppActive(const NavigationApp &app) const;

    // The current address C against a menu address M: equal, or the same
    // normalised path and every query parameter of M but "ctx" and "group_id"
    // with the same decoded value in C.
    static bool urlsMatch(const QUrl &current, const QUrl &menu);
    // "" becomes "/", and one trailing "/" goes from paths of two or more
    // characters.
    static QString normalizePath(const QString &path);
    // Lower-cased, every "favorite" spelled "favourite".
    static QString normalizeSearchTerm(const QString &text);
    // An app's pages at addresses other than the app's own.
    static QList<NavigationPage> subpagesOf(const NavigationApp &app);

private:
    void syncDefaultExpansion();
    void rebuildRows();
    void buildMenuRows();
    void buildSearchCandidates();
    void addApplication(const NavigationApp &app, const QString &accentKey, int groupRow);
    bool hasActiveSubpage(const NavigationApp &app) const;
    void refreshVisible();
    void refreshMenuVisible();
    void refreshSearchVisible();

    std::shared_ptr<const NavigationCatalog> m_catalog;
    std::optional<QUrl> m_currentUrl;
    bool m_synced = false;
    bool m_noCurrentPage = false;
    bool m_loading = false;
    std::optional<QString> m_errorMessage;
    QString m_query;
    std::shared_ptr<MobileWorkspaceDrawerExpansion> m_expansion
        = std::make_shared<MobileWorkspaceDrawerExpansion>();
    QList<MobileWorkspaceDrawerRow> m_menuRows;
    QList<MobileWorkspaceDrawerRow> m_searchRows;
    QList<QString> m_searchTexts;
    QList<int> m_visible;
    int m_rowsGeneration = 0;
};
