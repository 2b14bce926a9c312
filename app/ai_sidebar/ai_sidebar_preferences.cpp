#include "app/ai_sidebar/ai_sidebar_preferences.h"

#include "app/ai_sidebar/ai_sidebar_log.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorosignal.h>

#include <cmath>

const QString AiSidebarPreferencesStore::kDockedKey = QStringLiteral("workspace-ai-sidebar-docked");
const QString AiSidebarPreferencesStore::kWidthKey = QStringLiteral("workspace-ai-sidebar-width");

namespace {

SecureStorage &engineStorage()
{
    UiEngine *engine = UiEngine::instance();
    SecureStorage *storage = engine ? engine->plugin<SecureStorage>() : nullptr;
    if (!storage)
        throw SecureStorageException(QStringLiteral("No keychain service is available."));
    return *storage;
}

QCoro::Task<std::optional<QString>> keychainRead(QString key)
{
    co_return co_await engineStorage().read(std::move(key));
}

QCoro::Task<> keychainWrite(QString key, QString value)
{
    co_await engineStorage().write(std::move(key), std::move(value));
}

} // namespace

qreal AiSidebarPreferences::clampWidth(qreal value)
{
    if (!std::isfinite(value))
        return kDefaultWidth;
    return std::clamp(value, kMinWidth, kMaxWidth);
}

size_t qHash(const AiSidebarPreferences &preferences, size_t seed) noexcept
{
    return qHashMulti(seed, int(preferences.mode), preferences.width);
}

// Tells settled() that the queue ran dry.
class AiSidebarSaveSignal : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void drained();
};

// The queue of saves: one drain at a time writes them in order.
struct AiSidebarPreferencesStore::Chain
{
    Read read;
    Write write;
    QList<AiSidebarPreferences> queued;
    bool running = false;
    bool failed = false;
    AiSidebarSaveSignal signal;
};

namespace {

QCoro::Task<> drainChain(std::shared_ptr<AiSidebarPreferencesStore::Chain> chain);

} // namespace

AiSidebarPreferencesStore::AiSidebarPreferencesStore(Read read, Write write)
    : m_chain(std::make_shared<Chain>())
{
    m_chain->read = read ? std::move(read) : Read(keychainRead);
    m_chain->write = write ? std::move(write) : Write(keychainWrite);
}

AiSidebarPreferencesStore::~AiSidebarPreferencesStore() = default;

QString AiSidebarPreferencesStore::dockedText(AiSidebarMode mode)
{
    return mode == AiSidebarMode::push ? QStringLiteral("true") : QStringLiteral("false");
}

QString AiSidebarPreferencesStore::widthText(qreal width)
{
    // std::round takes halves away from zero.
    return QString::number(qint64(std::round(AiSidebarPreferences::clampWidth(width))));
}

AiSidebarPreferences AiSidebarPreferencesStore::fromTexts(const std::optional<QString> &docked,
                                                          const std::optional<QString> &width)
{
    AiSidebarPreferences preferences;
    if (docked && (*docked == u"true" || *docked == u"1"))
        preferences.mode = AiSidebarMode::push;
    bool ok = false;
    const double number = width ? width->trimmed().toDouble(&ok) : 0;
    preferences.width
        = ok ? AiSidebarPreferences::clampWidth(number) : AiSidebarPreferences::kDefaultWidth;
    return preferences;
}

QCoro::Task<AiSidebarPreferences> AiSidebarPreferencesStore::load()
{
    const Read read = m_chain->read;
    try {
        const std::optional<QString> docked = co_await read(kDockedKey);
        const std::optional<QString> width = co_await read(kWidthKey);
        co_return fromTexts(docked, width);
    } catch (const std::exception &error) {
        debugPrint(lcAiSidebar(),
                   QStringLiteral("[CV-AI] preferences not read: ")
                       + QString::fromUtf8(error.what()));
    }
    co_return AiSidebarPreferences();
}

void AiSidebarPreferencesStore::save(const AiSidebarPreferences &preferences)
{
    m_chain->queued.append(preferences);
    if (!m_chain->running)
        drainChain(m_chain);
}

QCoro::Task<> AiSidebarPreferencesStore::settled()
{
    const std::shared_ptr<Chain> chain = m_chain;
    while (chain->running)
        co_await qCoro(&chain->signal, &AiSidebarSaveSignal::drained);
}

bool AiSidebarPreferencesStore::lastSaveFailed() const
{
    return m_chain->failed;
}

namespace {

QCoro::Task<> drainChain(std::shared_ptr<AiSidebarPreferencesStore::Chain> chain)
{
    chain->running = true;
    while (!chain->queued.isEmpty()) {
        const AiSidebarPreferences next = chain->queued.takeFirst();
        const AiSidebarPreferencesStore::Write write = chain->write;
        try {
            co_await write(AiSidebarPreferencesStore::kDockedKey,
                           AiSidebarPreferencesStore::dockedText(next.mode));
            co_await write(AiSidebarPreferencesStore::kWidthKey,
                           AiSidebarPreferencesStore::widthText(next.width));
            chain->failed = false;
        } catch (const std::exception &error) {
            // Both entries are written again with the next change.
            chain->failed = true;
            debugPrint(lcAiSidebar(),
                       QStringLiteral("[CV-AI] preferences not saved, kept for the next change: ")
                           + QString::fromUtf8(error.what()));
        }
    }
    chain->running = false;
    Q_EMIT chain->signal.drained();
}

} // namespace

#include "ai_sidebar_preferences.moc"
