#pragma once

#include "app/prestart_data/store/store_table.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>

// The upload queue database "corvessen_queue.db", schema version 3: the
// submissions, photos and sign-outs waiting for the platform, and the record
// of what was sent. One connection, opened by the first use with its tables
// created or upgraded and the version stamped in one transaction, foreign
// keys on. A file of a newer version is used as it is, never stamped down,
// and never set aside: it holds work nothing else has. A failed creation or
// upgrade leaves the file as it was and is remembered: every later use fails
// with it; a failure to open the file at all is tried again on the next use.
class QueueDatabase
{
public:
    static constexpr const char *kFileName = "corvessen_queue.db";
    static constexpr int kVersion = 3;

    static QCoro::Task<std::shared_ptr<QueueDatabase>> open();
    explicit QueueDatabase(QString path);

    static const StoreTable &queuedSubmissions();
    static const StoreTable &queuedPhotos();

    const QString &path() const { return m_path; }
    StoreConnection &connection();

private:
    QString m_path;
    std::unique_ptr<StoreConnection> m_connection;
    std::optional<std::string> m_failure;
};
