#include "app/kiosk/kiosk_identity.h"

#include "app/config/config.h"
#include "app/kiosk/kiosk_log.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"

#include <QRegularExpression>

namespace {

const QString kTokenKey = QStringLiteral("corvessen.kiosk_token");

SecureStorage *engineStorage()
{
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugin<SecureStorage>() : nullptr;
}

} // namespace

ValueNotifier<bool> &kioskModeActive()
{
    static ValueNotifier<bool> active(false);
    return active;
}

KioskIdentity::KioskIdentity()
    : KioskIdentity(engineStorage())
{ }

KioskIdentity::KioskIdentity(SecureStorage *storage)
    : m_storage(storage)
{ }

std::optional<QString> KioskIdentity::tokenFromNavigation(const CorvessenConfig &config,
                                                          const QUrl &url)
{
    static const QRegularExpression path(QStringLiteral("^/kiosk/([A-Za-z0-9_-]{40,})/$"));
    if (!config.isPlatformUrl(url))
        return std::nullopt;
    const QRegularExpressionMatch match = path.match(url.path());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QCoro::Task<> KioskIdentity::store(QString token)
{
    QPointer<SecureStorage> storage = m_storage;
    if (!storage)
        throw AppException(QStringLiteral("This device cannot keep a kiosk sign-in."));
    co_await storage->write(kTokenKey, token);
    kioskModeActive().setValue(true);
    debugPrint(lcKiosk(), QStringLiteral("[CV-KIOSK] token stored (%1 chars)").arg(token.size()));
}

bool KioskIdentity::isActive() const
{
    return kioskModeActive().value();
}
