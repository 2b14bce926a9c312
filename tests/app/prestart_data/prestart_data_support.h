#pragma once

#include "app/prestart_data/api/corvessen_api.h"
#include "app/prestart_data/api/handset_identity.h"
#include "app/prestart_data/store/outbound_queue.h"
#include "app/prestart_data/store/queue_database.h"
#include "platform/secure_storage/keychain_secure_storage.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/handset_routes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>

namespace prestart_test {

// A keychain of the test's own in the private Secret Service.
std::unique_ptr<KeychainSecureStorage> privateKeychain();

// A submission payload: answers to these question ids, an id of 0 standing
// for an answer without one.
QJsonObject payload(const QString &clientUuid, qint64 assetId, const QList<qint64> &questionIds,
                    bool offline = true);

// A photo file of `bytes` bytes in `folder`.
QString photoFile(const QString &folder, const QString &name, int bytes = 2048);

// The demo platform, a handset enrolled on it for the demo manager, and a
// queue and photos folder in a temporary directory.
class HandsetTest : public DemoPlatformTest
{
protected:
    void SetUp() override;

    DemoHandsetApi &handsetApi() { return demo().state().feature<DemoHandsetApi>(); }
    // Enrolled: the keychain holds a token the platform knows.
    void enrolDirectly();
    std::shared_ptr<CorvessenApi> api() const { return m_api; }
    std::shared_ptr<OutboundQueue> queue() const { return m_queue; }
    std::shared_ptr<QueueDatabase> queueDatabase() const { return m_queueDatabase; }
    QString folder() const { return m_dir.path(); }
    QString photosFolder() const { return m_dir.filePath(QStringLiteral("prestart_photos")); }

    // Queues a submission to questions 11, 12 and one without an id, with a
    // photo on 11 and one on the id-less answer.
    QString enqueueWithPhotos(int index);

    std::unique_ptr<KeychainSecureStorage> m_keychain;
    HandsetIdentity identity {nullptr};

private:
    QTemporaryDir m_dir;
    std::shared_ptr<CorvessenApi> m_api;
    std::shared_ptr<QueueDatabase> m_queueDatabase;
    std::shared_ptr<OutboundQueue> m_queue;
};

} // namespace prestart_test
