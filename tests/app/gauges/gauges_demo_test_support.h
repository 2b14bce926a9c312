/*
 * Fixture for running gauge panels against the demo platform. Set-up signs in and creates a
 * navigator; a test then picks one of the manager's assets, builds a record or live message for it
 * and shows a panel. Request counts let a test check what the panel asked the server for.
 */
#pragma once

#include "app/gauges/live_gauges_panel.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "toolkit/widgets/navigator.h"
#include "toolkit/widgets/route.h"
#include "tools/demo_platform/routes/gauges_routes.h"

#include <QDateTime>
#include <QJsonObject>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

inline constexpr auto kDemoLimit = 15s;

// Gauges against the demo platform: a signed-in api, the manager's assets
// and a navigator to show panels and editors in.
class GaugesDemoTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the lines below use the demo platform and sign in
        // to it.
        EndpointsPlatformTest::SetUp();
        gauges().streamInterval = 0ms;
        api = signedInApi();
        navigator = std::make_unique<Navigator>();
        navigator->resize(1000, 900);
    }
    void TearDown() override
    {
        // The navigator goes before the api, so the pages it holds are not left with an api that
        // is already gone.
        navigator.reset();
        api.reset();
    }

    static DemoGauges &gauges() { return demo().state().feature<DemoGauges>(); }
    static QString managerAsset(int index = 0)
    {
        // The index must be below the number of the manager's assets, since at() does not accept
        // one out of range.
        return fleet().assetsOf({DemoFleet::kManagerClientId}).at(index);
    }
    static LiveMapAsset assetRecord(const QString &id, const QJsonObject &patch = {})
    {
        QJsonObject json = fleet().asset(id);
        // A patch replaces whole top-level keys and does not merge nested ones: patching
        // "location" drops the fleet's other location fields. The change is made to a copy.
        for (auto it = patch.begin(); it != patch.end(); ++it)
            json.insert(it.key(), it.value());
        return LiveMapAsset::fromJson(id, json);
    }
    static QString isoAgo(std::chrono::seconds age)
    {
        // A positive age lies in the past, and a negative one gives a future time.
        return QDateTime::currentDateTimeUtc().addSecs(-age.count()).toString(Qt::ISODateWithMs);
    }
    // One live CAN message of `id` with `fields` (name -> value).
    static QJsonObject liveMessage(const QString &id, const QJsonObject &fields)
    {
        // Each plain value is wrapped as {"value": ...}, the form a decoded CAN field has. The
        // message is recorded one second before it is received.
        QJsonObject decoded;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            decoded.insert(it.key(), QJsonObject {{"value", it.value()}});
        return {{"asset_id", id},
                {"message",
                 QJsonObject {{"record_time", isoAgo(1s)},
                              {"receive_time", isoAgo(0s)},
                              {"can_data_decoded", QJsonObject {{"fields", decoded}}}}}};
    }
    // Shows `panel` as the navigator's page.
    LiveGaugesPanel *show(LiveGaugesPanel *panel)
    {
        // The task is kept in a member so that it outlasts this call; showing a second panel
        // replaces it.
        root = navigator->push(new Route(QStringLiteral("/"), panel));
        navigator->show();
        return panel;
    }
    // A route that was never requested counts as 0.
    static int requests(const QString &route) { return knobs().requestCounts.value(route); }

    std::unique_ptr<LiveMapApi> api;
    std::unique_ptr<Navigator> navigator;
    QCoro::Task<QVariant> root;
};
