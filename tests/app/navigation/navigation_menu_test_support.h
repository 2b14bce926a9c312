/*
 * Builds navigation catalogues out of a few strings, so that a menu test spells out just what it
 * looks at. The helpers nest: page() and app() take their addresses through at(), catalog() wraps
 * the finished lists in one shared constant catalogue, and sample() goes through all of them to
 * give a ready menu. The helpers keep no state between calls, so a test may build several
 * catalogues side by side.
 */
#pragma once

#include "app/navigation/navigation_catalog.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Small catalogues for the navigation menu's tests, on one platform origin.
namespace menu_test {

// Joins plain text, so the path must begin with a slash: "/map/" lands under the origin, while
// "map/" would run on into the host name.
inline QUrl at(const QString &path)
{
    return QUrl(QStringLiteral("https://fleet.example") + path);
}

inline NavigationPage page(const QString &title, const QString &path,
                           std::optional<QString> section = std::nullopt,
                           std::optional<QString> badge = std::nullopt, bool active = false)
{
    return NavigationPage {.title = title,
                           .url = at(path),
                           .icon = QString(),
                           .section = std::move(section),
                           .badge = std::move(badge),
                           .active = active};
}

inline NavigationApp app(const QString &id, const QString &path, std::optional<QString> group,
                         QList<NavigationPage> pages = {}, bool isOverview = false,
                         bool isCurrent = false)
{
    // The id doubles as the name, so a test can look for one string in both places. The group key
    // stays unset, which leaves the group's label as the source of its key.
    return NavigationApp {.id = id,
                          .name = id,
                          .icon = QString(),
                          .url = at(path),
                          .pages = std::move(pages),
                          .group = std::move(group),
                          .groupKey = std::nullopt,
                          .isOverview = isOverview,
                          .isCurrent = isCurrent};
}

inline NavigationCatalogPtr catalog(QList<NavigationApp> apps,
                                    QList<NavigationPage> favourites = {},
                                    std::optional<NavigationPage> allApps = std::nullopt,
                                    bool complete = true, QStringList failedApps = {})
{
    return std::make_shared<const NavigationCatalog>(std::move(apps), std::move(favourites),
                                                     std::move(allApps), complete,
                                                     std::move(failedApps));
}

// Fleet (Map with Trips and Reports, Tags without sub-pages), Safety (an
// overview and Checks with two sections), then Help without a group; one
// favourite, the all-apps page.
inline NavigationCatalogPtr sample()
{
    using namespace Qt::StringLiterals;
    // The Trips page and the Trip report favourite share an address but differ in title and
    // section, and Live map has its app's own address, so an address alone does not tell entries
    // apart. Audit log, which has no section, stands between the Daily and the Setup pages.
    return catalog({app(u"Map"_s, u"/map/"_s, u"Fleet"_s,
                        {page(u"Live map"_s, u"/map/"_s), page(u"Trips"_s, u"/map/trips/"_s),
                         page(u"Reports"_s, u"/map/reports/"_s, u"Reporting"_s, u"3"_s)}),
                    app(u"Tags"_s, u"/tags/"_s, u"Fleet"_s),
                    app(u"Safety overview"_s, u"/safety/"_s, u"Safety"_s, {}, true),
                    app(u"Checks"_s, u"/checks/"_s, u"Safety"_s,
                        {page(u"Pre-starts"_s, u"/checks/pre-starts/"_s, u"Daily"_s),
                         page(u"Defects"_s, u"/checks/defects/"_s, u"Daily"_s),
                         page(u"Audit log"_s, u"/checks/audit/"_s),
                         page(u"Templates"_s, u"/checks/templates/"_s, u"Setup"_s)}),
                    app(u"Help"_s, u"/help/"_s, std::nullopt)},
                   {page(u"Trip report"_s, u"/map/trips/"_s, u"Saved"_s)},
                   page(u"All apps"_s, u"/apps/"_s));
}

} // namespace menu_test
