/*
 * Holds an on/off choice in memory and writes it to secure storage in the background. setEnabled()
 * changes the value first, then queues it; one drain() coroutine empties the queue in order, and
 * m_draining keeps a second from starting. restore() reads the stored text back but yields to a
 * choice already made. Both coroutines watch the object through a QPointer, since it may be
 * destroyed while they wait.
 */
#include "app/navigation/compact/mobile_bottom_navigation_preference.h"

#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"
#include "toolkit/foundation/debug_print.h"

#include <QLoggingCategory>

namespace {

CORVESSEN_LOGGING_CATEGORY(lcCompact, "corvessen.compact")

SecureStorage *engineStorage()
{
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugin<SecureStorage>() : nullptr;
}

QString storedText(bool enabled)
{
    return enabled ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

const QString MobileBottomNavigationPreference::kKey
    = QStringLiteral("mobile-workspace-bottom-navigation");

MobileBottomNavigationPreference::MobileBottomNavigationPreference(QObject *parent)
    : MobileBottomNavigationPreference(engineStorage(), parent)
{ }

MobileBottomNavigationPreference::MobileBottomNavigationPreference(SecureStorage *storage,
                                                                   QObject *parent)
    : ChangeNotifier(parent)
    , m_storage(storage)
{ }

void MobileBottomNavigationPreference::setEnabled(bool enabled)
{
    // Set even when the value stays the same, so a restore() still reading cannot override the
    // choice.
    m_chosen = true;
    if (m_enabled != enabled) {
        m_enabled = enabled;
        notifyListeners();
    }
    m_pending.push_back(enabled);
    if (!m_draining)
        drain(this);
}

QCoro::Task<> MobileBottomNavigationPreference::restore()
{
    QPointer<MobileBottomNavigationPreference> self(this);
    QPointer<SecureStorage> storage = m_storage;
    if (!storage)
        co_return;
    std::optional<QString> stored;
    try {
        stored = co_await storage->read(kKey);
    } catch (const SecureStorageException &error) {
        debugPrint(lcCompact(),
                   QStringLiteral("[CV-COMPACT] bottom navigation choice unreadable: %1")
                       .arg(error.message()));
        co_return;
    }
    // `self` comes first: the object may have gone during the read.
    if (!self || self->m_chosen || !stored)
        co_return;
    if (*stored != storedText(true) && *stored != storedText(false))
        co_return;
    const bool enabled = *stored == storedText(true);
    if (self->m_enabled == enabled)
        co_return;
    self->m_enabled = enabled;
    self->notifyListeners();
}

QCoro::Task<>
MobileBottomNavigationPreference::drain(QPointer<MobileBottomNavigationPreference> self)
{
    self->m_draining = true;
    while (self && !self->m_pending.empty()) {
        const bool value = self->m_pending.front();
        self->m_pending.pop_front();
        QPointer<SecureStorage> storage = self->m_storage;
        // The value is already popped, so without storage the loop discards the rest of the queue
        // and ends.
        if (!storage)
            continue;
        try {
            // Caught inside the loop, a failed write does not hold up the values behind it.
            co_await storage->write(kKey, storedText(value));
        } catch (const SecureStorageException &error) {
            debugPrint(lcCompact(),
                       QStringLiteral("[CV-COMPACT] bottom navigation choice not stored: %1")
                           .arg(error.message()));
        }
    }
    // Nothing suspends between finding the queue empty and clearing the flag, so the next
    // setEnabled() starts a new drain.
    if (self)
        self->m_draining = false;
}
