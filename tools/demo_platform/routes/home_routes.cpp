// What the native home asks of the platform beside its pages: the signed
// link to the training site.
#include "tools/demo_platform/routes/home_routes.h"

#include "tools/demo_platform/demo_state.h"
#include "tools/demo_platform/router.h"
#include "tools/demo_platform/routes/route_support.h"
#include "tools/demo_platform/routes/routes.h"

#include <QCryptographicHash>
#include <QJsonObject>

namespace {

// The training site of the main brand in every build of the app.
const QString kTrainingSite = QStringLiteral("https://www.corvessen.example");

DemoResponse trainingLink(DemoState &state, const DemoRequest &request)
{
    DemoHomeKnobs &knobs = state.feature<DemoHomeKnobs>();
    ++knobs.trainingLinkRequests;
    const DemoAccount *account = state.sessionAccount(request);
    if (!account)
        return loginRedirect(request);
    if (knobs.trainingLinkUrl)
        return DemoResponse::json(QJsonObject {{QStringLiteral("url"), *knobs.trainingLinkUrl}});
    // A token that names the account without giving its session away.
    const QByteArray token
        = QCryptographicHash::hash(account->email.toUtf8(), QCryptographicHash::Sha256)
              .toHex()
              .left(16);
    return DemoResponse::json(QJsonObject {
        {QStringLiteral("url"),
         kTrainingSite + QStringLiteral("/training/signed-in/?token=")
             + QString::fromLatin1(token)},
    });
}

} // namespace

void registerHomeRoutes(Router &router, DemoState &state)
{
    DemoState *platform = &state;
    router.add("GET", QStringLiteral("/training-link/"),
               [platform](const DemoRequest &request) { return trainingLink(*platform, request); });
}
