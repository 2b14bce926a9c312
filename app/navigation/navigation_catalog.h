#pragma once

#include "app/navigation/navigation_app.h"
#include "app/navigation/navigation_page.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QJsonValue;

// The platform's navigation for one signed-in user: the apps they may open,
// their favourite links and the all-apps page. Read-only once built; holders
// share it through NavigationCatalogPtr, so that a menu can tell a new
// catalogue from the one it already shows.
class NavigationCatalog
{
public:
    static constexpr int kVersion = 1;
    static constexpr int kMaxApps = 100;
    static constexpr int kMaxFavourites = 100;
    static constexpr int kMaxFailedApps = 100;
    static constexpr int kMaxFailedAppName = 200;
    // Page entries of all apps together, counted before any is dropped.
    static constexpr int kMaxTotalPages = 2500;

    NavigationCatalog(QList<NavigationApp> apps, QList<NavigationPage> favourites,
                      std::optional<NavigationPage> allApps, bool complete, QStringList failedApps);

    // The one way from a catalogue document, whatever read it, to a
    // catalogue: checks its structure and bounds, and drops every app and
    // page whose address is not a safe platform page of `origin` or that
    // the user cannot open. Throws NavigationCatalogFormatException.
    static NavigationCatalog fromJson(const QJsonValue &json, const QUrl &origin);

    // In the platform's order.
    const QList<NavigationApp> &apps() const { return m_apps; }
    // In the platform's order, one per address.
    const QList<NavigationPage> &favourites() const { return m_favourites; }
    const std::optional<NavigationPage> &allApps() const { return m_allApps; }
    // The document said it was complete and nothing was dropped or failed.
    bool complete() const { return m_complete; }
    // Names of apps that were dropped or lost pages, without repeats.
    const QStringList &failedApps() const { return m_failedApps; }

    friend bool operator==(const NavigationCatalog &, const NavigationCatalog &) = default;

private:
    QList<NavigationApp> m_apps;
    QList<NavigationPage> m_favourites;
    std::optional<NavigationPage> m_allApps;
    bool m_complete = false;
    QStringList m_failedApps;
};

using NavigationCatalogPtr = std::shared_ptr<const NavigationCatalog>;
