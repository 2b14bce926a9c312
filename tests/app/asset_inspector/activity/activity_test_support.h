#pragma once

#include "app/platform_data/live_map_asset.h"
#include "tests/app/platform_data/endpoints_test_support.h"

#include <QDateTime>

#include <memory>

// A platform test whose session reader can switch to another account at its
// n-th read, so that every wait of a client meets the change once.
class ActivityPlatformTest : public EndpointsPlatformTest
{
protected:
    struct Reads
    {
        SessionSlot slot;
        int count = 0;
        // The read that first sees another account; 0: never.
        int switchAt = 0;
    };

    std::unique_ptr<LiveMapApi> switchingApi(std::shared_ptr<Reads> reads)
    {
        const DemoState::Session session = demo().signIn();
        reads->slot = std::make_shared<std::optional<QString>>(session.key);
        return std::make_unique<LiveMapApi>(demo().origin(), [reads] {
            if (++reads->count == reads->switchAt)
                *reads->slot = demo().signIn(DemoPlatformFixture::kDemoAdminId).key;
            return readSessionSlot(reads->slot);
        });
    }

    static LiveMapAsset managerAsset()
    {
        const QString id = assetOf(DemoFleet::kManagerClientId);
        return LiveMapAsset::fromJson(id, fleet().asset(id));
    }

    // 2024-03-04, a whole UTC day.
    static AssetHistoryWindow demoWindow()
    {
        const QDateTime start(QDate(2024, 3, 4), QTime(0, 0), Qt::UTC);
        return AssetHistoryWindow::range(
            HistoryInstant(std::chrono::milliseconds(start.toMSecsSinceEpoch())),
            HistoryInstant(std::chrono::milliseconds(start.addDays(1).toMSecsSinceEpoch())));
    }
};

// The account-changed failures of the activity clients and of the platform
// client under them.
inline bool isAccountChange(const QString &message)
{
    return message == QStringLiteral("Your account changed. Reopen asset activity.")
        || message == QStringLiteral("Your account changed. Reopen this history tab.");
}
