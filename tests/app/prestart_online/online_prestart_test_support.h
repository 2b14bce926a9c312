#pragma once

#include "app/prestart/online/online_prestart_api.h"
#include "platform/secure_storage/memory_secure_storage.h"
#include "tests/support/async.h"
#include "tests/support/demo_platform_fixture.h"
#include "tools/demo_platform/routes/online_prestart_routes.h"

#include <QJsonObject>

#include <memory>

namespace online_test {

inline QJsonObject userIdentity()
{
    return {{QStringLiteral("mode"), QStringLiteral("user")}};
}

QJsonObject pinIdentity(qint64 operatorId, const QString &secretKey = {},
                        const QString &secret = {});

// The demo platform with a handset enrolled for the demo manager, who is
// signed in: the client of the online pre-start API over real TLS.
class OnlineApiTest : public DemoPlatformTest
{
protected:
    void SetUp() override;

    DemoOnlinePrestart &online() { return demo().state().feature<DemoOnlinePrestart>(); }
    // A fresh client; `session` is what its web-session reader answers.
    std::unique_ptr<OnlinePrestartApi> makeApi(std::optional<QString> session,
                                               OnlinePrestartTimeouts timeouts = {});
    // The manager's online-only assets of the demo fleet, in order.
    QList<qint64> onlineOnlyAssets();
    // A checklist body for `assetId`, with the capture token of `preparation`.
    // A submission body's text, as the checklist stores it.
    QByteArray body(const QString &uuid, const OnlinePrestartPreparation &preparation,
                    const QString &outcome = QStringLiteral("success"));

    std::unique_ptr<MemorySecureStorage> m_keychain;
    QString m_token;
    QString m_session;
    std::shared_ptr<OnlinePrestartApi> m_api;
};

} // namespace online_test
