/*
 * Points TMPDIR at a directory of the test's own and signs in the demo manager, with one asset of
 * theirs as the demo platform's only camera asset. A review built here reads the fixture's active
 * flag each time it asks, so a test can end its activity midway and then look at what is left on
 * disk. SetUp has to run first, since the api and the asset id come from it.
 */
#pragma once

#include "app/asset_inspector/cameras/native_dashcam_api.h"
#include "tests/app/platform_data/endpoints_test_support.h"
#include "tools/demo_platform/routes/asset_tracker_routes.h"
#include "tools/demo_platform/routes/dashcam_routes.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// A camera review of one camera asset of the demo manager, against the demo
// platform. Downloads land below a temporary directory of the test's own, so
// that what a failure leaves behind can be seen.
class DashcamPlatformTest : public EndpointsPlatformTest
{
protected:
    void SetUp() override
    {
        EndpointsPlatformTest::SetUp();
        ASSERT_TRUE(m_temp.isValid());
        // An unset and an empty TMPDIR read the same here, and TearDown leaves both unset. m_temp
        // was created with the fixture, so it still lies under the old location.
        m_previousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        m_api = signedInApi();
        m_assetId = assetOf(DemoFleet::kManagerClientId);
        demo().state().feature<DemoAssetTracker>().cameraAssets = QSet<QString> {m_assetId};
        m_active = std::make_shared<bool>(true);
    }

    void TearDown() override
    {
        m_api.reset();
        if (m_previousTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_previousTemp);
    }

    static DemoDashcam &dashcam() { return demo().state().feature<DemoDashcam>(); }

    LiveMapAsset asset(const QString &assetId = {}) const
    {
        return LiveMapAsset::fromJson(assetId.isEmpty() ? m_assetId : assetId,
                                      QJsonObject {{"client_id", DemoFleet::kManagerClientId}});
    }

    // The lambda holds its own share of the flag, so the flag outlives the fixture if a review
    // does. Write through *m_active to reach a review already made; a new pointer in m_active
    // would not.
    std::unique_ptr<NativeDashcamApi> review()
    {
        std::shared_ptr<bool> active = m_active;
        return std::make_unique<NativeDashcamApi>(
            *m_api, **session(), QString::number(DemoPlatformFixture::kDemoManagerId),
            [active] { return *active; });
    }

    // Looks at names directly below the temporary directory, files and directories alike, and is
    // empty when nothing matches the prefix.
    QStringList leftovers() const
    {
        return QDir(m_temp.path())
            .entryList({QStringLiteral("corvessen-camera-*")},
                       QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_temp;
    QByteArray m_previousTemp;
    std::unique_ptr<LiveMapApi> m_api;
    QString m_assetId;
    std::shared_ptr<bool> m_active;
};
