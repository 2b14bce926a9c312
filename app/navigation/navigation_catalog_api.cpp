/*
 * Runs one catalogue load as a coroutine on top of the HTML parser. loadDocument reads the
 * session, fetches the page, has it parsed, then starts a few runMenus coroutines that take jobs
 * from one shared MenuRun and merge each menu into its app. Failures up to the parsed page end the
 * load by exception; a failure inside a menu job is caught there and recorded. Each load owns its
 * own client, which the destructor can also cut through the weak pointers kept in m_clients.
 */
#include "app/navigation/navigation_catalog_api.h"

#include "app/auth/auth_gate.h"
#include "app/platform_request/platform_http_client.h"
#include "toolkit/html/html_document.h"

#include <qcoro/qcorofuture.h>

#include <QPointer>

#include <vector>

namespace {

using navigation_html::MenuJob;
using navigation_html::MutablePage;
using navigation_html::ParsedDocument;

const QString kAccountChanged = QStringLiteral("Your account changed.");

// The state the menu workers share: between two awaits only one of them
// changes it.
struct MenuRun
{
    ParsedDocument document;
    qsizetype next = 0;
    QStringList failedApps;
};

// Closes the load's client however the load ends.
struct ClientCloser
{
    std::shared_ptr<PlatformHttpClient> client;
    ~ClientCloser() { client->dispose(); }
};

QCoro::Task<PlatformReply> fetch(std::shared_ptr<PlatformHttpClient> client, PlatformGet get,
                                 QString session)
{
    PlatformReply reply;
    try {
        reply = co_await client->get(std::move(get), std::move(session));
    } catch (const PlatformRequestException &error) {
        // Only the size limit is translated here; other request failures, such as a time-out, go
        // on to the caller unchanged.
        if (error.kind() == PlatformRequestException::Kind::TooLarge)
            throw NavigationCatalogApiException(QStringLiteral("Menu response is too large."));
        throw;
    }
    // Anything but 200 counts as a failure. The status travels in the exception so that
    // loadDocument can tell a 404 from the rest.
    if (reply.status != 200)
        throw NavigationHttpStatusException(reply.status);
    co_return reply;
}

PlatformGet pageRequest(const QUrl &url, std::chrono::milliseconds stepTimeout)
{
    PlatformGet get;
    get.url = url;
    get.accept = "text/html,application/xhtml+xml";
    get.maxBytes = navigation_html::kMaxAppsPageBytes;
    get.timeout = stepTimeout;
    get.timeoutPerStep = true;
    return get;
}

PlatformGet menuRequest(const QUrl &url, std::chrono::milliseconds stepTimeout)
{
    PlatformGet get = pageRequest(url, stepTimeout);
    get.accept = "application/json";
    get.headers = {{"X-Requested-With", "XMLHttpRequest"}};
    get.maxBytes = navigation_html::kMaxMenuBytes;
    return get;
}

QCoro::Task<> runMenus(std::shared_ptr<PlatformHttpClient> client, std::shared_ptr<MenuRun> run,
                       QString session, std::chrono::milliseconds stepTimeout)
{
    // Taking a job and advancing `next` happen with no await between them, so two workers can't
    // get the same job. With nine jobs and four workers, whoever finishes first takes the fifth.
    while (run->next < run->document.jobs.size()) {
        const MenuJob job = run->document.jobs[run->next++];
        try {
            PlatformGet request = menuRequest(job.url, stepTimeout);
            const PlatformReply reply = co_await fetch(client, std::move(request), session);
            const QList<MutablePage> pages = navigation_html::parseMenu(
                reply.body, reply.contentType, job.url, client->origin());
            // Throws when the merged list passes the page limit; the app then keeps the pages it
            // had and is listed as failed below.
            navigation_html::applyMenu(run->document.apps[job.app], pages);
        } catch (const std::exception &) {
            const QString name = run->document.apps[job.app].name;
            // An app may have several menu jobs, but its name is listed once.
            if (!run->failedApps.contains(name))
                run->failedApps.append(name);
        }
    }
}

} // namespace

NavigationCatalogApi::NavigationCatalogApi(QUrl platformOrigin, SessionReader sessionCookie,
                                           std::chrono::milliseconds stepTimeout, QObject *parent)
    : QObject(parent)
    , m_origin(std::move(platformOrigin))
    , m_sessionCookie(sessionCookie ? std::move(sessionCookie)
                                    : AuthGate(CorvessenConfig::fromBuild()).sessionReader())
    , m_stepTimeout(stepTimeout)
{ }

NavigationCatalogApi::~NavigationCatalogApi()
{
    // The list holds weak pointers, so it keeps no finished load's client alive. A load cut here
    // still has its ClientCloser, so one client can get dispose() twice.
    for (const std::weak_ptr<PlatformHttpClient> &load : std::as_const(m_clients)) {
        if (const std::shared_ptr<PlatformHttpClient> client = load.lock())
            client->dispose();
    }
}

QCoro::Task<QJsonObject> NavigationCatalogApi::loadDocument()
{
    // Past the first await the load touches nothing of the reader, which
    // may be gone: it only cuts the client.
    const QUrl origin = m_origin;
    const std::chrono::milliseconds stepTimeout = m_stepTimeout;
    const ClientCloser closer {std::make_shared<PlatformHttpClient>(origin, m_sessionCookie)};
    const std::shared_ptr<PlatformHttpClient> client = closer.client;
    m_clients.removeIf(
        [](const std::weak_ptr<PlatformHttpClient> &load) { return load.expired(); });
    m_clients.append(client);
    if (!client->originIsUsable())
        throw NavigationCatalogApiException(QStringLiteral("Platform address is invalid."));

    const std::optional<QString> session = co_await client->readSession();
    if (!session)
        throw NavigationCatalogApiException(
            QStringLiteral("Sign in to load your navigation menu."));
    QUrl pageUrl = client->resolve(QStringLiteral("/apps/"));
    PlatformReply page;
    // C++ allows no co_await inside a catch block, so the 404 is only noted there and the second
    // request is made after it.
    bool notFound = false;
    try {
        PlatformGet request = pageRequest(pageUrl, stepTimeout);
        page = co_await fetch(client, std::move(request), *session);
    } catch (const NavigationHttpStatusException &error) {
        if (error.status() != 404)
            throw;
        notFound = true;
    }
    if (notFound) {
        // pageUrl must follow the page really read, because the parser resolves relative links
        // against it: "crm/" means "/apps/crm/" on the first page but "/crm/" on the root.
        pageUrl = client->resolve(QStringLiteral("/"));
        PlatformGet request = pageRequest(pageUrl, stepTimeout);
        page = co_await fetch(client, std::move(request), *session);
    }
    const std::optional<QString> afterPage = co_await client->readSession();
    // A missing session differs from any value, so signing out in the meantime also ends the load.
    if (afterPage != session)
        throw NavigationCatalogApiException(kAccountChanged);

    QFuture<std::optional<HtmlDocument>> parsing
        = HtmlDocument::parseInBackground(QString::fromUtf8(page.body));
    const std::optional<HtmlDocument> html = co_await parsing;
    if (!html)
        throw NavigationCatalogApiException(
            QStringLiteral("Authenticated platform navigation is unavailable."));
    auto run = std::make_shared<MenuRun>();
    run->document = navigation_html::parseDocument(*html, origin, pageUrl);

    std::vector<QCoro::Task<>> workers;
    const qsizetype count = std::min<qsizetype>(kMenuWorkers, run->document.jobs.size());
    // A QCoro task starts running when it is called, so all workers are under way before the first
    // is awaited; awaiting them in turn doesn't serialise the menus. Two jobs start two workers,
    // no jobs start none.
    for (qsizetype worker = 0; worker < count; ++worker)
        workers.push_back(runMenus(client, run, *session, stepTimeout));
    for (QCoro::Task<> &worker : workers)
        co_await worker;

    const std::optional<QString> afterMenus = co_await client->readSession();
    if (afterMenus != session)
        throw NavigationCatalogApiException(kAccountChanged);
    // Each merge limits one app's list only, so the total over all apps has to be checked again
    // once the menus are in.
    if (run->document.pageCount() > navigation_html::kMaxPages)
        throw NavigationCatalogApiException(
            QStringLiteral("Navigation catalog exceeds the page limit."));
    const QJsonObject document = run->document.toCatalogueDocument(run->failedApps);
    co_return document;
}
