/*
 * Opens a SQLite file that only its owner can read, runs statements and transactions on it, and
 * converts values between Qt types and SQLite columns. The constructor creates the file with its
 * mode before SQLite touches it, then sets up the journal. Statements are compiled once per SQL
 * text and kept in a map for the connection's life. The bindValue overloads write values and the
 * column readers take them back, date-times passing through their stored text form both ways.
 */
#include "app/prestart_data/store/store_connection.h"

#include "app/prestart_data/store/stored_date_time.h"
#include "toolkit/foundation/private_files.h"

#include <QDateTime>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kBusyTimeoutMs = 5000;

void makePrivate(const QString &path)
{
    // The side files may not exist yet, and then there is nothing to change.
    if (QFileInfo::exists(path))
        ::chmod(QFile::encodeName(path).constData(), 0600);
}

} // namespace

bool makePrivateDatabaseFile(const QString &path)
{
    if (!makePrivateFolder(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The mode given to open counts only when it creates the file, and the umask can narrow it.
    // This sets it for an existing file too: one found at 0644 ends at 0600.
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

StoreConnection::StoreConnection(const QString &path)
    : m_path(path)
{
    // This must come before the database is opened, since SQLite would otherwise create the file
    // itself with its default mode.
    if (!makePrivateDatabaseFile(path))
        throw StoreException("The database file could not be created: " + path.toStdString());
    m_database = std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(),
                                                    SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                                                    kBusyTimeoutMs);
    // SQLite makes the -wal and -shm files with the database file's mode.
    m_database->exec("PRAGMA journal_mode = WAL");
    // In WAL mode FULL syncs the log at each commit, so a committed transaction survives a power
    // loss; with NORMAL the latest ones could be lost.
    m_database->exec("PRAGMA synchronous = FULL");
    makePrivate(path + QStringLiteral("-wal"));
    makePrivate(path + QStringLiteral("-shm"));
}

StoreConnection::~StoreConnection()
{
    // Statements are finalised while the database is still open, as SQLite does not close a
    // connection that has live ones.
    m_statements.clear();
}

StoreStatement StoreConnection::prepared(const std::string &sql)
{
    // The SQL text is the key, so values belong in parameters: written into the text, each new
    // value would add another statement to the map. Two uses of the same text share one statement,
    // so a query must not be prepared again while its rows are still being read.
    auto found = m_statements.find(sql);
    if (found == m_statements.end())
        found = m_statements.emplace(sql, std::make_unique<SQLite::Statement>(*m_database, sql))
                    .first;
    SQLite::Statement &statement = *found->second;
    // A reset reports the error of the statement's last step again; tryReset does not throw it, so
    // an earlier failure does not spoil this use.
    statement.tryReset();
    // A reset keeps the old bindings, so without this a parameter left unbound would carry the
    // previous use's value.
    statement.clearBindings();
    return StoreStatement(statement);
}

void StoreConnection::transaction(const std::function<void()> &work)
{
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
    // under the busy timeout, and not halfway through the work. SQLite refuses a BEGIN inside a
    // transaction, so calls must not be nested.
    m_database->exec("BEGIN IMMEDIATE");
    try {
        work();
        // COMMIT stands inside the try because it can fail as well, and the transaction must then
        // be rolled back.
        m_database->exec("COMMIT");
    } catch (...) {
        try {
            m_database->exec("ROLLBACK");
        } catch (const std::exception &) {
            // SQLite may have rolled back itself; the first failure matters.
        }
        throw;
    }
}

void bindValue(SQLite::Statement &statement, int index, std::nullopt_t)
{
    statement.bind(index);
}

void bindValue(SQLite::Statement &statement, int index, int value)
{
    statement.bind(index, value);
}

void bindValue(SQLite::Statement &statement, int index, qint64 value)
{
    // Where int64_t is long, qint64 is the distinct type long long, and the call would be
    // ambiguous without the cast.
    statement.bind(index, static_cast<int64_t>(value));
}

void bindValue(SQLite::Statement &statement, int index, double value)
{
    statement.bind(index, value);
}

void bindValue(SQLite::Statement &statement, int index, const std::string &value)
{
    statement.bind(index, value);
}

void bindValue(SQLite::Statement &statement, int index, const QString &value)
{
    statement.bind(index, value.toStdString());
}

void bindValue(SQLite::Statement &statement, int index, const QDateTime &value)
{
    bindValue(statement, index, storedDateTimeText(value));
}

void bindValue(SQLite::Statement &statement, int index, const QVariant &value)
{
    // In Qt 6 a variant that holds a null QString is not itself null, so it is stored as empty
    // text and not as NULL.
    if (value.isNull()) {
        bindValue(statement, index, std::nullopt);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        bindValue(statement, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        bindValue(statement, index, qint64(value.toLongLong()));
        return;
    case QMetaType::Double:
        bindValue(statement, index, value.toDouble());
        return;
    case QMetaType::QDateTime:
        bindValue(statement, index, value.toDateTime());
        return;
    default:
        bindValue(statement, index, value.toString());
        return;
    }
}

namespace {

[[noreturn]] void unreadable(const char *column)
{
    throw StoreException(std::string("A stored row has no value in ") + column + '.');
}

} // namespace

qint64 requiredInteger(const SQLite::Statement &statement, const char *column)
{
    const SQLite::Column value = statement.getColumn(column);
    if (value.isNull())
        unreadable(column);
    return value.getInt64();
}

std::optional<qint64> optionalInteger(const SQLite::Statement &statement, const char *column)
{
    const SQLite::Column value = statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    return value.getInt64();
}

QString requiredText(const SQLite::Statement &statement, const char *column)
{
    const SQLite::Column value = statement.getColumn(column);
    if (value.isNull())
        unreadable(column);
    return QString::fromStdString(value.getString());
}

std::optional<QString> optionalText(const SQLite::Statement &statement, const char *column)
{
    const SQLite::Column value = statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    return QString::fromStdString(value.getString());
}

bool requiredBoolean(const SQLite::Statement &statement, const char *column)
{
    return requiredInteger(statement, column) != 0;
}

std::optional<bool> optionalBoolean(const SQLite::Statement &statement, const char *column)
{
    const auto value = optionalInteger(statement, column);
    if (!value)
        return std::nullopt;
    return *value != 0;
}

std::optional<double> optionalReal(const SQLite::Statement &statement, const char *column)
{
    const SQLite::Column value = statement.getColumn(column);
    if (value.isNull())
        return std::nullopt;
    return value.getDouble();
}

std::optional<QDateTime> optionalDateTime(const SQLite::Statement &statement, const char *column)
{
    const auto text = optionalText(statement, column);
    if (!text)
        return std::nullopt;
    // Text that does not parse also gives none, so the caller cannot tell it from NULL.
    return readStoredDateTime(*text);
}
