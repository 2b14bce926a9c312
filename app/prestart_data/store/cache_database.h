#pragma once

#include "app/prestart_data/store/store_connection.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

// The cache database "corvessen_cache.db": the last applied sync snapshot
// and the sync state, schema version 8. One connection, opened by the first
// use: a new file gets every table, an older one its upgrades, both with the
// version stamp in one transaction. The cache is a copy of the platform's
// data, so a file that cannot be brought to this version (newer, unreadable,
// or failing its upgrade) is set aside once as "corvessen_cache.db.corrupt"
// and an empty cache made in its place; a failure after that is remembered
// and every later use fails with it.
class CacheDatabase
{
public:
    static constexpr const char *kFileName = "corvessen_cache.db";

    // Over the file in the application-support folder; opens nothing yet.
    static QCoro::Task<std::shared_ptr<CacheDatabase>> open();
    explicit CacheDatabase(QString path);

    const QString &path() const { return m_path; }
    // Throws the opening's failure.
    StoreConnection &connection();

private:
    void openNow();

    QString m_path;
    std::unique_ptr<StoreConnection> m_connection;
    std::optional<std::string> m_failure;
};
