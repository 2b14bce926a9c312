#pragma once

#include "app/auth/session_reader.h"
#include "app/navigation/navigation_catalog_html.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class PlatformHttpClient;

// Reads the navigation catalogue over HTTP, without a web view: the
// platform's apps page ("/apps/", the root "/" when that is not found) with
// the web session's cookie, the navigation rendered into it, and the apps'
// lazy menus, at most four at a time. A menu that fails only marks its app
// (by name) as failed. The session is read before the page, after it and
// after the menus: a catalogue read for one account never comes back after
// a sign-in as another. Holds nothing between loads; make one per load.
class NavigationCatalogApi : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kStepTimeout = std::chrono::seconds(15);
    static constexpr int kMenuWorkers = 4;

    // `platformOrigin` is the configuration's. Without `sessionCookie`, the
    // primary web profile's session (a new AuthGate's reader) is used.
    // `stepTimeout` bounds each step of a request: its head, then every
    // piece of its body.
    explicit NavigationCatalogApi(QUrl platformOrigin, SessionReader sessionCookie = {},
                                  std::chrono::milliseconds stepTimeout = kStepTimeout,
                                  QObject *parent = nullptr);
    ~NavigationCatalogApi() override;

    // The catalogue document, before NavigationCatalog::fromJson. Throws
    // NavigationCatalogApiException, or PlatformRequestException for a
    // time-out or network failure of the apps page.
    QCoro::Task<QJsonObject> loadDocument();

private:
    QUrl m_origin;
    SessionReader m_sessionCookie;
    std::chrono::milliseconds m_stepTimeout;
    // The clients of the loads running, cut when the reader goes.
    QList<std::weak_ptr<PlatformHttpClient>> m_clients;
};
