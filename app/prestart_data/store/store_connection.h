#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// Binds one parameter by the value's type: a text as UTF-8, a date-time as
// stored date-time text, none as NULL, a boolean as 0 or 1.
void bindValue(SQLite::Statement &statement, int index, std::nullopt_t);
void bindValue(SQLite::Statement &statement, int index, int value);
void bindValue(SQLite::Statement &statement, int index, qint64 value);
void bindValue(SQLite::Statement &statement, int index, double value);
void bindValue(SQLite::Statement &statement, int index, const std::string &value);
void bindValue(SQLite::Statement &statement, int index, const QString &value);
void bindValue(SQLite::Statement &statement, int index, const QDateTime &value);
void bindValue(SQLite::Statement &statement, int index, const QVariant &value);

template<typename Value>
void bindValue(SQLite::Statement &statement, int index, const std::optional<Value> &value)
{
    if (!value) {
        bindValue(statement, index, std::nullopt);
        return;
    }
    bindValue(statement, index, *value);
}

// Binds the values to the parameters 1, 2, … in order.
template<typename... Values> void bindValues(SQLite::Statement &statement, const Values &...values)
{
    [[maybe_unused]] int index = 0;
    (bindValue(statement, ++index, values), ...);
}

// Each row left in a bound statement, read by `read`.
template<typename Read> auto readRows(SQLite::Statement &statement, Read read)
{
    QList<std::invoke_result_t<Read, const SQLite::Statement &>> rows;
    while (statement.executeStep())
        rows.append(read(std::as_const(statement)));
    return rows;
}

// The first column of a row as an integer, for statements that select ids.
inline qint64 firstInteger(const SQLite::Statement &row)
{
    return row.getColumn(0).getInt64();
}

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

    // Runs a statement that returns no rows with the values bound in order;
    // the number of rows it changed.
    template<typename... Values> int run(const std::string &sql, const Values &...values)
    {
        StoreStatement statement = prepared(sql);
        bindValues(statement, values...);
        return statement.exec();
    }
    // Every row of a query with the values bound in order, each read by `read`.
    template<typename Read, typename... Values>
    auto rows(const std::string &sql, Read read, const Values &...values)
    {
        StoreStatement statement = prepared(sql);
        bindValues(statement, values...);
        return readRows(statement, read);
    }
    // The first row of such a query, none when it has no row.
    template<typename Read, typename... Values>
    auto firstRow(const std::string &sql, Read read, const Values &...values)
        -> std::optional<std::invoke_result_t<Read, const SQLite::Statement &>>
    {
        StoreStatement statement = prepared(sql);
        bindValues(statement, values...);
        if (!statement.executeStep())
            return std::nullopt;
        return read(std::as_const(static_cast<SQLite::Statement &>(statement)));
    }
    // Whether such a query has a row.
    template<typename... Values> bool hasRow(const std::string &sql, const Values &...values)
    {
        StoreStatement statement = prepared(sql);
        bindValues(statement, values...);
        return statement.executeStep();
    }

    // Runs `work` in one immediate transaction: committed when it returns,
    // rolled back when it throws.
    void transaction(const std::function<void()> &work);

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
