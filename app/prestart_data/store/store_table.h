#pragma once

#include "app/prestart_data/store/store_connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The SQL forms both databases share: every name in double quotes; a column
// as its name, type, NULL or NOT NULL, its default and, for a boolean, a
// check that admits only 0 and 1.
enum class ColumnKind { integer, real, text, boolean, dateTime };

struct StoreColumn
{
    QString name;
    ColumnKind kind = ColumnKind::integer;
    bool nullable = true;
    // The default's SQL literal.
    std::optional<QString> defaultLiteral;
    // An insert must give it.
    bool required = false;
    // "REFERENCES …" where the column refers to another table.
    QString references;
    // Booleans check their values, except where a table says they do not.
    bool checked = true;

    QString definition() const;
};

struct StoreTable
{
    QString name;
    QList<StoreColumn> columns;
    QStringList primaryKey;

    QString createStatement() const;
    QString addColumnStatement(const QString &column) const;
    const StoreColumn *column(const QString &name) const;
};

// The columns a write gives, each with a value (a null QVariant is SQL
// NULL); a column left out takes its default on insert.
using StoreRow = QList<QPair<QString, QVariant>>;

// A row's value for an optional field: the value, or SQL NULL for none.
template<typename Value> QVariant rowValue(const std::optional<Value> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

enum class OnConflict { fail, replace, ignore };

// Refuses, before any SQL runs, a row that names an unknown column, gives
// null to a NOT NULL column or, on insert, leaves out a column the table
// requires; the error names each such column.
void validateRow(const StoreTable &table, const StoreRow &row, bool inserting);

// Validates, then inserts the row with the given conflict rule.
void insertRow(StoreConnection &connection, const StoreTable &table, const StoreRow &row,
               OnConflict conflict = OnConflict::fail);

QString quotedName(const QString &name);
