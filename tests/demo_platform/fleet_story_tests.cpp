// The demo platform tells one story: every page and endpoint that counts
// the fleet counts the same assets in the same states, an asset reads one
// meter and one address everywhere, and nothing it reports for today has
// not happened yet.
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/html/html_document.h"
#include "tools/demo_platform/routes/fleet_panel_routes.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/handset_routes.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/maintenance_rule_routes.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/platform_clock.h"
#include "tools/demo_platform/routes/platform_layout.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookieJar>
#include <QSet>
#include <QTimeZone>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The statuses the map's quick filters (Active, Normal, No comms, Alerts)
// are made of.
const QStringList kQuickFilterStatuses {u"active"_s,
                                        u"transporting"_s,
                                        u"normal"_s,
                                        u"no_comms_24_hours"_s,
                                        u"no_comms_72_hours"_s,
                                        u"immobilised"_s,
                                        u"pre_start_breach"_s,
                                        u"pre_start_failed"_s};

// Colons are percent-encoded, so midnight becomes 2024-05-01T00%3A00%3A00.000Z. Converting to UTC
// first ends the text in Z and keeps out a "+10:00" offset, whose plus sign a query could read as
// a space.
QString encoded(const QDateTime &time)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(time.toUTC().toString(Qt::ISODateWithMs)));
}

// An instant as the platform writes one; a time without its zone is UTC.
QDateTime instantOf(const QString &text)
{
    // setTimeZone keeps the clock reading and only changes the zone it is read in.
    // "2024-05-01T08:00:00" therefore becomes 08:00 UTC on any machine, where a conversion would
    // shift it by the machine's own offset. Text that ends in Z is not parsed as local time and
    // skips this step, and unreadable text stays an invalid QDateTime.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return time;
}

// Gives each test a signed-in client and readers for the pages and endpoints. They all go through
// body() or post(), which check the status, so a test can compare values without checking each
// reply itself.
class FleetStoryTest : public DemoPlatformTest
{
protected:
    // The order matters: the base class sets up first, then the session is opened, and its cookies
    // go into the jar of a new client. Every later request of that client to the origin carries
    // them, so no helper has to pass the session on.
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        session = demo().signIn();
        client = std::make_unique<DemoClient>(demo().origin());
        client->network().cookieJar()->setCookiesFromUrl(demo().sessionCookies(session),
                                                         demo().origin());
    }

    const DemoAccount &account()
    {
        return *demo().state().account(DemoPlatformFixture::kDemoManagerId);
    }

    // A wrong status is recorded but does not stop the test, and the body is still returned. The
    // client follows no redirects, so a page that sends the user elsewhere fails here, and the
    // location in the message says where it led.
    QByteArray body(const QString &path, const HeaderList &headers = {})
    {
        const HttpReply reply = awaitTask(client->get(path, headers));
        EXPECT_EQ(reply.status, 200)
            << path.toStdString() << " " << reply.header("location").toStdString();
        return reply.body;
    }

    HtmlDocument page(const QString &path)
    {
        return HtmlDocument::parse(QString::fromUtf8(body(path)));
    }

    // A body that is not a JSON object gives an empty one. Missing keys then read as 0, false or
    // empty text, which is why the tests also check that lists are not empty and counts are above
    // zero.
    QJsonObject json(const QString &path, const HeaderList &headers = {})
    {
        return QJsonDocument::fromJson(body(path, headers)).object();
    }

    // A write as the app sends one: the CSRF pair and a same-site referer.
    QJsonObject post(const QString &path, const QByteArray &payload, const QByteArray &type,
                     HeaderList headers = {})
    {
        headers.append({"Content-Type", type});
        headers.append({"X-CSRFToken", session.csrfToken.toLatin1()});
        headers.append({"Referer", demo().origin().toString().toLatin1() + '/'});
        const HttpReply reply = awaitTask(client->send("POST", path, payload, headers));
        EXPECT_EQ(reply.status, 200) << path.toStdString() << " " << reply.body.toStdString();
        return QJsonDocument::fromJson(reply.body).object();
    }

    // Every item of a paged maintenance list.
    QList<QJsonObject> list(const QString &path)
    {
        // Asks for one page after another until next_cursor is empty or null, and at least once.
        // The cursor is added with '&', so the path must already hold a '?' with a query, as
        // "/native-maintenance/rules/?client_id=7" does.
        QList<QJsonObject> items;
        QString cursor;
        do {
            const QJsonObject page
                = json(path + (cursor.isEmpty() ? QString() : u"&cursor="_s + cursor));
            for (const QJsonValue &item : page.value(u"items"_s).toArray())
                items.append(item.toObject());
            cursor = page.value(u"next_cursor"_s).toString();
        } while (!cursor.isEmpty());
        return items;
    }

    // The assets the map loads for one client: id -> asset.
    QJsonObject mapFleet(const QString &clientId)
    {
        // The client is chosen by the header and not by the payload. The reply is an object keyed
        // by asset id, so its size is the number of assets and its keys can go straight into
        // statsTile().
        return post(u"/map-view/last-location/"_s, R"({"asset_id":"0"})", "application/json",
                    {{"X-Corvessen-Map-Client", clientId.toLatin1()}});
    }

    QJsonObject statsTile(const QString &clientId, const QStringList &ids)
    {
        // The ids travel as one comma-separated field. The caller passes the ids it got from
        // mapFleet(), so the tile counts exactly the assets the map has shown.
        QUrlQuery form;
        form.addQueryItem(u"tile"_s, u"fleet_status"_s);
        form.addQueryItem(u"ids"_s, ids.join(u','));
        return post(u"/map-view/native-stats/"_s, form.toString(QUrl::FullyEncoded).toLatin1(),
                    "application/x-www-form-urlencoded",
                    {{"X-Corvessen-Map-Client", clientId.toLatin1()}});
    }

    // The assets of a maintenance client with an active rule overdue.
    QSet<QString> overdueRuleAssets(const QString &clientId)
    {
        // A set, because one asset can have several overdue rules. Two overdue rules on one asset
        // still count as one, which is what a count of assets with a service due needs.
        QSet<QString> assets;
        for (const QJsonObject &rule :
             list(u"/native-maintenance/rules/?filter=overdue&client_id="_s + clientId))
            assets.insert(rule.value(u"asset_id"_s).toString());
        return assets;
    }

    // The dashboard's figures by label.
    QMap<QString, int> figures(const HtmlDocument &dashboard)
    {
        // Keyed by label, so two dashboards can be compared with one ==, which covers the labels
        // as well as the numbers. Text that is not a plain whole number reads as 0.
        QMap<QString, int> shown;
        for (const HtmlElement &kpi : dashboard.querySelectorAll(u"#fleet-figures .kpi"))
            shown.insert(kpi.querySelector(u".label").text(),
                         kpi.querySelector(u".value").text().toInt());
        return shown;
    }

    // The dashboard's figure under `label`.
    int figure(const HtmlDocument &dashboard, const QString &label)
    {
        // Unlike a lookup in figures(), which would read an absent label as 0, this reports it by
        // name. The -1 can equal no count, so the caller's own comparison fails as well.
        for (const HtmlElement &kpi : dashboard.querySelectorAll(u"#fleet-figures .kpi")) {
            if (kpi.querySelector(u".label").text() == label)
                return kpi.querySelector(u".value").text().toInt();
        }
        ADD_FAILURE() << "no figure " << label.toStdString();
        return -1;
    }

    // The badge of a page in one of the navigation's lazy menus.
    int badge(const QString &menu, const QString &title)
    {
        // The menu arrives as JSON whose "mobile" value is a piece of HTML, so it is parsed twice.
        // The first link whose text contains the title decides, and the title must therefore not
        // be part of another page's title that comes earlier in the same menu.
        const QJsonObject fragments = json(u"/nav/menu/%1/"_s.arg(menu));
        const HtmlDocument rows = HtmlDocument::parse(fragments.value(u"mobile").toString());
        for (const HtmlElement &link : rows.querySelectorAll(u"a[href]")) {
            if (link.text().contains(title))
                return link.querySelector(u".cv-mob__badge").text().toInt();
        }
        ADD_FAILURE() << "no page " << title.toStdString() << " in " << menu.toStdString();
        return -1;
    }

    DemoState::Session session;
    std::unique_ptr<DemoClient> client;
};

// Adds up the fleet from the map, client by client, and holds those sums against the dashboard,
// asset control, maintenance, the bell and the menu badges. The map's sums are the reference, so
// when one of them is wrong several checks below fail together.
TEST_F(FleetStoryTest, everyScreenCountsTheSameAssetsInTheSameStates)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    const HtmlDocument dashboard = page(u"/"_s);
    EXPECT_EQ(figures(page(u"/?app_dashboard_scope=all"_s)), figures(dashboard))
        << "the app's entry and the platform's root are one dashboard";

    // The map, one client at a time as its client picker shows them, and its
    // fleet status tile for each.
    const QStringList clients = fleet.visibleClients(account());
    int assets = 0;
    int moving = 0;
    int parked = 0;
    int silent = 0;
    int breaches = 0;
    int serviceDue = 0;
    // This client is an id and hides the fixture's member of the same name inside the loop.
    // mapFleet() and statsTile() are member functions and still send through the signed-in
    // DemoClient.
    for (const QString &client : clients) {
        const QJsonObject shown = mapFleet(client);
        EXPECT_EQ(shown.size(), fleet.assetsOf({client}).size()) << client.toStdString();
        assets += int(shown.size());
        QStringList ids;
        for (auto it = shown.begin(); it != shown.end(); ++it) {
            ids.append(it.key());
            const QJsonObject asset = it.value().toObject();
            // Each asset has one status, and it must be among the quick filters' statuses, or the
            // asset would show under none of them.
            const QString status = assetStatus(asset);
            EXPECT_TRUE(kQuickFilterStatuses.contains(status))
                << it.key().toStdString() << " " << status.toStdString()
                << ": the map's quick filters share out the whole fleet";
            // The prefix covers both no_comms_24_hours and no_comms_72_hours. Service due is read
            // apart from the status, so a silent asset with a service due adds to both sums.
            silent += status.startsWith(u"no_comms") ? 1 : 0;
            breaches += status == u"pre_start_breach" ? 1 : 0;
            serviceDue += assetServiceDue(asset) ? 1 : 0;
        }
        // Moving and parked are taken from the tile's reply and not worked out from the statuses,
        // so the dashboard is compared with a second count made by the platform.
        const QJsonObject tile = statsTile(client, ids);
        moving += tile.value(u"context"_s)[u"moving"].toInt();
        parked += tile.value(u"context"_s)[u"parked"].toInt();
    }
    EXPECT_EQ(figure(dashboard, u"Assets"_s), assets);
    EXPECT_EQ(figure(dashboard, u"Moving"_s), moving);
    EXPECT_EQ(figure(dashboard, u"Parked"_s), parked);
    EXPECT_EQ(figure(dashboard, u"No comms"_s), silent);
    EXPECT_EQ(figure(dashboard, u"Pre-start breaches"_s), breaches);
    EXPECT_EQ(figure(dashboard, u"Service due"_s), serviceDue);
    // Without these two, a fleet with no service due and no breaches would pass the comparisons as
    // 0 against 0.
    EXPECT_GT(serviceDue, 0);
    EXPECT_GT(breaches, 0);

    // Asset control's "All" and its clients.
    const QJsonObject control = json(DemoAssetControl::kBootstrap);
    EXPECT_EQ(control.value(u"asset_counts"_s)[u"all"].toInt(), assets);
    for (const QJsonValue &scope : control.value(u"scopes"_s).toArray()) {
        // Scopes of another type, and clients this account does not see, are left out, since the
        // sums above cover only visibleClients().
        if (scope[u"type"].toString() == u"client" && clients.contains(scope[u"id"].toString())) {
            EXPECT_EQ(scope[u"asset_counts"][u"all"].toInt(),
                      fleet.assetsOf({scope[u"id"].toString()}).size());
        }
    }

    // Maintenance's overdue rules, the bell's service reminders and the
    // menus' badges.
    int overdueAssets = 0;
    // Each client's set is counted on its own, so an asset that came up under two clients would
    // count twice and upset the sum.
    for (const DemoMaintenanceClient &client : demoMaintenanceClients())
        overdueAssets += int(overdueRuleAssets(client.id).size());
    EXPECT_EQ(overdueAssets, serviceDue);
    const QJsonObject summary = json(u"/native-hub/summary/"_s);
    for (const QJsonValue &section : summary.value(u"sections"_s).toArray()) {
        if (section[u"kind"].toString() == u"service") {
            EXPECT_EQ(section[u"count"].toInt(), serviceDue);
        }
    }
    EXPECT_EQ(badge(u"maintenance"_s, u"Work orders"_s), serviceDue);
    EXPECT_EQ(badge(u"pre-starts"_s, u"Breaches"_s), breaches);
    EXPECT_EQ(dashboard.querySelector(u"#nav-notifications-badge").text().toInt(),
              summary.value(u"total_count"_s).toInt());
}

// Takes the figures and the bell's total, lets the stream run until enough assets have reported,
// and takes them again. Positions and times may change in between, while every count has to stay.
TEST_F(FleetStoryTest, theLiveStreamLeavesEveryCountAsItWas)
{
    DemoFleet &fleet = demo().state().feature<DemoFleet>();
    const QMap<QString, int> before = figures(page(u"/"_s));
    const QString bell
        = json(u"/native-hub/summary/"_s).value(u"total_count"_s).toVariant().toString();
    // A while of the stream: every moving asset reports a few times.
    QHash<QString, QString> reported;
    // Remembers the record time of every asset. A different time later on is the sign that this
    // asset has reported since.
    for (const QString &id : fleet.assetIds())
        reported.insert(id, fleet.asset(id)[u"location"][u"record_time"].toString());
    fleet.setPushInterval(std::chrono::milliseconds(1), 50);
    // Counts the assets whose record time differs from the remembered one, and goes on at 20.
    // Waiting for a result and not for a fixed time keeps the test independent of the machine's
    // speed.
    ASSERT_TRUE(awaitCondition([&] {
        int moved = 0;
        for (auto it = reported.begin(); it != reported.end(); ++it)
            moved += fleet.asset(it.key())[u"location"][u"record_time"].toString() != *it ? 1 : 0;
        return moved >= 20;
    }));
    fleet.setPushInterval(std::chrono::milliseconds(0));
    // Looks only at assets that have reported since. Those must be on a movement trip, because a
    // report from a parked asset could change what the screens count.
    for (auto it = reported.begin(); it != reported.end(); ++it) {
        if (fleet.asset(it.key())[u"location"][u"record_time"].toString() != *it) {
            EXPECT_TRUE(fleet.asset(it.key())[u"location"][u"movement_trip_status"].toBool())
                << it.key().toStdString() << " reported without moving";
        }
    }
    EXPECT_EQ(figures(page(u"/"_s)), before);
    EXPECT_EQ(json(u"/native-hub/summary/"_s).value(u"total_count"_s).toVariant().toString(), bell);
}

TEST_F(FleetStoryTest, alertsNameTheFleetsOwnAssets)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    // Asks for the alerts of all clients at once. The list must not be empty, or the loop below
    // would check nothing.
    const QJsonArray items
        = json(u"/native-hub/inbox/?client_id=all&limit=100"_s).value(u"items"_s).toArray();
    ASSERT_FALSE(items.isEmpty());
    for (const QJsonValue &item : items) {
        const QString assetId = item[u"asset_id"].toString();
        // The alert carries its own copy of the asset's name and client. Both are looked up again
        // by asset id in the fleet, and that client must be one the account may view.
        EXPECT_EQ(item[u"asset_name"].toString(), fleet.asset(assetId).value(u"name").toString());
        EXPECT_EQ(item[u"client_id"].toString(), fleet.clientOf(assetId));
        EXPECT_TRUE(fleet.mayView(account(), fleet.clientOf(assetId))) << assetId.toStdString();
    }
}

TEST_F(FleetStoryTest, theWebBellCountsWhatTheAppsInboxCounts)
{
    const QJsonObject summary = QJsonDocument::fromJson(body(u"/native-hub/summary/"_s)).object();
    const HtmlDocument page = HtmlDocument::parse(QString::fromUtf8(body(u"/"_s)));
    const HtmlElement bell = page.querySelector(u"#nav-notifications-badge");
    // Checked first, so that a page without the badge stops the test here and is not mistaken for
    // a wrong number. The total must also be above zero, as two zeros would agree without showing
    // anything.
    ASSERT_FALSE(bell.isNull());
    EXPECT_EQ(bell.text().toInt(), summary.value(u"total_count").toInt());
    EXPECT_GT(summary.value(u"total_count").toInt(), 0);
}

TEST_F(FleetStoryTest, noTruckSitsUnderAnotherKindsCategory)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    // Pairs the start of an asset's name with the category it belongs in. The match is by prefix,
    // so whatever follows the model in the name does not matter.
    const QList<std::pair<QString, QString>> kinds {
        {u"Hino 500"_s, u"Heavy vehicles"_s},  {u"Toyota HiLux"_s, u"Light vehicles"_s},
        {u"Isuzu NPR"_s, u"Light vehicles"_s}, {u"Kubota Generator"_s, u"Generators"_s},
        {u"Tipper Trailer"_s, u"Trailers"_s},  {u"CAT 320 Excavator"_s, u"Plant"_s}};
    QSet<QString> clientCategories;
    for (const QString &id : fleet.assetsOf({DemoFleet::kManagerClientId})) {
        const QJsonObject asset = fleet.asset(id);
        const QString category
            = asset.value(u"categories").toArray().first().toObject().value(u"name").toString();
        // Collected for every asset, also for one that matches no model in the table. Only the
        // first category of an asset is read.
        clientCategories.insert(category);
        for (const auto &[model, expected] : kinds) {
            if (asset.value(u"name").toString().startsWith(model)) {
                EXPECT_EQ(category, expected) << asset.value(u"name").toString().toStdString();
            }
        }
    }
    // The table has six models but five categories, as the HiLux and the NPR are both light
    // vehicles. One client's fleet has to show all five.
    EXPECT_EQ(clientCategories.size(), 5) << "every client runs every kind of machine";
}

TEST_F(FleetStoryTest, placeSearchFindsTheAddressesTheFleetReportsFrom)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    // The address comes from the fleet itself, so the test keeps working when the demo's addresses
    // change.
    const QString address = fleet.asset(fleet.assetIds().first())
                                .value(u"location")
                                .toObject()
                                .value(u"address")
                                .toString();
    ASSERT_FALSE(address.isEmpty());
    // Searches with the part before the first comma only: "12 Example St, Town" is looked up as
    // "12 Example St". The answer must hold the whole address again. The text is percent-encoded
    // because it contains spaces.
    const QJsonObject found
        = QJsonDocument::fromJson(
              body(u"/search/geocode/v6/forward?access_token=%1&q=%2"_s.arg(
                  DemoMapPage::kMapboxToken,
                  QString::fromLatin1(QUrl::toPercentEncoding(address.section(u',', 0, 0))))))
              .object();
    QStringList addresses;
    for (const QJsonValue &feature : found.value(u"features").toArray())
        addresses.append(
            feature.toObject().value(u"properties").toObject().value(u"full_address").toString());
    EXPECT_TRUE(addresses.contains(address + u", Australia"_s))
        << addresses.join(u"; ").toStdString();
}

TEST_F(FleetStoryTest, maintenanceServicesTheFleetsOwnClientsAndAssets)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    DemoMaintenance &maintenance = demo().state().feature<DemoMaintenance>();
    // Asked without a client_id, so the platform has to choose the client itself. The requests in
    // the loop below name theirs.
    const QJsonObject first
        = QJsonDocument::fromJson(body(u"/native-maintenance/bootstrap/"_s)).object();
    EXPECT_EQ(first.value(u"selected_client_id").toString(), DemoFleet::kManagerClientId)
        << "maintenance opens on the client the map opens on";
    const QJsonArray clients = first.value(u"clients").toArray();
    ASSERT_EQ(clients.size(), 2);
    for (const QJsonValue &each : clients) {
        const QString clientId = each[u"id"].toString();
        const std::optional<DemoFleetClient> fleetClient = fleet.client(clientId);
        // Stops the test for a client the fleet does not know, because the next line reads through
        // the optional.
        ASSERT_TRUE(fleetClient) << clientId.toStdString();
        EXPECT_EQ(each[u"label"].toString(), fleetClient->name);
        const QJsonObject bootstrap
            = QJsonDocument::fromJson(
                  body(u"/native-maintenance/bootstrap/?client_id=%1"_s.arg(clientId)))
                  .object();
        // Collects id and label from this client's bootstrap. The records below are checked
        // against this map, so an asset of the other client counts as a mistake even though the
        // fleet knows it.
        QHash<QString, QString> names;
        for (const QJsonValue &asset : bootstrap.value(u"assets").toArray()) {
            const QString id = asset[u"id"].toString();
            names.insert(id, asset[u"label"].toString());
            EXPECT_EQ(fleet.clientOf(id), clientId) << id.toStdString();
            EXPECT_EQ(asset[u"label"].toString(), fleet.asset(id).value(u"name").toString())
                << id.toStdString();
        }
        // The map holds each id once, so this asks for 12 different assets and a repeated one
        // would not help to reach the number.
        EXPECT_EQ(names.size(), 12);
        // Every record names its asset as the fleet and the bootstrap do.
        int named = 0;
        // The records of these three sections share one shape: asset_id says which asset is meant
        // and subtitle shows its name. The guides further down have no place in this loop, as they
        // carry a list of assigned assets.
        for (const QString &section : {u"orders"_s, u"service"_s, u"rules"_s}) {
            for (const QJsonObject &record :
                 demoMaintenanceRecords(maintenance, clientId, section)) {
                const QString assetId = record.value(u"asset_id").toString();
                ASSERT_TRUE(names.contains(assetId))
                    << section.toStdString() << " " << record.value(u"id").toString().toStdString()
                    << " names asset " << assetId.toStdString();
                EXPECT_EQ(record.value(u"subtitle").toString(), names.value(assetId));
                ++named;
            }
        }
        // The sum over all three sections for one client. It makes sure that the loop had a good
        // number of records to compare.
        EXPECT_GT(named, 100);
        for (const QJsonObject &guide :
             demoMaintenanceRecords(maintenance, clientId, u"guides"_s)) {
            for (const QJsonValue &asset :
                 guide.value(u"data").toObject().value(u"assigned_assets").toArray())
                EXPECT_TRUE(names.contains(asset[u"id"].toString()))
                    << asset[u"id"].toString().toStdString();
        }
    }
}

// A rule's schedule, its timeline, its notifications and the asset's meter
// tell one story: the last service below the meter, the next one an
// interval on, outstanding only while it is due, overdue only on an asset
// the fleet reports a service due for.
TEST_F(FleetStoryTest, aRuleItsTimelineAndItsNotificationsTellOneService)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    // Counts the rules that go by a meter and reach the last check. Rules that go by time leave
    // the loop earlier and do not count towards the minimum at the end.
    int checked = 0;
    for (const DemoMaintenanceClient &client : demoMaintenanceClients()) {
        const QString query = u"?client_id="_s + client.id;
        for (const QJsonObject &rule : list(u"/native-maintenance/rules/"_s + query)) {
            const QString ruleId = rule.value(u"id"_s).toString();
            const QString assetId = rule.value(u"asset_id"_s).toString();
            const QJsonObject data = rule.value(u"data"_s).toObject();
            const QJsonObject schedule = data.value(u"schedule"_s).toObject();
            const QJsonObject next = schedule.value(u"next_due"_s).toObject();
            const QString urgency = schedule.value(u"urgency"_s).toString();
            // A rule can have more than one basis. The first one decides which meter and which
            // timeline are compared below.
            const QString kind = data.value(u"bases"_s).toArray().first()[u"kind"].toString();
            SCOPED_TRACE(rule.value(u"title"_s).toString().toStdString());
            // This holds in one direction only. An overdue rule needs an asset with a service due,
            // but such an asset may well have other rules that are not overdue yet.
            const bool overdue = urgency == u"overdue";
            if (overdue) {
                EXPECT_TRUE(assetServiceDue(fleet.asset(assetId)));
            }
            // Compares two truth values, so it fails both when a normal rule is not shown as
            // "Upcoming" and when a rule that is due still is.
            EXPECT_EQ(next.value(u"text"_s).toString() == u"Upcoming", urgency == u"normal");

            const QJsonObject detail
                = json(u"/native-maintenance/resources/schedule/%1/%2"_s.arg(ruleId, query))
                      .value(u"item"_s)
                      .toObject();
            // One notification that is not cleared is enough to leave the service open. For meter
            // rules, a cleared one records the reading at the time of service, which can be at
            // most the present reading: cleared at 4,800 with the meter at 5,010 is fine, 5,100 is
            // not.
            bool open = false;
            for (const QJsonValue &notification : detail.value(u"history"_s).toArray()) {
                open = open || !notification[u"cleared"].toBool();
                if (kind != u"time" && notification[u"cleared"].toBool()) {
                    EXPECT_LE(notification[u"cleared_reading"].toDouble(),
                              next.value(u"current_reading"_s).toDouble())
                        << "serviced at a reading the meter has not reached";
                }
            }
            // A draft may differ here. For every other rule the state "outstanding" and an open
            // notification must come together or not at all.
            if (!data.value(u"draft"_s).toBool()) {
                EXPECT_EQ(schedule.value(u"service_state"_s).toString() == u"outstanding", open);
            }
            if (open) {
                EXPECT_NE(urgency, u"normal"_s) << "outstanding while still to come";
            }
            // The checks from here on compare meter readings, which a rule that goes by time does
            // not have.
            if (kind == u"time")
                continue;
            const double reading = next.value(u"current_reading"_s).toDouble();
            EXPECT_EQ(reading, demoMaintenanceReading(assetId, kind));
            // Overdue means that the meter has passed the due value. With a service due at 5,000,
            // a reading of 5,010 is overdue and one of exactly 5,000 is not.
            EXPECT_EQ(overdue, next.value(u"next_due_value"_s).toDouble() < reading);
            const QJsonArray points
                = json(u"/native-maintenance/rule-timeline/%1/%2"_s.arg(ruleId, query))
                      .value(u"timelines"_s)[kind]
                      .toArray();
            // The timeline is asked for separately and marks its points itself. It must have an
            // overdue point exactly when the schedule calls the rule overdue.
            bool pointOverdue = false;
            for (const QJsonValue &point : points)
                pointOverdue = pointOverdue || point[u"status"].toString() == u"overdue";
            EXPECT_EQ(pointOverdue, overdue);
            ++checked;
        }
    }
    EXPECT_GE(checked, 40);
}

// One asset reads one engine-hour meter, one odometer and one address on
// the map, in asset control, maintenance, the pre-start snapshot and its
// history.
TEST_F(FleetStoryTest, anAssetReadsTheSameMetersAndAddressEverywhere)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    const QString token
        = demo().state().feature<DemoHandsetApi>().issueToken(DemoPlatformFixture::kDemoManagerId);
    // The sync reply gives the asset id as a number, while the rest of the test uses text. The ids
    // are turned into text here so that the lookups below find them.
    QHash<QString, QJsonObject> snapshot;
    for (const QJsonValue &asset :
         json(u"/api/v1/prestart/sync/"_s, {{"Authorization", "Handset " + token.toLatin1()}})
             .value(u"assets"_s)
             .toArray())
        snapshot.insert(QString::number(asset[u"id"].toInteger()), asset.toObject());
    const DemoMaintenanceClient &client = demoMaintenanceClients().first();
    for (const auto &[assetId, name] : client.assets) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject live = fleet.asset(assetId);
        // demoFleetMeters() takes the position in the fleet and not the id, so the first id is
        // subtracted and the first asset has position 0. Its values are what all the replies below
        // are compared with.
        const DemoFleetMeters meters = demoFleetMeters(assetId.toInt() - DemoFleet::kFirstAssetId);
        if (!meters.odometerKm)
            continue; // a tag without a tracker has no meters
        const QJsonObject readings = json(u"/native-asset-control/assets/%1/"_s.arg(assetId))
                                         .value(u"item"_s)[u"readings"]
                                         .toObject();
        EXPECT_EQ(readings[u"odometer_km"][u"value"].toDouble(), *meters.odometerKm);
        // The snapshot gives the odometer in metres: 12,034 km must appear as 12,034,000. Its hour
        // meter, checked further down, is in hours and needs no conversion.
        EXPECT_EQ(snapshot.value(assetId).value(u"meters"_s).toDouble(), *meters.odometerKm * 1000);
        const QJsonArray inputs
            = json(u"/native-maintenance/rule-meters/%1/?client_id=%2"_s.arg(assetId, client.id))
                  .value(u"meters"_s)
                  .toArray();
        for (const QJsonValue &input : inputs) {
            if (meters.engineHours) {
                EXPECT_EQ(input[u"hours"].toDouble(), *meters.engineHours);
            }
        }
        // Engine hours are optional on their own. An asset can have an odometer and no hour meter,
        // and is then checked on the distance only.
        if (meters.engineHours) {
            EXPECT_EQ(live[u"canbus_counters"][u"Engine_Hours"].toDouble(), *meters.engineHours);
            EXPECT_EQ(readings[u"engine_hours"][u"value"].toDouble(), *meters.engineHours);
            EXPECT_EQ(snapshot.value(assetId).value(u"hour_meter"_s).toDouble(),
                      *meters.engineHours);
        }

        // The history up to the fleet's moment ends on the same meters, and
        // parked at home it stands at the fleet's address.
        const QDateTime at = fleet.madeAt();
        // All values go into one arg() call on purpose. The encoded times contain "%3A", and with
        // one call after another the "%3" in it would be taken for the third placeholder.
        const QJsonObject history
            = json(u"/map-view/trips/?asset_id=%1&start_date_time=%2&end_date_time=%3"_s.arg(
                assetId, encoded(at.addDays(-1)), encoded(at)));
        const QJsonArray records
            = history.value(u"data"_s)[u"device_records_geojson"][u"features"].toArray();
        ASSERT_FALSE(records.isEmpty());
        // The last record is taken as the newest, so the history has to come in order of time.
        const QJsonObject last = records.last()[u"properties"].toObject();
        // The device counts hundredths of a kilometre: 1,203,400 is 12,034 km. Three kilometres of
        // difference are allowed, as the last record need not fall on the very moment of the
        // meters.
        EXPECT_NEAR(last.value(u"device_odo"_s).toDouble() / 100, *meters.odometerKm, 3);
        if (meters.engineHours) {
            // The running time is in seconds, so 3,600 make one hour. The tolerance of 0.1 hours
            // is six minutes.
            EXPECT_NEAR(last.value(u"device_rh"_s).toDouble() / 3600, *meters.engineHours, 0.1);
        }
        // Records without an address and those at a depot are left out. What remains must come
        // down to a single address, the one the live asset shows. A second address, or none at
        // all, fails the comparison.
        QSet<QString> addresses;
        for (const QJsonValue &record : records) {
            const QString address = record[u"properties"][u"address"].toString();
            if (!address.isEmpty() && !address.startsWith(u"Depot"))
                addresses.insert(address);
        }
        EXPECT_EQ(addresses, QSet<QString> {live[u"location"][u"address"].toString()});
    }
}

// The ignition trips of a day are as long as the movement trips inside them,
// and as far as the odometer went.
TEST_F(FleetStoryTest, aDaysTripsAddUp)
{
    const QString assetId = demoFleetAssetId(0);
    // Yesterday is a finished day, so its trips are complete whenever the test runs. The day is
    // taken in UTC, like the two ends of the window.
    const QDate yesterday = QDateTime::currentDateTimeUtc().date().addDays(-1);
    const QString window = u"asset_id=%1&start_date_time=%2&end_date_time=%3"_s.arg(
        assetId, encoded(QDateTime(yesterday, QTime(0, 0), QTimeZone::utc())),
        encoded(QDateTime(yesterday, QTime(23, 59, 59), QTimeZone::utc())));
    // Trips and records come from two endpoints over the same window, so the distances of the one
    // can be checked against the odometer of the other.
    const QJsonArray trips = json(u"/map-view/native-analysis/?sections=trips&"_s + window)
                                 .value(u"trips"_s)[u"items"]
                                 .toArray();
    const QJsonArray records = json(u"/map-view/trips/?"_s + window)
                                   .value(u"data"_s)[u"device_records_geojson"][u"features"]
                                   .toArray();
    const auto instant = [](const QJsonValue &text) { return instantOf(text.toString()); };
    // Gives the odometer of the last record at or before a time, which relies on the records being
    // in order. With 1,000 km at 08:00 and 1,006 km at 08:10, the answer for 08:05 is 1,000.
    // Before the first record it is 0.
    const auto odometerAt = [&](const QDateTime &time) {
        double odometer = 0;
        for (const QJsonValue &record : records) {
            if (instant(record[u"properties"][u"record_time"]) <= time)
                odometer = record[u"properties"][u"device_odo"].toDouble() / 100;
        }
        return odometer;
    };
    int ignitionTrips = 0;
    for (const QJsonValue &trip : trips) {
        if (trip[u"type"].toString() != u"ignition")
            continue;
        ++ignitionTrips;
        const QDateTime start = instant(trip[u"start"]);
        const QDateTime end = instant(trip[u"end"]);
        double legs = 0;
        // Both kinds of trip are in one list, so the movement trips are picked out by type and
        // time. One that starts or ends together with the ignition trip counts, and one that
        // reaches beyond it does not.
        for (const QJsonValue &leg : trips) {
            if (leg[u"type"].toString() == u"movement" && instant(leg[u"start"]) >= start
                && instant(leg[u"end"]) <= end)
                legs += leg[u"distance_km"].toDouble();
        }
        const double total = trip[u"distance_km"].toDouble();
        // The legs should add up to the total but for rounding, so 50 metres are allowed. The
        // odometer is read from separate records, and its difference may be off by half a
        // kilometre.
        EXPECT_NEAR(legs, total, 0.05) << trip[u"label"].toString().toStdString();
        EXPECT_NEAR(odometerAt(end) - odometerAt(start), total, 0.5);
    }
    // Also makes sure that the loop had trips to check, as an empty list would otherwise pass.
    EXPECT_EQ(ignitionTrips, 2);
}

// Every instant in `value` (what the window of a reply echoes left out)
// that falls on `day` of the platform's zone.
void collectInstantsOf(const QJsonValue &value, QDate day, const QString &where,
                       QList<std::pair<QString, QDateTime>> &found)
{
    // Walks through objects and arrays and extends the path on the way, so that a failure can name
    // a place such as "history.data.items[3].start". Numbers, booleans and nulls are passed over,
    // so a time given as a number is not looked at.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key() != u"window")
                collectInstantsOf(it.value(), day, where + u'.' + it.key(), found);
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            collectInstantsOf(array.at(i), day, where + u'[' + QString::number(i) + u']', found);
    } else if (value.isString() && value.toString().contains(u'T')) {
        // The letter T only sorts out text that cannot be a date with a time. Other words with a T
        // in them fail to parse and are dropped as invalid, and a date alone has no T and is not
        // collected.
        const QDateTime instant = instantOf(value.toString());
        // The day is decided in the platform's zone and not in UTC. In a zone ten hours ahead,
        // 20:00 UTC on 1 May already belongs to 2 May.
        if (instant.isValid() && instant.toTimeZone(demoPlatformZone()).date() == day)
            found.append({where, instant});
    }
}

// Today, in the platform's zone: whatever the history, the analysis, the
// activity journal, insights, the inbox and the pre-start history report
// for it has happened by now.
TEST_F(FleetStoryTest, everyEventOfTodayIsBeforeNow)
{
    const QDate today = demoPlatformToday();
    // The window runs to the start of tomorrow and so reaches past the present moment. An event
    // dated later today would be in the replies and be noticed.
    const QDateTime from = demoPlatformDayStart(today);
    const QDateTime to = demoPlatformDayStart(today.addDays(1));
    const QString window = u"start_date_time=%1&end_date_time=%2"_s.arg(encoded(from), encoded(to));
    const QString token
        = demo().state().feature<DemoHandsetApi>().issueToken(DemoPlatformFixture::kDemoManagerId);
    const HeaderList handset {{"Authorization", "Handset " + token.toLatin1()},
                              {"X-Prestart-Web-Session", session.key.toLatin1()},
                              {"Origin", demo().origin().toString().toLatin1()}};
    QList<std::pair<QString, QJsonObject>> replies;
    for (const QString &assetId : {demoFleetAssetId(0), demoFleetAssetId(3)}) {
        const QString asset = u"asset_id="_s + assetId + u'&';
        // The window is joined on with + because it already contains "%3A". Passing the joined
        // text through arg() could replace a part of it.
        replies.append({u"history"_s, json(u"/map-view/trips/?"_s + asset + window)});
        replies.append({u"analysis"_s,
                        json(u"/map-view/native-analysis/?sections=trips,speeding,driver_behaviour&"
                             "speed_limit=80&"_s
                             + asset + window)});
        replies.append({u"activity"_s,
                        json(u"/map-view/native-asset-activity/?selected_timezone=UTC&limit=200&"_s
                             + asset + window)});
        // Insights takes whole dates and not instants. The same day stands for both ends, which is
        // why %2 appears twice.
        replies.append({u"insights"_s,
                        json(u"/map-view/native-asset-insights/?%1from=%2&to=%2"_s.arg(
                            asset, today.toString(Qt::ISODate)))});
    }
    replies.append({u"inbox"_s, json(u"/native-hub/inbox/?client_id=all&limit=100"_s)});
    replies.append(
        {u"pre-starts"_s, json(u"/api/v1/prestart/online/history/?limit=50"_s, handset)});
    // Read after all the replies have arrived. Taken earlier, it would make an event that was
    // stamped while the requests were running look like one from the future.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int seen = 0;
    for (const auto &[name, reply] : replies) {
        QList<std::pair<QString, QDateTime>> instants;
        collectInstantsOf(reply, today, name, instants);
        for (const auto &[where, instant] : instants) {
            // Counts what was really compared. Replies without a single instant of today would
            // otherwise pass unnoticed.
            ++seen;
            EXPECT_LE(instant, now)
                << where.toStdString() << " " << instant.toString(Qt::ISODateWithMs).toStdString();
        }
    }
    EXPECT_GT(seen, 0) << "today has begun";
}

// What a handset sends is what the completed pre-starts list, and a pass
// holds no failed answer.
TEST_F(FleetStoryTest, aSubmittedPrestartIsListedAsItWasSent)
{
    const QString token
        = demo().state().feature<DemoHandsetApi>().issueToken(DemoPlatformFixture::kDemoManagerId);
    const HeaderList handset {{"Authorization", "Handset " + token.toLatin1()},
                              {"X-Prestart-Web-Session", session.key.toLatin1()},
                              {"Origin", demo().origin().toString().toLatin1()}};
    // A fixed id chosen by the sender. The history returns it, which shows that the first row is
    // this submission and not one the demo had before.
    const QString uuid = u"7d3c1b2a-0000-4000-8000-000000000042"_s;
    const QString assetId = demoFleetAssetId(3);
    // One answer is Yes and one is No with a note, and the outcome "success-no" goes with that.
    // The hours and kilometres are values of their own, so finding them again shows that they come
    // from this submission.
    const QByteArray payload
        = QJsonDocument(
              QJsonObject {
                  {"client_uuid", uuid},
                  {"asset_id", assetId.toLongLong()},
                  {"template_id", 1},
                  {"outcome", "success-no"},
                  {"submitted_offline", true},
                  {"identity", QJsonObject {{"mode", "user"}}},
                  {"reported_asset_hours", 1234.5},
                  {"reported_asset_kms", 12034.0},
                  {"answers",
                   QJsonArray {QJsonObject {{"question_id", 11},
                                            {"question_title", "Brakes work"},
                                            {"answer", true}},
                               QJsonObject {{"question_id", 12},
                                            {"question_title", "Mirrors intact"},
                                            {"answer", false},
                                            {"answer_no_operates", true},
                                            {"answer_no_description", "Left mirror cracked"}}}},
                  {"documents",
                   QJsonArray {QJsonObject {{"document_id", 402}, {"is_signed", true}}}}})
              .toJson(QJsonDocument::Compact);
    // A copy, since the handset headers are used again for the reads below, which have no body and
    // need no content type.
    HeaderList sending = handset;
    sending.append({QByteArray("Content-Type"), QByteArray("application/json")});
    // Sent directly and not through post(), which expects 200 where this request is answered with
    // 201. The handset's Authorization header goes with it in place of the CSRF header.
    const HttpReply sent
        = awaitTask(client->send("POST", u"/api/v1/prestart/submissions/"_s, payload, sending));
    ASSERT_EQ(sent.status, 201) << sent.body.toStdString();
    // The id the platform gave to the submission. The detail page is fetched by it, and the
    // asset's own history must begin with it.
    const qint64 id = QJsonDocument::fromJson(sent.body).object().value(u"id"_s).toInteger();

    const QJsonArray rows = json(u"/api/v1/prestart/online/history/?limit=25"_s, handset)
                                .value(u"results"_s)
                                .toArray();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first()[u"client_uuid"].toString(), uuid) << "the newest is the one just sent";
    EXPECT_EQ(rows.first()[u"outcome"].toString(), u"success-no"_s);
    EXPECT_EQ(rows.first()[u"asset_name"].toString(),
              demo().state().feature<DemoFleet>().asset(assetId).value(u"name").toString());
    const QJsonObject detail = json(u"/api/v1/prestart/online/history/%1/"_s.arg(id), handset);
    // Stops the test if the number differs, because the next check reads the second answer by its
    // position.
    ASSERT_EQ(detail.value(u"answers"_s).toArray().size(), 2);
    EXPECT_EQ(detail.value(u"answers"_s)[1][u"answer_no_description"].toString(),
              u"Left mirror cracked"_s);
    EXPECT_EQ(detail.value(u"hours"_s).toDouble(), 1234.5);
    EXPECT_EQ(detail.value(u"kilometres"_s).toDouble(), 12034.0);
    // The submission holds only the document's number, 402, so the title must have been added by
    // the platform.
    EXPECT_EQ(detail.value(u"documents"_s)[0][u"title"].toString(), u"Load restraint guide"_s)
        << "a document read is named as its guide names it";
    const QJsonArray assetRows
        = json(u"/api/v1/prestart/online/assets/%1/history/"_s.arg(assetId), handset)
              .value(u"results"_s)
              .toArray();
    ASSERT_FALSE(assetRows.isEmpty());
    EXPECT_EQ(assetRows.first()[u"id"].toInteger(), id);

    int passes = 0;
    // Only the outcome "success" counts as a pass here. The row just sent is "success-no" and is
    // skipped, as it rightly holds a No. The list gives no answers, so each pass is fetched in
    // detail.
    for (const QJsonValue &row : rows) {
        if (row[u"outcome"].toString() != u"success")
            continue;
        ++passes;
        const QJsonObject shown
            = json(u"/api/v1/prestart/online/history/%1/"_s.arg(row[u"id"].toInteger()), handset);
        for (const QJsonValue &answer : shown.value(u"answers"_s).toArray())
            EXPECT_TRUE(answer[u"answer"].toBool())
                << row[u"id"].toInteger() << " passes with a No";
    }
    // At least one pass must be among the 25 rows asked for, or the loop would have checked no
    // answers.
    EXPECT_GT(passes, 0);
}

} // namespace
