/*
 * Opens the cache file on first use and brings it to the current schema version before handing out
 * a connection. A new file gets its tables from the schema list, while an older one runs each
 * upgrade step above its stored version. If either fails, the file is moved aside and the same
 * path is tried once more with an empty cache. The connection is kept only after preparation
 * succeeds, so callers do not meet a half-upgraded database.
 */
#include "app/prestart_data/store/cache_database.h"

#include "app/config/environment_storage.h"
#include "app/prestart_data/api/prestart_data_log.h"
#include "app/prestart_data/store/cache_schema.h"
#include "app/prestart_data/store/schema_steps.h"

#include <QDir>
#include <QFile>

namespace {

using namespace cache_schema;

// With no stored tag, the next sync cannot be answered as unchanged, so a full snapshot comes and
// fills the columns just added.
void clearEntityTag(StoreConnection &connection)
{
    connection.execute(R"(UPDATE "sync_meta" SET "etag" = NULL)");
}

void upgrade(StoreConnection &connection, int from)
{
    // The steps add up: a file at version 5 skips the first four and runs those for 6, 7 and 8.
    // They must stay in ascending order.
    if (from < 2)
        addColumnIfMissing(connection, cachedAssets(), QStringLiteral("offline_eligible"));
    if (from < 3)
        addColumnIfMissing(connection, syncMeta(), QStringLiteral("website_user_id"));
    if (from < 4) {
        for (const char *column : {"site_id", "customer_id", "client_id"})
            addColumnIfMissing(connection, cachedAssets(), QLatin1StringView(column));
        addColumnIfMissing(connection, cachedSubQualifications(), QStringLiteral("direct"));
        connection.execute(cachedInductions().createStatement().toStdString());
        connection.execute(cachedInductionRequirements().createStatement().toStdString());
        clearEntityTag(connection);
    }
    if (from < 5)
        connection.execute(R"(DROP TABLE IF EXISTS "cached_operators";)");
    if (from < 6) {
        addColumnIfMissing(connection, syncMeta(), QStringLiteral("kiosk_asset_named"));
        addColumnIfMissing(connection, syncMeta(), QStringLiteral("kiosk_asset_id"));
    }
    if (from < 7) {
        addColumnIfMissing(connection, cachedAssets(), QStringLiteral("pre_start_status"));
        clearEntityTag(connection);
    }
    if (from < 8) {
        addColumnIfMissing(connection, cachedAssets(), QStringLiteral("image_url"));
        clearEntityTag(connection);
    }
}

class NewerCacheException : public StoreException
{
public:
    using StoreException::StoreException;
};

void prepare(StoreConnection &connection)
{
    const int version = userVersion(connection);
    if (version == kVersion)
        return;
    // openNow() catches this like any other failure, so a newer cache is also set aside.
    if (version > kVersion)
        throw NewerCacheException("The cache was written by a newer version.");
    connection.transaction([&] {
        // SQLite reports user version 0 for a new file.
        if (version == 0) {
            for (const StoreTable *table : tables())
                connection.execute(table->createStatement().toStdString());
        } else {
            upgrade(connection, version);
        }
        setUserVersion(connection, kVersion);
    });
}

// The file and its journal go aside together, replacing an earlier set.
void setAside(const QString &path)
{
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString aside = path + QStringLiteral(".corrupt") + suffix;
        // QFile::rename does not overwrite, so the earlier copy has to go first, even where no
        // current file will replace it.
        QFile::remove(aside);
        if (QFile::exists(path + suffix))
            QFile::rename(path + suffix, aside);
    }
}

} // namespace

QCoro::Task<std::shared_ptr<CacheDatabase>> CacheDatabase::open()
{
    const QString folder = co_await environmentSupportDirectory();
    co_return std::make_shared<CacheDatabase>(QDir(folder).filePath(QLatin1StringView(kFileName)));
}

CacheDatabase::CacheDatabase(QString path)
    : m_path(std::move(path))
{ }

StoreConnection &CacheDatabase::connection()
{
    if (!m_connection)
        openNow();
    return *m_connection;
}

void CacheDatabase::openNow()
{
    if (m_failure)
        throw StoreException(*m_failure);
    try {
        // This local connection is destroyed before the catch block runs, so the file is closed by
        // the time setAside() renames it.
        auto connection = std::make_unique<StoreConnection>(m_path);
        prepare(*connection);
        m_connection = std::move(connection);
        return;
    } catch (const std::exception &error) {
        debugPrint(lcPrestartData(),
                   QStringLiteral("[CV-SYNC] offline cache set aside and rebuilt: ")
                       + QString::fromUtf8(error.what()));
    }
    setAside(m_path);
    try {
        auto connection = std::make_unique<StoreConnection>(m_path);
        prepare(*connection);
        m_connection = std::move(connection);
    } catch (const std::exception &error) {
        // From here on, each call to connection() throws this message without touching the file
        // again.
        m_failure = error.what();
        throw StoreException(*m_failure);
    }
}
