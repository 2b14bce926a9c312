/*
 * Builds the identity sent with online pre-start calls and ties a controller's PIN pass to one
 * operator in the kiosk session.
 */
#include "app/kiosk/ui/kiosk_prestart_identity.h"

#include "app/kiosk/pin/kiosk_session.h"

QJsonObject kioskPrestartIdentity(const std::optional<KioskOperator> &kioskOperator)
{
    if (!kioskOperator)
        return {{QStringLiteral("mode"), QStringLiteral("user")}};
    return {{QStringLiteral("mode"), QStringLiteral("pin")},
            {QStringLiteral("operator_id"), kioskOperator->websiteUserId}};
}

OnlinePrestartControllerOptions kioskControllerOptions(const KioskOperator &kioskOperator)
{
    OnlinePrestartControllerOptions options;
    // Both callbacks hold their own copy of the operator, as the reference may be gone when they
    // run.
    options.readPinSession
        = [kioskOperator] { return KioskSession::current().pinPassFor(kioskOperator); };
    options.storePinSession = [kioskOperator](const QString &pass) {
        KioskSession::current().keepPinPass(kioskOperator, pass);
    };
    return options;
}
