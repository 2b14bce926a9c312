/*
 * Keeps the operators whose PINs the platform checks as one JSON array in a single keychain item.
 * Replacing rewrites the whole array, so the store never reads before it writes, and asking for an
 * asset reads the array back, turns each usable element into an entry, filters and sorts. A
 * missing keychain becomes an exception in one helper: writing and clearing let it through, while
 * reading turns it into an empty list.
 */
#include "app/kiosk/pin/online_operator_store.h"

#include "app/prestart_data/api/sync_snapshot.h"
#include "platform/secure_storage/secure_storage.h"
#include "toolkit/engine/ui_engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kStoreKey = QStringLiteral("corvessen.kiosk.online_operators");

SecureStorage *engineStorage()
{
    UiEngine *engine = UiEngine::instance();
    return engine ? engine->plugin<SecureStorage>() : nullptr;
}

SecureStorage &storageOf(const QPointer<SecureStorage> &storage)
{
    if (!storage)
        throw SecureStorageException(QStringLiteral("No keychain service is available."));
    return *storage;
}

// The user id and an asset array are required, and an element without either is dropped whole.
// Name and PIN length may be missing.
std::optional<PinEntry> entryOf(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const std::optional<qint64> websiteUserId
        = pinVaultInteger(object.value(QLatin1String("website_user_id")));
    const QJsonValue assetIds = object.value(QLatin1String("asset_ids"));
    if (!websiteUserId || !assetIds.isArray())
        return std::nullopt;
    PinEntry entry;
    entry.websiteUserId = *websiteUserId;
    entry.fullName = object.value(QLatin1String("full_name")).toString();
    const std::optional<qint64> pinLength
        = pinVaultInteger(object.value(QLatin1String("pin_length")));
    // The round trip through int rejects lengths that do not fit: 4294967300 would become 4, so it
    // falls back to 6, as a missing length does.
    entry.pinLength = pinLength && *pinLength == int(*pinLength) ? int(*pinLength) : 6;
    // No hash is stored, so this marker stands in its place.
    entry.pinHash = PinEntry::kCheckedByPlatform;
    for (const QJsonValue &assetId : assetIds.toArray()) {
        if (const std::optional<qint64> id = pinVaultInteger(assetId))
            entry.assetIds.append(*id);
    }
    return entry;
}

} // namespace

OnlineOperatorStore::OnlineOperatorStore()
    : OnlineOperatorStore(engineStorage())
{ }

OnlineOperatorStore::OnlineOperatorStore(SecureStorage *storage)
    : m_storage(storage)
{ }

OnlineOperatorStore &OnlineOperatorStore::current()
{
    // Never deleted, so it outlives static destruction. The keychain is looked up once, on the
    // first call, so the engine must be running by then.
    static OnlineOperatorStore *store = new OnlineOperatorStore();
    return *store;
}

QCoro::Task<> OnlineOperatorStore::replace(QList<SnapshotOperator> operators)
{
    QJsonArray stored;
    for (const SnapshotOperator &person : operators) {
        if (!person.assetIds || person.assetIds->isEmpty())
            continue;
        QJsonArray assets;
        for (const qint64 id : *person.assetIds)
            assets.append(id);
        // These keys have to stay the same as those entryOf() reads.
        stored.append(QJsonObject {
            {QStringLiteral("website_user_id"), person.websiteUserId},
            {QStringLiteral("full_name"), person.fullName},
            {QStringLiteral("pin_length"), person.pinLength},
            {QStringLiteral("asset_ids"), assets},
        });
    }
    QPointer<SecureStorage> storage = m_storage;
    co_await storageOf(storage).write(
        kStoreKey, QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
}

QCoro::Task<QList<PinEntry>> OnlineOperatorStore::forAsset(qint64 assetId)
{
    QPointer<SecureStorage> storage = m_storage;
    std::optional<QString> text;
    try {
        // storageOf() is called inside the try, so a missing keychain ends like a failed read.
        text = co_await storageOf(storage).read(kStoreKey);
    } catch (const SecureStorageException &) {
        co_return QList<PinEntry>();
    }
    QList<PinEntry> entries;
    for (const PinEntry &entry : entriesFromText(text.value_or(QString()))) {
        if (entry.signsInFor(assetId))
            entries.append(entry);
    }
    sortByDisplayName(entries);
    co_return entries;
}

QCoro::Task<> OnlineOperatorStore::clear()
{
    QPointer<SecureStorage> storage = m_storage;
    co_await storageOf(storage).remove(kStoreKey);
}

QList<PinEntry> OnlineOperatorStore::entriesFromText(const QString &text)
{
    // Text that does not parse, or whose top level is no array, gives an empty array here and so
    // no entries.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QList<PinEntry> entries;
    for (const QJsonValue &element : document.array()) {
        if (std::optional<PinEntry> entry = entryOf(element))
            entries.append(std::move(*entry));
    }
    return entries;
}
