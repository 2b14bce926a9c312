/*
 * Describes the two queue tables as data and opens the SQLite file that holds them. The same
 * descriptions serve both paths in connection(): a new file gets its tables from their create
 * statements, an older one has missing columns added from them. open() only works out the path;
 * the file is opened and brought to its version at the first connection() call, and later calls
 * share that connection.
 */
#include "app/prestart_data/store/queue_database.h"

#include "app/config/environment_storage.h"
#include "app/prestart_data/store/schema_steps.h"

#include <QDir>

namespace {

StoreColumn column(const char *name, ColumnKind kind, bool required,
                   std::optional<QString> fallback = std::nullopt)
{
    // The third value is true only for a column that is neither required nor given a default:
    // "state" passes false and "0", so it is false there. Braces evaluate left to right, so the
    // fallback is tested before it is moved from.
    StoreColumn column {QLatin1StringView(name), kind, !required && !fallback, std::move(fallback),
                        required};
    return column;
}

StoreColumn optional(const char *name, ColumnKind kind)
{
    return {QLatin1StringView(name), kind, true, std::nullopt, false};
}

} // namespace

const StoreTable &QueueDatabase::queuedSubmissions()
{
    using K = ColumnKind;
    static const StoreTable table {
        QStringLiteral("queued_submissions"),
        {column("client_uuid", K::text, true), column("asset_id", K::integer, true),
         optional("owner_website_user_id", K::integer), optional("owner_origin", K::text),
         column("payload_json", K::text, true), optional("guide_synced_at", K::text),
         column("completed_at", K::dateTime, true),
         column("state", K::integer, false, QStringLiteral("0")),
         column("attempts", K::integer, false, QStringLiteral("0")),
         column("next_attempt_at", K::dateTime, true), optional("last_error", K::text),
         optional("rejection_acknowledged_at", K::dateTime), optional("server_id", K::integer),
         optional("answer_id_map_json", K::text), optional("sign_out_at", K::dateTime),
         optional("sign_out_state", K::integer), column("created_at", K::dateTime, true)},
        {QStringLiteral("client_uuid")}};
    return table;
}

const StoreTable &QueueDatabase::queuedPhotos()
{
    using K = ColumnKind;
    static const StoreTable table = [] {
        StoreTable photos {
            QStringLiteral("queued_photos"),
            {column("photo_uuid", K::text, true), column("client_uuid", K::text, true),
             optional("question_id", K::integer), column("file_path", K::text, true),
             column("state", K::integer, false, QStringLiteral("0")),
             column("attempts", K::integer, false, QStringLiteral("0")),
             column("next_attempt_at", K::dateTime, true), optional("last_error", K::text),
             column("created_at", K::dateTime, true)},
            {QStringLiteral("photo_uuid")}};
        // Index 1 is "client_uuid"; a column inserted before it would move the foreign key onto
        // the wrong one.
        photos.columns[1].references
            = QStringLiteral(R"(REFERENCES "queued_submissions" ("client_uuid"))");
        return photos;
    }();
    return table;
}

QCoro::Task<std::shared_ptr<QueueDatabase>> QueueDatabase::open()
{
    const QString folder = co_await environmentSupportDirectory();
    co_return std::make_shared<QueueDatabase>(QDir(folder).filePath(QLatin1StringView(kFileName)));
}

QueueDatabase::QueueDatabase(QString path)
    : m_path(std::move(path))
{ }

StoreConnection &QueueDatabase::connection()
{
    if (m_connection)
        return *m_connection;
    // A failed setup is remembered, so later calls throw the same message without trying again. A
    // throw from the StoreConnection constructor below is outside the try and is not remembered.
    if (m_failure)
        throw StoreException(*m_failure);
    auto connection = std::make_unique<StoreConnection>(m_path);
    try {
        const int version = userVersion(*connection);
        if (version < kVersion) {
            connection->transaction([&] {
                // Version 0 is what SQLite reports for a file never stamped. The version is set in
                // the same transaction as the tables or columns, so both are committed together.
                if (version == 0) {
                    connection->execute(queuedSubmissions().createStatement().toStdString());
                    connection->execute(queuedPhotos().createStatement().toStdString());
                } else {
                    addColumnIfMissing(*connection, queuedSubmissions(),
                                       QStringLiteral("rejection_acknowledged_at"));
                    addColumnIfMissing(*connection, queuedSubmissions(),
                                       QStringLiteral("owner_website_user_id"));
                    addColumnIfMissing(*connection, queuedSubmissions(),
                                       QStringLiteral("owner_origin"));
                }
                setUserVersion(*connection, kVersion);
            });
        }
        // Outside the transaction: inside one SQLite ignores it.
        connection->execute("PRAGMA foreign_keys = ON");
    } catch (const std::exception &error) {
        m_failure = error.what();
        throw StoreException(*m_failure);
    }
    // Kept only once every step has succeeded, so a half-prepared connection is never handed out.
    m_connection = std::move(connection);
    return *m_connection;
}
