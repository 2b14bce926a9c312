/*
 * Turns a kiosk address reached by a page into an enrolment: the token is taken from the URL, the
 * user is asked, and a yes stores the token before the signed-in session is cleared. offer hands
 * copies of its members to a free coroutine, so an open question does not depend on the
 * KioskEnrolment object. Exceptions from asking, storing or signing out end as false.
 */
#include "app/kiosk/kiosk_enrolment.h"

#include "app/kiosk/kiosk_log.h"

namespace {

QString describeError(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

QCoro::Task<bool> enrol(CorvessenConfig config, KioskIdentity identity, AuthGate gate, QUrl url,
                        CVAsk ask)
{
    const std::optional<QString> token = KioskIdentity::tokenFromNavigation(config, url);
    if (!token || identity.isActive())
        co_return false;
    const CVConfirmation question {
        .title = QStringLiteral("Use this device as a kiosk?"),
        .message = QStringLiteral("This page wants to turn this device into a shared kiosk. "
                                  "You will be signed out, and people will sign in here "
                                  "with their kiosk PIN."),
        .confirmLabel = QStringLiteral("Use as kiosk"),
    };
    bool agreed = false;
    // A question that throws counts as a no, so nothing is stored without an explicit yes.
    try {
        QCoro::Task<bool> asking = ask(question);
        agreed = co_await std::move(asking);
    } catch (const std::exception &) {
        agreed = false;
    }
    // Another page may have enrolled the device while this one asked.
    if (!agreed || identity.isActive())
        co_return false;
    try {
        // The token goes first: if the keychain refuses it, the steps that sign the user out are
        // not reached.
        co_await identity.store(*token);
        co_await gate.clearSessionCookie();
        co_await gate.clearLoggedIn();
    } catch (const std::exception &error) {
        debugPrint(lcKiosk(),
                   QStringLiteral("[CV-KIOSK] enrolment failed: ") + describeError(error));
        co_return false;
    }
    debugPrint(lcKiosk(), QStringLiteral("[CV-KIOSK] enrolled; human session cleared"));
    co_return true;
}

} // namespace

KioskEnrolment::KioskEnrolment(const CorvessenConfig &config)
    : KioskEnrolment(config, KioskIdentity(), AuthGate(config))
{ }

KioskEnrolment::KioskEnrolment(CorvessenConfig config, KioskIdentity identity, AuthGate gate)
    : m_config(std::move(config))
    , m_identity(std::move(identity))
    , m_gate(std::move(gate))
{ }

QCoro::Task<bool> KioskEnrolment::offer(QUrl url, CVAsk ask) const
{
    return enrol(m_config, m_identity, m_gate, std::move(url), std::move(ask));
}
