/*
 * Keeps the kiosk token in the keychain with the provisioning that belongs to it, and asks the
 * platform for that provisioning when none is stored. The members pass copies of the storage
 * pointer and the fetch table to free coroutines, which therefore do not need the KioskIdentity to
 * outlive them. The stored token can change during a wait, so the provisioning coroutines compare
 * it again and give none when it differs. kioskModeActive is shared by all identities and changes
 * only after the keychain steps of a store or clear have succeeded.
 */
#include "app/kiosk/kiosk_identity.h"

#include "app/config/config.h"
#include "app/kiosk/kiosk_api.h"
#include "app/kiosk/kiosk_log.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/latch.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QString kTokenKey = QStringLiteral("corvessen.kiosk_token");
// The single provisioning item of earlier versions, read as a fallback.
const QString kSingleProvisioningKey = QStringLiteral("corvessen.kiosk_provisioning");
const QString kPendingUnbindKey = QStringLiteral("corvessen.kiosk_pending_unbind_report");

// Null without a running engine: the identity can still be made, and storageOf throws at its first
// keychain use.
SecureStorage *engineStorage()
{
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugin<SecureStorage>() : nullptr;
}

// Called anew for each keychain step instead of keeping a reference across waits: the QPointer
// turns null when the storage is destroyed, and the next step then throws rather than touching
// freed memory.
SecureStorage &storageOf(const QPointer<SecureStorage> &storage)
{
    if (!storage)
        throw AppException(QStringLiteral("This device cannot keep a kiosk sign-in."));
    return *storage;
}

// The key ends in the 64 hex digits of the token's SHA-256, so each token has its own bundle and
// the key does not show the token itself.
QString bundleKeyFor(const QString &token)
{
    return kSingleProvisioningKey + u'.'
        + QString::fromLatin1(
               QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<std::optional<QString>> readToken(QPointer<SecureStorage> storage)
{
    const std::optional<QString> token = co_await storageOf(storage).read(kTokenKey);
    co_return token && !token->isEmpty() ? token : std::nullopt;
}

QCoro::Task<> storeToken(QPointer<SecureStorage> storage, QString token)
{
    const std::optional<QString> old = co_await readToken(storage);
    const bool replaced = old != token;
    // The single item may name no owner and would then pass as the new token's, so it goes before
    // that token is written.
    if (replaced)
        co_await storageOf(storage).remove(kSingleProvisioningKey);
    co_await storageOf(storage).write(kTokenKey, token);
    // Storing the same token again skips this and keeps its bundle.
    if (old && replaced)
        co_await storageOf(storage).remove(bundleKeyFor(*old));
    kioskModeActive().setValue(true);
    debugPrint(lcKiosk(), QStringLiteral("[CV-KIOSK] token stored (%1 chars)").arg(token.size()));
}

QCoro::Task<> clearToken(QPointer<SecureStorage> storage, bool keepForReport)
{
    // Read before anything is removed: the report copy and the bundle key are both made from it.
    const std::optional<QString> token = co_await readToken(storage);
    // The copy is written first, so a failed write throws while the token is still in place.
    if (keepForReport && token)
        co_await storageOf(storage).write(kPendingUnbindKey, *token);
    co_await storageOf(storage).remove(kTokenKey);
    co_await storageOf(storage).remove(kSingleProvisioningKey);
    if (token)
        co_await storageOf(storage).remove(bundleKeyFor(*token));
    kioskModeActive().setValue(false);
    debugPrint(lcKiosk(),
               QStringLiteral("[CV-KIOSK] token cleared (report pending: %1)")
                   .arg(keepForReport ? u"true" : u"false"));
}

// A stored bundle names the token it was fetched for; one of another token
// is none of this token's.
bool bundleOfAnotherToken(const QString &text, const QString &token)
{
    // A bundle without an owner is accepted: undefined and null both count as "not another
    // token's".
    const QJsonValue owner = QJsonDocument::fromJson(text.toUtf8()).object().value(u"kiosk_token");
    return !owner.isUndefined() && !owner.isNull() && owner != QJsonValue(token);
}

QCoro::Task<std::optional<KioskProvisioning>> storedProvisioning(QPointer<SecureStorage> storage)
{
    const std::optional<QString> token = co_await readToken(storage);
    if (!token)
        co_return std::nullopt;
    std::optional<QString> bundle = co_await storageOf(storage).read(bundleKeyFor(*token));
    if (!bundle)
        bundle = co_await storageOf(storage).read(kSingleProvisioningKey);
    const std::optional<KioskProvisioning> provisioning = KioskProvisioning::decode(bundle);
    // A missing bundle decodes to none, so *bundle is reached only when there is text.
    if (!provisioning || bundleOfAnotherToken(*bundle, *token))
        co_return std::nullopt;
    // Catches a token replaced during the reads above, when the bundle belongs to the earlier one.
    const std::optional<QString> now = co_await readToken(storage);
    if (now != token)
        co_return std::nullopt;
    co_return provisioning;
}

QCoro::Task<> storeProvisioning(QPointer<SecureStorage> storage, KioskProvisioning provisioning,
                                QString token)
{
    const std::optional<QString> before = co_await readToken(storage);
    if (token.isEmpty() || before != token)
        co_return;
    QJsonObject bundle = provisioning.toJson();
    bundle.insert(QStringLiteral("kiosk_token"), token);
    const QString key = bundleKeyFor(token);
    co_await storageOf(storage).write(
        key, QString::fromUtf8(QJsonDocument(bundle).toJson(QJsonDocument::Compact)));
    // If the token changed during the write, the cleanup of the old token may have run before this
    // bundle existed, so the bundle is taken out again here.
    const std::optional<QString> after = co_await readToken(storage);
    if (after != token) {
        co_await storageOf(storage).remove(key);
        co_return;
    }
    // The fallback goes only once the keyed bundle is in place.
    co_await storageOf(storage).remove(kSingleProvisioningKey);
    debugPrint(lcKiosk(),
               QStringLiteral("[CV-KIOSK] provisioned screen %1 (offline: %2)")
                   .arg(provisioning.screenId)
                   .arg(provisioning.offlineEnabled ? u"true" : u"false"));
}

QCoro::Task<std::optional<KioskProvisioning>>
fetchMissingProvisioning(QPointer<SecureStorage> storage, KioskApi api, QString token)
{
    const std::optional<KioskProvisioning> stored = co_await storedProvisioning(storage);
    std::optional<QString> now = co_await readToken(storage);
    if (now != token)
        co_return std::nullopt;
    if (stored)
        co_return stored;
    // A failure answers none and stores nothing, so a later call asks the platform again.
    const std::optional<KioskProvisioning> fetched = co_await api.provision(token);
    if (!fetched)
        co_return std::nullopt;
    now = co_await readToken(storage);
    if (now != token)
        co_return std::nullopt;
    co_await storeProvisioning(storage, *fetched, token);
    now = co_await readToken(storage);
    if (now != token)
        co_return std::nullopt;
    co_return fetched;
}

using Fetch = Latch<std::optional<KioskProvisioning>>;
using Fetches = QHash<QString, std::shared_ptr<Fetch>>;

// Nobody awaits this task itself, so its outcome, an exception included, goes into `done` for the
// callers that wait there.
QCoro::Task<> runFetch(QPointer<SecureStorage> storage, KioskApi api, QString token,
                       std::shared_ptr<Fetches> fetches, std::shared_ptr<Fetch> done)
{
    try {
        const std::optional<KioskProvisioning> provisioning
            = co_await fetchMissingProvisioning(storage, api, token);
        done->complete(provisioning);
    } catch (...) {
        done->fail(std::current_exception());
    }
    if (fetches->value(token) == done)
        fetches->remove(token);
}

QCoro::Task<std::optional<KioskProvisioning>> ensure(QPointer<SecureStorage> storage, KioskApi api,
                                                     std::shared_ptr<Fetches> fetches)
{
    const std::optional<QString> token = co_await readToken(storage);
    if (!token)
        co_return std::nullopt;
    std::shared_ptr<Fetch> running = fetches->value(*token);
    if (!running) {
        running = Fetch::create();
        // Entered before runFetch starts: a QCoro task runs at once up to its first suspension, so
        // a fetch that ends without one must already find its entry to remove.
        fetches->insert(*token, running);
        runFetch(storage, api, *token, fetches, running);
    }
    // The local pointer keeps the latch alive after runFetch has taken it out of the table.
    co_return co_await Fetch::wait(running);
}

QCoro::Task<> activated()
{
    co_return;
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
    , m_fetches(std::make_shared<QHash<QString, std::shared_ptr<Fetch>>>())
{ }

std::optional<QString> KioskIdentity::tokenFromNavigation(const CorvessenConfig &config,
                                                          const QUrl &url)
{
    // The path is matched without query or fragment: a 40-character token followed by "/?a=1" is
    // still found, while 39 characters, a missing last slash or a further segment give none.
    static const QRegularExpression path(QStringLiteral("^/kiosk/([A-Za-z0-9_-]{40,})/$"));
    if (!config.isPlatformUrl(url))
        return std::nullopt;
    const QRegularExpressionMatch match = path.match(url.path());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QCoro::Task<std::optional<QString>> KioskIdentity::token() const
{
    return readToken(m_storage);
}

QCoro::Task<> KioskIdentity::store(QString token) const
{
    return storeToken(m_storage, std::move(token));
}

QCoro::Task<> KioskIdentity::clear(bool keepForReport) const
{
    return clearToken(m_storage, keepForReport);
}

QCoro::Task<std::optional<KioskProvisioning>> KioskIdentity::provisioning() const
{
    return storedProvisioning(m_storage);
}

QCoro::Task<std::optional<KioskProvisioning>>
KioskIdentity::ensureProvisioning(const KioskApi &api) const
{
    return ensure(m_storage, api, m_fetches);
}

QCoro::Task<> KioskIdentity::activate() const
{
    return activated();
}

bool KioskIdentity::isActive() const
{
    return kioskModeActive().value();
}
