// Every platform page a signed-in user can reach from the addresses the app
// opens must answer: a same-origin link, frame or resource that ends in a
// 4xx or 5xx is a dead end the user meets. Every page must also paint its
// own background, or the web view shows through it.
#include "app/config/config.h"
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/html/html_document.h"
#include "tools/demo_platform/routes/fleet_routes.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

// The addresses the app opens on the platform: its configuration's pages and
// the pages the native tabs stand for.
QList<QUrl> appEntryPoints()
{
    const CorvessenConfig config = CorvessenConfig::fromBuild();
    QList<QUrl> entries {
        config.homeUrl(),
        config.nativeWebEntryUrl(config.homeUrl()),
        config.appsUrl(),
        config.helpUrl(),
        config.profileUrl(),
        config.systemSettingsUrl(),
        config.usersPermissionsUrl(),
        config.shippingLogsUrl(),
        config.inductionsUrl(),
        config.kioskEnrolUrl(),
        config.installerUrl(),
        config.webPrestartUrlFor(DemoFleet::kFirstAssetId),
        config.aiSidebarPanelUrl(QStringLiteral("fleet")),
        config.aiSidebarPanelUrl(QStringLiteral("maintenance")),
    };
    // Each path below begins with a slash, so resolving it keeps the origin's scheme, host and
    // port and replaces the path.
    const QUrl origin(config.platformOrigin());
    // Native tabs, and the pages the home, the inbox and the express bar
    // open by path.
    for (const char *path :
         {"/map/", "/asset-control-2/", "/service-reminders/", "/location-history/", "/pre-start/",
          "/pre-starts/", "/native-hub/notifications/", "/messaging/inbox/", "/service-schedule/",
          "/issues/", "/reports/", "/geofences/"})
        entries.append(origin.resolved(QUrl(QLatin1String(path))));
    return entries;
}

// Gives an empty string for an action that is missing, is not an object or has another kind.
// Callers append the result without looking at it, and linksNativeScreensOpen drops the empty ones
// at the end.
QString pathOf(const QJsonValue &action)
{
    const QJsonObject object = action.toObject();
    return object.value(u"kind").toString() == u"web" ? object.value(u"path").toString()
                                                      : QString();
}

// The pages the platform's own answers tell native screens to open: the
// inbox summary's sections and their items, the alerts' web and edit
// actions, and the pages of the home sidebar's lazy menus.
QCoro::Task<QList<QUrl>> linksNativeScreensOpen(DemoClient *client)
{
    QStringList paths;
    const QJsonObject summary
        = QJsonDocument::fromJson((co_await client->get(u"/native-hub/summary/"_s)).body).object();
    // An answer that is not the expected JSON reads as an empty object and then as an empty array,
    // so a failed request adds no links instead of stopping here. The test's lower bound on the
    // number of links is what notices that.
    for (const QJsonValue &section : summary.value(u"sections").toArray()) {
        paths.append(pathOf(section.toObject().value(u"action")));
        for (const QJsonValue &item : section.toObject().value(u"items").toArray())
            paths.append(pathOf(item.toObject().value(u"action")));
    }
    const QJsonObject inbox
        = QJsonDocument::fromJson((co_await client->get(u"/native-hub/inbox/?limit=20"_s)).body)
              .object();
    for (const QJsonValue &alert : inbox.value(u"items").toArray()) {
        paths.append(pathOf(alert.toObject().value(u"edit_action")));
        for (const QJsonValue &action : alert.toObject().value(u"actions").toArray())
            paths.append(pathOf(action));
    }
    // These menus arrive as JSON whose "rail" value is a piece of HTML, so their links are read
    // out of the markup and not from action objects.
    for (const char *menu : {"pre-starts", "maintenance", "reports"}) {
        const QJsonObject fragments
            = QJsonDocument::fromJson(
                  (co_await client->get(u"/nav/menu/%1/"_s.arg(QLatin1String(menu)))).body)
                  .object();
        const HtmlDocument rail = HtmlDocument::parse(fragments.value(u"rail").toString());
        // The selector matches elements that carry an href, and the dereference below relies on
        // that.
        for (const HtmlElement &link : rail.querySelectorAll(u"a[href]"))
            paths.append(*link.attribute(u"href"));
    }
    // A null and an empty QString compare equal, so this removes both. Left in, an empty path
    // would resolve to the origin itself and count as a link the platform had named.
    paths.removeAll(QString());
    QList<QUrl> links;
    for (const QString &path : paths)
        links.append(client->origin().resolved(QUrl(path)));
    co_return links;
}

// Keeps the crawl on the platform: mailto: and javascript: links fail on the scheme, and a link to
// another host or port is left alone. An address carrying a user name or password is treated as
// foreign even when the rest matches.
bool sameOrigin(const QUrl &url, const QUrl &origin)
{
    return url.scheme() == origin.scheme() && url.host() == origin.host()
        && url.port() == origin.port() && url.userInfo().isEmpty();
}

// Same-origin addresses a page points at, without their fragments.
QList<QUrl> referencesOf(const QUrl &page, const QByteArray &html)
{
    // Pairs a selector with the attribute to read from its matches. Each selector requires that
    // same attribute, so a new pair must do so too or the dereference below has nothing to read.
    static const std::pair<const char *, const char *> kinds[] = {
        {"a[href]", "href"}, {"iframe[src]", "src"}, {"frame[src]", "src"},
        {"img[src]", "src"}, {"script[src]", "src"}, {"link[href]", "href"},
    };
    const HtmlDocument document = HtmlDocument::parse(QString::fromUtf8(html));
    QList<QUrl> found;
    for (const auto &[selector, attribute] : kinds) {
        for (const HtmlElement &element :
             document.querySelectorAll(QString::fromLatin1(selector))) {
            // Links are relative to the page they stand on: on /reports/, "x/" means /reports/x/.
            // An empty href resolves to the page itself, which the crawl has already seen.
            QUrl target = page.resolved(QUrl(*element.attribute(QString::fromLatin1(attribute))));
            // The server does not receive fragments, so /issues/#open and /issues/ are one request
            // and must give one key in the crawl.
            target.setFragment({});
            if (sameOrigin(target, page))
                found.append(target);
        }
    }
    return found;
}

bool paintsItsBackground(const QByteArray &html)
{
    // The name must follow the start, a brace, a comma or white space, so "tbody" does not count.
    // "html, body { margin: 0; background: #fff }" matches, and so does "body, html {...}" through
    // the optional group. "body.dark {...}" does not, because neither a comma nor a brace follows
    // the name. The last part stays inside one block, since it cannot cross a closing brace.
    static const QRegularExpression rule(
        QStringLiteral("(^|[},\\s])body\\s*(,[^{]*)?\\{[^}]*background"));
    const HtmlDocument document = HtmlDocument::parse(QString::fromUtf8(html));
    // Reads the page's inline style elements; a background set in a linked stylesheet does not
    // count.
    for (const HtmlElement &style : document.querySelectorAll(u"style")) {
        if (rule.match(style.text()).hasMatch())
            return true;
    }
    return false;
}

// Addresses that differ only in their query values (one asset or another)
// are the same page: a few of each are enough to show that it answers.
QString pageKind(const QUrl &url)
{
    QStringList keys;
    for (const auto &[key, value] : QUrlQuery(url).queryItems())
        keys.append(key);
    // Sorting makes the order of the query irrelevant: ?b=2&a=1 and ?a=9&b=3 on /map/ both become
    // "/map/?a&b". Values in the path are kept, so /x/1/ and /x/2/ are different kinds.
    keys.sort();
    return url.path() + u'?' + keys.join(u'&');
}

constexpr int kSamplesPerKind = 5;
// Stops a crawl whose pages keep naming new paths. The test demands fewer pages than this, so
// reaching the limit is a failure and not a quiet cut.
constexpr int kMaxPages = 600;

struct CrawlResult
{
    // Counts every request made, including redirects, images, scripts and dead ends, not just HTML
    // pages.
    int pages = 0;
    QStringList deadEnds;
    QStringList unpainted;
};

QCoro::Task<CrawlResult> crawl(DemoClient *client, QList<QUrl> start)
{
    CrawlResult result;
    // First in, first out, so the app's own addresses are tried before what they link to. The
    // second value says where the address was found, for the dead-end message.
    QList<QPair<QUrl, QString>> queue;
    for (const QUrl &url : start)
        queue.append({url, QStringLiteral("the app")});
    QSet<QString> seen;
    QHash<QString, int> samples;
    while (!queue.isEmpty() && result.pages < kMaxPages) {
        const auto [url, from] = queue.takeFirst();
        const QString key = url.toString(QUrl::FullyEncoded);
        // Checked when an address is taken out, not when it is put in, so the queue may hold
        // duplicates. After five addresses of one kind the sixth is dropped without a request.
        if (seen.contains(key) || samples.value(pageKind(url)) >= kSamplesPerKind)
            continue;
        seen.insert(key);
        ++samples[pageKind(url)];
        ++result.pages;
        const QString pathAndQuery
            = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded);
        const HttpReply reply = co_await client->get(pathAndQuery);
        if (reply.status >= 300 && reply.status < 400) {
            // The target goes through the queue like a link, so it is counted, sampled and checked
            // itself. A redirect loop ends because its addresses are already in the seen set.
            queue.append({url.resolved(QUrl(QString::fromLatin1(reply.header("location")))), key});
            continue;
        }
        // Stricter than 4xx and 5xx: another 2xx status or a lost connection is reported as well.
        if (reply.status != 200) {
            result.deadEnds.append(
                QStringLiteral("%1 -> %2 (from %3)").arg(key, QString::number(reply.status), from));
            continue;
        }
        // Images, scripts and stylesheets need only answer. The test is on the start of the header
        // because a charset may follow the type.
        if (!reply.header("content-type").startsWith("text/html"))
            continue;
        if (!paintsItsBackground(reply.body))
            result.unpainted.append(key);
        for (const QUrl &target : referencesOf(url, reply.body))
            queue.append({target, key});
    }
    co_return result;
}

class PageCrawlTest : public DemoPlatformTest, public ::testing::WithParamInterface<qint64>
{
};

TEST_P(PageCrawlTest, everyPageReachableFromTheAppAnswersAndPaintsItsBackground)
{
    DemoClient client(demo().origin());
    const DemoState::Session session = demo().signIn(GetParam());
    // Puts the session straight into the client's cookie jar, so the requests below are signed in
    // without walking the sign-in form.
    client.network().cookieJar()->setCookiesFromUrl(demo().sessionCookies(session),
                                                    demo().origin());

    const QList<QUrl> opened = awaitTask(linksNativeScreensOpen(&client));
    // Without lower bounds like this one, empty answers would leave little to crawl and the test
    // would pass having checked almost nothing.
    EXPECT_GT(opened.size(), 10) << "the summary, inbox and menus name their pages";
    const CrawlResult result
        = awaitTask(crawl(&client, appEntryPoints() + opened), std::chrono::seconds(90));

    EXPECT_LT(result.pages, kMaxPages) << "the crawl did not come to an end";
    EXPECT_GT(result.pages, 20) << "the crawl did not get past the first pages";
    EXPECT_TRUE(result.deadEnds.isEmpty()) << result.deadEnds.join(u'\n').toStdString();
    EXPECT_TRUE(result.unpainted.isEmpty()) << result.unpainted.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Accounts, PageCrawlTest,
                         ::testing::Values(DemoPlatformFixture::kDemoManagerId,
                                           DemoPlatformFixture::kDemoAdminId),
                         [](const auto &info) {
                             // Names the test after the role; the names must be unique and made of
                             // letters and digits.
                             return info.param == DemoPlatformFixture::kDemoAdminId
                                 ? std::string("superuser")
                                 : std::string("fleetManager");
                         });

} // namespace
