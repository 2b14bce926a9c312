#pragma once

#include <QString>
#include <QVariant>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

// A failure of a local database: a refused statement, a row that could not
// be read, a write that lacks a column it must give.
class StoreException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A prepared statement of the connection for one use: it is reset when the
// use ends, so that a statement left on a row never keeps its read open
// (which would hide other connections' commits from this one and hold back
// the checkpoints of the write-ahead log).
class StoreStatement
{
public:
    explicit StoreStatement(SQLite::Statement &statement)
        : m_statement(statement)
    { }
    ~StoreStatement() { m_statement.tryReset(); }
    StoreStatement(const StoreStatement &) = delete;
    StoreStatement &operator=(const StoreStatement &) = delete;

    template<typename... Arguments> void bind(Arguments &&...arguments)
    {
        m_statement.bind(std::forward<Arguments>(arguments)...);
    }
    bool executeStep() { return m_statement.executeStep(); }
    int exec() { return m_statement.exec(); }
    template<typename Key> SQLite::Column getColumn(Key key) const
    {
        return m_statement.getColumn(key);
    }
    operator SQLite::Statement &() { return m_statement; }
    operator const SQLite::Statement &() const { return m_statement; }

private:
    SQLite::Statement &m_statement;
};

// One SQLite connection to a private file (its folder 0700, the file and its
// -wal and -shm 0600 whatever the umask), in WAL mode with synchronous FULL
// and a 5 s busy timeout, with its statements prepared once. Every call runs
// synchronously on the calling thread, so that a transaction never spans an
// await and the one writer never interleaves.
class StoreConnection
{
public:
    // Throws StoreException (or SQLite::Exception) when the file cannot be
    // opened or set up.
    explicit StoreConnection(const QString &path);
    ~StoreConnection();

    SQLite::Database &database() { return *m_database; }
    // The statement for `sql`, reset and without bindings.
    StoreStatement prepared(const std::string &sql);
    void execute(const std::string &sql) { m_database->exec(sql); }

    // Runs `work` in one immediate transaction: committed when it returns,
    // rolled back when it throws.
    void transaction(const std::function<void()> &work);

    // Binds a value of a row: null, a boolean as 0 or 1, an integer, a
    // double, a text, a QDateTime as stored date-time text.
    static void bind(SQLite::Statement &statement, int index, const QVariant &value);

private:
    QString m_path;
    std::unique_ptr<SQLite::Database> m_database;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
};

// Creates `path` empty with mode 0600 when it does not exist, and makes it
// 0600 when it does; its folder is made private first. False on failure.
bool makePrivateDatabaseFile(const QString &path);

// Column readers of a stepped statement. A NOT NULL column holding null
// throws StoreException: such a row cannot become a record.
qint64 requiredInteger(const SQLite::Statement &statement, const char *column);
std::optional<qint64> optionalInteger(const SQLite::Statement &statement, const char *column);
QString requiredText(const SQLite::Statement &statement, const char *column);
std::optional<QString> optionalText(const SQLite::Statement &statement, const char *column);
bool requiredBoolean(const SQLite::Statement &statement, const char *column);
std::optional<bool> optionalBoolean(const SQLite::Statement &statement, const char *column);
std::optional<double> optionalReal(const SQLite::Statement &statement, const char *column);
std::optional<QDateTime> optionalDateTime(const SQLite::Statement &statement, const char *column);
