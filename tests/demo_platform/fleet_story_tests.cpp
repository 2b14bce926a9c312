// The demo platform tells one story: every page and endpoint that counts
// the fleet counts the same assets.
#include "tests/demo_platform/demo_client.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "toolkit/html/html_document.h"
#include "tools/demo_platform/routes/fleet_routes.h"
#include "tools/demo_platform/routes/maintenance_routes.h"
#include "tools/demo_platform/routes/maintenance_rule_routes.h"
#include "tools/demo_platform/routes/map_routes.h"
#include "tools/demo_platform/routes/map_stats_routes.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookieJar>
#include <QSet>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class FleetStoryTest : public DemoPlatformTest
{
protected:
    void SetUp() override
    {
        DemoPlatformTest::SetUp();
        client = std::make_unique<DemoClient>(demo().origin());
        client->network().cookieJar()->setCookiesFromUrl(demo().sessionCookies(demo().signIn()),
                                                         demo().origin());
    }

    QByteArray body(const QString &path)
    {
        const HttpReply reply = awaitTask(client->get(path));
        EXPECT_EQ(reply.status, 200)
            << path.toStdString() << " " << reply.header("location").toStdString();
        return reply.body;
    }

    // The dashboard's figure under `label`.
    int figure(const HtmlDocument &dashboard, const QString &label)
    {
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
        const QJsonObject fragments
            = QJsonDocument::fromJson(body(u"/nav/menu/%1/"_s.arg(menu))).object();
        const HtmlDocument rows = HtmlDocument::parse(fragments.value(u"mobile").toString());
        for (const HtmlElement &link : rows.querySelectorAll(u"a[href]")) {
            if (link.text().contains(title))
                return link.querySelector(u".cv-mob__badge").text().toInt();
        }
        ADD_FAILURE() << "no page " << title.toStdString() << " in " << menu.toStdString();
        return -1;
    }

    std::unique_ptr<DemoClient> client;
};

TEST_F(FleetStoryTest, theDashboardTheMenusAndTheMapCountTheSameFleet)
{
    const HtmlDocument dashboard = HtmlDocument::parse(QString::fromUtf8(body(u"/"_s)));
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    EXPECT_EQ(figure(dashboard, u"Assets"_s), fleet.assetsOf({DemoFleet::kManagerClientId}).size())
        << "the map opens on the manager's client";
    const QJsonObject tile = demoNativeStatsTile(fleet, u"fleet_status"_s,
                                                 fleet.assetsOf({DemoFleet::kManagerClientId}));
    EXPECT_EQ(figure(dashboard, u"Moving"_s), tile.value(u"context"_s)[u"moving"].toInt())
        << "the map's fleet status tile";
    EXPECT_EQ(figure(dashboard, u"Parked"_s), tile.value(u"context"_s)[u"parked"].toInt());
    const int breaches = figure(dashboard, u"Pre-start breaches"_s);
    EXPECT_GT(breaches, 0);
    EXPECT_EQ(badge(u"pre-starts"_s, u"Breaches"_s), breaches);
    EXPECT_EQ(badge(u"maintenance"_s, u"Work orders"_s), figure(dashboard, u"Service due"_s));
}

TEST_F(FleetStoryTest, theWebBellCountsWhatTheAppsInboxCounts)
{
    const QJsonObject summary = QJsonDocument::fromJson(body(u"/native-hub/summary/"_s)).object();
    const HtmlDocument page = HtmlDocument::parse(QString::fromUtf8(body(u"/"_s)));
    const HtmlElement bell = page.querySelector(u"#nav-notifications-badge");
    ASSERT_FALSE(bell.isNull());
    EXPECT_EQ(bell.text().toInt(), summary.value(u"total_count").toInt());
    EXPECT_GT(summary.value(u"total_count").toInt(), 0);
}

TEST_F(FleetStoryTest, noTruckSitsUnderAnotherKindsCategory)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    const QList<std::pair<QString, QString>> kinds {
        {u"Hino 500"_s, u"Heavy vehicles"_s},  {u"Toyota HiLux"_s, u"Light vehicles"_s},
        {u"Isuzu NPR"_s, u"Light vehicles"_s}, {u"Kubota Generator"_s, u"Generators"_s},
        {u"Tipper Trailer"_s, u"Trailers"_s},  {u"CAT 320 Excavator"_s, u"Plant"_s}};
    QSet<QString> clientCategories;
    for (const QString &id : fleet.assetsOf({DemoFleet::kManagerClientId})) {
        const QJsonObject asset = fleet.asset(id);
        const QString category
            = asset.value(u"categories").toArray().first().toObject().value(u"name").toString();
        clientCategories.insert(category);
        for (const auto &[model, expected] : kinds) {
            if (asset.value(u"name").toString().startsWith(model)) {
                EXPECT_EQ(category, expected) << asset.value(u"name").toString().toStdString();
            }
        }
    }
    EXPECT_EQ(clientCategories.size(), 5) << "every client runs every kind of machine";
}

TEST_F(FleetStoryTest, placeSearchFindsTheAddressesTheFleetReportsFrom)
{
    const DemoFleet &fleet = demo().state().feature<DemoFleet>();
    const QString address = fleet.asset(fleet.assetIds().first())
                                .value(u"location")
                                .toObject()
                                .value(u"address")
                                .toString();
    ASSERT_FALSE(address.isEmpty());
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
    const QJsonObject first
        = QJsonDocument::fromJson(body(u"/native-maintenance/bootstrap/"_s)).object();
    EXPECT_EQ(first.value(u"selected_client_id").toString(), DemoFleet::kManagerClientId)
        << "maintenance opens on the client the map opens on";
    const QJsonArray clients = first.value(u"clients").toArray();
    ASSERT_EQ(clients.size(), 2);
    for (const QJsonValue &each : clients) {
        const QString clientId = each[u"id"].toString();
        const std::optional<DemoFleetClient> fleetClient = fleet.client(clientId);
        ASSERT_TRUE(fleetClient) << clientId.toStdString();
        EXPECT_EQ(each[u"label"].toString(), fleetClient->name);
        const QJsonObject bootstrap
            = QJsonDocument::fromJson(
                  body(u"/native-maintenance/bootstrap/?client_id=%1"_s.arg(clientId)))
                  .object();
        QHash<QString, QString> names;
        for (const QJsonValue &asset : bootstrap.value(u"assets").toArray()) {
            const QString id = asset[u"id"].toString();
            names.insert(id, asset[u"label"].toString());
            EXPECT_EQ(fleet.clientOf(id), clientId) << id.toStdString();
            EXPECT_EQ(asset[u"label"].toString(), fleet.asset(id).value(u"name").toString())
                << id.toStdString();
        }
        EXPECT_EQ(names.size(), 12);
        // Every record names its asset as the fleet and the bootstrap do.
        int named = 0;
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

TEST_F(FleetStoryTest, aServiceIsDueWhenItsRuleSaysAndBothReadTheAssetsMeter)
{
    DemoMaintenance &maintenance = demo().state().feature<DemoMaintenance>();
    const QList<QJsonObject> rules
        = demoMaintenanceRecords(maintenance, demoMaintenanceClientId(), u"rules"_s);
    int compared = 0;
    for (const QJsonObject &service :
         demoMaintenanceRecords(maintenance, demoMaintenanceClientId(), u"service"_s)) {
        const QJsonObject data = service.value(u"data").toObject();
        const QString assetId = service.value(u"asset_id").toString();
        for (const QJsonObject &rule : rules) {
            if (rule.value(u"asset_id").toString() != assetId
                || !rule.value(u"title").toString().startsWith(data.value(u"rule_name").toString()))
                continue;
            const QJsonObject due = rule.value(u"data")
                                        .toObject()
                                        .value(u"schedule")
                                        .toObject()
                                        .value(u"next_due")
                                        .toObject();
            const bool byDate = due.contains(u"next_due_date");
            if (byDate != data.value(u"due").isString())
                continue;
            if (byDate ? due.value(u"next_due_date") != data.value(u"due")
                       : due.value(u"next_due_value") != data.value(u"due"))
                continue;
            ++compared;
            const bool overdue = byDate
                ? QDate::fromString(data.value(u"due").toString(), Qt::ISODate)
                    < QDate::currentDate()
                : data.value(u"current_reading").toDouble() > data.value(u"due").toDouble();
            EXPECT_EQ(due.value(u"text").toString() == u"Overdue", overdue)
                << rule.value(u"title").toString().toStdString();
            if (!byDate) {
                EXPECT_EQ(due.value(u"current_reading"), data.value(u"current_reading"));
                EXPECT_EQ(data.value(u"current_reading").toDouble(),
                          demoMaintenanceReading(assetId, data.value(u"kind").toString()))
                    << "the meter reads what the rule and the service say";
            }
        }
    }
    EXPECT_GE(compared, 30) << "every service has the rule it came from";
}

} // namespace
