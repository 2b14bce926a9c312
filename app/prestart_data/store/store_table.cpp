/*
 * Turns table descriptions into SQL for creating tables, adding columns and inserting rows. A
 * column's declaration is built in one place, so a column added by an upgrade is declared just as
 * in a new table. An insert is checked against the description first, then names only the columns
 * the row gives and binds their values. Its SQL depends on the table, the conflict rule and the
 * columns in their order, so rows of the same shape share one cached statement.
 */
#include "app/prestart_data/store/store_table.h"

QString quotedName(const QString &name)
{
    // A quote inside a name is doubled, as SQL asks: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

namespace {

QString sqlType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::integer:
    case ColumnKind::boolean:
        return QStringLiteral("INTEGER");
    case ColumnKind::real:
        return QStringLiteral("REAL");
    case ColumnKind::text:
    case ColumnKind::dateTime:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

} // namespace

QString StoreColumn::definition() const
{
    QString text = quotedName(name) + u' ' + sqlType(kind)
        + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    // The literal goes in as it stands, so a text default must bring its own single quotes.
    if (defaultLiteral)
        text += QStringLiteral(" DEFAULT ") + *defaultLiteral;
    if (kind == ColumnKind::boolean && checked)
        text += QStringLiteral(" CHECK (%1 IN (0, 1))").arg(quotedName(name));
    if (!references.isEmpty())
        text += u' ' + references;
    return text;
}

QString StoreTable::createStatement() const
{
    QStringList parts;
    for (const StoreColumn &column : columns)
        parts.append(column.definition());
    QStringList key;
    for (const QString &name : primaryKey)
        key.append(quotedName(name));
    // An existing table is left as it is, even if its columns differ, so new columns reach it only
    // through addColumnStatement. A table t with the one key column a, a NOT NULL integer, gives
    // CREATE TABLE IF NOT EXISTS "t" ("a" INTEGER NOT NULL, PRIMARY KEY ("a"));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2, PRIMARY KEY (%3));")
        .arg(quotedName(name), parts.join(QStringLiteral(", ")), key.join(QStringLiteral(", ")));
}

QString StoreTable::addColumnStatement(const QString &columnName) const
{
    // The column must be in this description, as the lookup's result is used directly. SQLite
    // accepts a NOT NULL column here only with a default that is not null.
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;")
        .arg(quotedName(name), column(columnName)->definition());
}

// The pointer leads into the columns list and holds only while that list is unchanged; null means
// no such column.
const StoreColumn *StoreTable::column(const QString &columnName) const
{
    for (const StoreColumn &candidate : columns) {
        if (candidate.name == columnName)
            return &candidate;
    }
    return nullptr;
}

void validateRow(const StoreTable &table, const StoreRow &row, bool inserting)
{
    QStringList problems;
    for (const auto &[name, value] : row) {
        const StoreColumn *column = table.column(name);
        if (!column)
            problems.append(name + QStringLiteral(": no such column"));
        else if (!column->nullable && value.isNull())
            problems.append(name + QStringLiteral(": must not be null"));
    }
    if (inserting) {
        for (const StoreColumn &column : table.columns) {
            const bool given = std::any_of(row.begin(), row.end(), [&](const auto &entry) {
                return entry.first == column.name;
            });
            // Only columns marked required are checked here. A NOT NULL column that is neither
            // required nor given a default passes, and SQLite refuses it at the insert.
            if (column.required && !given)
                problems.append(column.name + QStringLiteral(": is required"));
        }
    }
    if (!problems.isEmpty())
        throw StoreException(QStringLiteral("Invalid row for %1: %2")
                                 .arg(table.name, problems.join(QStringLiteral("; ")))
                                 .toStdString());
}

void insertRow(StoreConnection &connection, const StoreTable &table, const StoreRow &row,
               OnConflict conflict)
{
    validateRow(table, row, true);
    QStringList names;
    QStringList marks;
    for (const auto &entry : row) {
        names.append(quotedName(entry.first));
        marks.append(QStringLiteral("?"));
    }
    // REPLACE deletes the conflicting row before inserting, so columns left out take their
    // defaults and do not keep the old values. IGNORE skips a conflicting row without an error.
    const QString verb = conflict == OnConflict::replace ? QStringLiteral("INSERT OR REPLACE")
        : conflict == OnConflict::ignore                 ? QStringLiteral("INSERT OR IGNORE")
                                                         : QStringLiteral("INSERT");
    // SQLite does not accept an empty column list, so a row without columns needs the DEFAULT
    // VALUES form.
    const QString sql = names.isEmpty()
        ? QStringLiteral("%1 INTO %2 DEFAULT VALUES").arg(verb, quotedName(table.name))
        : QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
              .arg(verb, quotedName(table.name), names.join(QStringLiteral(", ")),
                   marks.join(QStringLiteral(", ")));
    StoreStatement statement = connection.prepared(sql.toStdString());
    // SQL parameters count from 1, the row's entries from 0.
    for (int index = 0; index < row.size(); ++index)
        bindValue(statement, index + 1, row[index].second);
    statement.exec();
}
